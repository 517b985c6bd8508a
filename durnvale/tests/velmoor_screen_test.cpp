// velmoor in a terminal, as a person uses it: the start screen, the main menu, a screen too
// small, resizes and hang-ups.
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::Screen;
using testsupport::ScreenOptions;

// Where a test starts the client through /bin/sh -c, this path is the word after the script, which
// the shell hands to it as $0.
std::string velmoor() {
    return testsupport::build_program("velmoor").string();
}

// Columns come first here, while Screen::click takes the row first. The other options keep their
// defaults.
ScreenOptions sized(int cols, int rows) {
    ScreenOptions o;
    o.cols = cols;
    o.rows = rows;
    return o;
}

const char *const motd_question = "Yes, I'd like announcements and gameplay tips";
// This notice and the next both end in "to replay.", and the tests search for that tail to see
// that neither is left on the screen.
const char *const no_finished_games = "There are no completed games to replay.";
const char *const no_saved_games = "There are no saved games to replay.";

// The start screen behind the main menu, after the message of the day is declined.
void reach_main_menu(Screen &screen) {
    // ASSERT_ returns from this helper alone, so after a failure here the calling test still runs
    // its next line, with the failure recorded.
    ASSERT_TRUE(screen.wait_for_text(motd_question)) << screen.text();
    EXPECT_TRUE(screen.wait_for_text("There is no Message of the Day server available.")) << screen.text();
    // The menu behind the question has "n" for a new game, so the key is sent once, and not before
    // the question has been seen.
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("new game")) << screen.text();
}

