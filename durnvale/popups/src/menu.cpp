// Scrollable popups and menus. A menu works on a private copy of the engine's items, lays itself
// out once per open or resize, and after a key redraws only the rows whose marks changed (or
// everything when it scrolled), so one key costs one small screen update.
#include "dvcurses/menu.h"

#include "dvcurses/dialog.h"
#include "dvcurses/getline.h"
#include "dvcurses/screentext.h"
#include "dvcurses/settings.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"
#include "utf8conv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

namespace {

win_scrollable *scrollable_of(gamewin *gw) {
    return reinterpret_cast<win_scrollable *>(gw->extra);
}

// A menu's extra bytes are also read through scrollable_of, for example by layout_scrollable, so s
// has to stay the first member of win_menu.
win_menu *menu_of(gamewin *gw) {
    return reinterpret_cast<win_menu *>(gw->extra);
}

bool frames_drawn() {
    return settings.whichframes != FRAME_NONE;
}

bool paging_by_pages() {
    return settings.menupaging == MP_PAGES;
}

// Gathers screen size and settings in one value, so that layout_scrollable_in computes from its
// arguments alone.
scroll_bounds current_bounds() {
    return {LINES, COLS, frames_drawn(), paging_by_pages()};
}

// Rows (or columns) the rectangle [low, high) offers, or the whole extent when it offers none.
struct span {
    int low, high;
};

// An upper limit of zero or less, or one beyond the screen, means the screen's edge. On 24 lines,
// y1 and y2 of -1 give 0 to 24, and a y2 of 20 gives 0 to 20.
span rows_of(const win_scrollable *s, int lines) {
    int top = std::max(0, s->y1);
    int bottom = s->y2 > 0 && s->y2 < lines ? s->y2 : lines;
    return {top, bottom};
}

span cols_of(const win_scrollable *s, int cols) {
    int left = std::max(0, s->x1);
    int right = s->x2 > 0 && s->x2 < cols ? s->x2 : cols;
    return {left, right};
}

// One border and one blank column on either side with frames, one blank column on either side
// without. setup_scrollable_win2 starts the inner window at column 2 or 1 to match.
int side_allowance(bool frames) {
    return frames ? 4 : 2;
}

} // namespace

// ---- text helpers ----

size_t utf8_cut_length(const char *text, size_t maxbytes) {
    // Remembers the last character end that still fits, so a character is not split: "aé" with
    // maxbytes 2 gives 1, because é ends at byte 3.
    size_t good = 0;
    const char *p = text;
    while (*p) {
        decode_one_utf8_character(&p);
        size_t end = static_cast<size_t>(p - text);
        if (end > maxbytes)
            break;
        good = end;
    }
    return good;
}

bool draw_utf8_cells(WINDOW *win, std::string_view text, int maxcells) {
    // The view need not end in a NUL, which the decoding loop depends on, hence the copy.
    std::string owned(text);
    std::vector<wchar_t> wide;
    const char *p = owned.c_str();
    while (*p) {
        unsigned long c = decode_one_utf8_character(&p);
        // Decoding is finished before anything is written, so text with an invalid sequence
        // returns false and leaves the window untouched.
        if (c == UTF8_INVALID)
            return false;
        // Control characters become blanks; written as they are, a tab or newline would move the
        // cursor and upset the row.
        wide.push_back(c < 0x20 || c == 0x7f ? L' ' : static_cast<wchar_t>(c));
    }
    int n = std::min(static_cast<int>(wide.size()), maxcells);
    wide.push_back(L'\0');
    // A negative count would make waddnwstr write the whole string, so nothing is written when
    // there is no room.
    if (n > 0)
        waddnwstr(win, wide.data(), n);
    return true;
}

// ---- scrollable windows ----

void layout_scrollable_in(win_scrollable *s, const scroll_bounds &b) {
    span rows = rows_of(s, b.lines);
    span cols = cols_of(s, b.cols);

    s->frameheight = (b.frames ? 2 : 0) + (s->title && *s->title ? 1 : 0) + (b.pages ? 1 : 0);
    // An empty list still gets one inner row, so nothing later divides by a zero height.
    int wanted_rows = std::max(s->maxlinecount, 1) + s->frameheight;
    // A rectangle too low for the frame and one inner row is given up in favour of the full screen
    // height. The columns are handled the same way below.
    if (rows.high - rows.low - s->frameheight < 1)
        rows = {0, b.lines};
    // With 24 lines, borders and a title, frameheight is 3. Ten rows then give a height of 13,
    // while thirty rows would need 33 and are held to 24, of which 21 are inner rows.
    s->height = std::min(rows.high - rows.low, wanted_rows);
    s->innerheight = std::max(s->height - s->frameheight, 1);
    // Computed again because innerheight may have been raised to 1; the window code relies on the
    // height being the sum of the two.
    s->height = s->innerheight + s->frameheight;

    int allowance = side_allowance(b.frames);
    int innerwidth = s->wanted_width;
    if (s->title)
        innerwidth = std::max(innerwidth, static_cast<int>(std::strlen(s->title)));
    if (cols.high - cols.low - allowance < 1)
        cols = {0, b.cols};
    innerwidth = std::min(innerwidth, cols.high - cols.low - allowance);
    s->innerwidth = std::max(innerwidth, 1);
    s->width = s->innerwidth + allowance;
}

