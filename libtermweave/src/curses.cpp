// The curses wrappers: the only place that sees the curses header. Our names are taken before the
// header comes in, because its macros reuse them.
#define TERMWEAVE_NO_GLOBAL_NAMES
#include "internal.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using tw_window = termweave::window;
using tw_cchar = termweave::cchar_t;
using tw_attr = termweave::attr_t;
using tw_chtype = termweave::chtype;

constexpr tw_attr tw_underline = termweave::A_UNDERLINE;
constexpr tw_attr tw_reverse = termweave::A_REVERSE;
constexpr tw_attr tw_bold = termweave::A_BOLD;
constexpr tw_attr tw_blink = termweave::A_BLINK;
constexpr tw_attr tw_dim = termweave::A_DIM;
constexpr tw_attr tw_standout = termweave::A_STANDOUT;
constexpr tw_attr tw_invis = termweave::A_INVIS;
constexpr tw_attr tw_italic = termweave::A_ITALIC;
constexpr tw_attr tw_chartext = termweave::A_CHARTEXT;
constexpr tw_attr tw_color_mask = termweave::A_COLOR;
// A_COLOR has eight bits, so 255 is the highest pair an attribute can carry; COLOR_PAIR(256) is
// masked down to 0.
constexpr int tw_pair_limit = 256; // pairs that fit the attribute's pair bits

tw_attr tw_pair_bits(int pair) {
    return (termweave::COLOR_PAIR)(pair);
}
int tw_pair_of(tw_attr a) {
    return (termweave::PAIR_NUMBER)(a);
}

// These are references, not copies: assigning tw_lines changes the termweave::LINES that the
// client reads.
tw_window *&tw_stdscr = termweave::stdscr;
int &tw_lines = termweave::LINES;
int &tw_cols = termweave::COLS;
int &tw_colors = termweave::COLORS;
int &tw_color_pairs = termweave::COLOR_PAIRS;

} // namespace

// Must stand before the include, since it makes the header declare cchar_t and the wide-character
// functions used throughout.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace {

// Set once the screen has been opened and not taken back; endwin sets ended instead. The screen is
// in use while this is true and ended is false.
bool screen_is_open = false;
// The last value given to curs_set, where 0 is hidden. The update code consults it to decide
// whether a cursor can cover a tile.
int cursor_visibility = 1;
bool cursor_hidden_on_tile = false; // hidden by us, curses still counting it as shown
bool ended = false;
// The terminal modes from before curses changed them; meaningful only when have_saved_termios is
// true.
struct termios saved_termios;
bool have_saved_termios = false;
std::string restore_bytes; // written by the fatal-signal path; built while the screen opens
// Mouse and palette parts, kept up to date by their owners.
std::string restore_extra[termweave::detail::restore_parts];

WINDOW *nat(const tw_window *w) {
    return w ? static_cast<WINDOW *>(w->native) : nullptr;
}

// The two attribute sets place their bits differently, so each one is translated by name. The
// colour pair is not carried over: callers pass it separately, taken out with tw_pair_of.
attr_t to_native(tw_attr a) {
    attr_t n = 0;
    if (a & tw_underline)
        n |= WA_UNDERLINE;
    if (a & tw_reverse)
        n |= WA_REVERSE;
    if (a & tw_bold)
        n |= WA_BOLD;
    if (a & tw_blink)
        n |= WA_BLINK;
    if (a & tw_dim)
        n |= WA_DIM;
    if (a & tw_standout)
        n |= WA_STANDOUT;
    if (a & tw_invis)
        n |= WA_INVIS;
    if (a & tw_italic)
        n |= WA_ITALIC;
    return n;
}

// The way back, again without the pair; callers add it with tw_pair_bits.
tw_attr from_native(attr_t n) {
    tw_attr a = 0;
    if (n & WA_UNDERLINE)
        a |= tw_underline;
    if (n & WA_REVERSE)
        a |= tw_reverse;
    if (n & WA_BOLD)
        a |= tw_bold;
    if (n & WA_BLINK)
        a |= tw_blink;
    if (n & WA_DIM)
        a |= tw_dim;
    if (n & WA_STANDOUT)
        a |= tw_standout;
    if (n & WA_INVIS)
        a |= tw_invis;
    if (n & WA_ITALIC)
        a |= tw_italic;
    return a;
}

// The terminal's own line characters for the box-drawing code points, so terminals without
// Unicode lines still get lines.
const cchar_t *native_line(wchar_t c) {
    // The cases match the entries of wacs_table. A character added to that table also needs a case
    // here, or it is printed as plain Unicode text.
    switch (c) {
    case 0x2500:
        return WACS_HLINE;
    case 0x2502:
        return WACS_VLINE;
    case 0x250c:
        return WACS_ULCORNER;
    case 0x2510:
        return WACS_URCORNER;
    case 0x2514:
        return WACS_LLCORNER;
    case 0x2518:
        return WACS_LRCORNER;
    case 0x251c:
        return WACS_LTEE;
    case 0x2524:
        return WACS_RTEE;
    case 0x252c:
        return WACS_TTEE;
    case 0x2534:
        return WACS_BTEE;
    case 0x253c:
        return WACS_PLUS;
    case 0x2588:
        return WACS_BLOCK;
    case 0x00b7:
        return WACS_BULLET;
    case 0x2592:
        return WACS_CKBOARD;
    case 0x25c6:
        return WACS_DIAMOND;
    case 0x00b0:
        return WACS_DEGREE;
    case 0x00b1:
        return WACS_PLMINUS;
    default:
        return nullptr;
    }
}

cchar_t to_native(const tw_cchar &c) {
    cchar_t out;
    // The structure is zeroed first, so fields that setcchar does not fill hold no stray bytes.
    std::memset(&out, 0, sizeof out);
    short pair = static_cast<short>(tw_pair_of(c.attr));
    // A line character with a combining mark after it takes the general path below, because the
    // terminal's own form would lose the mark.
    if (const cchar_t *line = native_line(c.chars[0]); line && c.chars[1] == 0) {
        wchar_t w[CCHARW_MAX + 1] = {};
        attr_t a;
        short p;
        getcchar(line, w, &a, &p, nullptr);
        // The terminal's line cell can carry an attribute of its own, such as the alternate
        // character set in which a horizontal line is the letter q. It is therefore merged with
        // the caller's attributes; replacing it would print the bare letter.
        setcchar(&out, w, a | to_native(c.attr), pair, nullptr);
        return out;
    }
    // The sixth element stays zero and ends the text even when five characters are in use.
    wchar_t w[6] = {};
    std::copy(std::begin(c.chars), std::end(c.chars), w);
    if (w[0] == 0)
        w[0] = L' ';
    setcchar(&out, w, to_native(c.attr), pair, nullptr);
    return out;
}

// A cell with five characters has no terminating zero in chars, so readers must stop at five by
// count, as getcchar below does.
tw_cchar from_native(const cchar_t &c) {
    tw_cchar out{};
    wchar_t w[CCHARW_MAX + 1] = {};
    attr_t a = 0;
    short pair = 0;
    getcchar(&c, w, &a, &pair, nullptr);
    std::copy(w, w + std::min<int>(5, CCHARW_MAX), out.chars);
    out.attr = from_native(a) | tw_pair_bits(pair);
    return out;
}

