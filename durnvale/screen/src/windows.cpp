// The screen: opening and closing it, the layout of the game windows and their frames, the list
// of open popups, and the key reader through which every key of the client arrives.
#include "dvcurses/windows.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "durnvale.h"
#include "durnvale_client.h"
#include "dvcurses/color.h"
#include "dvcurses/screentext.h"
#include "dvcurses/settings.h"
#include "dvcurses/tileset.h"
#include "dvcurses/userdirs.h"

interface_flags ui_flags;
screen_hooks ui_hooks;
// Indexed by the FC_ values, as is the table of line characters in set_frame_cchar; both must keep
// the same order.
const char ascii_borders[] = "-|----||--+";
screen_windows open_windows;
const char quit_chars[] = " \r\n\033";

// alloc_gamewin puts a popup's own state right behind the record, at gw + 1. That address suits
// any ordinary type only if the record's size is a multiple of the strictest alignment.
static_assert(sizeof(gamewin) % alignof(std::max_align_t) == 0, "the kind state follows the record");

namespace {

void show_too_small_notice() {
    erase();
    mvaddstr(0, 0, "Your terminal is too small for Velmoor.\n");
    printw("Current size: (%d, %d)\n", COLS, LINES);
    printw("Minimum size: (%d, %d)\n", 80, 24);
    addstr("Size your terminal larger, or press 'q' to quit.\n");
    refresh();
}

bool screen_too_small() {
    return LINES < 24 || COLS < 80;
}

// Until the screen is 80 x 24 or more; 'q', a hang-up or the end of input end the client.
void wait_for_usable_size() {
    while (screen_too_small()) {
        show_too_small_notice();
        // Any other key, a resize included, goes round again, and the size is then tested afresh.
        int key = wgetch(stdscr);
        if (key == 'q' || key == KEY_HANGUP || key == ERR) {
            endwin();
            std::exit(1);
        }
    }
}

// The same notice stands in for a running game shrunk below the least it can be played in; no
// key reaches a command until it has room again. Leaving from here is a hang-up: the game is saved.
void wait_for_game_size() {
    while (screen_too_small()) {
        show_too_small_notice();
        // A server cancel that arrives during the notice is noted as one pending cancel;
        // dv_wgetch_wide hands it out once there is room.
        int key = wgetch(stdscr);
        if (key == 'q' || key == KEY_HANGUP || key == ERR)
            hang_up();
        else if (key == KEY_SIGNAL)
            ui_flags.queued_server_cancels = 1;
    }
}

// Takes up to `wanted` of the rows still free.
int take(int &free_rows, int wanted) {
    // Bounded on both sides: asking for 7 with 5 free gives 5 and leaves 0, and a negative wish
    // gives 0. compute_layout relies on this and asks without checking first.
    int got = std::clamp(wanted, 0, std::max(free_rows, 0));
    free_rows -= got;
    return got;
}

// Gathers what the layout depends on, so that compute_layout itself reads no globals and draws
// nothing.
layout_input current_layout_input() {
    int th = 0, tw = 0;
    get_tile_dimensions(ROWNO, COLNO, &th, &tw);
    return {LINES,
            COLS,
            settings.msgheight,
            settings.status3 != 0,
            settings.sidebar,
            settings.extrawin != EW_DISABLED,
            settings.whichframes,
            th,
            tw};
}

void apply_layout(const layout_result &l) {
    ui_flags.statusheight = l.statusheight;
    ui_flags.mapheight = l.mapheight;
    ui_flags.msgheight = l.msgheight;
    ui_flags.extraheight = l.extraheight;
    ui_flags.mapwidth = l.mapwidth;
    ui_flags.sidebarwidth = l.sidebarwidth;
    ui_flags.map_padding = l.map_padding;
    ui_flags.draw_horizontal_frame_lines = l.horizontal_lines;
    ui_flags.draw_vertical_frame_lines = l.vertical_line;
    ui_flags.draw_outer_frame_lines = l.outer_frame;
}

bool is_prompt_context(keyreq_context context) {
    switch (context) {
    case krc_getlin:
    case krc_yn:
    case krc_ynq:
    case krc_yn_generic:
    case krc_menu:
    case krc_objmenu:
    case krc_prevmsg:
    case krc_query_key_inventory:
    case krc_query_key_inventory_nullable:
    case krc_query_key_inventory_or_floor:
    case krc_query_key_symbol:
    case krc_query_key_letter_reassignment:
    case krc_getdir:
    case krc_getpos:
        return true;
    default:
        return false;
    }
}

// Keys a prompt always gets, whatever the key table binds them to.
bool prompt_key(int key) {
    static const int editing_keys[] = {8,          10,         13,          27,          KEY_HOME,
                                       KEY_DC,     KEY_END,    KEY_PPAGE,   KEY_NPAGE,   KEY_BACKSPACE,
                                       KEY_ESCAPE, KEY_UP,     KEY_DOWN,    KEY_RIGHT,   KEY_LEFT,
                                       KEY_ENTER,  KEY_SIGNAL, KEY_OTHERFD, KEY_UNHOVER, KEY_RESIZE};
    // Printable characters, the Latin-1 ones too ("·" is how a tile set may draw the floor).
    if ((key >= 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff) || key > KEY_MOUSE_BINDINGS)
        return true;
    // Keys from the mouse and the key table can be claimed for the prompt by the hook; only the
    // answer 1 does so.
    if (ui_hooks.classify_key && ui_hooks.classify_key(key) == 1)
        return true;
    return std::find(std::begin(editing_keys), std::end(editing_keys), key) != std::end(editing_keys);
}

// During a game, keys that a prompt does not take run the save and main-menu commands.
bool is_nested_key(int key, keyreq_context context) {
    // Decides whether dv_wgetch_wide runs a key as a command while a prompt stays open. Outside a
    // game or a prompt the caller gets its key unchanged.
    if (!game_is_running || !is_prompt_context(context))
        return false;
    // In watch mode a prompt gets no key at all, not even an editing key, unless a zero-time
    // command is running.
    if (ui_flags.current_followmode == FM_WATCH && !ui_flags.in_zero_time_command)
        return true;
    if ((context == krc_getdir || context == krc_getpos) && ui_hooks.key_is_direction &&
        ui_hooks.key_is_direction(key))
        return false;
    return !prompt_key(key);
}

void draw_extrawin_hook(keyreq_context context) {
    if (ui_hooks.draw_extrawin)
        ui_hooks.draw_extrawin(context);
}

// Each key that dv_wgetch_wide returns leaves through here, so the extra window's content for that
// read is cleared before the caller acts.
int finish_key(int key) {
    if (ui_hooks.clear_extrawin)
        ui_hooks.clear_extrawin();
    return key;
}

// Waits until a game is shown and no zero-time command runs. Without a show_notice hook the
// message is dropped.
void show_gameload_message() {
    if (!ui_flags.ingame || !ui_flags.gameload_message || ui_flags.in_zero_time_command)
        return;
    const char *message = ui_flags.gameload_message;
    // Taken before the notice opens, so a key read made from inside the notice does not show it a
    // second time.
    ui_flags.gameload_message = nullptr;
    if (!ui_hooks.show_notice)
        return;
    // While this is set, dv_wgetch_wide holds server cancels back, so they do not close the
    // notice.
    ui_flags.in_zero_time_command = true;
    ui_hooks.show_notice(message);
    ui_flags.in_zero_time_command = false;
}

// Takes the pointer by reference and nulls it, so deleting twice does nothing and tests such as
// `if (w)` stay true to what exists.
void delete_window(WINDOW *&win) {
    if (win)
        delwin(win);
    win = nullptr;
}

} // namespace

