// Map blocks: reading, walling and the checks that read their cells.
#pragma once

#include <optional>

// Reads a map block into the current part; the text is the block's rows, each ended by a line feed.
void scan_map(const char *text);
void wallify_map();
// The terrain code at (x, y) of the current part's map block, or none outside it (or without one).
std::optional<int> map_cell(int x, int y);
void check_coord(int x, int y, const char *what);
