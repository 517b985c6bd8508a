// The keys of a game as a person uses them: walking with direction keys and counts, travel by a
// click on the map, the extended-command prompt with its completion and list, and key help.
#include "testsupport/game.h"
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using testsupport::Screen;
using testsupport::words_of;

// A game of a random character without a pet, from a fixed seed, started from the command line in
// a scratch user folder.
struct Game {
    // Must come before screen: the folder has to exist when start() writes into it, and as members
    // are destroyed in reverse order the screen goes before the folder does.
    testsupport::TempDir user;
    Screen screen;
    explicit Game(const std::string &tileset = "textascii") : screen(start(user, tileset)) {}
    static Screen start(testsupport::TempDir &user, const std::string &tileset) {
        // Both files are written before the program starts, since it takes the tile set and the
        // seed from them.
        testsupport::write_file(user / "curses.conf", "networkmotd=\"off\"\ntileset=\"" + tileset + "\"\n");
        testsupport::write_file(user / "Velmoor.conf", "pet=\"false\"\nseed=\"4711\"\n");
        return Screen(
            {testsupport::build_program("velmoor").string(), "-U", user.path().string(), "-@", "-u", "Kim"});
    }
};

// Gives "" for a place outside the screen, so callers may ask for neighbours at the edge without
// checking first. "" equals neither the floor nor a monster. The column is checked against its own
// row, as rows can differ in length.
std::string cell_at(const Screen &screen, int row, int col) {
    auto cells = screen.cells();
    if (row < 0 || row >= static_cast<int>(cells.size()) || col < 0 ||
        col >= static_cast<int>(cells[static_cast<size_t>(row)].size()))
        return "";
    return cells[static_cast<size_t>(row)][static_cast<size_t>(col)].text;
}

// Counted from 0, as the cells are; -1 means that no place is known.
struct spot {
    int row = -1, col = -1;
};

// The player: the cursor stands on it while a command is awaited.
spot player_at(const Screen &screen) {
    spot at;
    screen.wait_until([&](const std::string &) {
        // The query answers with x first, so the column is read before the row. While the screen
        // is being redrawn the cursor can stand elsewhere, hence the polling until an "@" lies
        // under it.
        return std::sscanf(screen.query("#{cursor_x} #{cursor_y}").c_str(), "%d %d", &at.col, &at.row) == 2 &&
               cell_at(screen, at.row, at.col) == "@";
    });
    return at;
}

// Goes from the main menu to the first command. Each key is sent after its prompt has appeared,
// because a key sent too early could be taken by the screen before it. The function returns void
// since the ASSERT macros need that.
void start_playing(Game &g) {
    ASSERT_TRUE(g.screen.wait_for_text("n - new game")) << g.screen.text();
    g.screen.send_keys({"n"});
    ASSERT_TRUE(g.screen.wait_for_text("not eligible for the high score table")) << g.screen.text();
    g.screen.send_keys({"y"});
    ASSERT_TRUE(testsupport::past_more(g.screen)) << g.screen.text();
    ASSERT_TRUE(g.screen.wait_for_text("@")) << g.screen.text();
}

// Expects the game to be waiting for a command, with no menu or question open. Saving leads back
// to the main menu, and leaving from there must end the program with status 0.
void save_and_quit(Game &g) {
    g.screen.send_keys({"S"});
    ASSERT_TRUE(g.screen.wait_for_text("Do you want to stop playing?")) << g.screen.text();
    g.screen.send_keys({"y"});
    ASSERT_TRUE(g.screen.wait_for_text("n - new game")) << g.screen.text();
    g.screen.send_keys({"q"});
    EXPECT_EQ(g.screen.wait_for_exit(), 0);
}

// Takes a single ASCII letter for a monster. Symbols of several bytes and empty cells fail the
// size test, and the cast is needed because isalpha must not be given a negative char.
bool is_monster(const std::string &t) {
    return t.size() == 1 && std::isalpha(static_cast<unsigned char>(t[0]));
}

// dx grows to the right and dy downwards, as columns and rows do, so north is dy -1.
struct direction {
    const char *key;
    int dx, dy;
};
const direction directions[] = {{"h", -1, 0},  {"j", 0, 1},  {"k", 0, -1}, {"l", 1, 0},
                                {"y", -1, -1}, {"u", 1, -1}, {"b", -1, 1}, {"n", 1, 1}};

