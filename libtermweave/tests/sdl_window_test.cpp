// The sdl plugin in the offscreen video driver: the cells it draws compared pixel by pixel with
// what the font source and the tile set say each cell shows, and the window's events read back
// as the key codes a terminal would give.
#include "font_hex.h"
#include "graphics.h"
#include "internal.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using termweave::detail::Rgba;

// Without the variable the path is the relative "share/velmoor", looked up from the working
// directory.
std::filesystem::path data_dir() {
    const char *dir = std::getenv("VELMOOR_BUILD_DIR");
    return std::filesystem::path(dir ? dir : "") / "share" / "velmoor";
}

// Alpha is left out, as the comparisons are about visible colour only.
struct Colour {
    uint8_t r, g, b;
    bool operator==(const Colour &) const = default;
};
// The normal colours use 170 for a lit channel. Yellow is the bright one, colour 11 in the
// palette, with 85 in the channel that is otherwise dark.
constexpr Colour black{0, 0, 0}, gray{170, 170, 170}, red{170, 0, 0}, blue{0, 0, 170}, yellow{255, 255, 85};

// The window is opened once for the suite and its screen, attributes and input settings carry over
// from test to test. Tests that draw therefore start with erase(). The font and the pixel buffer
// belong to the fixture object and are fresh for each test.
class SdlWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // SDL reads this variable when its video part starts, so it has to be set before
        // initscr().
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // argv needs writable strings, hence arrays and not literals.
        char name[] = "sdl_window_test", option[] = "--interface", plugin[] = "sdl";
        char *argv[] = {name, option, plugin, nullptr};
        int argc = 3;
        initialize_termweave(&argc, argv);
        // The library takes its own option and the option's value out of the arguments: 3 becomes
        // 1, the program name.
        ASSERT_EQ(argc, 1);
        ASSERT_NE(initscr(), nullptr);
        set_faketerm_font_file((data_dir() / "font14.png").c_str());
        start_color();
        raw();
        noecho();
        keypad(stdscr, true);
    }

    // The pixels of the window as drawn.
    void snapshot() { ASSERT_TRUE(termweave::detail::sdl_read_pixels(pixels_, width_, height_)); }
    // Reads the last snapshot(), so that has to come first. Pixels are stored row by row, four
    // bytes each: in a window 640 wide, x = 3 and y = 2 is at (2 * 640 + 3) * 4 = 5132.
    Colour at(int x, int y) const {
        const unsigned char *p = &pixels_[static_cast<std::size_t>((y * width_ + x) * 4)];
        return {p[0], p[1], p[2]};
    }
    // The pixels of a text cell that differ from the glyph in fg over bg.
    int text_cell_errors(int row, int col, char32_t ch, Colour fg, Colour bg, bool bold = false,
                         bool underline = false) const {
        int errors = 0;
        for (int y = 0; y < font_.height; y++)
            for (int x = 0; x < fonthex::glyph_width; x++) {
                // Bold is the glyph laid over itself one pixel to the right, so a pixel is also
                // lit when its left neighbour is. At x = 0 this asks the font for column -1,
                // outside the glyph. Underline fills the cell's bottom row.
                bool ink = font_.pixel(ch, x, y) || (bold && font_.pixel(ch, x - 1, y)) ||
                           (underline && y == font_.height - 1);
                // A mismatch adds 1, so the result is a count of wrong pixels and 0 is an exact
                // match.
                errors += !(at(col * fonthex::glyph_width + x, row * font_.height + y) == (ink ? fg : bg));
            }
        return errors;
    }

    // The expected glyphs come from the font source and the window draws from the built PNG, so a
    // slip in the conversion between them shows up as wrong pixels.
    fonthex::Font font_ = read_source_font();
    std::vector<unsigned char> pixels_;
    int width_ = 0, height_ = 0;

  private:
    // Static because it runs while the members are still being initialised. It returns a value,
    // which rules out ASSERT and leaves EXPECT to report a font that cannot be read.
    static fonthex::Font read_source_font() {
        std::string error;
        fonthex::Font f = fonthex::read_font(FONT_SOURCE, error);
        EXPECT_EQ(error, "");
        return f;
    }
};

