// Local games as a person plays them: a character made through the menus or at random, a few
// steps, saving, the load menu (newest first, with descriptions), quitting for good and the way
// back to the main menu; cancelled questions; a hang-up in play that leaves a complete save.
#include "testsupport/game.h"
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::character_column;
using testsupport::ClosetLevel;
using testsupport::hero_column;
using testsupport::Screen;
namespace fs = std::filesystem;

std::string velmoor() {
    return testsupport::build_program("velmoor").string();
}

fs::path save_folder(const Screen &screen) {
    return screen.home() / ".local/share/velmoor/save";
}
fs::path log_folder(const Screen &screen) {
    return screen.home() / ".local/share/velmoor/log";
}

std::vector<std::string> files_in(const fs::path &dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

// The only save file, once the engine has written more than its first records into it.
fs::path wait_for_save(const Screen &screen, std::uintmax_t larger_than = 0) {
    fs::path found;
    screen.wait_until([&](const std::string &) {
        std::vector<std::string> names = files_in(save_folder(screen));
        if (names.size() != 1)
            return false;
        std::error_code ec;
        found = save_folder(screen) / names[0];
        return fs::file_size(found, ec) > larger_than && !ec;
    });
    return found;
}

// Past the message-of-the-day question (asked until it is answered once in a folder).
void reach_main_menu(Screen &screen) {
    const std::string motd = "Yes, I'd like announcements and gameplay tips";
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
        return s.find(motd) != std::string::npos || s.find("n - new game") != std::string::npos;
    })) << screen.text();
    if (screen.text().find(motd) != std::string::npos)
        screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
        return s.find(motd) == std::string::npos && s.find("n - new game") != std::string::npos;
    })) << screen.text();
}

bool main_menu_shown(const std::string &s) {
    return s.find("n - new game") != std::string::npos && s.find("l - load game") != std::string::npos;
}

// Back at the main menu after a game, past the notices on the way (the last messages, the end
// screen, the score list).
void return_to_main_menu(Screen &screen) {
    for (int i = 0; i < 8; i++) {
        ASSERT_TRUE(screen.wait_until([](const std::string &s) {
            return main_menu_shown(s) || s.find("--More--") != std::string::npos ||
                   s.find("Top scores:") != std::string::npos;
        })) << screen.text();
        std::string shown = screen.text();
        if (main_menu_shown(shown))
            return;
        screen.send_keys({"Enter"});
        // one Enter per notice: a second one sent before this notice closes would choose from the
        // main menu behind it
        ASSERT_TRUE(screen.wait_until([&](const std::string &s) { return s != shown; })) << screen.text();
    }
    FAIL() << screen.text();
}

// Past the "--More--" of messages, to the next command.
void answer_more(Screen &screen) {
    ASSERT_TRUE(testsupport::past_more(screen)) << screen.text();
}

// A command key in play, and whatever messages it brings, up to the next command.
void command(Screen &screen, const std::string &key) {
    std::string before = screen.text();
    screen.send_keys({key});
    screen.wait_until([&](const std::string &s) { return s != before; }, std::chrono::milliseconds(3000));
    answer_more(screen);
}

