// Entry points whose screens later work provides; see the header.
#include "dvcurses/pending.h"

#include "dvcurses/dialog.h"
#include "dvcurses/messages.h"
#include "tw.h"

namespace {

void not_built(const char *what) {
    curses_msgwin(what, krc_notification);
}

} // namespace

void display_options(dv_bool) {
    not_built("The options menu is not built yet.");
}

void netgame() {
    not_built("Playing on a server is not built yet.");
}

void print_options() {
    not_built("The list of options is not built yet.");
}
