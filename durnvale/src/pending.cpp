// Entry points whose screens later work provides; see the header.
#include "dvcurses/pending.h"

#include "dvcurses/dialog.h"
#include "dvcurses/messages.h"
#include "dvcurses/settings.h"
#include "tw.h"

namespace {

void not_built(const char *what) {
    curses_msgwin(what, krc_notification);
}

} // namespace

// The display characters: nothing to load until the map exists.
void init_displaychars() {}
void free_displaychars() {}

void replay() {
    not_built("Viewing replays is not built yet.");
}

void display_options(dv_bool) {
    not_built("The options menu is not built yet.");
}

void show_topten(const char *, int, int, dv_bool) {
    not_built("The score list is not built yet.");
}

void netgame() {
    not_built("Playing on a server is not built yet.");
}

dv_player_info player;

namespace {

int consecutive_waits, last_wait_x, last_wait_y;

WINDOW *map_key_window() {
    return mapwin ? mapwin : basewin;
}

} // namespace

int get_map_key(dv_bool place_cursor, dv_bool report_clicks, keyreq_context context) {
    WINDOW *win = map_key_window();
    if (context == krc_interrupt_long_action) {
        consecutive_waits++;
        draw_messages_prekey(true);
        int base = settings.animation == ANIM_SLOW ? 4000 : 550;
        wtimeout(win, base / (consecutive_waits + 10));
    } else {
        consecutive_waits = 0;
    }
    if (place_cursor && player.x != 0 && mapwin) {
        wmove(mapwin, player.y, player.x);
        dv_curs_set(1);
    }
    if (player.x != last_wait_x || player.y != last_wait_y)
        consecutive_waits = 0;
    last_wait_x = player.x;
    last_wait_y = player.y;
    int key;
    for (;;) {
        key = dv_wgetch(win, context);
        if (key == KEY_UNHOVER || key >= KEY_MAP_HOVER_FIRST)
            continue;
        if (key >= KEY_MAP_CLICK_FIRST && !report_clicks)
            continue;
        if (key == ERR && context != krc_interrupt_long_action)
            continue;
        break;
    }
    wtimeout(win, -1);
    return key;
}

void draw_map(int, int) {}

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

void item_actions_from_sidebar(char) {}

void print_options() {
    not_built("The list of options is not built yet.");
}
