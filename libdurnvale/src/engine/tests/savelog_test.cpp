#include "common_options.h"
#include "durnvale.h"
#include "engine_support.h"
#include "enginetest/quiet_procs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

using enginetest::Sandbox;
using enginetest::status_of;

namespace {

const char *creation = "option seed torn\noption role Scout\noption race elf\noption gender female\n"
                       "option align chaotic\noption name Cutter\n";

} // namespace

TEST(SaveLog, RandomBytesAreNoGameAndStayUntouched) {
    Sandbox box;
    std::mt19937 gen(7);
    for (size_t size : {0u, 1u, 63u, 64u, 255u, 256u, 300u, 4096u}) {
        std::string bytes(size, '\0');
        for (char &c : bytes)
            c = static_cast<char>(gen());
        testsupport::write_file(box.game(), bytes);
        EXPECT_EQ(status_of(box.game()), LS_INVALID) << size;
        EXPECT_EQ(testsupport::read_file(box.game()), bytes);
    }
    box.run("--new", "game.dvgame", creation);
    std::string good = testsupport::read_file(box.game());
    ASSERT_GE(good.size(), 64u);
    EXPECT_EQ(status_of(box.game()), LS_SAVED);
    std::string damaged = good;
    damaged[50] ^= 0x20; // inside the header
    testsupport::write_file(box.game(), damaged);
    EXPECT_EQ(status_of(box.game()), LS_INVALID);
}

TEST(SaveLog, LockedGameIsInProgressAndDamagedHeaderIsNoGame) {
    Sandbox box;
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\n");
    int holder = open(box.game().c_str(), O_RDWR);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(status_of(box.game()), LS_IN_PROGRESS);
    std::string busy = box.run("--load", "game.dvgame", "cmd search\n");
    EXPECT_NE(busy.find("play_game -> ERR_IN_PROGRESS"), std::string::npos);
    close(holder);

    std::string bytes = testsupport::read_file(box.game());
    bytes[12] = 1; // a changed state without its checksum
    testsupport::write_file(box.game(), bytes);
    EXPECT_EQ(status_of(box.game()), LS_INVALID); // a damaged header is never trusted
}

TEST(SaveLog, EveryCutOfTheLastRecordStillLoads) {
    Sandbox box;
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\ncmd move dir=e\n");
    std::string with_two = testsupport::read_file(box.game());
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\n");
    std::string with_one = testsupport::read_file(box.game());
    // both logs share everything up to the last command of the longer one
    ASSERT_GT(with_two.size(), with_one.size());
    std::string reference = box.run("--load", "game.dvgame", "cmd wait\n");
    for (size_t cut = with_one.size(); cut < with_two.size(); cut++) {
        std::string torn = with_two.substr(0, cut);
        testsupport::write_file(box.game(), torn);
        ASSERT_NE(status_of(box.game()), LS_INVALID) << cut;
        std::string trace = box.run("--load", "game.dvgame", "cmd wait\n");
        EXPECT_NE(trace.find("play_game -> GAME_DETACHED"), std::string::npos) << cut;
        EXPECT_EQ(enginetest::final_state(trace), enginetest::final_state(reference)) << cut;
    }
}

namespace {

std::filesystem::path crash_copy_source, crash_copy_target;

void copy_then_save(dv_bool, dv_bool, dv_bool, void *, dv_cmd_callback) {
    testsupport::write_file(crash_copy_target, testsupport::read_file(crash_copy_source));
    dv_exit_game(EXIT_SAVE);
}

} // namespace