// The chtype forms carry one byte of text and our attributes.
void set_window_attrs(WINDOW *w, tw_attr a) {
    // Replaces attributes and pair together. Callers that want to keep part of the old state merge
    // it in beforehand, as wattron and wattroff do.
    wattr_set(w, to_native(a), static_cast<short>(tw_pair_of(a)), nullptr);
}

// Attributes inside ch apply to this one character: they are added to the window's, and the old
// state is put back afterwards. A plain byte leaves the window's attributes untouched.
int add_narrow(WINDOW *w, tw_chtype ch) {
    attr_t old_attrs;
    short old_pair;
    wattr_get(w, &old_attrs, &old_pair, nullptr);
    tw_attr extra = ch & ~tw_chartext;
    if (extra) {
        wattr_on(w, to_native(extra), nullptr);
        // Pair 0 in ch means no pair was asked for, so the window's current one stays in force.
        if (tw_pair_of(extra))
            wcolor_set(w, static_cast<short>(tw_pair_of(extra)), nullptr);
    }
    unsigned char byte = static_cast<unsigned char>(ch & tw_chartext);
    int r;
    // Passed to waddch, such a byte could be taken for part of a multibyte sequence. As a wide
    // character it is a code point: 0xe9 prints é in a UTF-8 locale too.
    if (byte >= 0x80) { // a Latin-1 character
        wchar_t text[2] = {static_cast<wchar_t>(byte), 0};
        r = waddnwstr(w, text, 1);
    } else {
        r = waddch(w, byte);
    }
    if (extra)
        wattr_set(w, old_attrs, old_pair, nullptr);
    return r;
}

// One screen cell taken apart: its text, attributes and colour pair.
struct CellParts {
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attrs = 0;
    short pair = 0;
};

// Reads a cell without moving the window's cursor: read on curses' screens before an update, a
// moved cursor is where the update would leave the terminal's.
bool read_cell(WINDOW *w, int y, int x, CellParts &parts) {
    const int cy = getcury(w), cx = getcurx(w);
    cchar_t cell;
    // mvwin_wch moves the cursor even though it merely reads, so the position saved above is put
    // back whether or not the read worked. On failure parts keeps its defaults.
    const bool ok = mvwin_wch(w, y, x, &cell) != ERR;
    wmove(w, cy, cx);
    if (ok)
        getcchar(&cell, parts.text, &parts.attrs, &parts.pair, nullptr);
    return ok;
}

// Curses moves the cursor right by printing the characters it passes over again, when they have
// the attributes in force; over a sixel that prints the text under the image. The text under a
// tile region's cells alternates between two attributes by column, so no run of them ever has
// the attributes in force and curses moves over them with cursor movements only. The text under
// a tile is a blank, so that whatever paints it again (the terminal itself) shows nothing wrong.
void guard_cells_under_images(tw_window *win, int y0, int x0, int count) {
    WINDOW *w = nat(win);
    const int cols = getmaxx(w), cy = getcury(w), cx = getcurx(w);
    for (int i = 0; i < count; i++) {
        // The count runs on over the right edge: in a window 80 columns wide, 4 cells from column
        // 78 are 78 and 79 of this row, then 0 and 1 of the next.
        int y = y0 + (x0 + i) / cols, x = (x0 + i) % cols;
        CellParts cell;
        if (!read_cell(w, y, x, cell))
            continue;
        // Both marker attributes are removed before one is set. Otherwise a cell guarded earlier
        // could end up with both, and the alternation would be lost.
        attr_t attrs = cell.attrs & ~(WA_DIM | WA_ITALIC);
        // The parity is that of the screen column, not the window column, so the pattern continues
        // across neighbouring windows.
        attrs |= (getbegx(w) + x) % 2 ? WA_DIM : WA_ITALIC;
        // Writing a character into the bottom right cell of a scrolling window would scroll it.
        // That cell only gets its attributes changed, which does not move anything.
        const bool scrolls = is_scrollok(w) && y == getmaxy(w) - 1 && x == cols - 1;
        if (!scrolls && termweave::detail::tiles_in_window_cell(win, y, x)) {
            static const wchar_t blank[] = L" ";
            cchar_t written;
            setcchar(&written, blank, attrs, cell.pair, nullptr);
            mvwadd_wch(w, y, x, &written);
        } else {
            mvwchgat(w, y, x, 1, attrs, cell.pair, nullptr);
        }
    }
    wmove(w, cy, cx);
}

// Writes through op and records the cells it covered for the mouse regions.
template <class Op> int tracked_write(tw_window *win, Op op) {
    WINDOW *w = nat(win);
    // The number of cells written is derived from how far the cursor travelled. In 80 columns,
    // going from row 2, column 78 to row 3, column 1 gives 80 + (1 - 78) = 3 cells.
    int y0 = getcury(w), x0 = getcurx(w);
    int r = op(w);
    int y1 = getcury(w), x1 = getcurx(w);
    int cols = getmaxx(w);
    int count = (y1 - y0) * cols + (x1 - x0);
    // The comparison with the last cell accepts a write that answered an error merely because the
    // cursor could not advance. A failed write elsewhere counts as no cells, so no binding is
    // recorded for it.
    if (count <= 0) // the last cell of the window: the cursor does not move on
        count = r == OK || (y1 == getmaxy(w) - 1 && x1 == cols - 1) ? 1 : 0;
    // The mouse and tile records are brought up to date before the guard runs, because the guard
    // asks which cells still hold tiles.
    termweave::detail::mouse_cells_written(win, y0, x0, count);
    termweave::detail::tiles_cells_written(win, y0, x0, count);
    if (!win->tiles.empty() && termweave::detail::tiles_under_images())
        guard_cells_under_images(win, y0, x0, count);
    return r;
}

int add_wide_string(tw_window *win, const wchar_t *text, int n) {
    if (!win || !text)
        return ERR;
    std::size_t len = std::wcslen(text);
    // The limit counts wide characters, combining marks included; a negative n takes the whole
    // text.
    if (n >= 0)
        len = std::min(len, static_cast<std::size_t>(n));
    // Without mouse tracking the text goes out in one call, and the cell count comes from the
    // cursor's total movement.
    if (!termweave::detail::mouse_tracking(win))
        return tracked_write(win, [&](WINDOW *w) { return waddnwstr(w, text, static_cast<int>(len)); });
    // With tracking on, the text is written piece by piece, so each piece's cells are measured
    // separately. The first failing piece ends the loop and its result is returned.
    int r = OK;
    for (std::size_t i = 0; i < len && r == OK; i++) {
        // An e followed by U+0301 forms a run of 2 and is written in one call; split up, the mark
        // would be reported as a write of its own.
        std::size_t run = 1; // a character with its combining marks
        while (i + run < len && wcwidth(text[i + run]) == 0)
            run++;
        const wchar_t *piece = text + i;
        // These characters move the cursor by more, or in another direction, than one printed
        // cell. The jump would be mistaken for written cells, so they bypass the tracking.
        if (*piece == L'\n' || *piece == L'\t' || *piece == L'\b') {
            WINDOW *w = nat(win);
            r = waddnwstr(w, piece, 1);
        } else {
            r = tracked_write(win, [&](WINDOW *w) { return waddnwstr(w, piece, static_cast<int>(run)); });
        }
        // The loop's own increment steps over the last character of the run.
        i += run - 1;
    }
    return r;
}