void layout_scrollable(gamewin *gw) {
    layout_scrollable_in(scrollable_of(gw), current_bounds());
}

void setup_scrollable_win2(WINDOW *win, WINDOW **win2, int innerheight, int innerwidth) {
    // Counted from the bottom, so a title row is left free above without being mentioned here.
    // Height 24 with 21 inner rows and frames gives row 2, below the border and the title.
    int row = getmaxy(win) - innerheight - (frames_drawn() ? 1 : 0) - (paging_by_pages() ? 1 : 0);
    int col = frames_drawn() ? 2 : 1;
    *win2 = derwin(win, innerheight, innerwidth, std::max(row, 0), col);
    // The inner window is derived and shares its cells with win. It has to be deleted before its
    // parent, as resize_scrollable_inner does.
    leaveok(*win2, true);
}

// The sizes must already be in place: layout_scrollable or layout_menu runs before this.
void initialize_scrollable_windows(gamewin *gw, int starty, int startx) {
    win_scrollable *s = scrollable_of(gw);
    gw->win = newwin_onscreen(s->height, s->width, starty, startx);
    keypad(gw->win, true);
    if (frames_drawn())
        dv_window_border(gw->win, s->dismissable);
    setup_scrollable_win2(gw->win, &gw->win2, s->innerheight, s->innerwidth);
    leaveok(gw->win, true);
}

void draw_scrollable_frame(gamewin *gw) {
    win_scrollable *s = scrollable_of(gw);
    // Erases the shared cells of the inner window too, so rows have to be drawn after this
    // function, not before it.
    werase(gw->win);
    if (frames_drawn())
        dv_window_border(gw->win, s->dismissable);
    if (s->title) {
        int room = std::max(s->width - 4, 0);
        size_t len = utf8_cut_length(s->title, static_cast<size_t>(room));
        wattron(gw->win, A_UNDERLINE);
        wmove(gw->win, frames_drawn() ? 1 : 0, frames_drawn() ? 2 : 1);
        draw_utf8_cells(gw->win, std::string_view(s->title, len), room);
        wattroff(gw->win, A_UNDERLINE);
    }
    bind_scroll_wheel(gw->win2);
    erase_keeping_mouse(gw->win2);
}

// The wheel arrives as the up and down keys, so scroll_using_key needs no case for it. When paging
// by whole pages those keys leave the offset alone, and so does the wheel.
void bind_scroll_wheel(WINDOW *win) {
    wset_mouse_event(win, MOUSE_WHEEL_UP, KEY_UP, KEY_CODE_YES);
    wset_mouse_event(win, MOUSE_WHEEL_DOWN, KEY_DOWN, KEY_CODE_YES);
}

// Clears line by line instead of calling werase, and ends with the cursor in the top left corner
// as werase would.
void erase_keeping_mouse(WINDOW *win) {
    for (int row = 0; row < getmaxy(win); row++) {
        wmove(win, row, 0);
        wclrtoeol(win);
    }
    wmove(win, 0, 0);
}

void resize_scrollable_inner(gamewin *gw) {
    win_scrollable *s = scrollable_of(gw);
    // The derived window goes first, because its parent is about to change size; a new one is made
    // for the new layout.
    if (gw->win2)
        delwin(gw->win2);
    gw->win2 = nullptr;
    // Resize first: at its new size the window may no longer fit where it stood.
    wresize(gw->win, s->height, s->width);
    move_window_onscreen(gw->win, (LINES - s->height) / 2, (COLS - s->width) / 2);
    setup_scrollable_win2(gw->win, &gw->win2, s->innerheight, s->innerwidth);
    // The old offset may lie too far down for the new height. When scrolling by lines, offset 10
    // of 30 lines becomes 5 once 25 rows fit.
    scroll_onscreen(s, s->offset);
}

// The thumb's share of the bar is the visible share of the lines. With 10 rows and 40 lines it is
// 2 rows long; offset 15 puts it at row 4 and the last offset, 30, at row 8, flush with the end.
// The lower bounds of 1 keep both divisions defined for short lists.
scroll_thumb scrollbar_thumb(const win_scrollable *s) {
    int h = s->innerheight;
    int length = std::clamp(h * h / std::max(s->linecount, 1), 1, h);
    int range = std::max(s->linecount - h, 1);
    int top = std::clamp((h - length) * s->offset / range, 0, h - length);
    return {top, length};
}

void page_indicator_text(const win_scrollable *s, char *out, size_t outlen) {
    if (s->linecount <= s->innerheight) {
        std::snprintf(out, outlen, "(end)");
        return;
    }
    // An offset between page starts gives a fractional page: with 10 rows and 35 lines, offset 10
    // reads "(2 of 4)" and offset 15 reads "(2.5 of 4)".
    double page = static_cast<double>(s->offset) / s->innerheight + 1;
    int pages = (s->linecount - 1) / s->innerheight + 1;
    std::snprintf(out, outlen, "(%lg of %d)", page, pages);
}

