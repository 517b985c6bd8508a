// The in-game main menu and the stop menu (see the header).
#include "dvcurses/mainmenu.h"

#include <csignal>

#include "dvcurses/keymap.h"
#include "dvcurses/map.h"
#include "dvcurses/menu.h"
#include "dvcurses/options.h"
#include "dvcurses/status.h"
#include "dvcurses/windows.h"
#include "menulist.h"

namespace {

// Runs the menus through which a player leaves, replays or adjusts the current game. A choice ends
// as a command handed back to the caller, as a request_game_exit() whose code says how the game is
// to be left, or as nothing at all. The follow mode in ui_flags decides which entries are offered
// and how they are worded.
void instant_replay() {
    set_followmodes(FM_REPLAY, ui_flags.available_followmode);
    ui_flags.gameload_message =
        ui_flags.available_followmode == FM_WATCH
            ? "You are now in replay mode.  To return to watching the game live, use the 'save' command."
            : "You are now in replay mode.  To return to playing the game live, use the 'save' command.";
    request_game_exit(EXIT_RESTART);
}

} // namespace

// Returns an entry of commandlist for the caller to carry out, or null when the choice was handled
// here or none was made.
dv_cmd_desc *show_mainmenu(dv_bool inside_another_command, dv_bool include_debug_commands) {
    bool playing = ui_flags.current_followmode == FM_PLAY;
    dv_menulist ml;
    init_menulist(&ml);
    // Inside another command neither game commands nor options are offered, only the entries for
    // replaying and leaving.
    if (!inside_another_command) {
        for (int i = 0; i < cmdcount; i++) {
            unsigned int flags = commandlist[i].flags;
            // Commands get ids from 100 up, clear of the fixed ids 1 to 4: the command at index 7
            // has id 107, and the default case below takes the 100 off again. When not playing,
            // only commands marked CMDPROP_NO_TIME are listed.
            if ((flags & CMDPROP_MAIN_MENU) && (playing || (flags & CMDPROP_NO_TIME)))
                add_menu_item(&ml, 100 + i, commandlist[i].desc, 0, false);
        }
        add_menu_item(&ml, 1, playing ? "set options" : "set interface options", 0, false);
    }
    if (ui_flags.current_followmode == FM_REPLAY) {
        add_menu_item(&ml, 3, "stop viewing", 0, false);
    } else {
        add_menu_item(&ml, 2, "view a replay of this game", 0, false);
        add_menu_item(&ml, 3, playing ? "save or abandon the game" : "stop viewing", 0, false);
    }
    if (include_debug_commands)
        add_menu_item(&ml, 4, "(debug) crash the client", 0, false);
    int choice = pick_one(&ml, "Main menu", PLHINT_ANYWHERE);
    switch (choice) {
    case 1:
        display_options(false);
        draw_map(player.x, player.y);
        // A replay counts "interrupt" as no step, so changing options there does not move the
        // position.
        return find_command("interrupt");
    case 2:
        instant_replay();
        return nullptr;
    case 3:
        save_menu();
        return nullptr;
    case 4:
        // The terminal is given back first, so the crash leaves it usable.
        exit_curses_ui();
        std::raise(SIGSEGV);
        return nullptr;
    default:
        // The range test comes before the subtraction, so a result that is no command's id never
        // indexes commandlist.
        return choice >= 100 && choice < 100 + cmdcount ? &commandlist[choice - 100] : nullptr;
    }
}

// Makes at most one exit request. "Keep playing." and a result that matches no entry fall through
// both tests below, and the game goes on.
void save_menu() {
    // Watching or replaying, there is nothing to save or abandon: the game is only left.
    if (ui_flags.current_followmode != FM_PLAY) {
        request_game_exit(EXIT_SAVE);
        return;
    }
    dv_menulist ml;
    init_menulist(&ml);
    add_menu_item(&ml, 1, "Close the game.", 'y', false);
    for (const char *line :
         {"Your save file will remain stored on disk, and", "you can resume the game later.", ""})
        add_menu_txt(&ml, line, MI_NORMAL);
    add_menu_item(&ml, 2, "Abandon the game.", '!', false);
    for (const char *line : {"You will see your statistics, as if you had died;",
                             "the save file will be deleted (although a replay",
                             "will be kept). You will not be able to resume the",
                             "game, not even from an earlier save file.", ""})
        add_menu_txt(&ml, line, MI_NORMAL);
    add_menu_item(&ml, 3, "Keep playing.", 'n', false);
    int choice = pick_one(&ml, "Do you want to stop playing?", PLHINT_URGENT);
    if (choice == 1) {
        request_game_exit(EXIT_SAVE);
    } else if (choice == 2) {
        // Abandoning deletes the save file, so it is asked about twice. Only an explicit yes sends
        // EXIT_QUIT; any other result goes back to the game, not to the first menu.
        dv_menulist really;
        init_menulist(&really);
        add_menu_item(&really, 1, "Yes, delete the save file", 'y', false);
        add_menu_item(&really, 2, "No, I want to keep playing", 'n', false);
        if (pick_one(&really, "Really delete the save file?", PLHINT_URGENT) == 1)
            request_game_exit(EXIT_QUIT);
    }
}
