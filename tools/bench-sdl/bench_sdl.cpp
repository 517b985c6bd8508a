// The sdl window redrawing one ordinary turn at 80x24 (the hero steps, a message, the status
// line), timed per turn, beside a bare SDL program blitting the same cells from the same font
// image and tile pictures. Runs in the offscreen video driver; needs no display.
#include "graphics.h"
#include "internal.h"
#include "tw.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The 21 map rows fill screen rows 1 to 21, between the message on row 0 and the status line on
// row 23, so map and text never share a row.
constexpr int rows = 24, cols = 80, map_top = 1, map_rows = 21, turns = 400;
constexpr int ground_tile = 14, hero_tile = 775; // the floor of a room, a human
using Clock = std::chrono::steady_clock;

// Resolves the running binary and climbs two directories, so a binary at X/bin/bench reads
// X/share/velmoor whatever the working directory is.
std::filesystem::path data_dir() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "share" / "velmoor";
}

// What changes from one turn to the next: the hero's square, the message line, the status line.
struct Turn {
    int hero_col;
    std::string message, status;
};

// Depends on t alone, so the window run, the bare SDL run and the cell count in main all see the
// same sequence of turns.
Turn turn_at(int t) {
    static const char *messages[] = {"You hit the cave rat.", "The cave rat bites!", "You miss the cave rat.",
                                     "You hear a door open."};
    // Room for 80 columns and the terminating zero; snprintf would cut a longer line instead of
    // overrunning it.
    char status[81];
    std::snprintf(status, sizeof status, "Aldric the Wanderer  St:16 Dx:14  HP:%2d(20)  Pw:5(5)  T:%d",
                  12 + t % 8, 1000 + t);
    // The hero walks columns 1 to 78 and never touches the edges: t = 77 gives 78, and t = 78
    // wraps to 1. Successive turns therefore always differ in column.
    return {1 + t % (cols - 2), messages[t % 4], status};
}

// The cells a turn changes, counted as the window sees them.
int changed_cells(const Turn &before, const Turn &now) {
    // Both strings are copies padded with blanks to 80, so a shorter message also counts the cells
    // it has to erase. From turn 0 to turn 1 the messages differ in 20 cells and the status in 2
    // (one HP digit, one T digit); with the hero's 2 squares that makes 24.
    auto differ = [](std::string a, std::string b) {
        a.resize(cols, ' ');
        b.resize(cols, ' ');
        int n = 0;
        for (int i = 0; i < cols; i++)
            n += a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)];
        return n;
    };
    return (before.hero_col != now.hero_col ? 2 : 0) + differ(before.message, now.message) +
           differ(before.status, now.status);
}

struct Figures {
    double p50, p99;
};

