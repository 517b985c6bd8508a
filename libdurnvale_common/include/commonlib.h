// Small pure helpers shared by the client and the tools.
#pragma once

#include <cstdint>

// True when the whole text matches the pattern of ? and * wildcards (case-sensitive).
bool pmatch(const char *pattern, const char *text);
// Integer square root by Newton's iteration; 0 for 0, INT32_MIN for negative values. It answers
// k for k*k - 1 (3 gives 2, 1023 gives 32) where a true floor square root answers k - 1: tile sheets
// are laid out isqrt(tiles) tiles wide, so sheets written and read elsewhere only line up with
// this answer. Do not replace it with a floor square root.
int64_t isqrt(int64_t value);
int popcount(uint64_t value);
