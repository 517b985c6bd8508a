// termweave: the client's terminal library. Include this instead of a curses header.
//
// It offers the X/Open curses operations the client uses (windows, the wide-character forms,
// attributes, colour pairs, the WACS_ line characters) with this library's own values, plus the
// extensions for mouse regions, palettes, watched descriptors, key names and tiles. Everything is
// declared in namespace termweave and made visible globally, so client code reads like curses code.
//
// Values that never change (the keymap file stores key codes):
//   attributes   A_UNDERLINE 0x100, A_REVERSE 0x200, A_BOLD 0x400; colour pair n is n << 13.
//
// Key codes. Characters are their own codes (0 to 0xff). A character above 0xff has no key code,
// its number would collide with the codes below: wgetch passes over it (so it never triggers a
// command) and only wget_wch returns it. Special keys follow the terminals' own sequences, so every
// code can be derived from what the terminal sends:
//   0x100 + n     the key sent as CSI n ~ (VT220 editing and function keys):
//                 0x101 Home, 0x102 Insert, 0x103 Delete, 0x104 End, 0x105 PageUp, 0x106 PageDown,
//                 F1-F5 0x10b-0x10f, F6-F10 0x111-0x115, F11-F14 0x117-0x11a, F15-F16 0x11c-0x11d,
//                 F17-F20 0x11f-0x122. Other forms of these keys (CSI H, SS3 P, ...) give the
//                 same codes.
//   0x300 + f     the key sent as CSI f or SS3 f with final byte f, or the key whose byte is f:
//                 0x31b Escape (the Escape byte alone), 0x341 Up, 0x342 Down, 0x343 Right,
//                 0x344 Left, 0x34d keypad Enter, 0x358 keypad =, 0x35a Back-tab (Shift-Tab),
//                 0x36a keypad *, 0x36b keypad +, 0x36c keypad ,, 0x36d keypad -, 0x36e keypad .,
//                 0x36f keypad /, 0x370-0x379 keypad 0-9 (0x375 keypad 5, also the "begin" key),
//                 0x37f Backspace (the DEL byte; the byte 8 stays 8). 0x350-0x353 belong to the
//                 keypad's PF1-PF4 in this scheme, but terminals send those as SS3 P to S, the
//                 bytes of F1-F4, so they arrive as F1-F4 and 0x350-0x353 are never produced.
//   modifiers     on a special key: Shift adds 0x800, Alt adds 0x1000, Ctrl adds 0x2000 (so
//                 Ctrl-Shift-Left is 0x2b44). Alt with a character c is 0x1000 + c (KEY_ALT);
//                 Alt-Escape (ESC ESC) is KEY_ALT(27), Alt-Backspace (ESC DEL) 0x137f.
//                 A character reported with modifiers (CSI 27;m;c~ or CSI c;m u) gives what the
//                 plain bytes would: Ctrl folded into the control character, Alt as KEY_ALT.
//   events        0x501 KEY_UNHOVER (the mouse left a hover binding), 0x502 KEY_RESIZE (LINES and
//                 COLS are already updated), 0x506 KEY_HANGUP (the terminal went away; every
//                 later read answers it again), 0x507 KEY_SIGNAL (termweave_signal_getch was
//                 called), 0x508 KEY_OTHERFD (a watched descriptor is readable).
//   mouse         codes above 0x3dff are never produced by keys; the client binds them to mouse
//                 regions (wset_mouse_event).
// A read whose timeout expires answers ERR (-1).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cwchar>

