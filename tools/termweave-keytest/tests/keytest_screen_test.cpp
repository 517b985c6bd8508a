// termweave-keytest in a real terminal: what tmux sends for each key comes back as our codes.
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::Screen;
using testsupport::ScreenOptions;

// Tests wait for this text before they send anything, so no key reaches the program before its
// screen is up.
const char *const prompt = "Press keys; q quits.";

std::string keytest() {
    return testsupport::build_program("termweave-keytest").string();
}

// Builds the line the program is expected to print for a key. The code is padded to at least four
// hex digits: 0x341 with "Up" gives "key 0x0341 Up", and 0x01 with "^A" gives "key 0x0001 ^A".
std::string line_for(int code, const std::string &name) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "key 0x%04x %s", static_cast<unsigned>(code), name.c_str());
    return buf;
}

// The key lines on the screen, in order.
std::vector<std::string> key_lines(const Screen &screen) {
    // Only lines still visible are counted, so a test that compares the full list needs a screen
    // tall enough to hold every key line. The prompt starts with "Press" and is never taken for a
    // key.
    std::vector<std::string> out;
    for (const auto &line : screen.lines())
        if (line.rfind("key ", 0) == 0)
            out.push_back(line);
    return out;
}

struct KeyCase {
    std::string tmux_key;
    // Modifiers are bits added to the plain code: Shift 0x800, Alt 0x1000, Ctrl 0x2000. Down is
    // 0x342, so Ctrl-Shift-Down is 0x342 + 0x2000 + 0x800 = 0x2b42. Ctrl with a letter gives the
    // plain control character instead, as ^A is 0x01.
    int code;
    std::string name;
};

// What a key press through tmux gives, for each family of keys.
const std::vector<KeyCase> key_cases = {
    {"Up", 0x341, "Up"},
    {"Down", 0x342, "Down"},
    {"Right", 0x343, "Right"},
    {"Left", 0x344, "Left"},
    {"Home", 0x101, "Home"},
    {"End", 0x104, "End"},
    {"PPage", 0x105, "PgUp"},
    {"NPage", 0x106, "PgDn"},
    {"IC", 0x102, "Ins"},
    {"DC", 0x103, "Del"},
    {"F1", 0x10b, "F1"},
    {"F4", 0x10e, "F4"},
    {"F5", 0x10f, "F5"},
    {"F6", 0x111, "F6"},
    {"F11", 0x117, "F11"},
    {"F12", 0x118, "F12"},
    {"KP0", 0x370, "KP0"},
    {"KP5", 0x375, "KP5"},
    {"KP9", 0x379, "KP9"},
    {"KPEnter", 0x34d, "Enter"},
    {"KP*", 0x36a, "KP*"},
    {"KP/", 0x36f, "KP/"},
    {"KP+", 0x36b, "KP+"},
    {"KP-", 0x36d, "KP-"},
    {"KP.", 0x36e, "KP."},
    {"M-Up", 0x1341, "Alt-Up"},
    {"S-End", 0x904, "Shift-End"},
    {"C-Up", 0x2341, "Ctrl-Up"},
    {"S-Left", 0xb44, "Shift-Left"},
    {"M-Right", 0x1343, "Alt-Right"},
    {"C-S-Down", 0x2b42, "Ctrl-Shift-Down"},
    {"C-Home", 0x2101, "Ctrl-Home"},
    {"S-F5", 0x90f, "Shift-F5"},
    {"C-F1", 0x210b, "Ctrl-F1"},
    {"M-x", 0x1078, "M-x"},
    {"M-X", 0x1058, "M-X"},
    {"C-a", 0x01, "^A"},
    {"C-s", 0x13, "^S"},
    {"C-q", 0x11, "^Q"},
    {"C-c", 0x03, "^C"},
    {"C-z", 0x1a, "^Z"},
    {"C-j", 0x0a, "^J"},
    {"C-h", 0x08, "^H"},
    {"Enter", 0x0d, "Return"},
    {"BSpace", 0x37f, "Backspace"},
    {"Tab", 0x09, "Tab"},
    {"BTab", 0x35a, "BackTab"},
    {"Space", 0x20, "Space"},
    {"Escape", 0x31b, "Esc"},
    {"C-Space", 0x00, "^@"},
    {"a", 0x61, "a"},
};

// The parameter is the terminal type the program is started under, so the whole key table runs
// once for each type.
class KeytestTerm : public testing::TestWithParam<std::string> {};

