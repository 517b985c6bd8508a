// The end of a game is on the disk before anything shows it: a process killed at any moment of
// the end leaves a finished game that never loads again, and one score entry for it.
#include "durnvale.h"
#include "engine_support.h"
#include "enginetest/quiet_procs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

using enginetest::Sandbox;
using enginetest::status_of;

namespace {

const char *creation = "option seed ending\noption role Scout\noption race human\noption gender male\n"
                       "option align neutral\noption name Ender\n";

enum class Moment { tombstone, first_screen_after_the_end, hang_up_at_tombstone };

Moment kill_at;
bool quit_from_menu = false;
bool ended = false;
int requests = 0;

void search_then_quit(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
    dv_cmd_and_arg ca = {};
    ca.cmd = requests++ == 0 ? "search" : "quit";
    if (requests > 1 && quit_from_menu) {
        ended = true;
        dv_exit_game(EXIT_QUIT);
        return;
    }
    cb(&ca, arg);
}
char yes_and_ended(const char *, const char *, char) {
    ended = true;
    return 'y';
}
void screen(dv_dbuf_entry[ROWNO][COLNO], int, int) {
    if (ended && kill_at == Moment::first_screen_after_the_end)
        raise(SIGKILL);
}
void tombstone(dv_menulist *ml, dv_bool, const char *, int, const char *, int, int) {
    std::free(ml->items);
    if (kill_at == Moment::tombstone)
        raise(SIGKILL);
    if (kill_at == Moment::hang_up_at_tombstone) { // as the client does when the terminal goes
        dv_exit_game(EXIT_SAVE);
        dv_lib_exit();
    }
}

// Plays the game in a child process that dies at the moment asked for; its exit status, or -1
// when it was killed.
int play_in_child(const Sandbox &box) {
    pid_t child = fork();
    if (child == 0) {
        alarm(20);
        dv_window_procs procs = enginetest::quiet_procs();
        procs.win_request_command = search_then_quit;
        procs.win_yn_function = yes_and_ended;
        procs.win_update_screen = screen;
        procs.win_outrip = tombstone;
        const char *paths[PREFIX_COUNT] = {"", "", box.dir.path().c_str(), box.dir.path().c_str(), "", ""};
        dv_lib_init(&procs, paths);
        int fd = open(box.game().c_str(), O_RDWR);
        _exit(dv_play_game(fd, FM_PLAY));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status) == SIGKILL ? -1 : -3;
}

size_t score_entries(const Sandbox &box) {
    std::string record =
        std::filesystem::exists(box.dir / "record") ? testsupport::read_file(box.dir / "record") : "";
    return static_cast<size_t>(std::count(record.begin(), record.end(), '\n'));
}

dv_play_status play_again(const Sandbox &box) {
    const char *paths[PREFIX_COUNT] = {"", "", box.dir.path().c_str(), box.dir.path().c_str(), "", ""};
    static const dv_window_procs procs = enginetest::quiet_procs();
    dv_lib_init(&procs, paths);
    int fd = open(box.game().c_str(), O_RDWR);
    dv_play_status status = dv_play_game(fd, FM_PLAY);
    close(fd);
    dv_lib_exit();
    return status;
}

} // namespace

TEST(GameEnd, AGameStoppedAtAnyMomentOfItsEndStaysEndedAndScoresOnce) {
    struct Case {
        const char *how;
        Moment moment;
        bool from_menu;
        int child_result;      // -1: killed
        size_t scores_at_once; // before the game is opened again
    } cases[] = {
        {"killed at the tombstone", Moment::tombstone, false, -1, 1},
        {"quit from the menu, killed at the tombstone", Moment::tombstone, true, -1, 1},
        {"killed at the first screen after the end", Moment::first_screen_after_the_end, false, -1, 1},
        {"hung up at the tombstone", Moment::hang_up_at_tombstone, false, GAME_OVER, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        Sandbox box;
        box.run("--new", "game.dvgame", creation);
        ASSERT_EQ(status_of(box.game()), LS_SAVED);
        kill_at = c.moment;
        quit_from_menu = c.from_menu;
        ended = false;
        requests = 0;
        EXPECT_EQ(play_in_child(box), c.child_result);
        EXPECT_EQ(status_of(box.game()), LS_DONE);
        EXPECT_EQ(score_entries(box), c.scores_at_once);
        // opening it again neither plays on nor scores twice; a missing entry is made up for
        for (int again = 0; again < 2; again++) {
            EXPECT_EQ(play_again(box), GAME_ALREADY_OVER);
            EXPECT_EQ(score_entries(box), 1u);
        }
    }
}
