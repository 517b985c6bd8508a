// Map blocks: reading, walling and the checks that read their cells.
#pragma once

#include <cstdint>
#include <optional>

// Reads a map block into the current part; the text is the block's rows, each ended by a line feed.
void scan_map(const char *text);
void wallify_map();
// The terrain code at (x, y) of the current part's map block, or none outside it (or without one).
// Wide arguments, so that a neighbour of any written coordinate can be asked for.
std::optional<int> map_cell(int64_t x, int64_t y);
void check_coord(int x, int y, const char *what);
