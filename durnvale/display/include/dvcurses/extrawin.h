// The hint window: while the client waits for a key it shows which keys make sense now (a line
// or two for prompts, the rose of direction keys, the commands that fit what lies around the
// player) and what is under the mouse. Every key name it shows is a click that sends that key.
//
// The window is drawn from a picture built apart from the screen, so the layout is testable and
// an unchanged picture is not drawn again. What stays the same from key to key is kept: the first
// key of each command and the rose until the key table changes, the square's description until
// the mouse moves to another square or the map is updated.
#pragma once

#include <string>
#include <vector>

#include "durnvale_client.h"
#include "durnvale_types.h"
#include "dvcurses/windows.h"
#include "tw.h"

// 2 for characters (0 to 255), 1 for keypad keys, 0 for every other key.
int classify_key(int key);

// Draws the hint window for the key about to be read; for position picking without a hint
// window, the hints go over the status lines.
void draw_extrawin(keyreq_context context);
void clear_extrawin();

// Writes text at the cursor; a character in single quotes, or one followed by ':', is underlined
// and sends itself when clicked.
void dv_waddstr(WINDOW *win, const char *text);
// Writes the printable name of key, underlined and sending key when clicked; the name's length.
int dv_waddkey(WINDOW *win, int key);

// The key table binds new keys (a load, an edit, alt_is_esc changed): the cached keys are stale.
void note_keytable_changed();
// The engine sent a new map: the cached square description is stale.
void note_map_changed();

// What the hints are read from. The key table lives in a layer above, so it is reached only
// through these slots; an empty slot means nothing is known (no key bound, no map, no status).
struct hint_sources {
    dv_cmd_desc *(*binding)(int key);
    const dv_player_info *(*player)();
    dv_bool (*branding_is_at)(short branding, int x, int y);
    dv_bool (*monflag_is_at)(short monflag, int x, int y);
    dv_bool (*apikey_is_at)(const char *apikey, int x, int y);
    void (*describe_pos)(int x, int y, dv_desc_buf *buf, int is_curlevel);
};
extern hint_sources hint_hooks;

// ---- the picture, built apart from the screen ----

// A run of text at a column; key non-zero makes it underlined and a click sending key.
struct hint_segment {
    int col;
    std::string text;
    int key;
    bool operator==(const hint_segment &) const = default;
};
using hint_row = std::vector<hint_segment>;

// What one key request shows, and the window it is drawn into.
struct hint_request {
    keyreq_context context;
    int rows, width;    // of the window drawn into
    int mapwidth;       // the hovered square's descriptions fit in mapwidth - 1 columns
    int hoverx, hovery; // the hovered square; off the map for none
    dv_followmode followmode;
    bool zero_time; // a zero-time command runs: the context's own text is shown
    bool sidebar;   // the inventory is on screen already
};

// One row per window row, each within the window's width.
std::vector<hint_row> build_hint_picture(const hint_request &request);

// One command hint: the key's name (empty for key 0), a colon and the label.
struct hint_entry {
    int key;
    std::string name;
    std::string label;
};
// Flows entries onto rows of width columns, two spaces apart, at most max_rows rows: an entry
// that does not fit after others moves to the next row once and is cut there if still too wide;
// drawing stops when an entry needs a row past max_rows.
std::vector<hint_row> layout_hint_entries(const std::vector<hint_entry> &entries, int width, int max_rows);

// The descriptions of a square joined by "; ", as many as fit in room columns, in the order
// effect, unseen monster, monster, object, trap, background. The record's texts need not be
// terminated: each is read within its field.
std::string join_square_descriptions(const dv_desc_buf &buf, int room);

// The segments of a text line as dv_waddstr writes it: clickable characters apart.
hint_row split_clickable_text(const std::string &text, int col);

// A row as the screen shows it, for tests: spaces where nothing is written, keys in [brackets].
std::string hint_row_text(const hint_row &row, bool mark_keys);
