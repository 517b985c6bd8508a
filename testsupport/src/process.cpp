/*
 * Runs a child program with its standard streams on pipes, and provides scratch folders,
 * whole-file reads and writes, and paths into the build tree. run() forks, keeps the parent's pipe
 * ends for pump(), and reaps the child after pump() has seen both output pipes end. The build-tree
 * paths throw unless VELMOOR_BUILD_DIR is set.
 */
#include "testsupport/process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

void pump(int in_fd, const std::string &input, int out_fd, int err_fd, RunResult &result) {
    size_t written = 0;
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    char buf[65536];
    // The end of both outputs stops the loop, not the child's exit, so a grandchild that holds
    // them open keeps it waiting.
    while (out_fd >= 0 || err_fd >= 0) {
        // poll() skips negative descriptors, so a closed stream keeps its slot as -1.
        pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        int *pipes[2] = {&out_fd, &err_fd};
        std::string *sinks[2] = {&result.out, &result.err};
        for (int i = 0; i < 2; i++) {
            // A hang-up can come with data still in the pipe; reading goes on until read() gives
            // 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(*pipes[i]);
                *pipes[i] = -1;
            }
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in_fd, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            // Closing gives the child its end of input; a failed write drops the rest.
            if (n <= 0 || written == input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    if (in_fd >= 0)
        close(in_fd);
}

} // namespace

RunResult run(const std::vector<std::string> &argv, const std::string &input,
              const std::filesystem::path &cwd) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    // A child that exits before reading its input then makes write() fail instead of killing the
    // test.
    signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2 lose close-on-exec, so they outlive execv while the original
        // pipe ends close.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // While the parent held a write end, the child's output would never reach its end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    RunResult result;
    pump(in[1], input, out[0], err[0], result);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "velmoor-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so templ then holds the real path.
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::filesystem::path &path, const std::string &contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

namespace {

std::filesystem::path build_dir() {
    const char *dir = std::getenv("VELMOOR_BUILD_DIR");
    if (!dir)
        throw std::runtime_error("VELMOOR_BUILD_DIR is not set; run the tests through ctest");
    return dir;
}

} // namespace

std::filesystem::path build_program(const std::string &name) {
    return build_dir() / "bin" / name;
}

std::filesystem::path test_program(const std::string &name) {
    return build_dir() / "tests" / name;
}

} // namespace testsupport
