// The engine's six folders for a data folder: levels from the shipped data, everything the
// engine writes (scores, locks, dumps) inside the data folder, where every server sharing the
// folder finds it.
#pragma once

#include "server/data_dir.h"

#include <array>
#include <string>

namespace server {

class EnginePaths {
  public:
    explicit EnginePaths(const DataDir &dir);
    const char *const *table() const { return pointers_.data(); }

  private:
    std::array<std::string, 6> paths_;
    std::array<const char *, 6> pointers_;
};

} // namespace server
