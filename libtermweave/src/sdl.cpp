// The sdl plugin: velmoor's own window. It draws the cells curses holds with the font image
// (glyphs tinted by their colour over their background, bold, reverse, underline) and the tiles
// of the map region; its key, mouse and window events become the bytes an xterm would send, so
// the key reader produces exactly the key codes it produces for a terminal.
#include "graphics.h"
#include "internal.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace termweave::detail {

namespace {

constexpr int default_rows = 30, default_cols = 100;
constexpr int fallback_glyph_width = 8, fallback_glyph_height = 14;

// The fallback glyph size lets the window be sized before a font is loaded, or without one. The
// index maps a code point to its glyph's place in the image, counted from 0 along the rows.
struct Font {
    SDL_Texture *texture = nullptr;
    int glyph_width = fallback_glyph_width, glyph_height = fallback_glyph_height, per_row = 0;
    std::map<char32_t, int> index;
};

// What one cell last showed. The defaulted comparison covers the text attributes and the layers,
// and sdl_present repaints a cell only when it differs.
struct Drawn {
    ScreenCell cell;
    std::vector<int> layers;
    bool operator==(const Drawn &) const = default;
};

SDL_Window *window = nullptr;
SDL_Renderer *renderer = nullptr;
SDL_Texture *target = nullptr; // the cells as drawn, without the cursor
Font font;
// Each distinct stack of layers, painted at the cell's size as the terminal plugin paints it.
std::map<std::vector<int>, SDL_Texture *> cell_pictures;
int screen_rows = 0, screen_cols = 0;
// One entry per cell in row order, at row * cols + col.
std::vector<Drawn> drawn;
bool redraw_all = true;
// The two ends of a pipe: send writes key and mouse bytes to one, and the other is handed out by
// sdl_input_fd to be read like a terminal.
int event_read = -1, event_write = -1;
// The cell last seen under the pointer, -1 before the first mouse event, and a bit for each held
// button, bit 0 being the left one.
int mouse_row = -1, mouse_col = -1, mouse_buttons = 0;
bool drop_text = false; // the text event of a key already sent

std::array<SDL_Color, 256> colours;

void init_colours() {
    static constexpr uint8_t base[16][3] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                                            {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                                            {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                                            {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; i++)
        colours[static_cast<std::size_t>(i)] = {base[i][0], base[i][1], base[i][2], 255};
    static constexpr uint8_t steps[6] = {0, 95, 135, 175, 215, 255};
    // The 6x6x6 colour cube, red changing slowest. Number 208 is 192 into the cube, giving steps
    // 5, 2 and 0, which is 255, 135, 0.
    for (int i = 16; i < 232; i++)
        colours[static_cast<std::size_t>(i)] = {steps[(i - 16) / 36], steps[(i - 16) / 6 % 6],
                                                steps[(i - 16) % 6], 255};
    for (int i = 232; i < 256; i++) {
        // The grey ramp runs from 8 at number 232 to 238 at number 255, so it repeats neither
        // black nor white.
        auto v = static_cast<uint8_t>(8 + 10 * (i - 232));
        colours[static_cast<std::size_t>(i)] = {v, v, v, 255};
    }
}

// A number outside the table, such as the -1 curses uses for a default colour, becomes light grey
// for text and black for background.
SDL_Color colour_of(short number, bool foreground) {
    if (number < 0 || number > 255)
        return colours[foreground ? 7 : 0];
    return colours[static_cast<std::size_t>(number)];
}

// The length is passed on explicitly because the bytes may include NUL, which Ctrl-Space sends.
// The write does not wait when the pipe is full, and its result is not used.
void send(const std::string &bytes) {
    if (event_write >= 0 && !bytes.empty()) [[maybe_unused]]
        ssize_t n = ::write(event_write, bytes.data(), bytes.size());
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
int modifier_parameter(Uint16 mod) {
    return 1 + ((mod & KMOD_SHIFT) ? 1 : 0) + ((mod & KMOD_ALT) ? 2 : 0) + ((mod & KMOD_CTRL) ? 4 : 0);
}

// Without modifiers the parameters are left out: Up is ESC [ A, while Shift-Ctrl-Up has parameter
// 6 and becomes ESC [ 1 ; 6 A.
std::string csi_final(char final, Uint16 mod) {
    int m = modifier_parameter(mod);
    return m == 1 ? std::string("\x1b[") + final : "\x1b[1;" + std::to_string(m) + final;
}

// The number names the key and the modifier follows it: F5 is ESC [ 15 ~ and Shift-F5 is ESC [ 15
// ; 2 ~.
std::string csi_tilde(int number, Uint16 mod) {
    int m = modifier_parameter(mod);
    return "\x1b[" + std::to_string(number) + (m == 1 ? "" : ";" + std::to_string(m)) + "~";
}

// F1 to F4 have the short ESC O form only when unmodified, as it has no room for a parameter;
// Shift-F1 becomes ESC [ 1 ; 2 P.
std::string ss3_or_csi(char final, Uint16 mod) {
    return modifier_parameter(mod) == 1 ? std::string("\x1bO") + final : csi_final(final, mod);
}

// The bytes of a key that is no plain text; empty for text (it comes as a text event).
std::string key_bytes(const SDL_Keysym &key) {
    const Uint16 mod = key.mod;
    const bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL, keypad_keys = !(mod & KMOD_NUM);
    const std::string alt_prefix = alt ? "\x1b" : "";
    switch (key.sym) {
    case SDLK_UP:
        return csi_final('A', mod);
    case SDLK_DOWN:
        return csi_final('B', mod);
    case SDLK_RIGHT:
        return csi_final('C', mod);
    case SDLK_LEFT:
        return csi_final('D', mod);
    case SDLK_HOME:
        return csi_final('H', mod);
    case SDLK_END:
        return csi_final('F', mod);
    case SDLK_INSERT:
        return csi_tilde(2, mod);
    case SDLK_DELETE:
        return csi_tilde(3, mod);
    case SDLK_PAGEUP:
        return csi_tilde(5, mod);
    case SDLK_PAGEDOWN:
        return csi_tilde(6, mod);
    case SDLK_F1:
        return ss3_or_csi('P', mod);
    case SDLK_F2:
        return ss3_or_csi('Q', mod);
    case SDLK_F3:
        return ss3_or_csi('R', mod);
    case SDLK_F4:
        return ss3_or_csi('S', mod);
    case SDLK_F5:
        return csi_tilde(15, mod);
    case SDLK_F6:
        return csi_tilde(17, mod);
    case SDLK_F7:
        return csi_tilde(18, mod);
    case SDLK_F8:
        return csi_tilde(19, mod);
    case SDLK_F9:
        return csi_tilde(20, mod);
    case SDLK_F10:
        return csi_tilde(21, mod);
    case SDLK_F11:
        return csi_tilde(23, mod);
    case SDLK_F12:
        return csi_tilde(24, mod);
    case SDLK_RETURN:
        return alt_prefix + "\r";
    case SDLK_KP_ENTER:
        return "\x1bOM";
    case SDLK_TAB:
        return (mod & KMOD_SHIFT) ? std::string("\x1b[Z") : alt_prefix + "\t";
    case SDLK_BACKSPACE:
        return alt_prefix + "\x7f";
    case SDLK_ESCAPE:
        return alt_prefix + "\x1b";
    default:
        break;
    }
    // SDL numbers the keypad digits 1 to 9 and then 0 in one run, so the range test covers all
    // ten. With Num Lock off, 7 sends ESC O w, as 'w' is 'p' + 7; with it on, the digit comes as
    // text.
    if (key.sym >= SDLK_KP_1 && key.sym <= SDLK_KP_0 && keypad_keys) {
        int digit = key.sym == SDLK_KP_0 ? 0 : static_cast<int>(key.sym - SDLK_KP_1) + 1;
        return std::string("\x1bO") + static_cast<char>('p' + digit);
    }
    switch (key.sym) {
    case SDLK_KP_PERIOD:
        // With Num Lock on the result is empty, which lets the text event supply the character.
        return keypad_keys ? "\x1bOn" : "";
    case SDLK_KP_PLUS:
        return "\x1bOk";
    case SDLK_KP_MINUS:
        return "\x1bOm";
    case SDLK_KP_MULTIPLY:
        return "\x1bOj";
    case SDLK_KP_DIVIDE:
        return "\x1bOo";
    default:
        break;
    }
    const bool character = key.sym >= 32 && key.sym < 127;
    if (ctrl && character) {
        // Letters are raised to upper case first, and then the low five bits are kept: Ctrl-a goes
        // from 0x61 to 0x41 to 0x01. Space and '?' do not fit that rule and get 0 and 0x7f.
        int c = key.sym;
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        if ((c >= '@' && c <= '_') || c == ' ' || c == '?')
            return alt_prefix + static_cast<char>(c == '?' ? 0x7f : c == ' ' ? 0 : c & 0x1f);
    }
    if (alt && character) {
        // The key symbol ignores Shift, so letters are raised here: Alt-Shift-a sends ESC A. Other
        // keys send their unshifted character.
        char c = static_cast<char>(key.sym);
        if ((mod & KMOD_SHIFT) && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        return std::string("\x1b") + c;
    }
    return {};
}

// Sends an SGR mouse report for the last tracked cell, so track_mouse must run first; until it
// has, nothing is sent. Cells count from 1, and the final letter is m for a release and M
// otherwise.
void send_mouse(int button, bool release) {
    if (mouse_row < 0)
        return;
    send("\x1b[<" + std::to_string(button) + ";" + std::to_string(mouse_col + 1) + ";" +
         std::to_string(mouse_row + 1) + (release ? "m" : "M"));
}

// Returns true only when the pointer has entered another cell that lies on the screen, so movement
// inside one cell sends no reports. The new cell is remembered even when it is off the screen.
bool track_mouse(int x, int y) {
    int row = y / font.glyph_height, col = x / font.glyph_width;
    if (row == mouse_row && col == mouse_col)
        return false;
    mouse_row = row;
    mouse_col = col;
    return row >= 0 && col >= 0 && row < screen_rows && col < screen_cols;
}

int button_number(Uint8 sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_MIDDLE:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    default:
        return -1;
    }
}

void handle(const SDL_Event &e) {
    switch (e.type) {
    case SDL_QUIT:
        request_hangup();
        break;
    case SDL_KEYDOWN: {
        std::string bytes = key_bytes(e.key.keysym);
        // Alt-a is sent here as ESC a, and its text event would add a second a. Each key press
        // sets the flag anew, so a key without a text event, such as an arrow, does not swallow
        // the next character.
        drop_text = !bytes.empty();
        send(bytes);
        break;
    }
    case SDL_TEXTINPUT:
        if (!drop_text)
            send(e.text.text);
        drop_text = false;
        break;
    case SDL_MOUSEMOTION:
        if (track_mouse(e.motion.x, e.motion.y)) {
            // The lowest held button is reported, and 3 means none; 32 marks motion. Dragging with
            // the right button has mask 4, bit number 2, and sends 34.
            int held = mouse_buttons ? __builtin_ctz(static_cast<unsigned>(mouse_buttons)) : 3;
            send_mouse(32 + held, false);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = button_number(e.button.button);
        if (b < 0)
            break;
        // The result is ignored because a click counts even when the pointer has not left its
        // cell; the call is made for the position send_mouse reads.
        track_mouse(e.button.x, e.button.y);
        const bool release = e.type == SDL_MOUSEBUTTONUP;
        mouse_buttons = release ? mouse_buttons & ~(1 << b) : mouse_buttons | (1 << b);
        send_mouse(b, release);
        break;
    }
    case SDL_MOUSEWHEEL:
        // The wheel sends 64 for up and 65 for down at the last tracked cell. There is no release
        // report, and sideways scrolling is ignored.
        if (e.wheel.y != 0)
            send_mouse(e.wheel.y > 0 ? 64 : 65, false);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            request_resize();
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
            redraw_all = true;
        break;
    default:
        break;
    }
}

SDL_Texture *picture_for(const std::vector<int> &layers) {
    auto it = cell_pictures.find(layers);
    if (it != cell_pictures.end())
        return it->second;
    Rgba cell = composite_layers(tile_sheet(), layers, font.glyph_width, font.glyph_height);
    SDL_Texture *t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, cell.width,
                                       cell.height);
    if (t)
        SDL_UpdateTexture(t, nullptr, cell.pixels.data(), cell.width * 4);
    // A failed texture is stored as null too, so the composition is not tried again for each cell
    // and frame, only after forget_pictures.
    cell_pictures.emplace(layers, t);
    return t;
}

// Must be called when the glyph size or the tile sheet changes, since the pictures are keyed by
// their layers alone.
void forget_pictures() {
    for (auto &[layers, t] : cell_pictures)
        if (t)
            SDL_DestroyTexture(t);
    cell_pictures.clear();
}

// The glyph table rides in the image's private "twCp" chunk: glyph width and height, then the
// code point of each glyph in order.
bool read_glyph_table(const std::string &path, Font &f) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file's chunk lengths are big-endian, while the numbers inside the glyph table are
    // little-endian, hence the two readers. Neither checks bounds, so the loop below has to.
    auto be32 = [&](std::size_t at) {
        return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
               bytes[at + 3];
    };
    auto le = [&](std::size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; i--)
            v = v << 8 | bytes[at + static_cast<std::size_t>(i)];
        return v;
    };
    // The walk starts after the 8-byte PNG signature. Each chunk adds 12 bytes to its data:
    // length, type and checksum. A file that cannot be opened gives no bytes and ends in false.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        uint32_t length = be32(at);
        // The loop condition guarantees that the subtraction does not wrap, whereas adding a huge
        // length to the position could.
        if (length > bytes.size() - at - 12)
            return false;
        if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), "twCp") &&
            length >= 4) {
            f.glyph_width = static_cast<int>(le(at + 8, 2));
            f.glyph_height = static_cast<int>(le(at + 10, 2));
            // The size is taken before the new entry is inserted, so the first code point gets 0.
            // A tail shorter than four bytes is ignored.
            for (uint32_t i = 4; i + 4 <= length; i += 4)
                f.index[static_cast<char32_t>(le(at + 8 + i, 4))] = static_cast<int>(f.index.size());
            return f.glyph_width > 0 && f.glyph_height > 0;
        }
        at += 12 + length;
    }
    return false;
}

