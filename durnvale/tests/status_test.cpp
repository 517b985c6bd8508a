// The status lines as tables: bars, value colours, the frame colour, and both layouts at several
// sizes, read back from the canvas the window is written from.
#include "dvcurses/status.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Value initialisation zeroes the rest, so there are no status words and every text is terminated.
// Equal monnum and cur_monnum select the Xp form; a test that makes them differ gets HD.
dv_player_info sample_player() {
    dv_player_info pi{};
    std::strcpy(pi.plname, "Alvira");
    std::strcpy(pi.rank, "Footpad");
    std::strcpy(pi.level_desc, "Dlvl:3");
    pi.hp = 12, pi.hpmax = 16, pi.en = 5, pi.enmax = 5, pi.ac = 3, pi.level = 2, pi.xp = 25;
    pi.st = 16, pi.dx = 18, pi.co = 14, pi.in = 9, pi.wi = 11, pi.ch = 8, pi.align = 1;
    pi.gold = 42, pi.score = 130, pi.moves = 456, pi.coinsym = '$';
    pi.monnum = pi.cur_monnum = 7;
    return pi;
}

// strncpy adds no terminator to a word of 11 or more letters, so this relies on the zeroed arrays
// from sample_player. The caller keeps the number of words within the array.
void add_item(dv_player_info &pi, const char *word) {
    std::strncpy(pi.statusitems[pi.nr_items++], word, 11);
}

// left, then right ending in the last of width columns.
std::string ends(const std::string &left, const std::string &right, int width) {
    // left and right must fit in width together, as the unsigned subtraction would wrap. For ""
    // and "Blind Hungry" in 80 columns it puts in 68 blanks.
    return left + std::string(static_cast<size_t>(width) - left.size() - right.size(), ' ') + right;
}

// row_text leaves out blanks at the end of a row, so expected rows carry none.
std::vector<std::string> rows(const status_canvas &c) {
    std::vector<std::string> out;
    for (int r = 0; r < c.height(); r++)
        out.push_back(c.row_text(r));
    return out;
}

TEST(StatusBars, FillIsSixtyFourBitAndClampedToTheBar) {
    struct Case {
        int barlen;
        long long cur, max;
        int fill;
    };
    // The brackets take two cells of barlen, so 15 leaves 13, and the share is rounded down: 13 x
    // 5 / 10 = 6. One below INT_MAX gives 12, a product that needs 64 bits. A maximum of zero or
    // less, a negative value, or a bar with no room inside gives 0.
    const Case cases[] = {
        {15, 10, 10, 13},
        {15, 5, 10, 6},
        {15, 0, 10, 0},
        {15, 10, 0, 0},
        {15, -5, 10, 0},
        {15, 5, -10, 0},
        {15, 20, 10, 13}, // above the maximum
        {15, INT_MAX, INT_MAX, 13},
        {15, INT_MAX - 1, INT_MAX, 12},
        {15, INT_MAX, 1, 13},
        {2, 5, 10, 0},
        {0, 5, 10, 0},
        {-3, 5, 5, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bar_fill(c.barlen, c.cur, c.max), c.fill) << c.barlen << " " << c.cur << "/" << c.max;
}

TEST(StatusBars, ValueColours) {
    struct Case {
        int cur, max;
        int hp, pw;
    };
    // Gray (7) needs the value to equal the maximum exactly, so 0 of 0 is gray while 12 of 10 is
    // not. Below that the colour changes in steps, on one scale for hit points and another for
    // power.
    const Case cases[] = {
        {10, 10, 7, 7},
        {8, 10, 2, 6},
        {5, 10, 11, 4},
        {2, 10, 1, 5},
        {1, 10, 9, 13},
        {0, 10, 9, 13},
        {0, 0, 7, 7},
        {12, 10, 2, 6},               // more than the maximum is healthy, not gray
        {INT_MAX - 1, INT_MAX, 2, 6}, // 3 x cur does not overflow
        {-4, 10, 9, 13},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hpen_color(c.cur, c.max, true), c.hp) << c.cur << "/" << c.max;
        EXPECT_EQ(hpen_color(c.cur, c.max, false), c.pw) << c.cur << "/" << c.max;
    }
}

