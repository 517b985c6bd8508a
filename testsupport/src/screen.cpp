#include "testsupport/screen.h"

#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr std::chrono::milliseconds poll_interval{20};

std::filesystem::path find_tmux() {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / "tmux";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string shell_quote(const std::string &s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

void hex_bytes(const std::string &bytes, std::vector<std::string> &out) {
    for (unsigned char c : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", c);
        out.emplace_back(buf);
    }
}

std::string trim_trailing_newlines(std::string s) {
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

} // namespace

bool Screen::tmux_available() {
    return !find_tmux().empty();
}

Screen::Screen(const std::vector<std::string> &argv, const ScreenOptions &options)
    : socket_(dir_ / "sock"), home_(dir_ / "home") {
    if (argv.empty())
        throw std::invalid_argument("Screen needs a program");
    std::filesystem::create_directory(home_);

    // The wrapper keeps going through the hang-up, so the program's status and the terminal's
    // modes after it are still recorded.
    std::string d = shell_quote(dir_.path().string());
    std::string script = "trap : HUP\n";
    script += "cd " + shell_quote(home_.string()) + "\n";
    script += "stty -g > " + d + "/tty.before 2>/dev/null\n";
    // The inner shell leaves its process id, which exec hands to the program.
    script += "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + shell_quote((dir_ / "pid").string());
    for (const auto &arg : argv)
        script += " " + shell_quote(arg);
    script += "\nstatus=$?\n";
    script += "stty -g > " + d + "/tty.after 2>/dev/null\n";
    script += "echo $status > " + d + "/status.part && mv " + d + "/status.part " + d + "/status\n";
    // A live pane keeps reporting the terminal's modes as the program left them.
    script += "exec sleep infinity\n";
    write_file(dir_ / "run.sh", script);

    std::string command = "exec env -i TERM=" + shell_quote(options.term) +
                          " LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME=" + shell_quote(home_.string()) +
                          " PATH=/usr/local/bin:/usr/bin:/bin";
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "VELMOOR_BUILD_DIR"})
        if (const char *value = std::getenv(name))
            command += std::string(" ") + name + "=" + shell_quote(value);
    for (const auto &[name, value] : options.env)
        command += " " + name + "=" + shell_quote(value);
    command += " /bin/sh " + shell_quote((dir_ / "run.sh").string());

    // The options come before the program, so the window has its final shape from the first byte.
    RunResult started = tmux({"-f",
                              "/dev/null",
                              "start-server",
                              ";",
                              "set-option",
                              "-g",
                              "status",
                              "off",
                              ";",
                              "set-option",
                              "-g",
                              "remain-on-exit",
                              "on",
                              ";",
                              "set-option",
                              "-g",
                              "history-limit",
                              "0",
                              ";",
                              "new-session",
                              "-d",
                              "-s",
                              target_,
                              "-x",
                              std::to_string(options.cols),
                              "-y",
                              std::to_string(options.rows),
                              command});
    if (started.status != 0)
        throw std::runtime_error("tmux did not start: " + started.err);
}

Screen::~Screen() {
    tmux({"kill-server"});
}

RunResult Screen::tmux(std::vector<std::string> args) const {
    std::vector<std::string> argv = {find_tmux().string(), "-S", socket_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

void Screen::send_keys(std::initializer_list<std::string> keys) {
    send_keys(std::vector<std::string>(keys));
}

void Screen::send_keys(const std::vector<std::string> &keys) {
    std::vector<std::string> args = {"send-keys", "-t", target_};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void Screen::send_text(const std::string &text) {
    tmux({"send-keys", "-t", target_, "-l", text});
}

void Screen::send_bytes(const std::string &bytes) {
    std::vector<std::string> args = {"send-keys", "-t", target_, "-H"};
    hex_bytes(bytes, args);
    tmux(args);
}

void Screen::click(int row, int col) {
    std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
    send_bytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
}

void Screen::resize(int cols, int rows) {
    tmux({"resize-window", "-t", target_, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void Screen::hang_up() {
    tmux({"kill-pane", "-t", target_});
}

bool Screen::signal_program(int sig) const {
    auto deadline = std::chrono::steady_clock::now() + default_timeout;
    while (!std::filesystem::exists(dir_ / "pid")) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
    pid_t pid = static_cast<pid_t>(std::atoi(read_file(dir_ / "pid").c_str()));
    return pid > 0 && kill(pid, sig) == 0;
}

std::string Screen::text() const {
    return trim_trailing_newlines(tmux({"capture-pane", "-p", "-t", target_}).out);
}

std::string Screen::text_with_attributes() const {
    return trim_trailing_newlines(tmux({"capture-pane", "-p", "-e", "-t", target_}).out);
}

std::vector<std::string> Screen::lines() const {
    std::vector<std::string> out;
    std::stringstream s(text());
    std::string line;
    while (std::getline(s, line))
        out.push_back(line);
    return out;
}

std::string Screen::query(const std::string &format) const {
    return trim_trailing_newlines(tmux({"display-message", "-p", "-t", target_, format}).out);
}

bool Screen::wait_until(const std::function<bool(const std::string &)> &done, Duration timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done(text()))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
}

bool Screen::wait_for_text(const std::string &needle, Duration timeout) const {
    return wait_until([&](const std::string &screen) { return screen.find(needle) != std::string::npos; },
                      timeout);
}

int Screen::wait_for_exit(Duration timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(dir_ / "status")) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(poll_interval);
    }
    return std::atoi(read_file(dir_ / "status").c_str());
}

std::string Screen::tty_modes_before() const {
    return trim_trailing_newlines(read_file(dir_ / "tty.before"));
}

std::string Screen::tty_modes_after() const {
    return trim_trailing_newlines(read_file(dir_ / "tty.after"));
}

} // namespace testsupport