// Does nothing before the renderer exists; sdl_open calls it again then. The new font is built
// apart in loaded, so when the file or its texture fails the font in use stays.
void load_font() {
    if (!renderer || faketerm_font_file().empty())
        return;
    Font loaded;
    SDL_Surface *surface = IMG_Load(faketerm_font_file().c_str());
    if (!surface || !read_glyph_table(faketerm_font_file(), loaded)) {
        std::fprintf(stderr, "The font image '%s' cannot be read; text is drawn as blocks.\n",
                     faketerm_font_file().c_str());
        if (surface)
            SDL_FreeSurface(surface);
        return;
    }
    loaded.per_row = surface->w / loaded.glyph_width;
    loaded.texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (!loaded.texture || loaded.per_row <= 0)
        return;
    SDL_SetTextureBlendMode(loaded.texture, SDL_BLENDMODE_BLEND);
    if (font.texture)
        SDL_DestroyTexture(font.texture);
    // Compared before the assignment below, which overwrites the old size.
    const bool resized = loaded.glyph_width != font.glyph_width || loaded.glyph_height != font.glyph_height;
    font = std::move(loaded);
    forget_pictures(); // they have the cell's size
    redraw_all = true;
    if (resized) {
        SDL_SetWindowSize(window, screen_cols * font.glyph_width, screen_rows * font.glyph_height);
        request_resize();
    }
}

