// Scrollable popups and menus: every list the client shows in a box is drawn by this machinery.
//
// A popup's kind data begins with a win_scrollable, so the scrolling keys, the frame and the
// scrollbar work the same for plain menus, object menus and the message history.
#pragma once

#include "durnvale_types.h"
#include "menulist.h"
#include "tw.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct gamewin;

// The answer a menu callback stores when a menu returned nothing.
inline constexpr int CURSES_MENU_CANCELLED = static_cast<int>(0x80000003u);

// Sixteen columns are laid out; a caption's text after its sixteenth tab folds into the last one.
inline constexpr int MENU_COLUMNS = 16;

struct win_scrollable {
    const char *title; // borrowed, may be null
    int linecount;
    int maxlinecount; // the height is computed from it
    int innerwidth, innerheight;
    int frameheight; // frame, title and page-indicator rows together
    int width, height;
    int x1, y1, x2, y2; // the rectangle the window must fit in
    int wanted_width;
    int offset; // first line shown
    int dismissable;
};

struct win_menu;
struct menu_rows;
using menu_changefn = dv_bool (*)(win_menu *menu, int idx);

struct win_menu {
    win_scrollable s;
    dv_menuitem **visitems;
    dv_bool **visselected;
    int how;
    // Start column of each column; the entry after the last used one is innerwidth + 1.
    int colpos[MENU_COLUMNS + 1];
    int maxcol;
    // What the last draw showed, so a key redraws only the rows that changed.
    int drawn_offset;
    dv_bool *drawn_selected;
    menu_changefn changefn;
    dv_bool done;
    int ended_count; // set when a key ends the menu without a list of selections (-1, -2, a letter)
    int letter_result;
    // The items and the screen rows laid out for them (a long text takes several rows); null when
    // visitems are the items themselves, one row each.
    menu_rows *rows;
};

// The rectangle a scrollable window is laid out in, and the settings that shape it.
struct scroll_bounds {
    int lines, cols; // the screen
    bool frames;
    bool pages; // MP_PAGES
};

// Pure layout: fills frameheight, height, innerheight, innerwidth and width from maxlinecount,
// wanted_width, title and the rectangle. The inner area is never below 1 x 1 where the screen
// has room for it.
void layout_scrollable_in(win_scrollable *s, const scroll_bounds &bounds);
void layout_scrollable(gamewin *gw);
void initialize_scrollable_windows(gamewin *gw, int starty, int startx);
void setup_scrollable_win2(WINDOW *win, WINDOW **win2, int innerheight, int innerwidth);
// Erases both windows and draws the frame; every cell of the inner window then carries the
// mouse wheel, which content drawn over it keeps.
void draw_scrollable_frame(gamewin *gw);
// The wheel scrolls whatever is written into win from now on (as the Up and Down keys).
void bind_scroll_wheel(WINDOW *win);
// Blanks every cell of win with the window's current mouse bindings (werase drops them).
void erase_keeping_mouse(WINDOW *win);
void resize_scrollable_inner(gamewin *gw);
void draw_scrollbar(WINDOW *win, const win_scrollable *s);
void scroll_onscreen(win_scrollable *s, int idx);
dv_bool scroll_using_key(win_scrollable *s, int key, dv_bool *done);

// The thumb of the scrollbar: first inner row and length (at least one cell).
struct scroll_thumb {
    int top, length;
};
scroll_thumb scrollbar_thumb(const win_scrollable *s);
// The page indicator's text: "(end)" or "(2 of 5)".
void page_indicator_text(const win_scrollable *s, char *out, size_t outlen);

// A single-choice menu; the chosen identifier or CURSES_MENU_CANCELLED.
int pick_one(dv_menulist *ml, const char *title, int placement);
// A start menu: a single choice below the banner of a start screen, which is drawn first, and
// again behind the menu after a resize.
struct start_menu {
    std::vector<dv_menuitem> items;
    const char *title;
    int top_wide, top_narrow; // the menu's first row at 100 columns and over, and below them
    void (*draw_screen)();
    std::function<void()> once_drawn; // over the screen before the menu opens; may be empty
    dv_bool dismissable;
    int unpicked; // the answer when nothing is picked
};
// The chosen identifier, or CURSES_MENU_CANCELLED after a hangup.
int pick_on_start_screen(start_menu menu);
void curses_display_menu(dv_menulist *ml, const char *title, int how, int placement_hint, void *callbackarg,
                         dv_menu_callback callback);
void curses_display_menu_core(dv_menulist *ml, const char *title, int how, void *callbackarg,
                              dv_menu_callback callback, int x1, int y1, int x2, int y2, dv_bool bottom,
                              menu_changefn changefn, dv_bool dismissable);
void layout_menu(gamewin *gw);
// The item a row of the menu shows (or carries on); a change to its caption shows after the next
// layout.
dv_menuitem *menu_item_of_row(win_menu *mdat, int idx);
void draw_menu(gamewin *gw);
void resize_menu(gamewin *gw);
void menu_search_callback(const char *text, void *mdat);

// The answer to a menu's "Search:" question: a server's cancel (the menu ends), or the first of
// count lines whose caption holds the text (-1 for none, and for the player's Escape).
struct menu_search_result {
    bool server_cancelled;
    int line;
};
menu_search_result search_menu_lines(const char *text, int count,
                                     const std::function<std::string_view(int)> &caption);
void curses_menu_callback(const int *results, int nresults, void *arg);

// Pure parts of the menu, for the layout code and its tests.

// Column widths and wanted_width of a menu from its items (before the window layout).
void measure_menu_columns(win_menu *mdat);
// The captions of the rows that show one item at the menu's columns and inner width: the item's
// own row, then rows that carry on a plain text wrapped, or the last column of a tabbed line
// wrapped beneath itself (beneath the second column when the last has too little room). A column
// that must stay on one line is cut with an ellipsis when drawn.
std::vector<std::string> menu_item_rows(const win_menu *mdat, const dv_menuitem &item);
// Splits a line at its tabs into at most MENU_COLUMNS pieces; the last piece keeps any further
// tabs. Answers the number of pieces.
int split_menu_columns(std::string_view line, std::string_view columns[MENU_COLUMNS]);
// Gives every selectable item without an accelerator the next letter of a ... z, A ... Z, a ...
void assign_menu_accelerators(dv_menuitem *items, int count);
void assign_menu_accelerators(dv_objitem *items, int count);
// Applies one key of the menu loop: scrolling, selections, search, cancels and accelerators.
void menu_handle_key(win_menu *mdat, int key);
// The index of the item a key picks as an accelerator, or -1; may scroll the menu to it.
int find_menu_accelerator(win_menu *mdat, int key);
// The rectangle curses_display_menu centres a menu in.
struct menu_rect {
    int x1, x2, y2;
};
struct menu_placement_state {
    int cols;
    int sidebar_width; // 0 when no sidebar is shown
    int msgwin_height; // 0 when there is no message window
    bool game_running;
};
menu_rect menu_placement(int placement_hint, const menu_placement_state &state);

// The largest byte length, at most maxbytes, that ends on a character boundary of text.
size_t utf8_cut_length(const char *text, size_t maxbytes);
// Writes text at the cursor, at most maxcells cells; false (nothing written) when it is not
// valid UTF-8. Control characters are drawn as blanks.
bool draw_utf8_cells(WINDOW *win, std::string_view text, int maxcells);
