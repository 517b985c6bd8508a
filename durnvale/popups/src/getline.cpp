// Line input. The editing rules are one pure step (getline_apply_key) so they can be tested key by
// key; the popup around it draws the question once and then only the input field per key.
#include "dvcurses/getline.h"

#include "dvcurses/dialog.h"
#include "dvcurses/menu.h"
#include "dvcurses/screentext.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

constexpr int query_wrap_width = 75;
constexpr int dialog_width = 79;
constexpr size_t extcmd_prefix_max = 127;

win_getline *getline_of(gamewin *gw) {
    return reinterpret_cast<win_getline *>(gw->extra);
}

void set_text(win_getline *gl, const char *text) {
    size_t len = std::strlen(text);
    lengthen_getlin_buffer(&gl->buf, &gl->buf_alloclen, len);
    std::memcpy(gl->buf, text, len + 1);
    gl->len = static_cast<int>(len);
    gl->pos = std::min(gl->pos, gl->len);
}

void delete_at_cursor(win_getline *gl) {
    if (gl->pos >= gl->len)
        return;
    std::memmove(gl->buf + gl->pos, gl->buf + gl->pos + 1, static_cast<size_t>(gl->len - gl->pos));
    gl->len--;
}

void insert_at_cursor(win_getline *gl, char c) {
    lengthen_getlin_buffer(&gl->buf, &gl->buf_alloclen, static_cast<size_t>(gl->len) + 1);
    std::memmove(gl->buf + gl->pos + 1, gl->buf + gl->pos, static_cast<size_t>(gl->len - gl->pos) + 1);
    gl->buf[gl->pos] = c;
    gl->len++;
    gl->pos++;
}

// After an insertion the hook may complete the text; an earlier completion is dropped first.
void run_hook(win_getline *gl, getlin_hook_proc hook, void *hook_arg) {
    if (!hook)
        return;
    if (gl->completed) {
        gl->buf[gl->pos] = '\0';
        gl->len = gl->pos;
    }
    gl->completed = hook(gl, hook_arg);
    gl->len = static_cast<int>(std::strlen(gl->buf));
    if (gl->len > GETLINE_MAX_TEXT) {
        gl->buf[GETLINE_MAX_TEXT] = '\0';
        gl->len = GETLINE_MAX_TEXT;
    }
    gl->pos = std::min(gl->pos, gl->len);
}

} // namespace

void lengthen_getlin_buffer(char **buf, size_t *alloclen, size_t newlen) {
    if (*alloclen > newlen)
        return;
    size_t size = std::max(2 * *alloclen, newlen) + 1;
    char *grown = static_cast<char *>(std::realloc(*buf, size));
    if (!grown)
        std::abort();
    *buf = grown;
    *alloclen = size;
}

getline_step getline_apply_key(win_getline *gl, int key, getlin_hook_proc hook, void *hook_arg) {
    switch (key) {
    case KEY_HOME:
        gl->pos = 0;
        return GETLINE_CONTINUE;
    case KEY_END:
        gl->pos = gl->len;
        return GETLINE_CONTINUE;
    case KEY_LEFT:
        gl->pos = std::max(gl->pos - 1, 0);
        return GETLINE_CONTINUE;
    case KEY_RIGHT:
        gl->pos = std::min(gl->pos + 1, gl->len);
        return GETLINE_CONTINUE;
    case KEY_BACKSPACE:
    case 8:
    case 127: // the DEL byte is what most terminals send for Backspace
        if (gl->pos > 0) {
            gl->pos--;
            delete_at_cursor(gl);
        }
        return GETLINE_CONTINUE;
    case KEY_DC:
        delete_at_cursor(gl);
        return GETLINE_CONTINUE;
    case '\r':
    case KEY_ENTER:
        return GETLINE_FINISHED;
    case '\033':
    case KEY_ESCAPE:
        set_text(gl, "\033");
        return GETLINE_FINISHED;
    case KEY_SIGNAL: {
        const char cancel[2] = {SERVERCANCEL_CHAR, '\0'};
        set_text(gl, cancel);
        return GETLINE_FINISHED;
    }
    default:
        break;
    }
    if (key < 0x20 || key > 0x7e)
        return GETLINE_CONTINUE;
    if (gl->len >= GETLINE_MAX_TEXT)
        return GETLINE_REFUSED;
    insert_at_cursor(gl, static_cast<char>(key));
    run_hook(gl, hook, hook_arg);
    return GETLINE_CONTINUE;
}

