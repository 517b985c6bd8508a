// Running programs and holding scratch folders in end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1; // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs argv[0] (a path) with the arguments, in `cwd` when given, feeding `input` on standard
// input. Never goes through a shell.
RunResult run(const std::vector<std::string> &argv, const std::string &input = {},
              const std::filesystem::path &cwd = {});

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path &path);
void write_file(const std::filesystem::path &path, const std::string &contents);

// An installed program in the build tree (bin/), from VELMOOR_BUILD_DIR that CTest sets.
std::filesystem::path build_program(const std::string &name);
// A program that only the tests run (tests/ of the build tree).
std::filesystem::path test_program(const std::string &name);

} // namespace testsupport