// A direction with steps free floor squares in a row, away from monsters.
const direction *open_direction(const Screen &screen, spot from, int steps) {
    // Returns the first direction in table order that fits, or nullptr. From row 10, column 20
    // with two steps, 'l' needs "." at columns 21 and 22 and no letter in rows 9 to 11, columns 20
    // to 23. The floor is "." in the textascii set, so the search relies on that set.
    for (const direction &d : directions) {
        bool open = true;
        for (int i = 1; i <= steps && open; i++) {
            int r = from.row + d.dy * i, c = from.col + d.dx * i;
            open = cell_at(screen, r, c) == ".";
            for (int ny = -1; ny <= 1 && open; ny++)
                for (int nx = -1; nx <= 1 && open; nx++)
                    open = !is_monster(cell_at(screen, r + ny, c + nx));
        }
        if (open)
            return &d;
    }
    return nullptr;
}

TEST(GameKeys, AShrunkenTerminalTakesNoCommandUntilItIsLargeEnough) {
    // Stands before the game is created, so that nothing is built or started where tmux is
    // lacking.
    SKIP_WITHOUT_TMUX();
    Game g;
    start_playing(g);
    spot before = player_at(g.screen);
    // The picture before the terminal shrinks, compared with the one after it has grown again.
    std::vector<std::string> game = g.screen.lines();
    g.screen.resize(70, 20);
    ASSERT_TRUE(g.screen.wait_for_text("Current size: (70, 20)")) << g.screen.text();
    EXPECT_NE(g.screen.lines()[0].find("Your terminal is too small for Velmoor."), std::string::npos);
    g.screen.send_keys({"l", "l", "2", "0", "s", "i"}); // taken blind, these would move, wait, open
    // One column short of the 80 needed: the notice has to stay and show the new size, not give
    // way at the first change.
    g.screen.resize(79, 24);
    ASSERT_TRUE(g.screen.wait_for_text("Current size: (79, 24)")) << "still too narrow\n" << g.screen.text();
    g.screen.resize(80, 24);
    // The map and the status lines come back as they were (the message line is laid out again).
    auto below_messages = [](std::vector<std::string> lines) {
        // Drops the message line from both pictures, as it may differ without any move having been
        // made.
        lines.erase(lines.begin());
        return lines;
    };
    ASSERT_TRUE(g.screen.wait_until([&](const std::string &) {
        return below_messages(g.screen.lines()) == below_messages(game);
    })) << g.screen.text();
    // If the two "l" had been kept and run later, the player would now stand elsewhere or the map
    // would have changed.
    spot after = player_at(g.screen);
    EXPECT_EQ(after.row, before.row);
    EXPECT_EQ(after.col, before.col);
    save_and_quit(g);
}

TEST(GameKeys, QuittingAtTheTooSmallNoticeKeepsTheGame) {
    SKIP_WITHOUT_TMUX();
    Game g;
    start_playing(g);
    g.screen.resize(70, 20);
    ASSERT_TRUE(g.screen.wait_for_text("press 'q' to quit")) << g.screen.text();
    g.screen.send_keys({"q"});
    // Leaving at the notice ends with status 1, unlike the 0 of a normal end from the main menu.
    EXPECT_EQ(g.screen.wait_for_exit(), 1);
    std::error_code ec;
    // With the error code a missing folder becomes a failed check below instead of an exception.
    auto saves = std::filesystem::directory_iterator(g.user / "save", ec);
    EXPECT_FALSE(ec) << ec.message();
    // An iterator equal to the end one would mean an empty folder.
    EXPECT_NE(saves, std::filesystem::directory_iterator()) << "the game was saved, as at a hang-up";
}

TEST(GameKeys, WalkWithKeysAndCountsAndTravelByClick) {
    SKIP_WITHOUT_TMUX();
    Game g;
    start_playing(g);
    spot start = player_at(g.screen);
    ASSERT_GE(start.row, 0) << g.screen.text();

    // Two free squares, to match the count typed below; a monster close by could interrupt the
    // walk.
    const direction *d = open_direction(g.screen, start, 2);
    ASSERT_NE(d, nullptr) << g.screen.text();
    g.screen.send_keys({"2"});
    // The count has to be shown before the direction is sent, which proves that "2" was taken as a
    // number and not as a command.
    ASSERT_TRUE(g.screen.wait_for_text("Count: 2")) << g.screen.text();
    g.screen.send_keys({d->key});
    // From row 10, column 20 the key 'u' (dx 1, dy -1) leads to row 8, column 22.
    spot two = {start.row + 2 * d->dy, start.col + 2 * d->dx};
    ASSERT_TRUE(g.screen.wait_until([&](const std::string &) {
        return cell_at(g.screen, two.row, two.col) == "@";
    })) << d->key
        << "\n"
        << g.screen.text();

    // A left click on the square the walk began on travels back there.
    g.screen.click(start.row, start.col);
    ASSERT_TRUE(g.screen.wait_until([&](const std::string &) {
        return cell_at(g.screen, start.row, start.col) == "@";
    })) << g.screen.text();

    // A key bound to nothing says so, and the next key is a command again.
    g.screen.send_keys({"x"});
    // The saving that follows is the proof that the refused key left no half-typed command behind.
    ASSERT_TRUE(g.screen.wait_for_text("Bad command: 'x'.")) << g.screen.text();
    save_and_quit(g);
}