std::wstring widen(const char *text, int n) {
    // strnlen stops at n bytes or the terminator, so text need not be terminated when it has at
    // least n bytes.
    std::string s = n < 0 ? std::string(text) : std::string(text, strnlen(text, static_cast<std::size_t>(n)));
    // Reaching the limit may have cut a character (the bytes after it need not be readable).
    const bool cut = n >= 0 && s.size() == static_cast<std::size_t>(n);
    std::wstring out;
    std::mbstate_t state{};
    const char *p = s.c_str();
    const char *end = p + s.size();
    while (p < end) {
        wchar_t wc;
        // The length bound keeps the decoder inside the string. With n = 4, the bytes of "café" in
        // UTF-8 end in a lone 0xc3, which is dropped as cut; the same ending without a limit is
        // kept as the Latin-1 character 0xc3.
        std::size_t k = std::mbrtowc(&wc, p, static_cast<std::size_t>(end - p), &state);
        if (k == static_cast<std::size_t>(-2) && cut)
            break; // the byte limit fell inside the last character: it is left out
        if (k == static_cast<std::size_t>(-1) || k == static_cast<std::size_t>(-2)) {
            wc = static_cast<unsigned char>(*p); // a byte that is no character: its Latin-1 meaning
            k = 1;
            // After a failed conversion the shift state is unusable, so decoding starts afresh at
            // the next byte.
            state = {};
        } else if (k == 0) {
            // mbrtowc answers 0 for a null character; without this step p would stay where it is
            // and the loop would not end.
            k = 1;
        }
        out.push_back(wc);
        p += k;
    }
    return out;
}

// Takes the result of a curses window call directly: a null window gives a null wrapper, which
// passes the failure on to the client. parent_y and parent_x are relative to the parent. The
// wrapper lives until delwin deletes it.
tw_window *wrap(WINDOW *w, tw_window *parent, int parent_y = 0, int parent_x = 0) {
    if (!w)
        return nullptr;
    auto *win = new tw_window;
    win->native = w;
    win->parent = parent;
    win->parent_y = parent_y;
    win->parent_x = parent_x;
    // Announced last, when the parent and the offsets are already filled in.
    termweave::detail::mouse_window_created(win);
    return win;
}

void capture_screen_size() {
    // In this namespace plain LINES and COLS are curses' own variables. Copying them and telling
    // the mouse and tile parts in one place keeps the sizes in step after opening and after a
    // resize.
    tw_lines = LINES;
    tw_cols = COLS;
    termweave::detail::mouse_screen_resized(LINES, COLS);
    termweave::detail::tiles_screen_resized(LINES, COLS);
}

bool sdl_mode() {
    return termweave::detail::plugin() == termweave::detail::Plugin::sdl;
}

// The emulated terminal shows what curses holds on its screen.
void present_to_window() {
    // One entry per screen cell, row after row; the cell at row 2, column 5 of an 80-column screen
    // is entry 165. Cells that cannot be read keep their default value.
    std::vector<termweave::detail::ScreenCell> cells(static_cast<std::size_t>(LINES * COLS));
    for (int y = 0; y < LINES; y++)
        for (int x = 0; x < COLS; x++) {
            CellParts parts;
            if (!read_cell(curscr, y, x, parts))
                continue;
            termweave::detail::ScreenCell &cell = cells[static_cast<std::size_t>(y * COLS + x)];
            cell.ch = parts.text[0] ? parts.text[0] : L' ';
            // Pair 0 is not looked up: both colours stay at -1, the number curses uses for the
            // terminal's default colours.
            short fg = -1, bg = -1;
            if (parts.pair > 0)
                ::pair_content(parts.pair, &fg, &bg);
            cell.fg = fg;
            cell.bg = bg;
            // Standout has no field of its own here, so it is shown as bold and reversed together.
            cell.bold = parts.attrs & (WA_BOLD | WA_STANDOUT);
            cell.reverse = parts.attrs & (WA_REVERSE | WA_STANDOUT);
            cell.underline = parts.attrs & WA_UNDERLINE;
        }
    // A position of -1, -1 tells the window to draw no cursor.
    int cy = getcury(curscr), cx = getcurx(curscr);
    // The window's cursor, like a terminal's, would hide the tile it rests on.
    if (cursor_visibility == 0 || !termweave::detail::tiles_at(cy, cx).empty())
        cy = cx = -1;
    termweave::detail::sdl_present(cells, LINES, COLS, cy, cx);
}

// Whether the coming update writes this cell.
bool cell_will_change(int row, int col) {
    // curscr holds what the terminal shows now, newscr what the next doupdate will make of it. The
    // answer is therefore useful only before that update; afterwards the two agree. A cell that
    // cannot be read counts as unchanged.
    CellParts now, next;
    if (!read_cell(curscr, row, col, now) || !read_cell(newscr, row, col, next))
        return false;
    return now.attrs != next.attrs || now.pair != next.pair || std::wcscmp(now.text, next.text) != 0;
}

// A terminal draws its cursor over an image, hiding the picture of the cell it waits on (the
// hero's), and repaints a cell's text as the cursor leaves it or is hidden: the cursor is hidden
// before the update whose cursor rests on a tile, and the cell it was hidden on gets its tile
// again; it shows again once the tiles are out.
bool cursor_over_tile(int row, int col) {
    // The emulated window is left out because present_to_window drops the cursor over a tile by
    // itself.
    return !sdl_mode() && termweave::detail::tiles_drawn() && cursor_visibility != 0 &&
           !termweave::detail::tiles_at(row, col).empty();
}

void hide_cursor_before_update() {
    // newscr's cursor is where the update will end, so the decision is made in advance;
    // show_cursor_after_update looks at curscr instead, which by then holds the position reached.
    // The flag keeps the sequence from being sent again on every update.
    if (cursor_hidden_on_tile || !cursor_over_tile(getcury(newscr), getcurx(newscr)))
        return;
    cursor_hidden_on_tile = true;
    // This must be the raw write: terminal_write would call update_screen, which is what is
    // running now.
    termweave::detail::terminal_write_raw("\x1b[?25l");
    termweave::detail::tiles_cell_repainted(getcury(curscr), getcurx(curscr));
}

void show_cursor_after_update() {
    if (!cursor_hidden_on_tile || cursor_over_tile(getcury(curscr), getcurx(curscr)))
        return;
    // Cleared once the cursor no longer rests on a tile, so the next update that ends on one hides
    // it again.
    cursor_hidden_on_tile = false;
    termweave::detail::terminal_write_raw("\x1b[?25h");
}

int update_screen() {
    // Asked before doupdate, which resets these flags while it repaints.
    if (is_cleared(curscr) || is_cleared(newscr))
        termweave::detail::tiles_screen_cleared(); // everything is written again
    // The order matters: hide the cursor, let the tile part prepare, let curses write the text,
    // draw the tiles, then show the cursor. Tiles sent before the text would be painted over by
    // it.
    hide_cursor_before_update();
    termweave::detail::tiles_before_update();
    int r = ::doupdate();
    // A hidden cursor leaves no text painted behind it.
    if (cursor_visibility == 0)
        termweave::detail::tiles_after_update(-1, -1);
    else
        termweave::detail::tiles_after_update(getcury(curscr), getcurx(curscr));
    show_cursor_after_update();
    // The window is drawn from curscr, which is current only after doupdate.
    if (sdl_mode())
        present_to_window();
    return r;
}