void draw_scrollbar(WINDOW *win, const win_scrollable *s) {
    bool frames = frames_drawn();
    if (settings.menupaging == MP_LINES) {
        if (s->linecount <= s->innerheight)
            return;
        scroll_thumb thumb = scrollbar_thumb(s);
        // The same row as the top of the inner window, so the bar runs beside the text and not
        // beside the title.
        int first_row = s->height - s->innerheight - (frames ? 1 : 0);
        int col = s->width - (frames ? 2 : 1);
        for (int i = 0; i < s->innerheight; i++) {
            bool inside = i >= thumb.top && i < thumb.top + thumb.length;
            if (inside && ui_flags.asciiborders)
                mvwaddch(win, first_row + i, col, '#');
            else
                mvwaddch(win, first_row + i, col, ' ' | (inside ? A_REVERSE : A_NORMAL));
        }
    } else if (settings.menupaging == MP_PAGES) {
        char text[64];
        page_indicator_text(s, text, sizeof text);
        // The row above the bottom border, or the last row without frames: the one
        // layout_scrollable_in adds to the frame height for paging.
        mvwaddnstr(win, s->height - (frames ? 2 : 1), 2, text, std::max(s->width - 3, 0));
    }
}

// Brings line idx into view. By pages the offset goes to the start of its page, so 23 becomes 20
// with 10 rows. By lines idx becomes the top row unless the list would end early: 23 of 30 lines
// also gives 20, but 12 stays 12.
void scroll_onscreen(win_scrollable *s, int idx) {
    int h = std::max(s->innerheight, 1);
    if (paging_by_pages()) {
        s->offset = std::max(idx - idx % h, 0);
        return;
    }
    s->offset = std::max(std::min(idx, s->linecount - h), 0);
}

// Returns whether the key belonged to scrolling, even if the offset could not change. Only Enter,
// or a space at the end of the list, sets done.
dv_bool scroll_using_key(win_scrollable *s, int key, dv_bool *done) {
    int h = std::max(s->innerheight, 1);
    // The offset at which the last line stands on the bottom row; negative when the lines don't
    // fill the window.
    int last = s->linecount - h;
    bool pages = paging_by_pages();
    auto next_page = [&] {
        if (pages) {
            // By pages the offset stays a multiple of h and the last page may be partly empty: 25
            // lines in 10 rows go 0, 10, 20. By lines the last step is shortened to keep the
            // window full: 0, 10, 15.
            if (s->offset < last)
                s->offset += h;
        } else {
            s->offset = s->offset + h < last ? s->offset + h : std::max(last, 0);
        }
    };
    switch (key) {
    case KEY_HOME:
    case '^':
        s->offset = 0;
        return true;
    case KEY_END:
    case '|':
        // The start of the page holding the last line: with 25 lines and 10 rows, 24 - 24 % 10 is
        // 20.
        if (pages)
            s->offset = std::max((s->linecount - 1) - (s->linecount - 1) % h, 0);
        else
            s->offset = std::max(0, last);
        return true;
    case KEY_PPAGE:
    case '<':
        s->offset = std::max(s->offset - h, 0);
        return true;
    case KEY_NPAGE:
    case '>':
        next_page();
        return true;
    case ' ':
        if (s->offset >= last)
            *done = true;
        else
            next_page();
        return true;
    case KEY_UP:
        if (!pages && s->offset > 0)
            s->offset--;
        return true;
    case KEY_DOWN:
        if (!pages && s->offset < last)
            s->offset++;
        return true;
    case '\r':
    case KEY_ENTER:
        *done = true;
        return true;
    default:
        return false;
    }
}

// ---- menu layout ----

int split_menu_columns(std::string_view line, std::string_view columns[MENU_COLUMNS]) {
    // The loop stops one column early, so the last column takes the rest of the line with any
    // further tabs. The columns are views into the line and last only as long as it does;
    // menu_item_rows also depends on them pointing there.
    int count = 0;
    while (count < MENU_COLUMNS - 1) {
        size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            break;
        columns[count++] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    columns[count++] = line;
    return count;
}

namespace {

int text_cells(std::string_view text) {
    std::string owned(text);
    int width = utf8_wcswidth(owned.c_str(), owned.size());
    return std::max(width, 0);
}

// An id of 0 marks a row that cannot be chosen, whatever its role.
bool selectable(const dv_menuitem *item) {
    return item->role == MI_NORMAL && item->id != 0;
}

} // namespace

// Rows without a tab only widen the menu; rows with tabs set the column positions as well. It
// reads visitems and linecount, which layout_menu first points at the unwrapped items so that
// earlier wrapping doesn't affect the widths.
void measure_menu_columns(win_menu *mdat) {
    int widths[MENU_COLUMNS] = {};
    int plain_width = 0;
    mdat->maxcol = 0;
    for (int i = 0; i < mdat->s.linecount; i++) {
        const dv_menuitem *item = mdat->visitems[i];
        std::string_view caption(item->caption);
        int indent = 2 * static_cast<int>(std::min(item->level, 60u));
        if (caption.find('\t') == std::string_view::npos) {
            // The 4 is the room for the "a - " in front of a selectable item.
            int width = static_cast<int>(caption.size()) + indent + (selectable(item) ? 4 : 0);
            plain_width = std::max(plain_width, width);
            continue;
        }
        std::string_view columns[MENU_COLUMNS];
        int count = split_menu_columns(caption, columns);
        for (int c = 0; c < count; c++)
            widths[c] = std::max(widths[c], text_cells(columns[c]) + (c == 0 ? indent : 0));
        mdat->maxcol = std::max(mdat->maxcol, count - 1);
    }
    if (mdat->how != PICK_NONE)
        widths[0] += 4;
    mdat->colpos[0] = 0;
    // One blank column separates neighbours. Widths of 10, 5 and 8 give the positions 0, 11 and 17
    // and a wanted width of 25.
    for (int c = 0; c < mdat->maxcol; c++)
        mdat->colpos[c + 1] = mdat->colpos[c] + widths[c] + 1;
    mdat->s.wanted_width = std::max(plain_width, mdat->colpos[mdat->maxcol] + widths[mdat->maxcol]);
}

namespace {

// Menu items and object items carry the same role, id and accelerator fields.
template <typename Item> void assign_letters(Item *items, int count) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int next = 0;
    for (int i = 0; i < count; i++) {
        // Headings, rows with id 0 and items that brought their own letter are left alone and use
        // up no letter.
        if (items[i].role != MI_NORMAL || items[i].id == 0 || items[i].accel)
            continue;
        items[i].accel = letters[next];
        // After Z the letters start again at a, so a long menu can hold the same letter twice;
        // find_menu_accelerator settles that by looking at the visible rows first.
        next = (next + 1) % 52;
    }
}

} // namespace

