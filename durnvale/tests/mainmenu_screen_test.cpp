// velmoor's main menu as a long list: at the smallest size a menu opens in it scrolls, searches and
// pages like every other menu of the client.
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Screen;

// Answers the message of the day, shrinks the terminal to the least a menu accepts and has the
// main menu opened again there (through an entry that only shows notices: nothing to replay).
void open_menu_at_smallest_size(Screen &screen) {
    ASSERT_TRUE(screen.wait_for_text("Message of the Day")) << screen.text();
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("q - quit")) << screen.text();
    screen.resize(79, 21);
    screen.send_keys({"v"});
    ASSERT_TRUE(screen.wait_for_text("There are no completed games to replay.")) << screen.text();
    screen.send_keys({"Space"});
    ASSERT_TRUE(screen.wait_for_text("There are no saved games to replay.")) << screen.text();
    screen.send_keys({"Space"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("to replay.") == std::string::npos && s.find("n - new game") != std::string::npos;
    })) << screen.text();
}

bool shows(const Screen &screen, const std::string &text) {
    return screen.text().find(text) != std::string::npos;
}

TEST(MainMenuScreen, ScrollsAtTheSmallestSize) {
    SKIP_WITHOUT_TMUX();
    Screen screen({testsupport::build_program("velmoor").string()});
    open_menu_at_smallest_size(screen);
    EXPECT_FALSE(shows(screen, "q - quit")) << "six rows for seven entries\n" << screen.text();
    screen.send_keys({"Down"});
    ASSERT_TRUE(screen.wait_for_text("q - quit")) << screen.text();
    EXPECT_FALSE(shows(screen, "n - new game"));
    screen.send_keys({"Home"});
    ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
    screen.send_keys({"q"}); // an entry off the page is chosen by its letter all the same
    EXPECT_EQ(screen.wait_for_exit(), 0) << screen.text();
}

TEST(MainMenuScreen, SearchFindsAnEntryOffThePage) {
    SKIP_WITHOUT_TMUX();
    Screen screen({testsupport::build_program("velmoor").string()});
    open_menu_at_smallest_size(screen);
    screen.send_keys({":"});
    ASSERT_TRUE(screen.wait_for_text("Search:")) << screen.text();
    screen.send_text("qu");
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("q - quit") != std::string::npos && s.find("Search:") == std::string::npos;
    })) << screen.text();
    screen.send_keys({"Enter"}); // nothing marked: the menu ends with no choice and opens again
    ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0) << screen.text();
}

TEST(MainMenuScreen, PagesWhenTheOptionSaysSo) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user; // the folder -U names is the configuration folder
    testsupport::write_file(user / "curses.conf", "menupaging=by pages\n");
    Screen screen({testsupport::build_program("velmoor").string(), "-U", user.path().string()});
    ASSERT_TRUE(screen.wait_for_text("Message of the Day")) << screen.text();
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("(end)")) << "the whole menu fits at 80x24\n" << screen.text();
    screen.resize(79, 21);
    screen.send_keys({"v"});
    ASSERT_TRUE(screen.wait_for_text("There are no completed games to replay.")) << screen.text();
    screen.send_keys({"Space"});
    ASSERT_TRUE(screen.wait_for_text("There are no saved games to replay.")) << screen.text();
    screen.send_keys({"Space"});
    ASSERT_TRUE(screen.wait_for_text("(1 of 2)")) << screen.text();
    EXPECT_FALSE(shows(screen, "c - connect to server"));
    screen.send_keys({">"});
    ASSERT_TRUE(screen.wait_for_text("(2 of 2)")) << screen.text();
    EXPECT_TRUE(shows(screen, "c - connect to server"));
    EXPECT_TRUE(shows(screen, "q - quit"));
    screen.send_keys({"Space"}); // on the last page space ends the menu
    ASSERT_TRUE(screen.wait_for_text("(1 of 2)")) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0) << screen.text();
}

} // namespace
