// A durnvale-server run by a test: a data folder made with --init, settings written into it,
// started on a free loopback port, stopped (or killed) by its process id.
#pragma once

#include "testsupport/process.h"

#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>

namespace servertest {

// Settings every test server gets: quick hashes, short timeouts, no limits in the tests' way.
std::map<std::string, std::string> quick_settings();

// Makes a data folder (--init) and rewrites its server.conf with `settings`.
void make_data_dir(const std::filesystem::path &dir, const std::map<std::string, std::string> &settings);

class ServerProcess {
  public:
    // Starts the server on `listen` and waits (at most 30 s) for its line naming the address.
    explicit ServerProcess(const std::filesystem::path &dir, const std::string &listen = "127.0.0.1:0");
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    bool running() const { return pid_ > 0; }
    int port() const { return port_; }
    const std::string &line() const { return line_; }
    pid_t pid() const { return pid_; }
    void signal(int sig) const;
    // Sends `sig` and waits (at most 30 s) for the end; the exit status or 128 + signal.
    int stop(int sig);
    std::string output(); // what it wrote to its error stream so far

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string line_;
    std::filesystem::path err_file_;
};

} // namespace servertest
