// The screen: opening and closing it, the popup list and the key reader.
#include "dvcurses/windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dvcurses/color.h"

// The curses screen is opened and closed here, and a doubly linked list of popups is kept over it.
// Popups join the list at its tail and are drawn from head to tail, so the newest lies on top. A
// non-null basewin marks the screen as open, and the redraw functions test it before they touch
// the base window. Redrawing only queues output with wnoutrefresh; dv_wgetch does the actual
// refresh before it waits for a key, and handles resizes and hangups itself so that callers see
// plain keys.
interface_flags ui_flags;
gamewin *firstgw, *lastgw;
// Indexed by the FC_ constants in the same order as the line table in set_frame_cchar; the two
// must stay in step.
const char ascii_borders[] = "-|----||--+";
WINDOW *basewin, *msgwin, *mapwin, *statuswin, *extrawin, *sidebar, *loadwin;
int orig_cursor;
std::string tileprefix;
const char quit_chars[] = " \r\n\033";

void init_curses_ui(const char *dataprefix) {
    tileprefix = dataprefix ? dataprefix : "";
    if (!initscr()) {
        std::fputs("Could not initialise the UI.\n", stderr);
        std::exit(1);
    }
    noecho();
    // Raw mode delivers Ctrl-C and the like as keys instead of signals, and nonl keeps Enter
    // (carriage return) distinct from a line feed.
    raw();
    nonl();
    meta(stdscr, true);
    leaveok(stdscr, true);
    // curs_set returns the former visibility, which exit_curses_ui puts back.
    orig_cursor = curs_set(1);
    ui_flags.want_cursor = true;
    keypad(stdscr, true);
    init_dvcolors();
    ui_flags.initialized = true;
    ui_flags.playmode = MODE_NORMAL;
    basewin = stdscr;
}

// Clearing basewin makes a second call do nothing, so several ways out may each call this.
void exit_curses_ui() {
    if (!basewin)
        return;
    curs_set(orig_cursor);
    endwin();
    basewin = nullptr;
}

// Moves the window rather than shrinking it: with 24 LINES, a height of 10 at row 20 would end at
// 30, so it starts at row 14. A window larger than the screen starts at 0.
WINDOW *newwin_onscreen(int ysize, int xsize, int ymin, int xmin) {
    if (ymin < 0)
        ymin = 0;
    if (xmin < 0)
        xmin = 0;
    if (ymin + ysize > LINES)
        ymin = LINES - ysize < 0 ? 0 : LINES - ysize;
    if (xmin + xsize > COLS)
        xmin = COLS - xsize < 0 ? 0 : COLS - xsize;
    return newwin(ysize, xsize, ymin, xmin);
}

void redraw_popup_windows() {
    for (gamewin *gw = firstgw; gw; gw = gw->next) {
        if (!gw->win)
            continue;
        gw->draw(gw);
        wnoutrefresh(gw->win);
    }
}

// The base window is queued before the popups, since what is queued later covers what came
// earlier.
void redraw_game_windows() {
    if (loadwin) {
        delwin(loadwin);
        loadwin = nullptr;
    }
    // Touched, so what a closed or moved popup covered is drawn again.
    if (basewin) {
        touchwin(basewin);
        wnoutrefresh(basewin);
    }
    redraw_popup_windows();
}

void handle_resize() {
    // The terminal may keep what it showed at the old size: the next update repaints everything.
    if (basewin)
        clearok(basewin, true);
    // Every popup adapts its size first; rebuild_ui then queues the base window and draws the
    // popups over it.
    for (gamewin *gw = firstgw; gw; gw = gw->next) {
        if (!gw->resize)
            continue;
        gw->resize(gw);
        if (gw->win)
            wnoutrefresh(gw->win);
    }
    rebuild_ui();
}

void rebuild_ui() {
    if (basewin)
        wnoutrefresh(basewin);
    redraw_game_windows();
}

