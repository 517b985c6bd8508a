// The screen harness itself, with the shell and cat as programs.
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::Screen;
using testsupport::ScreenOptions;

// After a -c script the shell takes its next argument as $0, so "sh" fills that place and "$@"
// starts at "a b". The brackets make the empty last argument visible as "[]".
TEST(ScreenHarness, PassesArgumentsAndTextUnchanged) {
    SKIP_WITHOUT_TMUX();
    Screen screen(
        {"/bin/sh", "-c", "printf '[%s]' \"$@\"; echo; exec cat", "sh", "a b", "it's", "$HOME", ""});
    ASSERT_TRUE(screen.wait_for_text("[a b][it's][$HOME][]")) << screen.text();
    // Quotes, dollar, semicolon, backticks and backslash could each be special to a shell on the
    // way. Waiting for the brackets first makes sure the program is running before anything is
    // typed.
    screen.send_text("say \"it's\" $PATH; `x` \\ end");
    screen.send_keys({"Enter"});
    EXPECT_TRUE(screen.wait_for_text("say \"it's\" $PATH; `x` \\ end")) << screen.text();
}

TEST(ScreenHarness, GivesACleanEnvironmentAndTheAskedSize) {
    SKIP_WITHOUT_TMUX();
    ScreenOptions options;
    options.cols = 150;
    options.rows = 7;
    options.term = "screen-256color";
    options.env = {{"EXTRA", "yes"}};
    Screen screen({"/bin/sh", "-c",
                   "echo \"$TERM|$LANG|$LC_ALL|$EXTRA|$HOME|$(pwd)|${USER:-none}\"; stty size; exec cat"},
                  options);
    std::string home = screen.home().string();
    ASSERT_TRUE(screen.wait_for_text("7 150")) << screen.text();
    // The home directory is also the working directory. "none" shows that USER was not inherited
    // from the environment of the test run.
    EXPECT_EQ(screen.lines().at(0), "screen-256color|C.UTF-8|C.UTF-8|yes|" + home + "|" + home + "|none");
    screen.resize(60, 9);
    screen.send_keys({"C-d"}); // cat ends; the window stays
    EXPECT_EQ(screen.wait_for_exit(), 0);
    EXPECT_EQ(screen.query("#{window_width}x#{window_height}"), "60x9");
}

TEST(ScreenHarness, ReportsExitStatusAndSignals) {
    SKIP_WITHOUT_TMUX();
    Screen exits({"/bin/sh", "-c", "exit 7"});
    EXPECT_EQ(exits.wait_for_exit(), 7);
    Screen killed({"/bin/sh", "-c", "kill -KILL $$"});
    // A program killed by a signal is reported the way shells do it, 128 plus the signal number:
    // SIGKILL is 9, giving 137. A program that cannot be found gives the shell's 127.
    EXPECT_EQ(killed.wait_for_exit(), 128 + 9);
    Screen missing({"/nonexistent/program"});
    EXPECT_EQ(missing.wait_for_exit(), 127);
}

// The wrapper writes the program's status after the hang-up, so a screen that goes while its
// program still runs must wait for that before its folder goes, or the folder stays behind.
TEST(ScreenHarness, LeavesNoFolderBehindWhenItGoesWhileTheProgramRuns) {
    SKIP_WITHOUT_TMUX();
    std::vector<std::filesystem::path> folders;
    for (int i = 0; i < 5; i++) {
        // many files make the folder slow to remove, so the wrapper's last writes land meanwhile
        Screen screen({"/bin/sh", "-c", "seq 4000 | xargs touch; echo ready; exec cat"});
        ASSERT_TRUE(screen.wait_for_text("ready")) << screen.text();
        folders.push_back(screen.home().parent_path());
    }
    for (const auto &folder : folders)
        EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST(ScreenHarness, RecordsTheProgramsBytesFromTheFirstOne) {
    SKIP_WITHOUT_TMUX();
    ScreenOptions options;
    options.record_output = true;
    // Written at once: a recorder attached late would miss it.
    Screen screen({"/bin/sh", "-c", "printf 'first\\033[?1036h'; exit 3"}, options);
    EXPECT_EQ(screen.wait_for_exit(), 3);
    ASSERT_TRUE(screen.wait_for_output("\x1b[?1036h")) << screen.output();
    EXPECT_EQ(screen.output(), "first\x1b[?1036h");
    // Without record_output the bytes are not kept, so output() stays empty although the program
    // printed something.
    Screen unrecorded({"/bin/sh", "-c", "printf 'x'; exit 0"});
    EXPECT_EQ(unrecorded.wait_for_exit(), 0);
    EXPECT_EQ(unrecorded.output(), "");
}

TEST(ScreenHarness, ReadsCellsWithTheirLooks) {
    SKIP_WITHOUT_TMUX();
    Screen screen({"/bin/sh", "-c",
                   "printf '\\033[1;31mAB\\033[0m "
                   "\\033[4;44mC\\033[38;5;200mD\\033[0m\\n\\033[7m\\303\\251\\033[0mx\\n';"
                   "exec cat"});
    ASSERT_TRUE(screen.wait_for_text("AB CD")) << screen.text();
    auto cells = screen.cells();
    ASSERT_GE(cells.size(), 2u);
    // Row 0 is A, B, a space, C and D; the blank rest of the row is not returned as cells.
    ASSERT_EQ(cells[0].size(), 5u);
    EXPECT_EQ(cells[0][0].text, "A");
    EXPECT_TRUE(cells[0][1].bold);
    EXPECT_EQ(cells[0][1].fg, 1);
    EXPECT_FALSE(cells[0][2].bold);
    // The reset before the space brings back the default colour, reported as -1.
    EXPECT_EQ(cells[0][2].fg, -1);
    EXPECT_TRUE(cells[0][3].underline);
    EXPECT_EQ(cells[0][3].bg, 4);
    // The sequence before D sets only the foreground, so the background 4 given to C still holds.
    EXPECT_EQ(cells[0][4].fg, 200);
    EXPECT_EQ(cells[0][4].bg, 4);
    ASSERT_EQ(cells[1].size(), 2u);
    // Octal 303 251 is one UTF-8 character of two bytes, and both belong to a single cell.
    EXPECT_EQ(cells[1][0].text, "\xc3\xa9");
    EXPECT_TRUE(cells[1][0].reverse);
    EXPECT_FALSE(cells[1][1].reverse) << "looks carry over rows only until reset";
}

// A machine without tmux: this program run again with a PATH that has no tmux, once as a developer
// runs it and once under CI.
TEST(ScreenHarness, WithoutTmuxSkipsButFailsUnderCi) {
    testsupport::TempDir empty;
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto run_without_tmux = [&](const std::string &ci) {
        // env -i leaves only PATH and CI for the child. The filter picks one other test, which
        // also keeps the child from starting this test again without end.
        return testsupport::run({"/usr/bin/env", "-i", "PATH=" + empty.path().string(), "CI=" + ci, self,
                                 "--gtest_filter=ScreenHarness.PassesArgumentsAndTextUnchanged"});
    };
    testsupport::RunResult skipped = run_without_tmux("false");
    // A skipped test still exits with 0, so only the printed summary tells it from a pass.
    EXPECT_EQ(skipped.status, 0) << skipped.out;
    EXPECT_NE(skipped.out.find("[  SKIPPED ] 1 test"), std::string::npos) << skipped.out;
    testsupport::RunResult failed = run_without_tmux("true");
    EXPECT_NE(failed.status, 0) << failed.out;
    EXPECT_NE(failed.out.find("under CI the screen tests must run"), std::string::npos) << failed.out;
}

} // namespace
