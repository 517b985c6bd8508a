// The library's command-line options, the window title, and the tile and font state that a
// character terminal keeps without drawing it.
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace termweave {

namespace {

// Takes the interface option out of the command line, sends the window title to terminals that can
// show one, and keeps font and tile settings that nothing here draws. The title is stored first
// and sent by title_apply only while the screen is open, so it can be set early and applied later.
// Tile layers belong to the window and exist between wset_tiles_region and wdelete_tiles_region.
std::string title;
std::string font_file;
std::string tile_file;
int tile_height = 0, tile_width = 0;
constexpr std::size_t max_layers = 16; // a cell drawn again and again keeps only its top layers

// TERM is compared by prefix, so "tmux-256color" counts as "tmux".
bool terminal_has_title() {
    if (detail::terminal_flag("XT"))
        return true;
    const char *term = std::getenv("TERM");
    if (!term)
        return false;
    for (const char *prefix : {"xterm", "screen", "tmux", "rxvt"})
        if (std::strncmp(term, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

// The message is a printf format whose one %s takes value. Callers rely on this not returning.
[[noreturn]] void usage_error(const char *message, const char *value) {
    std::fprintf(stderr, message, value);
    std::fputc('\n', stderr);
    std::exit(1);
}

} // namespace

void initialize_termweave(int *argc, char **argv) {
    if (!argc || !argv)
        return;
    std::string plugin = "tty";
    // Kept arguments are moved down in place; out never passes i, so nothing unread is
    // overwritten. From "prog --interface tty -x" remain "prog -x" and a count of 2.
    int out = 1;
    int i = 1;
    for (; i < *argc; i++) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            break;
        if (std::strcmp(arg, "--interface") == 0) {
            if (i + 1 >= *argc)
                usage_error("%s needs a plugin name", arg);
            plugin = argv[++i];
        } else if (std::strncmp(arg, "--interface=", 12) == 0) {
            plugin = arg + 12;
        } else {
            argv[out++] = argv[i];
        }
    }
    // Copies "--" and all that follows unchanged, so an --interface after it is left for the
    // program.
    for (; i < *argc; i++)
        argv[out++] = argv[i];
    argv[out] = nullptr;
    *argc = out;
    if (plugin != "tty")
        usage_error("Unknown interface plugin '%s'; available: tty", plugin.c_str());
}

void detail::title_apply() {
    if (title.empty() || !screen_open())
        return;
    // The terminal's own status line strings come first; the xterm sequence is used only when
    // either is absent.
    const char *to_status = terminal_string("tsl");
    const char *from_status = terminal_string("fsl");
    if (to_status && from_status)
        terminal_write(std::string(to_status) + title + from_status);
    else if (terminal_has_title())
        terminal_write("\x1b]2;" + title + "\x07");
}

void termweave_set_title(const char *text) {
    title = text ? text : "";
    // Control characters would end the title sequence early.
    std::replace_if(
        title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }, ' ');
    detail::title_apply();
}

void set_faketerm_font_file(const char *path) {
    font_file = path ? path : "";
}

bool set_tiles_tile_file(const char *path, int height, int width) {
    tile_file = path ? path : "";
    tile_height = path ? height : 0;
    tile_width = path ? width : 0;
    return !path; // tiles off is always possible; images are not drawn on a character terminal
}

void get_tile_dimensions(int rows, int cols, int *height, int *width) {
    if (height)
        *height = rows;
    if (width)
        *width = cols;
}

int wset_tiles_region(WINDOW *win, int rows, int cols) {
    if (!win || rows <= 0 || cols <= 0)
        return ERR;
    win->tile_rows = rows;
    win->tile_cols = cols;
    // Setting a region again drops the tiles it held.
    win->tiles.assign(static_cast<std::size_t>(rows * cols), {});
    return OK;
}

int wdelete_tiles_region(WINDOW *win) {
    if (!win)
        return ERR;
    win->tile_rows = win->tile_cols = 0;
    win->tiles.clear();
    return OK;
}

int wset_tiles_tile(WINDOW *win, int tile) {
    if (!win || win->tiles.empty())
        return ERR;
    // Scales the cursor to the tile grid, multiplying first because the division drops fractions:
    // row 5 of 24 with 12 tile rows gives 5 * 12 / 24 = 2.
    int y = getcury(win) * win->tile_rows / std::max(getmaxy(win), 1);
    int x = getcurx(win) * win->tile_cols / std::max(getmaxx(win), 1);
    if (y < 0 || x < 0 || y >= win->tile_rows || x >= win->tile_cols)
        return ERR;
    std::vector<int> &layers = win->tiles[static_cast<std::size_t>(y * win->tile_cols + x)];
    // The oldest layer is first, so a 17th tile pushes out the bottom one.
    if (layers.size() >= max_layers)
        layers.erase(layers.begin());
    layers.push_back(tile);
    return OK;
}

} // namespace termweave
