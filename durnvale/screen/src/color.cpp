// Colour pairs for the engine's sixteen colours. A terminal with fewer pairs or colours gets what
// it can show: no pair above what it has, no colour number above what it has (dark gray and the
// bright colours need sixteen colours; backgrounds and the frame pair need 72 pairs or more).
#include "dvcurses/color.h"

#include "dvcurses/settings.h"

// Turns an engine colour and background into a curses attribute and defines the colour pairs those
// attributes refer to. color_pair_plan and color_attr_for share one pair numbering, so a change to
// one must be matched in the other. Both work from a color_caps value, and the public functions
// feed them the live terminal's figures. The frame is recoloured by redefining pair 72 where that
// pair exists; otherwise frame_color picks one of the ordinary pairs.
const int colorlist[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

namespace {

bool many_pairs(const color_caps &caps) {
    // Pairs count from 0, so 72 of them end at number 71: 1 to 64 for eight foregrounds on eight
    // backgrounds, 65 to 71 for the bright ones. The frame's pair 72 needs one more, hence the
    // tests for > 72 below.
    return caps.pairs >= 72;
}

bool bright_colors(const color_caps &caps) {
    return caps.colors >= 16;
}

// The engine colour the main frame is drawn in (the status lines set it from the player's health).
int frame_color = 7;

color_caps terminal_caps() {
    return {has_colors(), COLOR_PAIRS, COLORS};
}

// Rows follow dv_palette from PALETTE_DEFAULT on, since palette_colors subtracts that value to
// find the row. RGB splits a colour into bytes: 0xaf5f00 becomes 175, 95, 0.
const unsigned char palettes[11][16][3] = {
#define RGB(v)                                                                                               \
    { ((v) >> 16) & 0xff, ((v) >> 8) & 0xff, (v)&0xff }
#define ROW(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p)                                                  \
    {                                                                                                        \
        RGB(a), RGB(b), RGB(c), RGB(d), RGB(e), RGB(f), RGB(g), RGB(h), RGB(i), RGB(j), RGB(k), RGB(l),      \
            RGB(m), RGB(n), RGB(o), RGB(p)                                                                   \
    }
    ROW(0x000000, 0xaf0000, 0x008700, 0xaf5f00, 0x0000af, 0x870087, 0x00af87, 0xafafaf, 0x5f5f5f, 0xff5f00,
        0x00ff00, 0xffff00, 0x875fff, 0xff5faf, 0x00d7ff, 0xffffff),
    ROW(0x000000, 0xcc0000, 0x4e9a06, 0xc4a000, 0x3465a4, 0x75507b, 0x06989a, 0xd3d7cf, 0x555753, 0xef2929,
        0x8ae234, 0xfce94f, 0x739fcf, 0xad7fa8, 0x34e2e2, 0xeeeeec),
    ROW(0x000000, 0xcc0000, 0x3eaa06, 0xc4c000, 0x3465ff, 0xa5709b, 0x06b8ba, 0xeeeeee, 0x888888, 0xef2929,
        0x8ae234, 0xfce94f, 0x739fff, 0xad7fa8, 0x34e2e2, 0xffffff),
    ROW(0x000000, 0xdc322f, 0x859900, 0xb58900, 0x268bd2, 0xf33682, 0x2aa198, 0xeee8d5, 0x888888, 0xef2929,
        0x8ae234, 0xfce94f, 0x739fff, 0xad7fa8, 0x34e2e2, 0xffffff),
    ROW(0x000000, 0xbb0000, 0x00bb00, 0xcb6e00, 0x0000cc, 0xb100bc, 0x00bbaa, 0xbbbbbb, 0x555555, 0xff9933,
        0xbbff00, 0xffee00, 0x00aaff, 0xff7fbb, 0x7fffff, 0xffffff),
    ROW(0x22403d, 0xab6d63, 0x86a060, 0xb58752, 0x4876a9, 0x7453b8, 0x4ea291, 0xc0b7a7, 0x3d736e, 0xffc461,
        0xc1f894, 0xffed76, 0x94d3f8, 0xf8acd7, 0x94f8e2, 0xfff3de),
    ROW(0x2e3436, 0xcc0000, 0x4e9a06, 0xc4a000, 0x3465a4, 0xff00e4, 0x00fbff, 0xd3d7cf, 0x565654, 0xee3030,
        0x8ae234, 0xfce94f, 0x729fcf, 0xb292af, 0xa2ffff, 0xeeeeec),
    ROW(0x000000, 0xb21818, 0x18b218, 0xb26818, 0x1818b2, 0xb218b2, 0x18b2b2, 0xb2b2b2, 0x686868, 0xff5454,
        0x54ff54, 0xffff54, 0x5454ff, 0xff54ff, 0x54ffff, 0xffffff),
    ROW(0x3f3f3f, 0xdc0000, 0x00a200, 0xa17500, 0x6161ff, 0xbf00bf, 0x009595, 0xbfbfbf, 0x7f7f7f, 0xff9a9a,
        0x00f300, 0xc9c900, 0xb5b5ff, 0xff7cff, 0x00e0e0, 0xffffff),
    ROW(0x3f3f3f, 0x705050, 0x60b48a, 0xdfaf8f, 0x9ab9d7, 0xdc8cc4, 0x8cd1d3, 0xdcdccd, 0x709080, 0xdca3a3,
        0x72d5a2, 0xf0dfaf, 0x94c0f3, 0xec93d5, 0x93e1e3, 0xffffff),
    ROW(0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0, 0x808080, 0xff0000,
        0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff),
#undef ROW
#undef RGB
};

} // namespace

std::vector<pair_def> color_pair_plan(const color_caps &caps, bool darkgray) {
    std::vector<pair_def> plan;
    if (!caps.has_colors)
        return plan;
    auto add = [&](int pair, int fg, int bg) {
        if (pair < caps.pairs)
            plan.push_back({static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg)});
    };
    int backgrounds = many_pairs(caps) ? 8 : 1;
    for (int b = 0; b < backgrounds; b++) {
        for (int f = 0; f < 8; f++) {
            int fg = colorlist[f], bg = colorlist[b];
            // Black would vanish on the black background, so it becomes dark gray (8) or, failing
            // that, blue (4).
            if (fg == 0)
                fg = darkgray && bright_colors(caps) ? 8 : 4;
            // A colour on itself would be unreadable: red on red (f = 1, b = 1) makes pair 10
            // black on red.
            if (fg == bg)
                fg = 0;
            add(1 + 8 * b + f, fg, bg);
        }
    }
    // Bright colours on their own base colour, such as pair 65 with colour 9 on 1; the loop above
    // made the ordinary pair for that spot black.
    if (many_pairs(caps) && bright_colors(caps))
        for (int i = 1; i <= 7; i++)
            add(64 + i, i + 8, i);
    if (caps.pairs > 72)
        add(72, 7, 0);
    return plan;
}