TEST(GameKeys, TheExtendedCommandPromptCompletesAndLists) {
    SKIP_WITHOUT_TMUX();
    Game g;
    start_playing(g);
    g.screen.send_keys({"#"});
    ASSERT_TRUE(g.screen.wait_for_text("extended command: (? for help)")) << g.screen.text();
    // send_text types the characters as they are, while send_keys takes key names such as "Enter".
    g.screen.send_text("?");
    g.screen.send_keys({"Enter"});
    ASSERT_TRUE(g.screen.wait_for_text("Extended Commands List")) << g.screen.text();
    EXPECT_TRUE(g.screen.wait_for_text("- tell where the way down lies.")) << g.screen.text();
    EXPECT_TRUE(g.screen.wait_for_text("- get this list of extended commands.")) << g.screen.text();
    // Checked after the waits above, when the list is surely drawn; on an unfinished screen a
    // missing word would prove nothing.
    EXPECT_EQ(g.screen.text().find("wizport"), std::string::npos) << "debug commands only in debug mode";
    g.screen.send_keys({"Escape"});
    // Back at the prompt: "at" completes to the one command it starts.
    ASSERT_TRUE(g.screen.wait_until([](const std::string &s) {
        // Both conditions are needed: the list must be gone and the prompt back, since Escape here
        // closes the list alone and the typing goes on in the same prompt.
        return s.find("Extended Commands List") == std::string::npos &&
               s.find("extended command: (? for help)") != std::string::npos;
    })) << g.screen.text();
    g.screen.send_text("a");
    g.screen.send_text("t");
    ASSERT_TRUE(g.screen.wait_for_text("attributes")) << g.screen.text();
    // Leaves the prompt without running the completed command.
    g.screen.send_keys({"Escape"});
    ASSERT_TRUE(g.screen.wait_until([](const std::string &s) {
        return s.find("extended command:") == std::string::npos;
    })) << g.screen.text();

    // Client commands and unknown names are refused.
    g.screen.send_keys({"#"});
    ASSERT_TRUE(g.screen.wait_for_text("extended command: (? for help)")) << g.screen.text();
    g.screen.send_text("zzz");
    g.screen.send_keys({"Enter"});
    ASSERT_TRUE(g.screen.wait_for_text("zzz: unknown extended command.")) << g.screen.text();
    // Closes the message. The wait after it keeps the next "#" from being taken as the key that
    // closes it.
    g.screen.send_keys({"Enter"});
    ASSERT_TRUE(g.screen.wait_until([](const std::string &s) {
        return s.find("unknown extended command") == std::string::npos;
    })) << g.screen.text();

    // A slip of the keys names the command it could mean.
    g.screen.send_keys({"#"});
    ASSERT_TRUE(g.screen.wait_for_text("extended command: (? for help)")) << g.screen.text();
    // One "t" short of attributes. The prompt names the likely command but does not run it.
    g.screen.send_text("atributes");
    g.screen.send_keys({"Enter"});
    ASSERT_TRUE(g.screen.wait_for_text("atributes could mean attributes.")) << g.screen.text();
    g.screen.send_keys({"Enter"});
    ASSERT_TRUE(g.screen.wait_until([](const std::string &s) {
        return s.find("could mean") == std::string::npos;
    })) << g.screen.text();
    save_and_quit(g);
}

