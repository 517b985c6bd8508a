// Drives a durnvale-server (started here on 127.0.0.1) with players that each send a command at
// a fixed pace, spectators on their games and idle connections; then plays the same commands
// through the engine in this process. Prints the command round trip (p50, p99) of both and
// their ratio, logins per second, the server's processor time and memory per game, errors and
// games lost.
// Usage: bench-server-driver SERVER DATADIR CA [players] [seconds] [interval_ms] [idle] [spectators]
#include "player.h"
#include "wire_client.h"

#include "durnvale.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using servertest::json;
using servertest::Player;
using servertest::WireClient;
using Clock = std::chrono::steady_clock;

// The numeric defaults hold for arguments left off the command line, which main fills in by
// position.
struct Args {
    std::string server, dir, ca;
    int players = 100, seconds = 60, interval_ms = 100, idle = 1000, spectators = 20;
};

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Sorts a copy and returns 0 for no samples. Four samples at p = 0.5 give index 2, the third
// smallest; the min keeps p = 1 inside the vector.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Shared by all player and spectator threads. The lock guards the three vectors; the two counters
// are atomic and are changed without it.
struct Totals {
    std::mutex lock;
    std::vector<double> round_trips;
    std::vector<double> logins;
    std::atomic<int> errors{0};
    std::atomic<int> games_over{0};
    std::vector<int64_t> games;
};

// Listening on port 0 lets the system pick a free port, which is then read from the first line the
// server prints. Gives the child's pid, or -1 if that line names no port.
pid_t start_server(const Args &a, int &port) {
    int out[2];
    if (pipe(out) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(a.server.c_str(), a.server.c_str(), a.dir.c_str(), "--listen", "127.0.0.1:0", nullptr);
        // Reached only if execl fails. _exit skips the exit handlers and buffered output the child
        // inherited from the driver.
        _exit(127);
    }
    // The parent must drop its write end, or the read below would never see end of file if the
    // server died before printing a line.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    // The address with its colon is 10 characters long, hence the + 10 to reach the port digits.
    size_t at = line.find("127.0.0.1:");
    port = at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 10);
    return port ? pid : -1;
}

// Processor time (ms) and resident memory (KiB, proportional set where the system tells it).
struct Usage {
    double cpu_ms = 0;
    long pss_kib = 0;
};

// Reads /proc and leaves a figure at 0 when its file cannot be read, as when the process has
// already gone.
Usage usage_of(pid_t pid) {
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The program name stands in parentheses and may itself hold blanks or parentheses, so
    // splitting starts after the last one.
    size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos)
        return u;
    std::istringstream fields(text.substr(close_paren + 2));
    std::string f;
    std::vector<std::string> v;
    while (fields >> f)
        v.push_back(f);
    // Splitting begins at the third field of stat, so v[11] and v[12] are fields 14 and 15, user
    // and system time in clock ticks. 250 ticks at 100 a second make 2500 ms.
    if (v.size() > 13)
        u.cpu_ms = (std::stod(v[11]) + std::stod(v[12])) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Pss:", 0) == 0)
            u.pss_kib = std::atol(line.c_str() + 4);
    return u;
}

// Finds direct children only, by comparing the parent pid of every process in /proc.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> kids;
    DIR *d = opendir("/proc");
    while (dirent *e = d ? readdir(d) : nullptr) {
        // Entries that are not processes turn into 0 and are skipped.
        pid_t pid = std::atoi(e->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        size_t p = text.rfind(')');
        // A process may end between the directory read and this open; its empty text is passed
        // over.
        if (p == std::string::npos)
            continue;
        std::istringstream fields(text.substr(p + 2));
        std::string state;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent)
            kids.push_back(pid);
    }
    if (d)
        closedir(d);
    return kids;
}

// Takes the server's own option list and changes only the seed. Without an answer the list is
// empty and no seed is set.
json game_options(WireClient &c, const std::string &seed) {
    auto options = c.request({{"t", "get_options"}});
    json list = options ? (*options)["options"] : json::array();
    for (json &o : list)
        if (o.value("name", "") == "seed")
            o["value"] = seed;
    return list;
}

const char *commands[] = {"search", "wait"};