// ---- the screen ----

void init_curses_ui(const char *dataprefix) {
    // Must come before initscr: curses and wcwidth take the character set from the locale in
    // force.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C"); // numbers in files read and written the same everywhere
    termweave_set_title("Velmoor");
    // Without a terminal the screen would be painted into a file or a pipe. (Input that ends is
    // a hang-up, met once the screen is open.) An own window needs no terminal at all: it may be
    // started from a desktop's menu.
    if (termweave_needs_terminal() && !isatty(STDOUT_FILENO)) {
        std::fputs("Could not initialise the UI.\n", stderr);
        std::fputs("velmoor needs a terminal: its standard output is not one.\n", stderr);
        std::exit(1);
    }
    if (!initscr()) {
        const char *term = std::getenv("TERM");
        std::fputs("Could not initialise the UI.\n", stderr);
        std::fprintf(stderr, "The terminal type '%s' is not known on this system.\n", term ? term : "");
        std::fputs("Press <Return> to exit.\n", stderr);
        std::getchar();
        std::exit(1);
    }
    // Set before the next two calls, which both build their paths from it.
    tileprefix = dataprefix ? dataprefix : "";
    set_font_file("font14.png");
    setup_tiles();
    noecho();
    // Raw mode delivers Ctrl-C and its like as keys instead of signals, and nonl keeps Return
    // apart from a line feed.
    raw();
    nonl();
    meta(stdscr, true);
    leaveok(stdscr, true);
    // curs_set gives back the former state, which exit_curses_ui restores.
    orig_cursor = curs_set(1);
    ui_flags.want_cursor = true;
    keypad(stdscr, true);
    wait_for_usable_size();
    init_dvcolors();
    // The terminal can take a palette only once colours are started.
    setup_palette();
    // Set only once colours and palette are ready. Until now load_tile_file sent no image to the
    // terminal and curses_impossible wrote to stderr.
    ui_flags.initialized = true;
    basewin = stdscr;
}

