// The key dispatch (see the header): the loop that reads a command, the commands the client
// carries out itself, the extended-command prompt and the key-help texts.
#include "dvcurses/keymap.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "commandhelpers.h"
#include "common_options.h"
#include "durnvale_client.h"
#include "dvcurses/commandnames.h"
#include "dvcurses/commandqueue.h"
#include "dvcurses/dialog.h"
#include "dvcurses/extrawin.h"
#include "dvcurses/getline.h"
#include "dvcurses/keymapfile.h"
#include "dvcurses/map.h"
#include "dvcurses/menu.h"
#include "dvcurses/messages.h"
#include "dvcurses/settings.h"
#include "dvcurses/sidebar.h"
#include "dvcurses/status.h"
#include "dvcurses/tileset.h"
#include "dvcurses/whatis.h"
#include "menulist.h"

namespace {

// Set when a menu asked the engine to leave the game: the engine asks nothing more, so the
// dispatcher answers at once instead of reading another key.
bool game_exit_requested;

// ---- reading keys on the screen ----

int screen_command_key() {
    draw_messages_prekey(false);
    int key = get_map_key(true, true, krc_get_command);
    draw_messages_postkey();
    return key;
}

int screen_count_key(int count) {
    char text[32];
    std::snprintf(text, sizeof text, "Count: %d", count);
    return curses_msgwin(text, krc_count);
}

int screen_direction_key() {
    return get_map_key(true, false, krc_get_movecmd_direction);
}

void screen_message(const char *text) {
    curses_print_message(player.moves, msgc_cancelled, text);
}

} // namespace

const dispatch_io screen_dispatch_io = {screen_command_key, screen_count_key, screen_direction_key,
                                        screen_message};
dispatch_io keymap_io = screen_dispatch_io;
client_command_hooks command_hooks;

bool request_game_exit(dv_exit_types how) {
    bool accepted = dvnet_exit_game(how);
    if (accepted)
        game_exit_requested = true;
    return accepted;
}

// ---- dispatch ----

int count_digit(int key) {
    if (key >= '0' && key <= '9')
        return key - '0';
    // A keypad digit counts only where the player made it a count key; otherwise it is the
    // command that ends the count (a direction, as a rule).
    if (key >= KEY_KP(0) && key <= KEY_KP(9) && keymap_binding(key) == repeatcount_command)
        return key - KEY_KP(0);
    return -1;
}

int count_after_key(int count, int key) {
    if (int digit = count_digit(key); digit >= 0) {
        int longer = count * 10 + digit;
        return longer > MAX_COUNT ? count : longer;
    }
    if (key == KEY_BACKSPACE)
        return count / 10;
    return count;
}

namespace {

void send_command(const char *name, const dv_cmd_arg &arg, bool no_time, void *callbackarg,
                  dv_cmd_callback callback) {
    set_zero_time_command(no_time);
    if (mapwin)
        wmove(mapwin, player.y, player.x);
    dv_cmd_and_arg answer{};
    answer.cmd = name;
    answer.arg = arg;
    callback(&answer, callbackarg);
}

void deliver_queued_command(void *callbackarg, dv_cmd_callback callback) {
    queued_command queued = take_next_command();
    const char *name = queued.name;
    dv_cmd_arg arg = queued.arg;
    const dv_cmd_desc *cmd = find_command(name);
    send_command(name, arg, cmd && (cmd->flags & CMDPROP_NO_TIME), callbackarg, callback);
    std::free(const_cast<char *>(arg.str));
}

// Count entry. The key that started it is the first key; the key that ends it is returned.
int enter_count(int key, int *count) {
    for (bool first = true;; first = false) {
        bool digit = count_digit(key) >= 0;
        bool shortens = key == KEY_BACKSPACE && (first || *count > 0);
        if (!digit && !shortens && !first)
            return key;
        *count = count_after_key(*count, key);
        key = keymap_io.count_key(*count);
    }
}

// The engine's command that takes a square, for a click on the map; null when there is none.
dv_cmd_desc *map_click_command(int key, dv_cmd_arg *arg) {
    map_mouse_event ev = decode_map_mouse_code(key);
    const char *name = ev.kind == MAP_MOUSE_CLICK         ? "travel"
                       : ev.kind == MAP_MOUSE_OTHER_CLICK ? "look"
                                                          : nullptr;
    dv_cmd_desc *cmd = find_command(name);
    if (!cmd || is_client_command(cmd) || !(cmd->flags & ARG_POS))
        return nullptr;
    arg->argtype |= ARG_POS;
    arg->pos = {static_cast<short>(ev.x), static_cast<short>(ev.y)};
    return cmd;
}

// The second key of a movement command. False when it was no direction (the command is not
// sent); *cmd may become "servercancel".
bool read_movement_direction(dv_cmd_desc **cmd, dv_cmd_arg *arg, int first_key) {
    int key = keymap_io.direction_key();
    if (key == 27 || key == KEY_ESCAPE)
        return true;
    if (key == KEY_SIGNAL) {
        *cmd = find_command("servercancel");
        return true;
    }
    const dv_cmd_desc *binding = keymap_binding(key);
    if (is_client_command(binding) && (binding->flags & CLIENT_CMD_MOVE)) {
        arg->argtype |= ARG_DIRECTION;
        arg->dir = static_cast<dv_direction>(binding->flags & CLIENT_CMD_ID_MASK);
        return true;
    }
    bad_command(first_key);
    return false;
}

} // namespace

