// A private PostgreSQL server for one test program: Debian's binaries, a scratch cluster reached
// only through a Unix socket in its own folder, stopped by its process id.
#pragma once

#include "testsupport/process.h"

#include <string>
#include <sys/types.h>

namespace servertest {

class PostgresServer {
  public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // Empty when the server runs; otherwise why it does not (binaries missing, initdb failed).
    const std::string &error() const { return error_; }
    // A libpq connection string for a fresh database of its own.
    std::string new_database(const std::string &name);

  private:
    std::vector<std::string> as_owner(std::vector<std::string> argv) const;
    testsupport::TempDir dir_;
    std::string error_;
    pid_t pid_ = -1;
};

// The one server of this test program, started at first use.
PostgresServer &postgres();

} // namespace servertest
