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
    // The player must see what happened: a message waits at --More--, the map for a key.
    .win_pause = curses_pause,
    // A block of text to read (help, a long description); returns once the player closed it.
    .win_display_buffer = curses_display_buffer,
    // The status lines changed; a null record means "draw the last one again".
    .win_update_status = curses_update_status,
    // One message for the message window on a channel that gives its colour and paging.
    .win_print_message = curses_print_message,
    // The engine's turn asks for the next command: answered once through the callback.
    .win_request_command = curses_request_command,
    // A menu of text items: the chosen items (or none, cancelled) go to the callback once.
    .win_display_menu = curses_display_menu,
    // A menu of objects: the chosen objects and counts go to the callback once.
    .win_display_objects = curses_display_objects,
    // The inventory or the floor's objects for the sidebar; answers nothing.
    .win_list_items = curses_list_items,
    // The map squares and the player's position: the map is drawn from them.
    .win_update_screen = curses_update_screen,
    // A text to show at once, whether the screen is open or not.
    .win_raw_print = curses_raw_print,
    // A question answered with one key (an inventory letter, a symbol), perhaps after a count.
    .win_query_key = curses_query_key_game,
    // A map position picked by the player from a start: the square, or a cancel.
    .win_getpos = curses_getpos,
    // A direction asked of the player; DIR_NONE when cancelled.
    .win_getdir = curses_getdir,
    // A question answered with one of the keys of resp; the default for Escape or Enter.
    .win_yn_function = curses_yn_function_game,
    // A line of text asked of the player: the text (or a cancel) goes to the callback once.
    .win_getlin = curses_getline,
    // A text with the client's wording filled in (defence, a key, "uncursed"), to the callback.
    .win_format = curses_format,
    // A short delay between two frames of an animation, where the animation option wants one.
    .win_delay = curses_delay_output,
    // How far a game's load has come, shown while it loads.
    .win_load_progress = curses_load_progress,
    // The player went to another level (or the display mode changed): the map is laid out again.
    .win_level_changed = curses_notify_level_changed,
    // The end of a game: the closing text, under a tombstone when the hero died.
    .win_outrip = curses_outrip,
    // A server cancelled the question being asked: it ends as cancelled.
    .win_server_cancel = curses_server_cancel,
};
