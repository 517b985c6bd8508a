// Mouse regions. Each window remembers which cells carry which keys; a refresh copies the rows it
// changed onto the screen's map, in the order windows reach the screen, so what a click hits is what
// the player sees there.
#include "internal.h"

#include <algorithm>

namespace termweave::detail {

namespace {

// Maps screen cells to the keys that mouse actions on them produce. wset_mouse_event sets a
// window's binding, mouse_cells_written stamps it on the cells being written, and
// mouse_window_refreshed copies changed rows to the screen map, where mouse_key_for looks up a
// report. A subwindow has no grid of its own: holder finds the top window whose grid and dirty
// marks it shares. The last functions switch the terminal's mouse reports on and off, keeping the
// wish while the screen is closed.
struct Screen {
    int rows = 0, cols = 0;
    std::vector<CellKeys> cells;
    int hovered = 0; // the hover key last produced, 0 when none
} screen;

// The pointers are not owned, so a window must be taken off with mouse_window_deleted before its
// memory goes.
std::vector<window *> &windows() {
    static std::vector<window *> list;
    return list;
}

// The window that holds the cells of win, and where win starts in it.
window *holder(window *win, int &dy, int &dx) {
    dy = dx = 0;
    // Offsets add up along the chain: a window at (2,3) inside one at (1,4) of the top window
    // gives dy 3 and dx 7.
    while (win->parent) {
        dy += win->parent_y;
        dx += win->parent_x;
        win = win->parent;
    }
    return win;
}

// Takes coordinates relative to win and returns null outside it. The second check covers a
// subwindow that reaches past its holder, for instance after the holder shrank.
CellKeys *cell(window *win, int y, int x) {
    if (y < 0 || x < 0 || y >= win->grid_rows || x >= win->grid_cols)
        return nullptr;
    int dy, dx;
    window *h = holder(win, dy, dx);
    y += dy;
    x += dx;
    if (y >= h->grid_rows || x >= h->grid_cols)
        return nullptr;
    return &h->grid[static_cast<std::size_t>(y * h->grid_cols + x)];
}

// The mark goes on the holder's row, so a change made through a subwindow is also seen when the
// parent is refreshed.
void mark_row(window *win, int y) {
    int dy, dx;
    window *h = holder(win, dy, dx);
    if (y >= 0 && y < win->grid_rows && y + dy < h->grid_rows)
        h->grid_dirty[static_cast<std::size_t>(y + dy)] = true;
}

void copy_row(window *win, int from, int to) {
    for (int x = 0; x < win->grid_cols; x++) {
        CellKeys *src = cell(win, from, x), *dst = cell(win, to, x);
        if (src && dst)
            *dst = *src;
    }
    mark_row(win, to);
}

void clear_row(window *win, int y, int from_col) {
    for (int x = std::max(from_col, 0); x < win->grid_cols; x++)
        if (CellKeys *c = cell(win, y, x))
            *c = CellKeys{};
    mark_row(win, y);
}

} // namespace

void mouse_window_created(window *win) {
    windows().push_back(win);
    mouse_window_resized(win, getmaxy(win), getmaxx(win));
}

// Leaves the screen map alone: keys this window put there stay until another refresh covers them
// or the map is cleared.
void mouse_window_deleted(window *win) {
    std::erase(windows(), win);
}

void mouse_window_resized(window *win, int rows, int cols) {
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    if (!win->parent) {
        // Copies the common top left part cell by cell, because the index depends on the width:
        // cell (1,2) is number 12 at width 10 but 22 at width 20. The old sizes must stay in win
        // until this is done.
        std::vector<CellKeys> grid(static_cast<std::size_t>(rows * cols));
        for (int y = 0; y < std::min(rows, win->grid_rows); y++)
            for (int x = 0; x < std::min(cols, win->grid_cols); x++)
                grid[static_cast<std::size_t>(y * cols + x)] =
                    win->grid[static_cast<std::size_t>(y * win->grid_cols + x)];
        win->grid = std::move(grid);
        win->grid_dirty.assign(static_cast<std::size_t>(rows), true);
    }
    win->grid_rows = rows;
    win->grid_cols = cols;
    mouse_window_touched(win);
}

// Also true without a binding once the shared grid has held keys, since plain text written there
// has to erase them.
bool mouse_tracking(const window *win) {
    const window *h = win;
    while (h->parent)
        h = h->parent;
    return win->binding_active || h->grid_has_keys;
}

void mouse_cells_written(window *win, int y, int x, int count) {
    // Without an active binding the cells get empty keys, so new text removes the region it
    // overwrites.
    const CellKeys keys = win->binding_active ? win->binding : CellKeys{};
    for (int i = 0; i < count; i++) {
        // Runs on to the next row at the window's right edge: at width 10, four cells from (2,8)
        // are (2,8), (2,9), (3,0) and (3,1). The minimum of 1 prevents division by zero.
        int row = y + (x + i) / std::max(win->grid_cols, 1);
        int col = (x + i) % std::max(win->grid_cols, 1);
        if (CellKeys *c = cell(win, row, col)) {
            *c = keys;
            mark_row(win, row);
        }
    }
    if (win->binding_active) {
        int dy, dx;
        holder(win, dy, dx)->grid_has_keys = true;
    }
}

// Only the first row starts at from_col; the rows below are cleared in full.
void mouse_rows_cleared(window *win, int from_row, int from_col) {
    for (int y = std::max(from_row, 0); y < win->grid_rows; y++)
        clear_row(win, y, y == from_row ? from_col : 0);
}

void mouse_rows_shifted(window *win, int at_row, int n) {
    if (at_row < 0 || at_row >= win->grid_rows || n == 0)
        return;
    int rows = win->grid_rows;
    if (n > 0) { // n blank rows come in at at_row
        // Goes from the bottom up so that a row is read before it is overwritten. With 5 rows,
        // at_row 1 and n 2, row 4 takes row 2, row 3 takes row 1, and rows 2 and 1 become blank.
        for (int y = rows - 1; y >= at_row; y--) {
            if (y - n >= at_row)
                copy_row(win, y - n, y);
            else
                clear_row(win, y, 0);
        }
    } else { // -n rows at at_row go away
        // Goes from the top down for the same reason; n is negative, so y - n lies below y. With 5
        // rows, at_row 1 and n -2, rows 1 and 2 take rows 3 and 4, and the last two become blank.
        for (int y = at_row; y < rows; y++) {
            if (y - n < rows)
                copy_row(win, y - n, y);
            else
                clear_row(win, y, 0);
        }
    }
}

void mouse_window_touched(window *win) {
    for (int y = 0; y < win->grid_rows; y++)
        mark_row(win, y);
}

void mouse_window_refreshed(window *win, int top, int left) {
    int dy, dx;
    window *h = holder(win, dy, dx);
    for (int y = 0; y < win->grid_rows && y + dy < h->grid_rows; y++) {
        auto row = static_cast<std::size_t>(y + dy);
        if (!h->grid_dirty[row])
            continue;
        // A subwindow shows part of the row; the parent's own refresh still owes the rest.
        if (win == h)
            h->grid_dirty[row] = false;
        int sy = top + y;
        if (sy < 0 || sy >= screen.rows)
            continue;
        for (int x = 0; x < win->grid_cols; x++) {
            int sx = left + x;
            // Empty cells are copied too, so a window hides the regions of whatever it covers.
            CellKeys *c = cell(win, y, x);
            if (c && sx >= 0 && sx < screen.cols)
                screen.cells[static_cast<std::size_t>(sy * screen.cols + sx)] = *c;
        }
    }
}

void mouse_screen_resized(int rows, int cols) {
    screen.rows = std::max(rows, 0);
    screen.cols = std::max(cols, 0);
    screen.cells.assign(static_cast<std::size_t>(screen.rows * screen.cols), CellKeys{});
    // The map is now empty. Resizing marks every row dirty, so each window's next refresh puts its
    // keys back.
    for (window *win : windows())
        mouse_window_resized(win, getmaxy(win), getmaxx(win));
}

int mouse_key_for(const MouseReport &report) {
    if (report.row < 0 || report.col < 0 || report.row >= screen.rows || report.col >= screen.cols)
        return 0;
    const CellKeys &keys = screen.cells[static_cast<std::size_t>(report.row * screen.cols + report.col)];
    if (report.motion) {
        int hover = keys[MOUSE_HOVER];
        // Hovering reports changes only: moving within cells of one hover key gives 0, and leaving
        // them for cells without one gives KEY_UNHOVER once.
        if (hover == screen.hovered)
            return 0;
        screen.hovered = hover;
        return hover ? hover : KEY_UNHOVER;
    }
    // Keys come from presses, not releases. The decoder's button is -1 when none is named, which
    // must not become an index.
    if (report.release || report.button < 0 || report.button > MOUSE_WHEEL_DOWN)
        return 0;
    return keys[static_cast<std::size_t>(report.button)];
}

} // namespace termweave::detail