TEST(StatusBars, TextAndFilledPart) {
    std::setlocale(LC_ALL, "C.UTF-8");
    // The label takes 3 columns and the bar 15, so the text ends at column 18 of 40.
    status_canvas c(1, 40);
    draw_bar(c, 15, 1, 10, true, nullptr);
    EXPECT_EQ(c.row_text(0), "HP:[    1 / 10   ]");
    EXPECT_EQ(c.at(0, 0).color, 9) << "1 of 10 is orange";
    // Column 3 holds the bracket, so the inside starts at column 4. The fill is 13 x 1 / 10 = 1
    // cell, and column 5 is already plain.
    EXPECT_EQ(c.at(0, 4).bg, 1) << "one filled cell on the colour's dark background";
    EXPECT_EQ(c.at(0, 5).bg, 0);
    status_canvas big(1, 40);
    draw_bar(big, 15, 123456789, 987654321, false, nullptr);
    // The inside holds 13 characters: nine digits, " / " and one digit of the maximum. The closing
    // bracket keeps its place.
    EXPECT_EQ(big.row_text(0), "Pw:[123456789 / 9]") << "the text never spills out of the bar";
}

TEST(StatusFrame, HealthAndConditions) {
    struct Case {
        int hp, hpmax;
        std::vector<const char *> words;
        int frame;
    };
    // The last known word decides, so Weak and Ill give different colours in either order, and an
    // unknown word changes nothing. The health steps are not those of hpen_color: 1 of 10 is 1
    // here but 9 there.
    const Case cases[] = {
        {16, 16, {}, 7},
        {1, 10, {}, 1},
        {3, 10, {}, 9},
        {6, 10, {}, 11},
        {10, 10, {"Weak"}, 3},
        {10, 10, {"Weak", "Ill"}, 13},
        {10, 10, {"Ill", "Weak"}, 3},
        {3, 10, {"Ill"}, 13}, // magenta stays though hit points are low
        {6, 10, {"Weak"}, 3},
        {10, 10, {"Nonesuch"}, 7},
    };
    for (const Case &c : cases) {
        // A new player for each case keeps the words from piling up.
        dv_player_info pi = sample_player();
        pi.hp = c.hp, pi.hpmax = c.hpmax;
        for (const char *w : c.words)
            add_item(pi, w);
        EXPECT_EQ(status_frame_color(pi), c.frame) << c.hp << "/" << c.hpmax;
    }
}

TEST(StatusLayout, DefaultAndClassicAtSeveralSizes) {
    std::setlocale(LC_ALL, "C.UTF-8");
    dv_player_info pi = sample_player();
    // The words are set from the right edge inwards, so Hungry, added first, comes last on the
    // row.
    add_item(pi, "Hungry");
    add_item(pi, "Blind");
    struct Case {
        int height, width;
        bool classic, show_ac;
        std::vector<std::string> expected;
    };
    // Without show_ac the armour value is turned round: 10 - 3 gives Def:7. The substr calls drop
    // the blank after "Ch:8 ", which pads the column but is cut by row_text. At width 30 the words
    // cover the end of the left text (18 + 12 columns). At width 10 Hungry fits but "Blind Hungry"
    // needs 12, so Blind is dropped; at width 4 neither fits.
    const Case cases[] = {
        {2,
         80,
         false,
         true,
         {ends("HP:[   12 / 16   ] AC:3 Xp:2 Dlvl:3", "Alvira, Footpad", 80),
          ends("Pw:[    5 / 5    ] $42 S:130 T:456", "Blind Hungry", 80)}},
        {3,
         80,
         false,
         false,
         {ends("Alvira the Lawful Footpad", "Dx:18 Co:14 St:16", 80),
          ends("HP:[   12 / 16   ] Def:7 Xp:2(15) Dlvl:3", "In:9  Wi:11 Ch:8 ", 80).substr(0, 79),
          ends("Pw:[    5 / 5    ] $42 S:130 T:456", "Blind Hungry", 80)}},
        {3,
         132,
         false,
         true,
         {ends("Alvira the Lawful Footpad", "Dx:18 Co:14 St:16", 132),
          ends("HP:[   12 / 16   ] AC:3 Xp:2(15) Dlvl:3", "In:9  Wi:11 Ch:8 ", 132).substr(0, 131),
          ends("Pw:[    5 / 5    ] $42 S:130 T:456", "Blind Hungry", 132)}},
        {2,
         80,
         true,
         true,
         {"[Alvira the Footpad] St:16 Dx:18 Co:14 In:9 Wi:11 Ch:8 Lawful",
          ends("Dlvl:3  $:42  HP:12(16) Pw:5(5) AC:3  Exp:2 T:456", "Blind Hungry", 80)}},
        {3,
         80,
         true,
         false,
         {"[Alvira the Footpad] St:16 Dx:18 Co:14 In:9 Wi:11 Ch:8 Lawful",
          "Dlvl:3  $:42  HP:12(16) Pw:5(5) Def:7  Xp:2/25 T:456", ends("", "Blind Hungry", 80)}},
        // Narrow: the classic bar shrinks to its brackets; words that do not fit are left out.
        {2, 30, true, true, {"[] St:16 Dx:18 Co:14 In:9 Wi:1", "Dlvl:3  $:42  HP:1Blind Hungry"}},
        {2, 10, false, true, {"Alvira, Fo", "Pw:[Hungry"}},
        {2, 4, true, true, {"[] S", "Dlvl"}},
    };
    for (const Case &c : cases) {
        status_canvas canvas = render_status(pi, c.height, c.width, {c.classic, c.show_ac});
        EXPECT_EQ(rows(canvas), c.expected) << c.height << "x" << c.width << (c.classic ? " classic" : "");
    }
}

