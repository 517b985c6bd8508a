#include "commonlib.h"

#include <bit>
#include <limits>

// The backtracking walk only ever needs to resume after the latest star: an earlier star can
// absorb anything a later one could, so this is linear-time yet answers exactly as the recursive
// definition (try the rest of the pattern at each text position after a star).
bool pmatch(const char *pattern, const char *text) {
    const char *star = nullptr, *resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern && (*pattern == '?' || *pattern == *text)) {
            pattern++;
            text++;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        pattern++;
    return !*pattern;
}

int64_t isqrt(int64_t value) {
    if (value == 0)
        return 0;
    if (value < 0)
        return std::numeric_limits<int32_t>::min();
    int64_t x = 1;
    int64_t previous = std::numeric_limits<int64_t>::max();
    for (;;) {
        int64_t q = value / x;
        int64_t distance = x > q ? x - q : q - x;
        x = x / 2 + q / 2 + (x % 2 + q % 2) / 2;
        if (distance >= previous)
            return x;
        previous = distance;
    }
}

int popcount(uint64_t value) {
    return std::popcount(value);
}
