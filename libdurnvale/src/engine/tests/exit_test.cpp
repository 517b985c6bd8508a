// Leaving a game from inside any callback: the log stays whole, nothing more is asked, and a
// replay is only ever left, never ended.
#include "durnvale.h"
#include "engine_support.h"
#include "enginetest/quiet_procs.h"

#include <gtest/gtest.h>

using enginetest::Sandbox;
using enginetest::status_of;

namespace {

const char *creation = "option seed leave\noption role Scout\noption race human\noption gender male\n"
                       "option align neutral\noption name Leaver\n";

// Shared by the callbacks, which are plain functions and get no pointer to a test's own data. play
// sets the three counters back to zero; leave_with is not reset and must be set before each run
// that uses leave_at_screen.
int requests = 0, screens = 0, questions = 0;
dv_exit_types leave_with = EXIT_SAVE;

// The first request is answered with quit, which leads to the yes or no question. Any later
// request would get a harmless search and show up in the count.
void quit_then_search(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
    dv_cmd_and_arg ca = {};
    ca.cmd = requests++ == 0 ? "quit" : "search";
    cb(&ca, arg);
}
void count_requests(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
    requests++;
    dv_cmd_and_arg ca = {};
    ca.cmd = "search";
    cb(&ca, arg);
}
// Answers 'y' after asking to leave, so the test can tell which one counts: the game must end up
// saved, not quit.
char leave_at_question(const char *, const char *, char) {
    questions++;
    dv_exit_game(EXIT_SAVE);
    return 'y';
}
// Only the first screen asks to leave. Screens drawn while the engine is on its way out are
// counted and otherwise ignored.
void leave_at_screen(dv_dbuf_entry[ROWNO][COLNO], int, int) {
    if (screens++ == 0)
        dv_exit_game(leave_with);
}
void hang_up_at_screen(dv_dbuf_entry[ROWNO][COLNO], int, int) {
    if (screens++ == 0) { // what the client does on a hang-up: save, then shut the engine down
        dv_exit_game(EXIT_SAVE);
        dv_lib_exit();
    }
}

dv_play_status play(const std::filesystem::path &path, const dv_window_procs &procs, dv_followmode mode) {
    requests = screens = questions = 0;
    return enginetest::play_file(path, procs, mode);
}

} // namespace

TEST(Exit, SavingInsideAQuestionKeepsTheGame) {
    Sandbox box;
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\n");
    std::string before = testsupport::read_file(box.game());
    dv_window_procs procs = enginetest::quiet_procs();
    procs.win_request_command = quit_then_search;
    procs.win_yn_function = leave_at_question;
    EXPECT_EQ(play(box.game(), procs, FM_PLAY), GAME_DETACHED);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(requests, 1); // nothing is asked after the exit
    EXPECT_EQ(status_of(box.game()), LS_SAVED);
    std::string after = testsupport::read_file(box.game());
    // The first 256 bytes are left out of the comparison; from there on the file must be the same
    // byte for byte.
    EXPECT_EQ(after.substr(256), before.substr(256)); // the unfinished quit is not in the log
    EXPECT_NE(box.run("--load", "game.dvgame", "cmd search\n").find("play_game -> GAME_DETACHED"),
              std::string::npos);
}

// Leaves at the first screen, which comes before the first command request, so the count of
// requests has to stay at 0 in each case. The same EXIT_QUIT ends the game with LS_DONE in play,
// but leaves it LS_SAVED in replay and watch.
TEST(Exit, LeavingDuringADisplayCallbackAsksNothingMore) {
    struct Case {
        dv_exit_types how;
        dv_followmode mode;
        dv_play_status expected;
        dv_log_status after;
    } cases[] = {
        {EXIT_SAVE, FM_PLAY, GAME_DETACHED, LS_SAVED},   {EXIT_RESTART, FM_PLAY, RESTART_PLAY, LS_SAVED},
        {EXIT_QUIT, FM_PLAY, GAME_OVER, LS_DONE},        {EXIT_SAVE, FM_REPLAY, GAME_DETACHED, LS_SAVED},
        {EXIT_QUIT, FM_REPLAY, GAME_DETACHED, LS_SAVED}, // a replay is left, not ended
        {EXIT_QUIT, FM_WATCH, GAME_DETACHED, LS_SAVED},
    };
    for (const Case &c : cases) {
        Sandbox box;
        box.run("--new", "game.dvgame", std::string(creation) + "cmd search\ncmd search\n");
        std::string before = testsupport::read_file(box.game());
        dv_window_procs procs = enginetest::quiet_procs();
        procs.win_request_command = count_requests;
        procs.win_update_screen = leave_at_screen;
        leave_with = c.how;
        EXPECT_EQ(play(box.game(), procs, c.mode), c.expected) << c.how << " " << c.mode;
        EXPECT_EQ(requests, 0) << c.how << " " << c.mode;
        EXPECT_EQ(status_of(box.game()), c.after) << c.how << " " << c.mode;
        if (c.mode != FM_PLAY) {
            EXPECT_EQ(testsupport::read_file(box.game()), before) << "a replay wrote the file";
        }
    }
}

// The library is shut down while dv_play_game is still running below the callback. The call must
// still return GAME_DETACHED, ask for no command and leave a game that can be continued.
TEST(Exit, ShuttingTheEngineDownInsideACallbackSaves) {
    Sandbox box;
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\n");
    dv_window_procs procs = enginetest::quiet_procs();
    procs.win_request_command = count_requests;
    procs.win_update_screen = hang_up_at_screen;
    EXPECT_EQ(play(box.game(), procs, FM_PLAY), GAME_DETACHED);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(status_of(box.game()), LS_SAVED);
}