void make_target() {
    if (target)
        SDL_DestroyTexture(target);
    // At least one cell each way, because SDL refuses a texture of zero size. A new texture has no
    // defined content, so everything must be drawn again.
    target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                               std::max(screen_cols, 1) * font.glyph_width,
                               std::max(screen_rows, 1) * font.glyph_height);
    redraw_all = true;
}

void fill(const SDL_Rect &r, SDL_Color c) {
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, 255);
    SDL_RenderFillRect(renderer, &r);
}

// A character missing from the font is drawn as '?', or as a block when that is missing too.
void draw_glyph(char32_t ch, SDL_Rect cell, SDL_Color c, bool bold) {
    auto it = font.index.find(ch);
    if (it == font.index.end())
        it = font.index.find(U'?');
    if (!font.texture || it == font.index.end()) {
        if (ch != U' ') // no font: a block stands for the character
            fill({cell.x + 1, cell.y + 2, cell.w - 2, cell.h - 4}, c);
        return;
    }
    // The index is split into column and row: glyph 37 at 16 per row is column 5, row 2, and with
    // 8x14 glyphs starts at x 40, y 28.
    SDL_Rect src{it->second % font.per_row * font.glyph_width, it->second / font.per_row * font.glyph_height,
                 font.glyph_width, font.glyph_height};
    SDL_SetTextureColorMod(font.texture, c.r, c.g, c.b);
    SDL_RenderCopy(renderer, font.texture, &src, &cell);
    if (bold) {
        // Bold is a second copy one pixel to the right. Both rectangles lose a column, so it
        // neither spills into the next cell nor gets stretched.
        SDL_Rect shifted{cell.x + 1, cell.y, cell.w - 1, cell.h};
        SDL_Rect src_shifted{src.x, src.y, src.w - 1, src.h};
        SDL_RenderCopy(renderer, font.texture, &src_shifted, &shifted);
    }
}

