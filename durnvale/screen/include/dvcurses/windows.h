// The client's screen: the interface state, the game windows and their layout, frames, the list
// of open popups, and the one key reader every prompt goes through.
#pragma once

#include <cstddef>
#include <string>

#include "durnvale_types.h"
#include "dvcurses/keycodes.h"
#include "dvcurses/tileset.h"
#include "tw.h"

// What a key is read for: the hint window shows the keys that make sense, and the key reader
// decides which keys may run the save and main-menu commands in the middle of a prompt.
enum keyreq_context : int {
    krc_getdir = 0,
    krc_getlin = 1,
    krc_yn = 2,
    krc_ynq = 3,
    krc_yn_generic = 4,
    krc_count = 5,
    krc_get_command = 6,
    krc_interrupt_long_action = 7,
    krc_get_movecmd_direction = 8,
    krc_getpos = 9,
    krc_menu = 10,
    krc_objmenu = 11,
    krc_prevmsg = 12,
    krc_more = 13,
    krc_moretab = 14,
    krc_pause_map = 15,
    krc_notification = 16,
    krc_keybinding = 17,
    krc_query_key_inventory = 18,
    krc_query_key_inventory_nullable = 19,
    krc_query_key_inventory_or_floor = 20,
    krc_query_key_symbol = 21,
    krc_query_key_letter_reassignment = 22,
};

struct interface_flags {
    int done_hup; // hang-ups seen; non-zero means wind down
    dv_bool initialized;
    dv_bool ingame; // a game is on: the one flag, also read as game_is_running
    dv_bool connected_to_server;
    dv_followmode current_followmode;
    dv_followmode available_followmode;
    dv_bool in_zero_time_command;
    const char *gameload_message; // shown once in a box before the first key of a game
    int queued_server_cancels;
    dv_bool draw_horizontal_frame_lines;
    dv_bool draw_vertical_frame_lines;
    dv_bool draw_outer_frame_lines;
    int statusheight, mapheight, msgheight, extraheight;
    int mapwidth;
    int sidebarwidth;
    int map_padding;
    dv_bool asciiborders;
    dv_bool extrawin_populated;
    int levelmode;
    int maphoverx, maphovery; // -1 when the mouse is over no map square
    int msghistory_yskip;
    dv_bool want_cursor;
    char username[256];
};

extern interface_flags ui_flags;
// The one flag that a game is on, by the name the rest of the client reads it by: set while the
// game's windows are open, from before the engine makes or opens the game until it has ended.
inline dv_bool &game_is_running = ui_flags.ingame;

// The screen is the one writer of ui_flags; what the layers above decide goes through these.
// The terminal cannot be read: wind down as for a hang-up.
void note_unreadable_terminal();
// The map square under the mouse or the position cursor; -1, -1 for none.
void set_map_hover(int x, int y);
void note_extrawin_populated(dv_bool populated);
void set_zero_time_command(dv_bool zero_time);
void set_msghistory_yskip(int lines);
void set_followmodes(dv_followmode current, dv_followmode available);
void set_gameload_message(const char *message);
// Whether the client is logged in on a server (its socket watched), and the account's name (in
// connection-only mode the name of the per-account files too; empty for none).
void set_server_account(dv_bool connected, const char *username);

// Reports a state the client's own logic excludes: on the screen when it is open, else on the
// error stream.
void curses_impossible(const char *msg);

// One open menu, dialog or prompt.
struct gamewin {
    void (*draw)(gamewin *gw);
    void (*resize)(gamewin *gw); // may be null
    WINDOW *win, *win2;
    gamewin *next, *prev;
    void **dyndata;       // when set, *dyndata is freed with the popup
    unsigned char *extra; // the popup kind's own zero-filled state, allocated with the record
};

enum framechars : int {
    FC_HLINE = 0,
    FC_VLINE = 1,
    FC_ULCORNER = 2,
    FC_URCORNER = 3,
    FC_LLCORNER = 4,
    FC_LRCORNER = 5,
    FC_LTEE = 6,
    FC_RTEE = 7,
    FC_TTEE = 8,
    FC_BTEE = 9,
    FC_PLUS = 10,
};

extern const char ascii_borders[];