TEST_P(KeytestTerm, ReportsTheCodeOfEveryKindOfKey) {
    SKIP_WITHOUT_TMUX();
    ScreenOptions options;
    // The height follows the table, leaving room for the prompt and one line for each key. If
    // lines scrolled away, the count awaited below would never be reached.
    options.rows = static_cast<int>(key_cases.size()) + 4;
    options.term = GetParam();
    Screen screen({keytest()}, options);
    ASSERT_TRUE(screen.wait_for_text(prompt)) << screen.text();
    EXPECT_EQ(screen.query("#{keypad_flag}"), "1") << "application keypad mode is on";

    std::vector<std::string> expected;
    for (const auto &k : key_cases) {
        screen.send_keys({k.tmux_key});
        expected.push_back(line_for(k.code, k.name));
        // One key at a time, so Escape-prefixed keys never run together.
        ASSERT_TRUE(screen.wait_until([&](const std::string &) {
            return key_lines(screen).size() == expected.size();
        })) << "after "
            << k.tmux_key << ":\n"
            << screen.text();
    }
    // The loop waits on the number of lines only. This comparison checks their codes, names and
    // order.
    EXPECT_EQ(key_lines(screen), expected);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeytestTerm, testing::Values("xterm-256color", "screen-256color"),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the terminal types with their hyphens can't be used
                             // directly. A further terminal type needs its own name here, or it
                             // would collide with "screen".
                             return info.param == "xterm-256color" ? "xterm" : "screen";
                         });

TEST(Keytest, RawSequencesTheTerminalDescriptionDoesNotList) {
    SKIP_WITHOUT_TMUX();
    Screen screen({keytest()});
    ASSERT_TRUE(screen.wait_for_text(prompt));
    // Each pair holds the bytes sent and the line expected, with an empty line where no key may
    // appear. In xterm's form the modifier number is 1 plus Shift 1, Alt 2, Ctrl 4: the 6 in
    // "23;6~" is 1 + 1 + 4, Ctrl and Shift, so F11 (0x117) becomes 0x2917.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[1;5A", line_for(0x2341, "Ctrl-Up")}, // xterm modifier form
        {"\x1bOq", line_for(0x371, "KP1")},         // application keypad
        {"\x1b[23;6~", line_for(0x2917, "Ctrl-Shift-F11")},
        {"\x1b[[C", line_for(0x10d, "F3")}, // the console's F3
        {"\x1b"
         "\x1b[D",
         line_for(0x1344, "Alt-Left")},
        {"\x1b[200;9z", ""},                      // unknown: dropped without a key
        {"\xc3\xa9", line_for(0xe9, "\xc3\xa9")}, // Latin-1 letter typed as UTF-8
        {"\xe2\x82\xac", ""},                     // above 0xff: not a key
        {"z", line_for('z', "z")},
    };
    std::vector<std::string> expected;
    for (const auto &[bytes, line] : cases) {
        screen.send_bytes(bytes);
        // There is nothing to wait for when bytes are dropped. A stray key would still show,
        // because the count awaited for the next real key would then be too high; the list must
        // therefore end with a case that prints a line.
        if (line.empty())
            continue;
        expected.push_back(line);
        ASSERT_TRUE(screen.wait_until([&](const std::string &) {
            return key_lines(screen).size() == expected.size();
        })) << screen.text();
    }
    EXPECT_EQ(key_lines(screen), expected);
}

TEST(Keytest, ClickInsideTheRegionGivesItsCode) {
    SKIP_WITHOUT_TMUX();
    Screen screen({keytest()});
    ASSERT_TRUE(screen.wait_for_text(prompt));
    EXPECT_EQ(screen.query("#{mouse_any_flag}"), "0");

    screen.click(5, 10); // reporting off: nothing
    // The m key prints its own line and also toggles mouse reporting, which is why it counts among
    // the key lines below.
    screen.send_keys({"m"});
    ASSERT_TRUE(screen.wait_for_text(line_for('m', "m")));
    // The two flags are printed side by side, so "11" means that both are on.
    EXPECT_EQ(screen.query("#{mouse_any_flag}#{mouse_sgr_flag}"), "11");
    screen.click(5, 10);
    screen.click(20, 70);
    // Three lines are the m and the two later clicks. A line from the click made while reporting
    // was off would bring the count to four.
    ASSERT_TRUE(screen.wait_until([&](const std::string &) { return key_lines(screen).size() == 3; }))
        << screen.text();
    // Both clicks give the same code although their positions differ: the code stands for the
    // region, not for the cell.
    EXPECT_EQ(key_lines(screen),
              (std::vector<std::string>{line_for('m', "m"), line_for(0x4000, "Mouse-0x4000"),
                                        line_for(0x4000, "Mouse-0x4000")}));

    screen.send_keys({"m"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &) { return key_lines(screen).size() == 4; }));
    EXPECT_EQ(screen.query("#{mouse_any_flag}"), "0");
}