// The save key's menu: close the game, and be back at the main menu.
// A "--More--" that shows up late (the pet's turn brings a message) takes the key first: then it
// is answered and the key sent again.
void save_and_leave(Screen &screen) {
    const std::string question = "Do you want to stop playing?";
    for (int i = 0; i < 10; i++) {
        screen.send_keys({"S"});
        ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
            return s.find(question) != std::string::npos || s.find("--More--") != std::string::npos;
        })) << screen.text();
        if (screen.text().find(question) != std::string::npos)
            break;
        answer_more(screen);
    }
    ASSERT_TRUE(screen.wait_for_text(question)) << screen.text();
    screen.send_keys({"y"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
}

// The line of the screen that holds needle.
std::string line_with(const Screen &screen, const std::string &needle) {
    for (const std::string &line : screen.lines())
        if (line.find(needle) != std::string::npos)
            return line;
    return "";
}

TEST(LocalGames, MadeThroughTheMenusSavedLoadedAndQuit) {
    SKIP_WITHOUT_TMUX();
    Screen screen({velmoor()});
    reach_main_menu(screen);
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("Shall I pick a character for you?")) << screen.text();
    // the choices are shown once, by the question itself
    EXPECT_NE(screen.text().find("Shall I pick a character for you? [ynq] (y)"), std::string::npos)
        << screen.text();
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("Pick a role for your character")) << screen.text();
    // three roles begin with s: s, S, then the first free letter; never q or *
    for (const char *entry : {"s - Sellsword", "S - Scout", "a - Shieldmaiden", "h - Hedge Mage/Hedge Witch",
                              "t - Tinker", "* - Random", "q - Quit"})
        EXPECT_NE(screen.text().find(entry), std::string::npos) << entry << "\n" << screen.text();
    screen.send_keys({"s"});
    ASSERT_TRUE(screen.wait_for_text("Pick the race of your Sellsword")) << screen.text();
    screen.send_keys({"h"});
    ASSERT_TRUE(screen.wait_for_text("Pick the gender of your human Sellsword")) << screen.text();
    screen.send_keys({"f"});
    ASSERT_TRUE(screen.wait_for_text("Pick the alignment of your female human Sellsword")) << screen.text();
    screen.send_keys({"l"});
    ASSERT_TRUE(screen.wait_for_text("You are a lawful female human Sellsword. What is your name [max 31"))
        << screen.text();
    // the name stops taking characters at its limit
    screen.send_text(std::string(32, 'x') + "yz");
    ASSERT_TRUE(screen.wait_for_text(std::string(31, 'x'))) << screen.text();
    EXPECT_EQ(screen.text().find(std::string(32, 'x')), std::string::npos) << screen.text();
    EXPECT_EQ(screen.text().find("xy"), std::string::npos) << screen.text();
    screen.send_keys(std::vector<std::string>(31, "BSpace"));
    ASSERT_TRUE(screen.wait_until([](const std::string &s) { return s.find("xx") == std::string::npos; }))
        << screen.text();
    EXPECT_TRUE(files_in(save_folder(screen)).empty());
    screen.send_text("Ann/.");
    screen.send_keys({"Enter"});
    fs::path save = wait_for_save(screen);
    ASSERT_FALSE(save.empty());
    EXPECT_TRUE(std::regex_match(save.filename().string(), std::regex("[0-9]+_Ann_\\.\\.dvgame")))
        << save.filename();
    EXPECT_EQ(fs::status(save).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    std::uintmax_t created = fs::file_size(save);
    answer_more(screen);
    for (const char *key : {"l", "j", "s"})
        command(screen, key);
    wait_for_save(screen, created);
    save_and_leave(screen);

    screen.send_keys({"l"});
    ASSERT_TRUE(screen.wait_for_text("saved games")) << screen.text();
    std::string line = line_with(screen, "Ann/.");
    EXPECT_TRUE(std::regex_search(
        line, std::regex("a - Ann/\\. +Sel-hum-fem-law +on dungeon level 1 after [0-9]+ moves")))
        << screen.text();
    screen.send_keys({"a"});
    ASSERT_TRUE(
        screen.wait_until([](const std::string &s) { return s.find("saved games") == std::string::npos; }));
    answer_more(screen);
    screen.send_keys({"#"});
    screen.send_text("quit");
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("Really quit?")) << screen.text();
    screen.send_keys({"y"});
    // where the game's record went is read to its end before the end screen covers the messages
    bool read_to_the_end = false;
    for (int i = 0; i < 4 && !read_to_the_end; i++) {
        ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
        std::string shown = screen.text();
        read_to_the_end = shown.find(".txt.") != std::string::npos;
        if (read_to_the_end || shown.find("Dlvl:") == std::string::npos) // the end screen is up
            break;
        screen.send_keys({"Enter"});
        ASSERT_TRUE(screen.wait_until([&](const std::string &s) { return s != shown; })) << screen.text();
    }
    EXPECT_TRUE(read_to_the_end) << screen.text();
    return_to_main_menu(screen);
    // the finished game went to the log folder under its own name
    EXPECT_TRUE(files_in(save_folder(screen)).empty());
    EXPECT_EQ(files_in(log_folder(screen)), std::vector<std::string>{save.filename().string()});
    screen.send_keys({"l"});
    ASSERT_TRUE(screen.wait_for_text("No saved games found.")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return main_menu_shown(s) && s.find("No saved games") == std::string::npos;
    })) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(LocalGames, ARandomCharacterFromTheCommandLineAsksNothing) {
    SKIP_WITHOUT_TMUX();
    Screen screen({velmoor(), "-@", "-u", "Bob"});
    reach_main_menu(screen);
    screen.send_keys({"n"});
    fs::path save = wait_for_save(screen);
    EXPECT_TRUE(std::regex_match(save.filename().string(), std::regex("[0-9]+_Bob\\.dvgame"))) << save;
    EXPECT_EQ(screen.text().find("Pick"), std::string::npos) << screen.text();
    answer_more(screen);
    save_and_leave(screen);
    screen.send_keys({"l"});
    ASSERT_TRUE(screen.wait_for_text("saved games")) << screen.text();
    EXPECT_TRUE(std::regex_search(line_with(screen, "Bob"),
                                  std::regex("a - Bob +[A-Z][a-z]{2}-[a-z]{3}-[a-z]{3}-[a-z]{3} ")))
        << screen.text();
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(LocalGames, CancelledQuestionsReturnToTheMainMenuWithoutAFile) {
    SKIP_WITHOUT_TMUX();
    {
        Screen screen({velmoor()});
        reach_main_menu(screen);
        screen.send_keys({"n"});
        ASSERT_TRUE(screen.wait_for_text("Shall I pick a character for you?")) << screen.text();
        screen.send_keys({"q"});
        ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
        screen.send_keys({"n"});
        ASSERT_TRUE(screen.wait_for_text("Shall I pick a character for you?")) << screen.text();
        screen.send_keys({"y"});
        ASSERT_TRUE(screen.wait_for_text("What is your name")) << screen.text();
        screen.send_keys({"Escape"});
        ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
        EXPECT_TRUE(files_in(save_folder(screen)).empty());
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
    {
        Screen screen({velmoor(), "-D", "-@"});
        reach_main_menu(screen);
        screen.send_keys({"n"});
        ASSERT_TRUE(screen.wait_for_text("debug mode. Continue? [yn] (y)")) << screen.text();
        screen.send_keys({"Escape"});
        ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
        EXPECT_TRUE(files_in(save_folder(screen)).empty());
        // in debug mode no name is asked: the game starts at once
        screen.send_keys({"n"});
        ASSERT_TRUE(screen.wait_for_text("debug mode. Continue? [yn] (y)")) << screen.text();
        screen.send_keys({"y"});
        fs::path save = wait_for_save(screen);
        EXPECT_TRUE(std::regex_match(save.filename().string(), std::regex("[0-9]+_\\.dvgame"))) << save;
        answer_more(screen);
        save_and_leave(screen);
        screen.send_keys({"l"});
        ASSERT_TRUE(screen.wait_for_text("saved games")) << screen.text();
        EXPECT_NE(line_with(screen, "a - wizard").find("[wizard]"), std::string::npos) << screen.text();
        screen.send_keys({"Escape"});
        ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
    {
        Screen screen({velmoor(), "-X", "-u", "Cy"});
        reach_main_menu(screen);
        screen.send_keys({"n"});
        ASSERT_TRUE(screen.wait_for_text("explore mode. Continue? [yn] (y)")) << screen.text();
        EXPECT_NE(screen.text().find("This game is not eligible for the high score table due to starting in"),
                  std::string::npos)
            << screen.text();
        screen.send_keys({"n"});
        ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
        EXPECT_TRUE(files_in(save_folder(screen)).empty());
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
}

TEST(LocalGames, ANameInAnyScriptIsTypedEditedAndPlayedUnder) {
    SKIP_WITHOUT_TMUX();
    const std::string typed = "J\u00fcrgen \u0141\u00f3d\u017a \u65e5\u672c\u20ac",
                      kept = "\u0141\u00f3d\u017a \u65e5x\u672c";
    Screen screen({velmoor(), "-X", "-@"});
    reach_main_menu(screen);
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("explore mode. Continue?")) << screen.text();
    screen.send_keys({"y"});
    ASSERT_TRUE(screen.wait_for_text("What is your name")) << screen.text();
    screen.send_text(typed);
    ASSERT_TRUE(screen.wait_for_text(typed)) << screen.text();
    // Editing by whole characters: the euro sign goes, then the first word, and a letter lands
    // before the last character, the cursor standing after a double-width one.
    screen.send_keys({"BSpace", "Home"});
    screen.send_keys(std::vector<std::string>(7, "DC"));
    screen.send_keys({"End", "Left"});
    screen.send_text("x");
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
        return s.find(kept) != std::string::npos && s.find("J\u00fcrgen") == std::string::npos;
    })) << screen.text();
    int col = -1, row = -1;
    ASSERT_EQ(std::sscanf(screen.query("#{cursor_x} #{cursor_y}").c_str(), "%d %d", &col, &row), 2);
    EXPECT_EQ(row, testsupport::row_of(screen, kept));
    EXPECT_EQ(col, testsupport::column_of(line_with(screen, kept), kept) + 8) << "seven cells and the x";
    screen.send_keys({"Enter"});
    ASSERT_FALSE(wait_for_save(screen).empty());
    answer_more(screen);
    EXPECT_NE(line_with(screen, kept + ", "), "") << screen.text();
    save_and_leave(screen);
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(LocalGames, TheLoadMenuListsNewestFirstAndAGoneFileIsReported) {
    SKIP_WITHOUT_TMUX();
    Screen screen({velmoor(), "-X", "-@"});
    reach_main_menu(screen);
    for (const char *name : {"Older", "Newer"}) {
        screen.send_keys({"n"});
        ASSERT_TRUE(screen.wait_for_text("explore mode. Continue?")) << screen.text();
        screen.send_keys({"y"});
        ASSERT_TRUE(screen.wait_for_text("What is your name")) << screen.text();
        screen.send_text(name);
        screen.send_keys({"Enter"});
        ASSERT_TRUE(screen.wait_until([&](const std::string &) {
            for (const std::string &f : files_in(save_folder(screen)))
                if (f.find(name) != std::string::npos)
                    return true;
            return false;
        }));
        answer_more(screen);
        save_and_leave(screen);
    }
    screen.send_keys({"l"});
    ASSERT_TRUE(screen.wait_for_text("saved games")) << screen.text();
    std::string first = line_with(screen, "a - "), second = line_with(screen, "b - ");
    EXPECT_NE(first.find("Newer"), std::string::npos) << screen.text();
    EXPECT_NE(second.find("Older"), std::string::npos) << screen.text();
    EXPECT_TRUE(
        std::regex_search(second, std::regex("Older +[A-Z][a-z]{2}-[a-z]{3}-[a-z]{3}-[a-z]{3} +on dungeon "
                                             "level 1 after 1 move +\\[explore\\]")))
        << screen.text();
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();

    // a game someone else is playing is shown, but cannot be chosen
    int held = -1;
    for (const std::string &f : files_in(save_folder(screen)))
        if (f.find("Older") != std::string::npos)
            held = open((save_folder(screen) / f).c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    screen.send_keys({"l"});
    ASSERT_TRUE(screen.wait_for_text("(status unavailable)")) << screen.text();
    EXPECT_NE(line_with(screen, "Older").find("(status unavailable)"), std::string::npos) << screen.text();
    EXPECT_EQ(line_with(screen, "Older").find("b - "), std::string::npos) << screen.text();
    close(held);

    // the chosen game's file goes away while the menu is open
    for (const std::string &f : files_in(save_folder(screen)))
        if (f.find("Newer") != std::string::npos)
            fs::remove(save_folder(screen) / f);
    screen.send_keys({"a"});
    ASSERT_TRUE(screen.wait_for_text("Error: Could not find the save file.")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(LocalGames, TheLoadMenuNamesTheFilesItCouldNotReadAndLeavesThem) {
    SKIP_WITHOUT_TMUX();
    Screen screen({velmoor(), "-X", "-@"});
    reach_main_menu(screen);
    fs::create_directories(save_folder(screen));
    const std::string junk(300, 'j');
    testsupport::write_file(save_folder(screen) / "junk.dvgame", junk);
    ASSERT_EQ(mkfifo((save_folder(screen) / "pipe.dvgame").c_str(), 0600), 0);
    screen.send_keys({"l"});
    ASSERT_TRUE(screen.wait_for_text("could not be read")) << screen.text();
    std::string said = screen.text();
    EXPECT_NE(said.find("No saved games found. 2 game files in"), std::string::npos) << said;
    EXPECT_NE(said.find("junk.dvgame, pipe.dvgame."), std::string::npos) << said;
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
    EXPECT_EQ(testsupport::read_file(save_folder(screen) / "junk.dvgame"), junk);
    EXPECT_TRUE(fs::is_fifo(save_folder(screen) / "pipe.dvgame"));
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(LocalGames, AHangUpInPlayLeavesACompleteSaveThatLoads) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    {
        Screen screen({velmoor(), "-U", user.path().string(), "-@", "-u", "Hup"});
        reach_main_menu(screen);
        screen.send_keys({"n"});
        ASSERT_TRUE(screen.wait_until([&](const std::string &) { return !files_in(user / "save").empty(); }));
        fs::path save = user / "save" / files_in(user / "save")[0];
        std::uintmax_t created = 0;
        ASSERT_TRUE(screen.wait_until([&](const std::string &) {
            std::error_code ec;
            created = fs::file_size(save, ec);
            return created > 256;
        }));
        answer_more(screen);
        command(screen, "s");
        ASSERT_TRUE(screen.wait_until([&](const std::string &) {
            std::error_code ec;
            return fs::file_size(save, ec) > created;
        }));
        screen.hang_up();
        EXPECT_EQ(screen.wait_for_exit(), 1);
    }
    Screen screen({velmoor(), "-U", user.path().string()});
    reach_main_menu(screen);
    screen.send_keys({"l"});
    ASSERT_TRUE(screen.wait_for_text("saved games")) << screen.text();
    EXPECT_TRUE(
        std::regex_search(line_with(screen, "Hup"), std::regex("on dungeon level 1 after 2 moves +│")))
        << screen.text();
    screen.send_keys({"a"});
    ASSERT_TRUE(
        screen.wait_until([](const std::string &s) { return s.find("saved games") == std::string::npos; }));
    answer_more(screen);
    command(screen, "s");
    save_and_leave(screen);
    screen.send_keys({"l"});
    ASSERT_TRUE(screen.wait_for_text("saved games")) << screen.text();
    EXPECT_TRUE(std::regex_search(line_with(screen, "Hup"), std::regex("after 3 moves +│"))) << screen.text();
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(LocalGames, PresetsFromTheCommandLineAndTheOptionsAreRepaired) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    // our engine forbids lawful Scouts
    testsupport::write_file(user / "Velmoor.conf", "align=\"lawful\"\n");
    Screen screen({velmoor(), "-U", user.path().string(), "-p", "scout", "-u", "Tim"});
    reach_main_menu(screen);
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("Incompatible alignment!")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("Shall I pick the rest of your")) << screen.text();
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("Pick the race of your Scout")) << screen.text();
    screen.send_keys({"e"});
    ASSERT_TRUE(screen.wait_for_text("Pick the gender of your elf Scout")) << screen.text();
    screen.send_keys({"m"});
    ASSERT_TRUE(screen.wait_for_text("Pick the alignment of your male elf Scout")) << screen.text();
    EXPECT_EQ(screen.text().find("lawful"), std::string::npos) << screen.text();
    screen.send_keys({"q"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
    EXPECT_TRUE(files_in(user / "save").empty());
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

// ---- the end of a game, the score list and replays ----

bool has(const std::string &screen, const std::string &text) {
    return screen.find(text) != std::string::npos;
}

// Waits for the hero to be drawn at a column: a capture may come in the middle of a redraw.
bool hero_drawn_at(const Screen &screen, int column) {
    return screen.wait_until([&](const std::string &) { return hero_column(screen) == column; },
                             std::chrono::milliseconds(5000));
}

// Waits for the end-of-game screen to be drawn whole: its "--More--" is on the last row.
bool end_screen_drawn(const Screen &screen) {
    return screen.wait_until([&](const std::string &s) {
        std::vector<std::string> lines = screen.lines();
        return has(s, "PEACE") && !lines.empty() && lines.back() == "--More--";
    });
}

// Waits for the score list to be drawn whole, down to the player's entry and its frame.
bool score_list_drawn(const Screen &screen) {
    return screen.wait_until([&](const std::string &s) {
        return has(s, "Top scores:") && has(s, "Hp [max]") && has(s, "Kim-") && has(s, "┘");
    });
}

// How long a key may take to show on a busy machine; a key sent sooner could answer the next
// question (a stone's "--More--", a notice) before it is seen.
constexpr std::chrono::milliseconds key_response{5000};

bool waiting_at_marker(const std::string &s) {
    return (has(s, "--More--") || has(s, "--Tab!--")) && !has(s, "PEACE");
}

// The line that holds the marker, or "".
std::string marker_line(const std::string &s) {
    size_t at = s.find("--More--");
    if (at == std::string::npos)
        at = s.find("--Tab!--");
    if (at == std::string::npos)
        return "";
    size_t begin = s.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return s.substr(begin, s.find('\n', at) - begin);
}

// Past the "--More--" of messages (not the one under the stone), and the "--Tab!--" of a death.
// A capture taken mid-redraw may still show the answered marker; another key sent then would be
// taken as a step of a replay, so the marker must be gone or be another one first.
void past_messages(Screen &screen) {
    for (int i = 0; i < 10 && waiting_at_marker(screen.text()); i++) {
        std::string before = screen.text();
        screen.send_keys({has(before, "--Tab!--") ? "Tab" : "Enter"});
        screen.wait_until(
            [&](const std::string &s) {
                return s != before && (!waiting_at_marker(s) || marker_line(s) != marker_line(before));
            },
            key_response);
    }
}

// The turn on the status lines, or -1.
int turn_shown(const Screen &screen) {
    std::smatch m;
    std::string text = screen.text();
    return std::regex_search(text, m, std::regex(" T:([0-9]+)")) ? std::stoi(m[1].str()) : -1;
}

// One key of play, and past the messages it brings.
void play_key(Screen &screen, const std::string &key) {
    std::string before = screen.text();
    screen.send_keys({key});
    screen.wait_until([&](const std::string &s) { return s != before; }, key_response);
    past_messages(screen);
}

// A step of play in the closet, where every step takes a turn: awaited by the hero's move, or by
// the turn when it fought what stood in the way (the status lines are drawn below the map). The
// hero's column after it.
int step_of_play(Screen &screen, const std::string &key) {
    int column = hero_column(screen), turn = turn_shown(screen);
    screen.send_keys({key});
    EXPECT_TRUE(screen.wait_until([&](const std::string &) {
        int now = hero_column(screen);
        return (now >= 0 && now != column) || turn_shown(screen) > turn;
    })) << screen.text();
    past_messages(screen);
    return hero_column(screen);
}

// Kicks the closet's wall to the west until the stone shows: a quick death in an ordinary, scored
// game.
void kick_until_dead(Screen &screen) {
    for (int i = 0; i < 100 && !has(screen.text(), "PEACE"); i++) {
        screen.send_keys({"C-d"});
        ASSERT_TRUE(screen.wait_until([](const std::string &s) {
            return has(s, "In what direction?") || has(s, "PEACE") || waiting_at_marker(s);
        })) << screen.text();
        past_messages(screen);
        if (has(screen.text(), "PEACE"))
            break;
        if (has(screen.text(), "In what direction?"))
            play_key(screen, "Left");
    }
    ASSERT_TRUE(end_screen_drawn(screen)) << screen.text();
}

// Leaves a game or a replay with the save key, answering its menu when there is one.
// A "--More--" that a monster's late turn brings takes the key, so the key is sent again past it.
void leave_with_save_key(Screen &screen) {
    auto answered = [](const std::string &s) {
        return main_menu_shown(s) || has(s, "Do you want to stop playing?");
    };
    for (int i = 0; i < 5 && !answered(screen.text()); i++) {
        past_messages(screen);
        screen.send_keys({"S"});
        screen.wait_until([&](const std::string &s) { return answered(s) || waiting_at_marker(s); });
    }
    ASSERT_TRUE(answered(screen.text())) << screen.text();
    if (!main_menu_shown(screen.text()))
        screen.send_keys({"y"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
}

// Whether the first character of needle on the screen is drawn in inverse (the menus' headings).
bool shown_inverse(const Screen &screen, const std::string &needle) {
    std::vector<std::string> lines = screen.lines();
    std::vector<std::vector<testsupport::Cell>> cells = screen.cells();
    for (std::size_t row = 0; row < lines.size() && row < cells.size(); row++) {
        std::size_t at = lines[row].find(needle);
        if (at == std::string::npos)
            continue;
        std::size_t column = character_column(lines[row], at);
        return column < cells[row].size() && cells[row][column].reverse;
    }
    return false;
}

// The stone's face between its bars on a screen row, or empty.
std::string trimmed(const std::string &text) {
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string face_of(const Screen &screen, int row) {
    std::vector<std::string> lines = screen.lines();
    if (row >= static_cast<int>(lines.size()) || lines[row].size() < 38)
        return "";
    return lines[row].substr(19, 18);
}

TEST(LocalGames, WithoutItsTileSetTheMapShowsTheTamePetAsItsLetter) {
    SKIP_WITHOUT_TMUX();
    ClosetLevel data;
    testsupport::TempDir user;
    testsupport::write_file(user / "curses.conf", "networkmotd=\"off\"\ntileset=\"nosuch\"\n");
    Screen screen({velmoor(), "-U", user.path().string(), "-u", "Kim", "-@"}, data.options());
    ASSERT_TRUE(screen.wait_for_text("could not open tileset file")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
    screen.send_keys({"n"});
    // the pet comes beside the hero on the closet's first row, east of the stairs
    ASSERT_TRUE(screen.wait_until([](const std::string &s) { return has(s, "|@d."); })) << screen.text();
    EXPECT_FALSE(has(screen.text(), "@0")) << screen.text();
}

TEST(EndOfGame, ADeathShowsTheStoneAndTheScoreListAndTheReplayStepsBothWaysToItsEnd) {
    SKIP_WITHOUT_TMUX();
    ClosetLevel data;
    Screen screen({velmoor(), "-u", "Kim", "-@"}, data.options());
    reach_main_menu(screen);

    // nothing to replay and no scores yet
    screen.send_keys({"v"});
    ASSERT_TRUE(screen.wait_for_text("There are no completed games to replay.")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("There are no saved games to replay.")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
    screen.send_keys({"s"});
    ASSERT_TRUE(screen.wait_for_text("There are no scores to show.")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();

    // two steps east and back, then saved: a current game, and no finished one
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &) { return hero_column(screen) >= 0; }))
        << screen.text();
    past_messages(screen);
    // the pet or a monster the level brings in may stand in the way: a step then fights it and
    // the hero stays, so the columns after each step are kept for the replay to show again
    int start = hero_column(screen);
    std::vector<int> path;
    for (auto [key, to] : {std::pair{"l", start + 2}, {"h", start}})
        for (int i = 0; i < 6 && hero_column(screen) != to; i++)
            path.push_back(step_of_play(screen, key));
    ASSERT_TRUE(hero_drawn_at(screen, start)) << screen.text();
    ASSERT_GE(path.size(), 2u);
    leave_with_save_key(screen);
    screen.send_keys({"v"});
    ASSERT_TRUE(screen.wait_for_text("There are no completed games to replay.")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("Pick a current game to view")) << screen.text();
    EXPECT_FALSE(has(screen.text(), "View completed games instead")) << screen.text();
    EXPECT_TRUE(has(screen.text(), "a - Kim")) << screen.text();
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();

    // the game goes on to its end under the stone
    screen.send_keys({"l"});
    ASSERT_TRUE(screen.wait_for_text("saved games")) << screen.text();
    screen.send_keys({"a"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
        return !has(s, "saved games") && hero_column(screen) >= 0;
    })) << screen.text();
    kick_until_dead(screen);
    for (int row : {3, 4, 5})
        EXPECT_EQ(screen.lines()[row].find_first_not_of(' '), static_cast<std::size_t>(24 - row))
            << screen.text();
    EXPECT_EQ(screen.lines()[3].substr(26, 4), "REST") << screen.text();
    EXPECT_EQ(screen.lines()[5].substr(25, 5), "PEACE") << screen.text();
    EXPECT_EQ(face_of(screen, 7), "       Kim        ") << screen.text();
    EXPECT_EQ(face_of(screen, 8), "       0 Au       ") << screen.text();
    // the wall's kick is the usual death, but a monster the level brings in now and then may come
    // first (an unseeded game, so that it counts for the score list): the same cause on every page
    std::string killed_by = trimmed(face_of(screen, 9)) + " " + trimmed(face_of(screen, 10));
    EXPECT_TRUE(killed_by == "killed by kicking a wall" ||
                std::regex_match(killed_by, std::regex("killed by an? [a-z ]+")))
        << screen.text();
    std::string killed_by_start = killed_by.substr(0, killed_by.find(' ', 10));
    EXPECT_TRUE(std::regex_match(screen.lines()[18], std::regex("Goodbye Kim the [A-Za-z ]+\\.\\.\\.")))
        << screen.text();
    EXPECT_EQ(screen.lines()[23], "--More--") << screen.text();

    // the score list follows, with the game's entry
    screen.send_keys({"Enter"});
    ASSERT_TRUE(score_list_drawn(screen)) << screen.text();
    EXPECT_TRUE(has(screen.text(), " No     Points   Name" + std::string(45, ' ') + " Hp [max] "))
        << screen.text();
    std::string entry = line_with(screen, "Kim-");
    EXPECT_TRUE(std::regex_search(
        entry, std::regex("│    1 +[0-9]+  Kim-[A-Z][a-z]{2}-[a-z]{3}-[a-z]{3}-[a-z]{3} " + killed_by_start)))
        << screen.text();
    EXPECT_TRUE(shown_inverse(screen, "Kim-")) << "the player's own entry stands out";
    EXPECT_TRUE(shown_inverse(screen, "Points")) << "and so does the column heading";
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
    EXPECT_TRUE(files_in(save_folder(screen)).empty());
    ASSERT_EQ(files_in(log_folder(screen)).size(), 1u);

    // the same list from the main menu
    screen.send_keys({"s"});
    ASSERT_TRUE(score_list_drawn(screen)) << screen.text();
    EXPECT_TRUE(has(line_with(screen, "Kim-"), killed_by_start)) << screen.text();
    EXPECT_FALSE(shown_inverse(screen, "Kim-")) << "no player to stand out";
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();

    // the finished game replayed: forward, back, forward to the stone and past the end
    screen.send_keys({"v"});
    ASSERT_TRUE(screen.wait_for_text("Pick a completed game to view")) << screen.text();
    EXPECT_TRUE(has(screen.text(), "! - View current games instead")) << screen.text();
    EXPECT_TRUE(has(line_with(screen, "a - Kim"), killed_by)) << screen.text();
    screen.send_keys({"a"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
        return !has(s, "Pick a") && hero_column(screen) >= 0;
    })) << screen.text();
    EXPECT_TRUE(hero_drawn_at(screen, start)) << screen.text();
    // without the hint window, the message line tells how to step from the first screen on: after
    // the greeting, which leaves no room beside it
    const std::string step_keys = "Replay: h back, l on, S leaves";
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
        return waiting_at_marker(s) || has(s, step_keys);
    })) << screen.text();
    past_messages(screen);
    EXPECT_TRUE(screen.wait_for_text(step_keys)) << screen.text();
    play_key(screen, "l");
    EXPECT_TRUE(hero_drawn_at(screen, path[0])) << screen.text();
    // and beside the step's message
    EXPECT_TRUE(screen.wait_for_text(step_keys)) << screen.text();
    play_key(screen, "l");
    EXPECT_TRUE(hero_drawn_at(screen, path[1])) << screen.text();
    // a step back, where the record's first steps were moves (a step back over a fight shows
    // what the fight left, which this screen cannot tell from a step not yet taken)
    if (path[0] == start + 1 && path[1] == start + 2) {
        play_key(screen, "h");
        EXPECT_TRUE(hero_drawn_at(screen, path[0])) << screen.text();
    }
    // a count runs on through the kicks' messages without a wait at any of them
    int before_count = turn_shown(screen);
    screen.send_keys({"5", "l"});
    EXPECT_TRUE(screen.wait_until([&](const std::string &s) {
        return turn_shown(screen) >= before_count + 4 && !waiting_at_marker(s);
    })) << screen.text();
    for (int i = 0; i < 200 && !has(screen.text(), "PEACE"); i++)
        play_key(screen, "l");
    ASSERT_TRUE(end_screen_drawn(screen)) << screen.text();
    EXPECT_EQ(face_of(screen, 7), "       Kim        ") << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) { return !has(s, "PEACE"); })) << screen.text();
    ASSERT_TRUE(screen.wait_until([&](const std::string &) { return hero_column(screen) >= 0; }))
        << screen.text();
    int end = hero_column(screen);
    // the end record takes a step and changes nothing on the screen, so there is nothing to wait
    // for before the step after it, which ends the replay: the client then plays it again from
    // its start up to the end, a while on a busy machine, and a further key would pass the end
    // once more
    screen.send_keys({"l", "l"});
    ASSERT_TRUE(screen.wait_for_text("That was the end of the replay.")) << screen.text();
    // and it stays at the end, without the stone again
    EXPECT_FALSE(has(screen.text(), "PEACE")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
        return !has(s, "end of the replay") && hero_column(screen) == end;
    })) << screen.text();
    // the save key leaves a replay at once: there is nothing to save or abandon
    past_messages(screen);
    screen.send_keys({"S"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
    // a replay changes nothing: no new score, the file where it was
    EXPECT_EQ(files_in(log_folder(screen)).size(), 1u);
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(EndOfGame, WhereTheRecordOfTheGameWentIsReadBeforeTheStone) {
    SKIP_WITHOUT_TMUX();
    ClosetLevel data;
    Screen screen({velmoor(), "-u", "Kim", "-@"}, data.options());
    reach_main_menu(screen);
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &) { return hero_column(screen) >= 0; }))
        << screen.text();
    past_messages(screen);
    // the message line at every wait on the way to the stone, read as the player reads it
    std::string read;
    for (int i = 0; i < 200 && !has(screen.text(), "PEACE"); i++) {
        std::string before = screen.text();
        if (waiting_at_marker(before)) {
            read += " " + screen.lines()[0];
            screen.send_keys({has(before, "--Tab!--") ? "Tab" : "Enter"});
        } else if (has(before, "In what direction?")) {
            screen.send_keys({"Left"});
        } else {
            screen.send_keys({"C-d"});
        }
        screen.wait_until([&](const std::string &s) { return s != before; }, key_response);
    }
    ASSERT_TRUE(end_screen_drawn(screen)) << screen.text();
    fs::path folder = screen.home() / ".local/share/velmoor/dumps";
    std::vector<std::string> dumps = files_in(folder);
    ASSERT_EQ(dumps.size(), 1u);
    // a long path goes on over the next wait: read without the markers and the line ends
    std::string joined = std::regex_replace(read, std::regex("--More--|--Tab!--| "), "");
    EXPECT_TRUE(has(joined, "Arecordofthisgamewaswrittento" + (folder / dumps[0]).string() + ".")) << read;
}