TEST(Velmoor, VersionAndHelpAnswerWithoutAScreen) {
    auto version = testsupport::run({velmoor(), "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Velmoor version 4.3.0\n");
    EXPECT_EQ(version.err, "");
    // An ordinary option ahead of --help does not start a game, and --version after it adds
    // nothing: the whole output is compared, so one extra line would fail.
    auto help = testsupport::run({velmoor(), "-X", "--help", "--version"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, "Usage: velmoor [--interface PLUGIN] [OPTIONS]\n"
                        "\n"
                        "-k          connection-only mode\n"
                        "-D          start games in wizard mode\n"
                        "-X          start games in explore mode\n"
                        "-u name     specify player name\n"
                        "-p role     specify role\n"
                        "-r race     specify race\n"
                        "-@          specify a random character\n"
                        "-H dir      override the playfield location\n"
                        "-U dir      override the user directory\n"
                        "-Z          disable suspending the process\n"
                        "--help      show this text and exit\n"
                        "--version   show the version and exit\n"
                        "\n"
                        "PLUGIN can be any libtermweave plugin that is installed\n"
                        "on your system; examples may include 'tty' and 'sdl'.\n");
    EXPECT_EQ(help.err, "");
}

TEST(Velmoor, AnUnknownTerminalIsAClearError) {
    SKIP_WITHOUT_TMUX();
    testsupport::ScreenOptions options;
    options.term = "no-such-terminal";
    // exec puts the client in the shell's place, so the exit status seen below is the client's
    // own. Its error output goes to a file in the scratch home and is read from there.
    Screen screen({"/bin/sh", "-c", "exec \"$0\" 2>\"$HOME/err\"", velmoor()}, options);
    std::string err;
    // The condition ignores the screen text and reads the file again on each try. err keeps the
    // last contents, which the checks after the exit use.
    ASSERT_TRUE(screen.wait_until([&](const std::string &) {
        err = testsupport::read_file(screen.home() / "err");
        return err.find("Press <Return> to exit.") != std::string::npos;
    })) << err;
    screen.send_keys({"Enter"});
    EXPECT_EQ(screen.wait_for_exit(), 1);
    EXPECT_NE(err.find("Could not initialise the UI.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("no-such-terminal"), std::string::npos) << err;
}

// velmoor </dev/null >out: nothing painted into the file, a message and status 1.
TEST(Velmoor, WithoutATerminalItSaysSoAndFails) {
    testsupport::TempDir home;
    // env -i drops the caller's environment, leaving just TERM and HOME. TERM names an ordinary
    // terminal, so the failure comes from the redirected input and output. Error output is not
    // redirected and arrives in result.err.
    auto result = testsupport::run({"/usr/bin/env", "-i", "TERM=xterm", "HOME=" + home.path().string(),
                                    "/bin/sh", "-c", "exec \"$0\" </dev/null >\"$HOME/out\"", velmoor()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(testsupport::read_file(home / "out"), "");
    EXPECT_NE(result.err.find("needs a terminal"), std::string::npos) << result.err;
}

TEST(Velmoor, TooSmallTerminalWaitsForSizeOrQ) {
    SKIP_WITHOUT_TMUX();
    // Both sides are below the minimum of 80 by 24.
    Screen screen({velmoor()}, sized(60, 20));
    ASSERT_TRUE(screen.wait_for_text("Your terminal is too small for Velmoor.")) << screen.text();
    std::vector<std::string> lines = screen.lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Current size: (60, 20)");
    EXPECT_EQ(lines[2], "Minimum size: (80, 24)");
    EXPECT_EQ(lines[3], "Size your terminal larger, or press 'q' to quit.");
    // The height is now enough and the width one column short, so the width alone must keep the
    // message up. The new size in the text shows that the resize was noticed.
    screen.resize(79, 30);
    ASSERT_TRUE(screen.wait_for_text("Current size: (79, 30)")) << screen.text();
    screen.send_keys({"x"});
    EXPECT_TRUE(screen.wait_for_text("too small")) << "any other key asks again";
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 1);
    EXPECT_EQ(screen.tty_modes_after(), screen.tty_modes_before());
}

TEST(Velmoor, GrowingTheTerminalReachesTheStartScreen) {
    SKIP_WITHOUT_TMUX();
    // Only the width is short here. The resize then gives exactly the minimum, 80 by 24, which has
    // to be accepted.
    Screen screen({velmoor()}, sized(70, 24));
    ASSERT_TRUE(screen.wait_for_text("too small")) << screen.text();
    screen.resize(80, 24);
    ASSERT_TRUE(screen.wait_for_text(motd_question)) << screen.text();
}

TEST(Velmoor, EndOfInputWhileTooSmallEndsTheClient) {
    SKIP_WITHOUT_TMUX();
    // Reading /dev/null gives end of input at once. The client must end with status 1, as it does
    // for 'q', and not go on asking for a larger terminal. At the start screen the same input
    // gives status 0.
    Screen screen({"/bin/sh", "-c", "exec \"$0\" </dev/null", velmoor()}, sized(60, 20));
    EXPECT_EQ(screen.wait_for_exit(), 1) << screen.text();
}

// A terminal size and the banner expected at it. The sizes 99x30 and 100x30 differ by one column
// and pin the width at which the large banner takes over.
struct StartScreenCase {
    int cols, rows;
    bool large;
};

class StartScreen : public testing::TestWithParam<StartScreenCase> {};

TEST_P(StartScreen, ShowsBannerVersionAndMenu) {
    SKIP_WITHOUT_TMUX();
    const StartScreenCase c = GetParam();
    // Each size runs twice, without and with a playfield given by -H. The screen should be the
    // same except for the server entry, which a playfield removes.
    for (bool playfield : {false, true}) {
        testsupport::TempDir play;
        std::vector<std::string> argv = {velmoor()};
        if (playfield) {
            // The playfield holds the data too: the tile sets come from there.
            auto share =
                testsupport::build_program("velmoor").parent_path().parent_path() / "share" / "velmoor";
            std::filesystem::copy(share, play.path(), std::filesystem::copy_options::recursive);
            argv.insert(argv.end(), {"-H", play.path().string()});
        }
        Screen screen(argv, sized(c.cols, c.rows));
        reach_main_menu(screen);
        std::vector<std::string> lines = screen.lines();
        // Gives the vector exactly one entry per terminal row, empty where lines() returned fewer,
        // so that the indexes counted from the bottom stay in range.
        lines.resize(static_cast<size_t>(c.rows));
        int width = c.large ? 83 : 69;
        // Integer division leaves the odd column on the right: 80 columns give (80 - 69) / 2 = 5,
        // and 100 columns give (100 - 83) / 2 = 8.
        int column = (c.cols - width) / 2;
        int first = c.large ? 2 : 0; // the large banner has two blank rows above its letters
        int tag = c.large ? 13 : 10;
        // Compares the left margin and the first six cells of the banner. At 80 columns that is 5
        // blanks and then " 888  ", 11 characters in all.
        EXPECT_EQ(lines[first].substr(0, static_cast<size_t>(column) + 6),
                  std::string(column, ' ') + (c.large ? "  888 " : " 888  "))
            << screen.text();
        EXPECT_NE(lines[tag].find("a Durnvale4 variant"), std::string::npos) << screen.text();
        size_t tag_col = lines[tag].find("a Durnvale4 variant");
        // The tag line is 19 characters long and centred under the banner. At 80 columns it starts
        // at 5 + (69 - 19) / 2 = 30, at 100 columns at 8 + (83 - 19) / 2 = 40.
        EXPECT_EQ(static_cast<int>(tag_col), column + (width - 19) / 2);
        std::string version = lines[static_cast<size_t>(c.rows) - 4];
        // "Version 4.3.0" has 13 characters and ends at the right edge, so at 80 columns 67 blanks
        // stand before it.
        EXPECT_EQ(version, std::string(static_cast<size_t>(c.cols) - 13, ' ') + "Version 4.3.0");
        EXPECT_EQ(lines[static_cast<size_t>(c.rows) - 3], "Velmoor, a small game of rooms and corridors.");
        EXPECT_EQ(lines[static_cast<size_t>(c.rows) - 1], "Every game follows from its seed.");
        std::string text = screen.text();
        for (const char *entry : {"n - new game", "l - load game", "v - view replay", "o - set options",
                                  "s - show score list", "q - quit"})
            EXPECT_NE(text.find(entry), std::string::npos) << entry << "\n" << text;
        // The two sides must agree: the entry is there without a playfield and absent with one.
        EXPECT_EQ(text.find("c - connect to server") != std::string::npos, !playfield) << text;
        // The menu sits below the banner and above the engine's lines.
        for (int row = 0; row < c.rows; row++)
            if (lines[static_cast<size_t>(row)].find("new game") != std::string::npos) {
                EXPECT_GE(row, c.large ? 13 : 10);
                EXPECT_LT(row, c.rows - 3);
            }
        // The banner is bright yellow.
        auto cells = screen.cells();
        // The first '8' is two cells into the large banner's row and one cell into the small
        // one's. at() throws if the screen came back smaller than expected, where [] would read
        // out of bounds.
        const testsupport::Cell &letter =
            cells.at(static_cast<size_t>(first)).at(static_cast<size_t>(column) + (c.large ? 2 : 1));
        EXPECT_EQ(letter.text, "8");
        EXPECT_TRUE(letter.bold);
        // Colour 3 is yellow in the terminal's basic palette, and bold makes it the bright one.
        EXPECT_EQ(letter.fg, 3);
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, StartScreen,
                         testing::Values(StartScreenCase{80, 24, false}, StartScreenCase{99, 30, false},
                                         StartScreenCase{100, 30, true}, StartScreenCase{132, 50, true}),
                         [](const auto &info) {
                             // Names each case by its size, as in 80x24. GoogleTest needs the
                             // names in a suite to be unique, so two cases of one size would need
                             // something more in the name.
                             return std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows);
                         });

TEST(Velmoor, EndOfInputAtTheStartScreenIsAHangUp) {
    SKIP_WITHOUT_TMUX();
    Screen screen({"/bin/sh", "-c", "exec \"$0\" </dev/null", velmoor()});
    EXPECT_EQ(screen.wait_for_exit(), 0) << screen.text();
}

TEST(Velmoor, ANameMissingAfterUIsReportedAndTheClientStarts) {
    SKIP_WITHOUT_TMUX();
    // -u is the last argument, so no name follows it.
    Screen screen({velmoor(), "-u"});
    reach_main_menu(screen);
    screen.send_keys({"q"});
    ASSERT_EQ(screen.wait_for_exit(), 0);
    // Written before the screen opened, it is on the terminal's own screen afterwards.
    std::string text = screen.text();
    // The second search starts one past the first hit, so it finds only a repeat. If there was no
    // hit, first + 1 wraps to 0 and the search simply covers the whole text again.
    size_t first = text.find("Player name expected after -u");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("Player name expected after -u", first + 1), std::string::npos) << "once\n" << text;
}

TEST(Velmoor, ConnectionOnlyModeGoesStraightToTheServerDialogue) {
    SKIP_WITHOUT_TMUX();
    Screen screen({velmoor(), "-k"});
    // reach_main_menu() cannot be used here, as neither the question nor the menu may appear in
    // this mode.
    ASSERT_TRUE(screen.wait_for_text("Username (new or existing account):")) << screen.text();
    EXPECT_EQ(screen.text().find("Message of the Day"), std::string::npos) << screen.text();
    EXPECT_EQ(screen.text().find("new game"), std::string::npos) << screen.text();
    screen.send_keys({"Escape"}); // no account: the client ends
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(Velmoor, MainMenuChoicesComeBackToTheMenu) {
    SKIP_WITHOUT_TMUX();
    Screen screen({velmoor()});
    reach_main_menu(screen);
    // The title is not part of the screen text, so seeing the menu does not prove it is set. It is
    // polled separately.
    EXPECT_TRUE(screen.wait_until([&](const std::string &) {
        return screen.query("#{pane_title}") == "Velmoor";
    })) << screen.query("#{pane_title}");
    // One key brings two notices in turn, finished games and then saved games, and each needs its
    // own Enter. Waiting for each text keeps the second Enter from being sent too early.
    screen.send_keys({"v"});
    ASSERT_TRUE(screen.wait_for_text(no_finished_games)) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text(no_saved_games)) << screen.text();
    screen.send_keys({"Enter"});
    // Asks for the menu and for the absence of both notices, since the menu's text alone would not
    // show that the last notice has closed.
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("n - new game") != std::string::npos && s.find("to replay.") == std::string::npos;
    })) << screen.text();
    screen.send_keys({"Down", "Up", "End", "Home", "Enter"}); // nothing chosen: the menu comes again
    ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
    screen.send_keys({"o"});
    ASSERT_TRUE(screen.wait_for_text("Set what options?")) << screen.text();
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("Set what options?") == std::string::npos &&
               s.find("n - new game") != std::string::npos;
    }));
    screen.send_keys({"x"}); // quit's group key
    EXPECT_EQ(screen.wait_for_exit(), 0);
    EXPECT_EQ(screen.tty_modes_after(), screen.tty_modes_before());
    // The alternate screen is off and the cursor visible again, as the shell would need them.
    EXPECT_EQ(screen.query("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST(Velmoor, TheMotdAnswerIsKept) {
    SKIP_WITHOUT_TMUX();
    // Declared outside the block so that the folder outlives the first client and the second finds
    // the saved answer in it.
    testsupport::TempDir user;
    {
        // The inner block ends this Screen before the second client starts on the same folder.
        Screen screen({velmoor(), "-U", user.path().string()});
        ASSERT_TRUE(screen.wait_for_text(motd_question)) << screen.text();
        screen.send_keys({"y"});
        // Yes shows the message again, without the question.
        ASSERT_TRUE(screen.wait_until([](const std::string &s) {
            return s.find("Message of the Day") != std::string::npos &&
                   s.find("announcements") == std::string::npos;
        })) << screen.text();
        screen.send_keys({"Enter"});
        ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
        screen.send_keys({"q"});
        ASSERT_EQ(screen.wait_for_exit(), 0);
    }
    Screen again({velmoor(), "-U", user.path().string()});
    ASSERT_TRUE(again.wait_for_text("Message of the Day")) << again.text();
    // The message still appears on the second run, but the question, known by the word
    // "announcements", must not be asked again.
    EXPECT_EQ(again.text().find("announcements"), std::string::npos) << again.text();
}

TEST(Velmoor, ABadTileSetIsReportedOnceAndTheClientCarriesOn) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        const char *tileset;
        std::string file_contents; // written as the user's copy of the set; empty for none
        const char *warning;
    };
    // The length 12 is given because a string built from the bare literal would stop at the first
    // zero byte. With the 84 filler bytes and "part" the file has 100 bytes.
    const Case cases[] = {
        {"nosuchset", "", "Warning: could not open tileset file"},
        {"broken", std::string("DV4TILESET\0\0", 12) + std::string(84, 'x') + "part",
         "Warning: tileset file is corrupted."},
    };
    for (const Case &c : cases) {
        testsupport::TempDir user;
        testsupport::write_file(user / "curses.conf", std::string("tileset=\"") + c.tileset + "\"\n");
        // With no contents nothing is written, and the configuration names a set that the user
        // folder does not hold.
        if (!c.file_contents.empty()) {
            std::filesystem::create_directories(user / "tilesets");
            testsupport::write_file(user / "tilesets" / (std::string(c.tileset) + ".dv4ct"), c.file_contents);
        }
        // $0 is the client and "$@" passes on the words after it, -U and the folder. Error output
        // goes to a file, so the warning can be counted there as well as seen on the screen.
        Screen screen(
            {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$HOME/err\"", velmoor(), "-U", user.path().string()});
        // The warning comes ahead of the message of the day and waits for a key, so it has to be
        // closed before reach_main_menu() can find its question.
        ASSERT_TRUE(screen.wait_for_text(c.warning)) << screen.text();
        screen.send_keys({"Enter"});
        reach_main_menu(screen);
        EXPECT_EQ(screen.text().find("Warning"), std::string::npos) << "shown once\n" << screen.text();
        screen.send_keys({"q"});
        ASSERT_EQ(screen.wait_for_exit(), 0);
        std::string err = testsupport::read_file(screen.home() / "err");
        // The first and last hits are the same when the warning occurs once, but also when it is
        // missing. The next check rules out the second case.
        EXPECT_EQ(err.find(c.warning), err.rfind(c.warning)) << err;
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    }
}

