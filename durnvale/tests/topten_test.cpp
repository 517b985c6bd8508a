// The score list's columns at several widths: the heading, entries that fit, entries split at a
// space or before " [max", texts without a space, narrow screens and texts that fill their buffer.
#include "dvcurses/topten.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The text is cut to its buffer and ends with a zero here; a test that wants a full buffer writes
// over it afterwards.
dv_topten_entry entry(int rank, int points, const std::string &text, int hp, int maxhp,
                      bool highlight = false) {
    dv_topten_entry e{};
    e.rank = rank;
    e.points = points;
    e.hp = hp;
    e.maxhp = maxhp;
    std::snprintf(e.entrytxt, sizeof e.entrytxt, "%s", text.c_str());
    e.highlight = highlight;
    return e;
}

std::vector<std::string> texts(const std::vector<topten_line> &lines) {
    std::vector<std::string> out;
    for (const topten_line &l : lines)
        out.push_back(l.text);
    return out;
}

const std::string newt = "Ann-Sel-hum-fem-law killed by a newt on dungeon level 2";

// The usable width is four less than the screen, and blanks fill what 21 columns of headings on
// the left and 10 on the right leave: 80 gives 76 = 21 + 45 + 10, and 300 is first held at 256, so
// 252 = 21 + 221 + 10. At 20 no filling is left and the heading stays 31 wide.
TEST(ScoreList, HeadingPutsTheHitPointsAtTheRightEndOfEveryWidth) {
    struct Case {
        int cols;
        std::string heading;
    } cases[] = {
        {80, " No     Points   Name" + std::string(45, ' ') + " Hp [max] "},
        {132, " No     Points   Name" + std::string(97, ' ') + " Hp [max] "},
        {300, " No     Points   Name" + std::string(221, ' ') + " Hp [max] "}, // at most 256 wide
        {20, " No     Points   Name Hp [max] "},                               // never shortened
    };
    for (const Case &c : cases)
        EXPECT_EQ(topten_heading(topten_width(c.cols)), c.heading) << c.cols;
}

// An entry has 17 columns before the text (rank 4, points 11, two blanks) and 11 after it, so 80
// columns leave 76 - 28 = 48 for the text, and 20 would leave none, hence the floor of 10. A text
// that goes on starts again after 17 blanks, and the hit points stand on the last line, with 0
// shown as a dash.
TEST(ScoreList, EntryColumnsAtSeveralWidths) {
    struct Case {
        const char *what;
        int cols;
        dv_topten_entry e;
        std::vector<std::string> lines;
    } cases[] = {
        {"fits in one line at 100",
         100,
         entry(1, 1234, newt, 0, 14),
         {"   1       1234  Ann-Sel-hum-fem-law killed by a newt on dungeon level 2                -  "
          "[14] "}},
        {"split at the last space before column 48 at 80",
         80,
         entry(1, 1234, newt, 0, 14),
         {"   1       1234  Ann-Sel-hum-fem-law killed by a newt on dungeon            ",
          "                 level 2                                            -  [14] "}},
        {"split before \" [max\" so the maximum stays together",
         80,
         entry(3, 99, "Bob-Sco-elf-mal-cha killed by a dire jackal [max 5]", 4, 20),
         {"   3         99  Bob-Sco-elf-mal-cha killed by a dire jackal                ",
          "                 [max 5]                                            4  [20] "}},
        {"no space: cut at the column, nothing dropped",
         80,
         entry(12, 5, std::string(60, 'x'), 1, 9),
         {"  12          5  " + std::string(48, 'x') + "           ",
          "                 " + std::string(12, 'x') + std::string(36, ' ') + " " + "  1" + " " + "  [9]" +
              " "}},
        {"narrow screen: the text column keeps 10",
         20,
         entry(2, 77, "short", 5, 12),
         {"   2         77  short        5  [12] "}},
        {"narrow screen: a long text goes on over several lines",
         20,
         entry(2, 77, "Cy-Tin-gno-fem-neu quit", 5, 12),
         {"   2         77  Cy-Tin-gno           ", "                 -fem-neu",
          "                 quit         5  [12] "}},
    };
    // In the jackal case 48 columns would just hold everything up to "[max", so a plain split at
    // the last space would put "5]" alone on the next line.
    for (const Case &c : cases)
        EXPECT_EQ(texts(topten_entry_lines(c.e, topten_width(c.cols))), c.lines) << c.what;
}

TEST(ScoreList, TheOwnEntryIsHighlightedOnEveryLine) {
    // Here 80 is the entry width itself, so the text column is 80 - 28 = 52; newt has 55
    // characters and still splits, so a continuation line is tested too.
    for (const topten_line &l : topten_entry_lines(entry(1, 10, newt, 3, 9, true), 80))
        EXPECT_EQ(l.role, MI_HEADING) << l.text;
    for (const topten_line &l : topten_entry_lines(entry(1, 10, newt, 3, 9, false), 80))
        EXPECT_EQ(l.role, MI_TEXT) << l.text;
}

// A server need not terminate the text: all of the buffer is shown, and nothing after it.
TEST(ScoreList, AnUnterminatedTextIsReadWithinItsBuffer) {
    dv_topten_entry e = entry(1, 10, "", 3, 9, true);
    std::string full;
    // Every seventh character is a blank, so there are places to split, and none is zero.
    for (std::size_t i = 0; i < sizeof e.entrytxt; i++)
        full += (i % 7 == 6) ? ' ' : static_cast<char>('a' + i % 26);
    std::memcpy(e.entrytxt, full.data(), sizeof e.entrytxt);
    for (int cols : {80, 132, 256}) {
        std::string shown;
        for (const topten_line &l : topten_entry_lines(e, topten_width(cols))) {
            EXPECT_LE(l.text.size(), static_cast<std::size_t>(cols)) << l.text;
            shown += l.text;
        }
        for (char c : shown)
            EXPECT_TRUE(c == ' ' || c == '-' || c == '[' || c == ']' || (c >= '0' && c <= '9') ||
                        (c >= 'a' && c <= 'z'))
                << cols << ": " << shown;
        // Blanks at a split may be dropped, so only the letters are compared: the same ones in the
        // same order mean that no piece was lost or shown twice.
        std::string letters;
        for (char c : full)
            if (c != ' ')
                letters += c;
        std::string shown_letters;
        for (char c : shown)
            if (c >= 'a' && c <= 'z')
                shown_letters += c;
        EXPECT_EQ(shown_letters, letters) << cols;
    }
}

} // namespace
