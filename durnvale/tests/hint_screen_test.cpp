// The hint window in a real game at 132x50 with the mouse on: what it shows at the command
// prompt, at a yes/no question, a direction and a position prompt, what the mouse hovers over,
// and clicks on the keys it shows.
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Screen;

// A game of a random character, started from the main menu with the mouse on. The seed is fixed:
// a random start may put another monster beside the player before its pet.
struct HintGame {
    testsupport::TempDir user;
    std::unique_ptr<Screen> screen;

    HintGame() {
        testsupport::write_file(user / "curses.conf", "networkmotd=\"off\"\nmouse=true\n");
        testsupport::write_file(user / "Velmoor.conf", "seed=\"4711\"\n");
        testsupport::ScreenOptions size;
        size.cols = 132;
        size.rows = 50;
        screen =
            std::make_unique<Screen>(std::vector<std::string>{testsupport::build_program("velmoor").string(),
                                                              "-U", user.path().string(), "-@", "-u", "Bob"},
                                     size);
    }
    ~HintGame() {
        if (screen)
            screen->hang_up();
    }

    // Row and column of the first line that starts with text at the hint window's left edge.
    std::pair<int, int> find(const std::string &text) const {
        std::vector<std::string> lines = screen->lines();
        for (size_t row = 0; row < lines.size(); row++) {
            size_t at = lines[row].find(text);
            if (at != std::string::npos)
                return {static_cast<int>(row), column_of(lines[row], at)};
        }
        return {-1, -1};
    }

    // The screen column of a byte offset: frame characters take three bytes and one cell.
    static int column_of(const std::string &line, size_t byte) {
        int col = 0;
        for (size_t i = 0; i < byte; i++)
            if ((static_cast<unsigned char>(line[i]) & 0xc0) != 0x80)
                col++;
        return col;
    }

    bool underlined(int row, int col) const {
        auto cells = screen->cells();
        return row >= 0 && static_cast<size_t>(row) < cells.size() &&
               static_cast<size_t>(col) < cells[row].size() &&
               cells[static_cast<size_t>(row)][static_cast<size_t>(col)].underline;
    }
};

bool playing(const std::string &s) {
    return s.find("Move or ") != std::string::npos && s.find(" attack ") != std::string::npos &&
           s.find(" using: ") != std::string::npos;
}

void start(HintGame &game) {
    Screen &screen = *game.screen;
    ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("not eligible for the high score table")) << screen.text();
    screen.send_keys({"y"});
    ASSERT_TRUE(screen.wait_until(playing)) << screen.text();
}

TEST(HintScreen, CommandPromptShowsTheRoseBelowTheStatusLines) {
    SKIP_WITHOUT_TMUX();
    HintGame game;
    start(game);
    auto [move_row, move_col] = game.find("Move or ");
    EXPECT_EQ(game.find(" attack ").first, move_row + 1);
    EXPECT_EQ(game.find(" using: ").first, move_row + 2);
    EXPECT_EQ(move_col, 1) << game.screen->text(); // inside the outer frame
    // the rose, a blank row and the hints fill the bottom of the hint window
    EXPECT_GT(move_row, 36) << game.screen->text();
}

TEST(HintScreen, LineInputThenAYesNoQuestionTakingAClickOnItsKeys) {
    SKIP_WITHOUT_TMUX();
    HintGame game;
    start(game);
    Screen &screen = *game.screen;
    screen.send_keys({"#"});
    // the line input's hint fills the 79 columns of the window exactly
    const std::string line_hint =
        "Enter text at the prompt, then press Return. Edit with Left/Right/BkSp/Delete.";
    ASSERT_TRUE(screen.wait_for_text(line_hint)) << screen.text();
    EXPECT_EQ(game.find(line_hint).first, 48);
    EXPECT_FALSE(playing(screen.text()));
    screen.send_text("quit");
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("Press 'y' for Yes or 'n' for No.")) << screen.text();
    EXPECT_EQ(screen.text().find(line_hint), std::string::npos);
    EXPECT_FALSE(playing(screen.text())) << screen.text();
    auto [row, col] = game.find("Press 'y' for Yes or 'n' for No.");
    int y_col = col + 7, n_col = col + 22;
    EXPECT_TRUE(game.underlined(row, y_col)) << screen.text_with_attributes();
    EXPECT_TRUE(game.underlined(row, n_col));
    EXPECT_FALSE(game.underlined(row, col));
    EXPECT_FALSE(game.underlined(row, y_col - 1)); // the quotes stay plain
    screen.click(row, n_col);
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return playing(s) && s.find("Press 'y' for Yes") == std::string::npos;
    })) << screen.text();
}

