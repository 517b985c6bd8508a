// What the library's parts share. Free of curses names, so every part but the curses wrappers
// stays apart from the curses header.
#pragma once

#include "tw.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace termweave {

// The keys each mouse button produces on one cell; 0 means none.
using CellKeys = std::array<int, 6>;

struct window {
    void *native = nullptr; // the curses window
    window *parent = nullptr;
    int parent_y = 0, parent_x = 0; // where a subwindow starts inside its parent
    int delay_ms = -1;              // -1 waits for ever
    // Mouse: the binding applied to cells written from now on, and what each cell carries. A
    // subwindow shares its parent's cells, as it shares the parent's text; only a window without a
    // parent holds the grid.
    CellKeys binding{};
    bool binding_active = false;
    int grid_rows = 0, grid_cols = 0; // the window's size
    std::vector<CellKeys> grid;
    std::vector<bool> grid_dirty; // rows to copy to the screen at the next refresh
    bool grid_has_keys = false;
    // The tile region: the layers of each tile, and whether a cell was written since its last
    // layer (the next layer then starts a new stack).
    int tile_rows = 0, tile_cols = 0;
    std::vector<std::vector<int>> tiles;
    std::vector<bool> tile_closed;
};

namespace detail {

// Mouse reports, as parsed from the terminal.
struct MouseReport {
    int button = 0; // 0 left, 1 middle, 2 right, 3 wheel up, 4 wheel down; -1 none (motion only)
    int row = 0, col = 0;
    bool release = false;
    bool motion = false;
};

struct Decoded {
    // character: a character above U+00FF, its code point in code (such codes would be key codes).
    enum Kind { key, character, mouse, need_more, skip } kind = skip;
    int code = 0;
    std::size_t length = 0;
    MouseReport report;
};

// Turns terminal bytes into key codes and mouse reports.
class KeyDecoder {
  public:
    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}
    // Sequences of a terminal description, used for what the built-in forms do not cover.
    void add_sequence(const std::string &bytes, int code);
    void clear_sequences() { extra_.clear(); }
    // at_end: no more bytes are coming soon, so an incomplete sequence is decided now.
    Decoded decode(std::span<const unsigned char> in, bool at_end) const;

  private:
    Decoded decode_escape(std::span<const unsigned char> in, bool at_end) const;
    Decoded decode_csi(std::span<const unsigned char> in, bool at_end) const;
    Decoded decode_ss3(std::span<const unsigned char> in, bool at_end) const;
    Decoded decode_character(std::span<const unsigned char> in, bool at_end) const;
    Decoded decode_extra(std::span<const unsigned char> in) const;

    bool utf8_;
    std::vector<std::pair<std::string, int>> extra_;
};

// Terminal-description capability names of keys, with their codes.
struct KeyCapability {
    const char *name;
    int code;
};
std::span<const KeyCapability> key_capabilities();

// Mouse regions.
void mouse_window_created(window *win);
void mouse_window_deleted(window *win);
void mouse_window_resized(window *win, int rows, int cols);
// Cells (y, x) to (y, x + count - 1) of win were written.
void mouse_cells_written(window *win, int y, int x, int count);
void mouse_rows_cleared(window *win, int from_row, int from_col);
void mouse_rows_shifted(window *win, int at_row, int n);
void mouse_window_touched(window *win);
void mouse_window_refreshed(window *win, int top, int left);
// The screen's size changed; windows may have shrunk with it.
void mouse_screen_resized(int rows, int cols);
bool mouse_tracking(const window *win);
// The key a report produces, or 0.
int mouse_key_for(const MouseReport &report);

// The terminal behind the curses wrappers.
const char *terminal_string(const char *capability);
bool terminal_flag(const char *capability);
// Writes after what curses has waiting, so the order on the terminal is the order of the calls.
void terminal_write(const std::string &bytes);
bool screen_open();
void apply_resize(); // reads the new size, resizes curses, updates LINES and COLS

// Output state restored at exit and on fatal signals.
enum RestorePart { restore_mouse, restore_palette, restore_alt_escape, restore_parts };
void set_restore_part(RestorePart part, const std::string &bytes);
void install_signal_handlers();
void restore_terminal_now(); // async-signal-safe

// Events and input.
void input_open(int tty_fd, bool utf8);
// With character given, a character above U+00FF is returned as its code point and *character set;
// without it such a character is passed over.
int read_key(window *win, bool *character = nullptr);
void push_key(int key);
void request_resize();
void request_hangup();
void flush_input();

// Mouse reporting and palette, applied again when the screen comes back.
void mouse_reporting_apply(bool screen_is_open);
void palette_restore();
void title_apply();

// Output plugins.
enum class Plugin { tty, sdl };
Plugin plugin();
void set_plugin(Plugin p);
const std::string &faketerm_font_file();

// The sdl plugin: its own window, an emulated terminal drawn from the font image. Curses keeps the
// screen as for a terminal that is never shown; each update draws what curses holds.
struct ScreenCell {
    wchar_t ch = L' ';
    short fg = -1, bg = -1; // colour numbers; -1 the default
    bool bold = false, reverse = false, underline = false;
    bool operator==(const ScreenCell &) const = default;
};
bool sdl_built();
void sdl_check_display();
bool sdl_open(int &rows, int &cols); // false with a message on the error stream
void sdl_close();
int sdl_input_fd(); // the key bytes the window's events turn into
void sdl_pump_events();
void sdl_size(int &rows, int &cols);
void sdl_present(const std::vector<ScreenCell> &cells, int rows, int cols, int cursor_row, int cursor_col);
void sdl_font_changed();
void sdl_sheet_changed();
void sdl_set_title(const std::string &title);
void sdl_set_palette16(const unsigned char (*palette)[3]);
// The window's pixels as drawn (4 bytes a pixel: red, green, blue, alpha).
bool sdl_read_pixels(std::vector<unsigned char> &rgba, int &width, int &height);

// Tiles: the windows' layers composed into the screen's, and sent by the plugin.
void tiles_cells_written(window *win, int y, int x, int count);
void tiles_window_refreshed(window *win, int top, int left, const std::vector<bool> &changed_rows);
void tiles_window_deleted(window *win);
void tiles_screen_resized(int rows, int cols);
void tiles_screen_cleared();
void tiles_before_update();
// The cursor's place once the update is written.
void tiles_after_update(int cursor_row, int cursor_col);
void tiles_screen_closed();
// Whether a window's cell has tile layers set.
bool tiles_in_window_cell(window *win, int y, int x);
// The terminal painted the cell's text again (over its tile): the next update sends the tile.
void tiles_cell_repainted(int row, int col);
void tty_graphics_resized();
void tty_graphics_closed();
// The layers wanted on a screen cell (empty: text), for a plugin that draws them itself.
const std::vector<int> &tiles_at(int row, int col);
bool tiles_drawn();        // a tile sheet is loaded and the plugin draws it
bool tiles_under_images(); // the tiles are images that text written over them destroys (sixel)

// The tty plugin's graphics (kitty placements or sixel), chosen by asking the terminal.
void tty_graphics_probe(int in_fd, int out_fd);
bool tty_graphics_available();
// Answers to the size questions that arrive with the keys.
void tty_graphics_answer(std::span<const unsigned char> answer);
// Whether curses writes the text of this cell in the coming update (so a sixel there is lost).
bool screen_cell_will_change(int row, int col);
// Writes straight to the terminal, after nothing curses holds.
void terminal_write_raw(const std::string &bytes);

} // namespace detail
} // namespace termweave
