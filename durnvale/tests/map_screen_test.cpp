// The map window on a real terminal: a fixed level drawn through the shipped text tile sets, and
// picking a position on it with keys and with the mouse, as a person does.
#include "testsupport/game.h"
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::Screen;

std::vector<std::string> map_args(std::vector<std::string> args = {}) {
    args.insert(args.begin(), testsupport::test_program("velmoor-map").string());
    return args;
}

struct origin {
    int row = -1, col = -1;
};

// Where the map window starts, as the driver tells it, once the level is drawn (drawn is on the
// screen).
origin wait_for_map(const Screen &screen, const std::string &drawn = "#####") {
    origin o;
    screen.wait_until([&](const std::string &text) {
        size_t at = text.find("map at ");
        return at != std::string::npos &&
               std::sscanf(text.c_str() + at, "map at %d %d", &o.row, &o.col) == 2 &&
               text.find(drawn) != std::string::npos;
    });
    return o;
}

std::string result_of(const Screen &screen) {
    std::string text = screen.text();
    size_t at = text.find("result: ");
    return at == std::string::npos ? "" : text.substr(at + 8, text.find('\n', at) - at - 8);
}

void expect_result(const Screen &screen, const std::string &expected) {
    screen.wait_until([&](const std::string &) { return !result_of(screen).empty(); });
    EXPECT_EQ(result_of(screen), expected) << screen.text();
}

// The level's rows 2 to 8 as the screen shows them.
std::vector<std::string> level_rows(const Screen &screen, origin o) {
    std::vector<std::string> lines = screen.lines();
    std::vector<std::string> rows;
    for (int y = 2; y <= 8; y++)
        rows.push_back(o.row + y < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(o.row + y)]
                                                                  : "");
    return rows;
}

TEST(MapScreen, TheLevelThroughTheUnicodeTileSet) {
    SKIP_WITHOUT_TMUX();
    Screen screen(map_args());
    origin o = wait_for_map(screen);
    ASSERT_EQ(o.col, 0) << screen.text();
    const std::vector<std::string> expected = {
        "     ┌──────────────┐",           "     │·:·······⌠····│", "     │··<·······]···│",
        "     │····@···d······##########", "     │·······^······│", "     │············>·│",
        "     └──────────────┘",
    };
    EXPECT_EQ(level_rows(screen, o), expected) << screen.text();
    EXPECT_EQ(screen.lines()[static_cast<size_t>(o.row + 12)], std::string(60, ' ') + "<");
    screen.send_keys({"Escape"});
    expect_result(screen, "1 -10 -10");
}

// A map window narrower than the map shows the squares that fit, each in its own cell.
TEST(MapScreen, ANarrowMapWindowDrawsOnlyWhatFits) {
    SKIP_WITHOUT_TMUX();
    Screen screen(map_args({"--narrow"}));
    origin o = wait_for_map(screen);
    std::vector<std::string> lines = screen.lines();
    EXPECT_EQ(level_rows(screen, o)[3], "     │····@···d······##########") << screen.text();
    EXPECT_EQ(lines[static_cast<size_t>(o.row + 12)], "") << "column 60 is outside the window\n"
                                                          << screen.text();
    EXPECT_EQ(lines[static_cast<size_t>(o.row + 20)], "") << "nor is the last square\n" << screen.text();
}

// The level as the catalogue's own text cells draw it, when no tile set can be used.
const std::vector<std::string> symbol_rows = {
    "     ----------------",           "     |.:.......{....|", "     |..<.......]...|",
    "     |....@...d......##########", "     |.......^......|", "     |............>.|",
    "     ----------------",
};

// Says once why, on the error stream and in a box, then the map is drawn with text.
void expect_text_map_after(Screen &screen, const std::string &warning) {
    ASSERT_TRUE(screen.wait_for_text(warning)) << screen.text();
    screen.send_keys({"Space"});
    origin o = wait_for_map(screen, "@");
    ASSERT_GE(o.row, 0) << screen.text();
    EXPECT_EQ(level_rows(screen, o), symbol_rows) << screen.text();
    EXPECT_EQ(screen.text().find("??"), std::string::npos) << screen.text();
    EXPECT_EQ(screen.text().find(warning), std::string::npos) << "said once\n" << screen.text();
}

