// The callback table the engine drives the client through, filled in this one place. Slots whose
// screens come later answer as a user who cancels would, so a game never hangs on them.
#include "dvcurses/procs.h"

#include "dvcurses/dialog.h"
#include "dvcurses/display.h"
#include "dvcurses/gameover.h"
#include "dvcurses/getline.h"
#include "dvcurses/map.h"
#include "dvcurses/menu.h"
#include "dvcurses/messages.h"
#include "dvcurses/objmenu.h"
#include "dvcurses/outchars.h"
#include "dvcurses/rungame.h"
#include "dvcurses/sidebar.h"
#include "dvcurses/status.h"
#include "menulist.h"

const dv_window_procs curses_windowprocs = {
    curses_pause,
    curses_display_buffer,
    curses_update_status,
    curses_print_message,
    curses_request_command,
    curses_display_menu,
    curses_display_objects,
    curses_list_items,
    curses_update_screen,
    curses_raw_print,
    curses_query_key_game,
    curses_getpos,
    curses_getdir,
    curses_yn_function_game,
    curses_getline,
    curses_format,
    curses_delay_output,
    curses_load_progress,
    curses_notify_level_changed,
    curses_outrip,
    curses_server_cancel,
};
