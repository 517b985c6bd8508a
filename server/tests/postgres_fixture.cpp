/*
 * Builds a throwaway PostgreSQL cluster and runs its server for as long as the one static object
 * lives. The constructor runs initdb, then pg_ctl, then reads the server's process id from the
 * data folder; a step that fails leaves its reason in error_ and pid_ at -1, so the destructor has
 * no process to end. new_database needs the running server and reaches it through the socket
 * folder under dir_. Under root, as_owner puts runuser in front of each PostgreSQL command.
 */
#include "postgres_fixture.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace servertest {

namespace fs = std::filesystem;

namespace {

const fs::path bin = "/usr/lib/postgresql/15/bin";
constexpr const char *owner = "postgres";

// Signal 0 delivers nothing; kill only reports whether the process can be signalled.
bool alive(pid_t pid) {
    return kill(pid, 0) == 0;
}

} // namespace

// initdb refuses to run as root: then the cluster belongs to the system's postgres user.
std::vector<std::string> PostgresServer::as_owner(std::vector<std::string> argv) const {
    if (geteuid() != 0)
        return argv;
    argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", owner, "--"});
    return argv;
}

PostgresServer::PostgresServer() {
    if (!fs::exists(bin / "initdb") || !fs::exists(bin / "pg_ctl")) {
        error_ = "PostgreSQL 15 is not installed";
        return;
    }
    fs::path data = dir_ / "data";
    fs::path socket = dir_ / "socket";
    fs::create_directories(socket);
    if (geteuid() == 0) {
        const passwd *pw = getpwnam(owner);
        if (!pw) {
            error_ = "no postgres user to run the database as";
            return;
        }
        // initdb makes the data folder itself, as postgres, so that user must own the parent
        // folder as well as the socket folder.
        for (const fs::path &p : {dir_.path(), socket})
            if (chown(p.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                error_ = "cannot hand the scratch folder to postgres";
                return;
            }
    }
    auto init = testsupport::run(as_owner({(bin / "initdb").string(), "-D", data.string(), "-A", "trust",
                                           "-U", "postgres", "--no-sync", "-E", "UTF8", "--locale=C.UTF-8"}));
    if (init.status != 0) {
        error_ = "initdb failed: " + init.err;
        return;
    }
    // -w holds pg_ctl until the server is ready, so postmaster.pid can be read next. With
    // listen_addresses empty, 5432 only names the socket file and takes no TCP port.
    auto start = testsupport::run(as_owner(
        {(bin / "pg_ctl").string(), "-D", data.string(), "-l", (dir_ / "log").string(), "-w", "-t", "60",
         "-o", "-k " + socket.string() + " -c listen_addresses= -p 5432 -c fsync=off -c max_connections=200",
         "start"}));
    std::ifstream pidfile(data / "postmaster.pid");
    if (start.status != 0 || !(pidfile >> pid_)) {
        error_ = "PostgreSQL did not start: " + start.err + testsupport::read_file(dir_ / "log");
        pid_ = -1;
    }
}

PostgresServer::~PostgresServer() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGINT); // the fast shutdown: sessions ended, nothing waited for
    // 600 rounds of 50 ms give the shutdown 30 s. pg_ctl started the server, so it is no child to
    // waitpid for.
    for (int i = 0; i < 600 && alive(pid_); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (alive(pid_))
        kill(pid_, SIGKILL);
}

std::string PostgresServer::new_database(const std::string &name) {
    std::string socket = (dir_ / "socket").string();
    auto made = testsupport::run(
        as_owner({(bin / "createdb").string(), "-h", socket, "-p", "5432", "-U", "postgres", name}));
    if (made.status != 0) {
        error_ = "createdb failed: " + made.err;
        return {};
    }
    return "host=" + socket + " port=5432 user=postgres dbname=" + name;
}

PostgresServer &postgres() {
    static PostgresServer server;
    return server;
}

} // namespace servertest
