// The key reader on a real screen: what reaches a prompt during a game, Alt as Escape, hang-ups
// in and out of a game.
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

namespace {

using testsupport::Screen;

// The arguments are taken by value because the program's path is inserted before them.
Screen keys(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::test_program("velmoor-keys").string());
    return Screen(args);
}

// The driver takes the context as a decimal number on its command line, hence plain integers here.
constexpr int krc_yn = 2, krc_get_command = 6, krc_getdir = 0;

TEST(KeyReader, PromptsDuringAGameGetTheirKeysAndFunctionKeysRunCommands) {
    SKIP_WITHOUT_TMUX();
    Screen screen = keys({"--game", std::to_string(krc_yn)});
    ASSERT_TRUE(screen.wait_for_text("ready")) << screen.text();
    // F5 is logged as nested: it ran as a command while the prompt went on waiting. The other four
    // keys are the prompt's own. Escape goes last, so once its line shows, the four before it are
    // there as well.
    screen.send_keys({"F5", "y", "Up", "BSpace", "Escape"});
    ASSERT_TRUE(screen.wait_for_text("key 0x031b")) << screen.text();
    std::vector<std::string> lines = screen.lines();
    std::vector<std::string> expected = {"nested 0x010f", "key 0x0079", "key 0x0341", "key 0x037f",
                                         "key 0x031b"};
    // The log begins on the third screen row. Comparing five rows as one list checks the order as
    // well as the codes.
    std::vector<std::string> shown(lines.begin() + 2, lines.begin() + 2 + 5);
    EXPECT_EQ(shown, expected) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(KeyReader, OutsideAPromptOrAGameEveryKeyIsReturned) {
    SKIP_WITHOUT_TMUX();
    // The first run has a game but reads a command, the second has a prompt but no game. In both,
    // F5 comes back as a plain key and not as a nested command.
    for (std::vector<std::string> args : {std::vector<std::string>{"--game", std::to_string(krc_get_command)},
                                          std::vector<std::string>{std::to_string(krc_yn)}}) {
        Screen screen = keys(args);
        ASSERT_TRUE(screen.wait_for_text("ready")) << screen.text();
        screen.send_keys({"F5"});
        EXPECT_TRUE(screen.wait_for_text("key 0x010f")) << screen.text();
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
}

TEST(KeyReader, AWatchedGameSendsEveryPromptKeyToTheCommands) {
    SKIP_WITHOUT_TMUX();
    Screen screen = keys({"--game", "--watch", std::to_string(krc_getdir)});
    ASSERT_TRUE(screen.wait_for_text("ready")) << screen.text();
    screen.send_keys({"h"});
    EXPECT_TRUE(screen.wait_for_text("nested 0x0068")) << screen.text();
    screen.send_keys({"q"});
    // Here q goes to the commands as well and cannot end the driver, so the test finishes by
    // hanging up the terminal.
    EXPECT_TRUE(screen.wait_for_text("nested 0x0071")) << "even q\n" << screen.text();
    screen.hang_up();
}

TEST(KeyReader, AltIsEscapeThenTheCharacter) {
    SKIP_WITHOUT_TMUX();
    // tmux sends M-x as an Escape byte followed by x. With --alt-esc that gives two keys, 031b and
    // 0078; without it a single key, 0x1000 + 0x78 = 0x1078.
    for (bool alt_esc : {true, false}) {
        std::vector<std::string> args = {std::to_string(krc_get_command)};
        if (alt_esc)
            args.insert(args.begin(), "--alt-esc");
        Screen screen = keys(args);
        ASSERT_TRUE(screen.wait_for_text("ready")) << screen.text();
        screen.send_keys({"M-x"});
        if (alt_esc) {
            ASSERT_TRUE(screen.wait_for_text("key 0x0078")) << screen.text();
            // Both lines are searched for as one string, so nothing may be logged between Escape
            // and the character.
            EXPECT_NE(screen.text().find("key 0x031b\nkey 0x0078"), std::string::npos) << screen.text();
        } else {
            EXPECT_TRUE(screen.wait_for_text("key 0x1078")) << screen.text();
        }
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
}

TEST(KeyReader, AHangUpEndsTheClientOnlyWithGameWindows) {
    SKIP_WITHOUT_TMUX();
    {
        Screen screen = keys({"--windows", std::to_string(krc_get_command)});
        ASSERT_TRUE(screen.wait_for_text("ready")) << screen.text();
        ASSERT_TRUE(screen.signal_program(SIGHUP));
        EXPECT_EQ(screen.wait_for_exit(), 1);
        // Although the client ends on a signal, it must put the terminal back: the modes found
        // afterwards are those from before it started.
        EXPECT_EQ(screen.tty_modes_after(), screen.tty_modes_before());
    }
    Screen screen = keys({std::to_string(krc_get_command)});
    ASSERT_TRUE(screen.wait_for_text("ready")) << screen.text();
    ASSERT_TRUE(screen.signal_program(SIGHUP));
    // Outside a game the waiting prompt gets Escape; a reader that keeps asking is ended after
    // more than 100 hang-ups.
    EXPECT_EQ(screen.wait_for_exit(), 1);
    EXPECT_EQ(screen.tty_modes_after(), screen.tty_modes_before());
}

// The lines the driver logged after "ready", in order.
std::vector<std::string> logged(const Screen &screen) {
    std::vector<std::string> out;
    // rfind with position 0 matches only at the start of a line, so other text on the screen that
    // merely contains "key " is left out.
    for (const std::string &line : screen.lines())
        if (line.rfind("key ", 0) == 0 || line.rfind("nested ", 0) == 0)
            out.push_back(line);
    return out;
}

TEST(KeyReader, ServerCancelsWaitForTheEndOfAZeroTimeCommand) {
    SKIP_WITHOUT_TMUX();
    using lines = std::vector<std::string>;
    {
        Screen screen = keys({"--windows", "--zero-time", std::to_string(krc_get_command)});
        ASSERT_TRUE(screen.wait_for_text("ready")) << screen.text();
        // Both cancels are sent while the zero-time command still runs. They are held back, so the
        // 'a' sent after them is logged first.
        ASSERT_TRUE(screen.signal_program(SIGUSR1));
        ASSERT_TRUE(screen.signal_program(SIGUSR1));
        screen.send_keys({"a"});
        ASSERT_TRUE(screen.wait_for_text("key 0x0061")) << screen.text();
        screen.send_keys({"z"}); // the command ends: the held cancel comes, once
        ASSERT_TRUE(screen.wait_for_text("key 0x0507")) << screen.text();
        // This key marks the place after the cancel: a second 0507 would stand before it or spoil
        // the exact list below.
        screen.send_keys({"b"});
        ASSERT_TRUE(screen.wait_for_text("key 0x0062")) << screen.text();
        // Two signals give one 0507, and it follows the 7a that ended the command.
        EXPECT_EQ(logged(screen), (lines{"key 0x0061", "key 0x007a", "key 0x0507", "key 0x0062"}));
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
    {
        // Without --zero-time nothing holds the cancel back, and it arrives without any key being
        // pressed.
        Screen screen = keys({"--windows", std::to_string(krc_get_command)});
        ASSERT_TRUE(screen.wait_for_text("ready")) << screen.text();
        ASSERT_TRUE(screen.signal_program(SIGUSR1));
        EXPECT_TRUE(screen.wait_for_text("key 0x0507")) << "delivered at once\n" << screen.text();
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
    Screen screen = keys({std::to_string(krc_get_command)});
    ASSERT_TRUE(screen.wait_for_text("ready")) << screen.text();
    ASSERT_TRUE(screen.signal_program(SIGUSR1));
    // The absence of a cancel cannot be waited for, so a key is sent after the signal. Once its
    // line shows, the log must hold that line alone.
    screen.send_keys({"a"});
    ASSERT_TRUE(screen.wait_for_text("key 0x0061")) << screen.text();
    EXPECT_EQ(logged(screen), lines{"key 0x0061"}) << "without a game a cancel has nothing to cancel";
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

} // namespace