namespace termweave {

using chtype = unsigned int;
using attr_t = unsigned int;
struct window;
using WINDOW = window;

// A character cell: up to five wide characters (one spacing, the rest combining) and attributes
// with the colour pair in A_COLOR.
struct cchar_t {
    attr_t attr;
    wchar_t chars[5];
};

constexpr int OK = 0;
constexpr int ERR = -1;
// wset_mouse_event's kind for a key code (OK means a character), and get_wch's answer for one.
constexpr int KEY_CODE_YES = 2;
constexpr bool TRUE = true;
constexpr bool FALSE = false;

constexpr attr_t A_NORMAL = 0;
constexpr attr_t A_CHARTEXT = 0xff;
constexpr attr_t A_UNDERLINE = 0x100;
constexpr attr_t A_REVERSE = 0x200;
constexpr attr_t A_BOLD = 0x400;
constexpr attr_t A_BLINK = 0x800;
constexpr attr_t A_DIM = 0x1000;
constexpr attr_t A_COLOR = 0xffu << 13;
constexpr attr_t A_STANDOUT = 0x200000;
constexpr attr_t A_INVIS = 0x400000;
constexpr attr_t A_ITALIC = 0x800000;
constexpr attr_t A_ATTRIBUTES = ~A_CHARTEXT;
constexpr attr_t COLOR_PAIR(int n) {
    return (static_cast<attr_t>(n) << 13) & A_COLOR;
}
constexpr int PAIR_NUMBER(attr_t a) {
    return static_cast<int>((a & A_COLOR) >> 13);
}

constexpr short COLOR_BLACK = 0;
constexpr short COLOR_RED = 1;
constexpr short COLOR_GREEN = 2;
constexpr short COLOR_YELLOW = 3;
constexpr short COLOR_BLUE = 4;
constexpr short COLOR_MAGENTA = 5;
constexpr short COLOR_CYAN = 6;
constexpr short COLOR_WHITE = 7;

// Key codes (see the table above).
constexpr int KEY_HOME = 0x101;
constexpr int KEY_IC = 0x102;
constexpr int KEY_DC = 0x103;
constexpr int KEY_END = 0x104;
constexpr int KEY_PPAGE = 0x105;
constexpr int KEY_NPAGE = 0x106;
constexpr int KEY_F1 = 0x10b;
constexpr int KEY_F5 = 0x10f;
constexpr int KEY_F6 = 0x111;
constexpr int KEY_F10 = 0x115;
constexpr int KEY_F11 = 0x117;
constexpr int KEY_F14 = 0x11a;
constexpr int KEY_F15 = 0x11c;
constexpr int KEY_F16 = 0x11d;
constexpr int KEY_F17 = 0x11f;
constexpr int KEY_F20 = 0x122;
// Function key n (1 to 20); 0 for any other n.
constexpr int KEY_F(int n) {
    constexpr int codes[21] = {0,     0x10b, 0x10c, 0x10d, 0x10e, 0x10f, 0x111, 0x112, 0x113, 0x114, 0x115,
                               0x117, 0x118, 0x119, 0x11a, 0x11c, 0x11d, 0x11f, 0x120, 0x121, 0x122};
    return n >= 1 && n <= 20 ? codes[n] : 0;
}
constexpr int KEY_ESCAPE = 0x31b;
constexpr int KEY_UP = 0x341;
constexpr int KEY_DOWN = 0x342;
constexpr int KEY_RIGHT = 0x343;
constexpr int KEY_LEFT = 0x344;
constexpr int KEY_ENTER = 0x34d;
constexpr int KEY_KP_EQUAL = 0x358;
constexpr int KEY_BTAB = 0x35a;
constexpr int KEY_KP_MULTIPLY = 0x36a;
constexpr int KEY_KP_ADD = 0x36b;
constexpr int KEY_KP_SEPARATOR = 0x36c;
constexpr int KEY_KP_SUBTRACT = 0x36d;
constexpr int KEY_KP_DECIMAL = 0x36e;
constexpr int KEY_KP_DIVIDE = 0x36f;
// Keypad digit n (0 to 9).
constexpr int KEY_KP(int n) {
    return 0x370 + n;
}
constexpr int KEY_C1 = 0x371; // keypad 1
constexpr int KEY_C3 = 0x373; // keypad 3
constexpr int KEY_B2 = 0x375; // keypad 5
constexpr int KEY_A1 = 0x377; // keypad 7
constexpr int KEY_A3 = 0x379; // keypad 9
constexpr int KEY_BACKSPACE = 0x37f;
constexpr int KEY_UNHOVER = 0x501;
constexpr int KEY_RESIZE = 0x502;
constexpr int KEY_HANGUP = 0x506;
constexpr int KEY_SIGNAL = 0x507;
constexpr int KEY_OTHERFD = 0x508;

constexpr int KEY_SHIFT = 0x800;
constexpr int KEY_ALT_MOD = 0x1000;
constexpr int KEY_CTRL = 0x2000;
constexpr int KEY_ALT(int c) {
    return c | KEY_ALT_MOD;
}
// The highest code a key can have; codes above it are the client's mouse codes.
constexpr int KEY_MAX_BINDABLE = 0x3dff;

// Stored in keymap files: these never change, and every modified special key stays bindable.
static_assert(KEY_HOME == 0x101 && KEY_DC == 0x103 && KEY_END == 0x104 && KEY_PPAGE == 0x105 &&
              KEY_NPAGE == 0x106);
static_assert(KEY_ESCAPE == 0x31b && KEY_UP == 0x341 && KEY_DOWN == 0x342 && KEY_RIGHT == 0x343 &&
              KEY_LEFT == 0x344 && KEY_ENTER == 0x34d);
static_assert(KEY_KP(0) == 0x370 && KEY_B2 == KEY_KP(5) && KEY_BACKSPACE == 0x37f);
static_assert(KEY_UNHOVER == 0x501 && KEY_RESIZE == 0x502 && KEY_HANGUP == 0x506 && KEY_SIGNAL == 0x507 &&
              KEY_OTHERFD == 0x508);
static_assert(KEY_ALT('x') == 0x1078);
static_assert((KEY_CTRL | KEY_ALT_MOD | KEY_SHIFT | KEY_BACKSPACE) <= KEY_MAX_BINDABLE);
static_assert(A_UNDERLINE == 0x100 && A_REVERSE == 0x200 && A_BOLD == 0x400 && COLOR_PAIR(5) == 5u << 13);

// Mouse buttons of wset_mouse_event.
constexpr int MOUSE_LEFT = 0;
constexpr int MOUSE_MIDDLE = 1;
constexpr int MOUSE_RIGHT = 2;
constexpr int MOUSE_WHEEL_UP = 3;
constexpr int MOUSE_WHEEL_DOWN = 4;
constexpr int MOUSE_HOVER = 5;

// The line-drawing characters.
inline constexpr cchar_t wacs_table[] = {
    {0, {0x2500}}, {0, {0x2502}}, {0, {0x250c}}, {0, {0x2510}}, {0, {0x2514}}, {0, {0x2518}},
    {0, {0x251c}}, {0, {0x2524}}, {0, {0x252c}}, {0, {0x2534}}, {0, {0x253c}}, {0, {0x2588}},
    {0, {0x00b7}}, {0, {0x2592}}, {0, {0x25c6}}, {0, {0x00b0}}, {0, {0x00b1}},
};
inline constexpr const cchar_t *WACS_HLINE = &wacs_table[0];
inline constexpr const cchar_t *WACS_VLINE = &wacs_table[1];
inline constexpr const cchar_t *WACS_ULCORNER = &wacs_table[2];
inline constexpr const cchar_t *WACS_URCORNER = &wacs_table[3];
inline constexpr const cchar_t *WACS_LLCORNER = &wacs_table[4];
inline constexpr const cchar_t *WACS_LRCORNER = &wacs_table[5];
inline constexpr const cchar_t *WACS_LTEE = &wacs_table[6];
inline constexpr const cchar_t *WACS_RTEE = &wacs_table[7];
inline constexpr const cchar_t *WACS_TTEE = &wacs_table[8];
inline constexpr const cchar_t *WACS_BTEE = &wacs_table[9];
inline constexpr const cchar_t *WACS_PLUS = &wacs_table[10];
inline constexpr const cchar_t *WACS_BLOCK = &wacs_table[11];
inline constexpr const cchar_t *WACS_BULLET = &wacs_table[12];
inline constexpr const cchar_t *WACS_CKBOARD = &wacs_table[13];
inline constexpr const cchar_t *WACS_DIAMOND = &wacs_table[14];
inline constexpr const cchar_t *WACS_DEGREE = &wacs_table[15];
inline constexpr const cchar_t *WACS_PLMINUS = &wacs_table[16];

// Screen state, valid while the screen is open; LINES and COLS follow resizes.
extern WINDOW *stdscr;
extern int LINES;
extern int COLS;
extern int COLORS;
extern int COLOR_PAIRS;

// Screen and modes. initscr answers null when the terminal cannot be opened (no description of
// the terminal type $TERM); nothing is changed then.
WINDOW *initscr();
int endwin();
bool isendwin();
int raw();
int noraw();
int cbreak();
int nocbreak();
int echo();
int noecho();
int nl();
int nonl();
int keypad(WINDOW *win, bool on);
int meta(WINDOW *win, bool on);
int nodelay(WINDOW *win, bool on);
void wtimeout(WINDOW *win, int delay_ms);
void timeout(int delay_ms);
int leaveok(WINDOW *win, bool on);
int clearok(WINDOW *win, bool on);
int scrollok(WINDOW *win, bool on);
int idlok(WINDOW *win, bool on);
int curs_set(int visibility);
int beep();
int flash();
int napms(int ms);
int flushinp();

// Windows.
WINDOW *newwin(int lines, int cols, int y, int x);
WINDOW *derwin(WINDOW *parent, int lines, int cols, int y, int x);
WINDOW *subwin(WINDOW *parent, int lines, int cols, int y, int x);
int delwin(WINDOW *win);
int mvwin(WINDOW *win, int y, int x);
int wresize(WINDOW *win, int lines, int cols);
int getmaxy(const WINDOW *win);
int getmaxx(const WINDOW *win);
int getbegy(const WINDOW *win);
int getbegx(const WINDOW *win);
int getcury(const WINDOW *win);
int getcurx(const WINDOW *win);
inline void getmaxyx(const WINDOW *win, int &y, int &x) {
    y = getmaxy(win), x = getmaxx(win);
}
inline void getbegyx(const WINDOW *win, int &y, int &x) {
    y = getbegy(win), x = getbegx(win);
}
inline void getyx(const WINDOW *win, int &y, int &x) {
    y = getcury(win), x = getcurx(win);
}
int wsetscrreg(WINDOW *win, int top, int bottom);
int wscrl(WINDOW *win, int lines);
int scroll(WINDOW *win);

// Output. Cells written while a mouse binding is set (wset_mouse_event) carry it.
int wmove(WINDOW *win, int y, int x);
int move(int y, int x);
int waddch(WINDOW *win, chtype ch);
int addch(chtype ch);
int mvwaddch(WINDOW *win, int y, int x, chtype ch);
int waddstr(WINDOW *win, const char *text);
int waddnstr(WINDOW *win, const char *text, int n);
int addstr(const char *text);
int mvwaddstr(WINDOW *win, int y, int x, const char *text);
int mvwaddnstr(WINDOW *win, int y, int x, const char *text, int n);
int mvaddstr(int y, int x, const char *text);
int wprintw(WINDOW *win, const char *format, ...) __attribute__((format(printf, 2, 3)));
int mvwprintw(WINDOW *win, int y, int x, const char *format, ...) __attribute__((format(printf, 4, 5)));
int printw(const char *format, ...) __attribute__((format(printf, 1, 2)));
int vw_printw(WINDOW *win, const char *format, va_list args);
int wadd_wch(WINDOW *win, const cchar_t *cell);
int mvwadd_wch(WINDOW *win, int y, int x, const cchar_t *cell);
int waddwstr(WINDOW *win, const wchar_t *text);
// At most n wide characters (n < 0: all).
int waddnwstr(WINDOW *win, const wchar_t *text, int n);
int waddwnstr(WINDOW *win, const wchar_t *text, int n);
int mvwaddwstr(WINDOW *win, int y, int x, const wchar_t *text);
int mvwaddnwstr(WINDOW *win, int y, int x, const wchar_t *text, int n);
int winsch(WINDOW *win, chtype ch);
int winsertln(WINDOW *win);
int wdeleteln(WINDOW *win);
int winsdelln(WINDOW *win, int n);
int werase(WINDOW *win);
int erase();
int wclear(WINDOW *win);
int clear();
int wclrtoeol(WINDOW *win);
int clrtoeol();
int wclrtobot(WINDOW *win);
int wattron(WINDOW *win, attr_t attrs);
int wattroff(WINDOW *win, attr_t attrs);
int wattrset(WINDOW *win, attr_t attrs);
int attron(attr_t attrs);
int attroff(attr_t attrs);
int attrset(attr_t attrs);
int wcolor_set(WINDOW *win, short pair, void *opts);
int wbkgd(WINDOW *win, chtype ch);
void wbkgdset(WINDOW *win, chtype ch);
int wbkgrnd(WINDOW *win, const cchar_t *cell);
void wbkgrndset(WINDOW *win, const cchar_t *cell);
int box(WINDOW *win, chtype vertical, chtype horizontal);
int wborder(WINDOW *win, chtype ls, chtype rs, chtype ts, chtype bs, chtype tl, chtype tr, chtype bl,
            chtype br);
int wborder_set(WINDOW *win, const cchar_t *ls, const cchar_t *rs, const cchar_t *ts, const cchar_t *bs,
                const cchar_t *tl, const cchar_t *tr, const cchar_t *bl, const cchar_t *br);
int box_set(WINDOW *win, const cchar_t *vertical, const cchar_t *horizontal);
int whline_set(WINDOW *win, const cchar_t *cell, int n);
int wvline_set(WINDOW *win, const cchar_t *cell, int n);
int mvwhline_set(WINDOW *win, int y, int x, const cchar_t *cell, int n);
int mvwvline_set(WINDOW *win, int y, int x, const cchar_t *cell, int n);
chtype winch(WINDOW *win);
chtype mvwinch(WINDOW *win, int y, int x);
int win_wch(WINDOW *win, cchar_t *cell);
int mvwin_wch(WINDOW *win, int y, int x, cchar_t *cell);
int setcchar(cchar_t *cell, const wchar_t *text, attr_t attrs, short pair, const void *opts);
int getcchar(const cchar_t *cell, wchar_t *text, attr_t *attrs, short *pair, void *opts);
int copywin(const WINDOW *from, WINDOW *to, int from_y, int from_x, int to_top, int to_left, int to_bottom,
            int to_right, int overlay);
int overwrite(const WINDOW *from, WINDOW *to);
int overlay(const WINDOW *from, WINDOW *to);

// Refresh.
int wnoutrefresh(WINDOW *win);
int wrefresh(WINDOW *win);
int refresh();
int doupdate();
int touchwin(WINDOW *win);
int redrawwin(WINDOW *win);

// Colours.
int start_color();
bool has_colors();
bool can_change_color();
int use_default_colors();
int init_pair(short pair, short fg, short bg);
int pair_content(short pair, short *fg, short *bg);
int init_color(short color, short r, short g, short b);
int color_content(short color, short *r, short *g, short *b);

// Input: the key codes above. wgetch refreshes the window first and waits as its timeout says.
int wgetch(WINDOW *win);
int getch();
int ungetch(int key);
// OK with a character (any code point, decoded whole from the terminal's UTF-8; invalid bytes are
// dropped), KEY_CODE_YES with a key code, ERR on timeout.
int wget_wch(WINDOW *win, wint_t *key);
int get_wch(wint_t *key);

// Extensions.

// Consumes the library's own options ("--interface PLUGIN", "--interface=PLUGIN") from the command
// line. The plugin "tty" (the default) is this terminal; an unknown one ends the process with a
// message on the error stream and status 1.
void initialize_termweave(int *argc, char **argv);
// Whether the chosen plugin draws on the terminal of standard output (an own window needs none).
bool termweave_needs_terminal();
// The title of the terminal window, where the terminal has one.
void termweave_set_title(const char *title);
// The font image of emulated terminals; a character terminal keeps it but draws with its own font.
void set_faketerm_font_file(const char *path);
// Tile images (null, 0, 0: off). A character terminal draws no tiles: it answers false for an image
// (true for tiles off) and keeps laying out one tile per character cell, so the client draws text.
bool set_tiles_tile_file(const char *path, int tile_height, int tile_width);
// The character rows and columns that rows x cols tiles cover.
void get_tile_dimensions(int rows, int cols, int *height, int *width);
// Tiles rows x cols drawn over the window's whole area; removed again by wdelete_tiles_region.
int wset_tiles_region(WINDOW *win, int rows, int cols);
int wdelete_tiles_region(WINDOW *win);
// Puts a tile on top of the cell at the cursor; the layers of a cell stack until the cell is
// written again.
int wset_tiles_tile(WINDOW *win, int tile);
// From now on, cells written into win produce `key` for `button` (MOUSE_LEFT ... MOUSE_HOVER) when
// the mouse acts on them: kind OK for a character, KEY_CODE_YES for a key code, ERR to stop binding.
// A hover binding produces its key when the mouse moves onto the cell and KEY_UNHOVER when it moves
// to a cell without one. Bindings show on the screen with the window's next refresh.
int wset_mouse_event(WINDOW *win, int button, int key, int kind);
// Removes every binding, on the screen and in every window.
void termweave_clear_mouse_regions();
// Mouse reporting on or off (off when the library starts).
void termweave_enable_mouse(bool on);
// Colours 0 to 15 as 16 red, green, blue triples, where the terminal can change its colours.
// The terminal's own palette comes back with termweave_reset_palette16 and at exit.
bool termweave_set_palette16(const unsigned char (*palette)[3]);
void termweave_reset_palette16();
// The next key read answers KEY_SIGNAL. Safe from a signal handler or another thread.
void termweave_signal_getch();
// While fd is readable, key reads answer KEY_OTHERFD. Waiting is one poll over the terminal and
// the watched descriptors.
int termweave_watch_fd(int fd);
int termweave_unwatch_fd(int fd);
// A short readable name: "a", "^A", "Space", "Return", "Esc", "Home", "F5", "Shift-Left",
// "Ctrl-Alt-Up", "M-x", "KP5", "Resize", "Mouse-0x4000". The text stays valid for the next seven
// calls.
const char *friendly_keyname(int key);

} // namespace termweave

#ifndef TERMWEAVE_NO_GLOBAL_NAMES
using namespace termweave;
#endif