// The screen lines that hold text.
int lines_with(const Screen &screen, const std::string &needle) {
    std::vector<std::string> lines = screen.lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return has(l, needle); }));
}

// Killed with the terminal closed while the end of a game is on the screen: loading the game
// afterwards finishes that end (its one score shown, the file moved to the finished games)
// instead of leaving it in the load menu for good.
TEST(EndOfGame, AClientKilledAtTheEndFinishesTheGameWhenItIsLoaded) {
    SKIP_WITHOUT_TMUX();
    struct Moment {
        const char *what;
        int enters; // keys past the stone before the kill
        const char *shown;
    } moments[] = {{"at the stone", 0, "PEACE"}, {"at the score list", 1, "Top scores:"}};
    for (const Moment &m : moments) {
        SCOPED_TRACE(m.what);
        ClosetLevel data;
        Screen first({velmoor(), "-@", "-u", "Kim"}, data.options());
        reach_main_menu(first);
        first.send_keys({"n"});
        ASSERT_FALSE(wait_for_save(first).empty()) << first.text();
        past_messages(first);
        kick_until_dead(first);
        for (int i = 0; i < m.enters; i++)
            first.send_keys({"Enter"});
        ASSERT_TRUE(first.wait_for_text(m.shown)) << first.text();
        EXPECT_TRUE(first.signal_program(SIGKILL));
        first.hang_up();

        testsupport::ScreenOptions same_home = data.options();
        same_home.env.push_back({"HOME", first.home().string()});
        Screen screen({velmoor()}, same_home);
        reach_main_menu(screen);
        screen.send_keys({"l"});
        ASSERT_TRUE(screen.wait_for_text("saved games")) << screen.text();
        screen.send_keys({"a"});
        ASSERT_TRUE(screen.wait_for_text("That game is already over.")) << screen.text();
        screen.send_keys({"Enter"});
        ASSERT_TRUE(score_list_drawn(screen)) << screen.text();
        EXPECT_EQ(lines_with(screen, "Kim-"), 1) << screen.text();
        screen.send_keys({"Enter"});
        ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
        EXPECT_TRUE(files_in(save_folder(first)).empty());
        EXPECT_EQ(files_in(log_folder(first)).size(), 1u);
        screen.send_keys({"l"});
        ASSERT_TRUE(screen.wait_for_text("No saved games found.")) << screen.text();
        screen.send_keys({"Enter"});
        ASSERT_TRUE(screen.wait_until([](const std::string &s) {
            return main_menu_shown(s) && !has(s, "No saved games");
        })) << screen.text();
        screen.send_keys({"s"});
        ASSERT_TRUE(score_list_drawn(screen)) << screen.text();
        EXPECT_EQ(lines_with(screen, "Kim-"), 1) << screen.text();
        screen.send_keys({"Enter"});
        ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
}

// A game that ends without a score list to show (here the score file is a pipe) says so on a
// cleared screen, not over the dead game's map.
TEST(EndOfGame, NoScoreListToShowIsToldWithoutTheGameBehind) {
    SKIP_WITHOUT_TMUX();
    ClosetLevel data;
    testsupport::TempDir home;
    fs::path scores = home / ".local/share/velmoor/score";
    fs::create_directories(scores);
    ASSERT_EQ(mkfifo((scores / "record").c_str(), 0600), 0);
    testsupport::ScreenOptions options = data.options();
    options.env.push_back({"HOME", home.path().string()});
    Screen screen({velmoor(), "-@", "-u", "Kim"}, options);
    reach_main_menu(screen);
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &) { return hero_column(screen) >= 0; }))
        << screen.text();
    past_messages(screen);
    kick_until_dead(screen);
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("There are no scores to show.")) << screen.text();
    EXPECT_EQ(hero_column(screen), -1) << screen.text();
    EXPECT_FALSE(has(screen.text(), "Dlvl:")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until(main_menu_shown)) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

} // namespace