TEST(StatusLayout, StrengthEighteenAndOtherForms) {
    std::setlocale(LC_ALL, "C.UTF-8");
    dv_player_info pi = sample_player();
    // At strength 18 the default layout writes the extra part even when it is 0, as 18/00, while
    // the classic one then shows a bare 18. An extra of 100 becomes two stars.
    pi.st = 18, pi.st_extra = 0;
    EXPECT_EQ(render_status(pi, 3, 80, {false, true}).row_text(0),
              ends("Alvira the Lawful Footpad", "Dx:18 Co:14 St:18/00", 80));
    EXPECT_EQ(render_status(pi, 2, 80, {true, true}).row_text(0).substr(0, 27),
              "[Alvira the Footpad] St:18 ");
    pi.st_extra = 100;
    EXPECT_NE(render_status(pi, 3, 80, {false, true}).row_text(0).find("St:18/**"), std::string::npos);
    // Now cur_monnum differs from monnum: HD with the level replaces Xp, and the number in
    // brackets goes too.
    pi.cur_monnum = 3;
    EXPECT_EQ(render_status(pi, 3, 80, {false, true}).row_text(1).substr(0, 33),
              "HP:[   12 / 16   ] AC:3 HD:2 Dlvl");
}

TEST(StatusLayout, FieldsAreBounded) {
    std::setlocale(LC_ALL, "C.UTF-8");
    dv_player_info pi = sample_player();
    // Every text is filled to its last byte, so a read that waits for a terminator would run into
    // the next field. The drawing has to stop at the field's size.
    std::memset(pi.plname, 'N', sizeof pi.plname); // no terminator
    std::memset(pi.rank, 'R', sizeof pi.rank);
    std::memset(pi.level_desc, 'L', sizeof pi.level_desc);
    for (auto &item : pi.statusitems)
        std::memset(item, 'W', sizeof item);
    // Far more than the array holds; the count has to be limited before it is used as an index.
    pi.nr_items = 1000;
    for (int width : {1, 20, 80, 250}) {
        for (bool classic : {false, true}) {
            status_canvas c = render_status(pi, 3, width, {classic, true});
            for (int r = 0; r < 3; r++)
                EXPECT_LE(c.row_text(r).size(), static_cast<size_t>(width));
        }
    }
    status_canvas c = render_status(pi, 2, 250, {false, true});
    // The name is shown with at least 12 letters and the rank with at least 32, even with no
    // terminator to end them.
    EXPECT_NE(c.row_text(0).find(std::string(12, 'N') + ", " + std::string(32, 'R')), std::string::npos);
    // Words of twelve letters, one blank apart, as many as fit, ending in the last column.
    std::string words = c.row_text(1);
    EXPECT_EQ(words.size(), 250u);
    // The last 25 columns are two words and the blank between them: 12 + 1 + 12.
    EXPECT_EQ(words.substr(250 - 25), std::string(12, 'W') + " " + std::string(12, 'W'));
    pi.nr_items = -5;
    // A negative count draws no words. Searching for W works because the rest of this row has only
    // the small w of "Pw:".
    EXPECT_EQ(render_status(pi, 2, 80, {false, true}).row_text(1).find('W'), std::string::npos);
}

} // namespace