// A graphical tile set on a character terminal: no image can be shown, so the squares are drawn
// from the catalogue's text cells after one warning.
TEST(MapScreen, AGraphicalTileSetOnACharacterTerminal) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir data;
    std::filesystem::path folder = data / "velmoor" / "tilesets";
    std::filesystem::create_directories(folder);
    testsupport::write_file(data / "pictures.txt", "# name pictures\nA = (255, 0, 0)\nB = (0, 0, 255)\n"
                                                   "# tile 0 (fountain)\n{\n  AB\n  BA\n}\n");
    testsupport::RunResult made =
        testsupport::run({testsupport::build_program("tileforge").string(), "-t", "dv4ct", "-o",
                          (folder / "pictures.dv4ct").string(), (data / "pictures.txt").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    testsupport::ScreenOptions options;
    options.env = {{"XDG_DATA_HOME", data.path().string()}};
    Screen screen(map_args({"--tileset", "pictures"}), options);
    expect_text_map_after(screen, "cannot show the images of tile set 'pictures'");
}

TEST(MapScreen, AMissingTileSetDrawsTheCataloguesSymbols) {
    SKIP_WITHOUT_TMUX();
    Screen screen(map_args({"--tileset", "nosuch"}));
    expect_text_map_after(screen, "could not open tileset file");
}

TEST(MapScreen, TheLevelThroughTheAsciiTileSet) {
    SKIP_WITHOUT_TMUX();
    Screen screen(map_args({"--tileset", "textascii"}));
    origin o = wait_for_map(screen);
    const std::vector<std::string> expected = {
        "     ----------------",           "     |.:.......{....|", "     |..<.......]...|",
        "     |....@...d......##########", "     |.......^......|", "     |............>.|",
        "     ----------------",
    };
    EXPECT_EQ(level_rows(screen, o), expected) << screen.text();
}

TEST(MapScreen, ColoursOfTheTileSet) {
    SKIP_WITHOUT_TMUX();
    Screen screen(map_args());
    origin o = wait_for_map(screen);
    auto cells = screen.cells();
    const testsupport::Cell &jackal = cells[static_cast<size_t>(o.row + 5)][14];
    const testsupport::Cell &corridor = cells[static_cast<size_t>(o.row + 5)][25];
    EXPECT_EQ(jackal.text, "d");
    EXPECT_EQ(corridor.text, "#");
    EXPECT_NE(jackal.fg, corridor.fg) << "a monster is drawn in its own colour";
}

TEST(MapScreen, PickingWithKeys) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        std::string typed; // as bytes: tmux takes a lone ";" for its own separator
        std::string result;
    };
    const Case cases[] = {
        {"ll.", "0 12 5"}, // from the player, two to the right
        {"Lk,", "2 18 4"}, // eight at a time
        {"<;", "4 60 12"}, // the next up staircase after the cursor
        {"<<:", "3 8 4"},  // and round to the top of the map
        {"m\r", "0 7 3"},  // the nearest monster
        {"mm ", "0 14 5"}, // the next one
    };
    for (const Case &c : cases) {
        Screen screen(map_args());
        wait_for_map(screen);
        screen.send_bytes(c.typed);
        expect_result(screen, c.result);
    }
}

TEST(MapScreen, PickingWithTheMouse) {
    SKIP_WITHOUT_TMUX();
    Screen screen(map_args());
    origin o = wait_for_map(screen);
    // The right button only moves the cursor; the left one picks.
    char press[64];
    std::snprintf(press, sizeof press, "\x1b[<2;%d;%dM\x1b[<2;%d;%dm", 17 + 1, o.row + 3 + 1, 17 + 1,
                  o.row + 3 + 1);
    screen.send_bytes(press);
    screen.wait_until([&](const std::string &) {
        return screen.query("#{cursor_x} #{cursor_y}") ==
               std::to_string(17) + " " + std::to_string(o.row + 3);
    });
    screen.send_keys({"j", "."});
    expect_result(screen, "0 17 4");

    Screen clicked(map_args());
    o = wait_for_map(clicked);
    clicked.click(o.row + 7, 18);
    expect_result(clicked, "0 18 7");
}

// A notice clears every mouse region while it is open; once it is closed the map takes clicks
// again and nothing of the box is left on the screen.
TEST(MapScreen, TheMapTakesClicksAgainAfterANotice) {
    SKIP_WITHOUT_TMUX();
    Screen screen(map_args());
    origin o = wait_for_map(screen);
    screen.send_keys({"Z"});
    ASSERT_TRUE(screen.wait_for_text("Unknown targeting key (ESC to abort).")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until([](const std::string &text) {
        return text.find("Unknown targeting key") == std::string::npos;
    })) << screen.text();
    EXPECT_EQ(screen.lines()[static_cast<size_t>(o.row + 12)], std::string(60, ' ') + "<") << screen.text();
    screen.click(o.row + 6, 9);
    expect_result(screen, "0 9 6");
}

TEST(MapScreen, AKeyOfNoFeature) {
    SKIP_WITHOUT_TMUX();
    Screen screen(map_args());
    wait_for_map(screen);
    screen.send_keys({"_"}); // altars are features, but this level has none
    ASSERT_TRUE(screen.wait_for_text("Can't find dungeon feature '_'.")) << screen.text();
    screen.send_keys({"Enter", "h", "."});
    expect_result(screen, "0 9 5");
}

