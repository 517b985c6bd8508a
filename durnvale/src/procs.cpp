// The callback table the engine drives the client through, filled in this one place. Slots whose
// screens come later answer as a user who cancels would, so a game never hangs on them.
#include "dvcurses/procs.h"

#include "dvcurses/display.h"
#include "dvcurses/messages.h"
#include "dvcurses/status.h"

namespace {

// Every slot of the engine's callback table gets a function here, so the engine can call each one
// unconditionally. The display slots do nothing, and the question slots answer at once without
// touching the screen. Those that hand their answer over through a callback call it exactly once
// before returning, passing the engine's own arg back. A request for a command is answered with
// "save", so a game that starts ends up saving instead of waiting for input.
void pending_request_command(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback callback) {
    dv_cmd_and_arg cmd{};
    cmd.cmd = "save";
    callback(&cmd, arg);
}
// A null item list with a count of -1 is the cancelled answer; the object menu gives the same one.
void pending_display_menu(dv_menulist *, const char *, int, int, void *arg, dv_menu_callback callback) {
    callback(nullptr, -1, arg);
}
void pending_display_objects(dv_objlist *, const char *, int, int, void *arg, dv_objmenu_callback callback) {
    callback(nullptr, -1, arg);
}
void pending_list_items(dv_objlist *, dv_bool) {}
void pending_update_screen(dv_dbuf_entry[ROWNO][COLNO], int, int) {}
dv_query_key_result pending_query_key(const char *, dv_query_key_flags, dv_bool) {
    return {27, -1};
}
// The start position goes back unchanged beside the cancel code, so the returned coordinates are
// still the caller's own.
dv_getpos_result pending_getpos(int x, int y, dv_bool, const char *) {
    return {DVCR_CLIENT_CANCEL, static_cast<short>(x), static_cast<short>(y)};
}
dv_direction pending_getdir(const char *, dv_bool) {
    return DIR_NONE;
}
char pending_yn_function(const char *, const char *, char def) {
    return def;
}
// The text handed over is a lone Escape character, which stands for a cancelled line.
void pending_getlin(const char *, void *arg, dv_getlin_callback callback) {
    callback("\033", arg);
}
void pending_level_changed(int) {}
void pending_outrip(dv_menulist *, dv_bool, const char *, int, const char *, int, int) {}

} // namespace

// The entries are matched to the slots of dv_window_procs by position alone, so their order must
// follow the struct's.
const dv_window_procs curses_windowprocs = {
    curses_pause,
    curses_display_buffer,
    curses_update_status,
    curses_print_message,
    pending_request_command,
    pending_display_menu,
    pending_display_objects,
    pending_list_items,
    pending_update_screen,
    curses_raw_print,
    pending_query_key,
    pending_getpos,
    pending_getdir,
    pending_yn_function,
    pending_getlin,
    curses_format,
    curses_delay_output,
    curses_load_progress,
    pending_level_changed,
    pending_outrip,
    curses_server_cancel,
};
