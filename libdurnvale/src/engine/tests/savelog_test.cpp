/*
 * Checks what the engine makes of save logs that are damaged, cut short, locked, read-only,
 * finished or copied during play. Most tests create a game in a sandbox with a script, change or
 * hold its file, and then compare the status, the trace of a further run and often the file's
 * bytes. Where something must happen in the middle of play, a test runs the engine itself with its
 * own window procedures, which pass their findings back through globals. Those globals must be set
 * before the game is played.
 */
#include "common_options.h"
#include "durnvale.h"
#include "engine_support.h"
#include "enginetest/quiet_procs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using enginetest::Sandbox;
using enginetest::status_of;

namespace {

// Holds options only and ends in a newline, so that commands can follow. The fixed seed makes
// games with the same commands comparable, which the tests on dropped records depend on.
const char *creation = "option seed torn\noption role Scout\noption race elf\noption gender female\n"
                       "option align chaotic\noption name Cutter\n";

} // namespace

// The sizes run from an empty file to one well past byte 256, where the records of a log begin,
// with lengths just below and at that border. The generator has a fixed seed, so each run tries
// the same bytes.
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

// A flock belongs to the open file, not to the process, so the holder's lock stands in the way of
// any other opening of the game, even from this same program. Closing the holder gives it up.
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

