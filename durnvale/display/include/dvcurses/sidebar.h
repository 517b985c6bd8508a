// The inventory sidebar: the engine's last inventory and floor lists, kept by the client and shown
// to the right of the map when the screen is wide enough. A click on an inventory line offers that
// item's actions.
#pragma once

#include "durnvale_types.h"
#include "dvcurses/status.h"

#include <string>

// The client's copies of the last lists (empty at first), whether or not a sidebar is shown.
inline dv_objlist &inventory = shown_game.inventory;
inline dv_objlist &flooritems = shown_game.flooritems;

// How the sidebar's usable height is shared: rows for the inventory (from row 0) and for the floor
// (the last floor_rows rows); divider_row is -1 when no line is drawn.
struct sidebar_shares {
    int inventory_rows, floor_rows, divider_row;
};
sidebar_shares share_sidebar(int height, int inventory_count, int floor_count);
// The inventory's heading for a sidebar `width` cells wide: weight and slots, or the weight alone
// where both do not fit (a heading still too wide is cut with an ellipsis when drawn).
std::string inventory_heading(int weight, int capacity, int slots, int width);

// How many of a list's entries fit in entry_rows rows, and the note for the rest: the number of
// selectable (MI_NORMAL) entries among the hidden ones, -1 when everything fits. normal_count is
// the list's number of selectable entries, so only the shown ones are looked at.
struct sidebar_part {
    int shown;
    int omitted;
};
sidebar_part fit_sidebar_part(int entry_rows, const dv_objlist &list, int normal_count);

// The engine's win_list_items: takes the list over (see durnvale_types.h) and redraws.
void curses_list_items(dv_objlist *objlist, dv_bool invent);
void draw_sidebar();
// A click on the inventory line with this letter; an unknown letter does nothing.
void item_actions_from_sidebar(char accel);
void cleanup_sidebar(bool dealloc);