// The screen's windows and the popups open over them, written by the screen layer alone; the
// layers above read them by the names below.
struct screen_windows {
    WINDOW *base, *messages, *map, *status, *hints, *sidebar;
    WINDOW *loading; // the load progress box, until the next redraw
    gamewin *first_popup, *last_popup;
    int orig_cursor;
};
extern screen_windows open_windows;
inline WINDOW *&basewin = open_windows.base;
inline WINDOW *&msgwin = open_windows.messages;
inline WINDOW *&mapwin = open_windows.map;
inline WINDOW *&statuswin = open_windows.status;
inline WINDOW *&extrawin = open_windows.hints;
inline WINDOW *&sidebar = open_windows.sidebar;
inline WINDOW *const &loadwin = open_windows.loading;
inline gamewin *&firstgw = open_windows.first_popup;
inline gamewin *&lastgw = open_windows.last_popup;
inline int &orig_cursor = open_windows.orig_cursor;
inline std::string &tileprefix = loaded_tiles.data_folder;
// The load progress box the display opens; the screen closes it at the next redraw.
void keep_loading_window(WINDOW *win);
extern const char quit_chars[];

// What the layers above the screen do when the screen reads a key or is rebuilt. The screen calls
// upward only through these; an empty slot means that layer has nothing to do yet.
struct screen_hooks {
    void (*draw_extrawin)(keyreq_context context);
    void (*clear_extrawin)();
    int (*classify_key)(int key);                    // 1 for a key that belongs to the prompt
    bool (*key_is_direction)(int key);               // a key the key table maps to a direction
    dv_direction (*key_to_dir)(int key, int *range); // the key table's direction of a key
    void (*handle_nested_key)(int key);              // the save and main-menu commands inside prompts
    void (*show_notice)(const char *msg);
    void (*raw_print)(const char *text); // to the error stream, and in a box while the screen is open
    void (*mark_mapwin_for_full_refresh)();
    void (*redraw_map)(); // draws what changed; a closed popup marks the whole map first
    void (*cleanup_sidebar)(bool dealloc);
    void (*redraw_sidebar)();       // the stored lists again, with their click codes
    void (*redraw_game_contents)(); // messages, map, status and sidebar after a rebuild
    void (*redraw_start_screen)();  // the screen behind the main menu, after a resize
};
extern screen_hooks ui_hooks;

// The layout of the game windows, computed from the screen size, the tile size and the options.
struct layout_input {
    int lines, cols;
    int msgheight; // the option, 1 to 40
    bool status3;
    int sidebar;              // autoable_boolean
    bool extrawin;            // the hint window is wanted
    int frames;               // dv_frame
    int tile_rows, tile_cols; // what the 21 x 79 map needs
};
struct layout_result {
    int statusheight, mapheight, msgheight, extraheight;
    int mapwidth, sidebarwidth, map_padding;
    bool horizontal_lines, vertical_line, outer_frame;
};
layout_result compute_layout(const layout_input &in);

// Screen.
void init_curses_ui(const char *dataprefix);
void exit_curses_ui();

// Game windows.
using window_wrapper = void (*)(WINDOW **win, int height, int width, int top, int left);
void create_game_windows();
void destroy_game_windows();
void create_or_resize_game_windows(window_wrapper wrapper);
WINDOW *newwin_onscreen(int ysize, int xsize, int ymin, int xmin);
void newwin_wrapper(WINDOW **win, int height, int width, int top, int left);
void resize_wrapper(WINDOW **win, int height, int width, int top, int left);
void redraw_game_windows();
void redraw_popup_windows();
void rebuild_ui();
void handle_resize();

// Frames.
void draw_frame();
// dismissable: 0 no controls, 1 a close mark, 2 a close mark and an "[OK]" button.
void dv_window_border(WINDOW *win, int dismissable);
void set_frame_cchar(cchar_t *cchar, int which, dv_bool mainframe);
void dv_mvwaddch(WINDOW *win, int y, int x, int which);
void dv_mvwhline(WINDOW *win, int y, int x, int len);
void dv_mvwvline(WINDOW *win, int y, int x, int len);

// Input.
int dv_wgetch(WINDOW *win, keyreq_context context);
// The same keys, and a typed character above U+00FF as its code point with *character set (such a
// character is never a key code: dv_wgetch passes over it).
int dv_wgetch_wide(WINDOW *win, keyreq_context context, bool *character);
// The terminal went away: the game is saved and, during a game, the client ends.
void hang_up();
int dv_curs_set(int visible);

// Popups.
gamewin *alloc_gamewin(std::size_t extra, dv_bool handle_messages);
void delete_gamewin(gamewin *gw);
void delete_all_gamewins();
