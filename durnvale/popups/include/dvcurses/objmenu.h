// Object menus: lists of game objects (the pack, a container, the floor) from which the player
// chooses objects and, for stacks, how many. They run on the scrollable window of the menus; the
// line drawing and the item-action menu are shared with the inventory sidebar.
#pragma once

#include "durnvale_types.h"
#include "dvcurses/menu.h"
#include "tw.h"

#include <string>

struct gamewin;

// Counts can be typed up to this; a digit that would go past it is dropped.
inline constexpr int OBJMENU_MAX_COUNT = 65535;

struct win_objmenu {
    win_scrollable s;
    dv_objitem *items; // the popup's own copy
    int *selected;     // per item: 0 not chosen, -1 the whole stack, n > 0 that many
    int how;           // dv_pick_type
    int selcount;      // the count being typed, -1 when none
    dv_bool inventory_view;
    dv_bool at_right_edge; // covers a shown sidebar
    dv_bool done;
    int ended_count; // -1 or -2 when a key cancels, 0 otherwise
};

// The colour pair for an object's blessed/cursed state under the colorbuc setting; 0 for none.
// Values outside the tables (a damaged option or record) give no colour.
int buc_color_pair(int colorbuc, int buc);

// The text of one object line as drawn, whole (no length limit; the drawing cuts it).
// selected: null for a list without marks (the sidebar), else the item's state.
std::string objlist_row_text(const dv_objitem &item, const int *selected, int how, bool invweight);
// The bytes of text that fit into width columns, ending on a character boundary.
size_t objlist_row_cut(const std::string &text, int width);
// The width an object menu asks for (before the window layout).
int objmenu_wanted_width(const dv_objitem *items, int count, bool invweight);
// The item a key picks as an accelerator (on the page shown first, then anywhere, which scrolls
// it on screen); -1 when none. Only key codes 1 to 255 can match.
int find_objmenu_accelerator(win_objmenu *odat, int key);

// What one key of the menu loop asks the loop to do.
enum objmenu_key_outcome : int {
    OBJKEY_HANDLED = 0,
    OBJKEY_SEARCH = 1,       // ':' - read the search text
    OBJKEY_ITEM_ACTIONS = 2, // the inventory view chose an item: offer its actions
};
struct objmenu_key_result {
    objmenu_key_outcome outcome;
    int item; // for OBJKEY_ITEM_ACTIONS
};
// Applies one key: scrolling, counts, bulk selections, cancels and accelerators.
objmenu_key_result objmenu_handle_key(win_objmenu *odat, int key);
// The answer text of the search question: a cancel by the server ends the menu; an Escape leaves
// it as it was; otherwise the first item whose caption holds the text is brought on screen.
void objmenu_search_callback(const char *text, void *mdat);

void draw_objlist(WINDOW *win, const dv_objlist *objlist, const int *selected, int how);
void layout_objmenu(gamewin *gw);
void draw_objmenu(gamewin *gw);
void resize_objmenu(gamewin *gw);
// The "Count: N" text drawn on the bottom frame line while a count is typed; it stops before the
// frame's corner.
void draw_objmenu_count(WINDOW *win, int count);

// Where an object menu of that size stands: at the top right edge (the inventory view and the
// container and inventory hints), top left for a one-line hint during a game, else centred.
struct objmenu_placement {
    int top, left;
};
objmenu_placement place_objmenu(int height, int width, bool right_edge, int hint, int lines, int cols,
                                bool game_running);

void curses_display_objects(dv_objlist *objlist, const char *title, int how, int placement_hint,
                            void *callbackarg, dv_objmenu_callback callback);
// Offers the commands that apply to one inventory object and queues the chosen one; true when one
// was chosen.
dv_bool do_item_actions(const dv_objitem *item);
// The title of the item-action menu, at most 127 bytes.
std::string item_actions_title(const dv_objitem &item, bool invweight);
