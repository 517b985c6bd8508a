/*
 * Writes a data folder's settings and runs durnvale-server on it as a child process. The
 * constructor forks, sends the child's error stream to a file and reads its standard output
 * through a pipe until the first line, which yields the port. Without a port in that line the
 * child is killed, so a pid_ above 0 after construction means a listening server. stop reaps the
 * child and sets pid_ back to -1, after which signal and the destructor do nothing.
 */
#include "server_process.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace servertest {

namespace fs = std::filesystem;

std::map<std::string, std::string> quick_settings() {
    return {{"password_memory_kib", "19456"}, {"password_passes", "2"},
            {"handshake_timeout", "3"},       {"login_timeout", "10"},
            {"messages_per_second", "1000"},  {"max_connections_per_address", "200"}};
}

void make_data_dir(const fs::path &dir, const std::map<std::string, std::string> &settings) {
    auto made =
        testsupport::run({testsupport::build_program("durnvale-server").string(), "--init", dir.string()});
    if (made.status != 0)
        throw std::runtime_error("--init failed: " + made.err);
    std::string text;
    // The map is sorted by name, so a setting's line number in server.conf depends only on the
    // names given.
    for (const auto &[name, value] : settings)
        text += name + " = " + value + "\n";
    testsupport::write_file(dir / "server.conf", text);
}

ServerProcess::ServerProcess(const fs::path &dir, const std::string &listen) {
    err_file_ = dir / ("server-" + std::to_string(time(nullptr)) + "-" + std::to_string(rand()) + ".err");
    int out[2];
    // The exec closes both pipe ends in the child; its copy on descriptor 1 stays, since dup2 does
    // not carry the close-on-exec flag over.
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    std::string program = testsupport::build_program("durnvale-server").string();
    pid_ = fork();
    if (pid_ == 0) {
        int err = open(err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out[1], 1);
        dup2(err, 2);
        execl(program.c_str(), program.c_str(), dir.c_str(), "--listen", listen.c_str(), nullptr);
        _exit(127);
    }
    // With the parent's write end closed, a child that dies early gives end of file at once
    // instead of a 30 s wait.
    close(out[1]);
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[512];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        seen.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    line_ = seen.substr(0, seen.find('\n'));
    std::smatch m;
    // The greedy match runs to the last colon before digits, so "listening on [::1]:4711" gives
    // 4711.
    if (std::regex_search(line_, m, std::regex("listening on [^ ,]*:([0-9]+)")))
        port_ = std::stoi(m[1]);
    else
        stop(SIGKILL);
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0)
        stop(SIGKILL);
}

void ServerProcess::signal(int sig) const {
    if (pid_ > 0)
        kill(pid_, sig);
}

int ServerProcess::stop(int sig) {
    if (pid_ <= 0)
        return -1;
    kill(pid_, sig);
    int status = 0;
    for (int i = 0; i < 300; i++) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A server that SIGTERM (15) kills outright returns 143; one that handles it returns
            // its own exit status.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return 128 + SIGKILL;
}

std::string ServerProcess::output() {
    return fs::exists(err_file_) ? testsupport::read_file(err_file_) : "";
}

} // namespace servertest