void draw_cell(const Drawn &d, int row, int col) {
    SDL_Rect r{col * font.glyph_width, row * font.glyph_height, font.glyph_width, font.glyph_height};
    // Tiles cover the cell completely here: its character is not drawn, even when the picture
    // could not be made.
    if (!d.layers.empty()) {
        if (SDL_Texture *picture = picture_for(d.layers))
            SDL_RenderCopy(renderer, picture, nullptr, &r);
        return;
    }
    SDL_Color fg = colour_of(d.cell.fg, true), bg = colour_of(d.cell.bg, false);
    if (d.cell.reverse)
        std::swap(fg, bg);
    // The background comes first, since the glyph is blended over it and would otherwise mix with
    // the cell's earlier content.
    fill(r, bg);
    draw_glyph(static_cast<char32_t>(d.cell.ch), r, fg, d.cell.bold);
    if (d.cell.underline)
        fill({r.x, r.y + r.h - 1, r.w, 1}, fg);
}

} // namespace

bool sdl_built() {
    return true;
}

// Ends the process on failure, and on success leaves SDL's video part started, which sdl_open
// relies on. Setting SDL_VIDEODRIVER skips the test of the display variables.
void sdl_check_display() {
    // Without a display SDL may still find a video driver (the console's), which nobody sees.
    const bool chosen_driver = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!chosen_driver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "The sdl interface needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
        std::exit(1);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "The sdl interface needs a display: %s\n", SDL_GetError());
        std::exit(1);
    }
}

