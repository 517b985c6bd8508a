// Local games without a screen: save-file names, creating and moving game files without ever
// replacing one, the saved-game list and its order, the menu line of a game, the player-name
// answer, and how the command request chooses between a fixed command and the keys.
#include "dvcurses/rungame.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "backend.h"
#include "common_options.h"
#include "durnvale.h"
#include "dvcurses/keymap.h"
#include "dvcurses/main.h"
#include "dvcurses/messages.h"
#include "dvcurses/replaysteps.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"
#include "enginetest/new_game.h"
#include "enginetest/quiet_procs.h"
#include "testsupport/process.h"

namespace {

using testsupport::TempDir;

// The trailing slash matters: the functions under test put the file name straight after the folder
// string, so without it the game would land beside the temporary folder instead of inside it.
std::string folder(const TempDir &dir) {
    return dir.path().string() + "/";
}

// Starts the engine library before each test and shuts it down afterwards. The window procedures
// are a member rather than a local of SetUp because the engine is handed their address, which has
// to stay valid until dv_lib_exit.
struct EngineFixture : testing::Test {
    void SetUp() override {
        procs = enginetest::quiet_procs();
        dv_lib_init(&procs, nullptr);
    }
    void TearDown() override { dv_lib_exit(); }

    // A real saved game in dir/file, by the engine.
    void make_game(const std::string &path, const char *name, int mode = MODE_NORMAL) {
        // O_EXCL makes a second use of the same path fail here instead of quietly writing over the
        // first game.
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        // A failed ASSERT in a helper returns from the helper only; the calling test carries on
        // and is marked as failed.
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(enginetest::create_game(
                      fd, {{"name", enginetest::text(name)}, {"mode", enginetest::choice(mode)}}),
                  DVCREATE_OK);
        close(fd);
    }
    dv_window_procs procs;
};

void set_mtime(const std::string &path, time_t sec, long nsec) {
    // Access and modification time both get the given value. Setting the time explicitly keeps the
    // order of files independent of how fast they were created.
    timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(SaveFileNames, TheNameIsCleaned) {
    // In "../up" the leading dot and the slash each become an underscore while the second dot
    // stays, giving "_._up". A dot is thus only replaced at the front, where it would hide the
    // file. The 32 bytes of thirty x and a two-byte letter are cut to 30, not 31, and
    // "J\xc3\xb6rg" shows that bytes above 127 are otherwise kept.
    struct Case {
        std::string name, file;
    } cases[] = {
        {"Ann", "Ann"},
        {"", ""},
        {"a/b\\c", "a_b_c"},
        {"../up", "_._up"},
        {".hidden", "_hidden"},
        {"tab\there\x7f", "tab_here_"},
        {"line\nbreak", "line_break"},
        {std::string(40, 'x'), std::string(31, 'x')},
        // a name cut at 31 bytes never ends in half a character
        {std::string(30, 'x') + "\xc3\xa9", std::string(30, 'x')},
        {"J\xc3\xb6rg", "J\xc3\xb6rg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clean_file_name(c.name), c.file) << c.name;
}

TEST(SaveFileNames, NewFilesNeverReplaceOrFollowLinks) {
    TempDir dir;
    std::string path;
    // The file name is the start time, an underscore, the cleaned player name and the extension,
    // so the same second and the same name collide on purpose in the calls below.
    int first = create_game_file(folder(dir), 1700000000, "a/b", path);
    ASSERT_GE(first, 0);
    EXPECT_EQ(path, folder(dir) + "1700000000_a_b.dvgame");
    ASSERT_EQ(write(first, "game", 4), 4);
    close(first);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // A saved game is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // a link where the third name would go points elsewhere: it is neither followed nor replaced
    testsupport::write_file(dir / "target", "keep");
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "1700000000_a_b-3.dvgame").c_str()), 0);
    std::vector<std::string> made;
    // The plain name is taken, so the first round gets -2. In the second round -2 exists and -3 is
    // the link, so the number moves on to -4.
    for (int i = 0; i < 2; i++) {
        int fd = create_game_file(folder(dir), 1700000000, "a/b", path);
        ASSERT_GE(fd, 0);
        close(fd);
        made.push_back(path);
    }
    EXPECT_EQ(made[0], folder(dir) + "1700000000_a_b-2.dvgame");
    EXPECT_EQ(made[1], folder(dir) + "1700000000_a_b-4.dvgame");
    // Both files that stood in the way must still hold their old bytes: the first game, and the
    // file the link points to.
    EXPECT_EQ(testsupport::read_file(dir / "1700000000_a_b.dvgame"), "game");
    EXPECT_EQ(testsupport::read_file(dir / "target"), "keep");
}

TEST_F(EngineFixture, AGameTheEngineRefusesLeavesNoFile) {
    TempDir dir;
    std::string path;
    int fd = create_game_file(folder(dir), 1700000000, "Ann", path);
    ASSERT_GE(fd, 0);
    dv_option_desc *options = dv_get_options();
    // The value is put straight into the option description, so it reaches create_local_game
    // without a check on the way and the engine itself has to refuse it.
    dvlib_find_option(options, "mode")->value.e = 9; // no such mode
    // On refusal the file that create_game_file made is deleted by its path, which is why the path
    // is passed along with the descriptor. The descriptor is still closed by the test, after
    // failure and success alike.
    EXPECT_FALSE(create_local_game(fd, path, options));
    close(fd);
    EXPECT_FALSE(std::filesystem::exists(path));

    // The same time and name are used again after the refused game has gone, and the same option
    // list now carries a valid mode, so only that value differs between the two attempts.
    fd = create_game_file(folder(dir), 1700000000, "Ann", path);
    dvlib_find_option(options, "mode")->value.e = MODE_NORMAL;
    EXPECT_TRUE(create_local_game(fd, path, options));
    close(fd);
    EXPECT_TRUE(std::filesystem::exists(path));
    dvlib_free_optlist(options);
}

TEST(FinishedGames, MoveIntoTheLogFolderWithoutReplacing) {
    TempDir save, log;
    testsupport::write_file(save / "1_Ann.dvgame", "first");
    testsupport::write_file(log / "1_Ann.dvgame", "older game");
    std::string moved, error;
    // The log folder already holds a 1_Ann.dvgame, so the moved game takes the next free number,
    // placed before the extension. The name actually used comes back in moved, since the caller
    // cannot know it beforehand.
    ASSERT_TRUE(move_game_file(folder(save) + "1_Ann.dvgame", folder(log), moved, error)) << error;
    EXPECT_EQ(moved, folder(log) + "1_Ann-2.dvgame");
    EXPECT_EQ(testsupport::read_file(log / "1_Ann.dvgame"), "older game");
    EXPECT_EQ(testsupport::read_file(log / "1_Ann-2.dvgame"), "first");
    EXPECT_FALSE(std::filesystem::exists(save / "1_Ann.dvgame"));
}

TEST(FinishedGames, AFailedMoveLeavesTheFileWhereItWas) {
    TempDir save;
    testsupport::write_file(save / "1_Ann.dvgame", "game");
    std::string moved, error;
    // The target folder does not exist, so no name in it can be created. The move has to report a
    // text in error and must not touch the source before the target is in place.
    EXPECT_FALSE(
        move_game_file(folder(save) + "1_Ann.dvgame", folder(save) + "no-such-folder/", moved, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(testsupport::read_file(save / "1_Ann.dvgame"), "game");
}

TEST(FinishedGames, AcrossFileSystemsTheGameIsCopied) {
    TempDir save;
    std::string shm = "/dev/shm";
    struct stat a, b;
    // A rename cannot cross from one file system to another, so the copying path is only reached
    // when the two device numbers differ. Where they are equal, or the second place is missing or
    // not writable, the test is skipped rather than passed without having tested anything.
    if (stat(save.path().c_str(), &a) != 0 || stat(shm.c_str(), &b) != 0 || a.st_dev == b.st_dev ||
        access(shm.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    // The process number in the folder name keeps test runs that go on at the same time apart.
    std::string log = shm + "/velmoor-log-" + std::to_string(getpid()) + "/";
    ASSERT_EQ(mkdir(log.c_str(), 0700), 0);
    // The content is long enough that a copy which stopped after one small block would show up in
    // the comparison below.
    testsupport::write_file(save / "1_Ann.dvgame", std::string(100000, 'g'));
    testsupport::write_file(log + "1_Ann.dvgame", "older");
    std::string moved, error;
    // From here on the checks are expectations, not assertions, so a failure still reaches the
    // removal of the folder at the end. That folder lies outside TempDir, which would not clean it
    // up.
    EXPECT_TRUE(move_game_file(folder(save) + "1_Ann.dvgame", log, moved, error)) << error;
    EXPECT_EQ(moved, log + "1_Ann-2.dvgame");
    EXPECT_EQ(testsupport::read_file(moved), std::string(100000, 'g'));
    EXPECT_EQ(testsupport::read_file(log + "1_Ann.dvgame"), "older");
    EXPECT_FALSE(std::filesystem::exists(save / "1_Ann.dvgame"));
    std::filesystem::remove_all(log);
}

TEST(SavedGames, NewestFirstBySecondsThenNanosecondsThenName) {
    auto at = [](const char *path, time_t sec, long nsec) { return gamefile{path, {sec, nsec}}; };
    // Seconds decide first: 200 s comes before 100 s even though the latter has 999999999 ns. With
    // equal seconds the later nanosecond wins, so 7 comes before 5. With equal times the names go
    // in ascending order, which makes the result the same on each run.
    struct Case {
        gamefile a, b;
        bool a_first;
    } cases[] = {
        {at("a", 200, 0), at("b", 100, 999999999), true},
        {at("a", 100, 5), at("b", 100, 7), false},
        {at("b", 100, 7), at("a", 100, 7), false},
        {at("a", 100, 7), at("b", 100, 7), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compare_filetime(c.a, c.b), c.a_first) << c.a.path << " " << c.b.path;
        // An entry must not come before itself; std::sort requires such a strict order from its
        // comparison, and a "less or equal" here would break it.
        EXPECT_FALSE(compare_filetime(c.a, c.a));
    }
}

TEST_F(EngineFixture, TheListHoldsOnlyGamesNewestFirst) {
    TempDir dir;
    std::string d = folder(dir);
    make_game(d + "old.dvgame", "Old");
    make_game(d + "new.dvgame", "New");
    make_game(d + "same.dvgame", "Same");
    // All three share the same second. The 900 ns put new first, and old and same, tied at 100 ns,
    // are ordered by name.
    set_mtime(d + "old.dvgame", 1700000000, 100);
    set_mtime(d + "new.dvgame", 1700000000, 900);
    set_mtime(d + "same.dvgame", 1700000000, 100);
    // Four entries that are no games: one too short, one long enough but with the wrong content,
    // one without the game extension, and a folder whose name looks like a game.
    testsupport::write_file(dir / "short.dvgame", "too short to be a game");
    testsupport::write_file(dir / "junk.dvgame", std::string(200, 'j'));
    testsupport::write_file(dir / "notes.txt", std::string(200, 'j'));
    ASSERT_EQ(mkdir((d + "folder.dvgame").c_str(), 0700), 0);
    std::vector<std::string> expected = {d + "new.dvgame", d + "old.dvgame", d + "same.dvgame"};
    EXPECT_EQ(list_gamefiles(d), expected);
    std::vector<std::string> unreadable;
    EXPECT_EQ(list_gamefiles(d, &unreadable), expected);
    // notes.txt is missing from this list because files without the extension are passed over, not
    // reported. The names come without their folder and in alphabetical order, unlike the games,
    // which are returned as full paths and newest first.
    EXPECT_EQ(unreadable, (std::vector<std::string>{"folder.dvgame", "junk.dvgame", "short.dvgame"}));

    // A file that is gone by the time the menu is built is left out.
    std::filesystem::remove(d + "old.dvgame");
    std::vector<save_entry> entries = read_save_entries(expected);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].info.name, "New");
    EXPECT_STREQ(entries[1].info.name, "Same");
    EXPECT_EQ(entries[0].status, LS_SAVED);
}

TEST(SavedGames, WhatTheLoadMenuSaysOfFilesItCouldNotRead) {
    using names = std::vector<std::string>;
    // The sentence about missing games appears only when there is no game at all, and the count of
    // files picks singular or plural wording. At most five names are written out: with seven files
    // the text lists five and ends in "and 2 more".
    struct Case {
        bool any_game;
        names unreadable;
        std::string text;
    } cases[] = {
        {false, {}, "No saved games found."},
        {true, {}, ""},
        {false,
         {"a.dvgame"},
         "No saved games found. 1 game file in /s/ could not be read and was left as "
         "it is: a.dvgame."},
        {true,
         {"a.dvgame", "b.dvgame"},
         "2 game files in /s/ could not be read and were left as they are: "
         "a.dvgame, b.dvgame."},
        {true,
         {"1", "2", "3", "4", "5", "6", "7"},
         "7 game files in /s/ could not be read and were left as "
         "they are: 1, 2, 3, 4, 5 and 2 more."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(unreadable_games_text(c.any_game, "/s/", c.unreadable), c.text);
}

TEST_F(EngineFixture, OnlyJunkMeansNoGames) {
    TempDir dir;
    testsupport::write_file(dir / "a.dvgame", "short");
    testsupport::write_file(dir / "b.dvgame", std::string(300, 'x'));
    EXPECT_TRUE(list_gamefiles(folder(dir)).empty());
    // A folder that does not exist gives an empty list, the same as one without games, so a caller
    // need not create it before asking.
    EXPECT_TRUE(list_gamefiles(folder(dir) + "missing/").empty());
}

// The mode is a plain int so that a case can pass a number outside the named modes, such as the 7
// below. Starting from a zeroed struct leaves the fields not set here empty, and snprintf ends
// each text within its field.
dv_game_info info_of(const char *name, const char *role, const char *race, const char *gend,
                     const char *align, const char *state, int mode) {
    dv_game_info gi{};
    gi.playmode = static_cast<dv_game_modes>(mode);
    std::snprintf(gi.name, sizeof gi.name, "%s", name);
    std::snprintf(gi.plrole, sizeof gi.plrole, "%s", role);
    std::snprintf(gi.plrace, sizeof gi.plrace, "%s", race);
    std::snprintf(gi.plgend, sizeof gi.plgend, "%s", gend);
    std::snprintf(gi.plalign, sizeof gi.plalign, "%s", align);
    std::snprintf(gi.game_state, sizeof gi.game_state, "%s", state);
    return gi;
}

TEST(SavedGames, DescriptionLines) {
    // Role, race, gender and alignment are cut to three characters, and shorter ones are padded on
    // the left, so "Ab" becomes " Ab" and the columns line up. The engine's state text is shown
    // for saved and finished games; for crashed and running ones a fixed phrase replaces it, hence
    // "ignored". A normal game gets no mode field, and an unknown mode is named as such instead of
    // failing.
    struct Case {
        dv_log_status status;
        dv_game_info gi;
        const char *line;
    } cases[] = {
        {LS_SAVED,
         info_of("Ann", "Sellsword", "human", "female", "lawful", "on dungeon level 1", MODE_NORMAL),
         "Ann\tSel-hum-fem-law\ton dungeon level 1"},
        {LS_SAVED, info_of("Bo", "Scout", "elf", "male", "neutral", "on dungeon level 2", MODE_EXPLORE),
         "Bo\tSco-elf-mal-neu\ton dungeon level 2\t[explore]"},
        {LS_CRASHED, info_of("Cy", "Tinker", "gnome", "male", "chaotic", "ignored", MODE_WIZARD),
         "Cy\tTin-gno-mal-cha\t(crashed)\t[wizard]"},
        {LS_IN_PROGRESS, info_of("Di", "Ab", "x", "f", "n", "ignored", MODE_SETSEED),
         "Di\t Ab-  x-  f-  n\t(status unavailable)\t[set seed]"},
        {LS_DONE, info_of("Ed", "Scout", "elf", "male", "neutral", "escaped", 7),
         "Ed\tSco-elf-mal-neu\tescaped\t[unknown game mode]"},
    };
    for (const Case &c : cases) {
        char buf[DESCRIBE_GAME_SIZE];
        describe_game(buf, c.status, &c.gi);
        EXPECT_STREQ(buf, c.line);
    }
}

TEST(SavedGames, UnterminatedEngineTextsStayInTheirFields) {
    dv_game_info gi;
    // Filling the whole struct with x leaves none of the texts with a terminating zero, so
    // describe_game can only stop by respecting the size of each field.
    std::memset(&gi, 'x', sizeof gi);
    // The fill also overwrote the mode, so it is set again; otherwise the line would end in an
    // additional mode field.
    gi.playmode = MODE_NORMAL;
    // The 16 extra bytes hold a marker character. The first of them, at index DESCRIBE_GAME_SIZE,
    // would change if the line ran even one byte over.
    char buf[DESCRIBE_GAME_SIZE + 16];
    std::memset(buf, '#', sizeof buf);
    describe_game(buf, LS_SAVED, &gi);
    std::string expected = std::string(PL_NSIZ, 'x') + "\txxx-xxx-xxx-xxx\t" + std::string(COLNO, 'x');
    EXPECT_EQ(std::string(buf), expected);
    EXPECT_EQ(buf[DESCRIBE_GAME_SIZE], '#') << "nothing is written past the buffer";
}

TEST(PlayerName, Answers) {
    name_answer cancelled;
    // Octal 033 is byte 27, the escape key, and octal 034 is byte 28. Either one as the answer
    // means that no name was given.
    plname_handler("\033", &cancelled);
    EXPECT_TRUE(cancelled.cancelled);
    name_answer server;
    plname_handler("\034", &server);
    EXPECT_TRUE(server.cancelled);
    name_answer empty;
    // An empty answer is a real answer and differs from a cancel: the name is empty but the flag
    // stays false.
    plname_handler("", &empty);
    EXPECT_FALSE(empty.cancelled);
    EXPECT_EQ(empty.name, "");
    name_answer longest;
    // 31 bytes is also the length at which clean_file_name cuts, so the longest name accepted here
    // reaches the file name whole.
    plname_handler(std::string(31, 'n').c_str(), &longest);
    EXPECT_EQ(longest.name, std::string(31, 'n'));
}

TEST(GameOutcome, EachStatusIsReportedInItsWords) {
    // The net flag changes the advice for a failed restore, which is why that status appears
    // twice. The last three statuses belong to the play loop or to game creation and should not
    // arrive as an outcome, so they get the "impossible" text. Detached, already over and a
    // refused recovery print nothing.
    struct Case {
        dv_play_status status;
        bool net;
        const char *said;
    } cases[] = {
        {GAME_DETACHED, false, ""},
        {GAME_ALREADY_OVER, false, ""},
        {ERR_RECOVER_REFUSED, true, ""},
        {ERR_BAD_ARGS, false, "Error: Could not find the save file.\n"},
        {ERR_BAD_FILE, false, "Error: This does not look like a Velmoor save file.\n"},
        {ERR_IN_PROGRESS, false,
         "Error: Could not attach to the game file.\n(Maybe someone else is playing it, or a server "
         "restarted?)\n"},
        {ERR_RESTORE_FAILED, false,
         "Error: This game requires manual recovery.\n"
         "If you cannot recover it yourself, contact the Velmoor developers for advice.\n"},
        {ERR_RESTORE_FAILED, true,
         "Error: This game requires manual recovery.\nPlease contact the server administrator.\n"},
        {ERR_NETWORK_ERROR, true, "Error: Could not re-establish connection to server.\n"},
        {ERR_CREATE_FAILED, false, "Error: Could not create the save file.\n"},
        {RESTART_PLAY, false, "Impossible state detected in the client.\nGame ended in an impossible way?\n"},
        {REPLAY_FINISHED, false,
         "Impossible state detected in the client.\nGame ended in an impossible way?\n"},
        {GAME_CREATED, false, "Impossible state detected in the client.\nGame ended in an impossible way?\n"},
    };
    for (const Case &c : cases) {
        // The messages go to stderr, so they are captured separately for each case.
        testing::internal::CaptureStderr();
        game_ended(c.status, nullptr, c.net);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.status;
    }
}

// ---- the play loop ----

struct ScriptedPlay {
    dv_play_status status;
    int switch_to = -1; // the follow mode the in-game menu chose during this call
};
// The script and the record of calls are globals because the backend takes a plain function
// pointer, which cannot carry state of its own.
std::vector<ScriptedPlay> script;
std::vector<int> modes_played;

// Stands in for playing a game: the n-th call returns the n-th scripted status. Calls beyond the
// script return GAME_DETACHED so that a loop which goes on too long still ends, and the surplus
// entry in modes_played then fails the comparison.
dv_play_status scripted_play(int, dv_followmode mode) {
    modes_played.push_back(mode);
    if (modes_played.size() > script.size())
        return GAME_DETACHED;
    // The mode was pushed before this line, so the size minus one is the index of the current
    // call.
    const ScriptedPlay &step = script[modes_played.size() - 1];
    // The switch happens after the mode of this call was recorded, so it shows up only in the next
    // entry, just as a menu choice takes effect when the game is entered again.
    if (step.switch_to >= 0)
        ui_flags.current_followmode = static_cast<dv_followmode>(step.switch_to);
    return step.status;
}

TEST(PlayLoop, StatusesThatGoOnAndStatusesThatFinish) {
    // Three network failures in a row end the loop, but RESTART_PLAY after two of them starts the
    // count afresh, so six calls are made in the second case. The end of a replay returns to the
    // mode it was entered from, playing or watching. Detaching does the same for such a replay,
    // while a session that began as a replay has nothing to return to and finishes.
    struct Case {
        const char *what;
        dv_followmode start;
        std::vector<ScriptedPlay> script;
        dv_play_status result;
        std::vector<int> modes;
        const char *message;
    } cases[] = {
        {"three network failures in a row",
         FM_PLAY,
         {{ERR_NETWORK_ERROR}, {ERR_NETWORK_ERROR}, {ERR_NETWORK_ERROR}},
         ERR_NETWORK_ERROR,
         {FM_PLAY, FM_PLAY, FM_PLAY},
         nullptr},
        {"a success in between restores the retries",
         FM_PLAY,
         {{ERR_NETWORK_ERROR},
          {ERR_NETWORK_ERROR},
          {RESTART_PLAY},
          {ERR_NETWORK_ERROR},
          {ERR_NETWORK_ERROR},
          {GAME_OVER}},
         GAME_OVER,
         {FM_PLAY, FM_PLAY, FM_PLAY, FM_PLAY, FM_PLAY, FM_PLAY},
         nullptr},
        {"a replay of a game only available as a replay starts again",
         FM_REPLAY,
         {{REPLAY_FINISHED}, {GAME_DETACHED}},
         GAME_DETACHED,
         {FM_REPLAY, FM_REPLAY},
         "That was the end of the replay."},
        {"an instant replay catches up and plays live",
         FM_PLAY,
         {{RESTART_PLAY, FM_REPLAY}, {REPLAY_FINISHED}, {GAME_OVER}},
         GAME_OVER,
         {FM_PLAY, FM_REPLAY, FM_PLAY},
         "The replay has caught up to the current situation of the game.  You are now playing live."},
        {"a watched game's replay catches up and watches live",
         FM_WATCH,
         {{CLIENT_RESTART, FM_REPLAY}, {REPLAY_FINISHED}, {GAME_DETACHED}},
         GAME_DETACHED,
         {FM_WATCH, FM_REPLAY, FM_WATCH},
         "The replay has caught up to the current situation of the game.  You are now watching live."},
        {"leaving a replay returns to the game",
         FM_PLAY,
         {{RESTART_PLAY, FM_REPLAY}, {GAME_DETACHED}, {GAME_DETACHED}},
         GAME_DETACHED,
         {FM_PLAY, FM_REPLAY, FM_PLAY},
         nullptr},
        {"the end of a replay while not replaying",
         FM_PLAY,
         {{REPLAY_FINISHED}},
         GAME_DETACHED,
         {FM_PLAY},
         nullptr},
        {"a failure finishes", FM_PLAY, {{ERR_RESTORE_FAILED}}, ERR_RESTORE_FAILED, {FM_PLAY}, nullptr},
    };
    // Copying the current backend and replacing one entry leaves the other calls as they were. The
    // copy is a local whose address is registered, so the backend has to be reset before this test
    // returns.
    dvnet_backend fake = *dvnet_current_backend();
    fake.play_game = scripted_play;
    dvnet_set_backend(&fake);
    for (const Case &c : cases) {
        script = c.script;
        // scripted_play finds its step by the length of this list, so a leftover entry would make
        // the next case start in the middle of its script.
        modes_played.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(playgame(3, c.start), c.result) << c.what;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(modes_played, c.modes) << c.what;
        // A null message and an empty one are treated alike here, because EXPECT_STREQ tells them
        // apart.
        EXPECT_STREQ(ui_flags.gameload_message ? ui_flags.gameload_message : "", c.message ? c.message : "")
            << c.what;
        EXPECT_FALSE(game_is_running);
        if (std::string(c.what) == "the end of a replay while not replaying")
            EXPECT_EQ(said, "Error: We reached the end of a replay, but weren't replaying?\n");
        else
            EXPECT_EQ(said, "") << c.what;
        // The message outlives playgame, so without this reset a case that expects none would see
        // that of the case before.
        ui_flags.gameload_message = nullptr;
    }
    dvnet_set_backend(nullptr);
}

// ---- the command request ----

std::vector<std::string> sent;
// Counts how often the keyboard was asked, which tells a command that came from stored state apart
// from one the player had to give.
int keys_read;
// What the fake wait returns; ERR is the curses value for no key within the time.
int next_wait_key;

// The name is copied into a string because the command struct is a local of the caller and is gone
// after the callback. None of the commands recorded here may carry an argument.
void record(const dv_cmd_and_arg *cmd, void *) {
    sent.push_back(cmd->cmd);
    EXPECT_EQ(cmd->arg.argtype, 0u);
}
void fake_get_command(void *arg, dv_cmd_callback callback, dv_bool) {
    keys_read++;
    dv_cmd_and_arg cmd{};
    cmd.cmd = "keys";
    callback(&cmd, arg);
}
int fake_wait() {
    return next_wait_key;
}

// Replaces the two sources of input and sets the globals that decide an answer to a neutral state:
// welcome already sent, no count left, no key waiting. A completed request then goes to the keys
// unless a test changes one of these.
struct CommandRequest : testing::Test {
    void SetUp() override {
        saved = command_sources;
        command_sources = {fake_get_command, fake_wait};
        sent.clear();
        keys_read = 0;
        next_wait_key = ERR;
        welcomed = 1;
        repeats_remaining = 0;
        settings.animation = ANIM_ALL;
    }
    void TearDown() override { command_sources = saved; }
    // One request: (completed, interrupted).
    std::string ask(bool completed, bool interrupted = false) {
        sent.clear();
        curses_request_command(false, completed, interrupted, nullptr, record);
        EXPECT_EQ(sent.size(), 1u) << "every request is answered exactly once";
        // An empty string stands for no answer, so a missing callback fails the test instead of
        // reading past an empty list.
        return sent.empty() ? "" : sent[0];
    }
    command_request_sources saved;
};

TEST_F(CommandRequest, TheFirstRequestOfAGameIsWelcome) {
    // The first request sets the flag itself, which is why the second one, with nothing changed by
    // the test, already goes to the keys.
    welcomed = 0;
    EXPECT_EQ(ask(true), "welcome");
    EXPECT_EQ(keys_read, 0);
    EXPECT_EQ(ask(true), "keys");
}

TEST_F(CommandRequest, ACountRepeatsTheCommandThenReadsKeys) {
    // The command as first given counts as one of the three, so two repeats follow. The third
    // request finds nothing left to repeat, clears the count and reads keys.
    repeats_remaining = 3;
    EXPECT_EQ(ask(true), "repeat");
    EXPECT_EQ(ask(true), "repeat");
    EXPECT_EQ(ask(true), "keys");
    EXPECT_EQ(repeats_remaining, 0);
}

TEST_F(CommandRequest, ALongActionGoesOnUntilAKeyInterruptsIt) {
    // With instant animation the waiting x is not looked at and the action goes on. Otherwise a
    // key ends it, and so does an interruption reported by the engine, even when no key is
    // waiting.
    struct Case {
        dv_animation animation;
        int key;
        bool interrupted;
        const char *answer;
    } cases[] = {
        {ANIM_INSTANT, 'x', false, "repeat"},
        {ANIM_ALL, ERR, false, "repeat"},
        {ANIM_ALL, 'x', false, "keys"},
        {ANIM_ALL, ERR, true, "keys"},
        // a server that already has the command cancels the wait; the cancel reaches the engine
        {ANIM_ALL, KEY_SIGNAL, false, "servercancel"},
    };
    for (const Case &c : cases) {
        settings.animation = c.animation;
        next_wait_key = c.key;
        EXPECT_EQ(ask(false, c.interrupted), c.answer) << c.key;
    }
}

// ---- replays ----

TEST(ReplaySteps, WhichCommandsMoveAReplay) {
    // Directions with a westward part step back, others step forward, and run counts like move.
    // Commands that only refresh or cancel do not move the replay, so they give 0 and must not
    // disturb the tracked position. Other commands, such as inventory, are one step forward.
    struct Case {
        const char *name;
        unsigned argtype;
        dv_direction dir;
        int step;
    } cases[] = {
        {"move", ARG_DIRECTION, DIR_E, 1},  {"move", ARG_DIRECTION, DIR_W, -1},
        {"run", ARG_DIRECTION, DIR_NW, -1}, {"move", ARG_DIRECTION, DIR_SW, -1},
        {"move", ARG_DIRECTION, DIR_S, 1},  {"repeat", 0, DIR_W, 1}, // DIR_W is 0: no direction given
        {"inventory", 0, DIR_NONE, 1},      {"welcome", 0, DIR_NONE, 0},
        {"redraw", 0, DIR_NONE, 0},         {"interrupt", 0, DIR_NONE, 0},
        {"servercancel", 0, DIR_NONE, 0},   {"", 0, DIR_NONE, 0},
    };
    for (const Case &c : cases) {
        dv_cmd_arg arg{};
        arg.argtype = c.argtype;
        arg.dir = c.dir;
        EXPECT_EQ(replay_step_of(c.name, arg), c.step) << c.name << " " << c.dir;
    }
    // The position is a global, so it is set back to the start before the step from zero is tried.
    forget_replay_steps();
    dv_cmd_arg back{};
    back.argtype = ARG_DIRECTION;
    back.dir = DIR_W;
    note_replay_command("move", back);
    EXPECT_EQ(replay_steps.position, 0) << "a step back at the start stays there, as the engine does";
}

// The answer the fake keyboard gives. It is a global string because the command holds only a
// pointer to its characters, which must stay valid while the callback runs.
std::string step_answer;
dv_cmd_arg step_answer_arg;
int step_repeats;

// Adds the direction to the name so that steps back and forth can be told apart. Anything that is
// not west is written as east, which is enough because the tests use just these two.
void record_step(const dv_cmd_and_arg *cmd, void *) {
    std::string name = cmd->cmd;
    if (cmd->arg.argtype & ARG_DIRECTION)
        name += cmd->arg.dir == DIR_W ? " west" : " east";
    sent.push_back(name);
}
void step_get_command(void *arg, dv_cmd_callback callback, dv_bool) {
    keys_read++;
    dv_cmd_and_arg cmd{};
    cmd.cmd = step_answer.c_str();
    cmd.arg = step_answer_arg;
    // The count is stored before the callback, as if the player had typed it ahead of the command.
    repeats_remaining = step_repeats;
    callback(&cmd, arg);
}

struct ReplayRequest : CommandRequest {
    void SetUp() override {
        // The base version must run first: it saves the real input sources and installs its own
        // fakes, which the next line then replaces.
        CommandRequest::SetUp();
        command_sources = {step_get_command, fake_wait};
        ui_flags.current_followmode = FM_REPLAY;
        forget_replay_steps();
        step_answer = "move";
        step_answer_arg = {};
        step_answer_arg.argtype = ARG_DIRECTION;
        step_answer_arg.dir = DIR_E;
        step_repeats = 0;
    }
    void TearDown() override {
        // Follow mode, tracked steps and the skipping of message waits are globals that outlast
        // the fixture, so they are put back for the tests that come later.
        ui_flags.current_followmode = FM_PLAY;
        forget_replay_steps();
        skip_message_waits(false);
        CommandRequest::TearDown();
    }
    std::string step() {
        sent.clear();
        curses_request_command(false, true, false, nullptr, record_step);
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? "" : sent[0];
    }
};

TEST_F(ReplayRequest, ACountRepeatsTheStepItselfBackwardsToo) {
    // Starting at 5, a count of 3 to the west ends at 2, and one step east then gives 3. The keys
    // are read once for the whole count and once more for the step east.
    replay_steps.position = 5;
    step_answer_arg.dir = DIR_W;
    step_repeats = 3;
    EXPECT_EQ(step(), "move west");
    // Affects only the next reading of keys; the two steps that follow come from the count already
    // stored.
    step_repeats = 0;
    EXPECT_EQ(step(), "move west") << "not the engine's repeat, which steps forward";
    EXPECT_EQ(step(), "move west");
    EXPECT_EQ(keys_read, 1);
    EXPECT_EQ(replay_steps.position, 2);
    step_answer_arg.dir = DIR_E;
    EXPECT_EQ(step(), "move east");
    EXPECT_EQ(keys_read, 2);
    EXPECT_EQ(replay_steps.position, 3);
}

TEST_F(ReplayRequest, AStepPastTheEndComesBackToTheEndWithoutReadingKeys) {
    // Four steps from the start ask for position 4 in a replay that, in this scenario, ends at 3.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(step(), "move east");
    // The fourth went past the end: the engine begins again, and three steps bring it back.
    replay_passed_end();
    replay_restarted();
    // Catching up uses plain repeats without asking the player, so the count of key readings stays
    // at 4. The flag is still set after the third repeat and is cleared only by the next request,
    // which goes to the keys again.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(step(), "repeat");
        EXPECT_TRUE(replay_steps.catching_up);
    }
    EXPECT_EQ(keys_read, 4);
    EXPECT_EQ(step(), "move east");
    EXPECT_FALSE(replay_steps.catching_up);
    EXPECT_EQ(keys_read, 5);
}

} // namespace
