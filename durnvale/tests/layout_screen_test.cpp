// The game windows and the main frame on a real screen: where each window lies, which frame
// lines are drawn, and the same after a resize. velmoor-layout labels each window with its name
// and size.
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Screen;
using testsupport::ScreenOptions;

// A frame glyph takes several bytes in UTF-8, so the string constructor that repeats one char
// cannot be used.
std::string repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// Screen rows as vectors of cells' characters, so frame glyphs count as one column each.
std::vector<std::vector<std::string>> grid(const Screen &screen) {
    std::vector<std::vector<std::string>> rows;
    for (const auto &row : screen.cells()) {
        std::vector<std::string> chars;
        for (const auto &cell : row)
            chars.push_back(cell.text);
        rows.push_back(chars);
    }
    return rows;
}

// Rows may be shorter than the screen, and whatever lies beyond their end reads as a space. Only
// the upper bounds are checked, so row and col must not be negative.
std::string at(const std::vector<std::vector<std::string>> &g, int row, int col) {
    if (row >= static_cast<int>(g.size()) || col >= static_cast<int>(g[static_cast<size_t>(row)].size()))
        return " ";
    return g[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

// The length counts columns, not bytes: 81 columns of frame glyphs give a string of more than 81
// bytes.
std::string text_at(const std::vector<std::vector<std::string>> &g, int row, int col, int len) {
    std::string out;
    for (int i = 0; i < len; i++)
        out += at(g, row, col + i);
    return out;
}

TEST(LayoutScreen, TheFullFrameAt132x50) {
    SKIP_WITHOUT_TMUX();
    ScreenOptions o;
    // The width is 1 + 79 + 1 + 50 + 1 = 132, frame lines included. The height is 1 + 8 + 1 + 21 +
    // 1 + 3 + 1 + 13 + 1 = 50, which puts the separators on rows 9, 31 and 35.
    o.cols = 132;
    o.rows = 50;
    Screen screen({testsupport::test_program("velmoor-layout").string()}, o);
    ASSERT_TRUE(screen.wait_for_text("side 48x50")) << screen.text();
    auto g = grid(screen);
    std::vector<std::string> lines = screen.lines();
    EXPECT_EQ(lines[0], "┌" + repeat("─", 79) + "┬" + repeat("─", 50) + "┐");
    EXPECT_EQ(lines[49], "└" + repeat("─", 79) + "┴" + repeat("─", 50) + "┘");
    // The separators stop at column 80, where the line before the sidebar stands; the sidebar
    // itself runs unbroken from row 1 to row 48.
    for (int row : {9, 31, 35})
        EXPECT_EQ(text_at(g, row, 0, 81), "├" + repeat("─", 79) + "┤") << "separator row " << row;
    EXPECT_EQ(text_at(g, 1, 1, 8), "msg 8x79");
    EXPECT_EQ(text_at(g, 10, 1, 9), "map 21x79");
    EXPECT_EQ(text_at(g, 32, 1, 11), "status 3x79");
    EXPECT_EQ(text_at(g, 36, 1, 10), "hint 13x79");
    EXPECT_EQ(text_at(g, 1, 81, 10), "side 48x50");
    for (int row = 1; row < 49; row++) {
        EXPECT_EQ(at(g, row, 131), "│") << row;
        // On the separator rows columns 0 and 80 hold junctions, checked above, and not plain
        // vertical lines. The right edge has no junctions and is checked on each row.
        if (row != 9 && row != 31 && row != 35) {
            EXPECT_EQ(at(g, row, 0), "│") << row;
            EXPECT_EQ(at(g, row, 80), "│") << row;
        }
    }
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(LayoutScreen, NoFramesAt80x24AndTheLayoutFollowsResizes) {
    SKIP_WITHOUT_TMUX();
    Screen screen({testsupport::test_program("velmoor-layout").string()});
    ASSERT_TRUE(screen.wait_for_text("status 2x80")) << screen.text();
    std::vector<std::string> lines = screen.lines();
    // The windows fill the screen exactly, 1 + 21 + 2 = 24 rows, so no row is left for a frame
    // line.
    EXPECT_EQ(lines[0], "msg 1x80");
    EXPECT_EQ(lines[1], "map 21x80");
    EXPECT_EQ(lines[22], "status 2x80");
    EXPECT_EQ(screen.text().find("─"), std::string::npos) << screen.text();

    // 100 x 40: an outer frame, no sidebar, the map centred with 9 blank columns on its left.
    screen.resize(100, 40);
    ASSERT_TRUE(screen.wait_for_text("hint 3x98")) << screen.text();
    auto g = grid(screen);
    EXPECT_EQ(text_at(g, 0, 0, 3), "┌──");
    EXPECT_EQ(at(g, 0, 99), "┐");
    EXPECT_EQ(text_at(g, 1, 1, 8), "msg 8x98");
    // The frame leaves 98 columns inside, and (98 - 80) / 2 = 9 are blank, so the map starts at
    // column 1 + 9 = 10. Its row is 1 + 8 + 1 = 10, below the frame, the messages and a separator.
    EXPECT_EQ(text_at(g, 10, 10, 9), "map 21x80");
    EXPECT_EQ(text_at(g, 9, 0, 2), "├─");
    EXPECT_EQ(at(g, 9, 99), "┤");
    EXPECT_EQ(screen.text().find("side"), std::string::npos) << screen.text();

    screen.resize(80, 24);
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        // The small layout's label alone is not enough: the frame lines and the hint window of the
        // larger layout must have been wiped too.
        return s.find("status 2x80") != std::string::npos && s.find("─") == std::string::npos &&
               s.find("hint") == std::string::npos;
    })) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(LayoutScreen, OptionsShapeTheLayoutAndAsciiTileSetsGiveAsciiFrames) {
    SKIP_WITHOUT_TMUX();
    ScreenOptions o;
    o.cols = 100;
    o.rows = 40;
    testsupport::TempDir user;
    // At this same size the test above had no sidebar; "always" forces one. The tile set decides
    // which characters the frame lines are drawn with.
    testsupport::write_file(user / "curses.conf", "sidebar=\"always\"\ntileset=\"textascii\"\n");
    Screen screen({testsupport::test_program("velmoor-layout").string(), "-U", user.path().string()}, o);
    ASSERT_TRUE(screen.wait_for_text("side 40x20")) << screen.text();
    auto g = grid(screen);
    // There is no outer frame here, so the messages start in the very corner. The columns are used
    // up by 79 + 1 + 20 = 100.
    EXPECT_EQ(text_at(g, 0, 0, 5), "msg 8");
    EXPECT_EQ(at(g, 8, 0), "-") << "separators in ASCII\n" << screen.text();
    EXPECT_EQ(at(g, 0, 79), "|") << "the line before the sidebar\n" << screen.text();
    // Where a separator meets the sidebar's line, ASCII has no junction glyph and the vertical bar
    // goes on.
    EXPECT_EQ(at(g, 8, 79), "|");
    // The hint window's five rows, 35 to 39, reach the last row of the screen.
    EXPECT_EQ(text_at(g, 35, 0, 9), "hint 5x79");
    EXPECT_EQ(screen.text().find("─"), std::string::npos) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

// The engine's colours and the frame as the terminal can show them: 256 colours, 8 colours (dark
// gray becomes blue, bright colours bold, the frame gray on black from pair 8) and none at all.
TEST(LayoutScreen, ColoursAndTheFrameFollowWhatTheTerminalHas) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        const char *term;
        int black, frame; // foreground of colour 0 and of the frame, -1 for the default
        bool colours;
    };
    // Colour 0 is shown as colour 8 where 256 colours exist, as blue (4) where there are only 8,
    // and in the default colour on a terminal without colours.
    const Case cases[] = {{"xterm-256color", 8, 7, true}, {"xterm", 4, 7, true}, {"vt100", -1, -1, false}};
    for (const Case &c : cases) {
        ScreenOptions o;
        o.cols = 132;
        o.rows = 50;
        o.term = c.term;
        Screen screen({testsupport::test_program("velmoor-layout").string()}, o);
        ASSERT_TRUE(screen.wait_for_text("0123456789abcdef")) << c.term << "\n" << screen.text();
        auto cells = screen.cells();
        // The map starts at row 10 inside the frame, so its second row is 11. Colour n stands at
        // column 1 + n, the last one, 15, at column 16, hence at least 17 cells.
        const auto &row = cells.at(11); // the map's second row, from column 1
        ASSERT_GE(row.size(), 17u) << c.term;
        EXPECT_EQ(row[1].fg, c.black) << c.term << " colour 0";
        EXPECT_EQ(row[1 + 8].fg, c.black) << c.term << " colour 8 (no colour)";
        // Colours 1 to 7 are plain, and 9 to 15 show the same foreground in bold. Colour 1, for
        // example, is at column 2 and colour 9 at column 10, both with foreground 1.
        for (int colour = 1; colour < 8; colour++) {
            EXPECT_EQ(row[static_cast<size_t>(1 + colour)].fg, c.colours ? colour : -1)
                << c.term << " " << colour;
            EXPECT_FALSE(row[static_cast<size_t>(1 + colour)].bold) << c.term << " " << colour;
            EXPECT_EQ(row[static_cast<size_t>(9 + colour)].fg, c.colours ? colour : -1)
                << c.term << " " << colour + 8;
            // Bold is expected on the vt100 too, where it is all that tells a bright colour from
            // its dark one.
            EXPECT_TRUE(row[static_cast<size_t>(9 + colour)].bold) << c.term << " " << colour + 8;
        }
        const testsupport::Cell &corner = cells.at(0).at(0);
        EXPECT_EQ(corner.fg, c.frame) << c.term << " the frame";
        // With colours the frame has an explicit black background, 0, and not the terminal's
        // default, -1.
        EXPECT_EQ(corner.bg, c.colours ? 0 : -1) << c.term << " the frame";
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0) << c.term;
    }
}

} // namespace