// Later calls with the window open only report its size.
bool sdl_open(int &rows, int &cols) {
    if (!window) {
        init_colours();
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        event_read = fds[0];
        event_write = fds[1];
        fcntl(event_write, F_SETFL, O_NONBLOCK);
        screen_rows = default_rows;
        screen_cols = default_cols;
        window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  screen_cols * font.glyph_width, screen_rows * font.glyph_height,
                                  SDL_WINDOW_RESIZABLE);
        renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE)
                          : nullptr;
        if (!renderer) {
            std::fprintf(stderr, "The sdl interface cannot open its window: %s\n", SDL_GetError());
            return false;
        }
        SDL_StartTextInput();
        // The font comes before the target, whose size in pixels depends on the glyph size.
        load_font();
        make_target();
        sdl_sheet_changed();
    }
    sdl_size(rows, cols);
    return true;
}

// The renderer is destroyed before the window it draws to, and clearing both pointers turns later
// drawing and title calls into no-ops.
void sdl_close() {
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
}

int sdl_input_fd() {
    return event_read;
}

void sdl_pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle(e);
}

// A partly visible cell at the edge is not counted: 805x430 pixels with 8x14 glyphs are 30 rows
// and 100 columns. Both results are at least 1, even without a window.
void sdl_size(int &rows, int &cols) {
    int w = 0, h = 0;
    if (window)
        SDL_GetWindowSize(window, &w, &h);
    rows = std::max(h / font.glyph_height, 1);
    cols = std::max(w / font.glyph_width, 1);
}