TEST_F(SdlWindow, TextCellsAreTheFontsGlyphsInTheirColours) {
    init_pair(1, COLOR_RED, COLOR_BLUE);
    init_pair(2, 11, COLOR_BLACK);
    erase();
    mvaddstr(0, 0, "Hi");
    attrset(COLOR_PAIR(1));
    mvaddstr(1, 0, "@");
    attrset(COLOR_PAIR(2) | A_BOLD);
    mvaddstr(1, 1, "k");
    // attrset() replaces all attributes, so the colour pair and bold of the cell before are gone.
    // Reverse therefore swaps the default gray on black.
    attrset(A_REVERSE);
    mvaddstr(1, 2, "R");
    attrset(A_UNDERLINE);
    mvaddstr(1, 3, "u");
    attrset(A_NORMAL);
    mvwadd_wch(stdscr, 2, 0, WACS_ULCORNER);
    mvwadd_wch(stdscr, 2, 1, WACS_HLINE);
    refresh();
    snapshot();
    // The third row is a cell nothing was written to; it must be plain background.
    struct Cell {
        int row, col;
        char32_t ch;
        Colour fg, bg;
        bool bold = false, underline = false;
    } cells[] = {
        {0, 0, U'H', gray, black},
        {0, 1, U'i', gray, black},
        {0, 2, U' ', gray, black},
        {1, 0, U'@', red, blue},
        {1, 1, U'k', yellow, black, true},
        {1, 2, U'R', black, gray},
        {1, 3, U'u', gray, black, false, true},
        {2, 0, U'\u250c', gray, black},
        {2, 1, U'\u2500', gray, black},
    };
    for (const Cell &c : cells)
        EXPECT_EQ(text_cell_errors(c.row, c.col, c.ch, c.fg, c.bg, c.bold, c.underline), 0)
            << "cell " << c.row << "," << c.col;
}

TEST_F(SdlWindow, TheMapRegionShowsTheTilesAndTextOverItHidesThem) {
    ASSERT_TRUE(set_tiles_tile_file((data_dir() / "gfx16.dv4ct").c_str(), 16, 16));
    // The test loads the sheet for itself, to build the expected pictures apart from the window's
    // drawing.
    const std::vector<Rgba> sheet = termweave::detail::load_tile_sheet(data_dir() / "gfx16.dv4ct", 16, 16);
    ASSERT_FALSE(sheet.empty());
    erase();
    refresh();
    // Two rows of three cells, with the top left at row 4, column 2 of the screen.
    WINDOW *map = newwin(2, 3, 4, 2);
    wset_tiles_region(map, 2, 3);
    const std::vector<std::vector<int>> layers = {{19}, {19, 600}, {2}, {19, 120}, {20}, {19, 515}};
    for (int i = 0; i < 6; i++) {
        wmove(map, i / 3, i % 3);
        // The layers go in from bottom to top and before the blank, because waddch() moves the
        // cursor on to the next cell.
        for (int t : layers[static_cast<std::size_t>(i)])
            wset_tiles_tile(map, t);
        waddch(map, ' ');
    }
    wrefresh(map);
    // Row 5, column 4 is map cell 5: 4 + 5 / 3 = 5 and 2 + 5 % 3 = 4.
    WINDOW *popup = newwin(1, 1, 5, 4); // over the map's last cell
    waddstr(popup, "X");
    wrefresh(popup);
    snapshot();
    const int gw = fonthex::glyph_width, gh = font_.height;
    // Stops at five because the sixth cell is under the popup and is checked separately.
    for (int i = 0; i < 5; i++) {
        int row = 4 + i / 3, col = 2 + i % 3;
        // The layers over each other, each scaled to the cell: the same picture a terminal gets.
        Rgba want = termweave::detail::composite_layers(sheet, layers[static_cast<std::size_t>(i)], gw, gh);
        int errors = 0;
        for (int y = 0; y < gh; y++)
            for (int x = 0; x < gw; x++) {
                const uint8_t *p = &want.pixels[static_cast<std::size_t>((y * gw + x) * 4)];
                errors += !(at(col * gw + x, row * gh + y) == Colour{p[0], p[1], p[2]});
            }
        EXPECT_EQ(errors, 0) << "tile cell " << i;
        // Matching the composite is not enough if that were black too, so the cell must also
        // differ from an empty one.
        EXPECT_NE(text_cell_errors(row, col, U' ', gray, black), 0) << "tile cell " << i << " is drawn";
    }
    EXPECT_EQ(text_cell_errors(5, 4, U'X', gray, black), 0) << "the text window hides the tile";
    delwin(popup);
    // The map's contents have not changed since its last refresh, so touchwin() marks it all as
    // changed to get the covered cell drawn again.
    touchwin(map);
    wrefresh(map);
    snapshot();
    EXPECT_NE(text_cell_errors(5, 4, U'X', gray, black), 0) << "the tile comes back";
    // The region and the tile file are given up because the library's state outlives this test.
    // The region goes first, as its call still needs the window.
    wdelete_tiles_region(map);
    delwin(map);
    set_tiles_tile_file(nullptr, 0, 0);
}

// The event is zeroed so that fields not set here hold no leftovers. SDL copies it into its queue,
// so a local variable will do.
void push_key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void push_text(const char *text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event holds the text in a fixed array; snprintf() cuts longer text and always terminates
    // it.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
}

