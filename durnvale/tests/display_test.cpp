// The small display callbacks' pure pieces: formats with client wording, tab expansion, the
// control characters kept from the terminal and the load-progress text.
#include "dvcurses/display.h"
#include "dvcurses/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text comes back through a callback, so the address of result travels as the untyped argument
// and the lambda, which captures nothing, writes through it.
std::string formatted(const char *format, int type, int param) {
    std::string result;
    curses_format(format, type, param, &result,
                  [](const char *text, void *arg) { *static_cast<std::string *>(arg) = text; });
    return result;
}

// Type 1 shows 10 minus the number unless show_ac is on, so 3 becomes Def:7 and 4 becomes 6. One
// %s and one %d are filled and later ones stay as typed. "uncursed " brings its own space, hence
// the two before "and".
TEST(Format, ClientWordingFillsTheFirstPlaceholders) {
    interface_settings saved = settings;
    struct Case {
        bool show_ac, show_uncursed;
        const char *format;
        int type, param;
        std::string expected;
    };
    const Case cases[] = {
        {false, false, "%s:%d", 1, 3, "Def:7"},
        {true, false, "%s:%d", 1, 3, "AC:3"},
        {false, false, "a %sbow", 0, 0, "a bow"},
        {false, true, "a %sbow", 0, 0, "a uncursed bow"},
        {false, true, "%s and %s, %d%% %d", 0, 5, "uncursed  and %s, 5% %d"},
        {false, false, "100%%s done, %s", 2, 'a', "100%s done, a"}, // a doubled percent is one
        {false, false, "%%%d%%", 1, 4, "%6%"},
        {false, false, "%n%x%", 0, 1, "%n%x%"}, // never read as a format
        {false, false, "press %s", 2, 'a', "press a"},
    };
    for (const Case &c : cases) {
        settings.show_ac = c.show_ac;
        settings.show_uncursed = c.show_uncursed;
        EXPECT_EQ(formatted(c.format, c.type, c.param), c.expected) << c.format;
    }
    settings = saved;
}

// Tab stops are 8 columns apart, so "a" is followed by 7 spaces. Columns count characters but max
// counts bytes: after 8 spaces, a limit of 10 leaves 2 bytes, too few for the three-byte
// character, and the text ends there without trying the 'z'.
TEST(TextBlock, TabsExpandWithinTheBufferOnCharacterBoundaries) {
    struct Case {
        std::string line;
        size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"a\tb", 100, "a       b"},
        {"\t", 100, "        "},
        {"abcdefgh\tx", 100, "abcdefgh        x"},
        {"\xc3\xa9\tx", 100, "\xc3\xa9       x"}, // a two-byte character is one column
        {"ab\tcd", 5, "ab   "},                   // the buffer ends inside the tab's spaces
        {"\t\xc3\xa9", 9, "        "},            // never half a character
        {"\t\xe2\x94\x82z", 10, "        "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(expand_tabs(c.line, c.max), c.expected) << c.line;
}

TEST(TextBlock, LinesOfTheMenu) {
    using lines = std::vector<std::string>;
    EXPECT_EQ(text_block_lines(""), lines{});
    EXPECT_EQ(text_block_lines(nullptr), lines{});
    EXPECT_EQ(text_block_lines("a\tb"), lines{"a       b"});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(text_block_lines("one\ntwo\n"), (lines{"one", "two"})) << "a final line feed adds no line";
    EXPECT_EQ(text_block_lines("one\n\nthree"), (lines{"one", "", "three"}));
    lines wrapped = text_block_lines(std::string(200, 'x').c_str());
    // ASSERT_EQ stops the test on a wrong size, because wrapped[2] is read below. Together the
    // pieces must still hold all 200 letters.
    ASSERT_EQ(wrapped.size(), 3u);
    for (const std::string &l : wrapped)
        EXPECT_LE(l.size(), 75u);
    EXPECT_EQ(wrapped[0].size() + wrapped[1].size() + wrapped[2].size(), 200u);
    EXPECT_EQ(text_block_lines("red \x1b[31mtext\x1b[0m"), lines{"red [31mtext[0m"});
}

// The flag keeps tabs and line feeds; without it they go too. Bytes from 0x80 up must survive,
// although they are negative where char is signed, or UTF-8 text would break.
TEST(TextBlock, ControlCharactersAreDropped) {
    EXPECT_EQ(strip_control_characters("a\x1b[2Jb\tc\nd\x7f\x01", true), "a[2Jb\tc\nd");
    EXPECT_EQ(strip_control_characters("a\tb\nc", false), "abc");
    EXPECT_EQ(strip_control_characters("\xc3\xa9", false), "\xc3\xa9");
    EXPECT_EQ(strip_control_characters(nullptr, true), "");
}

// A line feed is added when the text does not end in one. Percent signs come out as they are, so
// the text must not be used as a printf format.
TEST(RawPrint, GoesToTheErrorStreamWhileTheScreenIsClosed) {
    struct Case {
        const char *text, *expected;
    };
    const Case cases[] = {
        {"plain", "plain\n"},
        {"two\nlines\n", "two\nlines\n"},
        {"%s%n%d", "%s%n%d\n"},
        {"a\x1b[2Jb\x07", "a[2Jb\n"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        curses_raw_print(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

// The full value is 9999, not 10000. 5000 of 9999 is about 50.0050005, a hair above the halfway
// point between 50.00 and 50.01, so a change in the arithmetic can tip the last digit.
TEST(LoadProgress, SinglePrecisionWithTwoDecimals) {
    EXPECT_EQ(load_progress_text(5000), "Loading...  50.01%");
    EXPECT_EQ(load_progress_text(0), "Loading...   0.00%");
    EXPECT_EQ(load_progress_text(9999), "Loading... 100.00%");
}

} // namespace
