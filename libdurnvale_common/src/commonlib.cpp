#include "commonlib.h"

#include <bit>
#include <cstring>
#include <limits>

bool pmatch(const char *pattern, const char *text) {
    for (;; pattern++, text++) {
        char p = *pattern;
        if (p == '*') {
            if (!pattern[1])
                return true;
            for (const char *rest = text; *rest; rest++)
                if (pmatch(pattern + 1, rest))
                    return true;
            return pmatch(pattern + 1, text + std::strlen(text));
        }
        if (!p)
            return !*text;
        if (!*text || (p != '?' && p != *text))
            return false;
    }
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
