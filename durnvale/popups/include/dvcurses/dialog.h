// Notices, yes/no questions, key and direction queries. Every question is one loop: show the
// text, read keys, and let a validator accept a key (its answer) or ask for another (-1).
#pragma once

#include "durnvale_types.h"
#include "dvcurses/windows.h"
#include "tw.h"

#include <functional>
#include <string>

// The answer to a question that a game server cancelled.
inline constexpr char SERVERCANCEL_CHAR = 28;

struct win_msgwin {
    const char *msg; // borrowed
    int layout_width, layout_height;
    keyreq_context context;
    // A text taller than the screen is shown a page at a time.
    int page_top;  // first wrapped line shown
    int page_rows; // text rows of one page
    int line_count;
};

// Answers -1 to ask for another key, anything else to end the question with it.
using question_validator = int (*)(int key, void *arg);

// Places (and creates, when win is null) a framed dialog window.
WINDOW *newdialog(int height, int width, int dismissable, WINDOW *win);
// newdialog for a popup's own window (gw->win, made or re-placed): a resize met while newdialog
// waits at a --More-- places the popup through its resize hook, and that placement stands, so
// no window is made twice and none keeps the sizes of before the resize.
void place_popup_dialog(gamewin *gw, int height, int width, int dismissable);
// Moves a window to (top, left), or as near as keeps all of it on the screen.
void move_window_onscreen(WINDOW *win, int top, int left);

int curses_msgwin(const char *msg, keyreq_context context);
int curses_msgwin_generic(const char *msg, question_validator validator, void *arg, dv_bool cursor_visible,
                          keyreq_context context);
int curses_inline_query(const char *msg, question_validator validator, void *arg, dv_bool cursor_visible,
                        keyreq_context context);

char curses_yn_function_game(const char *query, const char *resp, char def);
char curses_yn_function_internal(const char *query, const char *resp, char def);
char curses_yn_function_core(const char *query, const char *resp, char def, dv_bool internal);

dv_query_key_result curses_query_key_game(const char *query, dv_query_key_flags flags, dv_bool allow_count);
dv_query_key_result curses_query_key_internal(const char *query, dv_query_key_flags flags,
                                              dv_bool allow_count);
dv_query_key_result curses_query_key_core(const char *query, dv_query_key_flags flags, dv_bool allow_count,
                                          dv_bool internal);

dv_direction curses_getdir(const char *query, dv_bool restricted);

int curses_msgwin_validator(int key, void *arg);
int curses_yn_function_validator(int key, void *resp);
int curses_query_key_validator(int key, void *count);
int curses_getdir_validator(int key, void *arg);

void layout_curses_msgwin(win_msgwin *wmw, int *linecount, char ***lines, dv_bool recalc);
void draw_curses_msgwin(gamewin *gw);
void resize_curses_msgwin(gamewin *gw);

// Pure pieces, for the dialogs and their tests.

// "Save? [yn] (n) ": the query, the shown choices (resp up to an Escape) and the default.
std::string yn_prompt_text(const char *query, const char *resp, char def);
keyreq_context yn_context(const char *resp);
// Outer width of a message box for a text of that length on a screen that wide.
int msgwin_width(size_t textlen, int cols);
// Text rows a box may show on a screen of that height; a taller text is paged.
int msgwin_max_rows(int lines);

// What a failed key read means for a question: true when the read should simply be retried
// (interrupted by a signal). Otherwise the hang-up path has been taken and the question must end.
bool key_read_retry(int key);
// The next key of a question: a read interrupted by a signal is read again, a failed read ends
// the question as Escape would (the hang-up path has been taken). errno is cleared before each
// read, so a failure is never taken for the interruption of an earlier one.
int read_prompt_key(WINDOW *win, keyreq_context context);
// The same through the wide read: a typed character above U+00FF comes with *character set.
int read_prompt_character(WINDOW *win, keyreq_context context, bool *character);
// The same over any key reader, for the tests.
int prompt_key_from(const std::function<int()> &read_key);