attr_t color_attr_for(const color_caps &caps, int color, int bg_color) {
    if (color < 0 || color > 15)
        color = 7;
    // With few pairs the plan covers background 0 alone, so another background would name an
    // undefined pair.
    if (bg_color < 0 || bg_color > 7 || !many_pairs(caps))
        bg_color = 0;
    bool bold = false;
    int pair;
    if (color <= 7) {
        pair = 1 + color + 8 * bg_color;
    } else if (color >= 9 && bg_color == color - 8) {
        if (many_pairs(caps) && bright_colors(caps)) {
            pair = 64 + bg_color;
        } else {
            // Colour 9 on background 1 lands on pair 10, black on red, with bold added.
            pair = 1 + (color - 8) + 8 * bg_color;
            bold = true;
        }
    } else {
        pair = 1 + (color - 8) + 8 * bg_color;
        // Colour 12 on black is pair 5 plus bold. Colour 8 shares colour 0's pair and gets no
        // bold, so the two look alike.
        bold = color != 8;
    }
    attr_t bold_bit = bold ? A_BOLD : 0;
    // Matches the plan, which leaves out pairs the terminal lacks; bold still marks a bright
    // colour.
    if (!caps.has_colors || pair >= caps.pairs)
        return bold_bit;
    return COLOR_PAIR(pair) | bold_bit;
}

int frame_pair_for(const color_caps &caps) {
    if (!caps.has_colors)
        return 0;
    if (caps.pairs > 72)
        return 72;
    // Pair 8 is 1 + 7 on background 0, gray on black, and needs at least nine pairs.
    return caps.pairs > 8 ? 8 : 0;
}

const unsigned char (*palette_colors(int palette))[3] {
    if (palette < PALETTE_DEFAULT || palette > PALETTE_REDMOND)
        return nullptr;
    return palettes[palette - PALETTE_DEFAULT];
}

void setup_palette() {
    if (isendwin())
        return; // applied when the screen opens
    if (const auto *colours = palette_colors(settings.palette))
        termweave_set_palette16(colours);
    else
        termweave_reset_palette16();
}

void init_dvcolors() {
    if (!has_colors())
        return;
    // Must come before terminal_caps, because start_color is what sets COLORS and COLOR_PAIRS.
    start_color();
    for (const pair_def &p : color_pair_plan(terminal_caps(), settings.darkgray))
        init_pair(p.pair, p.fg, p.bg);
}

// Pair numbers stay the same, so attributes already handed out remain valid.
void set_darkgray() {
    if (!isendwin())
        init_dvcolors();
}

attr_t curses_color_attr(int color, int bg_color) {
    return color_attr_for(terminal_caps(), color, bg_color);
}

int frame_color_pair() {
    color_caps caps = terminal_caps();
    int pair = frame_pair_for(caps);
    // Without a pair of its own the frame takes the pair of its colour.
    if (pair != 0 && pair != 72 && frame_color != 7)
        return PAIR_NUMBER(color_attr_for(caps, frame_color, 0));
    return pair;
}

bool set_frame_color(int color) {
    if (color == frame_color)
        return false;
    frame_color = color;
    color_caps caps = terminal_caps();
    if (frame_pair_for(caps) != 72)
        return caps.has_colors;
    // Redefining the pair recolours every frame cell already on the screen.
    short fg = 7, bg = 0;
    pair_content(static_cast<short>(PAIR_NUMBER(color_attr_for(caps, color, 0))), &fg, &bg);
    // The pair read back holds the base colour: for colour 9 it is pair 2 with foreground 1,
    // raised here to 9. A foreground already at 8 stays.
    if (color > 7 && fg < 8 && caps.colors >= 16)
        fg = static_cast<short>(fg + 8);
    init_pair(72, fg, bg);
    return false;
}
