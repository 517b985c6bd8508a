// durnvale-server: prepares a data folder, serves it, and (started by itself) runs one game.
#include "server/data_dir.h"
#include "server/server.h"
#include "server/worker.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef VELMOOR_VERSION
#define VELMOOR_VERSION "0.0.0"
#endif

namespace {

const char *usage_text = "usage: durnvale-server --init DIR\n"
                         "       durnvale-server DIR [--listen ADDRESS:PORT]\n"
                         "       durnvale-server --help | --version\n";

// Returns the exit status, so callers can report and leave in one statement.
int usage_error(const std::string &why) {
    std::cerr << "durnvale-server: " << why << "\n" << usage_text;
    return 1;
}

// The program's own file, started again for each game.
std::string own_program(const char *argv0) {
    char buf[PATH_MAX];
    // readlink adds no terminating zero and returns the length, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = '\0';
        return buf;
    }
    // Without a readable /proc, the name the program was called by has to do.
    return argv0;
}

bool whole_number(const std::string &s, long long &out) {
    char *end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    // "12" passes and "12x" stops at the x. An empty text also ends at its zero byte, so it needs
    // its own test; errno catches numbers out of range.
    return !s.empty() && *end == '\0' && errno == 0;
}

// args holds --worker, the folder, the game id, the memory limit and the CPU limit, in the order
// GameHub::launch writes them.
int worker_main(const std::vector<std::string> &args) {
    long long game = 0, memory = 0, cpu = 0;
    if (args.size() != 5 || !whole_number(args[2], game) || !whole_number(args[3], memory) ||
        !whole_number(args[4], cpu))
        return usage_error("--worker is started by the server itself");
    // Writing to a closed socket then gives an error instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, SIG_IGN); // a terminal's interrupt reaches the server, which stops the games
    return server::run_worker(args[1], game, {static_cast<int>(memory), static_cast<int>(cpu)});
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage_error("a data folder is needed");
    if (args[0] == "--help") {
        std::cout << usage_text;
        return 0;
    }
    if (args[0] == "--version") {
        std::cout << "durnvale-server " VELMOOR_VERSION "\n";
        return 0;
    }
    // Must come before the option loop, which would refuse --worker as unknown.
    if (args[0] == "--worker")
        return worker_main(args);
    if (args[0] == "--init") {
        if (args.size() != 2)
            return usage_error("--init takes one folder");
        // An empty text means success; anything else is the error to show.
        if (std::string error = server::init_data_dir(args[1]); !error.empty()) {
            std::cerr << "durnvale-server: " << error << "\n";
            return 1;
        }
        std::cout << "durnvale-server: made " << args[1] << "; serve it with: durnvale-server " << args[1]
                  << "\n";
        return 0;
    }
    server::ServeOptions options;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "--listen") {
            if (i + 1 >= args.size())
                return usage_error("--listen needs ADDRESS:PORT");
            std::string host;
            uint16_t port = 0;
            // Only checks the form, so a bad address is reported as a usage error; host and port
            // are not used further, and the text itself is passed on.
            if (!server::split_address(args[i + 1], host, port))
                return usage_error("\"" + args[i + 1] +
                                   "\" is not an address like 127.0.0.1:PORT or [::1]:PORT");
            // Steps over the address, so the loop does not take it for the folder. If --listen is
            // repeated, the last one counts.
            options.listen = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usage_error("unknown option " + args[i]);
        } else if (options.dir.empty()) {
            options.dir = args[i];
        } else {
            return usage_error("one data folder at a time");
        }
    }
    if (options.dir.empty())
        return usage_error("a data folder is needed");
    // GameHub starts this file again for each worker.
    options.program = own_program(argv[0]);
    signal(SIGPIPE, SIG_IGN);
    server::Server server(std::move(options));
    return server.run();
}