// A null basewin marks the screen as closed, so a second call gets no further than the sidebar
// hook and endwin runs once.
void exit_curses_ui() {
    if (ui_hooks.cleanup_sidebar)
        ui_hooks.cleanup_sidebar(true);
    if (!basewin)
        return;
    curs_set(orig_cursor);
    endwin();
    basewin = nullptr;
}

// ---- layout ----

layout_result compute_layout(const layout_input &in) {
    // Shares out rows first, then columns, in order of need: each take() lowers free_rows, so a
    // later wish gets only what earlier ones left. Wishes that do not fit shrink to what remains,
    // without an error.
    layout_result l{};
    int th = std::max(in.tile_rows, ROWNO), tw = std::max(in.tile_cols, COLNO);
    int S = std::clamp(in.msgheight, 1, 40);
    int free_rows = in.lines;

    // The least a game needs: one message row, the map and two status rows. Taking ROWNO as 21, a
    // 24-line screen is used up here and each later step gets 0.
    l.msgheight = take(free_rows, 1);
    l.mapheight = take(free_rows, ROWNO);
    l.statusheight = take(free_rows, 2);
    // Next the map grows towards the height the tiles ask for, taking every free row if that is
    // not enough.
    if (th >= l.mapheight + free_rows)
        l.mapheight += take(free_rows, free_rows);
    else
        l.mapheight += take(free_rows, th - l.mapheight);
    // Two more message rows, or one when the wanted height is 2, before the optional third status
    // row.
    l.msgheight += take(free_rows, S >= l.msgheight + 2 ? 2 : S - l.msgheight);
    if (in.status3)
        l.statusheight += take(free_rows, 1);
    // Separator lines come only after the messages have their wanted height. Taking ROWNO and the
    // tile height as 21, 30 lines with msgheight 5 and no status3 leave 6 after the basics;
    // messages take 2 and 2 more, and the last 2 become the lines.
    if (S >= l.msgheight + free_rows) {
        l.msgheight += take(free_rows, free_rows);
    } else {
        l.msgheight += take(free_rows, S - l.msgheight);
        if (free_rows > 1) {
            l.horizontal_lines = true;
            take(free_rows, 2);
        }
    }

    int spare = 0;
    if (in.cols < COLNO) {
        l.mapwidth = std::max(in.cols, 0);
    } else {
        // The first column beyond the map goes to the separator: taking COLNO as 80, 130 columns
        // leave 130 - 80 - 1 = 49 spare.
        l.mapwidth = COLNO;
        if (in.cols > COLNO) {
            l.vertical_line = true;
            spare = in.cols - COLNO - 1;
        }
    }
    // A sidebar that is switched on takes up to 40 columns before wide tiles may widen the map.
    // With 49 spare it gets 40 and leaves 9.
    if (in.sidebar == AB_TRUE) {
        l.sidebarwidth = spare > 39 ? 40 : spare;
        spare -= l.sidebarwidth;
    }
    if (tw > l.mapwidth) {
        int grow = std::min(tw - l.mapwidth, spare);
        l.mapwidth += grow;
        spare -= grow;
    }
    int leftover = spare;
    // Without a sidebar one spare column is enough for the frame's two: 1 - 2 = -1, and the
    // separator's column, given back below, brings the sum to 0.
    bool frame_fits = l.sidebarwidth > 0 ? leftover >= 2 : leftover >= 1;
    if (free_rows >= 2 && frame_fits && in.frames == FRAME_ALL) {
        l.outer_frame = true;
        take(free_rows, 2);
        leftover -= 2;
    }
    // In automatic mode the sidebar appears only with 20 or more columns left after the frame;
    // when switched on it takes whatever remains.
    bool sidebar_takes = in.sidebar != AB_FALSE && (in.sidebar == AB_AUTO ? leftover > 19 : leftover > 0);
    if (sidebar_takes) {
        l.sidebarwidth += leftover;
    } else {
        // No sidebar means nothing to separate, so the line's column returns to the map.
        if (l.sidebarwidth == 0 && l.vertical_line) {
            l.vertical_line = false;
            leftover += 1;
        }
        // The map area takes the rest, with half as padding on each side: 5 columns over give a
        // padding of 2, and the map window gets the odd one.
        if (leftover != 0) {
            l.mapwidth += leftover;
            l.map_padding = leftover / 2;
        }
    }
    int separator = l.horizontal_lines ? 1 : 0;
    // The extra window needs two rows, and one more for its line when lines are drawn. Otherwise
    // the rest goes to the messages, so no row stays unused.
    if (in.extrawin && free_rows >= 2 + separator)
        l.extraheight = take(free_rows, free_rows - separator);
    else
        l.msgheight += take(free_rows, free_rows);
    // On a single line messages and map share row 0; create_or_resize_game_windows places the map
    // there to match.
    if (in.lines <= 1)
        l.mapheight = l.msgheight = 1;
    return l;
}