int getline_scroll(const win_getline *gl, int width) {
    return gl->pos > width ? gl->pos - width : 0;
}

// ---- the popup ----

namespace {

int query_rows(const char *query) {
    int count = 0;
    char **lines = nullptr;
    wrap_text(query_wrap_width, query, &count, &lines);
    free_wrap(lines);
    return count;
}

void draw_input_field(gamewin *gw, bool echo) {
    win_getline *gl = getline_of(gw);
    WINDOW *win = gw->win;
    int row = getmaxy(win) - 2;
    int width = std::max(getmaxx(win) - 4, 1);
    int scroll = getline_scroll(gl, width);
    int shown = std::max(std::min(gl->len - scroll, width), 0);
    wmove(win, row, 2);
    wattron(win, A_UNDERLINE);
    if (echo)
        waddnstr(win, gl->buf + scroll, shown);
    for (int i = echo ? shown : 0; i < width; i++)
        waddch(win, !echo && i < shown ? '*' : ' ');
    wattroff(win, A_UNDERLINE);
    wmove(win, row, gl->pos - scroll + 2);
    wnoutrefresh(win);
}

} // namespace

void draw_getline_inner(gamewin *gw, dv_bool echo) {
    win_getline *gl = getline_of(gw);
    WINDOW *win = gw->win;
    dv_window_border(win, 2);
    int count = 0;
    char **lines = nullptr;
    wrap_text(query_wrap_width, gl->query, &count, &lines);
    int room = std::max(getmaxy(win) - 3, 0);
    int inner = std::max(getmaxx(win) - 4, 0);
    for (int i = 0; i < count && i < room; i++) {
        wmove(win, i + 1, 2);
        draw_utf8_cells(win, lines[i], inner);
    }
    free_wrap(lines);
    draw_input_field(gw, echo);
}

void draw_getline(gamewin *gw) {
    draw_getline_inner(gw, true);
}

void draw_getline_noecho(gamewin *gw) {
    draw_getline_inner(gw, false);
}

void resize_getline(gamewin *gw) {
    // Placed from the question again, so a popup squeezed by a small screen grows back.
    win_getline *gl = getline_of(gw);
    gw->win = newdialog(query_rows(gl->query) + 3, dialog_width, 2, gw->win);
    leaveok(gw->win, false);
}

void hooked_curses_getlin(const char *query, void *callbackarg, dv_getlin_callback callback,
                          getlin_hook_proc hook, void *hook_proc_arg, dv_bool echo) {
    if (isendwin() || COLS < 79 || LINES < 21 || ui_flags.done_hup) {
        callback("\033", callbackarg);
        return;
    }
    int old_cursor = dv_curs_set(1);
    gamewin *gw = alloc_gamewin(sizeof(win_getline), true);
    auto *gl = new (gw->extra) win_getline{};
    gl->query = query ? query : "";
    lengthen_getlin_buffer(&gl->buf, &gl->buf_alloclen, BUFSZ);
    gl->buf[0] = '\0';
    gw->dyndata = reinterpret_cast<void **>(&gl->buf);
    gw->draw = echo ? draw_getline : draw_getline_noecho;
    gw->resize = resize_getline;
    gw->win = newdialog(query_rows(gl->query) + 3, dialog_width, 2, nullptr);
    leaveok(gw->win, false);

    gw->draw(gw);
    for (;;) {
        int key = read_prompt_key(gw->win, krc_getlin);
        getline_step step = getline_apply_key(gl, key, hook, hook_proc_arg);
        if (step == GETLINE_FINISHED)
            break;
        if (step == GETLINE_REFUSED)
            beep();
        draw_input_field(gw, echo);
    }

    dv_curs_set(old_cursor);
    char *text = gl->buf;
    gw->dyndata = nullptr;
    delete_gamewin(gw);
    redraw_game_windows();
    callback(text, callbackarg);
    std::free(text);
}

