// dvscript as a user runs it: its command line, its exit statuses, where it keeps scores, and
// scripts that are long, endless or still being written.
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the built program as a separate process and checks its exit status, its two output streams
// and the files it leaves behind. The tests work on files in temporary folders and steer the game
// with small scripts; the option lines below are enough to create a game, and commands are
// appended to them. whole_records() looks into the save log to see how far a game has come, and
// ScopedEnv moves the per-user folders for one test.
const std::string creation = "option seed tool\noption role Scout\noption race human\noption gender male\n"
                             "option align neutral\noption name Tester\n";

// Takes the user's arguments only and puts the program's path in front. It returns when the
// process has ended, so a test that has to act meanwhile calls it from a thread.
testsupport::RunResult dvscript(const std::vector<std::string> &args, const fs::path &cwd = {}) {
    std::vector<std::string> argv = {testsupport::build_program("dvscript").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, {}, cwd);
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Sets an environment variable for the length of a scope (unset when `value` is empty).
class ScopedEnv {
  public:
    ScopedEnv(const char *name, const std::optional<std::string> &value) : name_(name) {
        // The old value is copied into old_ before set() runs, because setenv() may invalidate the
        // string getenv() returned.
        if (const char *old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }

  private:
    void set(const std::optional<std::string> &value) {
        // Only a missing value unsets the variable. An empty string is set as such, and the
        // "XDG_DATA_HOME empty" case depends on the difference.
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Only the pointer is kept, so the name has to outlive the object, as a string literal does.
    const char *name_;
    std::optional<std::string> old_;
};

// The records of a save log that are all there (each: length, payload, checksum).
size_t whole_records(const std::string &log) {
    size_t count = 0;
    // Counting starts at byte 256, and a log with no complete length field after that has no
    // records.
    for (size_t pos = 256; pos + 4 <= log.size(); count++) {
        uint32_t len = 0;
        // The length is stored lowest byte first, so the loop starts at the highest: the bytes 30,
        // 0, 0, 0 give 30.
        for (int i = 3; i >= 0; i--)
            len = len << 8 | static_cast<unsigned char>(log[pos + static_cast<size_t>(i)]);
        // A record takes 8 bytes besides its payload, 4 for the length and 4 for the checksum, so
        // a length of 30 makes 38. A last record that is only partly written is not counted, which
        // matters while the game is still running.
        if (log.size() - pos < 8 + static_cast<size_t>(len))
            break;
        pos += 8 + len;
    }
    return count;
}

} // namespace

// parse_args() settles all these cases before any file is opened, so the files named here need not
// exist.
TEST(Dvscript, HelpVersionAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *out, *err;
    } cases[] = {
        {{"--help"}, 0, "usage: dvscript [--data DIR]", ""},
        {{"--status", "x", "--help"}, 0, "--replay FILE  step through", ""},
        {{"--version"}, 0, "dvscript (Velmoor) ", ""},
        {{}, 2, "", "dvscript: no game file given\nusage: dvscript"},
        {{"--load"}, 2, "", "dvscript: '--load' needs a value\nusage:"},
        {{"--trace"}, 2, "", "'--trace' needs a value"},
        {{"--new", "a", "--load", "b"}, 2, "", "one game at a time: '--new' and '--load'"},
        {{"--status", "a", "s1", "s2"}, 2, "", "unexpected argument 's2'"},
        {{"--frobnicate", "--status", "a"}, 2, "", "unexpected argument '--frobnicate'"},
    };
    for (const Case &c : cases) {
        testsupport::RunResult r = dvscript(c.args);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(contains(r.out, c.out)) << r.out;
        EXPECT_TRUE(contains(r.err, c.err)) << r.err;
        // contains() finds an empty string in any text, so an empty expectation needs this
        // stricter test that the stream stayed silent.
        if (!*c.out) {
            EXPECT_EQ(r.out, "");
        }
        if (!*c.err) {
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(Dvscript, EveryFailureEndsWithANonZeroStatus) {
    testsupport::TempDir dir;
    std::string d = dir.path().string();
    testsupport::write_file(dir / "game.txt", creation + "cmd search\ncmd search\ncmd search\n");
    testsupport::write_file(dir / "more.txt", "cmd search\n");
    testsupport::write_file(dir / "forbidden.txt", "option role Shieldmaiden\noption gender male\n");
    // Makes the saved game the cases below work on: the script runs out after three searches, and
    // dvscript then saves.
    ASSERT_EQ(dvscript({"--scores", d, "--new", d + "/game.dvgame", d + "/game.txt"}).status, 0);
    std::string game = testsupport::read_file(dir / "game.dvgame");
    testsupport::write_file(dir / "noise.dvgame", std::string(400, 'x'));
    std::string damaged = game;
    // In a log of 400 bytes the last record would start at 362, and byte 361 would be the one
    // changed. Flipping a single bit is enough for the checksum to fail.
    damaged[game.size() - 39] ^= 1; // the checksum of the record before the last (each is 38 bytes)
    testsupport::write_file(dir / "damaged.dvgame", damaged);

    // The cases run in this order on the same files, and "playing on" really plays in game.dvgame.
    // The damaged copy was made before that and is not affected.
    struct Case {
        const char *what;
        std::vector<std::string> args;
        int status;
        const char *shows; // on either stream
    } cases[] = {
        {"a saved game's status", {"--status", d + "/game.dvgame"}, 0, "LS_SAVED Tester"},
        {"playing on", {"--load", d + "/game.dvgame", d + "/more.txt"}, 0, "play_game -> GAME_DETACHED"},
        {"the status of no game", {"--status", d + "/noise.dvgame"}, 1, "LS_INVALID"},
        {"the status of a damaged game", {"--status", d + "/damaged.dvgame"}, 1, "LS_INVALID"},
        {"loading no game", {"--load", d + "/noise.dvgame"}, 1, "play_game -> ERR_BAD_FILE"},
        {"loading a damaged game", {"--load", d + "/damaged.dvgame"}, 1, "ERR_RESTORE_FAILED"},
        {"a file that is not there", {"--load", d + "/none.dvgame"}, 1, "No such file or directory"},
        {"a new game over a file", {"--new", d + "/game.dvgame", d + "/game.txt"}, 1, "File exists"},
        {"refused options", {"--new", d + "/refused.dvgame", d + "/forbidden.txt"}, 1, "options refused"},
        {"a script that is not there", {"--load", d + "/game.dvgame", d + "/none.txt"}, 1, "cannot read"},
        {"an endless script line", {"--load", d + "/game.dvgame", "/dev/zero"}, 1, "longer than 65536 bytes"},
        {"a trace in no folder", {"--trace", d + "/no/trace", "--status", d + "/game.dvgame"}, 1, "no/trace"},
        {"a trace on a full disk", {"--trace", "/dev/full", "--status", d + "/game.dvgame"}, 1, "No space"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the scores of each run inside the temporary folder and out of the user's own data
        // folder.
        std::vector<std::string> args = {"--scores", d};
        args.insert(args.end(), c.args.begin(), c.args.end());
        testsupport::RunResult r = dvscript(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(contains(r.out + r.err, c.shows)) << r.out << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "refused.dvgame")); // no empty file left behind
    // Neither asking for the status nor trying to load may have changed the file.
    EXPECT_EQ(testsupport::read_file(dir / "damaged.dvgame"), damaged);

    // Holds the file as another player would. The lock belongs to this open descriptor, so it
    // conflicts with the one dvscript opens and lasts until close(), which therefore comes after
    // the run.
    int holder = open((dir / "game.dvgame").c_str(), O_RDWR);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    testsupport::RunResult busy = dvscript({"--scores", d, "--load", d + "/game.dvgame", d + "/more.txt"});
    close(holder);
    EXPECT_EQ(busy.status, 1);
    EXPECT_TRUE(contains(busy.out, "play_game -> ERR_IN_PROGRESS"));
}

TEST(Dvscript, ScoresGoToThePlayersDataFolderNeverTheCurrentOne) {
    testsupport::TempDir home, xdg, cwd;
    // Quits instead of saving, with "yn y" as the answer to the question that follows, so that the
    // game is over and a score is recorded.
    testsupport::write_file(cwd / "quit.txt", creation + "cmd quit\nyn y\n");
    struct Case {
        const char *what;
        // nullopt leaves the variable unset and "" sets it to nothing. Both, like a relative path,
        // are expected to fall back to the folder under HOME.
        std::optional<std::string> xdg_data_home;
        fs::path folder;
    } cases[] = {
        {"XDG_DATA_HOME", xdg.path().string(), xdg / "velmoor"},
        {"XDG_DATA_HOME unset", std::nullopt, home / ".local/share/velmoor"},
        {"XDG_DATA_HOME empty", "", home / ".local/share/velmoor"},
        {"XDG_DATA_HOME relative", "relative", home / ".local/share/velmoor"},
    };
    ScopedEnv home_is("HOME", home.path().string());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv data_home("XDG_DATA_HOME", c.xdg_data_home);
        // Three of the cases share a folder, so files left from the one before would let the
        // checks pass without any work done.
        fs::remove_all(c.folder);
        testsupport::RunResult r = dvscript({"--new", "game.dvgame", "quit.txt"}, cwd.path());
        // --new refuses a file that exists, so the next round needs it gone.
        fs::remove(cwd / "game.dvgame");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains(r.out, "play_game -> GAME_OVER"));
        EXPECT_TRUE(fs::exists(c.folder / "score" / "record"));
        EXPECT_TRUE(fs::exists(c.folder / "lock" / "record.lock"));
        EXPECT_EQ(fs::status(c.folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_FALSE(fs::exists(cwd / "record"));
        // This folder would appear if the relative XDG_DATA_HOME were taken at its word.
        EXPECT_FALSE(fs::exists(cwd / "relative"));
    }
}

// A script is read as the game comes to it: the first command is played while the rest of the
// script is still being written.
TEST(Dvscript, ScriptIsReadAsTheGameGoes) {
    testsupport::TempDir dir;
    fs::path fifo = dir / "script.fifo", game = dir / "game.dvgame";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testsupport::RunResult result;
    // Runs in a thread because both sides wait for each other: opening a FIFO for reading blocks
    // until a writer opens it, and the open() below blocks until dvscript reads.
    std::thread player([&] {
        result = dvscript({"--scores", dir.path().string(), "--new", game.string(), fifo.string()});
    });
    int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    std::string first = creation + "cmd search\n";
    ASSERT_EQ(write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // the search is written to the log once played; wait for it with the script still open
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool searched = false;
    // A program that read the whole script first would never get to the search while the FIFO is
    // open, so the wait has a deadline and the test fails instead of hanging.
    while (!searched && std::chrono::steady_clock::now() < deadline) {
        searched = whole_records(testsupport::read_file(game)) >= 2; // the options, the search
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // EXPECT and not ASSERT: the lines below still have to close the FIFO and join the thread.
    EXPECT_TRUE(searched);
    std::string rest = "cmd search\n";
    EXPECT_EQ(write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    // Gives dvscript the end of its script, at which it saves and ends; join() would otherwise
    // wait without end.
    close(writer);
    player.join();
    EXPECT_EQ(result.status, 0) << result.err;
    // One record for the options and one for each of the two searches.
    EXPECT_EQ(whole_records(testsupport::read_file(game)), 3u);
}