// Shifts a window that would cross the right or bottom edge back onto the screen. One larger than
// the screen starts at 0 and keeps its size.
WINDOW *newwin_onscreen(int ysize, int xsize, int ymin, int xmin) {
    ymin = std::max(ymin, 0);
    xmin = std::max(xmin, 0);
    if (ymin + ysize > LINES)
        ymin = std::max(LINES - ysize, 0);
    if (xmin + xsize > COLS)
        xmin = std::max(COLS - xsize, 0);
    return newwin(ysize, xsize, ymin, xmin);
}

void newwin_wrapper(WINDOW **win, int height, int width, int top, int left) {
    *win = newwin_onscreen(height, width, top, left);
}

void resize_wrapper(WINDOW **win, int height, int width, int top, int left) {
    if (!*win) {
        newwin_wrapper(win, height, width, top, left);
        return;
    }
    // The size is set before the move, because mvwin refuses a place where part of the window
    // would leave the screen. The comparison below reports anything curses refused.
    wresize(*win, height, width);
    mvwin(*win, top, left);
    if (left + width > COLS || top + height > LINES || getbegy(*win) != top || getbegx(*win) != left ||
        getmaxy(*win) != height || getmaxx(*win) != width)
        curses_impossible("A game window does not fit the screen.");
}

// The wrapper decides whether the message and map windows are made or resized. The status, extra
// and sidebar windows are derived anew from basewin each time, so rebuild_ui has to delete the old
// ones before calling.
void create_or_resize_game_windows(window_wrapper wrapper) {
    apply_layout(compute_layout(current_layout_input()));
    int O = ui_flags.draw_outer_frame_lines ? 1 : 0;
    int hl = ui_flags.draw_horizontal_frame_lines ? 1 : 0;
    werase(basewin);
    wrapper(&msgwin, ui_flags.msgheight, ui_flags.mapwidth, O, O);
    // Rows add up from the top. With an outer frame, 5 message rows and separator lines the map
    // starts in row 1 + 5 + 1 = 7. draw_frame repeats these sums and must change along with them.
    int maprow = LINES == 1 ? 0 : O + ui_flags.msgheight + hl;
    wrapper(&mapwin, ui_flags.mapheight, ui_flags.mapwidth - 2 * ui_flags.map_padding, maprow,
            O + ui_flags.map_padding);
    int statusrow = maprow + ui_flags.mapheight + hl;
    statuswin = ui_flags.statusheight > 0
                    ? derwin(basewin, ui_flags.statusheight, ui_flags.mapwidth, statusrow, O)
                    : nullptr;
    int extrarow = statusrow + ui_flags.statusheight + hl;
    extrawin = ui_flags.extraheight > 0
                   ? derwin(basewin, ui_flags.extraheight, ui_flags.mapwidth, extrarow, O)
                   : nullptr;
    if (ui_flags.sidebarwidth > 0) {
        int x = O + ui_flags.mapwidth + (ui_flags.draw_vertical_frame_lines ? 1 : 0);
        sidebar = derwin(basewin, LINES - 2 * O, COLS - O - x, O, x);
    } else {
        sidebar = nullptr;
    }
    // Has to run before draw_frame, as it decides between ASCII and line-drawing borders, and
    // before the region test below, which reads the freshly loaded table.
    setup_tiles();
    draw_frame();
    if (tiletable && !tiletable_is_cchar)
        wset_tiles_region(mapwin, ROWNO, COLNO);
    else
        wdelete_tiles_region(mapwin);
    if (ui_hooks.mark_mapwin_for_full_refresh)
        ui_hooks.mark_mapwin_for_full_refresh();
    for (WINDOW *w : {mapwin, msgwin}) {
        keypad(w, true);
        // The cursor is left where these two put it, since the player types or aims there; the
        // derived windows do without it.
        leaveok(w, false);
    }
    for (WINDOW *w : {statuswin, extrawin, sidebar})
        if (w)
            leaveok(w, true);
    if (extrawin)
        werase(extrawin);
    ui_flags.extrawin_populated = false;
}

void create_game_windows() {
    create_or_resize_game_windows(newwin_wrapper);
    ui_flags.ingame = true;
    ui_flags.maphoverx = ui_flags.maphovery = -1;
    redraw_game_windows();
}

void destroy_game_windows() {
    if (!ui_flags.ingame)
        return;
    // Windows derived from basewin are only deleted here; basewin itself stays for the start
    // screen until exit_curses_ui.
    delete_window(msgwin);
    delete_window(mapwin);
    delete_window(statuswin);
    delete_window(extrawin);
    if (sidebar || ui_flags.sidebarwidth) {
        // The hook runs while the sidebar still exists, so that what was built on it can go first.
        if (ui_hooks.cleanup_sidebar)
            ui_hooks.cleanup_sidebar(true);
        delete_window(sidebar);
    }
    // the game windows drew into the base window: what follows must not show the game behind it
    werase(basewin);
    wnoutrefresh(basewin);
    ui_flags.ingame = false;
}