namespace {

// Where each record of a log starts.
std::vector<size_t> record_starts(const std::string &log) {
    std::vector<size_t> out;
    for (size_t pos = 256; pos + 4 <= log.size();) {
        out.push_back(pos);
        uint32_t len = 0;
        // The length is stored low byte first, so it is put together from the last byte down: 05
        // 01 00 00 gives 261. The cast keeps bytes above 127 from turning negative and filling the
        // upper bits.
        for (int i = 3; i >= 0; i--)
            len = len << 8 | static_cast<unsigned char>(log[pos + static_cast<size_t>(i)]);
        pos += 8 + len;
    }
    return out;
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(SaveLog, DamageBeforeTheLastRecordIsRefusedAndLeftAlone) {
    Sandbox box;
    std::string script = creation;
    // Every third round gives two moves and the others one search, 200 commands in all, so that
    // the middle record lies far from both ends.
    for (int i = 0; i < 150; i++)
        script += i % 3 ? "cmd search\n" : "cmd move dir=e\ncmd move dir=w\n";
    box.run("--new", "game.dvgame", script);
    const std::string good = testsupport::read_file(box.game());
    const std::vector<size_t> at = record_starts(good);
    ASSERT_GT(at.size(), 150u);
    const size_t mid = at.size() / 2, last = at.size() - 1;
    const std::string more = "cmd search\ncmd move dir=e\n";
    // The reference is the same log with its last record cleanly cut off; a damaged last record
    // must lead to the very same state.
    testsupport::write_file(box.game(), good.substr(0, at[last]));
    const std::string without_last = enginetest::final_state(box.run("--load", "game.dvgame", more));

    // Header damage means that there is no game at all, damage to an earlier record refuses the
    // game, and damage to the last record costs only that record.
    enum Outcome { NO_GAME, DAMAGED, LAST_DROPPED };
    struct Case {
        const char *where;
        size_t offset;
        Outcome outcome;
    } cases[] = {
        {"header magic", 0, NO_GAME},
        {"header seed", 17, NO_GAME},
        {"header checksum", 255, NO_GAME},
        {"options record, length", at[0], DAMAGED},
        {"options record, text", at[0] + 12, DAMAGED},
        {"second record, type", at[1] + 4, DAMAGED},
        {"middle record, length, low byte", at[mid], DAMAGED},
        {"middle record, length, high byte", at[mid] + 3, DAMAGED},
        {"middle record, command name", at[mid] + 7, DAMAGED},
        {"middle record, checksum", at[mid + 1] - 1, DAMAGED},
        {"record before the last, checksum", at[last] - 4, DAMAGED},
        {"last record, length, high byte", at[last] + 3, LAST_DROPPED},
        {"last record, command name", at[last] + 7, LAST_DROPPED},
        {"last record, checksum", good.size() - 1, LAST_DROPPED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        std::string bytes = good;
        // One flipped bit is enough. In the high byte of a small length it adds 268435456, so the
        // record seems to run past the end of the file, just as a torn last record would; in the
        // middle of the log this must still be refused.
        bytes[c.offset] ^= 0x10;
        testsupport::write_file(box.game(), bytes);
        // The time is noted as well as the bytes, since rewriting the file with the same content
        // would not show in a comparison.
        auto written = std::filesystem::last_write_time(box.game());
        // Such a game is really played on and its log grows, so the checks for an untouched file
        // do not apply.
        if (c.outcome == LAST_DROPPED) {
            EXPECT_EQ(status_of(box.game()), LS_SAVED);
            std::string trace = box.run("--load", "game.dvgame", more);
            EXPECT_TRUE(contains(trace, "play_game -> GAME_DETACHED"));
            EXPECT_EQ(enginetest::final_state(trace), without_last);
            continue;
        }
        EXPECT_EQ(status_of(box.game()), LS_INVALID);
        for (const char *mode : {"--load", "--replay"}) {
            std::string trace = box.run(mode, "game.dvgame", more);
            // The status is LS_INVALID for both kinds of damage; only an attempt to play tells
            // them apart, by the error and the message.
            if (c.outcome == NO_GAME) {
                EXPECT_TRUE(contains(trace, "play_game -> ERR_BAD_FILE")) << mode;
            } else {
                EXPECT_TRUE(contains(trace, "raw_print The save file is damaged before its last record; it "
                                            "was left as it is.\nplay_game -> ERR_RESTORE_FAILED"))
                    << mode << trace;
            }
        }
        EXPECT_EQ(testsupport::read_file(box.game()), bytes);
        EXPECT_EQ(std::filesystem::last_write_time(box.game()), written);
    }
}

TEST(SaveLog, GameSavedByEarlierVersionsLoads) {
    Sandbox box;
    // A copy is played, because loading and searching adds to the file and the kept one must stay
    // as it is.
    std::filesystem::copy_file(std::filesystem::path(ENGINE_TEST_DATA) / "saved_before_damage_checks.dvgame",
                               box.game());
    EXPECT_TRUE(contains(box.run("--status", "game.dvgame", ""), "LS_SAVED Keeper"));
    std::string trace = box.run("--load", "game.dvgame", "cmd search\n");
    EXPECT_TRUE(contains(trace, "welcome back")) << trace;
    EXPECT_TRUE(contains(trace, "play_game -> GAME_DETACHED"));
    EXPECT_TRUE(contains(trace, "script mismatches: 0"));
}

TEST(SaveLog, CreationNeverOverwritesAFile) {
    Sandbox box;
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\n");
    const std::string game = testsupport::read_file(box.game());
    // Calls dvscript directly, since box.run is used elsewhere in these tests to create a game
    // anew under a name already taken.
    testsupport::RunResult again = box.dvscript("--new", "game.dvgame", creation);
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(contains(again.err, "File exists")) << again.err;
    EXPECT_EQ(testsupport::read_file(box.game()), game);

    static const dv_window_procs no_procs = {};
    dv_lib_init(&no_procs, nullptr);
    dv_option_desc *options = dv_get_options();
    int fd = open(box.game().c_str(), O_RDWR);
    EXPECT_EQ(dv_create_game(fd, options), DVCREATE_FAIL);
    close(fd);
    EXPECT_EQ(testsupport::read_file(box.game()), game);

    // an empty file that another process holds is that process's game in the making
    testsupport::write_file(box.game("held.dvgame"), "");
    int holder = open(box.game("held.dvgame").c_str(), O_RDWR);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    fd = open(box.game("held.dvgame").c_str(), O_RDWR);
    EXPECT_EQ(dv_create_game(fd, options), DVCREATE_FAIL);
    EXPECT_EQ(std::filesystem::file_size(box.game("held.dvgame")), 0u);
    close(holder);
    // The same descriptor and options that were just refused now succeed, so the other holder's
    // lock was the only obstacle.
    EXPECT_EQ(dv_create_game(fd, options), DVCREATE_OK);
    close(fd);
    dvlib_free_optlist(options);
    dv_lib_exit();
    EXPECT_EQ(status_of(box.game("held.dvgame")), LS_SAVED);
}

TEST(SaveLog, StatusAndReplayOnlyReadTheFile) {
    Sandbox box;
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\ncmd move dir=e\n");
    // The mode is changed before the watch is set up, or the change itself would be seen as
    // IN_ATTRIB.
    ASSERT_EQ(chmod(box.game().c_str(), 0444), 0);
    const std::string bytes = testsupport::read_file(box.game());
    const auto written = std::filesystem::last_write_time(box.game());
    // Without IN_NONBLOCK, the reading loop below would wait forever once the events run out.
    int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(inotify_add_watch(watch, box.game().c_str(), IN_ALL_EVENTS), 0);
    struct Run {
        const char *mode, *script, *shows;
    } runs[] = {
        {"--status", "", "LS_SAVED Cutter"},
        {"--replay", "cmd move dir=e\ncmd move dir=e\ncmd move dir=w\n", "play_game -> GAME_DETACHED"},
    };
    for (const Run &run : runs) {
        testsupport::RunResult r = box.dvscript(run.mode, "game.dvgame", run.script);
        EXPECT_EQ(r.status, 0) << run.mode << r.err;
        EXPECT_TRUE(contains(r.out, run.shows)) << run.mode << r.out;
    }
    // closing a file opened for writing is seen even when nothing was written (and even by root)
    uint32_t seen = 0;
    // Events are read in place through a cast pointer, so the buffer needs their alignment. Each
    // is followed by len bytes of name, which the loop steps over.
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
        for (char *p = buf; p < buf + n;
             p += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(p)->len)
            seen |= reinterpret_cast<inotify_event *>(p)->mask;
    close(watch);
    // Shows that the watch worked and the file was opened; without it, the next check would also
    // pass if no event had arrived at all.
    EXPECT_TRUE(seen & IN_CLOSE_NOWRITE);
    EXPECT_FALSE(seen & (IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB));
    EXPECT_EQ(testsupport::read_file(box.game()), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(box.game()), written);

    // the engine handed a descriptor for reading only looks and replays, but does not play
    dv_window_procs procs = enginetest::quiet_procs();
    int fd = open(box.game().c_str(), O_RDONLY);
    dv_lib_init(&procs, nullptr);
    // Null is given for the details, as only the status is wanted.
    EXPECT_EQ(dv_get_savegame_status(fd, nullptr), LS_SAVED);
    EXPECT_EQ(dv_play_game(fd, FM_REPLAY), GAME_DETACHED);
    EXPECT_EQ(dv_play_game(fd, FM_PLAY), ERR_BAD_ARGS);
    dv_lib_exit();
    close(fd);
    EXPECT_EQ(testsupport::read_file(box.game()), bytes);
}

TEST(SaveLog, EveryCutOfTheLastRecordStillLoads) {
    Sandbox box;
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\ncmd move dir=e\n");
    std::string with_two = testsupport::read_file(box.game());
    box.run("--new", "game.dvgame", std::string(creation) + "cmd search\n");
    std::string with_one = testsupport::read_file(box.game());
    // both logs share everything up to the last command of the longer one
    ASSERT_GT(with_two.size(), with_one.size());
    // The file still holds the shorter game here. This run plays on in it, so with_one had to be
    // read before.
    std::string reference = box.run("--load", "game.dvgame", "cmd wait\n");
    // The first cut removes the last record entirely and the final one only its last byte. Each
    // must end in the state of the game that never had that command.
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

// Runs at the first request for a command, while the engine has the game open, so the copy catches
// the log as it stands during play. Then it leaves without giving a command.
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
    // Nobody holds a lock on the copy, so it is not LS_IN_PROGRESS; its bytes alone say that play
    // was never ended properly.
    EXPECT_EQ(status_of(crash_copy_target), LS_CRASHED);
    std::string trace = box.run("--load", "copy.dvgame", "cmd search\n");
    EXPECT_NE(trace.find("play_game -> GAME_DETACHED"), std::string::npos);
    EXPECT_EQ(status_of(crash_copy_target), LS_SAVED);
}

namespace {

// It is never set back, so quit_command serves for a single game.
int quit_step = 0;

void quit_command(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
    dv_cmd_and_arg ca = {};
    ca.cmd = quit_step++ == 0 ? "quit" : "search";
    cb(&ca, arg);
}
char say_yes(const char *, const char *, char) {
    return 'y';
}
// The items are released first, as the procedure that receives them has to do, and only then is
// the engine told to leave.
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
    // EXIT_SAVE came after the game had ended, so it must not turn the finished game back into a
    // saved one.
    EXPECT_EQ(status_of(box.game()), LS_DONE);
    // Finding the files right in the folder also shows that the trailing backslash did not become
    // part of their names.
    EXPECT_TRUE(std::filesystem::exists(box.dir / "record"));
    EXPECT_TRUE(std::filesystem::exists(box.dir / "record.lock"));
    EXPECT_NE(box.run("--load", "game.dvgame", "cmd search\n").find("GAME_ALREADY_OVER"), std::string::npos);
}

namespace {

std::string pattern_seen_in_play;

// Copies the pattern out before the option list that holds it is freed.
std::string first_pattern() {
    dv_option_desc *opts = dv_get_options();
    const dv_option_desc *o = dvlib_find_option(opts, "autopickup_rules");
    std::string out = o && o->value.ar ? o->value.ar->rules[0].pattern : "(none)";
    dvlib_free_optlist(opts);
    return out;
}

// The comma matters: the rule goes into the log as text, where a reader that splits at commas
// would cut the pattern. Reading it back at once gives the value that the running game goes on
// with.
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
    // The order counts: the first game sets the rule and saves, and the second gets it only by
    // reading the log.
    for (auto request : {set_comma_rule_then_save, look_then_save}) {
        dv_window_procs procs = enginetest::quiet_procs();
        procs.win_request_command = request;
        EXPECT_EQ(enginetest::play_file(box.game(), procs), GAME_DETACHED);
    }
    EXPECT_EQ(pattern_seen_in_play, pattern_seen_after_load);
    // The comparison above would also hold if both values had been cut in the same way, so the
    // full text is checked too.
    EXPECT_EQ(pattern_seen_after_load, "a,b"); // a pattern reads up to its closing quote
}