namespace termweave {

int wset_mouse_event(WINDOW *win, int button, int key, int kind) {
    if (!win || button < MOUSE_LEFT || button > MOUSE_HOVER)
        return ERR;
    auto b = static_cast<std::size_t>(button);
    // A kind of ERR, or a key of 0, removes the binding for this button. Cells already written
    // keep their keys; only later writing uses the new binding.
    win->binding[b] = kind == ERR ? 0 : key;
    win->binding_active = std::any_of(win->binding.begin(), win->binding.end(), [](int k) { return k != 0; });
    return OK;
}

// Grids and screen map are emptied together, so they agree without marking rows dirty. Forgetting
// the hovered key means no KEY_UNHOVER follows for a region that is gone.
void termweave_clear_mouse_regions() {
    for (window *win : detail::windows()) {
        win->binding = {};
        win->binding_active = false;
        std::fill(win->grid.begin(), win->grid.end(), CellKeys{});
        win->grid_has_keys = false;
    }
    std::fill(detail::screen.cells.begin(), detail::screen.cells.end(), CellKeys{});
    detail::screen.hovered = 0;
}

} // namespace termweave

namespace termweave {

namespace {

bool mouse_wanted = false;
// Any motion (for hovering) in the extended form, which has no limit on the screen size.
constexpr const char *mouse_on = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr const char *mouse_off = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

} // namespace

void detail::mouse_reporting_apply(bool screen_is_open) {
    // If the mouse was never asked for, no reports were turned on and there is nothing to undo.
    if (!mouse_wanted)
        return;
    terminal_write(screen_is_open ? mouse_on : mouse_off);
    set_restore_part(restore_mouse, screen_is_open ? mouse_off : "");
}

void termweave_enable_mouse(bool on) {
    if (on == mouse_wanted)
        return;
    if (detail::screen_open()) {
        detail::terminal_write(on ? mouse_on : mouse_off);
        detail::set_restore_part(detail::restore_mouse, on ? mouse_off : "");
    }
    // With the screen closed only the wish is stored, and mouse_reporting_apply sends the sequence
    // once called for an open screen.
    mouse_wanted = on;
    detail::screen.hovered = 0;
}

} // namespace termweave
