/*
 * Checks conversion between code points, UTF-8 bytes and 16-bit wide text. The encoder is more
 * liberal than the decoder: it writes forms of up to six bytes, while the decoder refuses values
 * above 0x10FFFF.
 */
#include "utf8conv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Utf8Encode, EncodesEachLength) {
    struct Case {
        unsigned long cp;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {0x80000000, ""},
        {0, ""},
    };
    for (const auto &c : cases) {
        // Six bytes and a terminator fill the buffer exactly; the filler exposes a missing
        // terminator.
        char out[7] = {'x', 'x', 'x', 'x', 'x', 'x', 'x'};
        wctoutf8(c.cp, out);
        EXPECT_EQ(std::string(out), c.bytes) << std::hex << c.cp;
    }
}

TEST(Utf8Decode, AcceptsAndRejects) {
    struct Case {
        std::string bytes;
        unsigned long cp;
    };
    // Surrogates and U+FFFE are refused, but the overlong pair C1 81 is accepted: 1 times 64 plus
    // 1 gives 0x41.
    const std::vector<Case> cases = {
        {"\xC3\xA9", 0xE9},
        {"\xED\xA0\x80", UTF8_INVALID},
        {"\xEF\xBF\xBE", UTF8_INVALID},
        {"\xC1\x81", 0x41},
        {"\x80", UTF8_INVALID},
        {"\xFE\x80", UTF8_INVALID},
        {"\xF4\x90\x80\x80", UTF8_INVALID},
        {"", 0},
        {"\xE2\x82", UTF8_INVALID},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8towc(c.bytes.c_str()), c.cp) << c.bytes;
}

TEST(Utf8Decode, StopsOnTheBadContinuationByte) {
    const char *text = "\xE2\x41rest";
    // The pointer stays on the byte that broke the sequence, so decoding can resume there.
    EXPECT_EQ(decode_one_utf8_character(&text), UTF8_INVALID);
    EXPECT_EQ(*text, 'A');
}

TEST(Utf8ToWide, TruncatesTerminatesAndCounts) {
    dv_wchar buf[4] = {9, 9, 9, 9};
    // The result is the full length of 6, although only three characters and the terminator fit.
    EXPECT_EQ(utf8_mbstowcs(buf, "abcdef", 4), 6u);
    EXPECT_EQ(buf[0], u'a');
    EXPECT_EQ(buf[2], u'c');
    EXPECT_EQ(buf[3], 0);

    dv_wchar wide[8];
    EXPECT_EQ(utf8_mbstowcs(wide,
                            "A\xF0\x9F\x98\x80"
                            "B",
                            8),
              3u);
    EXPECT_EQ(wide[0], u'A');
    // U+1F600 does not fit in 16 bits and becomes one replacement character.
    EXPECT_EQ(wide[1], 0xFFFD);
    EXPECT_EQ(wide[2], u'B');
    EXPECT_EQ(wide[3], 0);

    // Without a buffer the call only counts.
    EXPECT_EQ(utf8_mbstowcs(nullptr, "\xC3\xA9t\xC3\xA9", 0), 3u);
    EXPECT_EQ(utf8_mbstowcs(wide, "ok\x80", 8), static_cast<size_t>(-1));
}

TEST(Utf8Width, CountsCharacters) {
    EXPECT_EQ(utf8_wcswidth("", 10), 0);
    EXPECT_EQ(utf8_wcswidth("ab\xFF", 10), -1);
    // Counting stops at the given limit.
    EXPECT_EQ(utf8_wcswidth("0123456789", 4), 4);
    EXPECT_EQ(utf8_wcswidth("\xC3\xA9\xC3\xA9", 10), 2);
}
