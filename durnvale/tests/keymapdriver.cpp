// The key-binding editor on a real screen, until the options menu opens it inside velmoor: the
// keymap file of the user folder is read as at start-up (a damaged file is reported there), the
// editor runs, writes the file as it closes, and "editor closed" stands on the screen until a key.
//
//     velmoor-keymap -U USERDIR
#include "datadir.h"
#include "dvcurses/hooks.h"
#include "dvcurses/keymap.h"
#include "dvcurses/main.h"
#include "dvcurses/options.h"
#include "dvcurses/windows.h"

#include <cstring>

int main(int argc, char **argv) {
    install_hooks_without_hints();
    if (argc == 3 && std::strcmp(argv[1], "-U") == 0)
        override_userdir = argv[2];
    init_options();
    init_curses_ui((velmoor_data_dir() + "/").c_str());
    load_keymap();
    show_keymap_menu(false);
    werase(basewin);
    mvwaddstr(basewin, 0, 0, "editor closed");
    wnoutrefresh(basewin);
    dv_wgetch(basewin, krc_notification);
    free_keymap();
    exit_curses_ui();
    return 0;
}
