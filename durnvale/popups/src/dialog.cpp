// Notices and questions. The text goes into a framed box (or, for the game's own questions with
// prompt_inline, into the message window); keys go to a validator until it accepts one. A text
// taller than the screen is shown a page at a time, and a hang-up or a failed read ends the
// question as Escape would, so no question can wait for ever on a terminal that is gone.
#include "dvcurses/dialog.h"

#include "dvcurses/menu.h"
#include "dvcurses/screentext.h"
#include "dvcurses/settings.h"
#include "dvcurses/userdirs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

win_msgwin *msgwin_of(gamewin *gw) {
    return reinterpret_cast<win_msgwin *>(gw->extra);
}

bool is_escape(int key) {
    return key == '\033' || key == KEY_ESCAPE;
}

unsigned long dialog_placements; // how many newdialog calls have finished

bool is_mouse_code(int key) {
    return key == KEY_UNHOVER || key > KEY_MOUSE_BINDINGS;
}

} // namespace

bool key_read_retry(int key) {
    if (key != ERR)
        return false;
    if (errno == EINTR)
        return true;
    // The terminal cannot be read: wind down as for a hang-up.
    note_unreadable_terminal();
    return false;
}

int prompt_key_from(const std::function<int()> &read_key) {
    for (;;) {
        errno = 0;
        int key = read_key();
        if (key_read_retry(key))
            continue;
        return key == ERR ? KEY_ESCAPE : key;
    }
}

int read_prompt_key(WINDOW *win, keyreq_context context) {
    return prompt_key_from([&] { return dv_wgetch(win, context); });
}

int read_prompt_character(WINDOW *win, keyreq_context context, bool *character) {
    return prompt_key_from([&] { return dv_wgetch_wide(win, context, character); });
}

void move_window_onscreen(WINDOW *win, int top, int left) {
    int height = getmaxy(win), width = getmaxx(win);
    top = std::max(std::min(top, LINES - height), 0);
    left = std::max(std::min(left, COLS - width), 0);
    mvwin(win, top, left);
}

WINDOW *newdialog(int height, int width, int dismissable, WINDOW *win) {
    height = std::min(std::max(height, 3), LINES);
    int top, left;
    if (game_is_running && msgwin) {
        start_fresh_message_line();
        int msgwidth = getmaxx(msgwin);
        width = msgwidth == COLS ? COLS : msgwidth + (ui_flags.draw_outer_frame_lines ? 2 : 0);
        left = 0;
        top = getmaxy(msgwin) - 1 + (ui_flags.draw_outer_frame_lines ? 1 : 0);
    } else {
        width = std::min(width, COLS);
        top = (LINES - height) / 2;
        left = (COLS - width) / 2;
    }
    redraw_popup_windows();
    if (!win) {
        win = newwin_onscreen(height, width, top, left);
    } else {
        // Resize first: at its new size the window may no longer fit where it stood.
        wresize(win, height, width);
        move_window_onscreen(win, top, left);
    }
    werase(win);
    keypad(win, true);
    meta(win, true);
    dv_window_border(win, dismissable);
    dialog_placements++;
    return win;
}

void place_popup_dialog(gamewin *gw, int height, int width, int dismissable) {
    WINDOW *before = gw->win;
    unsigned long count = dialog_placements;
    WINDOW *placed = newdialog(height, width, dismissable, before);
    if (dialog_placements == count + 1) {
        gw->win = placed;
        return;
    }
    // A resize came during the --More-- that made the message line fresh, and the resize placed
    // this popup again meanwhile, at the new size.
    if (!gw->win) {
        gw->win = placed;
    } else if (placed != gw->win) {
        delwin(placed); // made from the sizes of before the resize; the other one stands
    } else if (gw->resize) {
        gw->resize(gw); // the same window, sized again from before the resize: place it anew
    }
}

// ---- message boxes ----

int msgwin_width(size_t textlen, int cols) {
    int width = static_cast<int>(std::min(textlen + 4, static_cast<size_t>(78)));
    if (width >= cols - 1)
        width = cols - 2;
    return std::max(width, 5);
}

int msgwin_max_rows(int lines) {
    return std::max(lines - 2, 1);
}

void layout_curses_msgwin(win_msgwin *wmw, int *linecount, char ***lines, dv_bool recalc) {
    if (recalc) {
        int width = msgwin_width(std::strlen(wmw->msg), COLS);
        wrap_text(width - 4, wmw->msg, linecount, lines);
        int max_rows = msgwin_max_rows(LINES);
        int rows = std::min(*linecount, max_rows);
        wmw->layout_width = width;
        wmw->layout_height = rows + 2;
        wmw->line_count = *linecount;
        // A paged text keeps its last row for the marker that more follows.
        wmw->page_rows = *linecount > max_rows ? std::max(rows - 1, 1) : std::max(rows, 1);
        if (wmw->page_top >= *linecount)
            wmw->page_top = 0;
        wmw->page_top -= wmw->page_top % wmw->page_rows;
        return;
    }
    wrap_text(wmw->layout_width - 4, wmw->msg, linecount, lines);
}

