/*
 * Checks the engine from two sides. Most tests build a text script of options and commands, have
 * Sandbox run it through dvscript and look for expected lines in the trace that comes back; the
 * others call the dv_ library functions or the dv:: content tables directly. Fixture levels copied
 * into the sandbox as dlvl1.lev and dlvl2.lev give the scripts a known map, and a fixed seed makes
 * their outcome repeatable, so that step counts and turn numbers can be written down. Direct
 * library calls come after dv_lib_init, and the Viewer callbacks keep their state in static
 * members that a test has to set before it plays.
 */
#include "../engine.h"
#include "common_options.h"
#include "durnvale.h"
#include "engine_support.h"
#include "enginetest/new_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sstream>
#include <unistd.h>

using enginetest::lines_with;
using enginetest::Sandbox;

namespace {

// All callbacks are null, which does for making game files and reading scores, where no game is
// played.
const dv_window_procs no_procs = {};

// The tests' levels, compiled by mapwright from data/fixtures.des: "fixture" is a maze level of
// one lit part with a start room (a sleeping newt, gold and a dagger), a closed door and the way
// down at the far end; "locked" locks the door, "trapped" adds an arrow trap.
std::string fixture_level(const std::string &name = "fixture") {
    // The level comes back as raw bytes in a string, so a test can write it under another name,
    // cut it short or change single bytes.
    return testsupport::read_file(std::filesystem::path(ENGINE_TEST_LEVELS) / (name + ".lev"));
}

// The option lines that begin a script. The text ends with a line break, so further options or
// commands can simply be appended. Two runs with the same seed, options and commands play the same
// game, which the comparisons of whole traces rest on.
std::string new_game(const std::string &name, const std::string &seed,
                     const std::string &role = "Sellsword") {
    return "option seed " + seed + "\noption role " + role +
           "\noption race human\noption gender male\noption align neutral\noption name " + name + "\n";
}

// Both levels are the same map, so a hero who goes down finds the surroundings known from level 1.
void write_fixture_levels(const Sandbox &box) {
    testsupport::write_file(box.dir / "dlvl1.lev", fixture_level());
    testsupport::write_file(box.dir / "dlvl2.lev", fixture_level());
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Makes a game file with the given choices, where -1 leaves a choice open, and returns the
// engine's verdict. O_TRUNC lets one path serve for many calls. The library stays initialised on
// return, so the caller can go on asking about the file and has to call dv_lib_exit when done.
int create_with(const char *path, int role, int race, int gend, int align) {
    using enginetest::choice;
    dv_lib_init(&no_procs, nullptr);
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    int result = enginetest::create_game(
        fd,
        {{"role", choice(role)}, {"race", choice(race)}, {"gender", choice(gend)}, {"align", choice(align)}});
    close(fd);
    return result;
}

// Kills the newt, takes the gold and the dagger, opens the door, goes down and kicks a wall
// until it kills the hero.
std::string fixture_game_script() {
    std::string script = new_game("Hero", "fixture") + "option pet false\n";
    // A script cannot react to what happens, so it holds more attacks than the newt should need;
    // the same goes for the tries at the door and the kicks further down.
    for (int i = 0; i < 12; i++)
        script += "cmd fight dir=e\n";
    // From the stairs at column 2, row 1, four steps east lead over the gold to the dagger at
    // column 6, which is then picked up by command.
    script += "cmd move dir=e\ncmd move dir=e\ncmd move dir=e\ncmd move dir=e\ncmd pickup\n";
    // The door is in row 2, so the way to it starts with a step southeast.
    script += "cmd move dir=se\ncmd move dir=e\ncmd move dir=e\n";
    for (int i = 0; i < 6; i++)
        script += "cmd open dir=e\n";
    for (int i = 0; i < 11; i++)
        script += "cmd move dir=e\n";
    // The two armor commands take their item in different ways: `takeoff` asks for it and `key b`
    // answers, while `wear` names it at once. `history` opens the text window that the play test
    // looks for.
    script += "cmd takeoff\nkey b\ncmd wear item=b\ncmd history\ncmd move dir=down\n";
    for (int i = 0; i < 40; i++) // the second level is the same: kick its wall until it kills
        script += "cmd kick dir=n\n";
    return script;
}

} // namespace

TEST(Creation, ForbiddenCombinationsAreRefusedAndOpenChoicesAllowed) {
    Sandbox box;
    std::string path = box.game().string();
    // The columns are role, race, gender, alignment and the expected result, with -1 for an open
    // choice. Open choices do not rescue a forbidden pair: role 1 with race 2 is refused with
    // gender and alignment left open too. Role 4 is refused with gender 0 and accepted with gender
    // 1, all else being equal.
    struct Case {
        int role, race, gend, align, expect;
    } cases[] = {
        {0, 0, 0, 1, DVCREATE_OK},      {0, 1, 0, 0, DVCREATE_INVALID}, // elves are never lawful
        {1, 2, 1, 1, DVCREATE_INVALID}, {1, 2, -1, -1, DVCREATE_INVALID}, {4, 0, 0, 0, DVCREATE_INVALID},
        {4, 0, 1, 0, DVCREATE_OK},      {3, 1, -1, -1, DVCREATE_INVALID}, {-1, -1, -1, -1, DVCREATE_OK},
        {9, 0, 0, 0, DVCREATE_INVALID},
    };
    for (const Case &c : cases)
        EXPECT_EQ(create_with(path.c_str(), c.role, c.race, c.gend, c.align), c.expect)
            << c.role << " " << c.race << " " << c.gend << " " << c.align;

    const dv_roles_info *ri = dv_get_roles();
    // The engine fills the open choices itself and may fill them differently from one file to the
    // next, so a dozen are made. Whatever it picks has to fit role 4: female, and not chaotic.
    for (int i = 0; i < 12; i++) {
        ASSERT_EQ(create_with(path.c_str(), 4, -1, -1, -1), DVCREATE_OK);
        int fd = open(path.c_str(), O_RDWR);
        // dv_get_savegame_status fills this from the file, so the checks below see what was stored
        // and not what was asked for.
        dv_game_info gi;
        EXPECT_EQ(dv_get_savegame_status(fd, &gi), LS_SAVED);
        close(fd);
        EXPECT_STREQ(gi.plgend, "female");
        EXPECT_STRNE(gi.plalign, "chaotic");
        EXPECT_STREQ(gi.plrole, ri->rolenames_m[4]);
    }
    // Ends what the dv_lib_init calls inside create_with began.
    dv_lib_exit();
}

TEST(Play, ScriptedGameFightsLootsOpensDescendsDiesAndScores) {
    Sandbox box;
    write_fixture_levels(box);
    std::string trace = box.run("--new", "game.dvgame", fixture_game_script());
    EXPECT_TRUE(contains(trace, "You kill the newt!"));
    EXPECT_TRUE(contains(trace, "c57 $ - 25 gold pieces."));
    EXPECT_TRUE(contains(trace, "- a dagger."));
    EXPECT_TRUE(contains(trace, "The door opens."));
    // The question names b as the one thing that can be taken off, which is why the script answers
    // with that letter.
    EXPECT_TRUE(contains(trace, "query_key \"What do you want to take off? [b or ?*]\""));
    EXPECT_TRUE(contains(trace, "message T") && contains(trace, "Your AC is now 7."));
    EXPECT_TRUE(contains(trace, "display_buffer trymove\n  You entered the dungeon."));
    // One for arriving on level 1 and one for going down to level 2.
    EXPECT_EQ(lines_with(trace, "level_changed").size(), 2u);
    EXPECT_TRUE(contains(trace, "status Hero the Recruit") && contains(trace, "Dlvl:2"));
    EXPECT_TRUE(contains(trace, "outrip tombstone=1 name=Hero"));
    EXPECT_TRUE(contains(trace, "play_game -> GAME_OVER"));
    EXPECT_TRUE(contains(trace, "killer=\"killed by kicking a wall\""));

    std::string record = testsupport::read_file(box.dir / "record");
    EXPECT_TRUE(contains(record, "\tHero\t"));
    dv_lib_init(&no_procs, nullptr);
    // Slots 2 and 3 name the sandbox folder, where the dvscript run has left its `record` file;
    // the others stay empty.
    const char *paths[PREFIX_COUNT] = {"", "", box.dir.path().c_str(), box.dir.path().c_str(), "", ""};
    dv_lib_init(&no_procs, paths);
    int count = 0;
    char msg[BUFSZ];
    dv_topten_entry *top = dv_get_topten(&count, msg, "Hero", -1, 2, 0);
    // An ASSERT, because top[0] exists only if an entry was found.
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(top[0].highlight);
    EXPECT_EQ(top[0].rank, 1);
    EXPECT_TRUE(contains(top[0].entrytxt, "Hero-Sel-hum-mal-neu"));
    // The list belongs to the caller and is released with plain free.
    std::free(top);
    dv_lib_exit();

    // The file of an ended game is still there, but loading it again must report that the game is
    // over and not play on.
    std::string again = box.run("--load", "game.dvgame", "cmd search\n");
    EXPECT_TRUE(contains(again, "play_game -> GAME_ALREADY_OVER"));
}

// Every column of a score entry is filled: the level of death beside the deepest one, both dates,
// the game's id; lines written before the level of death was kept still read, as ended on their
// deepest level.
TEST(Scores, EntriesFillEveryColumnFromOldAndNewLines) {
    Sandbox box;
    // Counting columns from 0, the first line has its deepest level 4 in column 1, hit points 15
    // in column 3, one death in column 4, 900 moves in column 5, the two dates in columns 7 and 8,
    // and the level of death, 2, in column 15. The second line stops after column 14, as old lines
    // do, and the third is no entry at all.
    testsupport::write_file(box.dir / "record",
                            "120\t4\t0\t15\t1\t900\t0\t20260105\t20260101\tSellsword\thuman\tmale\tneutral\t"
                            "Newer\tkilled by a jackal\t2\n"
                            "80\t3\t7\t12\t0\t400\t2\t20250303\t20250301\tScout\telf\tfemale\tchaotic\t"
                            "Older\tquit\n"
                            "damaged line\n");
    const char *paths[PREFIX_COUNT] = {"", "", box.dir.path().c_str(), box.dir.path().c_str(), "", ""};
    dv_lib_init(&no_procs, paths);
    int count = 0;
    char msg[BUFSZ];
    dv_topten_entry *top = dv_get_topten(&count, msg, "Older", -1, 0, 0);
    // The damaged line is left out without spoiling the two good ones.
    ASSERT_EQ(count, 2);
    // The deepest level is added in brackets because it differs from the level of death, 2 against
    // 4. The old entry below counts as ended on its deepest level, 3, and so has no brackets.
    EXPECT_STREQ(top[0].entrytxt, "Newer-Sel-hum-mal-neu killed by a jackal on dungeon level 2 [max 4]");
    EXPECT_EQ(top[0].maxlvl, 4);
    EXPECT_EQ(top[0].deathdate, 20260105);
    EXPECT_EQ(top[0].birthdate, 20260101);
    EXPECT_EQ(top[0].moves, 900);
    EXPECT_EQ(top[0].deaths, 1);
    EXPECT_EQ(top[0].maxhp, 15);
    // The list was asked for with the name Older, so that entry is the highlighted one and Newer
    // is not.
    EXPECT_FALSE(top[0].highlight);
    EXPECT_STREQ(top[1].entrytxt, "Older-Sco-elf-fem-cha quit on dungeon level 3");
    EXPECT_EQ(top[1].rank, 2);
    EXPECT_EQ(top[1].end_how, 2);
    EXPECT_EQ(top[1].birthdate, 20250301);
    EXPECT_TRUE(top[1].highlight);
    std::free(top);
    dv_lib_exit();

    // a game played now writes the new line: its level of death last, and the day it began
    Sandbox played;
    write_fixture_levels(played);
    played.run("--new", "game.dvgame", fixture_game_script());
    std::string line = testsupport::read_file(played.dir / "record");
    std::vector<std::string> fields;
    // The sandbox is new, so the first line of its record is the game just played. Splitting at
    // tabs keeps empty columns in the middle, and the indexes below stay right.
    std::stringstream in(line.substr(0, line.find('\n')));
    for (std::string f; std::getline(in, f, '\t');)
        fields.push_back(f);
    // The sixteen columns of the newer line above, and the game's id after them.
    ASSERT_EQ(fields.size(), 17u) << line;
    // The fixture game dies on the second level.
    EXPECT_EQ(fields[15], "2") << line;
    EXPECT_EQ(fields[16].size(), 16u) << line; // the game's id, which keeps it from scoring twice
    EXPECT_EQ(fields[8].size(), 8u) << line;
    // These are texts, but dates of eight digits with the year first sort as text just as they do
    // in time.
    EXPECT_GE(fields[7], fields[8]) << line; // it ended on the day it began, or later
}

// Both commands are answered with a message and the game stays alive: the script then runs out
// with the hero still living, which gives GAME_DETACHED and not GAME_OVER.
TEST(Play, RefusesDebugAndUnknownCommandsOutsideDebugMode) {
    Sandbox box;
    std::string trace =
        box.run("--new", "game.dvgame", new_game("Plain", "x") + "cmd wizmap\ncmd frobnicate\n");
    EXPECT_TRUE(contains(trace, "That command is only available in debug mode."));
    EXPECT_TRUE(contains(trace, "Unknown command 'frobnicate'."));
    EXPECT_TRUE(contains(trace, "play_game -> GAME_DETACHED"));
}

TEST(SaveLog, ReloadAndContinueEndsLikePlayingThrough) {
    std::string first =
        "cmd search count=3\ncmd move dir=e\ncmd move dir=s\ncmd kick dir=n\ncmd move dir=w\n";
    std::string second = "cmd move dir=e\ncmd move dir=e\ncmd search count=4\ncmd move dir=n\ncmd wait\n";
    // Two folders, so that the game played in one go and the one split by a save cannot touch each
    // other's files. Name and seed are the same in both, which leaves the save as the one
    // difference.
    Sandbox through, split;
    std::string whole = through.run("--new", "game.dvgame", new_game("Same", "resume") + first + second);
    std::string before = split.run("--new", "game.dvgame", new_game("Same", "resume") + first);
    std::string resumed = split.run("--load", "game.dvgame", second);
    EXPECT_TRUE(contains(resumed, "welcome back"));
    // This compares the last status line and everything from `final map` on.
    EXPECT_EQ(enginetest::final_state(resumed), enginetest::final_state(whole));
    // the messages of before the save come first, the new game's greeting too, as the history (turn
    // and text, channel 73), then the greeting and what the rest of the game says, as when played
    // through
    auto turn_and_text = [](const std::string &line) {
        // Cuts the channel out of a message line: `message T5 c61 Hello` becomes `message T5
        // Hello`. Old messages come back on channel 73 whatever channel they were first shown on,
        // so they can be compared only without it.
        size_t channel = line.find(" c");
        return line.substr(0, channel) + line.substr(line.find(' ', channel + 1));
    };
    std::vector<std::string> told_before, history, later;
    for (const std::string &line : lines_with(before, "message "))
        told_before.push_back(turn_and_text(line));
    // Sorts the resumed game's messages: those on channel 73 go to `history` without their
    // channel, the rest to `later` unchanged.
    for (const std::string &line : lines_with(resumed, "message "))
        (contains(line, " c73 ") ? history : later)
            .push_back(contains(line, " c73 ") ? turn_and_text(line) : line);
    // Without this, two empty lists would count as equal and the next check would prove nothing.
    EXPECT_FALSE(told_before.empty());
    EXPECT_EQ(history, told_before);
    std::vector<std::string> all = lines_with(whole, "message ");
    later.erase(later.begin()); // the greeting
    // Must hold before the next line, which steps back from the end of `all` by the size of
    // `later` and would otherwise start before its beginning.
    ASSERT_LE(later.size(), all.size());
    // What was said after the reload has to be exactly the tail of what the unbroken game said,
    // channels included.
    EXPECT_TRUE(std::equal(later.begin(), later.end(), all.end() - static_cast<long>(later.size())));
}

// A game saved before levels were dug out of rock and attributes rolled goes on: its commands
// replay on the levels and the hero the seed gives now.
TEST(SaveLog, GameSavedBeforeTheLevelsWereDugStillLoads) {
    // The test plays on a copy, so the checked-in game file is not changed by loading it.
    Sandbox box;
    std::filesystem::copy_file(std::filesystem::path(ENGINE_TEST_DATA) / "before_the_levels_were_dug.dvgame",
                               box.game());
    // The status is asked for before the game is loaded, so it describes the old file as it was
    // saved.
    EXPECT_TRUE(contains(box.run("--status", "game.dvgame", ""), "LS_SAVED Elder Scout elf female chaotic"));
    std::string trace = box.run("--load", "game.dvgame", "cmd search\ncmd attributes\n");
    EXPECT_TRUE(contains(trace, "welcome back")) << trace;
    EXPECT_TRUE(contains(trace, "Your character"));
    EXPECT_TRUE(contains(trace, "play_game -> GAME_DETACHED"));
    EXPECT_TRUE(contains(trace, "script mismatches: 0"));
}

TEST(Replay, FinishedGameShowsWhatThePlayerSaw) {
    Sandbox box;
    write_fixture_levels(box);
    std::string play = box.run("--new", "game.dvgame", fixture_game_script());
    // A replay of an unfinished game would make the checks below meaningless, so the test stops
    // here if the hero survived.
    ASSERT_TRUE(contains(play, "play_game -> GAME_OVER"));
    std::string steps;
    // In a replay `move dir=e` goes one step forward. There are more steps here than the game has
    // commands, so that the replay gets to its end.
    for (int i = 0; i < 400; i++)
        steps += "cmd move dir=e\n";
    std::string one = box.run("--replay", "game.dvgame", steps);
    EXPECT_TRUE(contains(one, "play_game -> REPLAY_FINISHED"));
    // A second replay gives the same trace, so the first has left the file as it was.
    EXPECT_EQ(one, box.run("--replay", "game.dvgame", steps));
    std::vector<std::string> played = enginetest::display_lines(play),
                             replayed = enginetest::display_lines(one);
    // With this known, the resize below can only cut the list and not fill it up with empty lines.
    ASSERT_GE(replayed.size(), played.size());
    replayed.resize(played.size()); // the replay shows the end once more while it waits
    EXPECT_EQ(played, replayed);
    EXPECT_TRUE(contains(box.run("--status", "game.dvgame", ""), "LS_DONE Hero"));

    // stepping back shows the earlier state again
    std::string back = box.run("--replay", "game.dvgame", "cmd move dir=e\ncmd move dir=e\ncmd move dir=w\n");
    // Two steps forward and one back show the states A, B, C and B again. So the last status
    // differs from the one before it and equals the one two before it.
    std::vector<std::string> turns = lines_with(back, "status ");
    ASSERT_GE(turns.size(), 4u);
    EXPECT_NE(turns[turns.size() - 1], turns[turns.size() - 2]);
    EXPECT_EQ(turns[turns.size() - 1], turns[turns.size() - 3]);
}

TEST(LevelFile, DamagedFilesFallBackToGeneratedLevels) {
    Sandbox box;
    std::string level = fixture_level();
    // No dlvl1.lev has been written yet, so this run shows the generated level that each damaged
    // file has to fall back to.
    std::string whole = box.run("--new", "game.dvgame", new_game("Mason", "cuts") + "cmd search\n");
    // Tries every length from 0 to one byte short of the whole file, so the complete level itself
    // is not among them. An equal final state means that nothing of the cut file got into the
    // game.
    for (size_t cut = 0; cut < level.size(); cut++) {
        testsupport::write_file(box.dir / "dlvl1.lev", level.substr(0, cut));
        std::string trace = box.run("--new", "game.dvgame", new_game("Mason", "cuts") + "cmd search\n");
        ASSERT_TRUE(contains(trace, "play_game -> GAME_DETACHED")) << cut;
        EXPECT_EQ(enginetest::final_state(trace), enginetest::final_state(whole)) << cut;
    }
    std::string flipped = level;
    flipped[15] = 9; // a map code that has no terrain, and sizes that lie
    flipped[40] = 127;
    testsupport::write_file(box.dir / "dlvl1.lev", flipped);
    // Here just a normal end of the run is asked for, since the file has its full length and its
    // bad values sit inside the data; which level the hero got is left open.
    EXPECT_TRUE(contains(box.run("--new", "game.dvgame", new_game("Mason", "cuts") + "cmd search\n"),
                         "play_game -> GAME_DETACHED"));
}

namespace {

// Plays a fixed list of commands and keeps what the engine last showed.
struct Viewer {
    // The members are static because the engine's callbacks are plain function pointers and carry
    // no object with them. All of it is shared state that outlives a game, so `commands` and
    // `next` must be set before playing.
    static inline std::vector<std::string> commands;
    static inline size_t next = 0;
    static inline dv_dbuf_entry map[ROWNO][COLNO];
    static inline dv_player_info status;
    static inline std::vector<std::string> messages;
    static inline dv_desc_buf door_desc, dagger_desc;