TEST(HintScreen, DirectionAndPositionPromptsShowTheirLinesAndTheRose) {
    SKIP_WITHOUT_TMUX();
    HintGame game;
    start(game);
    Screen &screen = *game.screen;
    screen.send_keys({"o"});
    ASSERT_TRUE(screen.wait_for_text("Press a direction key or ESC to cancel.")) << screen.text();
    int text_row = game.find("Press a direction key or ESC to cancel.").first;
    // the rose's middle row holds the "or" between its grids
    EXPECT_NE(screen.lines()[static_cast<size_t>(text_row + 2)].find("or"), std::string::npos)
        << screen.text();
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_until(playing)) << screen.text();

    screen.send_keys({"_"});
    const char *lines[] = {"Move the cursor with the direction keys. When done, confirm with . , : or ;",
                           "Press the letter of a dungeon symbol to select it or m/M to move to a monster.",
                           "Alternatively, you can click on the map to select a location."};
    ASSERT_TRUE(screen.wait_for_text(lines[2])) << screen.text();
    int first = game.find(lines[0]).first;
    EXPECT_EQ(game.find(lines[1]).first, first + 1);
    EXPECT_EQ(game.find(lines[2]).first, first + 2);
    EXPECT_NE(screen.lines()[static_cast<size_t>(first + 4)].find("or"), std::string::npos) << screen.text();
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_until(playing)) << screen.text();
}

// The square of the first creature next to the player on the screen: the player starts with a pet.
std::pair<int, int> creature_next_to_player(const Screen &screen) {
    std::vector<std::vector<testsupport::Cell>> cells = screen.cells();
    for (size_t r = 0; r < cells.size(); r++)
        for (size_t c = 0; c < cells[r].size(); c++) {
            if (cells[r][c].text != "@")
                continue;
            for (int dr = -1; dr <= 1; dr++)
                for (int dc = -1; dc <= 1; dc++) {
                    size_t rr = r + static_cast<size_t>(dr), cc = c + static_cast<size_t>(dc);
                    if (rr < cells.size() && cc < cells[rr].size() && cells[rr][cc].text.size() == 1 &&
                        std::isalpha(static_cast<unsigned char>(cells[rr][cc].text[0])))
                        return {static_cast<int>(rr), static_cast<int>(cc)};
                }
        }
    return {-1, -1};
}

TEST(HintScreen, HoveringOverAMonsterDescribesItOnTheTopRow) {
    SKIP_WITHOUT_TMUX();
    HintGame game;
    start(game);
    Screen &screen = *game.screen;
    // The screen may be caught while it is still drawn: wait for the pet beside the player.
    ASSERT_TRUE(screen.wait_until([&](const std::string &) {
        return creature_next_to_player(screen).first >= 0;
    })) << screen.text();
    auto [row, col] = creature_next_to_player(screen);
    auto hover = [&](int r, int c) {
        screen.send_bytes("\x1b[<35;" + std::to_string(c + 1) + ";" + std::to_string(r + 1) + "M");
    };
    hover(row, col);
    ASSERT_TRUE(screen.wait_for_text("tame ")) << screen.text();
    auto [desc_row, desc_col] = game.find("tame ");
    EXPECT_EQ(desc_col, 1);
    // the top row of the hint window, the rose still at its bottom
    EXPECT_LT(desc_row, game.find("Move or ").first - 3) << screen.text();
    EXPECT_NE(screen.lines()[static_cast<size_t>(desc_row)].find("; "), std::string::npos) << screen.text();
    // off the map again: the description goes
    hover(0, 100);
    ASSERT_TRUE(screen.wait_until([](const std::string &s) { return s.find("tame ") == std::string::npos; }))
        << screen.text();
}

