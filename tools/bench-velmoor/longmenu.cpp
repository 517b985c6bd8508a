// Opens one long pick-one menu with the client's own screen code, so the bytes each key costs can
// be measured in a terminal. Ends when the menu does.
#include <cstdio>

#include "dvcurses/hooks.h"
#include "dvcurses/menu.h"
#include "dvcurses/options.h"
#include "dvcurses/windows.h"
#include "menulist.h"

int main() {
    install_hooks_without_hints();
    init_options();
    init_curses_ui("");
    options_screen_opened();
    dv_menulist menu;
    init_menulist(&menu);
    for (int i = 1; i <= 500; i++) {
        char caption[64];
        std::snprintf(caption, sizeof caption, "item %03d\tof the long menu\t%d", i, i * 7);
        add_menu_item(&menu, i, caption, 0, false);
    }
    int results[501] = {0};
    curses_display_menu(&menu, "A long menu", PICK_ONE, PLHINT_ANYWHERE, results, curses_menu_callback);
    exit_curses_ui();
    return 0;
}
