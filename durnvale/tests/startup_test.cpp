// Start-up pieces without a screen: the command line, the per-user folders and the engine's
// folders.
#include "dvcurses/main.h"
#include "dvcurses/rungame.h"
#include "dvcurses/startup.h"
#include "dvcurses/windows.h"
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs process_args over a fresh state; the words become a mutable argument vector.
struct Args {
    // The argument vector points into the strings held here, so once the constructor has run the
    // words must not be added to, edited or moved. A copy of the struct would still point at the
    // first one's text.
    std::vector<std::string> words;
    std::vector<char *> argv;
    explicit Args(std::vector<std::string> w) : words(std::move(w)) {
        // The program name goes in before any pointer is taken, because inserting shifts the
        // strings and would leave earlier pointers wrong. {"-X", "-D"} gives argc 3 and four
        // entries in argv, the last one null.
        words.insert(words.begin(), "velmoor");
        for (std::string &s : words)
            argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    // Counts the words, not argv, so the closing null is left out, as in a real main.
    int argc() const { return static_cast<int>(words.size()); }
};

// Parsed options live in globals that outlast a test, so a test that parses calls this first.
// Otherwise a mode set by one command line would show up in the next.
void reset_command_line_state() {
    command_line = command_line_choices{};
    ui_flags = interface_flags{};
}

using Vars = std::vector<std::pair<std::string, const char *>>;

// Sets (or, with null, removes) environment variables for one scope.
class Environment {
  public:
    // Applies the list in order, saving each old value before changing it. Name a variable only
    // once per scope: a second entry would save the value the first had just set, and the
    // destructor would restore that one last.
    explicit Environment(const Vars &values) {
        for (auto &[name, value] : values) {
            const char *old = std::getenv(name.c_str());
            // The old value is copied into a string because the pointer from getenv need not
            // survive the setenv below. A missing optional records "was not set", which is
            // different from "was set to nothing".
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
    }
    ~Environment() {
        for (auto &[name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Gives the permission bits without the file type. The buffer starts zeroed, so a path that cannot
// be examined yields 0 and fails a comparison with 0700.
mode_t mode_of(const fs::path &p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// EXPECT_EXIT runs the call in a child process, so the exit ends only the child. The message is
// matched against what the child wrote to standard error.
TEST(StartUpDeathTest, MissingEngineOptionsAreAFailure) {
    EXPECT_EXIT(options_unavailable(), testing::ExitedWithCode(1), "Could not initialize game options!");
}

TEST(CommandLine, OptionsSetTheirState) {
    struct Case {
        std::vector<std::string> args;
        int playmode, connection_only, no_stop;
        bool random;
        std::string name;
    };
    // The first two rows differ only in order: the later of -X and -D decides the mode. In the
    // fifth row the plain word "game" comes first, and the -k after it has no effect. A name may
    // be attached to -u or be the next word, and the two long words of the last row do not keep
    // the -X behind them from counting.
    const Case cases[] = {
        {{"-X", "-D"}, MODE_WIZARD, 0, 0, false, ""},
        {{"-D", "-X"}, MODE_EXPLORE, 0, 0, false, ""},
        {{"-kZ@"}, MODE_NORMAL, 1, 0, false, ""}, // a letter option ignores text after it
        {{"-k", "-Z", "-@"}, MODE_NORMAL, 1, 1, true, ""},
        {{"game", "-k"}, MODE_NORMAL, 0, 0, false, ""},
        {{"-uAlice"}, MODE_NORMAL, 0, 0, false, "Alice"},
        {{"-u", "Bob", "-X"}, MODE_EXPLORE, 0, 0, false, "Bob"},
        {{"--helpme", "--versions", "-X"}, MODE_EXPLORE, 0, 0, false, ""},
    };
    for (const Case &c : cases) {
        reset_command_line_state();
        // The arguments stay alive until the checks of this round are done, so it does not matter
        // whether the parser keeps pointers into them.
        Args a(c.args);
        process_args(a.argc(), a.argv.data());
        std::string label = testing::PrintToString(c.args);
        EXPECT_EQ(command_line.playmode, c.playmode) << label;
        EXPECT_EQ(command_line.connection_only, c.connection_only) << label;
        EXPECT_EQ(command_line.no_stop, c.no_stop) << label;
        EXPECT_EQ(random_player, c.random) << label;
        EXPECT_EQ(cmdline_name, c.name) << label;
    }
}

TEST(CommandLine, ParsingTwiceGivesTheSameStateAndWarnsOnce) {
    reset_command_line_state();
    // Covers a value in the next word (-H), a value attached to the letter (-U), and a last -u
    // that has no value to take.
    Args a({"-H", "/tmp/play", "-U/tmp/user", "-u"});
    testing::internal::CaptureStdout();
    process_args(a.argc(), a.argv.data());
    process_args(a.argc(), a.argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    // The capture spans both calls and the comparison is exact, so a second copy of the message
    // would fail here.
    EXPECT_EQ(out, "Player name expected after -u");
    EXPECT_STREQ(override_playdir, "/tmp/play");
    EXPECT_STREQ(override_userdir, "/tmp/user");
}

TEST(CommandLine, AFinalDirectoryOptionWithoutValueStopsParsing) {
    reset_command_line_state();
    // -X stands before the incomplete -H, which shows that options already read keep their effect
    // when parsing stops.
    Args a({"-X", "-H"});
    process_args(a.argc(), a.argv.data());
    EXPECT_EQ(override_playdir, nullptr);
    EXPECT_EQ(command_line.playmode, MODE_EXPLORE);
}

TEST(CommandLine, RolesAndRacesMatchByPrefixWithoutCase) {
    // Male and female names share one index. A null female entry means the role has no separate
    // form and has to be passed over: "wiz" must still reach index 2.
    const char *male[] = {"Valkyrie", "Priest", "Wizard"};
    const char *female[] = {nullptr, "Priestess", nullptr};
    const char *races[] = {"human", "elf"};
    dv_roles_info roles{};
    roles.num_roles = 3;
    roles.num_races = 2;
    roles.rolenames_m = male;
    roles.rolenames_f = female;
    roles.racenames = races;
    struct Case {
        const char *text;
        int role, race;
    };
    // Each text is tried as a role and as a race, with -1 for no match. "priestess" is longer than
    // "Priest" but equals the female name at index 1, so it gives 1; "valkyries" is longer than
    // the name it resembles and gives -1.
    const Case cases[] = {
        {"val", 0, -1}, {"VAL", 0, -1},        {"priestess", 1, -1},
        {"wiz", 2, -1}, {"valkyries", -1, -1}, {"", -1, -1}, // an empty text names nothing
        {"E", -1, 1},   {"hu", -1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(str2role(&roles, c.text), c.role) << c.text;
        EXPECT_EQ(str2race(&roles, c.text), c.race) << c.text;
    }
}

class Folders : public testing::Test {
  protected:
    void SetUp() override { reset_command_line_state(); }
    testsupport::TempDir dir;
};

TEST_F(Folders, PerUserFoldersFollowTheXdgVariables) {
    std::string home = (dir / "home").string(), data = (dir / "data").string(),
                config = (dir / "cfg").string();
    Environment env(
        Vars{{"HOME", home.c_str()}, {"XDG_DATA_HOME", data.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}});
    struct Case {
        game_dirs kind;
        std::string expected;
    };
    // Nothing has been created below the scratch folder yet, so a folder found after the call was
    // made by it.
    const Case cases[] = {
        {CONFIG_DIR, config + "/velmoor/"},         {SAVE_DIR, data + "/velmoor/save/"},
        {LOG_DIR, data + "/velmoor/log/"},          {DUMP_DIR, data + "/velmoor/dumps/"},
        {TILESET_DIR, data + "/velmoor/tilesets/"},
    };
    for (const Case &c : cases) {
        std::string path;
        ASSERT_TRUE(get_gamedir(c.kind, path)) << c.kind;
        EXPECT_EQ(path, c.expected);
        EXPECT_TRUE(fs::is_directory(path)) << path;
        EXPECT_EQ(mode_of(path), 0700u) << path;
    }
    // For a kind it does not know, the function must report failure and leave the caller's string
    // alone.
    std::string path = "unchanged";
    EXPECT_FALSE(get_gamedir(static_cast<game_dirs>(5), path));
    EXPECT_EQ(path, "unchanged");
}

TEST_F(Folders, RelativeOrEmptyXdgValuesAndAnEmptyHomeAreIgnored) {
    std::string home = (dir / "home").string();
    {
        // A relative data path and an empty configuration path both fall back to the defaults
        // below HOME. The inner scope puts the old variables back before the second half sets its
        // own.
        Environment env(
            Vars{{"HOME", home.c_str()}, {"XDG_DATA_HOME", "relative/data"}, {"XDG_CONFIG_HOME", ""}});
        std::string save, config;
        ASSERT_TRUE(get_gamedir(SAVE_DIR, save));
        ASSERT_TRUE(get_gamedir(CONFIG_DIR, config));
        EXPECT_EQ(save, home + "/.local/share/velmoor/save/");
        EXPECT_EQ(config, home + "/.config/velmoor/");
    }
    Environment env(Vars{{"HOME", ""}, {"XDG_DATA_HOME", nullptr}});
    EXPECT_FALSE(home_folder().empty()) << "the password database answers for an empty HOME";
    EXPECT_EQ(home_folder()[0], '/');
}

TEST_F(Folders, UserOverrideHoldsEverything) {
    std::string user = (dir / "deep" / "user").string();
    // Only the pointer is stored, so the string must live until the last call that reads the
    // override.
    override_userdir = user.c_str();
    std::string config, save;
    ASSERT_TRUE(get_gamedir(CONFIG_DIR, config));
    ASSERT_TRUE(get_gamedir(SAVE_DIR, save));
    EXPECT_EQ(config, user + "/");
    EXPECT_EQ(save, user + "/save/");
    EXPECT_EQ(mode_of(dir / "deep"), 0700u) << "parents are made too";
}

TEST_F(Folders, AFolderThatCannotBeMadeIsAFailure) {
    // A regular file stands where a parent folder is needed, which fails whatever rights the user
    // running the test has.
    testsupport::write_file(dir / "file", "not a folder");
    std::string user = (dir / "file" / "velmoor").string();
    override_userdir = user.c_str();
    std::string path;
    EXPECT_FALSE(get_gamedir(SAVE_DIR, path));
    EXPECT_FALSE(get_gamedir(CONFIG_DIR, path));
    EXPECT_FALSE(make_folders((dir / "file").string()));
}

TEST_F(Folders, LongPathsAreKeptWhole) {
    std::string user = dir.path().string();
    // Twelve parts of 61 characters, slash included, add 732 to the scratch path, while each
    // single name stays at 60.
    for (int i = 0; i < 12; i++)
        user += "/" + std::string(60, static_cast<char>('a' + i));
    override_userdir = user.c_str();
    std::string save;
    ASSERT_TRUE(get_gamedir(SAVE_DIR, save));
    EXPECT_EQ(save, user + "/save/");
    EXPECT_GT(save.size(), 700u);
    std::string argv0 = user + "/bin/velmoor";
    Environment env(Vars{{"DURNVALEDIR", nullptr}, {"VELMOOR_DATA_DIR", nullptr}});
    EXPECT_EQ(init_game_paths(argv0.c_str())[DUMPPREFIX], user + "/");
}

TEST_F(Folders, EngineFoldersKeepWritableStateOutOfTheDataFolder) {
    std::string data = (dir / "share").string(), state = (dir / "state").string();
    Environment env(Vars{{"DURNVALEDIR", data.c_str()}, {"XDG_DATA_HOME", state.c_str()}});
    std::vector<std::string> paths = init_game_paths("/usr/bin/velmoor");
    // Checked with ASSERT because the lines below index the vector.
    ASSERT_EQ(paths.size(), static_cast<size_t>(PREFIX_COUNT));
    EXPECT_EQ(paths[DATAPREFIX], data + "/");
    EXPECT_EQ(paths[BONESPREFIX], state + "/velmoor/bones/");
    EXPECT_EQ(paths[SCOREPREFIX], state + "/velmoor/score/");
    EXPECT_EQ(paths[LOCKPREFIX], state + "/velmoor/lock/");
    EXPECT_EQ(paths[TROUBLEPREFIX], state + "/velmoor/trouble/");
    EXPECT_EQ(paths[DUMPPREFIX], state + "/velmoor/dumps/");
    for (int p : {BONESPREFIX, SCOREPREFIX, LOCKPREFIX, TROUBLEPREFIX, DUMPPREFIX})
        EXPECT_TRUE(fs::is_directory(paths[p])) << paths[p];
}

TEST_F(Folders, PlayfieldOverrideReplacesAllButTheDumps) {
    std::string state = (dir / "state").string();
    Environment env(Vars{{"XDG_DATA_HOME", state.c_str()}});
    // With or without its final slash, the override must give the same prefix, ending in exactly
    // one.
    for (std::string play : {std::string("/srv/play"), std::string("/srv/play/")}) {
        override_playdir = play.c_str();
        std::vector<std::string> paths = init_game_paths("velmoor");
        for (int p : {BONESPREFIX, DATAPREFIX, SCOREPREFIX, LOCKPREFIX, TROUBLEPREFIX})
            EXPECT_EQ(paths[p], "/srv/play/") << p;
        EXPECT_EQ(paths[DUMPPREFIX], state + "/velmoor/dumps/");
    }
    EXPECT_FALSE(fs::exists(state + "/velmoor/score")) << "no state folders beside an unused place";
}

TEST_F(Folders, DataFolderComesFromTheEnvironmentOrBesideTheProgram) {
    {
        Environment env(Vars{{"DURNVALEDIR", "/opt/velmoor/data"}});
        EXPECT_EQ(init_game_paths("x")[DATAPREFIX], "/opt/velmoor/data/");
    }
    // An empty DURNVALEDIR counts as not set. The folder then depends on where the program lies,
    // so only its ending part is looked for.
    Environment env(Vars{{"DURNVALEDIR", ""}, {"VELMOOR_DATA_DIR", nullptr}});
    std::string data = init_game_paths("x")[DATAPREFIX];
    EXPECT_NE(data.find("share/velmoor/"), std::string::npos) << data;
}

} // namespace