TEST(Keytest, ResizeUpdatesTheScreenSize) {
    SKIP_WITHOUT_TMUX();
    Screen screen({keytest()});
    ASSERT_TRUE(screen.wait_for_text(prompt));
    // The size is given as columns, then rows: 40 wide and 6 high.
    screen.resize(40, 6);
    ASSERT_TRUE(screen.wait_for_text(line_for(0x502, "Resize"))) << screen.text();
    // With LINES updated the newest key lands on the new bottom row.
    screen.send_text("abcdefg");
    ASSERT_TRUE(screen.wait_for_text(line_for('g', "g")));
    std::vector<std::string> rows = screen.lines();
    // This has to stop the test on a mismatch, because rows[5] is read below.
    ASSERT_EQ(rows.size(), 6u) << screen.text();
    // The resize line and seven letters make eight key lines for the five rows under the prompt,
    // so the list has scrolled while the prompt stayed on top.
    EXPECT_EQ(rows[0], prompt);
    EXPECT_EQ(rows[5], line_for('g', "g"));
}

TEST(Keytest, HangUpEndsWithStatusOne) {
    SKIP_WITHOUT_TMUX();
    Screen screen({keytest()});
    ASSERT_TRUE(screen.wait_for_text(prompt));
    screen.hang_up();
    // A lost terminal ends the program with status 1, unlike q, which ends it with 0.
    EXPECT_EQ(screen.wait_for_exit(), 1);
}

TEST(Keytest, QuitRestoresTheTerminal) {
    SKIP_WITHOUT_TMUX();
    Screen screen({keytest()});
    ASSERT_TRUE(screen.wait_for_text(prompt));
    // Seeing the alternate screen on here gives meaning to the check after quitting that it is
    // off.
    EXPECT_EQ(screen.query("#{alternate_on}"), "1");
    screen.send_keys({"m"}); // mouse reporting must be switched off again too
    ASSERT_TRUE(screen.wait_for_text(line_for('m', "m")));
    screen.send_keys({"q"});
    ASSERT_EQ(screen.wait_for_exit(), 0);
    EXPECT_EQ(screen.tty_modes_after(), screen.tty_modes_before());
    // Two empty strings would also compare equal, so this makes sure that modes were really
    // recorded.
    EXPECT_FALSE(screen.tty_modes_before().empty());
    // Only the cursor flag is 1: the cursor is visible again, and the alternate screen, both mouse
    // flags and keypad mode are off.
    EXPECT_EQ(
        screen.query("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag} #{keypad_flag}"),
        "0 1 0 0 0");
}

TEST(Keytest, AFatalSignalStillRestoresTheTerminal) {
    SKIP_WITHOUT_TMUX();
    Screen screen({keytest()});
    ASSERT_TRUE(screen.wait_for_text(prompt));
    // Mouse reporting is switched on first so that the signal arrives with more than the start-up
    // state to undo.
    screen.send_keys({"m"});
    ASSERT_TRUE(screen.wait_for_text(line_for('m', "m")));
    ASSERT_TRUE(screen.signal_program(SIGTERM));
    // Death by a signal is reported as 128 plus its number, so SIGTERM (15) gives 143.
    EXPECT_EQ(screen.wait_for_exit(), 128 + SIGTERM) << "the signal still ends the program";
    EXPECT_EQ(screen.tty_modes_after(), screen.tty_modes_before());
    EXPECT_EQ(screen.query("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{keypad_flag}"), "0 1 0 0");
}

