// The key-binding editor and the keymap file as a person uses them: a key rebound in the editor
// is in force in the next game, and a damaged file is reported at start-up and replaced by a good
// one when the editor closes.
#include "testsupport/game.h"
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using testsupport::Screen;

// Gives a fresh user folder a fixed set of options and a fixed game seed, so that runs do not
// depend on the settings of whoever starts the tests. Every test calls it before it starts a
// program on the folder.
void write_user_files(const testsupport::TempDir &user) {
    testsupport::write_file(user / "curses.conf", "networkmotd=\"off\"\ntileset=\"textascii\"\n");
    testsupport::write_file(user / "Velmoor.conf", "pet=\"false\"\nseed=\"4711\"\n");
}

// Takes the folder through the same -U option as game(), which is how a keymap.conf saved by the
// editor reaches the next game.
Screen editor(const testsupport::TempDir &user) {
    return Screen({testsupport::test_program("velmoor-keymap").string(), "-U", user.path().string()});
}

Screen game(const testsupport::TempDir &user) {
    return Screen(
        {testsupport::build_program("velmoor").string(), "-U", user.path().string(), "-@", "-u", "Kim"});
}

// The accelerator of the menu line that shows the text, or "" when there is none.
std::string letter_of(const Screen &screen, const std::string &text) {
    // The match keeps iterators into the searched string, so the screen text needs a named
    // variable that lives as long as the match does.
    std::smatch match;
    std::string shown = screen.text();
    // The text goes into the pattern unescaped, so a caller must escape characters such as
    // brackets itself. Accelerators other than letters, '+' and '!' are not recognised and give
    // "".
    std::regex line("([a-zA-Z+!]) - " + text);
    return std::regex_search(shown, match, line) ? match[1].str() : "";
}

// Picks a menu line by its text, so the tests survive a change of accelerators, and waits for text
// of the next screen before returning. A failed ASSERT leaves only this function: the calling test
// carries on with its next line.
void choose(Screen &screen, const std::string &text, const std::string &then) {
    ASSERT_TRUE(screen.wait_until([&](const std::string &) { return !letter_of(screen, text).empty(); }))
        << text << "\n"
        << screen.text();
    screen.send_keys({letter_of(screen, text)});
    ASSERT_TRUE(screen.wait_for_text(then)) << screen.text();
}