// With the key table: the rose shows the default direction keys, the hints the first key of each
// command, and a click on a key name acts as that key.
TEST(HintScreen, CommandPromptOffersTheKeysOfTheKeyTable) {
    SKIP_WITHOUT_TMUX();
    HintGame game;
    start(game);
    Screen &screen = *game.screen;
    ASSERT_TRUE(screen.wait_for_text("?:help  ^C:menu  s:search/wait")) << screen.text();
    int row = game.find("Move or ").first;
    std::vector<std::string> lines = screen.lines();
    EXPECT_NE(lines[static_cast<size_t>(row)].find("y k u"), std::string::npos) << screen.text();
    EXPECT_NE(lines[static_cast<size_t>(row)].find("< up"), std::string::npos);
    EXPECT_NE(lines[static_cast<size_t>(row + 1)].find(" or "), std::string::npos);
    EXPECT_NE(lines[static_cast<size_t>(row + 2)].find("b j n"), std::string::npos);
    EXPECT_NE(lines[static_cast<size_t>(row + 2)].find("> down"), std::string::npos);
    EXPECT_EQ(lines[static_cast<size_t>(row)].find(" self"), std::string::npos);
    // one blank row between the rose and the hints, which end on the window's last row
    auto [hint_row, hint_col] = game.find("?:help");
    EXPECT_EQ(hint_row, row + 4) << screen.text();
    EXPECT_TRUE(game.underlined(hint_row, hint_col));
    EXPECT_FALSE(game.underlined(hint_row, hint_col + 1));
    EXPECT_EQ(screen.text().find(":inventory"), std::string::npos); // the sidebar shows it
    screen.click(hint_row, hint_col);
    ASSERT_TRUE(screen.wait_for_text(
        "Scroll the menu with '<' and '>'. Press Return when finished or ESC to cancel."))
        << screen.text();
    ASSERT_TRUE(screen.wait_for_text("^:scroll to top   |:scroll to end   .:select all   -:select none"));
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_until(playing)) << screen.text();
}

// Position picking describes the square under the cursor on the hint window's top row.
TEST(HintScreen, PositionPickingDescribesTheSquareUnderTheCursor) {
    SKIP_WITHOUT_TMUX();
    HintGame game;
    start(game);
    Screen &screen = *game.screen;
    screen.send_keys({"_"});
    ASSERT_TRUE(screen.wait_for_text("Alternatively, you can click on the map to select a location."))
        << screen.text();
    EXPECT_EQ(screen.text().find("tame "), std::string::npos);
    screen.send_keys({"m"}); // to the nearest monster: the pet
    ASSERT_TRUE(screen.wait_for_text("tame ")) << screen.text();
    EXPECT_LT(game.find("tame ").first, game.find("Move the cursor with").first);
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_until(playing)) << screen.text();
}

// The hint window is not drawn again while it still shows the same picture; a clear or a
// rebuilt screen draws it afresh.
TEST(HintScreen, AnUnchangedPictureIsNotDrawnAgain) {
    SKIP_WITHOUT_TMUX();
    testsupport::ScreenOptions size;
    size.cols = 132;
    size.rows = 50;
    Screen screen({testsupport::test_program("velmoor-hints").string(), "2"}, size);
    const std::string hint = "Press 'y' for Yes or 'n' for No.";
    ASSERT_TRUE(screen.wait_for_text(hint)) << screen.text();
    screen.send_keys({"m"});
    // the mark written behind its back stays: the second draw found nothing to change
    ASSERT_TRUE(screen.wait_for_text("marked")) << screen.text();
    EXPECT_NE(screen.text().find(hint), std::string::npos);
    screen.send_keys({"c"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
        return s.find("marked") == std::string::npos && s.find(hint) != std::string::npos;
    })) << screen.text();
    screen.send_keys({"m", "r"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
        return s.find("marked") == std::string::npos && s.find(hint) != std::string::npos;
    })) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

} // namespace