TEST(Velmoor, WithTheMouseOnAPopupCarriesACloseMark) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    testsupport::write_file(user / "curses.conf", "mouse=true\n");
    Screen screen({velmoor(), "-U", user.path().string()});
    ASSERT_TRUE(screen.wait_for_text(motd_question)) << screen.text();
    std::vector<std::string> lines = screen.lines();
    int row = -1;
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].find("x┐") != std::string::npos)
            row = static_cast<int>(i);
    ASSERT_NE(row, -1) << screen.text();
    // The close mark is the cell left of the corner: find its column in cells.
    auto cells = screen.cells();
    int col = -1;
    // Looks at pairs of cells, so it stops one short of the end. Writing c + 1 < size() also copes
    // with an empty row, where size() - 1 would wrap round.
    for (size_t c = 0; c + 1 < cells[static_cast<size_t>(row)].size(); c++)
        if (cells[static_cast<size_t>(row)][c].text == "x" &&
            cells[static_cast<size_t>(row)][c + 1].text == "┐")
            col = static_cast<int>(c);
    ASSERT_NE(col, -1);
    EXPECT_EQ(cells[static_cast<size_t>(row)][static_cast<size_t>(col)].fg, 1) << "the close mark is red";
    // Row and column count from 0, being indexes into cells().
    screen.click(row, col);
    ASSERT_TRUE(screen.wait_for_text("n - new game")) << "a click on it closes the popup\n" << screen.text();
    // A notice has an [OK] button ending one cell left of the bottom-right corner.
    screen.send_keys({"v"});
    ASSERT_TRUE(screen.wait_for_text("[OK]┘")) << screen.text();
    lines = screen.lines();
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].find("[OK]") != std::string::npos)
            row = static_cast<int>(i);
    col = -1;
    cells = screen.cells();
    // Finds the column in cells again, because the frame's characters take several bytes each and
    // a position in the line's text is not a column.
    for (size_t c = 0; c < cells[static_cast<size_t>(row)].size(); c++)
        if (cells[static_cast<size_t>(row)][c].text == "[")
            col = static_cast<int>(c);
    ASSERT_NE(col, -1);
    EXPECT_EQ(cells[static_cast<size_t>(row)][static_cast<size_t>(col)].fg, 2) << "the button is green";
    // One cell past the bracket is the 'O', well inside the button.
    screen.click(row, col + 1);
    ASSERT_TRUE(screen.wait_for_text(no_saved_games)) << "a click on it is Return\n" << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("to replay.") == std::string::npos && s.find("n - new game") != std::string::npos;
    })) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(Velmoor, ResizeWhileTheMenuIsOpen) {
    SKIP_WITHOUT_TMUX();
    Screen screen({velmoor()});
    reach_main_menu(screen);
    screen.resize(100, 30);
    // The large banner, the version at the new right edge and the menu centred again.
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        // The version starts at 100 - 13 = 87. The line break in front matters more in the wait
        // for 80 columns below: 67 blanks and the version also occur inside the wider line, and
        // only the break tells the two apart.
        return s.find("\n" + std::string(87, ' ') + "Version 4.3.0") != std::string::npos;
    })) << screen.text();
    std::vector<std::string> lines = screen.lines();
    ASSERT_GE(lines.size(), 14u);
    // The large banner's margin at 100 columns is (100 - 83) / 2 = 8, and its letters begin on row
    // 2.
    EXPECT_EQ(lines[2].substr(0, 13), std::string(8, ' ') + "  888") << screen.text();
    EXPECT_NE(screen.text().find("n - new game"), std::string::npos) << screen.text();
    screen.resize(80, 24);
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("\n" + std::string(67, ' ') + "Version 4.3.0") != std::string::npos &&
               s.find("n - new game") != std::string::npos;
    })) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(Velmoor, AHangUpSignalAtTheMainMenuRestoresTheTerminal) {
    SKIP_WITHOUT_TMUX();
    Screen screen({velmoor()});
    reach_main_menu(screen);
    ASSERT_TRUE(screen.signal_program(SIGHUP));
    // Status 0 means that the client dealt with the signal and ended by itself. The checks below
    // then look for what it had to undo: terminal modes, alternate screen, hidden cursor and
    // keypad mode.
    EXPECT_EQ(screen.wait_for_exit(), 0);
    EXPECT_EQ(screen.tty_modes_after(), screen.tty_modes_before());
    EXPECT_EQ(screen.query("#{alternate_on} #{cursor_flag} #{keypad_flag}"), "0 1 0");
}

TEST(Velmoor, HangUpAtTheMainMenuEndsTheClient) {
    SKIP_WITHOUT_TMUX();
    // A fresh client is hung up at each of two places, the question and the menu behind it, and
    // both must end with status 0.
    for (bool at_motd : {true, false}) {
        Screen screen({velmoor()});
        if (at_motd)
            ASSERT_TRUE(screen.wait_for_text(motd_question)) << screen.text();
        else
            reach_main_menu(screen);
        screen.hang_up();
        EXPECT_EQ(screen.wait_for_exit(), 0) << (at_motd ? "at the message of the day" : "at the menu");
    }
}

} // namespace
