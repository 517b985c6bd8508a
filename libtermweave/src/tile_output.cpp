// The tile sheet handed to the library, and each screen update's tiles sent to the plugin that
// draws them: the sdl window always, the terminal when it answered that it can show images.
#include "graphics.h"
#include "internal.h"

namespace termweave {

namespace detail {

// The tty plugin's side (tty_graphics.cpp) and the sdl plugin's (sdl.cpp).
void tty_graphics_sheet_changed();
void tty_graphics_send(const std::vector<TileOp> &ops, bool before_text);

namespace {

std::vector<Rgba> sheet;
std::vector<TileOp> pending_ops;
int cursor_rest_row = -1, cursor_rest_col = -1;
bool cursor_rested_on_tile = false;

bool plugin_draws_tiles() {
    return plugin() == Plugin::sdl || tty_graphics_available();
}

} // namespace

const std::vector<Rgba> &tile_sheet() {
    return sheet;
}

bool tiles_drawn() {
    return !sheet.empty() && plugin_draws_tiles();
}

void tiles_before_update() {
    if (!tiles_drawn() || plugin() != Plugin::tty)
        return;
    TileScreen &screen = tile_screen();
    for (int row = 0; row < screen.rows(); row++)
        for (int col = 0; col < screen.cols(); col++)
            if (screen.wanted(row, col) && screen_cell_will_change(row, col))
                screen.text_rewritten(row, col);
    pending_ops = screen.take_changes();
    tty_graphics_send(pending_ops, true);
}

void tiles_after_update(int cursor_row, int cursor_col) {
    // A terminal paints the text of the cell its cursor leaves again, over a sixel there: the
    // tile of the cell where the cursor rested goes out again once the cursor has moved on.
    TileScreen &screen = tile_screen();
    const bool moved = cursor_row != cursor_rest_row || cursor_col != cursor_rest_col;
    if (tiles_under_images() && moved && cursor_rested_on_tile &&
        screen.wanted(cursor_rest_row, cursor_rest_col))
        pending_ops.push_back(
            {cursor_rest_row, cursor_rest_col, screen.wanted_layers(cursor_rest_row, cursor_rest_col), true});
    cursor_rest_row = cursor_row;
    cursor_rest_col = cursor_col;
    cursor_rested_on_tile = screen.wanted(cursor_row, cursor_col);
    if (pending_ops.empty())
        return;
    tty_graphics_send(pending_ops, false);
    pending_ops.clear();
}

void tiles_screen_closed() {
    tty_graphics_closed();
}

} // namespace detail

bool set_tiles_tile_file(const char *path, int tile_height, int tile_width) {
    using namespace detail;
    sheet.clear();
    if (path && plugin_draws_tiles())
        sheet = load_tile_sheet(path, tile_height, tile_width);
    if (plugin() == Plugin::sdl)
        sdl_sheet_changed();
    else
        tty_graphics_sheet_changed();
    return path ? !sheet.empty() : true;
}

} // namespace termweave
