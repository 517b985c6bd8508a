// A fixed screen with a tile region, for the tests of the tiles a terminal is sent: each key sent
// to it draws the next frame, and the window title says which frame was drawn.
//   frame 1: tiles 0 to 11 in a 3 x 4 region at the top left, and one on the last row
//   frame 2: the cell (1, 1) gets two layers (5 under 100)
//   frame 3: a text window over the cells (1, 1) and (1, 2)
//   frame 4: the text window closes and the region is refreshed again
// then a click on a region cell names it in the title ("clicked ROW,COL"), and any other key
// closes the screen. Keys are read through the region, as a game reads them through its map.
// Usage: termweave-tiletest [--interface PLUGIN] TILESET [FONT]
#include "tw.h"

#include <string>

namespace {

constexpr int click_code = 0x4000;

void draw_tile(WINDOW *win, int y, int x, std::initializer_list<int> layers) {
    wmove(win, y, x);
    for (int t : layers)
        wset_tiles_tile(win, t);
    waddch(win, ' ');
}

void frame_done(int n) {
    termweave_set_title(("frame " + std::to_string(n)).c_str());
}

} // namespace

int main(int argc, char **argv) {
    initialize_termweave(&argc, argv);
    if (argc < 2 || argc > 3 || !initscr())
        return 1;
    raw();
    noecho();
    curs_set(0); // a shown cursor covers the tile it rests on
    if (argc == 3)
        set_faketerm_font_file(argv[2]);
    set_tiles_tile_file(argv[1], 16, 16);
    termweave_enable_mouse(true);
    WINDOW *map = newwin(3, 4, 0, 0);
    WINDOW *bottom = newwin(1, 1, LINES - 1, 0);
    wset_tiles_region(map, 3, 4);
    wset_tiles_region(bottom, 1, 1);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) {
            wset_mouse_event(map, MOUSE_LEFT, click_code + y * 4 + x, KEY_CODE_YES);
            draw_tile(map, y, x, {y * 4 + x});
        }
    wset_mouse_event(map, MOUSE_LEFT, 0, ERR);
    draw_tile(bottom, 0, 0, {7});
    wnoutrefresh(bottom);
    wrefresh(map);
    frame_done(1);

    wgetch(map);
    draw_tile(map, 1, 1, {5, 100});
    wrefresh(map);
    frame_done(2);

    wgetch(map);
    WINDOW *popup = newwin(1, 2, 1, 1);
    waddstr(popup, "XY");
    wrefresh(popup);
    frame_done(3);

    wgetch(map);
    delwin(popup);
    touchwin(map);
    wrefresh(map);
    frame_done(4);

    int key = wgetch(map);
    if (key >= click_code && key < click_code + 12) {
        int cell = key - click_code;
        termweave_set_title(("clicked " + std::to_string(cell / 4) + "," + std::to_string(cell % 4)).c_str());
        wgetch(map);
    }
    endwin();
    return 0;
}
