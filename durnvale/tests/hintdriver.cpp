// Draws the hint window through the client's real code, for the screen tests of what it leaves
// alone: each key draws it again for the same prompt as a key request would.
//
//     velmoor-hints CONTEXT
//
// 'm' marks the window's first row behind the hint window's back, 'd' draws it again, 'c' clears
// it first as the key reader does on return, 'r' rebuilds the screen; 'q' ends. CONTEXT is a
// keyreq_context number.
#include "datadir.h"
#include "dvcurses/extrawin.h"
#include "dvcurses/hooks.h"
#include "dvcurses/main.h"
#include "dvcurses/options.h"
#include "dvcurses/windows.h"

#include <cstdlib>

int main(int argc, char **argv) {
    install_hooks();
    auto context = static_cast<keyreq_context>(argc > 1 ? std::atoi(argv[1]) : krc_yn);
    init_options();
    init_curses_ui((velmoor_data_dir() + "/").c_str());
    options_screen_opened();
    create_game_windows();
    draw_extrawin(context);
    for (;;) {
        mvwaddstr(msgwin, 0, 0, "Hints drawn; q quits.");
        wnoutrefresh(msgwin);
        int key = wgetch(msgwin);
        if (key == 'q' || key == ERR || key == KEY_HANGUP)
            break;
        if (key == 'm' && extrawin) {
            mvwaddstr(extrawin, 0, 0, "marked");
            wnoutrefresh(extrawin);
        } else if (key == 'c') {
            clear_extrawin();
        } else if (key == 'r') {
            rebuild_ui();
        }
        draw_extrawin(context);
    }
    destroy_game_windows();
    exit_curses_ui();
    return 0;
}