void redraw_popup_windows() {
    // Walks from the oldest popup to the newest, so the newest is copied last and lies on top. A
    // popup that has a window must also have a draw function.
    for (gamewin *gw = firstgw; gw; gw = gw->next) {
        if (!gw->win)
            continue;
        gw->draw(gw);
        // Curses copies only lines it holds for changed; marking the window whole brings back
        // parts that another window has covered.
        touchwin(gw->win);
        wnoutrefresh(gw->win);
    }
}

// Hands the window over: the next redraw_game_windows deletes it, which dv_wgetch_wide brings
// about at the first key read.
void keep_loading_window(WINDOW *win) {
    open_windows.loading = win;
}

// Stacks the screen from the bottom up: base window, game windows, popups. wnoutrefresh only
// collects the changes; the terminal gets them at the next read or update, so no half-drawn state
// shows.
void redraw_game_windows() {
    delete_window(open_windows.loading);
    if (!basewin)
        return;
    if (ui_flags.ingame)
        draw_frame();
    // Whatever a closed popup covered comes back from the windows below it, and the map its
    // mouse codes, which the popup's frame cleared.
    if (ui_flags.ingame && ui_hooks.redraw_map)
        ui_hooks.redraw_map();
    if (ui_flags.ingame && ui_hooks.redraw_sidebar)
        ui_hooks.redraw_sidebar();
    touchwin(basewin);
    wnoutrefresh(basewin);
    if (ui_flags.ingame) {
        for (WINDOW *w : {mapwin, msgwin, statuswin, sidebar, extrawin})
            if (w) {
                touchwin(w);
                wnoutrefresh(w);
            }
    }
    redraw_popup_windows();
}

// Outside a game this reloads the tile set, if one is named, and redraws the start screen. Within
// one the layout is computed again: the message and map windows are resized in place, the derived
// ones replaced.
void rebuild_ui() {
    if (!ui_flags.ingame) {
        if (settings.tileset) {
            setup_tiles();
            if (ui_flags.initialized && basewin)
                wnoutrefresh(basewin);
        }
        if (ui_hooks.redraw_start_screen && basewin)
            ui_hooks.redraw_start_screen();
        return;
    }
    wclear(basewin);
    // Derived windows share basewin's memory and old positions, so they go before the new layout
    // is made.
    delete_window(statuswin);
    if (sidebar && ui_hooks.cleanup_sidebar)
        ui_hooks.cleanup_sidebar(false);
    delete_window(sidebar);
    delete_window(extrawin);
    wdelete_tiles_region(mapwin);
    create_or_resize_game_windows(resize_wrapper);
    for (WINDOW *w : {statuswin, sidebar, extrawin})
        if (w)
            leaveok(w, true);
    redraw_game_windows();
    if (ui_hooks.redraw_game_contents) {
        ui_hooks.redraw_game_contents();
        // The hook may draw over places the popups cover, so the whole stack is laid again.
        redraw_game_windows();
    }
}

void handle_resize() {
    // The terminal may keep what it showed at the old size: the next update repaints everything.
    if (basewin)
        clearok(basewin, true);
    // Popups get their new size first, so that the redraws inside rebuild_ui already draw them at
    // it.
    for (gamewin *gw = firstgw; gw; gw = gw->next) {
        if (!gw->resize)
            continue;
        gw->resize(gw);
        if (gw->win)
            wnoutrefresh(gw->win);
    }
    rebuild_ui();
    // Nothing of the old places stays: the base window is copied whole and the popups on top.
    redraw_game_windows();
}

// ---- frames ----

void set_frame_cchar(cchar_t *cchar, int which, dv_bool mainframe) {
    static const cchar_t *const lines[] = {WACS_HLINE,    WACS_VLINE,    WACS_ULCORNER, WACS_URCORNER,
                                           WACS_LLCORNER, WACS_LRCORNER, WACS_LTEE,     WACS_RTEE,
                                           WACS_TTEE,     WACS_BTEE,     WACS_PLUS};
    // A part outside the table becomes a horizontal line, which keeps both table lookups in
    // bounds.
    if (which < FC_HLINE || which > FC_PLUS)
        which = FC_HLINE;
    // The main frame has its own colour. Popup borders take pair 1 during a game that is not being
    // played, unless borders are ASCII or a zero-time command runs, and pair 6 otherwise. Pair 0
    // serves terminals without colour.
    int pair;
    if (mainframe)
        pair = frame_color_pair();
    else if (!ui_flags.asciiborders && ui_flags.ingame && ui_flags.current_followmode != FM_PLAY &&
             !ui_flags.in_zero_time_command)
        pair = 1;
    else
        pair = 6;
    if (!has_colors())
        pair = 0;
    wchar_t text[2] = {
        ui_flags.asciiborders ? static_cast<wchar_t>(ascii_borders[which]) : lines[which]->chars[0], 0};
    setcchar(cchar, text, 0, static_cast<short>(pair), nullptr);
}

