// Small pure helpers shared by the client and the tools.
#pragma once

#include <cstdint>

// True when the whole text matches the pattern of ? and * wildcards (case-sensitive).
bool pmatch(const char *pattern, const char *text);
// Integer square root by Newton's iteration; 0 for 0, INT32_MIN for negative values.
int64_t isqrt(int64_t value);
int popcount(uint64_t value);