void assign_menu_accelerators(dv_menuitem *items, int count) {
    assign_letters(items, count);
}

void assign_menu_accelerators(dv_objitem *items, int count) {
    assign_letters(items, count);
}

struct menu_rows {
    std::vector<dv_menuitem *> items;
    std::vector<dv_bool *> selected;
    // A deque, because row_items holds pointers to its elements and push_back on a deque does not
    // move them as a growing vector would.
    std::deque<dv_menuitem> shown; // the rows that are not an item as it is
    std::vector<dv_menuitem *> row_items;
    std::vector<dv_bool *> row_selected;
    std::vector<std::size_t> row_item; // the item each row shows
    std::vector<dv_bool> drawn;
    dv_bool continued = false; // the mark of a continuation row, which is never chosen
};

namespace {

// With fewer cells than this for the text, wrapping is given up and the row is cut with an
// ellipsis when drawn.
constexpr int min_wrap_room = 12;

int item_indent(const dv_menuitem &item) {
    return 2 * static_cast<int>(std::min(item.level, 60u));
}

bool shows_prefix(const win_menu *mdat, const dv_menuitem &item) {
    return mdat->how != PICK_NONE && item.role == MI_NORMAL && item.accel;
}

void one_row_per_item(win_menu *mdat) {
    menu_rows *r = mdat->rows;
    mdat->visitems = r->items.data();
    mdat->visselected = r->selected.data();
    mdat->s.linecount = mdat->s.maxlinecount = static_cast<int>(r->items.size());
}

dv_menuitem row_copy(const dv_menuitem &item, const std::string &caption, bool continuation) {
    dv_menuitem row = item;
    std::snprintf(row.caption, sizeof row.caption, "%s", caption.c_str());
    // A continuation row keeps the level, and so the indent, but loses its id and letters, which
    // keeps it from being selected or found by a key. A heading's continuation remains a heading
    // and is drawn in the same style.
    if (continuation) {
        row.role = item.role == MI_HEADING ? MI_HEADING : MI_TEXT;
        row.id = 0;
        row.accel = row.group_accel = 0;
    }
    return row;
}

void wrap_rows(win_menu *mdat) {
    menu_rows *r = mdat->rows;
    // The four containers refer to each other's contents, so they are emptied and rebuilt together
    // on each layout.
    r->shown.clear();
    r->row_items.clear();
    r->row_selected.clear();
    r->row_item.clear();
    for (std::size_t i = 0; i < r->items.size(); i++) {
        std::vector<std::string> rows = menu_item_rows(mdat, *r->items[i]);
        r->row_item.insert(r->row_item.end(), rows.size(), i);
        // An item that fits on one row is shown as it is; copies are made only for wrapped ones.
        if (rows.size() == 1) {
            r->row_items.push_back(r->items[i]);
            r->row_selected.push_back(r->selected[i]);
            continue;
        }
        for (std::size_t k = 0; k < rows.size(); k++) {
            r->shown.push_back(row_copy(*r->items[i], rows[k], k > 0));
            r->row_items.push_back(&r->shown.back());
            // The first row shares the item's own mark, so choosing it chooses the item. The
            // others share one dummy mark that stays false.
            r->row_selected.push_back(k == 0 ? r->selected[i] : &r->continued);
        }
    }
    r->drawn.assign(r->row_items.size(), 0);
    // These point into the vectors filled above and hold until the next layout, so nothing may be
    // added to them in between.
    mdat->visitems = r->row_items.data();
    mdat->visselected = r->row_selected.data();
    mdat->drawn_selected = r->drawn.data();
    mdat->s.linecount = mdat->s.maxlinecount = static_cast<int>(r->row_items.size());
}

} // namespace