namespace {

bool is_mainframe(WINDOW *win) {
    // The test of `win` keeps a null window from matching a sidebar that does not exist.
    return win == basewin || (win && win == sidebar);
}

} // namespace

void dv_mvwaddch(WINDOW *win, int y, int x, int which) {
    cchar_t c;
    set_frame_cchar(&c, which, is_mainframe(win));
    mvwadd_wch(win, y, x, &c);
}

void dv_mvwhline(WINDOW *win, int y, int x, int len) {
    cchar_t c;
    set_frame_cchar(&c, FC_HLINE, is_mainframe(win));
    mvwhline_set(win, y, x, &c, len);
}

void dv_mvwvline(WINDOW *win, int y, int x, int len) {
    cchar_t c;
    set_frame_cchar(&c, FC_VLINE, is_mainframe(win));
    mvwvline_set(win, y, x, &c, len);
}

void draw_frame() {
    if (!basewin)
        return;
    int O = ui_flags.draw_outer_frame_lines ? 1 : 0;
    bool has_sidebar = sidebar != nullptr;
    int W = ui_flags.mapwidth;
    if (ui_flags.draw_outer_frame_lines) {
        // Edges are drawn first at full length; corners and tees then overwrite the cells where
        // lines meet. The other order would lose the joints.
        dv_mvwvline(basewin, 0, 0, LINES);
        dv_mvwvline(basewin, 0, COLS - 1, LINES);
        dv_mvwhline(basewin, 0, 0, COLS);
        dv_mvwhline(basewin, LINES - 1, 0, COLS);
        dv_mvwaddch(basewin, 0, 0, FC_ULCORNER);
        dv_mvwaddch(basewin, 0, COLS - 1, FC_URCORNER);
        dv_mvwaddch(basewin, LINES - 1, 0, FC_LLCORNER);
        dv_mvwaddch(basewin, LINES - 1, COLS - 1, FC_LRCORNER);
        if (ui_flags.draw_vertical_frame_lines && has_sidebar) {
            // With an outer frame the map area starts in column 1, so the separator is at W + 1;
            // without one it is at W.
            dv_mvwvline(basewin, 1, W + 1, LINES - 2);
            dv_mvwaddch(basewin, 0, W + 1, FC_TTEE);
            dv_mvwaddch(basewin, LINES - 1, W + 1, FC_BTEE);
        }
    } else if (ui_flags.draw_vertical_frame_lines && has_sidebar) {
        dv_mvwvline(basewin, 0, W, LINES);
    }
    if (!ui_flags.draw_horizontal_frame_lines)
        return;
    int rows[3], nrows = 0;
    // The lines fill the gaps left by create_or_resize_game_windows: with an outer frame, 5
    // message rows and 21 map rows they fall in rows 6 and 28.
    rows[nrows++] = ui_flags.msgheight + O;
    rows[nrows++] = ui_flags.msgheight + O + 1 + ui_flags.mapheight;
    if (ui_flags.extraheight > 0)
        rows[nrows++] = ui_flags.msgheight + O + 2 + ui_flags.mapheight + ui_flags.statusheight;
    for (int i = 0; i < nrows; i++) {
        dv_mvwhline(basewin, rows[i], O, W);
        // Column W + 1 is the separator if there is a sidebar and the right edge of the outer
        // frame if there is none, so one formula serves both.
        if (ui_flags.draw_outer_frame_lines && (ui_flags.draw_vertical_frame_lines || !has_sidebar)) {
            dv_mvwaddch(basewin, rows[i], 0, FC_LTEE);
            dv_mvwaddch(basewin, rows[i], W + 1, FC_RTEE);
        } else if (has_sidebar) {
            dv_mvwaddch(basewin, rows[i], W, FC_RTEE);
        }
    }
}