void append_capability(std::string &out, const char *name) {
    // tigetstr has two ways to fail: null when the terminal lacks the capability, and the pointer
    // value -1 when the name is not a string capability. Either one adds nothing.
    char *s = tigetstr(name);
    if (s && s != reinterpret_cast<char *>(-1))
        out += s;
}

void build_restore_bytes() {
    std::string s;
    // Attributes are reset first, then the keypad mode ends and the cursor returns. Leaving the
    // alternate screen comes last, so the earlier sequences still act on the program's screen.
    append_capability(s, "sgr0");
    append_capability(s, "rmkx");
    append_capability(s, "cnorm");
    append_capability(s, "rmcup");
    restore_bytes = s;
}

// xterm puts Alt into the eighth bit unless asked for an Escape prefix, and then Alt-x cannot be
// told from a typed accented letter. Terminals that have a meta mode are of xterm's kind; the
// others send the prefix already or have no Alt at all.
void alt_escape_apply(bool on) {
    if (!termweave::detail::terminal_string("smm"))
        return;
    termweave::detail::terminal_write(on ? "\x1b[?1036h" : "\x1b[?1036l");
    // While the mode is on, its off sequence is kept ready for an abrupt exit. Once it is switched
    // off there is nothing to undo, and the part is empty.
    termweave::detail::set_restore_part(termweave::detail::restore_alt_escape, on ? "\x1b[?1036l" : "");
}

// A program that exits with the screen open still leaves the terminal as it found it.
void end_at_exit() {
    // Skipped when the client has already ended the screen, so the closing sequences are not sent
    // twice.
    if (screen_is_open && !ended)
        (termweave::endwin)();
}

void ensure_character_locale() {
    // With a null second argument setlocale just answers the current setting. A program starts in
    // "C", where multibyte text is not decoded; a locale the client has chosen itself is left
    // alone. LC_CTYPE is the one category changed, so number formatting stays as it was.
    const char *current = std::setlocale(LC_CTYPE, nullptr);
    if (!current || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0)
        std::setlocale(LC_CTYPE, "");
}

} // namespace