std::vector<std::string> menu_item_rows(const win_menu *mdat, const dv_menuitem &item) {
    std::string caption(item.caption);
    int width = mdat->s.innerwidth;
    if (caption.find('\t') == std::string::npos) {
        int prefix = shows_prefix(mdat, item) ? 4 : 0;
        // For example, an inner width of 40 leaves 34 cells for a selectable item at level 1,
        // after an indent of 2 and a prefix of 4.
        int room = width - item_indent(item) - prefix;
        if (text_columns(caption) <= room || room < min_wrap_room)
            return {caption};
        std::vector<std::string> rows = wrap_to_columns(caption, room);
        // Later rows get no letter drawn, so blanks in the text line them up with the first. The
        // indent is not added here since draw_menu_row applies it from the level.
        for (std::size_t k = 1; k < rows.size(); k++)
            rows[k].insert(0, static_cast<std::size_t>(prefix), ' ');
        return rows;
    }
    std::string_view columns[MENU_COLUMNS];
    int last = split_menu_columns(caption, columns) - 1;
    // Only the last column is wrapped; the ones before it are cut to their width when drawn.
    int start = mdat->colpos[std::min(last, mdat->maxcol)];
    if (text_columns(columns[last]) <= width - start)
        return {caption};
    // Beneath itself when it has room there, else beneath the second column.
    int under = width - start >= min_wrap_room ? last : 1;
    int room = width - mdat->colpos[std::min(under, mdat->maxcol)];
    if (room < min_wrap_room)
        return {caption};
    std::vector<std::string> pieces = wrap_to_columns(columns[last], room);
    // Everything before the last column, its tab included. The subtraction works because the
    // columns are views into caption.
    std::string head(caption.substr(0, static_cast<std::size_t>(columns[last].data() - caption.data())));
    std::vector<std::string> rows;
    if (under == last) {
        rows.push_back(head + pieces[0]);
        pieces.erase(pieces.begin());
    } else {
        head.pop_back(); // the tab before the last column
        rows.push_back(head);
    }
    // Leading tabs stand for empty columns, so drawing puts the piece in the right place.
    // "a\tb\tlong text" becomes "a\tb\tlong" and "\t\ttext" when wrapped beneath itself, or
    // "a\tb", "\tlong" and "\ttext" beneath the second column.
    for (const std::string &piece : pieces)
        rows.push_back(std::string(static_cast<std::size_t>(under), '\t') + piece);
    return rows;
}

// Leads from a shown row back to the item it belongs to, with its full caption and id, also from a
// continuation row.
dv_menuitem *menu_item_of_row(win_menu *mdat, int idx) {
    menu_rows *r = mdat->rows;
    if (!r)
        return mdat->visitems[idx];
    return r->items[r->row_item[static_cast<std::size_t>(idx)]];
}

// Wrapping needs the inner width, and the height needs the number of wrapped rows, so the layout
// is done twice. The wanted width is the same in both, so the wrapping still fits after the
// second.
void layout_menu(gamewin *gw) {
    win_menu *mdat = menu_of(gw);
    if (mdat->rows)
        one_row_per_item(mdat);
    measure_menu_columns(mdat);
    layout_scrollable(gw);
    mdat->colpos[mdat->maxcol + 1] = mdat->s.innerwidth + 1;
    if (!mdat->rows)
        return;
    wrap_rows(mdat);
    layout_scrollable(gw);
    mdat->colpos[mdat->maxcol + 1] = mdat->s.innerwidth + 1;
}

// ---- menu drawing ----