// Alt as an Escape prefix (xterm's mode 1036) is asked for on terminals with a meta mode, and
// switched off again however the program ends. tmux does not report the mode: its bytes are read.
TEST(Keytest, AltSendsEscapeWhileTheScreenIsOpen) {
    SKIP_WITHOUT_TMUX();
    const std::string on = "\x1b[?1036h", off = "\x1b[?1036l";
    struct Case {
        std::string term;
        int signal; // 0: quit with q
        bool asked;
    } cases[] = {
        {"xterm-256color", 0, true},
        {"xterm-256color", SIGTERM, true},
        {"screen-256color", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.term + (c.signal ? " ended by a signal" : " quit"));
        ScreenOptions options;
        options.term = c.term;
        options.record_output = true;
        Screen screen({keytest()}, options);
        ASSERT_TRUE(screen.wait_for_text(prompt)) << screen.text();
        // Alt-x must arrive as one key on both terminal types, whether or not the mode was asked
        // for.
        screen.send_keys({"M-x"});
        ASSERT_TRUE(screen.wait_for_text(line_for(0x1078, "M-x"))) << screen.text();
        if (c.signal) {
            ASSERT_TRUE(screen.signal_program(c.signal));
        } else {
            screen.send_keys({"q"});
        }
        EXPECT_EQ(screen.wait_for_exit(), c.signal ? 128 + c.signal : 0);
        if (c.asked) {
            // The checks below search a single copy of the output, so the switch-off sequence must
            // have been recorded before that copy is taken.
            ASSERT_TRUE(screen.wait_for_output(off)) << testing::PrintToString(screen.output());
        }
        std::string bytes = screen.output();
        // Taking the first request and the last switch-off lets the comparison below show that the
        // mode is off at the end.
        size_t asked = bytes.find(on), restored = bytes.rfind(off);
        if (!c.asked) {
            EXPECT_EQ(asked, std::string::npos);
            EXPECT_EQ(bytes.find(off), std::string::npos);
            continue;
        }
        ASSERT_NE(asked, std::string::npos) << testing::PrintToString(bytes);
        // The wait above has already found the switch-off sequence, so restored is a real position
        // here and not npos, which would pass as greater.
        EXPECT_GT(restored, asked);
        EXPECT_EQ(bytes.find(on, asked + 1), std::string::npos) << "asked once";
    }
}

// Whether the program was still running when the test ended or had already hung up, nothing the
// harness started may stay behind.
TEST(Keytest, NoProcessOutlivesTheScreen) {
    SKIP_WITHOUT_TMUX();
    std::vector<pid_t> pane_processes;
    // In the first round the screen is destroyed with the program still running, in the second
    // after a hang-up. Each screen ends with its round, so both are gone before the processes are
    // checked.
    for (bool hang_up_first : {false, true}) {
        Screen screen({keytest()});
        ASSERT_TRUE(screen.wait_for_text(prompt));
        pane_processes.push_back(static_cast<pid_t>(std::stoi(screen.query("#{pane_pid}"))));
        if (hang_up_first) {
            screen.hang_up();
            ASSERT_EQ(screen.wait_for_exit(), 1);
        }
    }
    for (pid_t pid : pane_processes) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Signal 0 sends nothing and only tests whether the process exists. Processes may take a
        // moment to disappear, so each one gets up to 15 seconds.
        while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(kill(pid, 0), 0) << "process " << pid << " is still there";
    }
}

TEST(Keytest, ClosedInputIsAHangUpNotAnEndlessTimeout) {
    SKIP_WITHOUT_TMUX();
    // The program's path arrives as the shell's $0, and exec puts the program in the shell's place
    // with an input that is at end of file from the first read. No prompt is awaited, as the
    // program may end before it could be seen.
    Screen screen({"/bin/sh", "-c", "exec \"$0\" </dev/null", keytest()});
    EXPECT_EQ(screen.wait_for_exit(), 1);
}

TEST(Keytest, SetsTheWindowTitle) {
    SKIP_WITHOUT_TMUX();
    Screen screen({keytest()});
    ASSERT_TRUE(screen.wait_for_text(prompt));
    // The title is not part of the screen's text, so the condition ignores its argument and asks
    // tmux on every try.
    EXPECT_TRUE(screen.wait_until([&](const std::string &) {
        return screen.query("#{pane_title}") == "termweave-keytest";
    })) << screen.query("#{pane_title}");
}

TEST(Keytest, UnknownInterfacePluginIsAnError) {
    auto result = testsupport::run({keytest(), "--interface", "nosuch"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("nosuch"), std::string::npos) << result.err;
    // The option without its value must fail too, with some message on the error output.
    result = testsupport::run({keytest(), "--interface"});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.err.empty());
}

TEST(Keytest, TheWindowPluginWithoutADisplayIsAClearError) {
    // The variables are removed from the test process itself and stay unset for whatever runs
    // later in it.
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        unsetenv(variable);
    auto result = testsupport::run({keytest(), "--interface", "sdl"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("display"), std::string::npos) << result.err;
}

} // namespace