    static void request(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
        // With the list used up, the squares are described first and the game is left afterwards,
        // since descriptions are empty outside a game.
        if (next >= commands.size()) {
            dv_describe_pos(9, 2, &door_desc, 0);
            dv_describe_pos(6, 1, &dagger_desc, 0);
            dv_exit_game(EXIT_SAVE);
            return;
        }
        // Zeroed, so a word without a colon goes out as a command without an argument.
        dv_cmd_and_arg ca = {};
        std::string word = commands[next++];
        ca.cmd = word.c_str();
        if (size_t colon = word.find(':'); colon != std::string::npos) {
            // `ca.cmd` points into this string, and the callback is called after this block has
            // ended. A plain local would be gone by then; the static one keeps the pointer good.
            static std::string name;
            name = word.substr(0, colon);
            ca.cmd = name.c_str();
            ca.arg.argtype = ARG_DIRECTION;
            // `move:4` is thus sent as the command `move` with direction 4.
            ca.arg.dir = static_cast<dv_direction>(std::atoi(word.c_str() + colon + 1));
        }
        // Hands the command to the engine; `arg` is the engine's own value and is passed back
        // untouched.
        cb(&ca, arg);
    }
    // As a parameter `dbuf` is a mere pointer, so the size has to be taken from `map`, which is a
    // real array.
    static void screen(dv_dbuf_entry dbuf[ROWNO][COLNO], int, int) { std::memcpy(map, dbuf, sizeof map); }
    // Copies the whole struct, so the test can read it after the game has ended.
    static void stat(dv_player_info *pi) { status = *pi; }
    static void message(int, msg_channel, const char *text) { messages.push_back(text); }
    // The receiver of the list has to free its items, even when it does not look at them.
    static void items(dv_objlist *ol, dv_bool) { std::free(ol->items); }
    static void level(int) {}
    static void delay() {}
};

} // namespace

TEST(Display, MapStatusAndDescriptionsFollowTheGame) {
    Sandbox box;
    testsupport::write_file(box.dir / "dlvl1.lev", fixture_level("locked"));
    // The script has no commands: dvscript just makes the game file, which is then played here
    // through the callbacks.
    box.run("--new", "game.dvgame", new_game("Seer", "view") + "option pet false\n");
    // Direction 4 is east and 5 southeast. After the fight three steps lead from column 2 to 5 in
    // row 1, the diagonal one to column 6, row 2, and two more to column 8, next to the door at
    // column 9. The way passes the dagger's square, column 6 of row 1, without entering it.
    Viewer::commands = {"fight:4", "fight:4", "fight:4", "fight:4", "fight:4", "fight:4", "move:4",
                        "move:4",  "move:4",  "move:5",  "move:4",  "move:4",  "open:4"};
    Viewer::next = 0;
    dv_window_procs procs = {};
    procs.win_request_command = Viewer::request;
    procs.win_update_screen = Viewer::screen;
    procs.win_update_status = Viewer::stat;
    procs.win_print_message = Viewer::message;
    procs.win_list_items = Viewer::items;
    procs.win_level_changed = Viewer::level;
    procs.win_delay = Viewer::delay;
    // Slot 1 names the folder with the locked level, so that playing here meets the same map as
    // dvscript did.
    const char *paths[PREFIX_COUNT] = {"", box.dir.path().c_str(), "", "", "", ""};
    dv_lib_init(&procs, paths);
    int fd = open(box.game().c_str(), O_RDWR);
    // Viewer leaves with EXIT_SAVE when its commands run out, which the engine reports as
    // detached.
    ASSERT_EQ(dv_play_game(fd, FM_PLAY), GAME_DETACHED);
    close(fd);
    // the hero stands west of the door, at map column 8, row 2 of the part (level 8, 2)
    EXPECT_EQ(Viewer::status.x, 8);
    EXPECT_EQ(Viewer::status.y, 2);
    EXPECT_STREQ(Viewer::status.level_desc, "Dlvl:1");
    EXPECT_EQ(Viewer::status.gold, 25);
    EXPECT_TRUE(std::find(Viewer::messages.begin(), Viewer::messages.end(), "This door is locked.") !=
                Viewer::messages.end());
    // The map is indexed by row and then column, while dv_describe_pos takes the column first:
    // map[2][9] is the square described as 9, 2.
    const dv_dbuf_entry &door = Viewer::map[2][9];
    EXPECT_EQ(door.bg, 24); // a closed door in a vertical wall
    // `branding` is a set of bits, so each check masks out one and leaves the others open.
    EXPECT_TRUE(door.branding & 0x0002);
    const dv_dbuf_entry &start = Viewer::map[1][2];
    EXPECT_EQ(start.bg, 28); // the staircase up, remembered
    EXPECT_TRUE(start.branding & 0x0001);
    EXPECT_TRUE(start.branding & 0x0020); // lit and in view
    EXPECT_GT(Viewer::map[2][8].mon, 0);  // the hero
    EXPECT_EQ(Viewer::map[1][0].bg, 0);   // outside the map part nothing is known

    // These were filled in by Viewer::request just before it left the game. The dagger is still on
    // its square because the hero went around it.
    EXPECT_STREQ(Viewer::door_desc.bgdesc, "locked closed door");
    EXPECT_STREQ(Viewer::dagger_desc.objdesc, "a dagger");
    EXPECT_STREQ(Viewer::dagger_desc.bgdesc, "the floor of a room");
    EXPECT_STREQ(Viewer::dagger_desc.mondesc, "");
    // outside a game nothing is known of any square
    dv_desc_buf buf;
    // The library is still initialised at this point but no game is running, so the answer must be
    // an empty text and not the door from before.
    dv_describe_pos(9, 2, &buf, 0);
    EXPECT_STREQ(buf.bgdesc, "");
    dv_lib_exit();
}

TEST(Options, AutopickupRulesDecideAndChangesDuringPlayAreKept) {
    Sandbox box;
    write_fixture_levels(box);
    // take weapons, leave gold
    std::string script = new_game("Picky", "rules") + "option pet false\n" +
                         "option autopickup_rules (\"*\",36,4,1);(\"dag*\",41,4,0);\n";
    for (int i = 0; i < 6; i++)
        script += "cmd fight dir=e\n";
    // The hero walks over both the gold and the dagger and the script has no pickup command, so a
    // dagger in the pack can come from the rules alone. The options are changed after the walk, so
    // switching autopickup off does not affect it.
    script += "cmd move dir=e\ncmd move dir=e\ncmd move dir=e\ncmd move dir=e\nset autopickup false\nset pet "
              "false\n";
    std::string trace = box.run("--new", "game.dvgame", script);
    EXPECT_TRUE(contains(trace, "- a dagger."));
    EXPECT_FALSE(contains(trace, "c57 $ - 25 gold pieces."));
    EXPECT_TRUE(contains(trace, "set autopickup false -> ok"));
    EXPECT_TRUE(contains(trace, "set pet false -> refused")); // fixed at birth

    std::string later = box.run("--load", "game.dvgame", "cmd move dir=w\n");
    EXPECT_FALSE(contains(later, "c57 $ - 25 gold pieces.")); // autopickup stayed off
    const dv_window_procs none = {};
    dv_lib_init(&none, nullptr);
    dv_option_desc *opts = dv_get_options();
    // The option list ends with an entry whose name is null. Every pair of names is compared,
    // because an option looked up by its name must be found without doubt.
    for (dv_option_desc *o = opts; o->name; o++)
        for (dv_option_desc *p = o + 1; p->name; p++)
            EXPECT_STRNE(o->name, p->name);
    dv_option_desc *rules = dvlib_find_option(opts, "autopickup_rules");
    // The lines below read through this pointer, so the test must stop if the option is missing.
    ASSERT_NE(rules, nullptr);
    bool any_class = false;
    for (int i = 0; i < rules->a.numclasses; i++)
        any_class = any_class || rules->a.classes[i].id == 97;
    EXPECT_TRUE(any_class);
    // Each of these types has to be used by at least one option, so that a client meets all of
    // them in the list.
    for (dv_opttype t : {OPTTYPE_BOOL, OPTTYPE_INT, OPTTYPE_ENUM, OPTTYPE_STRING, OPTTYPE_AUTOPICKUP_RULES}) {
        bool found = false;
        for (dv_option_desc *o = opts; o->name; o++)
            found = found || o->type == t;
        EXPECT_TRUE(found) << t;
    }
    // The list belongs to the caller; it is given back before the library is shut down.
    dvlib_free_optlist(opts);
    dv_lib_exit();
}

TEST(Play, MultiTurnCommandsRepeatUntilDoneOrInterrupted) {
    Sandbox box;
    write_fixture_levels(box);
    // All three runs start from this script, whose six attacks take the game from turn 1 to turn
    // 7.
    std::string base = new_game("Runner", "occupied") + "option pet false\n";
    for (int i = 0; i < 6; i++) // the newt beside the stairs would stop everything
        base += "cmd fight dir=e\n";
    // running south from the stairs stops at the wall two squares down
    std::string ran = box.run("--new", "game.dvgame", base + "cmd run dir=s\n");
    // The first of the two steps belongs to the command itself and the second is asked for as a
    // repeat, which makes one repeat line and turn 7 + 2 = 9.
    EXPECT_EQ(lines_with(ran, "request_command debug=0 completed=0 interrupted=0 -> repeat").size(), 1u);
    EXPECT_TRUE(contains(enginetest::final_state(ran), "T:9"));
    // a long search goes on by itself, unless something interrupts it
    std::string searched = box.run("--new", "game.dvgame", base + "cmd search count=20\ncmd wait\n");
    EXPECT_EQ(lines_with(searched, "request_command debug=0 completed=0 interrupted=0 -> repeat").size(),
              19u);
    EXPECT_TRUE(contains(enginetest::final_state(searched), "T:28"));
    std::string stopped =
        box.run("--new", "game.dvgame", base + "cmd search count=20\ninterrupt\ncmd wait\n");
    // The interrupt comes after the first search, so the engine's next request takes the wait from
    // the script and the other 19 searches are dropped: 7 + 1 + 1 = 9.
    EXPECT_TRUE(contains(stopped, "completed=0 interrupted=0 -> wait"));
    EXPECT_TRUE(contains(enginetest::final_state(stopped), "T:9"));
}

TEST(Content, EveryMonsterAndItemOfTheGameIsInTheCatalogue) {
    // Has to run first, since the numbers checked below are set by it; a negative one marks a kind
    // that has no place in the catalogue.
    dv::init_content();
    for (const dv::MonKind &m : dv::monkinds)
        EXPECT_GE(m.mnum, 0) << m.name;
    for (const dv::ItemKind &k : dv::itemkinds)
        EXPECT_GE(k.otyp, 0) << k.name;
}

TEST(Content, NamesReadAsEnglish) {
    dv::init_content();
    // The cases cover what a simple rule would get wrong: armor counted in suits, `an` before a
    // vowel, and gold, which is written with a number even for a single piece.
    struct Case {
        const char *kind;
        int quan;
        const char *name;
    } cases[] = {
        {"ring mail", 1, "a suit of ring mail"},
        {"leather armor", 2, "2 suits of leather armor"},
        {"apple", 1, "an apple"},
        {"food ration", 3, "3 food rations"},
        {"gold piece", 1, "1 gold piece"},
        {"gold piece", 7, "7 gold pieces"},
        {"dagger", 1, "a dagger"},
    };
    for (const Case &c : cases) {
        dv::Obj o;
        o.kind = dv::itemkind_named(c.kind);
        o.quan = c.quan;
        EXPECT_EQ(dv::item_name(o), c.name);
    }
    EXPECT_EQ(dv::plural(1, "move", "moves"), "1 move");
    // Zero takes the plural, as in English.
    EXPECT_EQ(dv::plural(0, "move", "moves"), "0 moves");
}

// Every message begins with a capital letter, whatever word the sentence starts with; only the
// lines that name an inventory letter keep it as it is.
TEST(Play, MessagesStartWithACapital) {
    Sandbox box;
    // The script below gives two look commands and then the fixture game's own lines. Its first
    // part, exactly the text of new_game("Hero", "fixture"), is cut off by length, so that call
    // must stay the same as the one in fixture_game_script.
    testsupport::write_file(box.dir / "dlvl1.lev", fixture_level());
    // the descriptions of squares begin in lower case ("a dagger; ...") until they are said
    std::string trace = box.run("--new", "game.dvgame",
                                new_game("Caps", "caps") + "cmd look pos=2,1\ncmd look pos=6,1\n" +
                                    fixture_game_script().substr(new_game("Hero", "fixture").size()));
    std::vector<std::string> messages = lines_with(trace, "message ");
    // Makes sure the loop below has a good number of messages to judge.
    ASSERT_GT(messages.size(), 20u);
    EXPECT_NE(trace.find("c64 A dagger; the floor of a room"), std::string::npos);
    for (const std::string &m : messages) {
        // Skips the turn and the channel: from `message T3 c64 A dagger` it keeps `A dagger`.
        std::string text = m.substr(m.find(' ', m.find(" c") + 1) + 1);
        // Recognises lines such as `b - a dagger.`, with one character before the dash. They are
        // exempt, because changing the letter's case would name another item.
        bool letter_line = text.size() > 4 && text.compare(1, 3, " - ") == 0;
        EXPECT_TRUE(letter_line || std::isupper(static_cast<unsigned char>(text[0])) || std::isdigit(text[0]))
            << m;
    }
}

TEST(Play, TrapsAreFoundNamedTriggeredAndDisarmed) {
    Sandbox box;
    testsupport::write_file(box.dir / "dlvl1.lev", fixture_level("trapped"));
    std::string script = new_game("Careful", "traps") + "option pet false\n";
    for (int i = 0; i < 6; i++)
        script += "cmd fight dir=e\n";
    // The trap lies southeast of the stairs. The first idtrap comes before it is found and must be
    // refused, the search finds it, and the second names it. The hero then steps onto it, sits
    // down there and goes back, so that the disarming is done from beside it.
    script += "cmd idtrap dir=se\ncmd search count=40\ncmd idtrap dir=se\ncmd move dir=se\ncmd sit\n"
              "cmd move dir=nw\n";
    // Disarming can fail, so there are a dozen tries. Once one has worked the trap is gone, and
    // the tries after it get the answer that no trap is known there.
    for (int i = 0; i < 12; i++)
        script += "cmd untrap dir=se\n";
    std::string trace = box.run("--new", "game.dvgame", script);
    EXPECT_TRUE(contains(trace, "I can't see a trap there."));
    EXPECT_TRUE(contains(trace, "You find an arrow trap."));
    EXPECT_TRUE(contains(trace, "That is an arrow trap."));
    // Whether the trap hits or is escaped is up to the dice, so both messages count.
    EXPECT_TRUE(contains(trace, "An arrow shoots out at you!") ||
                contains(trace, "You escape an arrow trap."));
    EXPECT_TRUE(contains(trace, "You disarm an arrow trap."));
    EXPECT_TRUE(contains(trace, "You know of no trap there.")); // the later tries
}

// The whole trace of the fixture game, checked in: any change to the rules or to what the engine
// shows shows up here. VELMOOR_UPDATE_GOLDEN=1 rewrites the file after a deliberate change.
TEST(Play, FixtureGameMatchesItsGoldenTrace) {
    Sandbox box;
    write_fixture_levels(box);
    std::string trace = box.run("--new", "game.dvgame", fixture_game_script());
    std::filesystem::path golden = std::filesystem::path(ENGINE_TEST_DATA) / "fixture_game.trace";
    // The file is written before it is read, so with the variable set the test compares the trace
    // with itself and passes.
    if (std::getenv("VELMOOR_UPDATE_GOLDEN"))
        testsupport::write_file(golden, trace);
    std::string expected = testsupport::read_file(golden);
    if (trace != expected) {
        std::istringstream a(trace), b(expected);
        std::string la, lb;
        int line = 1;
        // Counts the equal lines at the start: if the first three agree, `line` ends at 4 and la
        // and lb hold the pair that differs.
        while (std::getline(a, la) && std::getline(b, lb) && la == lb)
            line++;
        // Shows just the first difference, since a single change early in the game can alter all
        // that follows.
        ADD_FAILURE() << "trace differs from line " << line << ":\n  got:      " << la
                      << "\n  expected: " << lb;
    }
}

TEST(Play, BadArgumentsAndNamesAreAnsweredWithAMessage) {
    struct Case {
        const char *script, *expected;
    } cases[] = {
        {"cmd travel pos=200,5\n", "That place is not on the map."},
        {"cmd travel pos=-3,-3\n", "That place is not on the map."},
        {"cmd look pos=79,21\n", "That place is not on the map."},
        {"cmd move dir=self\n", "You stay where you are."},
        {"cmd frobnicate dir=e\n", "Unknown command 'frobnicate'."},
    };
    for (const Case &c : cases) {
        // A new sandbox for each case keeps one script from affecting the next.
        Sandbox box;
        std::string trace = box.run("--new", "game.dvgame", new_game("Edge", "edges") + c.script);
        EXPECT_TRUE(contains(trace, c.expected)) << c.script << trace;
        // The message alone is not enough: the game must also have gone on to the end of the
        // script.
        EXPECT_TRUE(contains(trace, "play_game -> GAME_DETACHED")) << c.script;
    }
}

// Before every command request and every question the caller sees the turn in one order: a new
// level first, then the map, the status, the messages, the inventory and the floor.
TEST(Play, EachTurnReachesTheCallerInOrder) {
    Sandbox box;
    write_fixture_levels(box);
    std::string trace = box.run("--new", "game.dvgame", fixture_game_script());
    std::istringstream in(trace);
    std::string line, turn; // one letter per display callback since the last request
    int requests = 0;
    // Gives a display line its letter, a request or question R, and a line that has no part in the
    // order 0, which the loop skips.
    auto kind = [](const std::string &l) -> char {
        if (l.rfind("level_changed", 0) == 0)
            return 'L';
        // Screens that carry effects may come at other moments, so they are not held to the order.
        if (l.rfind("screen", 0) == 0)
            return l.find("effects:") != std::string::npos ? 0 : 'S';
        if (l.rfind("status", 0) == 0)
            return 'T';
        if (l.rfind("message", 0) == 0)
            return 'M';
        if (l.rfind("list_items inventory", 0) == 0)
            return 'I';
        if (l.rfind("list_items floor", 0) == 0)
            return 'F';
        for (const char *asking : {"request_command", "query_key", "yn ", "getdir", "getpos", "getlin",
                                   "menu", "objects", "outrip"})
            if (l.rfind(asking, 0) == 0)
                return 'R';
        return 0;
    };
    // `LSTMMIF` fits: a new level with its map, the status, two messages, the inventory and the
    // floor. `STIFM` does not, as a message comes too late. Messages may be absent, but the map,
    // the status and both lists may not.
    const std::regex order("(L?S)+TM*IF");
    while (std::getline(in, line)) {
        char k = kind(line);
        if (k == 'R') {
            // The letters are cleared after each request, so a question asked in the middle of a
            // command needs a full update of its own before it; an empty turn does not match.
            EXPECT_TRUE(std::regex_match(turn, order)) << "before request " << requests << ": " << turn;
            turn.clear();
            requests++;
        } else if (k) {
            turn += k;
        }
    }
    // Guards against a trace that ended early, where few or no turns would have been checked.
    EXPECT_GT(requests, 40);
    EXPECT_NE(trace.find("level_changed"), std::string::npos);
}
