// Plays a fixed list of keys into a program in a pseudo-terminal and times what it writes back:
// per key the bytes and the time from the key to the last byte before the output goes quiet.
// Every step's output is kept, so the screens can be rebuilt afterwards, and the same steps can be
// played into the bare ncurses painter for comparison.
//
// Usage: bench-play-driver [--answer BYTES] COLSxROWS STEPS OUTDIR PROGRAM [ARGS...]
// The pseudo-terminal answers the program's start-up questions (they end with the device-attributes
// request) as a terminal without graphics does, or with BYTES given by --answer, as a terminal with
// graphics would.
// STEPS has one step a line: a kind ("setup", "turn", "hover", "open", "escape"), a space, the
// bytes to send with \e, \r, \n and \xHH escapes. Setup, open and escape steps wait up to two
// seconds for their first byte (a lone Escape is answered only after the key reader's delay);
// turns and hovers are expected within the settle time.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;
constexpr auto settle = std::chrono::milliseconds(30);
constexpr auto first_frame_settle = std::chrono::milliseconds(300);
constexpr auto startup_limit = std::chrono::seconds(10);

struct step {
    std::string kind, keys;
};

struct burst {
    std::string bytes;
    clock_type::duration to_last_byte{};
};

std::string unescape(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == 'e')
            out += '\033';
        else if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

std::vector<step> read_steps(const char *path) {
    std::ifstream in(path);
    std::vector<step> steps;
    std::string line;
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        if (line.empty() || line[0] == '#' || space == std::string::npos)
            continue;
        steps.push_back({line.substr(0, space), unescape(line.substr(space + 1))});
    }
    return steps;
}

// Reads until nothing more came for `quiet`; waits at most `limit` for the first byte.
std::string answer = "\x1b[?62;c"; // to the start-up questions, sent once
bool answered = false;

burst read_until_quiet(int fd, clock_type::time_point since, clock_type::duration quiet,
                       clock_type::duration limit) {
    burst b;
    clock_type::time_point last = since;
    for (;;) {
        auto now = clock_type::now();
        auto deadline = b.bytes.empty() ? since + std::max(limit, quiet) : last + quiet;
        if (now >= deadline)
            break;
        pollfd p{fd, POLLIN, 0};
        int wait_ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
        if (poll(&p, 1, wait_ms) <= 0)
            continue;
        char buffer[65536];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break; // the program has gone
        last = clock_type::now();
        b.bytes.append(buffer, static_cast<size_t>(n));
        if (!answered && b.bytes.find("\x1b[c") != std::string::npos) {
            answered = write(fd, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        }
    }
    if (!b.bytes.empty())
        b.to_last_byte = last - since;
    return b;
}

long peak_resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

double micros(clock_type::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

void save(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void end_program(pid_t pid) {
    kill(pid, SIGHUP);
    for (int i = 0; i < 100; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct kind_figures {
    std::vector<double> latencies, bytes;
};

void print_summary(const std::map<std::string, kind_figures> &kinds) {
    for (const auto &[kind, f] : kinds) {
        if (kind == "setup")
            continue;
        double total = 0, most = 0;
        for (double b : f.bytes) {
            total += b;
            most = std::max(most, b);
        }
        std::printf("summary %s count=%zu quiet=%zu bytes_mean=%.1f bytes_max=%.0f p50_us=%.0f p99_us=%.0f\n",
                    kind.c_str(), f.bytes.size(), f.bytes.size() - f.latencies.size(),
                    total / static_cast<double>(f.bytes.size()), most, percentile(f.latencies, 0.5),
                    percentile(f.latencies, 0.99));
    }
}

} // namespace

int main(int argc, char **argv) {
    winsize size{};
    if (argc > 2 && std::string(argv[1]) == "--answer") {
        answer = unescape(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc < 5 || std::sscanf(argv[1], "%hux%hu", &size.ws_col, &size.ws_row) != 2) {
        std::fprintf(stderr,
                     "usage: bench-play-driver [--answer BYTES] COLSxROWS STEPS OUTDIR PROGRAM [ARGS...]\n");
        return 2;
    }
    std::vector<step> steps = read_steps(argv[2]);
    std::string outdir = argv[3];
    int master = -1;
    auto started = clock_type::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (pid == 0) {
        execvp(argv[4], argv + 4);
        std::perror(argv[4]);
        _exit(127);
    }
    burst first = read_until_quiet(master, started, first_frame_settle, startup_limit);
    save(outdir + "/000.out", first.bytes);
    std::printf("first frame: %.1f ms, %zu bytes\n", micros(first.to_last_byte) / 1000, first.bytes.size());

    std::map<std::string, kind_figures> kinds;
    std::ofstream log(outdir + "/steps.tsv");
    for (size_t i = 0; i < steps.size(); i++) {
        auto sent = clock_type::now();
        if (write(master, steps[i].keys.data(), steps[i].keys.size()) < 0)
            break;
        bool prompt = steps[i].kind == "turn" || steps[i].kind == "hover";
        burst b = read_until_quiet(master, sent, settle, prompt ? settle : std::chrono::seconds(2));
        char name[32];
        std::snprintf(name, sizeof name, "/%03zu.out", i + 1);
        save(outdir + name, b.bytes);
        double latency = micros(b.to_last_byte);
        log << i + 1 << '\t' << steps[i].kind << '\t' << b.bytes.size() << '\t' << latency << '\n';
        kinds[steps[i].kind].bytes.push_back(static_cast<double>(b.bytes.size()));
        if (!b.bytes.empty()) // a key that changed nothing on the screen has no last byte to time
            kinds[steps[i].kind].latencies.push_back(latency);
    }
    std::printf("peak resident memory: %ld KiB\n", peak_resident_kib(pid));
    print_summary(kinds);
    end_program(pid);
    return 0;
}