namespace {

// Writes at most the cells left before limit (and before the inner edge); a text cut there
// ends in an ellipsis.
void draw_column(WINDOW *win2, std::string_view text, int limit_cells) {
    int room = getmaxx(win2) - getcurx(win2);
    draw_text_or_ellipsis(win2, text, std::min(limit_cells, room), ui_flags.asciiborders);
}

void draw_menu_row(win_menu *mdat, WINDOW *win2, int row) {
    int idx = mdat->s.offset + row;
    const dv_menuitem *item = mdat->visitems[idx];
    int width = getmaxx(win2);
    // Held inside the window so that the cursor move below succeeds even for deep levels in a
    // narrow menu.
    int indent = std::min(2 * static_cast<int>(std::min(item->level, 60u)), std::max(width - 1, 0));

    if (item->role == MI_HEADING)
        wattron(win2, static_cast<attr_t>(settings.menu_headings));
    // Blanks across the row first, so the wheel works over all of it (another popup's frame may
    // have dropped the binding since) and a shorter text than before leaves nothing behind.
    bind_scroll_wheel(win2);
    wmove(win2, row, 0);
    for (int x = 0; x < width; x++)
        waddch(win2, ' ');
    wmove(win2, row, indent);
    if (mdat->how != PICK_NONE && item->role == MI_NORMAL && item->accel) {
        // Makes a left click on this item arrive as its letter, just as if typed. The call at the
        // end of the function drops the binding again, so it doesn't pass to the next row.
        wset_mouse_event(win2, MOUSE_LEFT, static_cast<unsigned char>(item->accel), OK);
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%c %c ", item->accel, *mdat->visselected[idx] ? '+' : '-');
        waddnstr(win2, prefix, std::max(width - getcurx(win2), 0));
    }

    std::string_view caption(item->caption);
    if (caption.find('\t') == std::string_view::npos) {
        draw_column(win2, caption, width);
    } else {
        std::string_view columns[MENU_COLUMNS];
        int count = split_menu_columns(caption, columns);
        // The last column of a row may use the rest of it.
        auto limit = [&](int c) {
            // An inner column stops one cell before the next begins: with positions 0 and 11 the
            // first may use 10 cells.
            return c == count - 1 ? width - mdat->colpos[c] : mdat->colpos[c + 1] - mdat->colpos[c] - 1;
        };
        draw_column(win2, columns[0], limit(0) - indent);
        for (int c = 1; c < count && mdat->colpos[c] < width; c++) {
            wmove(win2, row, mdat->colpos[c]);
            draw_column(win2, columns[c], limit(c));
        }
    }
    if (item->role == MI_HEADING)
        wattroff(win2, static_cast<attr_t>(settings.menu_headings));
    wset_mouse_event(win2, MOUSE_LEFT, 0, ERR);
}

// The last page can be shorter than the window: 25 lines at offset 20 with 10 rows give 5.
int visible_rows(const win_menu *mdat) {
    return std::max(std::min(mdat->s.innerheight, mdat->s.linecount - mdat->s.offset), 0);
}

void remember_drawn(win_menu *mdat) {
    mdat->drawn_offset = mdat->s.offset;
    for (int i = 0; i < mdat->s.linecount; i++)
        mdat->drawn_selected[i] = *mdat->visselected[i];
}

void mark_for_output(gamewin *gw) {
    wnoutrefresh(gw->win);
    wnoutrefresh(gw->win2);
}

// After a key: everything when the menu scrolled, else only the rows whose mark changed.
void update_menu(gamewin *gw) {
    win_menu *mdat = menu_of(gw);
    // Rows keep their place on screen only while the offset is unchanged, so a scrolled menu has
    // to be drawn in full.
    if (mdat->drawn_offset != mdat->s.offset) {
        draw_menu(gw);
        return;
    }
    bool changed = false;
    for (int row = 0; row < visible_rows(mdat); row++) {
        int idx = mdat->s.offset + row;
        if (mdat->drawn_selected[idx] != *mdat->visselected[idx]) {
            draw_menu_row(mdat, gw->win2, row);
            changed = true;
        }
    }
    if (changed) {
        // Marks outside the view are recorded as drawn as well. That does no harm, because such
        // rows can only appear by scrolling, which redraws everything.
        remember_drawn(mdat);
        mark_for_output(gw);
    }
}

} // namespace

void draw_menu(gamewin *gw) {
    win_menu *mdat = menu_of(gw);
    // The frame comes first because it erases the window. The state is remembered after the rows,
    // so update_menu compares against what is really shown.
    draw_scrollable_frame(gw);
    for (int row = 0; row < visible_rows(mdat); row++)
        draw_menu_row(mdat, gw->win2, row);
    draw_scrollbar(gw->win, &mdat->s);
    remember_drawn(mdat);
    mark_for_output(gw);
}

void resize_menu(gamewin *gw) {
    // Sizes first, then the windows made from them, then the contents; each step reads what the
    // one before it set.
    layout_menu(gw);
    resize_scrollable_inner(gw);
    draw_menu(gw);
}

// ---- running a menu ----

int find_menu_accelerator(win_menu *mdat, int key) {
    // Looks for the item's own letter on the visible rows, then for a group letter there, and then
    // for the own letter in the whole list. With 60 items, a repeated letter therefore picks the
    // one on screen. A hit elsewhere scrolls to it, which changes the offset even before anything
    // is selected.
    if (key <= 0 || key > 0xff)
        return -1;
    // A zero accelerator means none and must not match. The cast keeps characters above 0x7f from
    // turning negative where char is signed.
    auto matches = [key](char c) { return c && static_cast<unsigned char>(c) == key; };
    int first = mdat->s.offset;
    int end = std::min(mdat->s.offset + mdat->s.innerheight, mdat->s.linecount);
    for (int i = first; i < end; i++)
        if (matches(mdat->visitems[i]->accel))
            return i;
    for (int i = first; i < end; i++)
        if (matches(mdat->visitems[i]->group_accel))
            return i;
    if (mdat->s.linecount > mdat->s.innerheight) {
        for (int i = 0; i < mdat->s.linecount; i++) {
            if (matches(mdat->visitems[i]->accel)) {
                scroll_onscreen(&mdat->s, i);
                return i;
            }
        }
    }
    return -1;
}

menu_search_result search_menu_lines(const char *text, int count,
                                     const std::function<std::string_view(int)> &caption) {
    if (text[0] == SERVERCANCEL_CHAR && text[1] == '\0')
        return {true, -1};
    if (text[0] == '\033' && text[1] == '\0')
        return {false, -1};
    // Case matters and the search starts from the first row each time. Empty text is found in any
    // caption, so it leads to row 0.
    for (int i = 0; i < count; i++)
        if (caption(i).find(text) != std::string_view::npos)
            return {false, i};
    return {false, -1};
}