TEST(GameKeys, KeyHelpNamesTheCommandOfAKeyAndListsThemAll) {
    SKIP_WITHOUT_TMUX();
    Game g;
    start_playing(g);
    struct Case {
        const char *key, *answer;
    };
    // "C-p" is the name tmux has for Ctrl-P, which the game shows as ^P. The last case is a key
    // without a command, for which the answer has another form.
    const Case cases[] = {
        {"s", "'s': search - search for traps around you"},
        {"L", "'L': run_east - go east until you run into something"},
        {"C-p", "'^P': prevmsg - list previously displayed messages"},
        {"x", "'x' is not bound to any command."},
    };
    for (const Case &c : cases) {
        g.screen.send_keys({"&"});
        ASSERT_TRUE(g.screen.wait_for_text("What command?")) << g.screen.text();
        g.screen.send_keys({c.key});
        ASSERT_TRUE(g.screen.wait_for_text(c.answer)) << g.screen.text();
        g.screen.send_keys({"Enter"});
        // The answer must leave the screen before the next round, or the next "&" could be taken
        // as the key that closes it.
        ASSERT_TRUE(g.screen.wait_until([&](const std::string &s) {
            return s.find(c.answer) == std::string::npos;
        })) << g.screen.text();
    }

    g.screen.send_keys({"?"});
    ASSERT_TRUE(g.screen.wait_for_text("Help topics:")) << g.screen.text();
    EXPECT_TRUE(g.screen.wait_for_text("list of game commands")) << g.screen.text();
    EXPECT_TRUE(g.screen.wait_for_text("rest one move")) << "the engine's help commands follow";
    g.screen.send_keys({"a"});
    // The help entry opens the same list of bindings that the key editor uses, as its title shows.
    ASSERT_TRUE(g.screen.wait_for_text("Rebind keys: All commands")) << g.screen.text();
    EXPECT_TRUE(g.screen.wait_for_text("UI Command")) << g.screen.text();
    std::string list = g.screen.text();
    EXPECT_NE(list.find("extcommand"), std::string::npos) << list;
    EXPECT_NE(list.find("#"), std::string::npos) << list;
    g.screen.send_keys({"Escape"});
    // A single Escape has to close both the list and the help menu under it, so that the game
    // awaits a command again for the saving.
    ASSERT_TRUE(g.screen.wait_until([](const std::string &s) {
        return s.find("Rebind keys") == std::string::npos && s.find("Help topics") == std::string::npos;
    })) << g.screen.text();
    save_and_quit(g);
}

TEST(GameKeys, LongLinesOfTheCharacterAndTheKeyListWrapAt80Columns) {
    SKIP_WITHOUT_TMUX();
    Game g;
    start_playing(g);
    g.screen.send_keys({"C-x"});
    ASSERT_TRUE(g.screen.wait_for_text("Your character")) << g.screen.text();
    // Searches the words of the screen joined by single spaces, so the sentence matches wherever
    // the line was broken. Looking for it in the raw text would fail at the wrap.
    EXPECT_TRUE(std::regex_search(words_of(g.screen.text()),
                                  std::regex("Strength \\d+, dexterity \\d+, constitution \\d+, intelligence "
                                             "\\d+, wisdom \\d+, charisma \\d+\\.")))
        << g.screen.text();
    g.screen.send_keys({"Escape"});
    ASSERT_TRUE(g.screen.wait_until(
        [](const std::string &s) { return s.find("Your character") == std::string::npos; }));

    g.screen.send_keys({"?"});
    ASSERT_TRUE(g.screen.wait_for_text("Help topics:")) << g.screen.text();
    g.screen.send_keys({"a"});
    ASSERT_TRUE(g.screen.wait_for_text("UI Command")) << g.screen.text();
    // The digits 1 to 9 all belong to one command, which makes this entry long enough to wrap; the
    // joined words show that no key was lost at the break.
    EXPECT_NE(words_of(g.screen.text())
                  .find("repeatcount enter a number of turns to perform a command 1 2 3 4 5 6 7 8 9"),
              std::string::npos)
        << g.screen.text();
    // The end of the list: the directions, and no debug commands in a game that cannot use them.
    g.screen.send_keys({"End"});
    // Waits for a command from the end of the list, so the absence checks below look at the last
    // page and not at the one before the jump.
    ASSERT_TRUE(g.screen.wait_for_text("south_east")) << g.screen.text();
    EXPECT_EQ(g.screen.text().find("Debug Command"), std::string::npos) << g.screen.text();
    EXPECT_EQ(g.screen.text().find("wizmap"), std::string::npos) << g.screen.text();
    g.screen.send_keys({"Escape"});
    ASSERT_TRUE(
        g.screen.wait_until([](const std::string &s) { return s.find("Rebind keys") == std::string::npos; }));
    save_and_quit(g);
}

TEST(GameKeys, SymbolsAreExplainedAsTheTileSetDrawsThem) {
    SKIP_WITHOUT_TMUX();
    // The same floor is a middle dot in one tile set and a full stop in the other, so the answer
    // must follow the set in use and not a fixed table of symbols.
    struct Case {
        const char *tileset, *symbol, *answer;
    } cases[] = {
        {"textunicode", "\u00b7", "The symbol \u00b7 stands for: the floor of a room"},
        {"textunicode", "<", "The symbol < stands for: staircase up"},
        {"textunicode", "%", "The symbol % stands for: food"},
        {"textascii", ".", "The symbol . stands for: the floor of a room"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tileset) + " " + c.symbol);
        // A new game for each case, because the tile set is chosen in curses.conf at the start.
        Game g(c.tileset);
        start_playing(g);
        g.screen.send_keys({"/"});
        ASSERT_TRUE(g.screen.wait_for_text("What symbol do you want explained?")) << g.screen.text();
        // Sent as text since the middle dot is a character and not a key name. The question takes
        // one character and needs no Enter.
        g.screen.send_text(c.symbol);
        ASSERT_TRUE(g.screen.wait_for_text(c.answer)) << g.screen.text();
        save_and_quit(g);
    }
}

