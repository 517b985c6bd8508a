/*
 * Pins a wildcard matcher, an integer square root and a bit counter with tables of inputs and
 * results.
 */
#include "commonlib.h"

#include <gtest/gtest.h>

#include <cstdint>

// A pattern must cover the whole text, with regard to case. A star also matches nothing, so a*b
// fits "ab", but a question mark needs one character, so a? does not fit "a".
TEST(Pmatch, Wildcards) {
    struct Case {
        const char *pattern, *text;
        bool match;
    } cases[] = {
        {"sub * walls ?", "sub * walls 3", true},
        {"*", "", true},
        {"a*b", "ab", true},
        {"a?", "a", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"*x", "abc", false},
        {"abc", "abcd", false},
        {"ABC", "abc", false},
        {"", "", true},
        {"*s 1", "bags 1", true},
        {"*?", "", false},
        {"?*", "x", true},
        {"**a", "ba", true},
        {"a*", "a", true},
        // Many stars that can never match: a backtracking walk would take exponential time.
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pmatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(Isqrt, NewtonWithItsQuirks) {
    // The results are not simply rounded down: 3 gives 2 and 99 gives 10, yet 2000 gives 44.
    // Negative input yields INT32_MIN.
    const int64_t cases[][2] = {{0, 0},  {1, 1},   {2, 1},    {3, 2},     {4, 2},     {8, 3},
                                {10, 3}, {99, 10}, {100, 10}, {1024, 32}, {2000, 44}, {-5, INT32_MIN}};
    for (const auto &c : cases)
        EXPECT_EQ(isqrt(c[0]), c[1]) << c[0];
    EXPECT_EQ(isqrt(INT64_MAX), 3037000499);
}

TEST(Popcount, CountsAllSixtyFourBits) {
    EXPECT_EQ(popcount(0), 0);
    EXPECT_EQ(popcount(0x3FFFFFFFFFull), 38);
    EXPECT_EQ(popcount(~0ull), 64);
}
