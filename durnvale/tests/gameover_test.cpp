// The end-of-game screen without a terminal: the stone's picture and what is written on it, the
// cause of death in pieces, and how a closing text is laid out over pages.
#include "dvcurses/gameover.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the tombstone and the page layout as plain data, with no screen open. The picture comes
// back as rows of characters, which ascii turns into byte strings, one byte for each character and
// '?' for those outside ASCII, so that a string index is also a screen column. face then cuts out
// the writable part of a row for comparison. The cause of death and the pages are checked from
// tables of cases, whose descriptions appear in the failure messages.
std::string ascii(const std::u32string &text) {
    std::string out;
    for (char32_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::vector<std::string> ascii(const std::vector<std::u32string> &rows) {
    std::vector<std::string> out;
    for (const std::u32string &r : rows)
        out.push_back(ascii(r));
    return out;
}

// What a row holds between the bars, bars excluded.
std::string face(const std::string &row) {
    // The bars stand in columns 18 and 37, which leaves the 18 columns from 19 to 36.
    return row.substr(19, 18);
}

TEST(Tombstone, PictureHasItsBarsRoofWordsAndGround) {
    std::vector<std::string> rip = ascii(tombstone_picture("", 0, "", 1001));
    // This has to stop the test on a wrong count, since the rows are indexed directly below.
    ASSERT_EQ(rip.size(), static_cast<std::size_t>(RIP_ROWS));
    for (int row = 6; row <= 12; row++) {
        EXPECT_EQ(rip[row][18], '|') << row;
        EXPECT_EQ(rip[row][37], '|') << row;
    }
    // The words are centred between the bars, around column 27.5: "REST" takes 26 to 29 and "IN"
    // 27 to 28. A word of odd length such as "PEACE" sits half a column to the left, at 25 to 29.
    EXPECT_EQ(rip[2].substr(26, 4), "REST");
    EXPECT_EQ(rip[3].substr(27, 2), "IN");
    EXPECT_EQ(rip[4].substr(25, 5), "PEACE");
    EXPECT_EQ(rip[12].substr(26, 4), "1001");
    EXPECT_NE(rip[13].find('*'), std::string::npos);
    EXPECT_EQ(rip[14].find_first_not_of(' '), 8u);
    EXPECT_EQ(rip[14].size(), 48u); // to column 47
    for (const std::string &row : rip)
        for (char c : row)
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << row;
}

TEST(Tombstone, NameGoldCauseAndYearAreCentredAndCut) {
    std::vector<std::string> rip =
        ascii(tombstone_picture("Abcdefghijklmnopqrst", 1234, "killed by a newt", 2026));
    EXPECT_EQ(face(rip[6]), " Abcdefghijklmnop "); // the first 16 of 20, from column 20
    // Seven characters in 18 columns leave 11 blanks, and the odd one goes to the right: five
    // before, six after.
    EXPECT_EQ(face(rip[7]), "     1234 Au      ");
    EXPECT_EQ(face(rip[8]), " killed by a newt ");
    // The cause fits in one piece, so the next row of the stone stays blank.
    EXPECT_EQ(face(rip[9]), std::string(18, ' '));
    EXPECT_EQ(face(rip[12]), "       2026       ");
}

// A piece holds at most 16 characters. It ends at the last space among the 3rd to 17th characters,
// and that space is dropped; without one, the cut falls after 16. In "killed by kicking a wall"
// the spaces are the 7th, 10th, 18th and 20th characters, so the 10th ends the first piece.
TEST(Tombstone, CauseOfDeathPieces) {
    struct Case {
        const char *what;
        std::string cause;
        std::vector<std::string> pieces;
    } cases[] = {
        {"fits", "killed by a newt", {"killed by a newt"}},
        {"40 without spaces: 16, 16, 8",
         std::string(40, 'x'),
         {std::string(16, 'x'), std::string(16, 'x'), std::string(8, 'x')}},
        {"the only space second: cut after 16, the space kept",
         "a " + std::string(30, 'b'),
         {"a " + std::string(14, 'b'), std::string(16, 'b')}},
        {"the last space among the 3rd to 17th ends a piece",
         "killed by kicking a wall",
         {"killed by", "kicking a wall"}},
        {"a space as 17th character", std::string(16, 'c') + " dd", {std::string(16, 'c'), "dd"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> got;
        for (const std::u32string &p : cause_of_death_pieces(characters_of(c.cause)))
            got.push_back(ascii(p));
        EXPECT_EQ(got, c.pieces) << c.what;
    }
}

TEST(Tombstone, LongCausesFillFourRowsAndTextsAreReadWithinTheirBuffers) {
    std::string cause = "eaten alive by a swarm of very hungry giant rats on the way down the stairs";
    std::vector<std::string> rip = ascii(tombstone_picture("Ann", 0, cause.c_str(), 2026));
    EXPECT_EQ(face(rip[8]), " eaten alive by a ");
    // "swarm of very" has 13 characters; adding "hungry" would make 20, so it moves to the next
    // row. The five blanks split into two on the left and three on the right.
    EXPECT_EQ(face(rip[9]), "  swarm of very   ");
    EXPECT_EQ(face(rip[10]), "   hungry giant   ");
    EXPECT_EQ(face(rip[11]), " rats on the way  ");
    EXPECT_EQ(face(rip[12]), "       2026       "); // "down the stairs" is left over: not shown

    // a name that fills its buffer without a terminator, and a cause longer than 255
    char name[PL_NSIZ + 8];
    // Every byte is 'n', the eight beyond PL_NSIZ too, so no zero byte marks the end of the name
    // and its length has to be limited by the reader.
    std::memset(name, 'n', sizeof name);
    std::string long_cause(300, 'k');
    std::vector<std::u32string> stone = tombstone_picture(name, 0, long_cause.c_str(), 2026);
    EXPECT_EQ(face(ascii(stone[6])), " nnnnnnnnnnnnnnnn ");
    // 255 characters without a space make 15 pieces of 16 and a last one of 15.
    EXPECT_EQ(cause_of_death_pieces(characters_of(std::string(255, 'k'))).size(), 16u);
}

TEST(Tombstone, AfterAResizeThePagesGoOnFromTheLineShown) {
    // The last argument is the text line to go on from. A value above zero leaves out the stone
    // although it is asked for, and each page holds 30 - 1 lines: 5 to 33, then the remaining 34
    // to 39.
    std::vector<outrip_page> pages = outrip_pages(30, true, 40, 5);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_FALSE(pages[0].stone);
    EXPECT_EQ(pages[0].first, 5);
    EXPECT_EQ(pages[0].count, 29);
    EXPECT_EQ(pages[0].text_row, 0);
    EXPECT_EQ(pages[1].first, 34);
    EXPECT_EQ(pages[1].count, 6);
}

TEST(Tombstone, CharactersOfKeepsUtf8AndBlanksControls) {
    EXPECT_EQ(characters_of("\xc3\xa9t\xc3\xa9"), U"\u00e9t\u00e9");
    // A tab and an escape each become one space, so the text keeps its length and no control
    // character reaches the screen.
    EXPECT_EQ(characters_of("a\tb\x1b"), U"a b ");
    EXPECT_EQ(characters_of("\xff"
                            "x"),
              U"?x");
}

// Text starts on row 18 below the stone, on row 0 without it, and the last screen row stays free.
// With 24 lines that gives 23 - 18 = 5 lines beside the stone and 23 on other pages; with 19 lines
// the stone's page has room for none, so all the text moves on.
TEST(Tombstone, PagesNeverDrawTheTextUnderTheStoneNorBelowTheScreen) {
    struct Case {
        const char *what;
        int lines;
        bool stone;
        int text;
        std::vector<outrip_page> pages;
    } cases[] = {
        {"four lines below the stone", 24, true, 4, {{true, 0, 4, 18}}},
        {"no text", 24, true, 0, {{true, 0, 0, 18}}},
        {"ten lines: five below the stone, five on the next page",
         24,
         true,
         10,
         {{true, 0, 5, 18}, {false, 5, 5, 0}}},
        {"a tall screen holds more", 50, true, 40, {{true, 0, 31, 18}, {false, 31, 9, 0}}},
        {"without the stone from the top",
         24,
         false,
         50,
         {{false, 0, 23, 0}, {false, 23, 23, 0}, {false, 46, 4, 0}}},
        {"a screen too short for text below the stone", 19, true, 3, {{true, 0, 0, 18}, {false, 0, 3, 0}}},
    };
    for (const Case &c : cases) {
        std::vector<outrip_page> got = outrip_pages(c.lines, c.stone, c.text);
        // The loop below indexes both lists by the same number, so a different count has to end
        // the test here.
        ASSERT_EQ(got.size(), c.pages.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].stone, c.pages[i].stone) << c.what << " page " << i;
            EXPECT_EQ(got[i].first, c.pages[i].first) << c.what << " page " << i;
            EXPECT_EQ(got[i].count, c.pages[i].count) << c.what << " page " << i;
            EXPECT_EQ(got[i].text_row, c.pages[i].text_row) << c.what << " page " << i;
            EXPECT_LE(got[i].text_row + got[i].count, c.lines - 1) << c.what; // above "--More--"
        }
    }
}

} // namespace
