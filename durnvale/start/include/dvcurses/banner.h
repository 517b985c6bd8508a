// The start screen's banners: every row of one banner has the same width; the last row is the tag
// line. The large one needs 100 columns.
#pragma once

struct banner {
    const char *const *rows; // a null row is skipped
    int count;
};

extern const banner dvlogo_large; // 14 rows
extern const banner dvlogo_small; // 11 rows