namespace {

bool on_last_page(const win_msgwin *wmw) {
    return wmw->page_top + wmw->page_rows >= wmw->line_count;
}

} // namespace

void draw_curses_msgwin(gamewin *gw) {
    win_msgwin *wmw = msgwin_of(gw);
    int count = 0;
    char **lines = nullptr;
    layout_curses_msgwin(wmw, &count, &lines, false);
    int inner = std::max(getmaxx(gw->win) - 4, 0);
    int rows = std::max(getmaxy(gw->win) - 2, 0);
    for (int row = 0; row < rows; row++) {
        wmove(gw->win, row + 1, 2);
        int idx = wmw->page_top + row;
        if (row < wmw->page_rows && idx < count)
            draw_utf8_cells(gw->win, lines[idx], inner);
        else if (row == wmw->page_rows && !on_last_page(wmw))
            waddnstr(gw->win, "--More--", inner);
        for (int x = getcurx(gw->win); x < inner + 2; x++)
            waddch(gw->win, ' ');
    }
    wnoutrefresh(gw->win);
    free_wrap(lines);
}

void resize_curses_msgwin(gamewin *gw) {
    win_msgwin *wmw = msgwin_of(gw);
    int count = 0;
    char **lines = nullptr;
    layout_curses_msgwin(wmw, &count, &lines, true);
    free_wrap(lines);
    int dismissable = wmw->context == krc_notification ? 2 : 1;
    place_popup_dialog(gw, wmw->layout_height, wmw->layout_width, dismissable);
}

int curses_msgwin_generic(const char *msg, question_validator validator, void *arg, dv_bool cursor_visible,
                          keyreq_context context) {
    if (isendwin()) {
        std::fprintf(stderr, "%s\n", msg);
        return validator(27, arg);
    }
    if (COLS < 79 || LINES < 21 || ui_flags.done_hup)
        return validator(27, arg);

    int old_cursor = dv_curs_set(cursor_visible);
    gamewin *gw = alloc_gamewin(sizeof(win_msgwin), true);
    auto *wmw = new (gw->extra) win_msgwin{};
    gw->draw = draw_curses_msgwin;
    gw->resize = resize_curses_msgwin;
    wmw->msg = msg;
    wmw->context = context;
    resize_curses_msgwin(gw);
    draw_curses_msgwin(gw);

    int result = -1;
    while (result == -1) {
        int key = read_prompt_key(gw->win, context);
        // Before the last page every ordinary key turns the page; cancels still end the question.
        if (!on_last_page(wmw) && !is_escape(key) && key != KEY_SIGNAL) {
            if (!is_mouse_code(key)) {
                wmw->page_top += wmw->page_rows;
                draw_curses_msgwin(gw);
            }
            continue;
        }
        result = validator(key, arg);
    }

    delete_gamewin(gw);
    dv_curs_set(old_cursor);
    redraw_game_windows();
    return result;
}

int curses_inline_query(const char *msg, question_validator validator, void *arg, dv_bool cursor_visible,
                        keyreq_context context) {
    if (!game_is_running) {
        curses_impossible("Trying to create inline query outside game.");
        return curses_msgwin_generic(msg, validator, arg, cursor_visible, context);
    }
    if (!msgwin) {
        curses_impossible("Trying to create inline query without msgwin.");
        return curses_msgwin_generic(msg, validator, arg, cursor_visible, context);
    }
    show_temp_message(msg);
    message_window_prekey(false);
    if (getcurx(msgwin) <= 77)
        wmove(msgwin, getcury(msgwin), getcurx(msgwin) + 1);
    int result = -1;
    while (result == -1) {
        int key = read_prompt_key(msgwin, context);
        result = validator(key, arg);
    }
    clear_temp_messages();
    message_window_postkey();
    return result;
}

int curses_msgwin_validator(int key, void *) {
    if (key == KEY_SIGNAL) {
        if (ui_flags.ingame)
            termweave_signal_getch();
        return KEY_SIGNAL;
    }
    if (is_mouse_code(key))
        return -1;
    return key;
}

int curses_msgwin(const char *msg, keyreq_context context) {
    return curses_msgwin_generic(msg, curses_msgwin_validator, nullptr, false, context);
}

// ---- yes/no ----

std::string yn_prompt_text(const char *query, const char *resp, char def) {
    std::string shown(resp, std::strcspn(resp, "\033"));
    std::string prompt = std::string(query ? query : "") + " [" + shown + "] ";
    if (def)
        prompt += std::string("(") + def + ") ";
    return prompt;
}

keyreq_context yn_context(const char *resp) {
    if (std::strcmp(resp, "yn") == 0)
        return krc_yn;
    if (std::strcmp(resp, "ynq") == 0)
        return krc_ynq;
    return krc_yn_generic;
}

