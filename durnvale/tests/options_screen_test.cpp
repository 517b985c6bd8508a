// velmoor reads its option files at start-up, as a person sees it: curses.conf in the
// configuration folder (or under -U) shapes the start screen, and the file the client writes
// back keeps what it read.
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::Screen;
using testsupport::ScreenOptions;
using testsupport::write_file;

std::string velmoor() {
    return testsupport::build_program("velmoor").string();
}

const char *const motd_question = "Yes, I'd like announcements and gameplay tips";
const char *const menu_corner = "\u250c"; // the frame around the main menu

ScreenOptions with_config_home(const fs::path &folder) {
    ScreenOptions o;
    o.env = {{"XDG_CONFIG_HOME", folder.string()}};
    return o;
}

// The main menu came up straight away (no message-of-the-day question) and then quit.
std::string main_menu_text(Screen &screen) {
    EXPECT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
    std::string text = screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
    return text;
}

} // namespace

TEST(VelmoorOptionFiles, TheConfigFolderFileShapesTheStartScreen) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir config;
    fs::create_directories(config / "velmoor");
    // written by hand: blanks, comments, Windows line ends, junk and an unknown name around it
    write_file(config / "velmoor" / "curses.conf", "# mine\r\n  networkmotd = \"off\"  # no question\r\n"
                                                   "\x01\xff junk\r\nfrobnicate=1\r\nborder=nowhere");
    Screen screen({velmoor()}, with_config_home(config.path()));
    std::string text = main_menu_text(screen);
    EXPECT_EQ(text.find(motd_question), std::string::npos) << text;
    EXPECT_EQ(text.find(menu_corner), std::string::npos) << text;

    write_file(config / "velmoor" / "curses.conf", "networkmotd=\"off\"\n");
    Screen framed({velmoor()}, with_config_home(config.path()));
    text = main_menu_text(framed);
    EXPECT_NE(text.find(menu_corner), std::string::npos) << text;
}

TEST(VelmoorOptionFiles, UnderMinusUTheUserFolderHoldsTheFile) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir config, user;
    fs::create_directories(config / "velmoor");
    write_file(config / "velmoor" / "curses.conf", "networkmotd=\"off\"\n");
    write_file(user / "curses.conf", "networkmotd=\"off\"\nborder=\"nowhere\"\n");
    Screen screen({velmoor(), "-U", user.path().string()}, with_config_home(config.path()));
    std::string text = main_menu_text(screen);
    EXPECT_EQ(text.find(menu_corner), std::string::npos) << text;
}

TEST(VelmoorOptionFiles, TheRewrittenFileKeepsWhatWasRead) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    write_file(user / "curses.conf", "border=\"nowhere\"\ncomment=\"a#b \\\"c\\\"\" # mine\nmsgheight=99\n");
    {
        Screen screen({velmoor(), "-U", user.path().string()});
        ASSERT_TRUE(screen.wait_for_text(motd_question)) << screen.text();
        screen.send_keys({"n"}); // the answer is saved: the file is rewritten
        main_menu_text(screen);
    }
    std::string written = read_file(user / "curses.conf");
    EXPECT_EQ(written.rfind("# note: this file is rewritten whenever options are\n", 0), 0u) << written;
    EXPECT_NE(written.find("\nborder=\"nowhere\"\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\ncomment=\"a#b \\\"c\\\"\"\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nnetworkmotd=\"off\"\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nmsgheight=8\n"), std::string::npos) << written; // 99 was refused
    EXPECT_EQ(written.find("# mine"), std::string::npos) << written;
    EXPECT_EQ(fs::status(user / "curses.conf").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    Screen again({velmoor(), "-U", user.path().string()});
    std::string text = main_menu_text(again);
    EXPECT_EQ(text.find(menu_corner), std::string::npos) << text;
}

TEST(VelmoorOptionFiles, AFileThatCannotBeWrittenIsReported) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    fs::create_directory(user / "curses.conf"); // as root a folder still cannot be written as a file
    Screen screen({velmoor(), "-U", user.path().string()});
    ASSERT_TRUE(screen.wait_for_text(motd_question)) << screen.text();
    screen.send_keys({"n"});
    const std::string said = (user / "curses.conf").string() + " is not a regular file";
    ASSERT_TRUE(screen.wait_for_text(said)) << screen.text();
    screen.send_keys({"Enter"});
    screen.wait_until([&](const std::string &s) { return s.find(said) == std::string::npos; });
    if (screen.text().find(said) != std::string::npos)
        screen.send_keys({"Enter"}); // read at start-up and written after the answer: said twice
    main_menu_text(screen);
    EXPECT_TRUE(fs::is_directory(user / "curses.conf"));
}

// Options read before the screen opens take effect once it is open: the mouse is asked for.
TEST(VelmoorOptionFiles, OptionsReadBeforeTheScreenOpensApplyOnceItIs) {
    SKIP_WITHOUT_TMUX();
    for (bool mouse : {false, true}) {
        testsupport::TempDir user;
        write_file(user / "curses.conf",
                   std::string("networkmotd=\"off\"\nmouse=") + (mouse ? "true" : "false"));
        Screen screen({velmoor(), "-U", user.path().string()});
        ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
        EXPECT_EQ(screen.query("#{mouse_any_flag}"), mouse ? "1" : "0") << mouse;
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
}
