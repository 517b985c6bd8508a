// The one place that points the lower layers' hooks at the layers above them.
#include "dvcurses/hooks.h"

#include "dvcurses/display.h"
#include "dvcurses/keymap.h"
#include "dvcurses/options.h"
#include "dvcurses/windows.h"

void install_hooks() {
    ui_hooks.raw_print = curses_raw_print;
    command_hooks.show_options = [] { display_options(false); };
    command_hooks.print_options = print_options;
    command_hooks.set_option = curses_set_option;
}