void menu_search_callback(const char *text, void *arg) {
    auto *mdat = static_cast<win_menu *>(arg);
    menu_search_result found = search_menu_lines(text, mdat->s.linecount, [mdat](int i) {
        const char *caption = mdat->visitems[i]->caption;
        return std::string_view(caption ? caption : "");
    });
    if (found.server_cancelled) {
        // Only a signal closes the menu along with the search. Escape or a text that isn't found
        // leaves the menu open where it was.
        mdat->ended_count = -2;
        mdat->done = true;
    } else if (found.line >= 0) {
        scroll_onscreen(&mdat->s, found.line);
    }
}

namespace {

void set_all_selections(win_menu *mdat, bool select_all) {
    for (int i = 0; i < mdat->s.linecount; i++) {
        if (!select_all)
            *mdat->visselected[i] = false;
        else if (selectable(mdat->visitems[i]))
            *mdat->visselected[i] = true;
    }
}

// Gives 1 to 26 for a to z and 27 to 52 for A to Z; 0 means no letter, so the result can be used
// as a test.
int letter_number(int key) {
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 1;
    if (key >= 'A' && key <= 'Z')
        return key - 'A' + 27;
    return 0;
}

// The start of a window of `size` centred in [low, high); negative limits mean the screen's edge.
int centred_start(int low, int high, int size, int screen) {
    // Limits 0 and -1 on an 80-column screen with size 30 give 25. With both limits at -1 the
    // start is 65, past the point where the window fits, and newwin_onscreen receives it like
    // that.
    int a = low < 0 ? screen : low;
    int b = high < 0 ? screen : high;
    return ((b - a) - size) / 2 + a;
}

} // namespace

void menu_handle_key(win_menu *mdat, int key) {
    // Scrolling keys are taken first, so an item whose letter is a space, <, >, ^ or | can't be
    // chosen by that key.
    if (scroll_using_key(&mdat->s, key, &mdat->done))
        return;
    switch (key) {
    case '.':
        if (mdat->how == PICK_ANY)
            set_all_selections(mdat, true);
        return;
    case '-':
        set_all_selections(mdat, false);
        return;
    case ':':
        curses_getline("Search:", mdat, menu_search_callback);
        return;
    case '\033':
    case KEY_ESCAPE:
        // ended_count tells the caller how the menu ended: -1 for cancelled, -2 for a signal, 1
        // with a letter result, and 0 when the marks are to be read.
        mdat->ended_count = -1;
        mdat->done = true;
        return;
    case KEY_SIGNAL:
        mdat->ended_count = -2;
        mdat->done = true;
        return;
    default:
        break;
    }
    // Any letter is an answer here, whether or not a row carries it, so this comes before the
    // search for an item.
    if (mdat->how == PICK_LETTER && letter_number(key)) {
        mdat->letter_result = letter_number(key);
        mdat->ended_count = 1;
        mdat->done = true;
        return;
    }
    int k = find_menu_accelerator(mdat, key);
    if (k < 0)
        return;
    // changefn is asked before the mark changes, and returning false keeps it as it was. With
    // PICK_ONE that also leaves the menu open.
    if (mdat->changefn && !mdat->changefn(mdat, k))
        return;
    *mdat->visselected[k] = !*mdat->visselected[k];
    if (mdat->how == PICK_ONE)
        mdat->done = true;
}

void curses_display_menu_core(dv_menulist *ml, const char *title, int how, void *callbackarg,
                              dv_menu_callback callback, int x1, int y1, int x2, int y2, dv_bool bottom,
                              menu_changefn changefn, dv_bool dismissable) {
    // The list is used up on this path too, and the callback is told of a cancelled menu, so a
    // caller can treat both outcomes alike.
    if (isendwin() || COLS < 79 || LINES < 21 || ui_flags.done_hup) {
        dealloc_menulist(ml);
        callback(nullptr, -1, callbackarg);
        return;
    }

    int count = std::max(ml->icount, 0);
    // The engine's list is freed before the menu runs, so the items are copied. From the loop
    // below on, rows holds pointers into items and selected, and neither may grow.
    std::vector<dv_menuitem> items(ml->items, ml->items + count);
    for (dv_menuitem &item : items)
        item.caption[BUFSZ - 1] = '\0';
    std::vector<dv_bool> selected(static_cast<size_t>(count), 0);
    menu_rows rows;
    for (int i = 0; i < count; i++) {
        rows.items.push_back(&items[i]);
        rows.selected.push_back(&selected[i]);
    }
    int old_cursor = dv_curs_set(0);

    gamewin *gw = alloc_gamewin(sizeof(win_menu), true);
    auto *mdat = new (gw->extra) win_menu{};
    gw->draw = draw_menu;
    gw->resize = resize_menu;
    // Filled by position, so the order must follow the members of win_scrollable. Only the title's
    // pointer is kept, and the caller's string must last until the menu closes.
    mdat->s = {title, count, count, 0,  0,
               0,     0,     0,     x1, y1,
               x2,    y2,    0,     0,  dismissable ? (how == PICK_ONE ? 1 : 2) : 0};
    mdat->rows = &rows;
    mdat->how = how;
    mdat->changefn = changefn;
    // No real offset is negative, so until the first drawing the menu counts as not drawn.
    mdat->drawn_offset = -1;
    dealloc_menulist(ml);

    // Letters come before the layout, because an item with a letter loses four cells to its prefix
    // when it is wrapped.
    assign_menu_accelerators(items.data(), count);
    layout_menu(gw);
    initialize_scrollable_windows(gw, centred_start(y1, y2, mdat->s.height, LINES),
                                  centred_start(x1, x2, mdat->s.width, COLS));
    // linecount is the number of rows after wrapping, which may exceed count, so this shows the
    // true end.
    if (bottom && mdat->s.linecount - mdat->s.innerheight > 0)
        mdat->s.offset = mdat->s.linecount - mdat->s.innerheight;

    draw_menu(gw);
    while (!mdat->done) {
        int key = dv_wgetch(gw->win, krc_menu);
        menu_handle_key(mdat, key);
        if (!mdat->done)
            update_menu(gw);
    }

    std::vector<int> results;
    int nresults = mdat->ended_count;
    if (nresults == 1 && mdat->letter_result) {
        results.push_back(mdat->letter_result);
    } else if (nresults == 0) {
        // Goes through the items, not the rows, so a wrapped item is reported once and the ids
        // come in the order of the list.
        for (int i = 0; i < count; i++)
            if (selected[i])
                results.push_back(items[i].id);
        nresults = static_cast<int>(results.size());
    }
    delete_gamewin(gw);
    redraw_game_windows();
    dv_curs_set(old_cursor);
    // The results last only for the duration of this call, and the pointer may be null when there
    // are none; the callback has to look at nresults first.
    callback(results.data(), nresults, callbackarg);
}