// The body of one player thread: log in, create a game, wait for go, then send commands on
// schedule. Failures are counted in errors, which also lets main's wait for all players end.
void play(const Args &a, int port, int index, Totals &t, std::atomic<bool> &go) {
    std::string user = "bench" + std::to_string(index);
    WireClient c(port, a.ca);
    auto login_start = Clock::now();
    auto r = c.open(user, "bench-password", true);
    double login_ms = ms_since(login_start);
    if (!r || r->value("auth", 0) != 3) {
        t.errors++;
        return;
    }
    {
        std::lock_guard<std::mutex> l(t.lock);
        t.logins.push_back(login_ms);
    }
    int round = 0;
    // a new game, played up to its first command request
    auto begin = [&](Player &p) {
        // A seed for each player and round: player 3 gets bench3-0, then bench3-1 after a death.
        std::string seed = "bench" + std::to_string(index) + "-" + std::to_string(round++);
        auto made = c.request({{"t", "create_game"}, {"options", game_options(c, seed)}});
        int64_t game = made ? made->value("game", std::int64_t{-1}) : -1;
        if (game > 0) {
            std::lock_guard<std::mutex> l(t.lock);
            // Recorded as soon as it is created, so the final check for lost games covers it even
            // if playing it fails.
            t.games.push_back(game);
        }
        return game > 0 && p.start({{"t", "play_game"}, {"game", game}, {"mode", 0}}) &&
               p.play({"welcome"}, 60);
    };
    // Held by pointer because a death replaces the Player while the connection stays.
    auto p = std::make_unique<Player>(c);
    if (!begin(*p)) {
        t.errors++;
        return;
    }
    while (!go)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<double> mine;
    // players keep the pace each on its own, not in step: their commands spread over the interval
    auto next = Clock::now() + std::chrono::microseconds(int64_t{a.interval_ms} * 1000 * index / a.players);
    // Counted from the player's own start, so all get the same length of run. With 100 players at
    // 100 ms, player 50 starts and ends 50 ms after player 0.
    auto end = next + std::chrono::seconds(a.seconds);
    std::this_thread::sleep_until(next);
    for (int i = 0; Clock::now() < end; i++) {
        // Advances from the schedule, not from the present, so a slow reply does not lower the
        // pace: if the next time has already passed, sleep_until returns at once.
        next += std::chrono::milliseconds(a.interval_ms);
        auto sent = Clock::now();
        if (!p->play({commands[i % 2]}, 10)) {
            t.errors++;
            break;
        }
        // A command that ended the game is left out of the round trips, since its wait is not an
        // ordinary reply.
        if (p->final) { // the character died: that game is over, the player starts another
            t.games_over++;
            p = std::make_unique<Player>(c);
            if (!begin(*p)) {
                t.errors++;
                break;
            }
        } else {
            mine.push_back(ms_since(sent));
        }
        std::this_thread::sleep_until(next);
    }
    if (!p->final && !p->leave(0))
        t.errors++;
    // Samples are merged once at the end, so players do not contend for the lock while they are
    // being timed.
    std::lock_guard<std::mutex> l(t.lock);
    t.round_trips.insert(t.round_trips.end(), mine.begin(), mine.end());
}

// A spectator: logged in and shown the picture before the measured run begins (its argon2id
// login would otherwise weigh on the first commands), then following the stream to the end.
void watch(const Args &a, int port, int index, int64_t game, Totals &t, std::atomic<int> &ready,
           const std::atomic<bool> &done) {
    WireClient c(port, a.ca);
    auto r = c.open("watcher" + std::to_string(index), "bench-password", true);
    Player w(c);
    bool ok = r && r->value("auth", 0) == 3 && w.start({{"t", "play_game"}, {"game", game}, {"mode", 1}}) &&
              w.play({}, 30);
    // Raised on failure too, otherwise main would wait its full limit for a spectator that never
    // came up.
    ready++;
    if (!ok) {
        t.errors++;
        return;
    }
    // Short drains let the thread notice done even when the game sends nothing.
    while (!done && !w.final)
        w.drain(0.5);
}

