// What the output operations put on a real terminal: text, wide text, attributes, colours, lines.
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Cell;
using testsupport::Screen;

// Runs the termweave-drawtest program in a tmux terminal and compares what appears there with
// fixed rows, colours and attributes. Each test waits for the text "in a box" before it reads the
// screen, and the first two then send "q" and expect exit status 0. The row numbers follow the
// program's layout, so a change to its output has to be matched in all three tests.
TEST(DrawnScreen, TextWideTextAndLines) {
    SKIP_WITHOUT_TMUX();
    Screen screen({testsupport::test_program("termweave-drawtest").string()});
    ASSERT_TRUE(screen.wait_for_text("in a box")) << screen.text();
    std::vector<std::string> rows = screen.lines();
    ASSERT_GE(rows.size(), 16u);
    EXPECT_EQ(rows[0], "plain");
    EXPECT_EQ(rows[6], "xy");
    EXPECT_EQ(rows[7], "UTF-8: \xc3\xbcn\xc3\xaf");
    EXPECT_EQ(rows[8], "wide: h\xc3\xa9llo \xe2\x86\x92 w\xc3\xb6rld");
    EXPECT_EQ(rows[9], "cut here");
    EXPECT_EQ(rows[10], "\xe2\x98\x85");
    EXPECT_EQ(rows[12],
              "  \xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94"
              "\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90");
    EXPECT_EQ(rows[13], "  \xe2\x94\x82in a box  \xe2\x94\x82");
    EXPECT_EQ(rows[15].substr(0, 5), "  \xe2\x94\x94");
    ASSERT_GE(rows.size(), 19u);
    EXPECT_EQ(rows[16], "ab") << "half a character is left out, not shown as another";
    EXPECT_EQ(rows[17], "wide");
    EXPECT_EQ(rows[18], "     sub");
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(DrawnScreen, ColoursAndPaletteFollowTheTerminal) {
    SKIP_WITHOUT_TMUX();
    // Each entry pairs a TERM value with the line the program should print for it: a changeable
    // palette only for xterm-256color, and 8 colours with 64 pairs for plain xterm.
    for (const auto &[term, answer] :
         {std::pair{"xterm-256color", "palette: set; 256 colours, 256 pairs, 80x24"},
          {"screen-256color", "palette: fixed; 256 colours, 256 pairs, 80x24"},
          {"xterm", "palette: fixed; 8 colours, 64 pairs, 80x24"}}) {
        testsupport::ScreenOptions options;
        options.term = term;
        Screen screen({testsupport::test_program("termweave-drawtest").string()}, options);
        ASSERT_TRUE(screen.wait_for_text("in a box")) << screen.text();
        // Uses at() so that a screen with too few rows throws instead of reading past the end.
        EXPECT_EQ(screen.lines().at(11), answer) << term;
        screen.send_keys({"q"});
        EXPECT_EQ(screen.wait_for_exit(), 0);
        // The terminal modes must be the same after the program ends as before it started.
        EXPECT_EQ(screen.tty_modes_after(), screen.tty_modes_before());
    }
}

TEST(DrawnScreen, AttributesAndColourPairs) {
    SKIP_WITHOUT_TMUX();
    Screen screen({testsupport::test_program("termweave-drawtest").string()});
    ASSERT_TRUE(screen.wait_for_text("in a box")) << screen.text();
    auto cells = screen.cells();
    // Row 10 is the last one looked up below, hence at least 11 rows.
    ASSERT_GE(cells.size(), 11u) << screen.text_with_attributes();
    // Gives a blank Cell for a position outside the captured screen, so a short row fails a
    // comparison rather than being read out of range.
    auto at = [&](std::size_t row, std::size_t col) {
        return row < cells.size() && col < cells[row].size() ? cells[row][col] : Cell{};
    };
    struct Look {
        std::size_t row, col;
        const char *text;
        bool bold, underline, reverse;
        int fg, bg; // -2: not checked
    };
    // Some entries share a row on purpose: (6,0) is bold and its neighbour (6,1) is not, which
    // shows that an attribute stops where it should.
    const Look looks[] = {
        {0, 0, "p", false, false, false, -2, -2},
        {1, 0, "b", true, false, false, -2, -2},
        {2, 0, "u", false, true, false, -2, -2},
        {3, 0, "r", false, false, true, -2, -2},
        {4, 0, "r", false, false, false, 1, 0},  // pair 1: red on black
        {5, 0, "b", true, false, false, 2, 4},   // bold with pair 2: green on blue
        {5, 9, "g", false, false, false, 2, 4},  // bold off, the pair stays
        {6, 0, "x", true, false, false, -2, -2}, // a chtype's own attribute
        {6, 1, "y", false, false, false, -2, -2},
        {10, 0, "\xe2\x98\x85", true, false, false, 1, 0}, // setcchar's attributes and pair
    };
    for (const auto &l : looks) {
        Cell c = at(l.row, l.col);
        // The expectations sit in one loop, so the trace tells which cell a failure belongs to.
        SCOPED_TRACE("row " + std::to_string(l.row) + " col " + std::to_string(l.col));
        EXPECT_EQ(c.text, l.text);
        EXPECT_EQ(c.bold, l.bold);
        EXPECT_EQ(c.underline, l.underline);
        EXPECT_EQ(c.reverse, l.reverse);
        // Colours are compared only for cells with an expected pair; the others carry -2.
        if (l.fg != -2) {
            EXPECT_EQ(c.fg, l.fg);
        }
        if (l.bg != -2) {
            EXPECT_EQ(c.bg, l.bg);
        }
    }
}

} // namespace
