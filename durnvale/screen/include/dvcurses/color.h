// Colour pairs, attributes for the engine's sixteen colours, and the text palettes.
#pragma once

#include <vector>

#include "tw.h"

enum dv_palette : int {
    PALETTE_NONE = 0,
    PALETTE_DEFAULT = 1,
    PALETTE_ALT1 = 2,
    PALETTE_ALT2 = 3,
    PALETTE_ALT3 = 4,
    PALETTE_SATURATED = 5,
    PALETTE_TERTIARY = 6,
    PALETTE_TTERMINAL = 7,
    PALETTE_LCONSOLE = 8,
    PALETTE_EQUILUM = 9,
    PALETTE_DKPASTELS = 10,
    PALETTE_REDMOND = 11,
};

extern const int colorlist[16];

void setup_palette();
void init_dvcolors();
void set_darkgray();
// The attribute for engine colour 0 to 15 on background 0 to 7.
attr_t curses_color_attr(int color, int bg_color);
// The colour pair of the main frame: 72 where the terminal has it, else gray on black; 0 without
// colours.
int frame_color_pair();
// The main frame's colour (engine colour 0 to 15; 7 is the plain frame). True when the frame must
// be drawn again for the change to show: only where the frame has no colour pair of its own.
bool set_frame_color(int color);

// What the terminal can show, and the pure rules built on it (the tests drive these directly).
struct color_caps {
    bool has_colors;
    int pairs;  // COLOR_PAIRS
    int colors; // COLORS
};
struct pair_def {
    short pair, fg, bg;
};
std::vector<pair_def> color_pair_plan(const color_caps &caps, bool darkgray);
attr_t color_attr_for(const color_caps &caps, int color, int bg_color);
int frame_pair_for(const color_caps &caps);
// The sixteen red, green, blue triples of a palette, or null for the terminal's own.
const unsigned char (*palette_colors(int palette))[3];