void get_command(void *callbackarg, dv_cmd_callback callback, dv_bool include_debug) {
    int saved_repeats = repeats_remaining;
    repeats_remaining = 0;
    set_zero_time_command(false);
    game_exit_requested = false;
    if (next_command_queued()) {
        deliver_queued_command(callbackarg, callback);
        return;
    }
    dv_cmd_arg arg{};
    for (;;) {
        if (ui_flags.done_hup) {
            // The terminal is gone: save and leave rather than read it again and again.
            request_game_exit(EXIT_SAVE);
            send_command("interrupt", dv_cmd_arg{}, true, callbackarg, callback);
            return;
        }
        arg.argtype = 0;
        int count = 0;
        dv_cmd_desc *cmd = nullptr;
        int key = keymap_io.command_key();
        // A key bound to the count is never the command: it goes on with the count.
        while (keymap_binding(key) == repeatcount_command)
            key = enter_count(key, &count);
        if (key == 27 || key == KEY_ESCAPE)
            continue;
        if (key == KEY_SIGNAL) {
            cmd = find_command("servercancel");
        } else if (key >= 1 && key <= KEY_MAX_BINDABLE) {
            cmd = keymap[key];
            // Only a game in debug mode may teleport; the others are told the way down instead.
            if (is_engine_command(cmd, "wizport") && !include_debug)
                cmd = find_command("find");
        } else if (key > KEY_SIDEBAR_ITEM_BASE && key <= KEY_SIDEBAR_ITEM_LAST) {
            item_actions_from_sidebar(static_cast<char>(key - KEY_SIDEBAR_ITEM_BASE));
            if (next_command_queued()) {
                deliver_queued_command(callbackarg, callback);
                return;
            }
            continue;
        } else if (is_map_click_code(key)) {
            cmd = map_click_command(key, &arg);
            if (!cmd)
                continue;
        } else if (key > KEY_MAX_BINDABLE || key < 1) {
            // The rest of the mouse codes, and a read that brought no key.
            if (key > KEY_SIDEBAR_ITEM_LAST && key < KEY_MAP_CLICK_FIRST)
                bad_command(key);
            continue;
        }
        if (!cmd) {
            bad_command(key);
            continue;
        }
        if (is_client_command(cmd)) {
            handle_internal_cmd(&cmd, &arg, include_debug);
            if (game_exit_requested) {
                // The engine leaves the game and reads no further answer.
                send_command("interrupt", dv_cmd_arg{}, true, callbackarg, callback);
                return;
            }
            if (!cmd)
                continue;
        }
        // The engine knows its plain symbols only; a text tile set is explained as it is drawn,
        // however the command was chosen (its key, #whatis, the help menu).
        if (is_engine_command(cmd, "whatis") && tiletable && tiletable_is_cchar) {
            explain_symbol();
            continue;
        }
        set_msghistory_yskip(0);
        if (count && (cmd->flags & ARG_LIMIT)) {
            arg.argtype |= ARG_LIMIT;
            arg.limit = count;
        } else {
            repeats_remaining = count;
        }
        if (is_engine_command(cmd, "redraw") && basewin) {
            clear();
            refresh();
            rebuild_ui();
        }
        if (is_engine_command(cmd, "repeat"))
            repeats_remaining = saved_repeats;
        if (cmd->flags & ARG_KEY) {
            arg.argtype |= ARG_KEY;
            arg.key = key;
        }
        if ((cmd->flags & CMDPROP_MOVEMENT) && (cmd->flags & ARG_DIRECTION) &&
            !(arg.argtype & ARG_DIRECTION)) {
            if (!read_movement_direction(&cmd, &arg, key))
                continue;
            if (!cmd)
                continue;
        }
        send_command(cmd->name, arg, cmd->flags & CMDPROP_NO_TIME, callbackarg, callback);
        return;
    }
}