// `dismissable` 0 gives a bare border, any other value a closing 'x', and 2 an "[OK]" too. These
// are drawn only with the mouse enabled and a width over 6.
void dv_window_border(WINDOW *win, int dismissable) {
    cchar_t c[8];
    const int parts[8] = {FC_VLINE,    FC_VLINE,    FC_HLINE,    FC_HLINE,
                          FC_ULCORNER, FC_URCORNER, FC_LLCORNER, FC_LRCORNER};
    for (int i = 0; i < 8; i++)
        set_frame_cchar(&c[i], parts[i], is_mainframe(win));
    wborder_set(win, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
    // Clears the mouse areas of the whole screen, the map's included, so the noted hover square is
    // no longer valid. redraw_game_windows brings the map's back.
    termweave_clear_mouse_regions();
    ui_flags.maphoverx = ui_flags.maphovery = -1;
    int height = getmaxy(win), width = getmaxx(win);
    if (!settings.mouse || !dismissable || width <= 6)
        return;
    // Clicks are turned into keys: the 'x' arrives as KEY_ESCAPE and "[OK]" as Return, so popups
    // need no mouse code for them. The last call, with ERR, ends the clickable part.
    wset_mouse_event(win, MOUSE_LEFT, KEY_ESCAPE, KEY_CODE_YES);
    wattron(win, COLOR_PAIR(2));
    mvwaddch(win, 0, width - 2, 'x');
    wattroff(win, COLOR_PAIR(2));
    if (dismissable == 2) {
        wset_mouse_event(win, MOUSE_LEFT, '\r', OK);
        wattron(win, COLOR_PAIR(3));
        mvwaddstr(win, height - 1, width - 5, "[OK]");
        wattroff(win, COLOR_PAIR(3));
    }
    wset_mouse_event(win, MOUSE_LEFT, 0, ERR);
}

// ---- keys ----

void curses_impossible(const char *msg) {
    // Without an open screen or a notice hook the message goes to stderr, so it can be reported
    // before start-up is done and after the end.
    if (!ui_flags.initialized || !basewin || isendwin() || !ui_hooks.show_notice) {
        std::fprintf(stderr, "Impossible state detected in the client.\n%s\n", msg ? msg : "");
        return;
    }
    ui_hooks.show_notice("Impossible state detected in the client.");
    ui_hooks.show_notice(msg ? msg : "");
    ui_hooks.show_notice("You may wish to save and restart the client.");
}

void note_unreadable_terminal() {
    ui_flags.done_hup++;
}

void set_map_hover(int x, int y) {
    ui_flags.maphoverx = x;
    ui_flags.maphovery = y;
}

void note_extrawin_populated(dv_bool populated) {
    ui_flags.extrawin_populated = populated;
}

void set_zero_time_command(dv_bool zero_time) {
    ui_flags.in_zero_time_command = zero_time;
}

void set_msghistory_yskip(int lines) {
    ui_flags.msghistory_yskip = lines;
}

void set_followmodes(dv_followmode current, dv_followmode available) {
    ui_flags.current_followmode = current;
    ui_flags.available_followmode = available;
}

void set_gameload_message(const char *message) {
    ui_flags.gameload_message = message;
}

void set_server_account(dv_bool connected, const char *username) {
    ui_flags.connected_to_server = connected;
    // Printing the buffer onto itself would be undefined, so a caller passing the stored name back
    // changes nothing. A null name empties it.
    if (username != ui_flags.username) // the name it has already stays
        std::snprintf(ui_flags.username, sizeof ui_flags.username, "%s", username ? username : "");
}

void hang_up() {
    // The game is left with a save before the screen and the library are closed.
    dvnet_exit_game(EXIT_SAVE);
    ui_flags.done_hup++;
    // During a game the client ends here. Outside one the function returns, and dv_wgetch_wide
    // answers Escape so that menus can close; once the count passes 100 it ends anyway, which
    // stops a loop that keeps reading a dead terminal.
    if (ui_flags.ingame || ui_flags.done_hup > 100) {
        exit_curses_ui();
        dv_lib_exit();
        std::exit(1);
    }
}

// Hiding takes effect at once; showing waits for the next key read, which applies want_cursor. The
// former state is returned so a caller can restore it.
int dv_curs_set(int visible) {
    int previous = ui_flags.want_cursor;
    ui_flags.want_cursor = visible != 0;
    if (!visible && previous)
        curs_set(0);
    return previous;
}

namespace {

// One read from the terminal; with character given, through the wide read.
int read_terminal_key(WINDOW *win, bool *character) {
    if (!character)
        return wgetch(win);
    // Characters and key codes can share a number: in ncurses U+0107 and KEY_BACKSPACE are both
    // 263. `character` tells them apart; up to 0xff it stays false and the value passes as a plain
    // key.
    wint_t code = 0;
    int kind = wget_wch(win, &code);
    if (kind == ERR)
        return ERR;
    *character = kind == OK && code > 0xff;
    return static_cast<int>(code);
}

} // namespace

int dv_wgetch(WINDOW *win, keyreq_context context) {
    return dv_wgetch_wide(win, context, nullptr);
}

// Returns only what the caller must act on. Resizes, server traffic and commands run from a prompt
// are dealt with inside the loop, which then reads again. `character` may be null, as dv_wgetch
// passes it.
int dv_wgetch_wide(WINDOW *win, keyreq_context context, bool *character) {
    if (character)
        *character = false;
    if (loadwin)
        redraw_game_windows();
    draw_extrawin_hook(context);
    show_gameload_message();
    for (;;) {
        curs_set(ui_flags.want_cursor ? 1 : 0);
        if (ui_flags.ingame) {
            // A cancel held back earlier is delivered before the terminal is read, one for each
            // call. Outside a game pending cancels are dropped.
            if (ui_flags.queued_server_cancels && !ui_flags.in_zero_time_command) {
                ui_flags.queued_server_cancels--;
                return finish_key(KEY_SIGNAL);
            }
        } else {
            ui_flags.queued_server_cancels = 0;
        }
        // One update per key: the read refreshes win, and with it everything marked since the
        // last read goes out at once.
        int key = read_terminal_key(win, character);
        if (character && *character)
            return finish_key(key); // a typed character, whatever key code its number is
        // Splits Alt with a key into Escape followed by that key: the low byte is pushed back and
        // the next read returns it.
        if (settings.alt_is_esc && key >= KEY_ALT(0) && key <= KEY_ALT(0xff)) {
            ungetch(key & 0xff);
            key = KEY_ESCAPE;
        }
        switch (key) {
        case KEY_SIGNAL:
            if (ui_flags.ingame && ui_flags.in_zero_time_command) {
                // Set to 1 rather than counted up, so several cancels during one zero-time command
                // are delivered as one.
                ui_flags.queued_server_cancels = 1;
                continue;
            }
            if (!ui_flags.ingame)
                continue;
            return finish_key(key);
        case KEY_HANGUP:
            // Returns only outside a game; the Escape then closes whatever menu is waiting.
            hang_up();
            return finish_key(KEY_ESCAPE);
        case KEY_RESIZE:
            // Must come before handle_resize, so that the layout is made for a screen with enough
            // room.
            if (ui_flags.ingame)
                wait_for_game_size();
            handle_resize();
            draw_extrawin_hook(context);
            continue;
        case KEY_OTHERFD:
            if (ui_flags.connected_to_server)
                dvnet_check_socket_fd();
            continue;
        case 0:
            continue;
        default:
            break;
        }
        // Hover codes carry the square as y * COLNO + x: taking COLNO as 80, 165 gives x 5 and y
        // 2. They are tested before KEY_MAP_CLICK_FIRST, so that test sees only keys below the
        // hover range.
        if (key >= KEY_MAP_HOVER_FIRST) {
            int square = key - KEY_MAP_HOVER_FIRST;
            ui_flags.maphoverx = square % COLNO;
            ui_flags.maphovery = square / COLNO;
        } else if (key == KEY_UNHOVER && ui_flags.maphoverx == -1 && ui_flags.maphovery == -1) {
            return finish_key(key);
        } else if (key == KEY_UNHOVER || key >= KEY_MAP_CLICK_FIRST) {
            ui_flags.maphoverx = ui_flags.maphovery = -1;
        }
        // The prompt stays open while the command runs: its extra-window content is cleared first
        // and drawn again for the same context, then the loop waits for the prompt's own key.
        if (is_nested_key(key, context)) {
            if (ui_hooks.clear_extrawin)
                ui_hooks.clear_extrawin();
            if (ui_hooks.handle_nested_key)
                ui_hooks.handle_nested_key(key);
            draw_extrawin_hook(context);
            continue;
        }
        return finish_key(key);
    }
}

// ---- popups ----

gamewin *alloc_gamewin(std::size_t extra, dv_bool handle_messages) {
    // Only the first popup prepares the message window; one opened above another finds that
    // already done.
    if (handle_messages && !firstgw && ui_flags.ingame)
        message_window_prekey(true);
    // Zeroed, so a popup without its curses window yet is skipped by the redraw and resize walks.
    // Record and extra state form one block, released by one free.
    auto *gw = static_cast<gamewin *>(std::calloc(1, sizeof(gamewin) + extra));
    if (!gw)
        std::abort();
    gw->extra = reinterpret_cast<unsigned char *>(gw + 1);
    // Appended at the end of the list, which makes the newest popup the topmost one.
    gw->prev = lastgw;
    if (lastgw)
        lastgw->next = gw;
    else
        firstgw = gw;
    lastgw = gw;
    return gw;
}

void delete_gamewin(gamewin *gw) {
    // win2 goes before win because curses wants a subwindow deleted before its parent.
    if (gw->win2)
        delwin(gw->win2);
    if (gw->win)
        delwin(gw->win);
    // `dyndata` points to a pointer that may lie in the popup's own extra state, so it is followed
    // before the record is freed.
    if (gw->dyndata && *gw->dyndata) {
        std::free(*gw->dyndata);
        *gw->dyndata = nullptr;
    }
    // Works for a popup at any place in the list: a missing neighbour means that firstgw or lastgw
    // has to move instead.
    if (gw->prev)
        gw->prev->next = gw->next;
    else
        firstgw = gw->next;
    if (gw->next)
        gw->next->prev = gw->prev;
    else
        lastgw = gw->prev;
    std::free(gw);
    if (ui_flags.ingame && ui_hooks.mark_mapwin_for_full_refresh)
        ui_hooks.mark_mapwin_for_full_refresh();
}

void delete_all_gamewins() {
    // Each call moves firstgw on to the next popup, so the loop ends with an empty list.
    while (firstgw)
        delete_gamewin(firstgw);
}
