// The score list, from the main menu and at the end of a game.
#pragma once

#include <string>
#include <vector>

#include "durnvale_types.h"

// you: the player's name or null; top: how many of the best (-1 the engine's choice); around:
// entries around the player's; own: only the player's own entries.
void show_topten(const char *you, int top, int around, dv_bool own);

// The pure pieces, for the list and its tests.

// The width the columns are laid out for on a screen that wide: at most 256.
int topten_width(int cols);
// " No     Points   Name" and the hit-point columns at the right end of that width.
std::string topten_heading(int width);
struct topten_line {
    std::string text;
    dv_menuitem_role role;
};
// The lines of one entry: one when its text fits, else the text split at a space, the hit points
// always on the last line. Texts are read within their buffer only.
std::vector<topten_line> topten_entry_lines(const dv_topten_entry &entry, int width);
