// A callback table that shows nothing and leaves at the first command request, for tests that
// only need the engine to load or run a game.
#pragma once

#include "durnvale.h"

#include <cstdlib>

namespace enginetest {

inline void leave_at_once(dv_bool, dv_bool, dv_bool, void *, dv_cmd_callback) {
    dv_exit_game(EXIT_SAVE);
}
inline void ignore_status(dv_player_info *) {}
inline void ignore_message(int, msg_channel, const char *) {}
inline void ignore_items(dv_objlist *ol, dv_bool) {
    std::free(ol->items);
}
inline void ignore_screen(dv_dbuf_entry[ROWNO][COLNO], int, int) {}
inline void ignore_level(int) {}
inline void ignore_delay() {}
inline void ignore_raw_print(const char *) {}
inline void ignore_outrip(dv_menulist *ml, dv_bool, const char *, int, const char *, int, int) {
    std::free(ml->items);
}

inline dv_window_procs quiet_procs() {
    dv_window_procs p = {};
    p.win_request_command = leave_at_once;
    p.win_update_status = ignore_status;
    p.win_print_message = ignore_message;
    p.win_list_items = ignore_items;
    p.win_update_screen = ignore_screen;
    p.win_level_changed = ignore_level;
    p.win_delay = ignore_delay;
    p.win_raw_print = ignore_raw_print;
    p.win_outrip = ignore_outrip;
    return p;
}

} // namespace enginetest