// The same commands through the engine in this process: the floor the server adds to.
std::vector<double> local_round_trips(int count) {
    // The window procedures are plain function pointers and cannot capture, so what they share
    // with this function is static and reset on entry.
    static std::vector<double> times;
    static Clock::time_point last;
    static int left;
    times.clear();
    left = count;
    static dv_window_procs procs{};
    // The engine calls this whenever it wants a command. The time from handing one over to the
    // next call is the local round trip, so the first call has nothing to record.
    procs.win_request_command = [](dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
        static bool first = true;
        if (!first)
            times.push_back(ms_since(last));
        first = false;
        // With count 50, calls 1 to 50 hand over a command; call 51 records the fiftieth time,
        // then saves and leaves the game.
        if (left-- <= 0) {
            dv_exit_game(EXIT_SAVE);
            return;
        }
        dv_cmd_and_arg c{};
        c.cmd = first ? "welcome" : commands[left % 2];
        last = Clock::now();
        cb(&c, arg);
    };
    procs.win_update_status = [](dv_player_info *) {};
    procs.win_print_message = [](int, msg_channel, const char *) {};
    // The item array passed in is released here, as the menu's is in win_outrip.
    procs.win_list_items = [](dv_objlist *ol, dv_bool) { std::free(ol->items); };
    procs.win_update_screen = [](dv_dbuf_entry[ROWNO][COLNO], int, int) {};
    procs.win_level_changed = [](int) {};
    procs.win_delay = [] {};
    procs.win_raw_print = [](const char *) {};
    procs.win_pause = [](dv_pause_reason) {};
    procs.win_display_buffer = [](const char *, dv_bool) {};
    procs.win_outrip = [](dv_menulist *ml, dv_bool, const char *, int, const char *, int, int) {
        std::free(ml->items);
    };
    // Answers every question at once with its default, or n where there is none, so no prompt
    // holds up the run.
    procs.win_yn_function = [](const char *, const char *, char def) { return def ? def : 'n'; };
    // mkdtemp rewrites the X characters in place, so it needs a writable, zero-terminated copy.
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-server-local-XXXXXX").string();
    std::vector<char> scratch(pattern.begin(), pattern.end());
    scratch.push_back('\0');
    if (!mkdtemp(scratch.data()))
        return {};
    std::string dir = scratch.data();
    const char *paths[PREFIX_COUNT] = {dir.c_str(), nullptr,     dir.c_str(),
                                       dir.c_str(), dir.c_str(), dir.c_str()};
    dv_lib_init(&procs, paths);
    std::string file = dir + "/game";
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    dv_option_desc *options = dv_get_options();
    for (dv_option_desc *o = options; o && o->name; o++)
        if (std::strcmp(o->name, "seed") == 0)
            o->value.s = const_cast<char *>("bench0");
    // dv_play_game holds the thread until the command procedure above ends the game; the times are
    // complete when it returns.
    if (dv_create_game(fd, options) == 0)
        dv_play_game(fd, FM_PLAY);
    close(fd);
    dv_lib_exit();
    unlink(file.c_str());
    // With an error code the removal does not throw, so a failed cleanup cannot lose the measured
    // times.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return times;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::cerr << "usage: bench-server-driver SERVER DATADIR CA [players] [seconds] [interval_ms] [idle] "
                     "[spectators]\n";
        return 2;
    }
    Args a{argv[1], argv[2], argv[3]};
    // The order here fixes the order of the optional arguments: 50 30 sets players and seconds and
    // leaves the other three at their defaults.
    int *numbers[] = {&a.players, &a.seconds, &a.interval_ms, &a.idle, &a.spectators};
    for (int i = 4; i < argc && i - 4 < 5; i++)
        *numbers[i - 4] = std::atoi(argv[i]);
    // Writing to a connection the other end has closed then fails with an error instead of ending
    // the driver.
    signal(SIGPIPE, SIG_IGN);
    int port = 0;
    pid_t server = start_server(a, port);
    if (server < 0) {
        std::cerr << "the server did not start\n";
        return 1;
    }
    Totals t;
    std::vector<std::unique_ptr<WireClient>> idle;
    // Each idle connection gets an answer to its hello before any player starts, and the vector
    // holds it open until the games have been checked.
    for (int i = 0; i < a.idle; i++) {
        auto c = std::make_unique<WireClient>(port, a.ca);
        if (!c->connected() || !c->send({{"t", "hello"}, {"protocol", 1}}) || !c->receive(10))
            t.errors++;
        idle.push_back(std::move(c));
    }
    Usage before = usage_of(server);
    std::atomic<bool> go = false;
    auto logins_start = Clock::now();
    std::vector<std::thread> threads;
    // i is captured by value because it changes as the loop goes on; the rest is by reference and
    // outlives the join.
    for (int i = 0; i < a.players; i++)
        threads.emplace_back([&, i] { play(a, port, i, t, go); });
    while (true) { // every player logged in and at its first command
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> l(t.lock);
        if (static_cast<int>(t.games.size()) + t.errors >= a.players)
            break;
    }
    // Covers creating the games as well as the logins, in steps of the 50 ms poll.
    double logins_s = ms_since(logins_start) / 1000.0;
    std::vector<std::thread> watchers;
    std::vector<int64_t> first_games;
    {
        std::lock_guard<std::mutex> l(t.lock);
        first_games = t.games;
    }
    std::atomic<int> watchers_ready = 0;
    std::atomic<bool> done = false;
    for (int i = 0; i < a.spectators && !first_games.empty(); i++) {
        // Spectators are dealt round the games in turn: with 3 games, spectator 4 watches index 1.
        // The loop condition rules out a division by zero games.
        int64_t game = first_games[static_cast<size_t>(i) % first_games.size()];
        watchers.emplace_back([&, i, game] { watch(a, port, i, game, t, watchers_ready, done); });
    }
    // Waits at most 1200 times 50 ms, one minute, for the spectators.
    for (int i = 0; i < 1200 && watchers_ready < static_cast<int>(watchers.size()); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The baseline for processor time, taken after logins and spectators have settled so that
    // their cost stays out of the run.
    Usage during = usage_of(server);
    long worker_pss = 0;
    double worker_cpu_start = 0;
    std::vector<pid_t> workers = children_of(server);
    for (pid_t w : workers)
        worker_cpu_start += usage_of(w).cpu_ms;
    go = true;
    std::this_thread::sleep_for(std::chrono::seconds(a.seconds / 2));
    // Listed again halfway, because a death ends one game and starts another; memory is read here,
    // under load.
    workers = children_of(server);
    for (pid_t w : workers)
        worker_pss += usage_of(w).pss_kib;
    double worker_cpu = 0;
    // The remainder, not another half, so an odd length adds up: 61 seconds sleep 30, then 31.
    std::this_thread::sleep_for(std::chrono::seconds(a.seconds - a.seconds / 2));
    for (pid_t w : children_of(server))
        worker_cpu += usage_of(w).cpu_ms;
    Usage after = usage_of(server);
    for (auto &th : threads)
        th.join();
    // Set only after the players have finished, so the spectators load the server for the whole
    // run.
    done = true;
    for (auto &th : watchers)
        th.join();

    // no game lost: every one lists, saved or finished
    WireClient check(port, a.ca);
    check.open("bench-check", "bench-password", true);
    size_t listed = 0;
    // One request lists the games still open and the other the completed ones; together they
    // should cover all that were created.
    for (int completed = 0; completed < 2; completed++) {
        auto r = check.request({{"t", "list_games"}, {"completed", completed}, {"show_all", 1}});
        listed += r && r->contains("games") ? (*r)["games"].size() : 0;
    }
    idle.clear();
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);

    // Roughly as many commands as one player sent, plus 50: 60000 round trips from 100 players
    // give 650.
    std::vector<double> local =
        local_round_trips(static_cast<int>(t.round_trips.size() / std::max(1, a.players)) + 50);
    size_t games = static_cast<size_t>(std::max(1, a.players)); // games running at once
    double server_p50 = percentile(t.round_trips, 0.5), server_p99 = percentile(t.round_trips, 0.99);
    double local_p50 = percentile(local, 0.5), local_p99 = percentile(local, 0.99);
    std::printf("players %d, a command every %d ms for %d s; %d idle connections; %d spectators\n", a.players,
                a.interval_ms, a.seconds, a.idle, a.spectators);
    std::printf("server: %zu commands, round trip p50 %.2f ms, p99 %.2f ms (goal: p99 under 20 ms)\n",
                t.round_trips.size(), server_p50, server_p99);
    std::printf("local engine: %zu commands, p50 %.3f ms, p99 %.3f ms\n", local.size(), local_p50, local_p99);
    std::printf("ratio server/local: p50 %.1fx, p99 %.1fx\n", local_p50 > 0 ? server_p50 / local_p50 : 0,
                local_p99 > 0 ? server_p99 / local_p99 : 0);
    std::printf("logins: %d in %.2f s, %.1f per second (argon2id bound); login p50 %.0f ms\n", a.players,
                logins_s, a.players / logins_s, percentile(t.logins, 0.5));
    // The rise since the baseline, divided by games and seconds: 6000 ms over 100 games and 60 s
    // prints 1.00.
    std::printf("server process: %.1f ms processor time over the run, %.2f ms per game per second; %ld KiB\n",
                after.cpu_ms - during.cpu_ms, (after.cpu_ms - during.cpu_ms) / double(games) / a.seconds,
                after.pss_kib);
    std::printf(
        "per game (its worker): %ld KiB memory (proportional set), %.2f ms processor time per second\n",
        workers.empty() ? 0 : worker_pss / static_cast<long>(workers.size()),
        (worker_cpu - worker_cpu_start) / double(games) / a.seconds);
    std::printf("games: %zu created, %zu listed after the run, %d ended by the character's death\n",
                t.games.size(), listed, t.games_over.load());
    // The sizes are unsigned, so the comparison keeps the subtraction from wrapping when more
    // games are listed than created. A server ended by a signal shows as 128 plus its number, as
    // in a shell.
    std::printf("errors: %d; games lost: %zu; server exit status %d\n", t.errors.load(),
                t.games.size() > listed ? t.games.size() - listed : 0,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    (void)before;
    // Success needs both no errors and no missing game; the timing goals are printed but do not
    // affect the exit status.
    return t.errors == 0 && listed >= t.games.size() ? 0 : 1;
}
