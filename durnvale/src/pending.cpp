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

dv_player_info player;

// Until the status lines are drawn, the record is only kept.
void curses_update_status(dv_player_info *pi) {
    if (pi)
        player = *pi;
}

void display_options(dv_bool) {
    not_built("The options menu is not built yet.");
}

void netgame() {
    not_built("Playing on a server is not built yet.");
}

// Until the message window is built, the latest message stands on its first line.
void curses_print_message(int, msg_channel, const char *text) {
    if (!msgwin)
        return;
    werase(msgwin);
    mvwaddnstr(msgwin, 0, 0, text, getmaxx(msgwin));
    wnoutrefresh(msgwin);
}

void doprev_message() {
    not_built("The message history is not built yet.");
}

void print_options() {
    not_built("The list of options is not built yet.");
}