namespace termweave {

window *stdscr = nullptr;
int LINES = 0;
int COLS = 0;
int COLORS = 0;
int COLOR_PAIRS = 0;

namespace detail {

const char *terminal_string(const char *capability) {
    // Folds the two failure answers of tigetstr into null, so callers have one case to test.
    char *s = tigetstr(capability);
    return s && s != reinterpret_cast<char *>(-1) ? s : nullptr;
}

bool terminal_flag(const char *capability) {
    // tigetflag answers 0 for an absent flag and -1 for a name that is no flag; both become false.
    return tigetflag(capability) > 0;
}

void terminal_write(const std::string &bytes) {
    if (sdl_mode())
        return; // the window has no terminal behind it (and may be going away with the process)
    // Output that curses still holds goes out first, so the bytes take effect after everything
    // drawn before this call. Code that runs inside update_screen must use terminal_write_raw, or
    // the two would call each other.
    if (screen_is_open && !ended)
        update_screen(); // flushes what curses holds, tiles included
    terminal_write_raw(bytes);
}

void terminal_write_raw(const std::string &bytes) {
    if (sdl_mode())
        return; // the window has no terminal behind it
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take just part of the bytes, so the loop continues from where it stopped. On
        // an error the remainder is dropped, and the caller is not told.
        ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

bool screen_open() {
    return screen_is_open && !ended;
}

void apply_resize() {
    struct winsize ws {};
    int rows = 0, cols = 0;
    if (sdl_mode())
        sdl_size(rows, cols);
    else if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0)
        rows = ws.ws_row, cols = ws.ws_col;
    // A failed query or a size of zero leaves curses at its present size.
    if (rows > 0 && cols > 0)
        resizeterm(rows, cols);
    // Runs even when nothing was resized, so LINES and COLS report the size curses really has.
    capture_screen_size();
}

bool screen_cell_will_change(int row, int col) {
    return cell_will_change(row, col);
}

void screen_repaint_all() {
    // Marks curses' picture of the terminal as invalid, so the next doupdate writes every cell;
    // update_screen sees the same flag and tells the tile part.
    if (screen_is_open && !ended)
        clearok(curscr, TRUE);
}

void set_restore_part(RestorePart part, const std::string &bytes) {
    // Each part replaces its earlier bytes; an empty string means that part has nothing to undo.
    restore_extra[part] = bytes;
}

void restore_terminal_now() {
    // Works without curses, using write and tcsetattr, which POSIX allows in a signal handler, on
    // strings built beforehand. Allocations and curses calls must stay out of here. The state
    // flags are left unchanged.
    if (!screen_is_open || ended || sdl_mode())
        return;
    const std::string *parts[] = {&restore_extra[restore_mouse], &restore_extra[restore_palette],
                                  &restore_extra[restore_alt_escape], &restore_bytes};
    // The extra modes are undone before restore_bytes leaves the alternate screen. A part that
    // fails to go out does not keep the next one from being tried.
    for (const std::string *part : parts) {
        std::size_t done = 0;
        while (done < part->size()) {
            ssize_t n = ::write(STDOUT_FILENO, part->data() + done, part->size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
    }
    // TCSANOW changes the modes at once, without waiting for pending output to drain.
    if (have_saved_termios)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

} // namespace detail

// The sdl plugin's screen: curses keeps it as for an xterm that is never shown (its output goes
// nowhere); the window draws it, and the window's events come in as that terminal's bytes.
window *open_window_screen() {
    int rows = 0, cols = 0;
    if (!detail::sdl_open(rows, cols))
        return nullptr;
    // Both streams are static because curses goes on using them after this function returns. The
    // descriptor is duplicated, so the stream has one of its own and the original stays with the
    // input code below.
    static FILE *nowhere = std::fopen("/dev/null", "w");
    static FILE *events = fdopen(dup(detail::sdl_input_fd()), "r");
    detail::install_signal_handlers();
    if (!nowhere || !events || !::newterm("xterm-256color", nowhere, events))
        return nullptr;
    std::atexit(end_at_exit);
    screen_is_open = true;
    ::raw();
    ::nonl();
    ::noecho();
    // The null device has no size to report, so curses is given the window's rows and columns
    // before they are copied for the client.
    resizeterm(rows, cols);
    tw_stdscr = wrap(::stdscr, nullptr);
    tw_colors = ::COLORS;
    capture_screen_size();
    // The window's input is declared UTF-8 outright, where the terminal path asks the locale.
    detail::input_open(detail::sdl_input_fd(), true);
    detail::title_apply();
    return tw_stdscr;
}

// Parentheses around a name keep a function-like curses macro from expanding there, in definitions
// as well as in calls. They have to stay wherever curses may define a macro of the same name.
window *(initscr)() {
    // A later call returns to the existing screen after endwin and does not open another. ended is
    // cleared first, because terminal_write flushes the screen only while it is false.
    if (screen_is_open) {
        ended = false;
        ::refresh();
        detail::mouse_reporting_apply(true);
        alt_escape_apply(true);
        return tw_stdscr;
    }
    ensure_character_locale();
    if (sdl_mode())
        return open_window_screen();
    // Must be read before newterm, which changes the modes; afterwards there would be nothing left
    // to restore to.
    have_saved_termios = tcgetattr(STDIN_FILENO, &saved_termios) == 0;
    // Ours come first: curses takes the fatal signals only where nobody else has them.
    detail::install_signal_handlers();
    // Asked before curses reads anything, so the answers never reach it or the game.
    detail::tty_graphics_probe(STDIN_FILENO, STDOUT_FILENO);
    // newterm, unlike the library's initscr, answers a missing terminal description instead of
    // ending the process, so the caller can say what went wrong.
    if (!::newterm(nullptr, stdout, stdin))
        return nullptr;
    static bool exit_hook = false;
    if (!exit_hook)
        std::atexit(end_at_exit);
    exit_hook = true;
    screen_is_open = true;
    typeahead(-1); // a refresh never stops half-way for pending input
    // Keys arrive as typed: Return as 13, Ctrl-J as 10, Ctrl-S/Q/C/Z as keys.
    ::raw();
    ::nonl();
    ::noecho();
    struct termios t;
    if (tcgetattr(STDIN_FILENO, &t) == 0) {
        // With ICRNL cleared Return stays 13, with IXON cleared Ctrl-S and Ctrl-Q arrive as keys,
        // and with ISTRIP cleared the eighth bit survives, which UTF-8 input needs.
        t.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP));
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
        // Records the adjusted modes as the program's own, so curses brings back these and not its
        // earlier ones when it resumes after endwin.
        def_prog_mode();
    }
    tw_stdscr = wrap(::stdscr, nullptr);
    tw_colors = ::COLORS;
    capture_screen_size();
    // Needs newterm to have loaded the terminal description, since the capabilities are looked up
    // in it.
    build_restore_bytes();
    const char *codeset = nl_langinfo(CODESET);
    // Input is decoded as UTF-8 only if the locale says so, which is why the locale was settled at
    // the start.
    detail::input_open(STDIN_FILENO, codeset && std::strcmp(codeset, "UTF-8") == 0);
    detail::mouse_reporting_apply(true);
    alt_escape_apply(true);
    detail::title_apply();
    return tw_stdscr;
}

int(endwin)() {
    // A second call, or one before initscr, answers ERR and sends nothing.
    if (!screen_is_open || ended)
        return ERR;
    // The tile, mouse, Alt and palette parts are shut down while ended is still false, because
    // terminal_write brings the screen up to date only until then. curses leaves the screen last.
    detail::tiles_screen_closed();
    detail::mouse_reporting_apply(false);
    alt_escape_apply(false);
    detail::palette_restore();
    ended = true;
    return ::endwin();
}

bool(isendwin)() {
    return !screen_is_open || ended;
}

int(raw)() {
    return ::raw();
}
int(noraw)() {
    return ::noraw();
}
int(cbreak)() {
    return ::cbreak();
}
int(nocbreak)() {
    return ::nocbreak();
}
int(echo)() {
    return ::echo();
}
int(noecho)() {
    return ::noecho();
}
int(nl)() {
    return ::nl();
}
int(nonl)() {
    return ::nonl();
}
int(keypad)(window *win, bool on) {
    return win ? ::keypad(nat(win), on) : ERR;
}
int(meta)(window *win, bool on) {
    return win ? ::meta(nat(win), on) : ERR;
}
int(nodelay)(window *win, bool on) {
    if (!win)
        return ERR;
    // The delay is kept in our window and not handed to curses: 0 answers at once, -1 waits
    // without limit.
    win->delay_ms = on ? 0 : -1;
    return OK;
}
void(wtimeout)(window *win, int delay_ms) {
    // Negative delays are all stored as -1, so a single value means waiting without limit.
    if (win)
        win->delay_ms = delay_ms < 0 ? -1 : delay_ms;
}
void(timeout)(int delay_ms) {
    (termweave::wtimeout)(tw_stdscr, delay_ms);
}
int(leaveok)(window *win, bool on) {
    return win ? ::leaveok(nat(win), on) : ERR;
}
int(clearok)(window *win, bool on) {
    return win ? ::clearok(nat(win), on) : ERR;
}
int(scrollok)(window *win, bool on) {
    return win ? ::scrollok(nat(win), on) : ERR;
}
int(idlok)(window *win, bool on) {
    return win ? ::idlok(nat(win), on) : ERR;
}
int(curs_set)(int visibility) {
    // Remembered even if the terminal cannot change its cursor, since the tile code goes by what
    // was asked for.
    cursor_visibility = visibility;
    cursor_hidden_on_tile = false; // curses sends its own state
    return ::curs_set(visibility);
}
int(beep)() {
    return ::beep();
}
int(flash)() {
    return ::flash();
}
int(napms)(int ms) {
    return ::napms(ms);
}
int(flushinp)() {
    // Clears the library's own input; curses' flushinp is not called.
    detail::flush_input();
    return OK;
}

window *(newwin)(int lines, int cols, int y, int x) {
    return wrap(::newwin(lines, cols, y, x), nullptr);
}
window *(derwin)(window *parent, int lines, int cols, int y, int x) {
    // The position is already relative to the parent and is stored unchanged.
    return parent ? wrap(::derwin(nat(parent), lines, cols, y, x), parent, y, x) : nullptr;
}
window *(subwin)(window *parent, int lines, int cols, int y, int x) {
    if (!parent)
        return nullptr;
    ::WINDOW *p = nat(parent);
    // subwin takes screen coordinates, so the parent's origin is subtracted: a window at 7, 14 in
    // a parent at 5, 10 is stored with offsets 2, 4.
    return wrap(::subwin(p, lines, cols, y, x), parent, y - getbegy(p), x - getbegx(p));
}
int(delwin)(window *win) {
    if (!win)
        return ERR;
    // curses goes first because it may refuse; the wrapper then stays valid and registered, and
    // the client can retry after deleting the subwindows.
    int r = ::delwin(nat(win));
    if (r == ERR) // curses keeps windows that still have subwindows
        return ERR;
    // The mouse and tile parts drop the window while the wrapper still exists. Its curses window
    // is already freed at this point, so native must not be used.
    detail::mouse_window_deleted(win);
    detail::tiles_window_deleted(win);
    if (win == tw_stdscr)
        tw_stdscr = nullptr;
    delete win;
    return OK;
}
int(mvwin)(window *win, int y, int x) {
    // When curses refuses the position, the window has not moved and the mouse part is not told.
    if (!win || ::mvwin(nat(win), y, x) == ERR)
        return ERR;
    detail::mouse_window_touched(win);
    return OK;
}
int(wresize)(window *win, int lines, int cols) {
    if (!win || ::wresize(nat(win), lines, cols) == ERR)
        return ERR;
    detail::mouse_window_resized(win, lines, cols);
    return OK;
}
int(getmaxy)(const window *win) {
    // Inside these wrappers the call without parentheses, given a curses window, reaches curses'
    // getmaxy and not this function.
    return win ? getmaxy(nat(win)) : ERR;
}
int(getmaxx)(const window *win) {
    return win ? getmaxx(nat(win)) : ERR;
}
int(getbegy)(const window *win) {
    return win ? getbegy(nat(win)) : ERR;
}
int(getbegx)(const window *win) {
    return win ? getbegx(nat(win)) : ERR;
}
int(getcury)(const window *win) {
    return win ? getcury(nat(win)) : ERR;
}
int(getcurx)(const window *win) {
    return win ? getcurx(nat(win)) : ERR;
}
int(wsetscrreg)(window *win, int top, int bottom) {
    return win ? ::wsetscrreg(nat(win), top, bottom) : ERR;
}
int(wscrl)(window *win, int lines) {
    if (!win || ::wscrl(nat(win), lines) == ERR)
        return ERR;
    // wscrl counts upward movement as positive, while mouse_rows_shifted counts downward as
    // positive, as winsdelln shows. Scrolling by 1 is therefore reported as -1.
    detail::mouse_rows_shifted(win, 0, -lines);
    return OK;
}
int(scroll)(window *win) {
    return (termweave::wscrl)(win, 1);
}

int(wmove)(window *win, int y, int x) {
    return win ? ::wmove(nat(win), y, x) : ERR;
}
int(move)(int y, int x) {
    return (termweave::wmove)(tw_stdscr, y, x);
}
int(waddch)(window *win, chtype ch) {
    if (!win)
        return ERR;
    unsigned char c = static_cast<unsigned char>(ch & tw_chartext);
    // As in add_wide_string, the cursor's jump must not be counted as written cells, so these go
    // straight to curses.
    if (c == '\n' || c == '\t' || c == '\b' || c == '\r')
        return add_narrow(nat(win), ch);
    return tracked_write(win, [&](::WINDOW *w) { return add_narrow(w, ch); });
}
int(addch)(chtype ch) {
    return (termweave::waddch)(tw_stdscr, ch);
}
int(mvwaddch)(window *win, int y, int x, chtype ch) {
    // The mv forms end when the move fails, so nothing is written at the old cursor position.
    // wmove also catches a null window.
    return (termweave::wmove)(win, y, x) == ERR ? ERR : (termweave::waddch)(win, ch);
}
int(waddnstr)(window *win, const char *text, int n) {
    if (!win || !text)
        return ERR;
    // Here n counts bytes, unlike in the wide forms. widen has already applied the limit, so the
    // converted text is written whole.
    std::wstring w = widen(text, n);
    return add_wide_string(win, w.c_str(), -1);
}
int(waddstr)(window *win, const char *text) {
    return (termweave::waddnstr)(win, text, -1);
}
int(addstr)(const char *text) {
    return (termweave::waddnstr)(tw_stdscr, text, -1);
}
int(mvwaddstr)(window *win, int y, int x, const char *text) {
    return (termweave::wmove)(win, y, x) == ERR ? ERR : (termweave::waddnstr)(win, text, -1);
}
int(mvwaddnstr)(window *win, int y, int x, const char *text, int n) {
    return (termweave::wmove)(win, y, x) == ERR ? ERR : (termweave::waddnstr)(win, text, n);
}
int(mvaddstr)(int y, int x, const char *text) {
    return (termweave::mvwaddstr)(tw_stdscr, y, x, text);
}
int(vw_printw)(window *win, const char *format, va_list args) {
    va_list copy;
    // A va_list can be walked once. The copy serves the measuring pass, and args remains for the
    // pass that writes.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        return ERR;
    // vsnprintf also stores a terminator: 42 printed with "%d" measures 2, needs 3 bytes, and is
    // cut back to 2 afterwards.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return (termweave::waddnstr)(win, text.c_str(), -1);
}
int(wprintw)(window *win, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int r = (termweave::vw_printw)(win, format, args);
    va_end(args);
    return r;
}
int(mvwprintw)(window *win, int y, int x, const char *format, ...) {
    if (termweave::wmove(win, y, x) == ERR)
        return ERR;
    va_list args;
    va_start(args, format);
    int r = (termweave::vw_printw)(win, format, args);
    va_end(args);
    return r;
}
int(printw)(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int r = (termweave::vw_printw)(tw_stdscr, format, args);
    va_end(args);
    return r;
}
int(wadd_wch)(window *win, const cchar_t *cell) {
    if (!win || !cell)
        return ERR;
    ::cchar_t c = to_native(*cell);
    return tracked_write(win, [&](::WINDOW *w) { return ::wadd_wch(w, &c); });
}
int(mvwadd_wch)(window *win, int y, int x, const cchar_t *cell) {
    return (termweave::wmove)(win, y, x) == ERR ? ERR : (termweave::wadd_wch)(win, cell);
}
int(waddwstr)(window *win, const wchar_t *text) {
    return add_wide_string(win, text, -1);
}
int(waddnwstr)(window *win, const wchar_t *text, int n) {
    return add_wide_string(win, text, n);
}
int(waddwnstr)(window *win, const wchar_t *text, int n) {
    return add_wide_string(win, text, n);
}
int(mvwaddwstr)(window *win, int y, int x, const wchar_t *text) {
    return (termweave::wmove)(win, y, x) == ERR ? ERR : add_wide_string(win, text, -1);
}
int(mvwaddnwstr)(window *win, int y, int x, const wchar_t *text, int n) {
    return (termweave::wmove)(win, y, x) == ERR ? ERR : add_wide_string(win, text, n);
}
int(winsch)(window *win, chtype ch) {
    if (!win)
        return ERR;
    ::WINDOW *w = nat(win);
    int r = ::winsch(w, (ch & tw_chartext) | to_native(ch & ~tw_chartext));
    detail::mouse_cells_written(win, getcury(w), getcurx(w), 1);
    return r;
}
int(winsdelln)(window *win, int n) {
    if (!win || ::winsdelln(nat(win), n) == ERR)
        return ERR;
    // Rows move from the cursor's row on: down for a positive n, which inserts lines, and up for a
    // negative one, which deletes them.
    detail::mouse_rows_shifted(win, getcury(nat(win)), n);
    return OK;
}
int(winsertln)(window *win) {
    return (termweave::winsdelln)(win, 1);
}
int(wdeleteln)(window *win) {
    return (termweave::winsdelln)(win, -1);
}
int(werase)(window *win) {
    if (!win || ::werase(nat(win)) == ERR)
        return ERR;
    detail::mouse_rows_cleared(win, 0, 0);
    return OK;
}
int(erase)() {
    return (termweave::werase)(tw_stdscr);
}
int(wclear)(window *win) {
    // Unlike werase, this also makes curses repaint the whole screen at the next refresh of the
    // window.
    if (!win || ::wclear(nat(win)) == ERR)
        return ERR;
    detail::mouse_rows_cleared(win, 0, 0);
    return OK;
}
int(clear)() {
    return (termweave::wclear)(tw_stdscr);
}
int(wclrtoeol)(window *win) {
    if (!win)
        return ERR;
    ::WINDOW *w = nat(win);
    int y = getcury(w), x = getcurx(w);
    int r = ::wclrtoeol(w);
    // Clearing leaves the cursor in place, and the cleared cells run to the right edge: from
    // column 70 of 80 that is 10 cells.
    detail::mouse_cells_written(win, y, x, getmaxx(w) - x);
    return r;
}
int(clrtoeol)() {
    return (termweave::wclrtoeol)(tw_stdscr);
}
int(wclrtobot)(window *win) {
    if (!win)
        return ERR;
    ::WINDOW *w = nat(win);
    int y = getcury(w), x = getcurx(w);
    int r = ::wclrtobot(w);
    // The cleared area starts at the cursor, not at the start of its row, so both coordinates are
    // passed.
    detail::mouse_rows_cleared(win, y, x);
    return r;
}

// The window's attributes in our form, pair included.
tw_attr current_attrs(::WINDOW *w) {
    attr_t current;
    short pair;
    wattr_get(w, &current, &pair, nullptr);
    return from_native(current) | tw_pair_bits(pair);
}
int(wattron)(window *win, attr_t attrs) {
    if (!win)
        return ERR;
    tw_attr now = current_attrs(nat(win));
    // The pair is a number, not a set of flags: combining pair 1 with pair 2 bit by bit would
    // select pair 3. A pair in attrs replaces the current one; without one the current pair stays.
    tw_attr pair = tw_pair_of(attrs) ? attrs & tw_color_mask : now & tw_color_mask;
    set_window_attrs(nat(win), ((now | attrs) & ~tw_color_mask) | pair);
    return OK;
}
int(wattroff)(window *win, attr_t attrs) {
    if (!win)
        return ERR;
    tw_attr now = current_attrs(nat(win));
    // Naming a nonzero pair resets the window to pair 0, even if a different pair was in force.
    tw_attr pair = tw_pair_of(attrs) ? 0 : now & tw_color_mask;
    set_window_attrs(nat(win), (now & ~attrs & ~tw_color_mask) | pair);
    return OK;
}
int(wattrset)(window *win, attr_t attrs) {
    if (!win)
        return ERR;
    // Nothing of the old state is kept: attrs without a pair also sets the window to pair 0.
    set_window_attrs(nat(win), attrs);
    return OK;
}
int(attron)(attr_t attrs) {
    return (termweave::wattron)(tw_stdscr, attrs);
}
int(attroff)(attr_t attrs) {
    return (termweave::wattroff)(tw_stdscr, attrs);
}
int(attrset)(attr_t attrs) {
    return (termweave::wattrset)(tw_stdscr, attrs);
}
int(wcolor_set)(window *win, short pair, void *) {
    return win ? ::wcolor_set(nat(win), pair, nullptr) : ERR;
}
int(wbkgd)(window *win, chtype ch) {
    if (!win)
        return ERR;
    // The low byte means the same in both layouts, but attributes and pair do not. After the
    // header, plain COLOR_PAIR is curses' macro and puts the pair where curses expects it.
    return ::wbkgd(nat(win), (ch & tw_chartext) | to_native(ch & ~tw_chartext) |
                                 COLOR_PAIR(tw_pair_of(ch & ~tw_chartext)));
}
void(wbkgdset)(window *win, chtype ch) {
    if (win)
        ::wbkgdset(nat(win), (ch & tw_chartext) | to_native(ch & ~tw_chartext) |
                                 COLOR_PAIR(tw_pair_of(ch & ~tw_chartext)));
}
int(wbkgrnd)(window *win, const cchar_t *cell) {
    if (!win || !cell)
        return ERR;
    ::cchar_t c = to_native(*cell);
    return ::wbkgrnd(nat(win), &c);
}
void(wbkgrndset)(window *win, const cchar_t *cell) {
    if (win && cell) {
        ::cchar_t c = to_native(*cell);
        ::wbkgrndset(nat(win), &c);
    }
}
int(wborder_set)(window *win, const cchar_t *ls, const cchar_t *rs, const cchar_t *ts, const cchar_t *bs,
                 const cchar_t *tl, const cchar_t *tr, const cchar_t *bl, const cchar_t *br) {
    if (!win)
        return ERR;
    const cchar_t *given[8] = {ls, rs, ts, bs, tl, tr, bl, br};
    const cchar_t *lines = termweave::wacs_table; // HLINE, VLINE, then the corners
    // The order follows given: left and right sides take the vertical line, top and bottom the
    // horizontal one, then the four corners. A null argument selects the entry at its place.
    const cchar_t *defaults[8] = {&lines[1], &lines[1], &lines[0], &lines[0],
                                  &lines[2], &lines[3], &lines[4], &lines[5]};
    ::cchar_t n[8];
    for (int i = 0; i < 8; i++)
        n[i] = to_native(given[i] ? *given[i] : *defaults[i]);
    ::WINDOW *w = nat(win);
    int r = ::wborder_set(w, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7]);
    int rows = getmaxy(w), cols = getmaxx(w);
    detail::mouse_cells_written(win, 0, 0, cols);
    detail::mouse_cells_written(win, rows - 1, 0, cols);
    // The first and last rows were reported in full, so the sides start at row 1 and stop before
    // the last row.
    for (int y = 1; y < rows - 1; y++) {
        detail::mouse_cells_written(win, y, 0, 1);
        detail::mouse_cells_written(win, y, cols - 1, 1);
    }
    return r;
}
int(box_set)(window *win, const cchar_t *vertical, const cchar_t *horizontal) {
    // Null corners make wborder_set choose the line corners.
    return (termweave::wborder_set)(win, vertical, vertical, horizontal, horizontal, nullptr, nullptr,
                                    nullptr, nullptr);
}
int(wborder)(window *win, chtype ls, chtype rs, chtype ts, chtype bs, chtype tl, chtype tr, chtype bl,
             chtype br) {
    // Zero picks the line character; anything else is a character with attributes.
    chtype given[8] = {ls, rs, ts, bs, tl, tr, bl, br};
    cchar_t cells[8];
    const cchar_t *ptr[8];
    for (int i = 0; i < 8; i++) {
        if (given[i] == 0) {
            ptr[i] = nullptr;
            continue;
        }
        // The cells array has to last until the call below returns, because ptr points into it.
        cells[i] = cchar_t{given[i] & ~tw_chartext, {static_cast<wchar_t>(given[i] & tw_chartext)}};
        ptr[i] = &cells[i];
    }
    return (termweave::wborder_set)(win, ptr[0], ptr[1], ptr[2], ptr[3], ptr[4], ptr[5], ptr[6], ptr[7]);
}
int(box)(window *win, chtype vertical, chtype horizontal) {
    return (termweave::wborder)(win, vertical, vertical, horizontal, horizontal, 0, 0, 0, 0);
}
int(whline_set)(window *win, const cchar_t *cell, int n) {
    if (!win || !cell)
        return ERR;
    ::cchar_t c = to_native(*cell);
    ::WINDOW *w = nat(win);
    int r = ::whline_set(w, &c, n);
    // Drawing a line does not move the cursor, so it still marks the start. The length is limited
    // to the window: 10 cells from column 75 of 80 are 5.
    detail::mouse_cells_written(win, getcury(w), getcurx(w), std::min(n, getmaxx(w) - getcurx(w)));
    return r;
}
int(wvline_set)(window *win, const cchar_t *cell, int n) {
    if (!win || !cell)
        return ERR;
    ::cchar_t c = to_native(*cell);
    ::WINDOW *w = nat(win);
    int r = ::wvline_set(w, &c, n);
    // The same limit applies downwards: from row 20 of 24, a length of 10 reports rows 20 to 23.
    for (int y = getcury(w); y < std::min(getmaxy(w), getcury(w) + n); y++)
        detail::mouse_cells_written(win, y, getcurx(w), 1);
    return r;
}
int(mvwhline_set)(window *win, int y, int x, const cchar_t *cell, int n) {
    return (termweave::wmove)(win, y, x) == ERR ? ERR : (termweave::whline_set)(win, cell, n);
}
int(mvwvline_set)(window *win, int y, int x, const cchar_t *cell, int n) {
    return (termweave::wmove)(win, y, x) == ERR ? ERR : (termweave::wvline_set)(win, cell, n);
}
chtype(winch)(window *win) {
    if (!win)
        return static_cast<chtype>(ERR);
    ::cchar_t c;
    if (::win_wch(nat(win), &c) == ERR)
        return static_cast<chtype>(ERR);
    tw_cchar ours = from_native(c);
    // A chtype has room for one byte of text, so characters above 0xff are answered as a question
    // mark; win_wch gives the full cell.
    chtype text = ours.chars[0] <= 0xff ? static_cast<chtype>(ours.chars[0]) : '?';
    return text | ours.attr;
}
chtype(mvwinch)(window *win, int y, int x) {
    return (termweave::wmove)(win, y, x) == ERR ? static_cast<chtype>(ERR) : (termweave::winch)(win);
}
int(win_wch)(window *win, cchar_t *cell) {
    if (!win || !cell)
        return ERR;
    ::cchar_t c;
    if (::win_wch(nat(win), &c) == ERR)
        return ERR;
    *cell = from_native(c);
    return OK;
}
int(mvwin_wch)(window *win, int y, int x, cchar_t *cell) {
    return (termweave::wmove)(win, y, x) == ERR ? ERR : (termweave::win_wch)(win, cell);
}
int(setcchar)(cchar_t *cell, const wchar_t *text, attr_t attrs, short pair, const void *) {
    if (!cell || !text)
        return ERR;
    *cell = cchar_t{};
    std::size_t n = std::wcslen(text);
    // Refuses more than five characters, and a longer text that begins with a combining mark. The
    // cell has been emptied by then, so ERR leaves a blank cell and not the old one.
    if (n > 5 || (n > 1 && wcwidth(text[0]) == 0))
        return ERR;
    std::copy(text, text + n, cell->chars);
    // A nonzero pair argument wins; with 0, the pair inside attrs is used.
    cell->attr = (attrs & ~tw_color_mask) | tw_pair_bits(pair ? pair : tw_pair_of(attrs));
    return OK;
}
int(getcchar)(const cchar_t *cell, wchar_t *text, attr_t *attrs, short *pair, void *) {
    if (!cell)
        return ERR;
    std::size_t n = 0;
    while (n < 5 && cell->chars[n])
        n++;
    // Without a buffer the answer is the number of wide characters it would need, terminator
    // included. That can be six, so callers should provide room for six.
    if (!text)
        return static_cast<int>(n + 1);
    std::copy(cell->chars, cell->chars + n, text);
    text[n] = 0;
    if (attrs)
        *attrs = cell->attr & ~tw_color_mask;
    if (pair)
        *pair = static_cast<short>(tw_pair_of(cell->attr));
    return OK;
}
int(copywin)(const window *from, window *to, int from_y, int from_x, int to_top, int to_left, int to_bottom,
             int to_right, int overlay) {
    if (!from || !to)
        return ERR;
    int r = ::copywin(nat(from), nat(to), from_y, from_x, to_top, to_left, to_bottom, to_right, overlay);
    // The bottom and right coordinates belong to the area: columns 3 to 7 are 5 cells, hence the +
    // 1.
    for (int y = to_top; y <= to_bottom; y++)
        detail::mouse_cells_written(to, y, to_left, to_right - to_left + 1);
    return r;
}
int(overwrite)(const window *from, window *to) {
    if (!from || !to)
        return ERR;
    int r = ::overwrite(nat(from), nat(to));
    // The area shared by the two windows is not worked out here; the whole target is reported as
    // touched.
    detail::mouse_window_touched(to);
    return r;
}
int(overlay)(const window *from, window *to) {
    if (!from || !to)
        return ERR;
    int r = ::overlay(nat(from), nat(to));
    detail::mouse_window_touched(to);
    return r;
}

int(wnoutrefresh)(window *win) {
    if (!win)
        return ERR;
    // Refreshing a window is enough to return from endwin. The flag is cleared before the modes
    // are switched on, for the flush inside terminal_write.
    if (ended) { // the screen comes back after endwin
        ended = false;
        detail::mouse_reporting_apply(true);
        alt_escape_apply(true);
    }
    ::WINDOW *w = nat(win);
    // Curses copies only the lines changed since the last refresh; so do the tiles.
    std::vector<bool> changed(static_cast<std::size_t>(std::max(getmaxy(w), 0)));
    for (int y = 0; y < getmaxy(w); y++)
        changed[static_cast<std::size_t>(y)] = is_linetouched(w, y);
    int r = ::wnoutrefresh(w);
    detail::mouse_window_refreshed(win, getbegy(w), getbegx(w));
    detail::tiles_window_refreshed(win, getbegy(w), getbegx(w), changed);
    return r;
}
int(doupdate)() {
    return update_screen();
}
int(wrefresh)(window *win) {
    if (termweave::wnoutrefresh(win) == ERR)
        return ERR;
    // wnoutrefresh has only prepared newscr; this sends it, so several windows can be prepared and
    // sent by a single doupdate.
    return update_screen();
}
int(refresh)() {
    return (termweave::wrefresh)(tw_stdscr);
}
int(touchwin)(window *win) {
    if (!win)
        return ERR;
    detail::mouse_window_touched(win);
    return ::wtouchln(nat(win), 0, getmaxy(nat(win)), 1);
}
int(redrawwin)(window *win) {
    if (!win)
        return ERR;
    detail::mouse_window_touched(win);
    // Tells curses that these lines on the terminal are damaged, so they are written again even
    // where the contents match; touchwin merely has them compared again.
    return ::wredrawln(nat(win), 0, getmaxy(nat(win)));
}

int(start_color)() {
    int r = ::start_color();
    // curses fills in its colour counts during start_color, so they are copied after the call. The
    // pairs are capped at what our attributes can express.
    tw_colors = ::COLORS;
    tw_color_pairs = std::min(::COLOR_PAIRS, tw_pair_limit);
    return r;
}
bool(has_colors)() {
    return ::has_colors();
}
bool(can_change_color)() {
    return ::can_change_color();
}
int(use_default_colors)() {
    return ::use_default_colors();
}
int(init_pair)(short pair, short fg, short bg) {
    // Pair 256 is refused even if the terminal has more, because an attribute would turn it into
    // pair 0.
    return pair < tw_pair_limit ? ::init_pair(pair, fg, bg) : ERR;
}
int(pair_content)(short pair, short *fg, short *bg) {
    return ::pair_content(pair, fg, bg);
}
int(init_color)(short color, short r, short g, short b) {
    return ::init_color(color, r, g, b);
}
int(color_content)(short color, short *r, short *g, short *b) {
    return ::color_content(color, r, g, b);
}

} // namespace termweave