// The real client: a random character's first level through either shipped text tile set, travel
// to a clicked square, and picking the staircase it started on with the feature key and with a
// direction key.
TEST(GameMapScreen, TravelByClickAndPickingWithKeys) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        const char *tileset, *floor, *other_floor; // the floor as the set draws it, and as the other does
    };
    const Case cases[] = {{"textunicode", "\xc2\xb7", "."}, {"textascii", ".", "\xc2\xb7"}};
    for (const Case &c : cases) {
        testsupport::TempDir user;
        testsupport::write_file(user / "curses.conf",
                                std::string("networkmotd=\"off\"\ntileset=\"") + c.tileset + "\"\n");
        // A fixed seed: a random start may have no free floor beside the player.
        testsupport::write_file(user / "Velmoor.conf", "seed=\"4711\"\n");
        Screen screen(
            {testsupport::build_program("velmoor").string(), "-U", user.path().string(), "-@", "-u", "Bob"});
        ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
        screen.send_keys({"n"});
        ASSERT_TRUE(screen.wait_for_text("not eligible for the high score table")) << screen.text();
        screen.send_keys({"y"});
        ASSERT_TRUE(testsupport::past_more(screen)) << screen.text();
        ASSERT_TRUE(screen.wait_for_text("@")) << screen.text();
        auto cell_at = [&](int row, int col) {
            auto cells = screen.cells();
            if (row < 0 || row >= static_cast<int>(cells.size()) || col < 0 ||
                col >= static_cast<int>(cells[static_cast<size_t>(row)].size()))
                return std::string();
            return cells[static_cast<size_t>(row)][static_cast<size_t>(col)].text;
        };
        int col = -1, row = -1;
        ASSERT_EQ(std::sscanf(screen.query("#{cursor_x} #{cursor_y}").c_str(), "%d %d", &col, &row), 2);
        ASSERT_EQ(cell_at(row, col), "@") << c.tileset << "\n" << screen.text();
        // The map's rows only: the message line above and the status lines below hold text.
        std::string shown;
        std::vector<std::string> lines = screen.lines();
        for (size_t r = 1; r + 2 < lines.size(); r++)
            shown += lines[r] + "\n";
        EXPECT_EQ(shown.find(c.other_floor), std::string::npos) << c.tileset << "\n" << shown;
        // A floor square beside the player, away from the monsters if there is one.
        auto is_monster = [](const std::string &t) { return t.size() == 1 && std::isalpha(t[0]); };
        int trow = -1, tcol = -1;
        for (int pass = 0; pass < 2 && trow < 0; pass++)
            for (int dy = -1; dy <= 1 && trow < 0; dy++)
                for (int dx = -1; dx <= 1 && trow < 0; dx++) {
                    if (cell_at(row + dy, col + dx) != c.floor)
                        continue;
                    bool crowded = false;
                    for (int ny = -1; ny <= 1; ny++)
                        for (int nx = -1; nx <= 1; nx++)
                            crowded = crowded || is_monster(cell_at(row + dy + ny, col + dx + nx));
                    if (pass == 1 || !crowded)
                        trow = row + dy, tcol = col + dx;
                }
        ASSERT_GE(trow, 0) << c.tileset << "\n" << screen.text();

        // The player gets there, past any "--More--" the steps bring (a swap with the pet).
        auto arrives_at = [&](int r, int cl) {
            for (int i = 0; i < 20; i++) {
                if (!screen.wait_until([&](const std::string &s) {
                        return cell_at(r, cl) == "@" || s.find("--More--") != std::string::npos;
                    }))
                    return false;
                if (screen.text().find("--More--") == std::string::npos)
                    return true;
                if (!testsupport::past_more(screen))
                    return false;
            }
            return false;
        };
        screen.send_keys({"_"});
        screen.click(trow, tcol);
        ASSERT_TRUE(arrives_at(trow, tcol)) << c.tileset << "\n" << screen.text();
        ASSERT_TRUE(testsupport::past_more(screen)) << screen.text();
        // Picking goes back to the up staircase the player started on: with the feature key, and
        // with the direction key that points there. (Only the cursor is checked: a monster may
        // step in the way of the travel itself.)
        auto cursor_at = [&](int r, int c2) {
            return screen.wait_until([&](const std::string &) {
                return screen.query("#{cursor_x} #{cursor_y}") ==
                       std::to_string(c2) + " " + std::to_string(r);
            });
        };
        // After Escape the cursor goes back to the player; keys sent sooner would join the Escape
        // into an Alt key.
        screen.send_bytes("_<");
        EXPECT_TRUE(cursor_at(row, col)) << c.tileset << "\n" << screen.text();
        screen.send_keys({"Escape"});
        ASSERT_TRUE(cursor_at(trow, tcol)) << c.tileset << "\n" << screen.text();
        const char *dir_keys[3] = {"yku", "h.l", "bjn"};
        screen.send_bytes(std::string("_") + dir_keys[row - trow + 1][col - tcol + 1]);
        EXPECT_TRUE(cursor_at(row, col)) << c.tileset << "\n" << screen.text();
        screen.send_keys({"Escape"});
        ASSERT_TRUE(cursor_at(trow, tcol)) << c.tileset << "\n" << screen.text();
        screen.send_keys({"S"});
        ASSERT_TRUE(screen.wait_for_text("Do you want to stop playing?")) << screen.text();
        screen.send_keys({"y"});
        ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
}

} // namespace
