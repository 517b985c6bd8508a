// The map window: the engine's 21 x 79 display buffer, drawn square by square where it changed,
// the mouse codes every square carries, the key reader of prompts over the map, position picking
// and the small queries the hint window asks of the stored map.
#pragma once

#include "durnvale_types.h"
#include "dvcurses/windows.h"
#include "tw.h"

// The map as the engine last sent it and as it is on the screen, written by the display layer.
struct map_picture {
    dv_dbuf_entry sent[ROWNO][COLNO];
    dv_dbuf_entry shown[ROWNO][COLNO];
    dv_bool full_refresh; // every square is drawn again at the next drawing
};
extern map_picture map_state;
inline dv_dbuf_entry (&display_buffer)[ROWNO][COLNO] = map_state.sent;
inline dv_dbuf_entry (&onscreen_display_buffer)[ROWNO][COLNO] = map_state.shown;
inline dv_bool &fully_refresh_display_buffer = map_state.full_refresh;
extern const int mxdir[11], mydir[11];

struct coord {
    int x, y;
};

// ---- mouse codes of the map: p = row * 79 + column ----
inline constexpr int MAP_SQUARES = ROWNO * COLNO;
inline constexpr int MAP_CLICK_FIRST = KEY_MAP_CLICK_FIRST;                 // left button
inline constexpr int MAP_OTHER_CLICK_FIRST = MAP_CLICK_FIRST + MAP_SQUARES; // buttons 1 and 2
inline constexpr int MAP_HOVER_FIRST = KEY_MAP_HOVER_FIRST;
static_assert(MAP_OTHER_CLICK_FIRST == 0x457a && MAP_HOVER_FIRST == MAP_OTHER_CLICK_FIRST + MAP_SQUARES);

enum map_mouse_kind : int { MAP_MOUSE_NONE = 0, MAP_MOUSE_CLICK, MAP_MOUSE_OTHER_CLICK, MAP_MOUSE_HOVER };
struct map_mouse_event {
    map_mouse_kind kind;
    int x, y; // the square, when kind is not MAP_MOUSE_NONE
};
// What a key code means as a mouse code of the map; codes past the last hover code are none.
map_mouse_event decode_map_mouse_code(int key);
inline bool is_map_click_code(int key) {
    return key >= MAP_CLICK_FIRST && key < MAP_HOVER_FIRST;
}

// ---- the engine's callbacks and the drawing ----
void curses_update_screen(dv_dbuf_entry dbuf[ROWNO][COLNO], int ux, int uy);
// The arguments are the player's position, accepted and not needed.
void draw_map(int cx, int cy);
void mark_mapwin_for_full_refresh();
// The whole map at the player's position.
void redraw_map();

// ---- keys ----
// Where get_map_key reads its keys: one key within timeout_ms (-1: wait), -1 when none came, and
// the time in milliseconds. Tests replace both.
struct map_key_source {
    int (*read_key)(keyreq_context context, int timeout_ms);
    long long (*now_ms)();
};
extern map_key_source map_keys;

int get_map_key(bool place_cursor, bool report_clicks, keyreq_context context);
dv_getpos_result curses_getpos(int xorig, int yorig, dv_bool force, const char *goal);
int compare_coord_dist(const void *p1, const void *p2);

// ---- queries on the stored map; a square off the map answers false ----
dv_bool branding_is_at(short branding, int x, int y);
dv_bool monflag_is_at(short monflag, int x, int y);
dv_bool apikey_is_at(const char *apikey, int x, int y);

// ---- the pieces of the drawing ----
// Starts a drawing of the map: a change of the player's role, gender or race redraws everything.
void begin_map_drawing();
bool map_square_needs_drawing(int y, int x);
// Draws the layers of one square into the text cell being composed (and the tiles of win).
void draw_square_layers(WINDOW *win, dv_dbuf_entry *dbe, unsigned long long substitutions);
// The square the cursor starts on: the given one, the player's where that is off the map, always
// on the map.
coord getpos_start(int xorig, int yorig);
