// The end of a game: the engine's closing text, under a tombstone when the hero died.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "durnvale_types.h"

// The engine's win_outrip slot. Releases ml.
void curses_outrip(dv_menulist *ml, dv_bool tombstone, const char *plname, int gold, const char *killbuf,
                   int end_how, int year);

// The pure pieces, for the screen and its tests. Rows hold one character per column.

inline constexpr int RIP_ROWS = 15;
// The screen row the closing text starts on below the stone.
inline constexpr int RIP_TEXT_ROW = 18;

// The picture with the name, gold, cause of death and year written on its face.
std::vector<std::u32string> tombstone_picture(const char *plname, int gold, const char *killbuf, int year);
// Writes text into row so that it is centred on the stone's middle column.
void center(std::u32string &row, std::u32string_view text);
// The cause of death in pieces of at most 16 characters, as they go on the stone (all of them;
// the stone shows the first four).
std::vector<std::u32string> cause_of_death_pieces(std::u32string_view cause);
// A text as characters: invalid bytes become '?', control characters blanks.
std::u32string characters_of(std::string_view text);

// One screen of the end of a game: the stone or not, and which lines of the text from which row.
struct outrip_page {
    bool stone;
    int first, count; // lines of the text
    int text_row;
};
// A text taller than the screen goes over several pages, each ending in "--More--" on the last
// row; the first page holds the stone and what fits below it, the others text from the top.
// From a later line (after a resize) the pages start there, without the stone.
std::vector<outrip_page> outrip_pages(int lines, bool stone, int text_lines, int from = 0);
