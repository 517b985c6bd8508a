// Line input in a framed popup: the engine's text questions, menu searches, option values,
// account names and passwords, and the extended-command prompt with its completion.
//
// The answer always goes to a callback: the typed text, a single Escape (27) when the player
// cancelled, or a single SERVERCANCEL_CHAR (28) when a server cancelled the question.
#pragma once

#include "durnvale_types.h"

#include <cstddef>
#include <string>
#include <vector>

struct gamewin;

// The longest text that can be typed, in bytes; a further character is refused with a beep.
// Characters are typed whole: any printable one of a UTF-8 locale, stored as UTF-8.
inline constexpr int GETLINE_MAX_TEXT = 254;

struct win_getline {
    char *buf; // always terminated; owned by the popup until it goes to the callback
    size_t buf_alloclen;
    const char *query; // borrowed
    int pos;           // cursor, a byte index into buf
    int len;           // length of the text
    dv_bool completed; // the last hook call added text after the cursor
    int max_len;       // the longest text in bytes; 0 for GETLINE_MAX_TEXT
};

// Called after each inserted character; may rewrite buf (through lengthen_getlin_buffer) and
// answers true when it added text after the cursor (a completion).
using getlin_hook_proc = dv_bool (*)(win_getline *gl, void *arg);

struct extcmd_hook_args {
    const char *const *namelist;
    const char *const *desclist;
    int listlen;
};

void lengthen_getlin_buffer(char **buf, size_t *alloclen, size_t newlen);

void curses_getline(const char *query, void *callbackarg, dv_getlin_callback callback);
void curses_getline_pw(const char *query, void *callbackarg, dv_getlin_callback callback);
// A question whose answer has room for max_bytes: typing stops there.
void curses_getline_max(const char *query, int max_bytes, void *callbackarg, dv_getlin_callback callback);
void hooked_curses_getlin(const char *query, void *callbackarg, dv_getlin_callback callback,
                          getlin_hook_proc hook, void *hook_proc_arg, dv_bool echo);

void curses_get_ext_cmd(const char *const *namelist, const char *const *desclist, int listlen,
                        void *callbackarg, dv_getlin_callback callback);
dv_bool ext_cmd_getlin_hook(win_getline *base, void *hook_arg);
int extcmd_via_menu(const char *const *namelist, const char *const *desclist, int listlen);

void draw_getline(gamewin *gw);
void draw_getline_noecho(gamewin *gw);
void draw_getline_inner(gamewin *gw, dv_bool echo);
void resize_getline(gamewin *gw);

// Pure pieces, for the popup and its tests.

enum getline_step : int {
    GETLINE_CONTINUE = 0, // keep reading
    GETLINE_REFUSED = 1,  // the key was refused (beep) and the text is unchanged
    GETLINE_FINISHED = 2, // the text (or the cancel text) is final
};
// Applies one key to the text: editing keys, insertion and the hook step.
getline_step getline_apply_key(win_getline *gl, int key, getlin_hook_proc hook, void *hook_arg);
// Applies one character of the wide read: any code point (up to U+00FF it is its key).
getline_step getline_apply_character(win_getline *gl, int character, getlin_hook_proc hook, void *hook_arg);
// The first byte the input field shows when it is width cells wide (a character boundary); a
// double-width character takes two cells.
int getline_scroll(const win_getline *gl, int width);

// One line of the extended-command menus: its key, and the text shown.
struct extcmd_group {
    char key;
    std::string text;
};
// The lines for the names that start with prefix; *only receives the index of the single
// candidate (-1 when there are none or several). *desc_width is the running width of the
// descriptions, kept across the steps of one choice.
std::vector<extcmd_group> extcmd_menu_groups(const char *const *namelist, const char *const *desclist,
                                             int listlen, const std::string &prefix, int *desc_width,
                                             int *only);