menu_rect menu_placement(int hint, const menu_placement_state &st) {
    bool sidebar_shown = st.sidebar_width != 0;
    bool container = hint == PLHINT_CONTAINER || hint == PLHINT_INVENTORY;
    // The order of the tests matters, as the later ones assume that this case is settled. In a
    // running game a one-line menu stays beside the sidebar and within the height of the message
    // window; -1 means no limit on that side.
    if (hint == PLHINT_ONELINER && st.game_running)
        return {0, sidebar_shown ? st.sidebar_width : -1, st.msgwin_height};
    // With 120 columns and a sidebar of 30, the menu is centred in the range from column 90 to the
    // right edge.
    if (container && sidebar_shown)
        return {st.cols - st.sidebar_width, -1, -1};
    if (hint != PLHINT_ONELINER && !sidebar_shown && st.game_running)
        return {-1, -1, 0};
    if (container && !sidebar_shown && !st.game_running)
        return {st.cols - 64, -1, -1};
    return {0, -1, -1};
}

void curses_display_menu(dv_menulist *ml, const char *title, int how, int placement_hint, void *callbackarg,
                         dv_menu_callback callback) {
    if (msgwin)
        cover_message_window();
    redraw_popup_windows();
    if (placement_hint == PLHINT_URGENT)
        set_zero_time_command(true);
    menu_placement_state state{COLS, ui_flags.sidebarwidth && sidebar ? getmaxx(sidebar) : 0,
                               msgwin ? getmaxy(msgwin) : 0, game_is_running != 0};
    menu_rect r = menu_placement(placement_hint, state);
    curses_display_menu_core(ml, title, how, callbackarg, callback, r.x1, 0, r.x2, r.y2, false, nullptr,
                             true);
}

void curses_menu_callback(const int *results, int nresults, void *arg) {
    int *out = static_cast<int *>(arg);
    if (nresults > 0) {
        // Copies as many ids as were picked, so arg must point to enough room; one int will do for
        // PICK_ONE.
        std::copy(results, results + nresults, out);
        return;
    }
    // A menu ended by a signal during a game passes it on before reporting a cancel. Picking
    // nothing is reported as a cancel as well.
    if (nresults == -2 && ui_flags.ingame)
        termweave_signal_getch();
    out[0] = CURSES_MENU_CANCELLED;
}

int pick_on_start_screen(start_menu menu) {
    menu.draw_screen();
    // Lets the start screen be redrawn behind the menu while it is open. It is cleared before
    // returning, so the hook does not outlast the menu.
    ui_hooks.redraw_start_screen = menu.draw_screen;
    if (menu.once_drawn)
        menu.once_drawn();
    dv_menulist list = {menu.items.data(), 0, static_cast<int>(menu.items.size())};
    int result = menu.unpicked;
    int top = COLS >= 100 ? menu.top_wide : menu.top_narrow;
    if (!ui_flags.done_hup)
        curses_display_menu_core(&list, menu.title, PICK_ONE, &result, curses_menu_callback, 0, top, COLS,
                                 LINES - 3, false, nullptr, menu.dismissable);
    else
        result = CURSES_MENU_CANCELLED;
    ui_hooks.redraw_start_screen = nullptr;
    return result;
}

int pick_one(dv_menulist *ml, const char *title, int placement) {
    // The address of a local is enough, because the callback has run by the time
    // curses_display_menu returns.
    int result = CURSES_MENU_CANCELLED;
    curses_display_menu(ml, title, PICK_ONE, placement, &result, curses_menu_callback);
    return result;
}