namespace {

dv_cmd_desc *direction_command(const dv_cmd_desc *cmd) {
    if (cmd->flags & CLIENT_CMD_MOVE)
        return find_command("move");
    if (cmd->flags & CLIENT_CMD_RUN)
        return find_command("run");
    if (cmd->flags & CLIENT_CMD_GO)
        return find_command("go");
    return const_cast<dv_cmd_desc *>(cmd);
}

dv_cmd_desc *show_help(dv_cmd_arg *arg, dv_bool include_debug);

void dostop() {
    curses_msgwin("Process suspension is disabled on this instance.", krc_notification);
}

void dotogglepickup() {
    dv_option_desc *options = dvnet_get_options();
    dv_option_desc *autopickup = options ? dvlib_find_option(options, "autopickup") : nullptr;
    if (!autopickup) {
        curses_msgwin("Error: No autopickup option found.", krc_notification);
    } else {
        dv_optvalue value{};
        value.b = !autopickup->value.b;
        if (command_hooks.set_option)
            command_hooks.set_option("autopickup", value);
        curses_msgwin(value.b ? "Autopickup now ON" : "Autopickup now OFF", krc_notification);
    }
    dvlib_free_optlist(options);
}

} // namespace

void handle_internal_cmd(dv_cmd_desc **cmd, dv_cmd_arg *arg, dv_bool include_debug) {
    unsigned int id = (*cmd)->flags & CLIENT_CMD_ID_MASK;
    bool keep_history_scroll = false;
    set_zero_time_command(true);
    if (id <= DIR_DOWN) {
        arg->argtype |= ARG_DIRECTION;
        arg->dir = static_cast<dv_direction>(id);
        *cmd = direction_command(*cmd);
    } else {
        switch (id) {
        case UICMD_OPTIONS:
            if (command_hooks.show_options)
                command_hooks.show_options();
            draw_map(player.x, player.y);
            *cmd = find_command("interrupt");
            break;
        case UICMD_EXTCMD:
            *cmd = doextcmd(include_debug);
            break;
        case UICMD_HELP:
            *cmd = show_help(arg, include_debug);
            break;
        case UICMD_MAINMENU:
            arg->argtype = 0;
            *cmd = command_hooks.main_menu ? command_hooks.main_menu(false, include_debug) : nullptr;
            break;
        case UICMD_DETACH:
            if (command_hooks.save_menu)
                command_hooks.save_menu();
            *cmd = nullptr;
            break;
        case UICMD_STOP:
            dostop();
            *cmd = nullptr;
            break;
        case UICMD_PREVMSG:
            doprev_message();
            keep_history_scroll = true;
            *cmd = nullptr;
            break;
        case UICMD_WHATDOES:
            show_whatdoes();
            *cmd = nullptr;
            break;
        case UICMD_TOGGLEPICKUP:
            dotogglepickup();
            *cmd = find_command("interrupt");
            break;
        case UICMD_NOTHING:
        case UICMD_REPEATCOUNT: // the count is the dispatcher's; the engine has no such command
            *cmd = nullptr;
            break;
        default: // "servercancel" goes to the engine as it is
            break;
        }
    }
    set_zero_time_command(false);
    if (!keep_history_scroll)
        set_msghistory_yskip(0);
}