void close_editor(Screen &screen) {
    // one level a key, each awaited: a second Escape sent before the first was read would make
    // them one Alt key
    for (int i = 0; i < 4 && screen.text().find("editor closed") == std::string::npos; i++) {
        std::string before = screen.text();
        screen.send_keys({"Escape"});
        ASSERT_TRUE(screen.wait_until([&](const std::string &s) { return s != before; })) << screen.text();
    }
    ASSERT_TRUE(screen.wait_for_text("editor closed")) << screen.text();
    screen.send_keys({"Space"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

// The question is the confirmation expected after 'n'. It differs between a normal game and one
// started with -D, so the caller supplies it.
void start_game(Screen &screen, const char *question) {
    ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text(question)) << screen.text();
    screen.send_keys({"y"});
    ASSERT_TRUE(testsupport::past_more(screen)) << screen.text();
}

TEST(KeymapScreen, AReboundKeyIsInForceAfterARestart) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    write_user_files(user);
    {
        // The block destroys the editor's screen before the game is started on the same folder.
        Screen screen = editor(user);
        ASSERT_TRUE(screen.wait_for_text("Keymap")) << screen.text();
        choose(screen, "Rebind UI commands", "Rebind keys: UI commands");
        choose(screen, "help ", "Key bindings for help");
        screen.send_keys({"+"});
        ASSERT_TRUE(screen.wait_for_text("Press the key you want to use for \"help\"")) << screen.text();
        screen.send_keys({"Escape"}); // no key: nothing is added
        ASSERT_TRUE(screen.wait_for_text("Key bindings for help")) << screen.text();
        // The wait before this line matters: only when the list of bindings is back on the screen
        // does the absence of Esc prove anything.
        EXPECT_EQ(screen.text().find("delete key Esc"), std::string::npos) << screen.text();
        screen.send_keys({"+"});
        ASSERT_TRUE(screen.wait_for_text("Press the key you want to use")) << screen.text();
        screen.send_keys({"k"});
        ASSERT_TRUE(screen.wait_for_text("That key is already in use by \"north\"! Replace?"))
            << screen.text();
        screen.send_keys({"y"});
        ASSERT_TRUE(screen.wait_for_text("delete key k")) << screen.text();
        close_editor(screen);
    }
    // A line of the file is the key code in hexadecimal and the command name, and 'k' is 0x6b. The
    // newlines on both sides demand a whole line, so a longer code or a longer name would not
    // match.
    EXPECT_NE(testsupport::read_file(user / "keymap.conf").find("\n6b help\n"), std::string::npos);

    Screen screen = game(user);
    start_game(screen, "not eligible for the high score table");
    // By default 'k' moves north, so the help topics can only appear if this new process has read
    // the saved binding.
    screen.send_keys({"k"});
    ASSERT_TRUE(screen.wait_for_text("Help topics:")) << screen.text();
}

TEST(KeymapScreen, ADamagedFileIsReportedAndRepairedOnSave) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    write_user_files(user);
    // A key field that is no number is damage; a code past the last bindable one is only skipped.
    const std::string damaged = "78 elsewhere_cmd\nEXT elsewhere_cmd\n4000 north\nzz north\n";
    testsupport::write_file(user / "keymap.conf", damaged);
    {
        Screen screen = game(user);
        ASSERT_TRUE(screen.wait_for_text("Bad/damaged keymap.conf. Reverting to defaults.")) << screen.text();
        screen.send_keys({"Space"});
        ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
    {
        Screen screen = editor(user);
        ASSERT_TRUE(screen.wait_for_text("Bad/damaged keymap.conf")) << screen.text();
        screen.send_keys({"Space"});
        ASSERT_TRUE(screen.wait_for_text("Keymap")) << screen.text();
        screen.send_keys({"Escape"});
        ASSERT_TRUE(screen.wait_for_text("it is kept as")) << screen.text();
        close_editor(screen);
    }
    EXPECT_EQ(testsupport::read_file(user / "keymap.conf.bad"), damaged) << "the user's file is kept aside";
    std::string repaired = testsupport::read_file(user / "keymap.conf");
    EXPECT_EQ(repaired.find("zz"), std::string::npos) << repaired;
    EXPECT_EQ(repaired.find("4000"), std::string::npos) << repaired;
    EXPECT_NE(repaired.find("\n6b north\n"), std::string::npos) << repaired;
    EXPECT_NE(repaired.find("\n78 elsewhere_cmd\n"), std::string::npos)
        << "a binding this engine lacks stays";
    EXPECT_NE(repaired.find("\nEXT elsewhere_cmd\n"), std::string::npos) << repaired;

    Screen screen = game(user);
    ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
    EXPECT_EQ(screen.text().find("Bad/damaged"), std::string::npos) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(KeymapScreen, TheDebugEntryOfTheMainMenuOnlyInDebugMode) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    write_user_files(user);
    {
        Screen screen = game(user);
        start_game(screen, "not eligible for the high score table");
        screen.send_keys({"!"});
        ASSERT_TRUE(screen.wait_for_text("save or abandon the game")) << screen.text();
        EXPECT_EQ(screen.text().find("(debug)"), std::string::npos) << screen.text();
    }
    Screen screen({testsupport::build_program("velmoor").string(), "-U", user.path().string(), "-D", "-@"});
    start_game(screen, "debug mode. Continue? [yn] (y)");
    screen.send_keys({"!"});
    // The brackets are escaped because letter_of() uses this text as a regular expression.
    const std::string crash = "\\(debug\\) crash the client";
    ASSERT_TRUE(screen.wait_until([&](const std::string &) { return !letter_of(screen, crash).empty(); }))
        << screen.text();
    screen.send_keys({letter_of(screen, crash)});
    int status = screen.wait_for_exit();
    // 128 + 11 is 139, the customary exit status for a process ended by signal 11, the
    // segmentation fault.
    EXPECT_TRUE(status == 128 + 11 || status == 1) << status << " (1: the sanitizers caught it)";
    // The terminal was given back before the crash.
    EXPECT_EQ(screen.tty_modes_after(), screen.tty_modes_before());
}

TEST(KeymapScreen, MassRebindsAndTheReset) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    write_user_files(user);
    {
        Screen screen = editor(user);
        choose(screen, "Mass rebind: hjklyubn", "Bind hjklnu to commands, unbind yb");
        screen.send_keys({"c"});
        ASSERT_TRUE(screen.wait_for_text("Reset all key bindings to built-in defaults")) << screen.text();
        close_editor(screen);
    }
    std::string file = testsupport::read_file(user / "keymap.conf");
    // The codes are those of h, y, b and n. The two keys that are unbound are saved as bound to
    // "(nothing)" rather than left out of the file.
    for (const char *line : {"\n68 help\n", "\n79 (nothing)\n", "\n62 (nothing)\n", "\n6e repeatcount\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
    {
        Screen screen = editor(user);
        // The reset has to come first: the file still holds the bindings of the first session,
        // with h on help, and the Shift mapping follows what the plain key does. Finding 68 west
        // below proves the reset, and 48 go_west proves the mapping made after it.
        choose(screen, "Reset all key bindings to built-in defaults", "Reset all keybindings");
        screen.send_keys({"r"});
        choose(screen, "Mass rebind: Ctrl- and Shift-direction", "Map Shift-direction to the 'go' command");
        screen.send_keys({"G"});
        ASSERT_TRUE(screen.wait_for_text("Reset all key bindings to built-in defaults")) << screen.text();
        close_editor(screen);
    }
    file = testsupport::read_file(user / "keymap.conf");
    // H goes with h, and Shift-Left (0x344 + 0x800) with the Left arrow.
    for (const char *line : {"\n68 west\n", "\n48 go_west\n", "\nb44 go_west\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
}

} // namespace
