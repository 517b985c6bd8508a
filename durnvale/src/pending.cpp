// Entry points whose screens later work provides; see the header.
#include "dvcurses/pending.h"

#include "dvcurses/dialog.h"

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

// The key table: nothing to load until the key dispatch exists.
void load_keymap() {}
void free_keymap() {}

void replay() {
    not_built("Viewing replays is not built yet.");
}

void show_keymap_menu(dv_bool) {
    not_built("The key-binding editor is not built yet.");
}

void show_topten(const char *, int, int, dv_bool) {
    not_built("The score list is not built yet.");
}

void netgame() {
    not_built("Playing on a server is not built yet.");
}

void set_next_command(const char *, const dv_cmd_arg *) {}
