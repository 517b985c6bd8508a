// Colour pairs, attributes for the engine's sixteen colours, and the text palettes.
#pragma once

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
// The colour pair of the main frame (72 where the terminal has it).
int frame_color_pair();
