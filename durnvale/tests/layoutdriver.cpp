// Shows the game windows laid out by the client's real layout code, each labelled with its name
// and size, for the screen tests of the layout and the frames. Options come from the option
// files as for velmoor (velmoor-layout [-U DIR]); the map window's second row shows the sixteen
// colours; a resize lays everything out again; 'q' ends.
#include "datadir.h"
#include "dvcurses/color.h"
#include "dvcurses/hooks.h"
#include "dvcurses/main.h"
#include "dvcurses/options.h"
#include "dvcurses/windows.h"

#include <cstdio>
#include <cstring>

namespace {

void label(WINDOW *win, const char *name) {
    if (!win)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%s %dx%d", name, getmaxy(win), getmaxx(win));
    werase(win);
    mvwaddstr(win, 0, 0, text);
}

// The sixteen engine colours as hex digits, each in its own attribute.
void colour_sample(WINDOW *win) {
    if (!win || getmaxy(win) < 2)
        return;
    wmove(win, 1, 0);
    for (int colour = 0; colour < 16; colour++) {
        attr_t attr = curses_color_attr(colour, 0);
        wattron(win, attr);
        waddch(win, static_cast<chtype>("0123456789abcdef"[colour]));
        wattroff(win, attr);
    }
}

void label_windows() {
    label(msgwin, "msg");
    label(mapwin, "map");
    colour_sample(mapwin);
    label(statuswin, "status");
    label(extrawin, "hint");
    label(sidebar, "side");
}

} // namespace

int main(int argc, char **argv) {
    install_hooks_without_hints();
    if (argc == 3 && std::strcmp(argv[1], "-U") == 0)
        override_userdir = argv[2];
    init_options();
    init_curses_ui((velmoor_data_dir() + "/").c_str());
    options_screen_opened();
    create_game_windows();
    ui_hooks.redraw_game_contents = label_windows;
    ui_hooks.redraw_sidebar = nullptr; // the label stands where the lists would be drawn
    label_windows();
    redraw_game_windows();
    while (dv_wgetch(mapwin, krc_get_command) != 'q') {
    }
    destroy_game_windows();
    exit_curses_ui();
    return 0;
}