// Sorts its own copy and needs at least one sample. With 400 turns it picks indexes 200 and 396,
// so three samples rank above the p99.
Figures percentiles(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Clearing to the end of the line removes the tail of a longer previous text.
void draw_text_line(int row, const std::string &text) {
    mvaddstr(row, 0, text.c_str());
    clrtoeol();
}

// The ground goes down before the hero, the same bottom-to-top order check_hero_drawn composes.
// The character is added last because waddch moves the cursor on to the next cell.
void set_hero(WINDOW *map, int row, int col, bool here) {
    wmove(map, row, col);
    wset_tiles_tile(map, ground_tile);
    if (here)
        wset_tiles_tile(map, hero_tile);
    waddch(map, here ? '@' : '.');
}

// The window opens at its default size; it is made 80x24 as a user would resize it.
void fit_window() {
    // SDL numbers windows from 1, so this finds the first one created in the process; time_window
    // must therefore run before time_floor opens its own.
    SDL_Window *window = SDL_GetWindowFromID(1);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // The pixel size of one cell, times the wanted count: a window 1056 pixels wide with 132
    // columns has 8-pixel cells and is set to 640.
    SDL_SetWindowSize(window, w / COLS * cols, h / LINES * rows);
    // The new size reaches LINES and COLS through input handling, so getch is called for that and
    // its key is dropped. Twenty waits of at most 100 ms bound the loop to about two seconds.
    timeout(100);
    for (int i = 0; i < 20 && (LINES != rows || COLS != cols); i++)
        getch();
    if (LINES != rows || COLS != cols) {
        endwin();
        std::fprintf(stderr, "bench-sdl: the window stays %dx%d\n", COLS, LINES);
        std::exit(1);
    }
}

// A timing of turns that drew nothing would flatter the window: the last turn's hero must show.
void check_hero_drawn(const std::filesystem::path &data, int row, int col) {
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    const auto sheet = termweave::detail::load_tile_sheet(data / "gfx16.dv4ct", 16, 16);
    if (!termweave::detail::sdl_read_pixels(pixels, width, height)) {
        endwin();
        std::fprintf(stderr, "bench-sdl: the window's pixels cannot be read\n");
        std::exit(1);
    }
    // The cell size comes from the pixels actually read, not from the font, so the expected
    // picture is composed at the size the window uses.
    const int cw = width / cols, ch = height / rows;
    const int layers[] = {ground_tile, hero_tile};
    const auto want = termweave::detail::composite_layers(sheet, layers, cw, ch);
    // Compares red, green and blue exactly and leaves alpha out. After turn 400 the hero is at row
    // 11, column 11; with 8x14 cells in a 640-pixel-wide window its first pixel is x 88, y 154, at
    // byte (154 * 640 + 88) * 4 = 394592.
    for (int y = 0; y < ch; y++)
        for (int x = 0; x < cw; x++)
            for (int c = 0; c < 3; c++)
                if (pixels[static_cast<std::size_t>((((row * ch + y) * width) + col * cw + x) * 4 + c)] !=
                    want.pixels[static_cast<std::size_t>((y * cw + x) * 4 + c)]) {
                    endwin();
                    std::fprintf(stderr, "bench-sdl: the hero is not where the last turn put it\n");
                    std::exit(1);
                }
}

std::vector<double> time_window(const std::filesystem::path &data) {
    char name[] = "bench-sdl", option[] = "--interface", plugin[] = "sdl";
    char *argv[] = {name, option, plugin, nullptr};
    int argc = 3;
    initialize_termweave(&argc, argv);
    if (!initscr())
        std::exit(1);
    set_faketerm_font_file((data / "font14.png").c_str());
    fit_window();
    start_color();
    if (!set_tiles_tile_file((data / "gfx16.dv4ct").c_str(), 16, 16)) {
        std::fprintf(stderr, "bench-sdl: cannot read %s\n", (data / "gfx16.dv4ct").c_str());
        std::exit(1);
    }
    WINDOW *map = newwin(map_rows, cols, map_top, 0);
    wset_tiles_region(map, map_rows, cols);
    const int hero_row = map_rows / 2;
    Turn previous = turn_at(0);
    // The whole map is drawn once before any timing, so the timed turns carry only their own
    // changes.
    for (int r = 0; r < map_rows; r++)
        for (int c = 0; c < cols; c++)
            set_hero(map, r, c, r == hero_row && c == previous.hero_col);
    draw_text_line(0, previous.message);
    draw_text_line(rows - 1, previous.status);
    // stdscr covers the map's rows too, so it is shown first and the map on top of it; the other
    // way round its blanks could hide the map.
    refresh();
    wrefresh(map);
    std::vector<double> us;
    for (int t = 1; t <= turns; t++) {
        // Built before the clock starts, so formatting the texts is not timed.
        Turn now = turn_at(t);
        const Clock::time_point start = Clock::now();
        set_hero(map, hero_row, previous.hero_col, false);
        set_hero(map, hero_row, now.hero_col, true);
        // Both windows are only staged here and below, so doupdate makes one screen update per
        // turn rather than two.
        wnoutrefresh(map);
        draw_text_line(0, now.message);
        draw_text_line(rows - 1, now.status);
        wnoutrefresh(stdscr);
        doupdate();
        us.push_back(since(start));
        previous = now;
    }
    // Must come before endwin, while the window still has pixels to read. Adding map_top turns the
    // map's own row into a screen row.
    check_hero_drawn(data, map_top + hero_row, previous.hero_col);
    wdelete_tiles_region(map);
    delwin(map);
    endwin();
    return us;
}

// The floor: its own window, the same renderer kind, and per turn exactly the blits of the
// changed cells (background fill and tinted glyph for text, one picture for a tile).
std::vector<double> time_floor(const std::filesystem::path &data) {
    SDL_Window *window = SDL_CreateWindow("floor", 0, 0, cols * 8, rows * 14, 0);
    SDL_Renderer *renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    SDL_Surface *surface = IMG_Load((data / "font14.png").c_str());
    if (!renderer || !surface) {
        std::fprintf(stderr, "bench-sdl: floor: %s\n", SDL_GetError());
        std::exit(1);
    }
    // Glyphs per row follow from the image width: 128 pixels would give 16.
    const int gw = 8, gh = 14, per_row = surface->w / gw;
    SDL_Texture *font = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    // Blending lets the black fill drawn under each glyph show through its transparent pixels.
    SDL_SetTextureBlendMode(font, SDL_BLENDMODE_BLEND);
    const auto sheet = termweave::detail::load_tile_sheet(data / "gfx16.dv4ct", 16, 16);
    // Composes a tile stack into a texture ahead of the loop, so a timed turn pays only for the
    // copy. The pitch is 4 bytes a pixel.
    auto picture = [&](std::vector<int> layers) {
        auto cell = termweave::detail::composite_layers(sheet, layers, gw, gh);
        SDL_Texture *t =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, gw, gh);
        SDL_UpdateTexture(t, nullptr, cell.pixels.data(), gw * 4);
        return t;
    };
    SDL_Texture *ground = picture({ground_tile}), *hero = picture({ground_tile, hero_tile});
    // Keeps the picture from turn to turn, which lets a turn redraw only its changed cells; the
    // window's own back buffer need not survive a present.
    SDL_Texture *target =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, cols * gw, rows * gh);
    std::vector<double> us;
    Turn previous = turn_at(0);
    for (int t = 1; t <= turns; t++) {
        Turn now = turn_at(t);
        // Takes off the hero's two squares, which are drawn as pictures below. The hero moves
        // every turn, so the 2 is always in the count.
        const int text_cells = changed_cells(previous, now) - 2;
        const Clock::time_point start = Clock::now();
        SDL_SetRenderTarget(renderer, target);
        SDL_Rect from{previous.hero_col * gw, (map_top + map_rows / 2) * gh, gw, gh};
        SDL_Rect to{now.hero_col * gw, from.y, gw, gh};
        SDL_RenderCopy(renderer, ground, nullptr, &from);
        SDL_RenderCopy(renderer, hero, nullptr, &to);
        for (int i = 0; i < text_cells; i++) {
            // Only the number of blits matters, not the real positions: the first 80 cells go to
            // row 0 and the rest to the bottom row, so i = 85 lands in column 5 of row 23.
            SDL_Rect cell{i % cols * gw, (i < cols ? 0 : rows - 1) * gh, gw, gh};
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderFillRect(renderer, &cell);
            // Cycles through glyphs 33 to 96. With 16 glyphs a row, glyph 33 is column 1 of row 2,
            // at pixel 8, 28.
            const int glyph = 33 + i % 64;
            SDL_Rect src{glyph % per_row * gw, glyph / per_row * gh, gw, gh};
            SDL_SetTextureColorMod(font, 170, 170, 170);
            SDL_RenderCopy(renderer, font, &src, &cell);
        }
        // Back to the window itself, which then gets the whole kept picture in one copy.
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, target, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        us.push_back(since(start));
        previous = now;
    }
    // Destroying the renderer also frees the textures made from it.
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return us;
}

} // namespace

int main() {
    // Has to be set before SDL starts its video; the last argument replaces a value already in the
    // environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::filesystem::path data = data_dir();
    int cells = 0;
    for (int t = 1; t <= turns; t++)
        cells += changed_cells(turn_at(t - 1), turn_at(t));
    const Figures window = percentiles(time_window(data));
    const Figures floor = percentiles(time_floor(data));
    std::printf("sdl window, one turn at %dx%d (%d turns, %.0f changed cells a turn, goal p50 < 2000 us)\n",
                cols, rows, turns, static_cast<double>(cells) / turns);
    std::printf("  %-28s %10s %10s\n", "", "p50 us", "p99 us");
    std::printf("  %-28s %10.1f %10.1f\n", "sdl plugin", window.p50, window.p99);
    std::printf("  %-28s %10.1f %10.1f\n", "floor: bare SDL blits", floor.p50, floor.p99);
    std::printf("  %-28s %10.2f %10.2f\n", "ratio", window.p50 / floor.p50, window.p99 / floor.p99);
    return 0;
}