void curses_getline(const char *query, void *callbackarg, dv_getlin_callback callback) {
    hooked_curses_getlin(query, callbackarg, callback, nullptr, nullptr, true);
}

void curses_getline_pw(const char *query, void *callbackarg, dv_getlin_callback callback) {
    hooked_curses_getlin(query, callbackarg, callback, nullptr, nullptr, false);
}

// ---- extended commands ----

dv_bool ext_cmd_getlin_hook(win_getline *base, void *hook_arg) {
    const auto *args = static_cast<const extcmd_hook_args *>(hook_arg);
    size_t typed = std::strlen(base->buf);
    int match = -1;
    for (int i = 0; i < args->listlen; i++) {
        if (strncasecmp(args->namelist[i], base->buf, typed) != 0)
            continue;
        if (match >= 0)
            return false;
        match = i;
    }
    if (match < 0)
        return false;
    const char *name = args->namelist[match];
    lengthen_getlin_buffer(&base->buf, &base->buf_alloclen, std::strlen(name));
    std::strcpy(base->buf, name);
    return true;
}

std::vector<extcmd_group> extcmd_menu_groups(const char *const *namelist, const char *const *desclist,
                                             int listlen, const std::string &prefix, int *desc_width,
                                             int *only) {
    std::vector<int> candidates;
    for (int i = 0; i < listlen; i++) {
        if (std::strncmp(namelist[i], prefix.c_str(), prefix.size()) != 0)
            continue;
        candidates.push_back(i);
        *desc_width = std::max(*desc_width, static_cast<int>(std::strlen(desclist[i])));
    }
    *only = candidates.size() == 1 ? candidates[0] : -1;
    std::vector<extcmd_group> groups;
    if (*only >= 0)
        return groups;
    auto key_of = [&](int i) { return namelist[i][prefix.size()]; };
    auto described = [&](int i) { return std::string(namelist[i]) + " [" + desclist[i] + "]"; };
    bool grouped = candidates.size() > 17;
    for (size_t c = 0; c < candidates.size(); c++) {
        int i = candidates[c];
        size_t end = c + 1;
        while (grouped && end < candidates.size() && key_of(candidates[end]) == key_of(i))
            end++;
        std::string text = end - c == 1 ? described(i) : std::string(namelist[i]);
        for (size_t more = c + 1; more < end; more++)
            text += std::string(" or ") + namelist[candidates[more]];
        size_t pad = static_cast<size_t>(*desc_width + 15);
        if (text.size() < pad)
            text.append(pad - text.size(), ' ');
        groups.push_back({key_of(i), text});
        c = end - 1;
    }
    return groups;
}

int extcmd_via_menu(const char *const *namelist, const char *const *desclist, int listlen) {
    std::string prefix;
    int desc_width = 0;
    for (;;) {
        int only = -1;
        std::vector<extcmd_group> groups =
            extcmd_menu_groups(namelist, desclist, listlen, prefix, &desc_width, &only);
        if (only >= 0)
            return only;
        dv_menulist ml;
        init_menulist(&ml);
        for (const extcmd_group &g : groups)
            add_menu_item(&ml, static_cast<unsigned char>(g.key), g.text.c_str(), g.key, false);
        std::string title = "Extended Command: " + prefix;
        std::vector<int> answer(groups.size() + 1, 0);
        curses_display_menu(&ml, title.c_str(), PICK_ONE, PLHINT_ANYWHERE, answer.data(),
                            curses_menu_callback);
        if (answer[0] == CURSES_MENU_CANCELLED) {
            if (prefix.empty())
                return -1;
            prefix.clear();
            continue;
        }
        if (prefix.size() >= extcmd_prefix_max)
            return -1;
        prefix += static_cast<char>(answer[0]);
    }
}

void curses_get_ext_cmd(const char *const *namelist, const char *const *desclist, int listlen,
                        void *callbackarg, dv_getlin_callback callback) {
    if (settings.extmenu) {
        int idx = extcmd_via_menu(namelist, desclist, listlen);
        callback(idx < 0 ? "\033" : namelist[idx], callbackarg);
        return;
    }
    extcmd_hook_args args{namelist, desclist, listlen};
    hooked_curses_getlin("extended command: (? for help)", callbackarg, callback, ext_cmd_getlin_hook, &args,
                         true);
}
