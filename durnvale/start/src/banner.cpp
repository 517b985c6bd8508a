// The start screen's banners: the product name in block letters over a tag line.
#include "dvcurses/banner.h"

namespace {

// Two fixed pictures are stored as arrays of strings and published through a row pointer and a
// count. The start screen picks the large one from 100 columns up and the small one below that,
// measures row 0 and centres the whole banner by that width. A change to one row must therefore
// keep the width of the others, or the letters no longer line up. Here each row is 83 characters
// wide.
const char *const large_rows[] = {
    "                                                                                   ",
    "                                                                                   ",
    "  888     888              888                                                     ",
    "  888     888              888                                                     ",
    "  888     888              888                                                     ",
    "  Y88b   d88P    .d88b.    888   88888b.d88b.      .d88b.      .d88b.     888d888  ",
    "   Y88b d88P    d8P  Y8b   888   888 '888 '88b    d88''88b    d88''88b    888P'    ",
    "    Y88b88P     88888888   888   888  888  888    888  888    888  888    888      ",
    "     Y888P      Y8b.       888   888  888  888    Y88..88P    Y88..88P    888      ",
    "      Y8P        'Y8888    888   888  888  888     'Y88P'      'Y88P'     888      ",
    "                                                                                   ",
    "                                                                                   ",
    "                                                                                   ",
    "                                a Durnvale4 variant                                ",
};

// Each row is 69 characters wide, which leaves a left margin of 5 on an 80-column screen: (80 -
// 69) / 2.
const char *const small_rows[] = {
    " 888     888          888                                            ",
    " 888     888          888                                            ",
    " 888     888          888                                            ",
    " Y88b   d88P  .d88b.  888 88888b.d88b.    .d88b.    .d88b.   888d888 ",
    "  Y88b d88P  d8P  Y8b 888 888 '888 '88b  d88''88b  d88''88b  888P'   ",
    "   Y88b88P   88888888 888 888  888  888  888  888  888  888  888     ",
    "    Y888P    Y8b.     888 888  888  888  Y88..88P  Y88..88P  888     ",
    "     Y8P      'Y8888  888 888  888  888   'Y88P'    'Y88P'   888     ",
    "                                                                     ",
    "                                                                     ",
    "                         a Durnvale4 variant                         ",
};

} // namespace

// The count is written by hand and must follow the array: too high reads past its end, too low
// drops the tag line.
const banner dvlogo_large = {large_rows, 14};
const banner dvlogo_small = {small_rows, 11};
