// A disk that fills up, and score files that are not what they should be: the player is told,
// play does not go on as if saved, and no header claims more than its log holds.
#include "durnvale.h"
#include "engine_support.h"
#include "enginetest/quiet_procs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

using enginetest::Sandbox;
using enginetest::status_of;

namespace {

const char *creation = "option seed fulldisk\noption role Scout\noption race human\noption gender male\n"
                       "option align neutral\noption name Filler\n";

int report_fd = -1; // the child's notes to the test, through a pipe: pipes have no size limit
int requests = 0;

void note(const std::string &line) {
    std::string text = line + "\n";
    if (write(report_fd, text.data(), text.size()) < 0)
        _exit(99);
}
void search_many(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
    if (requests++ == 300) {
        dv_exit_game(EXIT_SAVE);
        return;
    }
    note("request");
    dv_cmd_and_arg ca = {};
    ca.cmd = "search";
    cb(&ca, arg);
}
void quit_at_once(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
    dv_cmd_and_arg ca = {};
    ca.cmd = "quit";
    cb(&ca, arg);
}
char yes(const char *, const char *, char) {
    return 'y';
}
void told(const char *text) {
    note(std::string("told ") + text);
}

const char *const *paths_of(const Sandbox &box) {
    static std::string dir;
    dir = box.dir.path().string();
    static const char *paths[PREFIX_COUNT];
    paths[SCOREPREFIX] = paths[LOCKPREFIX] = dir.c_str();
    for (int i = 0; i < PREFIX_COUNT; i++)
        if (!paths[i])
            paths[i] = "";
    return paths;
}

// Runs `work` in a child under a limit on the size of the files it writes (EFBIG beyond it,
// as a full disk gives ENOSPC) and in at most twenty seconds; its notes, then "exit N".
std::string in_child_with_file_limit(rlim_t limit, const std::function<int()> &work) {
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        report_fd = fds[1];
        alarm(20);
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
            _exit(98);
        _exit(work());
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return out + (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "killed");
}

int play(const Sandbox &box, const dv_window_procs &procs, dv_followmode mode = FM_PLAY) {
    dv_lib_init(&procs, paths_of(box));
    int fd = open(box.game().c_str(), O_RDWR);
    dv_play_status status = dv_play_game(fd, mode);
    close(fd);
    dv_lib_exit();
    return status;
}

// The game quit at once, what the engine tells noted.
int quit_telling_failures(const Sandbox &box) {
    dv_window_procs procs = enginetest::quiet_procs();
    procs.win_request_command = quit_at_once;
    procs.win_yn_function = yes;
    procs.win_raw_print = told;
    return play(box, procs);
}

long moves_in_header(const Sandbox &box) {
    dv_lib_init(nullptr, nullptr);
    int fd = open(box.game().c_str(), O_RDONLY);
    dv_game_info info{};
    dv_get_savegame_status(fd, &info);
    close(fd);
    std::cmatch m;
    return std::regex_search(info.game_state, m, std::regex("after (\\d+) move")) ? std::stol(m[1]) : -1;
}

long restored_moves = -1;
void note_moves(dv_player_info *pi) {
    restored_moves = pi->moves;
}

} // namespace

TEST(FullDisk, TheFirstFailedAppendIsToldAndPlayStopsWithTheHeaderTrue) {
    Sandbox box;
    box.run("--new", "game.dvgame", creation);
    rlim_t limit = static_cast<rlim_t>(std::filesystem::file_size(box.game())) + 400;
    std::string notes = in_child_with_file_limit(limit, [&] {
        dv_window_procs procs = enginetest::quiet_procs();
        procs.win_request_command = search_many;
        procs.win_raw_print = told;
        return play(box, procs);
    });
    // told once, at the first failure, and asked nothing after it
    std::string tail =
        "told cannot save: " + std::string(std::strerror(EFBIG)) + "\nexit " + std::to_string(GAME_DETACHED);
    ASSERT_GE(notes.size(), tail.size()) << notes;
    EXPECT_EQ(notes.substr(notes.size() - tail.size()), tail) << notes;
    EXPECT_EQ(notes.find("told"), notes.rfind("told")) << notes;
    EXPECT_LT(std::count(notes.begin(), notes.end(), '\n'), 300);
    EXPECT_LE(std::filesystem::file_size(box.game()), limit);

    // the header tells what loading gives back, and loading goes on from there
    EXPECT_EQ(status_of(box.game()), LS_SAVED);
    long claimed = moves_in_header(box);
    dv_window_procs procs = enginetest::quiet_procs();
    procs.win_update_status = note_moves;
    EXPECT_EQ(play(box, procs), GAME_DETACHED);
    EXPECT_GT(claimed, 1);
    EXPECT_EQ(restored_moves, claimed);
}