void set_frame_cchar(cchar_t *cchar, int which, dv_bool mainframe) {
    // The WACS_ names point into a table that curses sets up in initscr, and this array is filled
    // on the first call, so that call must come after the screen is open.
    static const cchar_t *const lines[] = {WACS_HLINE,    WACS_VLINE,    WACS_ULCORNER, WACS_URCORNER,
                                           WACS_LLCORNER, WACS_LRCORNER, WACS_LTEE,     WACS_RTEE,
                                           WACS_TTEE,     WACS_BTEE,     WACS_PLUS};
    int pair = mainframe ? frame_color_pair() : 6;
    wchar_t text[2] = {0, 0};
    if (which < 0 || which > FC_PLUS)
        which = FC_HLINE;
    if (ui_flags.asciiborders)
        text[0] = static_cast<wchar_t>(ascii_borders[which]);
    else
        text[0] = lines[which]->chars[0];
    setcchar(cchar, text, 0, has_colors() ? static_cast<short>(pair) : 0, nullptr);
}

void dv_window_border(WINDOW *win, int) {
    cchar_t c[8];
    // The order wborder_set expects: left, right, top, bottom, then the four corners.
    const int parts[8] = {FC_VLINE,    FC_VLINE,    FC_HLINE,    FC_HLINE,
                          FC_ULCORNER, FC_URCORNER, FC_LLCORNER, FC_LRCORNER};
    for (int i = 0; i < 8; i++)
        set_frame_cchar(&c[i], parts[i], false);
    wborder_set(win, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
}

// Hiding takes effect at once, while showing waits for the next dv_wgetch. The former wish is
// returned so that a caller can restore it.
int dv_curs_set(int visible) {
    int previous = ui_flags.want_cursor;
    ui_flags.want_cursor = visible != 0;
    if (!visible && previous)
        curs_set(0);
    return previous;
}

int dv_wgetch(WINDOW *win, keyreq_context) {
    for (;;) {
        curs_set(ui_flags.want_cursor);
        wrefresh(win);
        int key = wgetch(win);
        if (key == KEY_HANGUP) {
            // The first 100 hangups read as Escape, which lets nested dialogs unwind; the 101st
            // ends the process in case some loop keeps asking.
            ui_flags.done_hup++;
            if (ui_flags.done_hup > 100) {
                exit_curses_ui();
                std::exit(1);
            }
            return KEY_ESCAPE;
        }
        if (key == KEY_RESIZE) {
            handle_resize();
            continue;
        }
        if (key == 0 || key == KEY_SIGNAL || key == KEY_OTHERFD)
            continue;
        return key;
    }
}

gamewin *alloc_gamewin(std::size_t extra, dv_bool) {
    // The popup and its extra bytes share one zeroed block, so extra is never freed by itself and
    // the window pointers start out null.
    auto *gw = static_cast<gamewin *>(std::calloc(1, sizeof(gamewin) + extra));
    gw->extra = reinterpret_cast<unsigned char *>(gw + 1);
    gw->prev = lastgw;
    if (lastgw)
        lastgw->next = gw;
    else
        firstgw = gw;
    lastgw = gw;
    return gw;
}

void delete_gamewin(gamewin *gw) {
    // Curses wants a derived window deleted before its parent, so win2 goes before win.
    if (gw->win2)
        delwin(gw->win2);
    if (gw->win)
        delwin(gw->win);
    // dyndata points at the owner's pointer, which is nulled so that it does not dangle after the
    // free.
    if (gw->dyndata && *gw->dyndata) {
        std::free(*gw->dyndata);
        *gw->dyndata = nullptr;
    }
    if (gw->prev)
        gw->prev->next = gw->next;
    else
        firstgw = gw->next;
    if (gw->next)
        gw->next->prev = gw->prev;
    else
        lastgw = gw->prev;
    std::free(gw);
}

void delete_all_gamewins() {
    // Each deletion moves firstgw on to the next popup, which ends the loop.
    while (firstgw)
        delete_gamewin(firstgw);
}