// The cells must hold rows * cols entries in row order. Changed cells are painted into target,
// which is then copied whole to the window.
void sdl_present(const std::vector<ScreenCell> &cells, int rows, int cols, int cursor_row, int cursor_col) {
    if (!renderer)
        return;
    if (rows != screen_rows || cols != screen_cols || !target) {
        screen_rows = rows;
        screen_cols = cols;
        make_target();
    }
    // The layer -1 stands for a cell not drawn yet, so the comparison below fails and the cell is
    // painted. This follows make_target, which sets redraw_all.
    if (redraw_all || drawn.size() != cells.size())
        drawn.assign(cells.size(), Drawn{{L'\0'}, {-1}});
    SDL_SetRenderTarget(renderer, target);
    for (int row = 0; row < rows; row++)
        for (int col = 0; col < cols; col++) {
            auto i = static_cast<std::size_t>(row * cols + col);
            Drawn now{cells[i], tiles_drawn() ? tiles_at(row, col) : std::vector<int>{}};
            if (now == drawn[i])
                continue;
            draw_cell(now, row, col);
            drawn[i] = std::move(now);
        }
    redraw_all = false;
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderCopy(renderer, target, nullptr, nullptr);
    // The cursor goes on the window after the copy and not into target, so moving it leaves
    // nothing to erase.
    if (cursor_row >= 0 && cursor_row < rows && cursor_col >= 0 && cursor_col < cols)
        fill({cursor_col * font.glyph_width, (cursor_row + 1) * font.glyph_height - 2, font.glyph_width, 2},
             colours[7]);
    SDL_RenderPresent(renderer);
}

void sdl_font_changed() {
    load_font();
}

void sdl_set_title(const std::string &title) {
    if (window)
        SDL_SetWindowTitle(window, title.c_str());
}

// A null palette brings back the built-in colours, all 256 of them; otherwise only the first 16
// change.
void sdl_set_palette16(const unsigned char (*palette)[3]) {
    if (!palette) {
        init_colours();
    } else {
        for (std::size_t i = 0; i < 16; i++)
            colours[i] = {palette[i][0], palette[i][1], palette[i][2], 255};
    }
    // Needed because drawn holds colour numbers, which stay the same when the colours behind them
    // change.
    redraw_all = true;
}

void sdl_sheet_changed() {
    forget_pictures();
    redraw_all = true;
}

// Reads target, so the cursor is not in the result. Rows are packed without padding, four bytes
// per pixel: 800x420 gives 1344000 bytes. The window is made the render target again even when the
// reading fails.
bool sdl_read_pixels(std::vector<unsigned char> &rgba, int &width, int &height) {
    if (!renderer || !target)
        return false;
    SDL_QueryTexture(target, nullptr, nullptr, &width, &height);
    rgba.resize(static_cast<std::size_t>(width * height * 4));
    SDL_SetRenderTarget(renderer, target);
    bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) == 0;
    SDL_SetRenderTarget(renderer, nullptr);
    return ok;
}

} // namespace termweave::detail
