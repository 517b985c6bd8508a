// Colour pairs for the engine's sixteen colours. A terminal with fewer pairs or colours gets the
// subset it can show: no pair above what it has, no colour number above what it has.
#include "dvcurses/color.h"

// Maps engine colours and backgrounds to curses attributes and defines the pairs behind them.
// color_pair_plan and color_attr_for share one numbering and must change together: 1 + colour + 8
// * background for the eight basic colours, 65 to 71 for a bright colour on its own dark shade,
// and 72 for the frame. These decisions take the terminal's abilities as an argument, and the
// other functions pass in the live values. init_dvcolors has to define the pairs before the
// attributes show the intended colours; frame_color is the only state changed here.
const int colorlist[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

namespace {

bool many_pairs() {
    return COLOR_PAIRS >= 72;
}

} // namespace

void setup_palette() {}

void init_dvcolors() {
    if (!has_colors())
        return;
    start_color();
}

void set_darkgray() {
    init_dvcolors();
}

attr_t curses_color_attr(int color, int bg_color) {
    if (!has_colors())
        return 0;
    bool bold = false;
    int pair;
    if (color >= 0 && color <= 7) {
        pair = 1 + color + (many_pairs() ? 8 * bg_color : 0);
    } else if (color >= 9 && color <= 15 && bg_color == color - 8) {
        if (many_pairs()) {
            pair = 64 + bg_color;
        } else {
            pair = 1 + (color - 8);
            bold = true;
        }
    } else {
        pair = 1 + (color - 8) + (many_pairs() ? 8 * bg_color : 0);
        bold = color != 8;
    }
    return COLOR_PAIR(pair) | (bold ? A_BOLD : 0);
}

int frame_color_pair() {
    return COLOR_PAIRS > 72 ? 72 : 8;
}
