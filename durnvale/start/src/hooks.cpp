// The one place that points the lower layers' hooks at the layers above them, as procs.cpp fills
// the engine's callback table. Nothing registers itself: a slot left empty here stays empty.
#include "dvcurses/hooks.h"

#include "dvcurses/dialog.h"
#include "dvcurses/display.h"
#include "dvcurses/extrawin.h"
#include "dvcurses/keymap.h"
#include "dvcurses/main.h"
#include "dvcurses/mainmenu.h"
#include "dvcurses/map.h"
#include "dvcurses/messages.h"
#include "dvcurses/netgame.h"
#include "dvcurses/options.h"
#include "dvcurses/procs.h"
#include "dvcurses/screentext.h"
#include "dvcurses/sidebar.h"
#include "dvcurses/status.h"
#include "dvcurses/windows.h"

namespace {

void show_notice(const char *msg) {
    curses_msgwin(msg, krc_notification);
}

void show_options() {
    display_options(false);
}

void install_screen_hooks() {
    ui_hooks.draw_extrawin = draw_extrawin;
    ui_hooks.clear_extrawin = clear_extrawin;
    ui_hooks.classify_key = classify_key;
    ui_hooks.key_is_direction = key_is_direction;
    // Direction questions answer to the user's own direction keys, not the arrows alone.
    ui_hooks.key_to_dir = key_to_dir;
    ui_hooks.handle_nested_key = handle_nested_key;
    ui_hooks.show_notice = show_notice;
    ui_hooks.raw_print = curses_raw_print;
    ui_hooks.mark_mapwin_for_full_refresh = mark_mapwin_for_full_refresh;
    ui_hooks.redraw_map = redraw_map;
    ui_hooks.cleanup_sidebar = cleanup_sidebar;
    ui_hooks.redraw_sidebar = draw_sidebar;
    ui_hooks.redraw_game_contents = redraw_game_contents;
    message_window = {draw_messages_precover, draw_messages_prekey,       draw_messages_postkey,
                      curses_temp_message,    curses_clear_temp_messages, fresh_message_line};
}

void install_display_hooks() {
    hint_hooks.binding = keymap_binding;
}

void install_input_hooks() {
    command_hooks.show_options = show_options;
    command_hooks.print_options = print_options;
    command_hooks.set_option = curses_set_option;
    command_hooks.main_menu = show_mainmenu;
    command_hooks.save_menu = save_menu;
}

void install_session_hooks() {
    netgame_hooks.procs = &curses_windowprocs;
    netgame_hooks.draw_start_screen = draw_start_screen_with;
}

} // namespace

void install_hooks() {
    install_screen_hooks();
    install_display_hooks();
    install_input_hooks();
    install_session_hooks();
}

void install_hooks_without_hints() {
    install_hooks();
    ui_hooks.draw_extrawin = nullptr;
    ui_hooks.clear_extrawin = nullptr;
    ui_hooks.classify_key = nullptr;
}
