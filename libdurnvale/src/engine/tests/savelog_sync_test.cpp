// When the save log reaches the disk: this test program stands in for the C library's fdatasync
// and notes the file's size at every call the engine makes.
#include "durnvale.h"
#include "engine_support.h"
#include "enginetest/quiet_procs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<off_t> synced_sizes;

} // namespace

// The C linkage makes the engine's calls land here. The real work goes through syscall, because
// calling fdatasync by name would only enter this function again. The size is taken before
// syncing, so it tells how much had been written when the engine asked.
extern "C" int fdatasync(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0)
        synced_sizes.push_back(st.st_size);
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}

using enginetest::Sandbox;

namespace {

std::filesystem::path playing;
std::vector<std::string> commands;
size_t next_command = 0;
dv_exit_types leave_with = EXIT_SAVE;
off_t size_after_level_change = -1;
bool synced_at_level_change = false;

// Plays the commands in order; the one after "wizlevel" looks at what was synced meanwhile.
void play_commands(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
    // The request after "wizlevel" is the first moment at which the level change is complete. The
    // last sync must have seen the file at its present size; a smaller size would mean that bytes
    // were written after it.
    if (next_command > 0 && commands[next_command - 1] == "wizlevel") {
        size_after_level_change = static_cast<off_t>(std::filesystem::file_size(playing));
        synced_at_level_change = !synced_sizes.empty() && synced_sizes.back() == size_after_level_change;
    }
    if (next_command == commands.size()) {
        dv_exit_game(leave_with);
        return;
    }
    dv_cmd_and_arg ca = {};
    ca.cmd = commands[next_command++].c_str();
    cb(&ca, arg);
}
// Answers the question for a level that "wizlevel" asks.
void answer_level_three(const char *, void *arg, dv_getlin_callback cb) {
    cb("3", arg);
}
char say_yes(const char *, const char *, char) {
    return 'y';
}

} // namespace

// In the third case leave_with is EXIT_SAVE, which gives GAME_DETACHED in the first; GAME_OVER
// therefore shows that the quit command itself ended the game.
TEST(SaveLogSync, LogReachesTheDiskAtEachChangeOfLevelAndWhenTheGameIsLeft) {
    struct Case {
        const char *how;
        std::vector<std::string> commands;
        dv_exit_types leave_with;
        dv_play_status status;
    } cases[] = {
        {"saved", {"search", "wizlevel", "search", "search"}, EXIT_SAVE, GAME_DETACHED},
        {"quit from the menu", {"wizlevel", "search"}, EXIT_QUIT, GAME_OVER},
        {"ended by the quit command", {"search", "wizlevel", "quit"}, EXIT_SAVE, GAME_OVER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        Sandbox box;
        box.run("--new", "game.dvgame",
                "option seed synced\noption mode debug\noption role Scout\noption race human\n"
                "option gender male\noption align neutral\noption name Syncer\n");
        playing = box.game();
        commands = c.commands;
        next_command = 0;
        leave_with = c.leave_with;
        // With -1 kept, the size check below fails if the level change was never looked at.
        size_after_level_change = -1;
        synced_at_level_change = false;
        synced_sizes.clear();
        dv_window_procs procs = enginetest::quiet_procs();
        procs.win_request_command = play_commands;
        procs.win_getlin = answer_level_three;
        procs.win_yn_function = say_yes;
        EXPECT_EQ(enginetest::play_file(playing, procs), c.status);
        EXPECT_GT(size_after_level_change, 0);
        EXPECT_TRUE(synced_at_level_change);
        ASSERT_FALSE(synced_sizes.empty());
        // Anything written after the last sync would make the file longer than the size noted.
        EXPECT_EQ(synced_sizes.back(), static_cast<off_t>(std::filesystem::file_size(playing)));
    }
}