int next_key() {
    // The timeout stays in force between calls and one test sets it to 0, so it is set anew each
    // time. An event that gives no key yields ERR after a second and does not hang the test.
    timeout(1000);
    return getch();
}

TEST_F(SdlWindow, KeysGiveTheTerminalsKeyCodes) {
    // Where a text event follows, the pair must still give one key: Return arrives as key and "\r"
    // but is a single 13, and Alt-x must not be followed by a plain 'x'.
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        const char *text; // the text event that follows, as SDL sends it
        int key;
    } cases[] = {
        {SDLK_UP, KMOD_NONE, nullptr, KEY_UP},
        {SDLK_LEFT, KMOD_LSHIFT, nullptr, KEY_LEFT | KEY_SHIFT},
        {SDLK_RIGHT, KMOD_LCTRL, nullptr, KEY_RIGHT | KEY_CTRL},
        {SDLK_HOME, KMOD_NONE, nullptr, KEY_HOME},
        {SDLK_PAGEDOWN, KMOD_NONE, nullptr, KEY_NPAGE},
        {SDLK_DELETE, KMOD_NONE, nullptr, KEY_DC},
        {SDLK_F1, KMOD_NONE, nullptr, KEY_F(1)},
        {SDLK_F5, KMOD_NONE, nullptr, KEY_F(5)},
        {SDLK_F12, KMOD_LSHIFT, nullptr, KEY_F(12) | KEY_SHIFT},
        {SDLK_KP_5, KMOD_NONE, nullptr, KEY_B2},
        {SDLK_KP_7, KMOD_NONE, nullptr, KEY_A1},
        {SDLK_KP_ENTER, KMOD_NONE, nullptr, KEY_ENTER},
        {SDLK_RETURN, KMOD_NONE, "\r", 13},
        {SDLK_BACKSPACE, KMOD_NONE, nullptr, KEY_BACKSPACE},
        {SDLK_TAB, KMOD_LSHIFT, nullptr, KEY_BTAB},
        {SDLK_a, KMOD_NONE, "a", 'a'},
        {SDLK_a, KMOD_LSHIFT, "A", 'A'},
        {SDLK_a, KMOD_LCTRL, nullptr, 1},
        {SDLK_x, KMOD_LALT, "x", KEY_ALT('x')},
        {SDLK_PERIOD, KMOD_NONE, ".", '.'},
    };
    for (const Case &c : cases) {
        push_key(c.sym, c.mod);
        if (c.text)
            push_text(c.text);
        // One key is read per case, so a surplus key would surface as the wrong answer of the next
        // case.
        EXPECT_EQ(next_key(), c.key) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    }
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(next_key(), KEY_ESCAPE);
    // Without waiting, getch() shows at once whether a key is left over from the cases above.
    timeout(0);
    EXPECT_EQ(getch(), ERR) << "nothing else was produced";
}

TEST_F(SdlWindow, MouseAndWindowEventsGiveTheirKeys) {
    erase();
    // The mouse settings apply to the text written after them, so they go in before the '#' and
    // are switched off again with ERR behind it. Only that one cell reacts.
    wset_mouse_event(stdscr, MOUSE_LEFT, 0x4001, KEY_CODE_YES);
    wset_mouse_event(stdscr, MOUSE_WHEEL_UP, 'k', OK);
    mvaddstr(3, 5, "#");
    wset_mouse_event(stdscr, MOUSE_LEFT, 0, ERR);
    wset_mouse_event(stdscr, MOUSE_WHEEL_UP, 0, ERR);
    refresh();
    const int gw = fonthex::glyph_width, gh = font_.height;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    // Two pixels into the cell at row 3, column 5, away from its edges.
    move.motion.x = 5 * gw + 2;
    move.motion.y = 3 * gh + 2;
    SDL_PushEvent(&move);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = move.motion.x;
    click.button.y = move.motion.y;
    SDL_PushEvent(&click);
    // The same event is sent again as the release, at the same place. It must give no key of its
    // own, or the next read would not be the wheel's 'k'.
    click.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&click);
    EXPECT_EQ(next_key(), 0x4001);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // A positive y is the wheel turned up. No position is filled in, so the cell has to be known
    // from the motion and the click before.
    wheel.wheel.y = 1;
    SDL_PushEvent(&wheel);
    EXPECT_EQ(next_key(), 'k');
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    // The event alone must produce the key; it carries no new size here.
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    SDL_PushEvent(&resize);
    EXPECT_EQ(next_key(), KEY_RESIZE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(next_key(), KEY_HANGUP) << "closing the window is the hang-up key";
}

} // namespace