int curses_yn_function_validator(int key, void *arg) {
    const char *resp = static_cast<const char *>(arg);
    if (key == KEY_SIGNAL)
        return SERVERCANCEL_CHAR;
    if (is_escape(key)) {
        if (std::strchr(resp, 'q'))
            return 'q';
        if (std::strchr(resp, 'n'))
            return 'n';
        return -2;
    }
    if (key > 0 && key < 0x100 && std::strchr(quit_chars, key))
        return -2;
    if (key > 0 && key <= 128 && std::strchr(resp, key))
        return key;
    return -1;
}

char curses_yn_function_core(const char *query, const char *resp, char def, dv_bool internal) {
    std::string prompt = yn_prompt_text(query, resp, def);
    keyreq_context context = yn_context(resp);
    void *arg = const_cast<char *>(resp);
    int result =
        !internal && settings.prompt_inline
            ? curses_inline_query(prompt.c_str(), curses_yn_function_validator, arg, true, context)
            : curses_msgwin_generic(prompt.c_str(), curses_yn_function_validator, arg, true, context);
    if (result == -2)
        result = def;
    return static_cast<char>(result);
}

char curses_yn_function_game(const char *query, const char *resp, char def) {
    return curses_yn_function_core(query, resp, def, false);
}

char curses_yn_function_internal(const char *query, const char *resp, char def) {
    return curses_yn_function_core(query, resp, def, true);
}

// ---- key queries ----

int curses_query_key_validator(int key, void *arg) {
    int *count = static_cast<int *>(arg);
    if (key == KEY_SIGNAL)
        return SERVERCANCEL_CHAR;
    if (is_escape(key))
        return 27;
    if (key > 128)
        return -1;
    if (count && key >= '0' && key <= '9') {
        int digit = key - '0';
        if (*count < 0)
            *count = 0;
        *count = *count > (INT_MAX - digit) / 10 ? INT_MAX : *count * 10 + digit;
        return -1;
    }
    return key;
}

dv_query_key_result curses_query_key_core(const char *query, dv_query_key_flags flags, dv_bool allow_count,
                                          dv_bool internal) {
    auto context =
        static_cast<keyreq_context>(static_cast<int>(krc_query_key_inventory) + static_cast<int>(flags));
    int count = -1;
    void *arg = allow_count ? &count : nullptr;
    int key = !internal && settings.prompt_inline
                  ? curses_inline_query(query, curses_query_key_validator, arg, true, context)
                  : curses_msgwin_generic(query, curses_query_key_validator, arg, true, context);
    return {key, count};
}

dv_query_key_result curses_query_key_game(const char *query, dv_query_key_flags flags, dv_bool allow_count) {
    return curses_query_key_core(query, flags, allow_count, false);
}

dv_query_key_result curses_query_key_internal(const char *query, dv_query_key_flags flags,
                                              dv_bool allow_count) {
    return curses_query_key_core(query, flags, allow_count, true);
}

// ---- directions ----

namespace {

// The arrow and keypad keys, which answer even before the key table is loaded.
dv_direction arrow_key_to_dir(int key) {
    switch (key) {
    case KEY_LEFT:
    case KEY_KP(4):
        return DIR_W;
    case KEY_RIGHT:
    case KEY_KP(6):
        return DIR_E;
    case KEY_UP:
    case KEY_KP(8):
        return DIR_N;
    case KEY_DOWN:
    case KEY_KP(2):
        return DIR_S;
    case KEY_A1:
        return DIR_NW;
    case KEY_A3:
        return DIR_NE;
    case KEY_C1:
        return DIR_SW;
    case KEY_C3:
        return DIR_SE;
    default:
        return DIR_NONE;
    }
}

} // namespace

int curses_getdir_validator(int key, void *) {
    if (is_escape(key))
        return DIR_NONE + 5;
    if (key == KEY_SIGNAL)
        return DIR_SERVERCANCEL + 5;
    // The user's own direction keys first (asked with a range, so "wait" and "search" mean self).
    int range = 0;
    dv_direction dir = ui_hooks.key_to_dir ? ui_hooks.key_to_dir(key, &range) : DIR_NONE;
    if (dir == DIR_NONE)
        dir = arrow_key_to_dir(key);
    if (dir != DIR_NONE)
        return dir + 5;
    if (key == '5' || key == KEY_B2)
        return DIR_SELF + 5;
    return -1;
}

dv_direction curses_getdir(const char *query, dv_bool) {
    const char *text = query ? query : "In what direction?";
    std::string cut(text, utf8_cut_length(text, 127));
    int result =
        settings.prompt_inline
            ? curses_inline_query(cut.c_str(), curses_getdir_validator, nullptr, false, krc_getdir)
            : curses_msgwin_generic(cut.c_str(), curses_getdir_validator, nullptr, false, krc_getdir);
    return static_cast<dv_direction>(result - 5);
}