void handle_nested_key(int key) {
    const dv_cmd_desc *cmd = keymap_binding(key);
    if (!cmd)
        return;
    dv_bool saved = ui_flags.in_zero_time_command;
    set_zero_time_command(true);
    if (cmd == find_command("save"))
        if (command_hooks.save_menu)
            command_hooks.save_menu();
    if (keymap_binding(key) == find_command("mainmenu"))
        if (command_hooks.main_menu)
            command_hooks.main_menu(true, false);
    set_zero_time_command(saved);
}

// ---- the extended-command prompt ----

namespace {

struct extcmd_answer {
    bool list_wanted; // the "?" entry: show the list and ask again
    dv_cmd_desc *cmd;
    const std::vector<const char *> *offered; // for what a mistyped name could mean
};

void doextcmd_callback(const char *text, void *arg) {
    auto *answer = static_cast<extcmd_answer *>(arg);
    answer->list_wanted = false;
    answer->cmd = nullptr;
    if (!text || !*text || text[0] == '\033')
        return;
    // A server that cancelled the prompt already has a command.
    if (text[0] == SERVERCANCEL_CHAR && !text[1]) {
        answer->cmd = find_command("servercancel");
        return;
    }
    if (std::strcmp(text, "?") == 0) {
        answer->list_wanted = true;
        return;
    }
    dv_cmd_desc *cmd = find_command(text);
    if (!cmd || is_client_command(cmd)) {
        notice(unknown_command_text(text, commands_it_could_mean(text, *answer->offered)));
        return;
    }
    answer->cmd = cmd;
}

void doextlist(const std::vector<const char *> &names, const std::vector<const char *> &descs) {
    dv_menulist ml;
    init_menulist(&ml);
    for (size_t i = 0; i < names.size(); i++)
        add_menu_txt(&ml, format(" %s\t- %s.", names[i], descs[i]).c_str(), MI_TEXT);
    curses_display_menu(&ml, "Extended Commands List", PICK_NONE, PLHINT_ANYWHERE, nullptr,
                        null_menu_callback);
}

} // namespace

dv_cmd_desc *doextcmd(dv_bool include_debug) {
    std::vector<const char *> names, descs;
    for (int i = 0; i < cmdcount; i++) {
        const dv_cmd_desc &cmd = commandlist[i];
        if ((cmd.flags & CMDPROP_EXTENDED) && (include_debug || !(cmd.flags & CMDPROP_DEBUG))) {
            names.push_back(cmd.name);
            descs.push_back(cmd.desc);
        }
    }
    names.push_back("?");
    descs.push_back("get this list of extended commands");
    for (;;) {
        extcmd_answer answer{true, nullptr, &names};
        curses_get_ext_cmd(names.data(), descs.data(), static_cast<int>(names.size()), &answer,
                           doextcmd_callback);
        if (!answer.list_wanted)
            return answer.cmd;
        doextlist(names, descs);
    }
}

// ---- key help ----

void show_whatdoes() {
    int key = curses_msgwin("What command?", krc_keybinding);
    const dv_cmd_desc *cmd = keymap_binding(key);
    if (cmd)
        notice(format("'%s': %s - %s", friendly_keyname(key), cmd->name, cmd->desc));
    else
        notice(format("'%s' is not bound to any command.", friendly_keyname(key)));
}

namespace {

dv_cmd_desc *show_help(dv_cmd_arg *arg, dv_bool include_debug) {
    arg->argtype = 0;
    dv_menulist ml;
    init_menulist(&ml);
    add_menu_item(&ml, 1, "list of game commands", 0, false);
    add_menu_item(&ml, 2, "explain what a key does", 0, false);
    add_menu_item(&ml, 3, "list of options", 0, false);
    for (int i = 0; i < cmdcount; i++)
        if (commandlist[i].flags & CMDPROP_HELP)
            add_menu_item(&ml, 100 + i, commandlist[i].desc, 0, false);
    int choice = pick_one(&ml, "Help topics:", PLHINT_ANYWHERE);
    switch (choice) {
    case 1:
        show_key_list(include_debug);
        return nullptr;
    case 2:
        show_whatdoes();
        return nullptr;
    case 3:
        if (command_hooks.print_options)
            command_hooks.print_options();
        return nullptr;
    default:
        return choice >= 100 && choice < 100 + cmdcount ? &commandlist[choice - 100] : nullptr;
    }
}

} // namespace