void leave_at_once(dv_bool, dv_bool, dv_bool, void *, dv_cmd_callback) {
    dv_exit_game(EXIT_SAVE);
}

// The end of the game is kept, the score's failure told, and the score file keeps no half line;
// the entry is made when the game is opened again with room on the disk, or viewed (the client
// has moved it out of the load menu by then), and only once.
TEST(FullDisk, AScoreThatCannotBeWrittenIsToldAndMadeUpForLater) {
    struct Later {
        const char *what;
        dv_followmode mode;
        dv_play_status status;
    } laters[] = {{"loaded", FM_PLAY, GAME_ALREADY_OVER}, {"viewed", FM_REPLAY, GAME_DETACHED}};
    for (const Later &later : laters) {
        SCOPED_TRACE(later.what);
        Sandbox box;
        box.run("--new", "game.dvgame", creation);
        std::string old_scores;
        for (int i = 0; i < 100; i++)
            old_scores +=
                "10\t1\t5\t12\t0\t40\t2\t20260101\t20260101\tScout\thuman\tmale\tneutral\tOld\tquit\t1\n";
        testsupport::write_file(box.dir / "record", old_scores);
        rlim_t limit = static_cast<rlim_t>(old_scores.size()) + 20;
        ASSERT_LT(std::filesystem::file_size(box.game()) + 1000, limit);
        std::string notes = in_child_with_file_limit(limit, [&] { return quit_telling_failures(box); });
        EXPECT_EQ(notes, "told cannot save the score: " + std::string(std::strerror(EFBIG)) + "\nexit " +
                             std::to_string(GAME_OVER));
        EXPECT_EQ(testsupport::read_file(box.dir / "record"), old_scores);
        EXPECT_EQ(status_of(box.game()), LS_DONE);

        dv_window_procs procs = enginetest::quiet_procs();
        procs.win_request_command = leave_at_once;
        for (int twice = 0; twice < 2; twice++)
            EXPECT_EQ(play(box, procs, later.mode), later.status);
        std::string scores = testsupport::read_file(box.dir / "record");
        EXPECT_EQ(scores.substr(0, old_scores.size()), old_scores);
        EXPECT_NE(scores.find("\tFiller\tquit\t", old_scores.size()), std::string::npos) << scores;
        EXPECT_EQ(std::count(scores.begin(), scores.end(), '\n'), 101);
    }
}

namespace {

std::string topten_message(const Sandbox &box) {
    static const dv_window_procs procs = enginetest::quiet_procs();
    dv_lib_init(&procs, paths_of(box));
    int count = 0;
    char msg[BUFSZ] = "unset";
    std::free(dv_get_topten(&count, msg, nullptr, -1, 0, 0));
    dv_lib_exit();
    return msg;
}

} // namespace

// Read at the score list and written at the end of a game, each in a child that gives up after
// twenty seconds: a FIFO would wait for ever and a device never end.
TEST(ScoreFile, EveryKindOfFileIsToldAndNeitherHangsNorFillsMemory) {
    struct Case {
        const char *kind;
        std::function<void(const std::filesystem::path &)> make;
        const char *read_message; // PATH stands for the score file
        const char *write_told;
    } cases[] = {
        {"fifo", [](const std::filesystem::path &p) { mkfifo(p.c_str(), 0644); },
         "PATH is not a regular file", "told cannot save the score: PATH is not a regular file\n"},
        {"link to /dev/zero",
         [](const std::filesystem::path &p) { std::filesystem::create_symlink("/dev/zero", p); },
         "PATH is not a regular file", "told cannot save the score: PATH is not a regular file\n"},
        {"folder", [](const std::filesystem::path &p) { std::filesystem::create_directory(p); },
         "PATH is not a regular file", "told cannot save the score: PATH is not a regular file\n"},
        {"larger than the cap",
         [](const std::filesystem::path &p) {
             testsupport::write_file(p, "");
             std::filesystem::resize_file(p, 9 << 20);
         },
         "Only the first 8 MiB of PATH were read.",
         "told cannot save the score: PATH is larger than 8 MiB\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Sandbox box;
        box.run("--new", "game.dvgame", creation);
        std::filesystem::path record = box.dir / "record";
        c.make(record);
        auto with_path = [&](std::string text) {
            return std::regex_replace(text, std::regex("PATH"), record.string());
        };
        std::string read = in_child_with_file_limit(RLIM_INFINITY, [&] {
            note(topten_message(box));
            return 0;
        });
        EXPECT_EQ(read, with_path(c.read_message) + "\nexit 0");
        std::string written =
            in_child_with_file_limit(RLIM_INFINITY, [&] { return quit_telling_failures(box); });
        EXPECT_EQ(written, with_path(c.write_told) + "exit " + std::to_string(GAME_OVER));
        EXPECT_EQ(status_of(box.game()), LS_DONE);
    }
}