TEST(SaveLog, CopyTakenDuringPlayIsCrashedAndRecovers) {
    Sandbox box;
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\n");
    crash_copy_source = box.game();
    crash_copy_target = box.game("copy.dvgame");
    dv_window_procs procs = enginetest::quiet_procs();
    procs.win_request_command = copy_then_save;
    EXPECT_EQ(enginetest::play_file(box.game(), procs), GAME_DETACHED);
    EXPECT_EQ(status_of(box.game()), LS_SAVED);
    EXPECT_EQ(status_of(crash_copy_target), LS_CRASHED);
    std::string trace = box.run("--load", "copy.dvgame", "cmd search\n");
    EXPECT_NE(trace.find("play_game -> GAME_DETACHED"), std::string::npos);
    EXPECT_EQ(status_of(crash_copy_target), LS_SAVED);
}

namespace {

int quit_step = 0;

void quit_command(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
    dv_cmd_and_arg ca = {};
    ca.cmd = quit_step++ == 0 ? "quit" : "search";
    cb(&ca, arg);
}
char say_yes(const char *, const char *, char) {
    return 'y';
}
void leave_at_tombstone(dv_menulist *ml, dv_bool, const char *, int, const char *, int, int) {
    std::free(ml->items);
    dv_exit_game(EXIT_SAVE); // a hang-up while the end is shown
}

} // namespace

TEST(SaveLog, LeavingDuringTheTombstoneKeepsTheGameOver) {
    Sandbox box;
    box.run("--new", "game.dvgame", creation);
    dv_window_procs procs = enginetest::quiet_procs();
    procs.win_request_command = quit_command;
    procs.win_yn_function = say_yes;
    procs.win_outrip = leave_at_tombstone;
    // folders as a caller may hand them, ending in a backslash
    std::string folder = box.dir.path().string() + "\\";
    const char *paths[PREFIX_COUNT] = {"", "", folder.c_str(), folder.c_str(), "", ""};
    dv_lib_init(&procs, paths);
    int fd = open(box.game().c_str(), O_RDWR);
    EXPECT_EQ(dv_play_game(fd, FM_PLAY), GAME_OVER);
    close(fd);
    dv_lib_exit();
    EXPECT_EQ(status_of(box.game()), LS_DONE);
    EXPECT_TRUE(std::filesystem::exists(box.dir / "record"));
    EXPECT_TRUE(std::filesystem::exists(box.dir / "record.lock"));
    EXPECT_NE(box.run("--load", "game.dvgame", "cmd search\n").find("GAME_ALREADY_OVER"), std::string::npos);
}

namespace {

std::string pattern_seen_in_play;

std::string first_pattern() {
    dv_option_desc *opts = dv_get_options();
    const dv_option_desc *o = dvlib_find_option(opts, "autopickup_rules");
    std::string out = o && o->value.ar ? o->value.ar->rules[0].pattern : "(none)";
    dvlib_free_optlist(opts);
    return out;
}

void set_comma_rule_then_save(dv_bool, dv_bool, dv_bool, void *, dv_cmd_callback) {
    dv_autopickup_rule rule{"a,b", 97, B_DONT_CARE, AP_GRAB};
    dv_autopickup_rules rules{&rule, 1};
    EXPECT_TRUE(dv_set_option("autopickup_rules", dv_optvalue{.ar = &rules}));
    pattern_seen_in_play = first_pattern();
    dv_exit_game(EXIT_SAVE);
}

std::string pattern_seen_after_load;

void look_then_save(dv_bool, dv_bool, dv_bool, void *, dv_cmd_callback) {
    pattern_seen_after_load = first_pattern();
    dv_exit_game(EXIT_SAVE);
}

} // namespace

TEST(SaveLog, OptionChangedDuringPlayGoesOnAsItsLogRecordReadsBack) {
    Sandbox box;
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\n");
    for (auto request : {set_comma_rule_then_save, look_then_save}) {
        dv_window_procs procs = enginetest::quiet_procs();
        procs.win_request_command = request;
        EXPECT_EQ(enginetest::play_file(box.game(), procs), GAME_DETACHED);
    }
    EXPECT_EQ(pattern_seen_in_play, pattern_seen_after_load);
    EXPECT_EQ(pattern_seen_after_load, "a,b"); // a pattern reads up to its closing quote
}
