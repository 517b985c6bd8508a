// Tile regions: each window's layers per tile, composed into the screen's cells as windows are
// refreshed (a window refreshed over the map hides the tiles under it; the map refreshed again
// brings them back), and handed to the plugin that draws them.
#include "graphics.h"
#include "internal.h"

#include <algorithm>

namespace termweave {

namespace detail {

namespace {

// Keeps a grid of layer stacks for each window with a tile region and maps it onto the screen's
// cells. wset_tiles_tile adds to the stack under the window's cursor, while tiles_cells_written
// marks stacks as closed so that the next tile starts afresh. These calls change only the window;
// tiles_window_refreshed is what copies stacks into the shared screen state, from which an update
// takes its changes.
constexpr std::size_t max_layers = 16; // a cell drawn again and again keeps only its top layers

std::vector<window *> regions; // windows with a tile region
TileScreen screen;
const std::vector<int> no_layers;

// Walks up the parent chain; a window counts as within itself.
bool is_within(const window *inner, const window *outer) {
    for (const window *w = inner; w; w = w->parent)
        if (w == outer)
            return true;
    return false;
}

// Scales a window cell to the region's grid, so several cells can share one stack: with 10 tile
// columns in a window 80 wide, x 17 gives 17 * 10 / 80 = 2. The pointer goes into win->tiles,
// which lets callers subtract data() to get the index for tile_closed. It is valid only until the
// region is set again or deleted.
std::vector<int> *layers_at(window *win, int y, int x) {
    if (win->tiles.empty() || getmaxy(win) <= 0 || getmaxx(win) <= 0)
        return nullptr;
    int ty = y * win->tile_rows / getmaxy(win), tx = x * win->tile_cols / getmaxx(win);
    if (ty < 0 || tx < 0 || ty >= win->tile_rows || tx >= win->tile_cols)
        return nullptr;
    return &win->tiles[static_cast<std::size_t>(ty * win->tile_cols + tx)];
}

// The region that shows on a screen cell when `win` is refreshed, or null.
window *region_showing(const window *win, int row, int col) {
    // Only regions of the refreshed window and its descendants count. Where two overlap, the one
    // registered first wins.
    for (window *r : regions) {
        if (!is_within(r, win))
            continue;
        int top = getbegy(r), left = getbegx(r);
        if (row >= top && col >= left && row < top + getmaxy(r) && col < left + getmaxx(r))
            return r;
    }
    return nullptr;
}

void compose(window *win, int top, int left, const std::vector<bool> &changed_rows) {
    const int rows = static_cast<int>(changed_rows.size()), cols = getmaxx(win);
    // Only the part on the screen is visited, but changed_rows counts from the window's own top:
    // with top -2, screen row 0 uses entry 2.
    for (int row = std::max(top, 0); row < std::min(top + rows, screen.rows()); row++) {
        if (!changed_rows[static_cast<std::size_t>(row - top)])
            continue;
        for (int col = std::max(left, 0); col < std::min(left + cols, screen.cols()); col++) {
            window *r = region_showing(win, row, col);
            const std::vector<int> *layers = r ? layers_at(r, row - getbegy(r), col - getbegx(r)) : nullptr;
            // A cell without layers clears its want, which is how a plain window refreshed over a
            // map hides the tiles there.
            if (layers && !layers->empty())
                screen.want(row, col, *layers);
            else
                screen.want_none(row, col);
        }
    }
}

} // namespace

void tiles_cells_written(window *win, int y, int x, int count) {
    if (!win || win->tiles.empty())
        return;
    const int cols = std::max(getmaxx(win), 1);
    for (int i = 0; i < count; i++) {
        // The run wraps at the window's right edge: in 80 columns, starting at x 78, the fourth
        // cell (i 3) lands in the next row at column 1.
        int cy = y + (x + i) / cols, cx = (x + i) % cols;
        // The stack is only marked here. Its layers stay until wset_tiles_tile puts a new tile
        // there.
        if (std::vector<int> *layers = layers_at(win, cy, cx))
            win->tile_closed[static_cast<std::size_t>(layers - win->tiles.data())] = true;
    }
}

void tiles_window_refreshed(window *win, int top, int left, const std::vector<bool> &changed_rows) {
    if (win)
        compose(win, top, left, changed_rows);
}

// Must run before the window is freed, since region_showing follows every pointer in the list.
// Deleting just the region uses it too.
void tiles_window_deleted(window *win) {
    std::erase(regions, win);
}

void tiles_screen_resized(int rows, int cols) {
    // An unchanged size must stop here, because resize would throw away the wanted tiles.
    if (rows == screen.rows() && cols == screen.cols())
        return;
    const bool first = screen.rows() == 0;
    screen.resize(rows, cols);
    if (!first) // the start-up probe measured the cells already
        tty_graphics_resized();
}

bool tiles_in_window_cell(window *win, int y, int x) {
    const std::vector<int> *layers = win ? layers_at(win, y, x) : nullptr;
    return layers && !layers->empty();
}

void tiles_cell_repainted(int row, int col) {
    screen.text_rewritten(row, col);
}

void tiles_screen_cleared() {
    screen.forget_shown();
}

const std::vector<int> &tiles_at(int row, int col) {
    return screen.wanted(row, col) ? screen.wanted_layers(row, col) : no_layers;
}

TileScreen &tile_screen() {
    return screen;
}

} // namespace detail

int wset_tiles_region(WINDOW *win, int rows, int cols) {
    if (!win || rows <= 0 || cols <= 0)
        return ERR;
    win->tile_rows = rows;
    win->tile_cols = cols;
    // Setting a region again drops its old tiles, but the window stays in the list once.
    win->tiles.assign(static_cast<std::size_t>(rows * cols), {});
    win->tile_closed.assign(win->tiles.size(), false);
    if (std::find(detail::regions.begin(), detail::regions.end(), win) == detail::regions.end())
        detail::regions.push_back(win);
    return OK;
}

int wdelete_tiles_region(WINDOW *win) {
    if (!win)
        return ERR;
    win->tile_rows = win->tile_cols = 0;
    win->tiles.clear();
    win->tile_closed.clear();
    detail::tiles_window_deleted(win);
    return OK;
}

int wset_tiles_tile(WINDOW *win, int tile) {
    if (!win)
        return ERR;
    std::vector<int> *layers = detail::layers_at(win, getcury(win), getcurx(win));
    if (!layers)
        return ERR;
    auto index = static_cast<std::size_t>(layers - win->tiles.data());
    // The first tile after text replaces the old stack; further tiles without text between them go
    // on top of it.
    if (win->tile_closed[index]) {
        layers->clear();
        win->tile_closed[index] = false;
    }
    // A 17th layer pushes out the bottom one.
    if (layers->size() >= detail::max_layers)
        layers->erase(layers->begin());
    layers->push_back(tile);
    return OK;
}

void get_tile_dimensions(int rows, int cols, int *height, int *width) {
    if (height)
        *height = rows;
    if (width)
        *width = cols;
}

} // namespace termweave
