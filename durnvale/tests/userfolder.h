// A scratch user folder in force as -U gives it for as long as the record lives, so nothing of
// whoever runs the tests is read or written.
#pragma once

#include <filesystem>
#include <string>

#include "dvcurses/userdirs.h"
#include "testsupport/process.h"

class ScratchUserFolder {
  public:
    ScratchUserFolder() { use(); }
    ~ScratchUserFolder() { override_userdir = nullptr; }
    ScratchUserFolder(const ScratchUserFolder &) = delete;
    ScratchUserFolder &operator=(const ScratchUserFolder &) = delete;
    const std::filesystem::path &path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string &name) const { return dir_ / name; }
    // In force again, after a test pointed the client elsewhere.
    void use() const { override_userdir = text_.c_str(); }

  private:
    testsupport::TempDir dir_;
    std::string text_ = dir_.path().string() + "/";
};