TEST(GameKeys, AfterLoadingTheHistoryHoldsTheEarlierMessages) {
    SKIP_WITHOUT_TMUX();
    Game g;
    start_playing(g);
    // Looking at the floor leaves a message that is easy to recognise, and it must still be in the
    // history after saving and loading.
    g.screen.send_keys({":"});
    ASSERT_TRUE(g.screen.wait_for_text("You see no objects here.")) << g.screen.text();
    g.screen.send_keys({"S"});
    ASSERT_TRUE(g.screen.wait_for_text("Do you want to stop playing?")) << g.screen.text();
    g.screen.send_keys({"y"});
    ASSERT_TRUE(g.screen.wait_for_text("l - load game")) << g.screen.text();
    g.screen.send_keys({"l"});
    ASSERT_TRUE(g.screen.wait_for_text("saved games")) << g.screen.text();
    // The scratch folder holds just the one saved game, so it is the first entry.
    g.screen.send_keys({"a"});
    ASSERT_TRUE(g.screen.wait_for_text("welcome back")) << g.screen.text();
    // The greeting may leave a --More-- open, which would swallow the Ctrl-P sent next.
    ASSERT_TRUE(testsupport::past_more(g.screen)) << g.screen.text();
    g.screen.send_keys({"C-p"});
    ASSERT_TRUE(g.screen.wait_for_text("Previous messages")) << g.screen.text();
    EXPECT_TRUE(g.screen.wait_for_text("You see no objects here.")) << "from before the save\n"
                                                                    << g.screen.text();
    // and the greeting that began the game, before the one that began this session
    std::string history = testsupport::words_of(g.screen.text());
    std::size_t first_greeting = history.find(", welcome to Velmoor!");
    EXPECT_NE(first_greeting, std::string::npos) << history;
    // The history runs from old to new, so a smaller offset means an earlier message. The greeting
    // of the loaded session comes after the look at the floor; one found before it must date from
    // the start of the game.
    EXPECT_LT(first_greeting, history.find("You see no objects here.")) << history;
    g.screen.send_keys({"Escape"});
    ASSERT_TRUE(g.screen.wait_until(
        [](const std::string &s) { return s.find("Previous messages") == std::string::npos; }));
    save_and_quit(g);
}

TEST(GameKeys, TheMainMenuKeyWorksInsideTheEnginesQuestions) {
    SKIP_WITHOUT_TMUX();
    Game g;
    start_playing(g);
    g.screen.send_keys({"#"});
    ASSERT_TRUE(g.screen.wait_for_text("extended command: (? for help)")) << g.screen.text();
    g.screen.send_text("quit");
    g.screen.send_keys({"Enter"});
    // The question has to be open before Ctrl-C is sent, as the test is about a menu opened while
    // the engine waits for an answer.
    ASSERT_TRUE(g.screen.wait_for_text("Really quit?")) << g.screen.text();
    // Ctrl-C is the main menu's other key; inside a question the menu leaves out the commands.
    g.screen.send_keys({"C-c"});
    ASSERT_TRUE(g.screen.wait_for_text("Main menu")) << g.screen.text();
    std::string menu = g.screen.text();
    EXPECT_NE(menu.find("save or abandon the game"), std::string::npos) << menu;
    // The inventory is a command of the game, and none can be run while a question is pending.
    EXPECT_EQ(menu.find("show your inventory"), std::string::npos) << menu;
    g.screen.send_keys({"Escape"});
    // Closing the menu must lead back to the same question, neither answered nor cancelled by the
    // Escape.
    ASSERT_TRUE(g.screen.wait_until([](const std::string &s) {
        return s.find("Main menu") == std::string::npos && s.find("Really quit?") != std::string::npos;
    })) << g.screen.text();
    // Declines, so the game goes on and can be saved in the usual way.
    g.screen.send_keys({"n"});
    ASSERT_TRUE(g.screen.wait_until([](const std::string &s) {
        return s.find("Really quit?") == std::string::npos;
    })) << g.screen.text();
    save_and_quit(g);
}

} // namespace
