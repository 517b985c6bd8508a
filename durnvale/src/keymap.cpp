// The command table and key dispatch (see the header): the command lists, the default key table,
// the loop that reads a command, the commands the client carries out itself, the extended-command
// prompt, the key-help texts, the in-game main menu and the stop menu.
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

#include "common_options.h"
#include "durnvale_client.h"
#include "dvcurses/commandnames.h"
#include "dvcurses/dialog.h"
#include "dvcurses/extrawin.h"
#include "dvcurses/getline.h"
#include "dvcurses/keymapfile.h"
#include "dvcurses/map.h"
#include "dvcurses/menu.h"
#include "dvcurses/messages.h"
#include "dvcurses/options.h"
#include "dvcurses/pending.h"
#include "dvcurses/settings.h"
#include "dvcurses/sidebar.h"
#include "menulist.h"

namespace {

// Keeps the low five bits, which turns a letter of either case into its control code: 'L' is 0x4c,
// so ctrl('L') is 0x0c, that is 12.
constexpr unsigned char ctrl(char c) {
    return static_cast<unsigned char>(c & 0x1f);
}

// The three ways to walk. A client command with one of these bits has its dv_direction in the id
// bits, where other client commands keep their UICMD_ number, so key_to_dir tests these bits
// before it reads a direction.
constexpr unsigned int DIRECTION_CMD = CLIENT_CMD_MOVE | CLIENT_CMD_RUN | CLIENT_CMD_GO;
// Engine commands may use only these; the bits above belong to the client's own commands.
constexpr unsigned int ENGINE_FLAG_MASK = CLIENT_CMD_MOVE - 1;

} // namespace

// The columns are name, description, default key, alternative key and flags. Positions count:
// repeatcount_command points at entry 35, and the key menus use -(index + 1) as identifier. An
// entry inserted before "repeatcount" therefore has to move that 35 as well.
dv_cmd_desc builtin_commands[BUILTIN_COMMAND_COUNT] = {
    {"east", "move, fight or interact to the east", 'l', 0, CLIENT_CMD | CLIENT_CMD_MOVE | DIR_E},
    {"north", "move, fight or interact to the north", 'k', 0, CLIENT_CMD | CLIENT_CMD_MOVE | DIR_N},
    {"north_east", "move, fight or interact to the northeast", 'u', 0, CLIENT_CMD | CLIENT_CMD_MOVE | DIR_NE},
    {"north_west", "move, fight or interact to the northwest", 'y', 0, CLIENT_CMD | CLIENT_CMD_MOVE | DIR_NW},
    {"south", "move, fight or interact to the south", 'j', 0, CLIENT_CMD | CLIENT_CMD_MOVE | DIR_S},
    {"south_east", "move, fight or interact to the southeast", 'n', 0, CLIENT_CMD | CLIENT_CMD_MOVE | DIR_SE},
    {"south_west", "move, fight or interact to the southwest", 'b', 0, CLIENT_CMD | CLIENT_CMD_MOVE | DIR_SW},
    {"west", "move, fight or interact to the west", 'h', 0, CLIENT_CMD | CLIENT_CMD_MOVE | DIR_W},
    {"up", "climb stairs or ladders", '<', 0, CLIENT_CMD | CLIENT_CMD_MOVE | DIR_UP},
    {"down", "go down stairs or ladders or jump into holes", '>', 0, CLIENT_CMD | CLIENT_CMD_MOVE | DIR_DOWN},
    {"run_east", "go east until you run into something", 'L', 0, CLIENT_CMD | CLIENT_CMD_RUN | DIR_E},
    {"run_north", "go north until you run into something", 'K', 0, CLIENT_CMD | CLIENT_CMD_RUN | DIR_N},
    {"run_north_east", "go northeast until you run into something", 'U', 0,
     CLIENT_CMD | CLIENT_CMD_RUN | DIR_NE},
    {"run_north_west", "go northwest until you run into something", 'Y', 0,
     CLIENT_CMD | CLIENT_CMD_RUN | DIR_NW},
    {"run_south", "go south until you run into something", 'J', 0, CLIENT_CMD | CLIENT_CMD_RUN | DIR_S},
    {"run_south_east", "go southeast until you run into something", 'N', 0,
     CLIENT_CMD | CLIENT_CMD_RUN | DIR_SE},
    {"run_south_west", "go southwest until you run into something", 'B', 0,
     CLIENT_CMD | CLIENT_CMD_RUN | DIR_SW},
    {"run_west", "go west until you run into something", 'H', 0, CLIENT_CMD | CLIENT_CMD_RUN | DIR_W},
    {"go_east", "run east until something interesting is seen", ctrl('L'), 0,
     CLIENT_CMD | CLIENT_CMD_GO | DIR_E},
    {"go_north", "run north until something interesting is seen", ctrl('K'), 0,
     CLIENT_CMD | CLIENT_CMD_GO | DIR_N},
    {"go_north_east", "run northeast until something interesting is seen", ctrl('U'), 0,
     CLIENT_CMD | CLIENT_CMD_GO | DIR_NE},
    {"go_north_west", "run northwest until something interesting is seen", ctrl('Y'), 0,
     CLIENT_CMD | CLIENT_CMD_GO | DIR_NW},
    {"go_south", "run south until something interesting is seen", ctrl('J'), 0,
     CLIENT_CMD | CLIENT_CMD_GO | DIR_S},
    {"go_south_east", "run southeast until something interesting is seen", ctrl('N'), 0,
     CLIENT_CMD | CLIENT_CMD_GO | DIR_SE},
    {"go_south_west", "run southwest until something interesting is seen", ctrl('B'), 0,
     CLIENT_CMD | CLIENT_CMD_GO | DIR_SW},
    {"go_west", "run west until something interesting is seen", ctrl('H'), 0,
     CLIENT_CMD | CLIENT_CMD_GO | DIR_W},
    {"extcommand", "perform an extended command", '#', 0, CLIENT_CMD | UICMD_EXTCMD},
    {"help", "show the help menu", '?', 0, CLIENT_CMD | UICMD_HELP},
    {"mainmenu", "show the main menu", '!', ctrl('C'), CLIENT_CMD | UICMD_MAINMENU},
    {"options", "show or change option settings", 'O', 0, CLIENT_CMD | UICMD_OPTIONS},
    {"prevmsg", "list previously displayed messages", ctrl('P'), 0, CLIENT_CMD | UICMD_PREVMSG},
    {"save", "save or abandon the game", 'S', 0, CLIENT_CMD | UICMD_DETACH},
    {"stop", "suspend to shell", ctrl('Z'), 0, CLIENT_CMD | UICMD_STOP},
    {"togglepickup", "toggle the autopickup option", '@', 0, CLIENT_CMD | UICMD_TOGGLEPICKUP},
    {"whatdoes", "describe what a key does", '&', 0, CLIENT_CMD | UICMD_WHATDOES},
    {"repeatcount", "enter a number of turns to perform a command", 0, 0, CLIENT_CMD | UICMD_REPEATCOUNT},
    {"(nothing)", "bind keys to this command to suppress \"Bad command\"", 0, 0, CLIENT_CMD | UICMD_NOTHING},
    {"servercancel", "(internal use only) the server already has a command", 0, 0,
     CLIENT_CMD | CMDPROP_INTERNAL | UICMD_SERVERCANCEL},
};

// A heap copy of the engine's commands, owned here. Entries of keymap point into it, so the list
// may be replaced only together with the table, as load_keymap does by way of free_keymap.
dv_cmd_desc *commandlist;
int cmdcount;
// One command for each key code, null where nothing is bound. The table owns none of the commands
// it points to. Keys are looked up from 1 on, as keymap_binding refuses 0.
dv_cmd_desc *keymap[KEYMAP_SLOTS];
// Set by get_command for the command it sends and zero while the next one is being read. A count
// for a command that takes ARG_LIMIT goes into the argument instead.
int repeats_remaining;

namespace {

// The one queued command; its argument's text is owned here.
char next_command_name[32];
dv_cmd_arg next_command_arg;
dv_bool have_next_command;

// Set when a menu asked the engine to leave the game: the engine asks nothing more, so the
// dispatcher answers at once instead of reading another key.
bool game_exit_requested;

dv_cmd_desc *const repeatcount_command = &builtin_commands[35];

// Raises game_exit_requested only when dvnet_exit_game accepts, so after a refusal get_command
// goes on reading keys as before.
bool request_game_exit(dv_exit_types how) {
    bool accepted = dvnet_exit_game(how);
    if (accepted)
        game_exit_requested = true;
    return accepted;
}

bool is_client_command(const dv_cmd_desc *cmd) {
    return cmd && (cmd->flags & CLIENT_CMD);
}

// The name alone does not decide: an entry with the CLIENT_CMD flag is refused even if its name
// matches, and a null cmd is simply no match, so the result of a lookup can be passed in directly.
bool is_engine_command(const dv_cmd_desc *cmd, const char *name) {
    return cmd && !is_client_command(cmd) && std::strcmp(cmd->name, name) == 0;
}

// A message box with a formatted text.
void notice(const std::string &text) {
    curses_msgwin(text.c_str(), krc_notification);
}

// Measures with a null buffer first, then prints into a string of exactly that length, so nothing
// is cut. The second call may use size + 1 bytes because std::string keeps room for the
// terminator. fmt may hold up to three %s; arguments it does not use are ignored.
std::string format(const char *fmt, const char *a, const char *b = "", const char *c = "") {
    int len = std::snprintf(nullptr, 0, fmt, a, b, c);
    std::string out(static_cast<size_t>(std::max(len, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, a, b, c);
    return out;
}

void bad_command(int key) {
    keymap_io.message(format("Bad command: '%s'.", friendly_keyname(key)).c_str());
}

int pick_one(dv_menulist *ml, const char *title, int placement) {
    int result = CURSES_MENU_CANCELLED;
    curses_display_menu(ml, title, PICK_ONE, placement, &result, curses_menu_callback);
    return result;
}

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

// The dispatcher takes its command, count and direction keys through these functions and sends its
// complaints through the last one. It calls them by way of keymap_io, so assigning another set
// there changes where keys come from without touching get_command.
const dispatch_io screen_dispatch_io = {screen_command_key, screen_count_key, screen_direction_key,
                                        screen_message};
dispatch_io keymap_io = screen_dispatch_io;

// ---- the command lists and the key table ----

dv_cmd_desc *keymap_binding(int key) {
    if (key < 1 || key > KEY_MAX_BINDABLE)
        return nullptr;
    return keymap[key];
}

// A null cmd leaves the key without any binding, and pressing it then gives "Bad command". That
// differs from binding "(nothing)", which is a command of its own and keeps the key silent.
void set_keymap_binding(int key, dv_cmd_desc *cmd) {
    if (key >= 1 && key <= KEY_MAX_BINDABLE)
        keymap[key] = cmd;
    note_keytable_changed();
}

// Replaces the engine's list by a private copy. Pointers into the old list die with the free,
// those in keymap among them, so the table has to be cleared before or rebuilt after. A null list,
// or a count of zero or less, leaves the list empty.
void copy_command_list(const dv_cmd_desc *list, int count) {
    std::free(commandlist);
    commandlist = nullptr;
    cmdcount = 0;
    if (!list || count <= 0)
        return;
    commandlist = static_cast<dv_cmd_desc *>(std::calloc(static_cast<size_t>(count), sizeof(dv_cmd_desc)));
    if (!commandlist)
        std::abort();
    std::memcpy(commandlist, list, sizeof(dv_cmd_desc) * static_cast<size_t>(count));
    cmdcount = count;
    // A server's records are not trusted to be terminated, nor to leave the client's bits alone.
    for (int i = 0; i < cmdcount; i++) {
        commandlist[i].name[sizeof commandlist[i].name - 1] = '\0';
        commandlist[i].desc[sizeof commandlist[i].desc - 1] = '\0';
        commandlist[i].flags &= ENGINE_FLAG_MASK;
    }
}

// The engine's list is searched first, so an engine command hides a built-in one of the same name.
// The result points into the list itself, which lets callers compare commands by address; one from
// the engine's list is valid until that list is freed. A null name gives null, and
// map_click_command relies on that.
dv_cmd_desc *find_command(const char *name) {
    if (!name)
        return nullptr;
    for (int i = 0; i < cmdcount; i++)
        if (std::strcmp(commandlist[i].name, name) == 0)
            return &commandlist[i];
    for (dv_cmd_desc &cmd : builtin_commands)
        if (std::strcmp(cmd.name, name) == 0)
            return &cmd;
    return nullptr;
}

namespace {

struct fixed_binding {
    int key;
    const char *command;
};

// Bound by name before the default keys. A name found in neither list gives null and leaves its
// key unbound at this stage, so "inventory" may be missing from a game. The digits 1 to 9 begin a
// count; '0' is not listed and begins none by this table.
const fixed_binding fixed_bindings[] = {
    {KEY_UP, "north"},         {KEY_DOWN, "south"},       {KEY_LEFT, "west"},
    {KEY_RIGHT, "east"},       {KEY_KP(8), "north"},      {KEY_KP(2), "south"},
    {KEY_KP(4), "west"},       {KEY_KP(6), "east"},       {KEY_KP(7), "north_west"},
    {KEY_KP(9), "north_east"}, {KEY_KP(1), "south_west"}, {KEY_KP(3), "south_east"},
    {KEY_KP(5), "go"},         {KEY_KP(0), "inventory"},  {KEY_HOME, "north_west"},
    {KEY_PPAGE, "north_east"}, {KEY_END, "south_west"},   {KEY_NPAGE, "south_east"},
    {'\r', "(nothing)"},       {' ', "(nothing)"},        {'1', "repeatcount"},
    {'2', "repeatcount"},      {'3', "repeatcount"},      {'4', "repeatcount"},
    {'5', "repeatcount"},      {'6', "repeatcount"},      {'7', "repeatcount"},
    {'8', "repeatcount"},      {'9', "repeatcount"},
};

// The last writer wins: an entry here replaces whatever the fixed table, an earlier list or an
// earlier entry put on the same key. A defkey of zero means that the command has no default key.
void bind_default_keys(dv_cmd_desc *list, int count) {
    for (int i = 0; i < count; i++)
        if (list[i].defkey)
            keymap[list[i].defkey] = &list[i];
}

// Unlike a default key, an alternative key is taken only where the slot is still empty. So
// ctrl('C') reaches "mainmenu" only if no other command has it by then.
void bind_alt_keys(dv_cmd_desc *list, int count) {
    for (int i = 0; i < count; i++)
        if (list[i].altkey && !keymap[list[i].altkey])
            keymap[list[i].altkey] = &list[i];
}

bool key_is_direction_hook(int key) {
    int range = 0;
    return key_to_dir(key, &range) != DIR_NONE;
}

} // namespace

// Builds the table in layers whose order settles conflicts: the fixed bindings, the engine's
// default keys, then the client's, which win over both, and last the alternative keys in the gaps.
// The engine's commands must be loaded already, since the fixed bindings are looked up by name.
// Bindings the player saved are not read here.
void init_keymap() {
    std::fill(std::begin(keymap), std::end(keymap), nullptr);
    for (const fixed_binding &b : fixed_bindings)
        keymap[b.key] = find_command(b.command);
    bind_default_keys(commandlist, cmdcount);
    bind_default_keys(builtin_commands, BUILTIN_COMMAND_COUNT);
    bind_alt_keys(commandlist, cmdcount);
    bind_alt_keys(builtin_commands, BUILTIN_COMMAND_COUNT);
    // A command on the 8-bit character 128 + c is also reached with Alt and c.
    for (int c = 0; c < 128; c++)
        keymap[KEY_ALT(c)] = keymap[128 + c];
    note_keytable_changed();
}

// The order counts. free_keymap clears the pointers into the old list before that list is
// replaced, init_keymap needs the new list to find its names, and read_keymap comes after the
// defaults so that they do not overwrite what it binds. The hooks are how other modules ask about
// keys.
void load_keymap() {
    free_keymap();
    int count = 0;
    const dv_cmd_desc *list = dvnet_get_commands(&count);
    copy_command_list(list, count);
    init_keymap();
    read_keymap();
    ui_hooks.key_is_direction = key_is_direction_hook;
    map_hooks.key_to_dir = key_to_dir;
    hint_hooks.binding = keymap_binding;
    hint_hooks.key_to_dir = key_to_dir;
    ui_hooks.handle_nested_key = handle_nested_key;
}

// The table is emptied first, so that no slot points at a command the next calls free. Calling it
// with nothing loaded does no harm, since free accepts a null pointer.
void free_keymap() {
    std::fill(std::begin(keymap), std::end(keymap), nullptr);
    free_unknown_commands();
    std::free(commandlist);
    commandlist = nullptr;
    cmdcount = 0;
    note_keytable_changed();
}

// With range given, running and going count as directions too, and *range tells them apart: 1 for
// a step, 4 for go, 8 for run, 0 for the own square. Without it only single steps count. With the
// default keys 'L' thus gives DIR_E and 8 in the first case, DIR_NONE in the second. On DIR_NONE
// *range is not written.
dv_direction key_to_dir(int key, int *range) {
    const dv_cmd_desc *cmd = keymap_binding(key);
    if (!cmd)
        return DIR_NONE;
    if (range && (is_engine_command(cmd, "wait") || is_engine_command(cmd, "search"))) {
        *range = 0;
        return DIR_SELF;
    }
    if (!is_client_command(cmd) || !(cmd->flags & DIRECTION_CMD))
        return DIR_NONE;
    if (!range && (cmd->flags & (CLIENT_CMD_RUN | CLIENT_CMD_GO)))
        return DIR_NONE;
    if (range) {
        *range = 1;
        if (cmd->flags & CLIENT_CMD_GO)
            *range = 4;
        if (cmd->flags & CLIENT_CMD_RUN)
            *range = 8;
    }
    return static_cast<dv_direction>(cmd->flags & CLIENT_CMD_ID_MASK);
}

// Letters of either case give 1 to 26: 'l' is 108 and 108 - 96 is 12, 'L' is 76 and 76 - 64 is 12.
// A control code comes back unchanged, which usable_variant then takes for no variant. Codes above
// 255 get the KEY_CTRL bit, and the rest, digits for example, give 0.
int guess_ctrl_key(int key) {
    if (key >= 'a' && key <= 'z')
        return key - 96;
    if (key >= 'A' && key <= 'Z')
        return key - 64;
    if (key >= 1 && key <= 26)
        return key;
    if (key > 255)
        return key | KEY_CTRL;
    return 0;
}

// Works like guess_ctrl_key: 'l' gives 'L', while 'L' comes back unchanged and is dropped by
// usable_variant. Digits, control codes and the other codes up to 255 give 0.
int guess_shift_key(int key) {
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    if (key >= 'A' && key <= 'Z')
        return key;
    if (key > 255)
        return key | KEY_SHIFT;
    return 0;
}

// ---- dispatch ----

int count_after_key(int count, int key) {
    // A digit that would take the count above MAX_COUNT is ignored and the count stays as it is.
    // Within the limit, 12 followed by '3' gives 123, and Backspace makes it 12 again by dropping
    // the last digit.
    if (key >= '0' && key <= '9') {
        int longer = count * 10 + (key - '0');
        return longer > MAX_COUNT ? count : longer;
    }
    if (key == KEY_BACKSPACE)
        return count / 10;
    return count;
}

// Queues one command for the next get_command, replacing one that still waits. The argument's text
// is copied because the caller's may be gone by then, and the name is cut to 31 characters. A null
// cmd queues an empty name, a null arg an empty argument.
void set_next_command(const char *cmd, const dv_cmd_arg *arg) {
    std::snprintf(next_command_name, sizeof next_command_name, "%s", cmd ? cmd : "");
    std::free(const_cast<char *>(next_command_arg.str));
    next_command_arg = arg ? *arg : dv_cmd_arg{};
    if (next_command_arg.str) {
        next_command_arg.str = strdup(next_command_arg.str);
        if (!next_command_arg.str)
            std::abort();
    }
    have_next_command = true;
}

namespace {

// The answer lives in this stack frame, so the callback has to use or copy what it needs before it
// returns. The same goes for the argument's text, which deliver_queued_command frees right
// afterwards. The zero-time flag is set first, so it already fits the command while the callback
// runs.
void send_command(const char *name, const dv_cmd_arg &arg, bool no_time, void *callbackarg,
                  dv_cmd_callback callback) {
    ui_flags.in_zero_time_command = no_time;
    if (mapwin)
        wmove(mapwin, player.y, player.x);
    dv_cmd_and_arg answer{};
    answer.cmd = name;
    answer.arg = arg;
    callback(&answer, callbackarg);
}

// Empties the queue before the callback runs. A set_next_command made from inside the callback
// then fills a free slot and is not wiped afterwards, and it cannot overwrite the command being
// sent, because name and argument have been moved to locals.
void deliver_queued_command(void *callbackarg, dv_cmd_callback callback) {
    have_next_command = false;
    char name[sizeof next_command_name];
    std::memcpy(name, next_command_name, sizeof name);
    dv_cmd_arg arg = next_command_arg;
    next_command_arg = {};
    const dv_cmd_desc *cmd = find_command(name);
    send_command(name, arg, cmd && (cmd->flags & CMDPROP_NO_TIME), callbackarg, callback);
    std::free(const_cast<char *>(arg.str));
}

// Count entry. The key that started it is the first key; the key that ends it is returned.
int enter_count(int key, int *count) {
    // The first key is accepted even if it is neither a digit nor Backspace, as any key can be
    // bound to the count; the count then stays as it was. Typing 1, 2, s shows 1, then 12, and
    // returns 's' with *count at 12. A later Backspace at zero ends the entry and is returned as a
    // key.
    for (bool first = true;; first = false) {
        bool digit = key >= '0' && key <= '9';
        bool shortens = key == KEY_BACKSPACE && (first || *count > 0);
        if (!digit && !shortens && !first)
            return key;
        *count = count_after_key(*count, key);
        key = keymap_io.count_key(*count);
    }
}

// The engine's command that takes a square, for a click on the map; null when there is none.
dv_cmd_desc *map_click_command(int key, dv_cmd_arg *arg) {
    // Any other mouse event leaves name null, for which find_command gives null. The test for
    // ARG_POS refuses an engine command that could not take the clicked square.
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
    // Only a single step counts as the direction; a key bound to a run or go command is refused.
    // The message then names first_key, the key of the movement command, and not the one pressed
    // second.
    if (is_client_command(binding) && (binding->flags & CLIENT_CMD_MOVE)) {
        arg->argtype |= ARG_DIRECTION;
        arg->dir = static_cast<dv_direction>(binding->flags & CLIENT_CMD_ID_MASK);
        return true;
    }
    bad_command(first_key);
    return false;
}

} // namespace

// Answers the engine's request with one callback and then returns. A queued command goes first;
// otherwise keys are read until one of them gives something for the engine. Whatever the client
// settles alone, such as a help page or a complaint about a key, leads back to the top of the
// loop.
void get_command(void *callbackarg, dv_cmd_callback callback, dv_bool include_debug) {
    // The old number is kept only for "repeat". Any other command starts from the count typed for
    // it, or from zero.
    int saved_repeats = repeats_remaining;
    repeats_remaining = 0;
    ui_flags.in_zero_time_command = false;
    game_exit_requested = false;
    if (have_next_command) {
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
        // Cleared on each pass, because a command given up on the pass before, such as a movement
        // without a direction, can have left argument bits behind. The count starts again from
        // zero for the same reason, so Escape also drops a typed count.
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
            // The item's letter is the distance from the base code. The call returns no command;
            // if it left one in the queue, that one is sent at once, and otherwise the next key is
            // read.
            item_actions_from_sidebar(static_cast<char>(key - KEY_SIDEBAR_ITEM_BASE));
            if (have_next_command) {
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
        // An unbound key ends here. "(nothing)" passes, being a real command, and is dropped
        // without a message by handle_internal_cmd.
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
        ui_flags.msghistory_yskip = 0;
        // With a count of 20, a command that takes a limit gets arg.limit 20 and is not repeated,
        // while another one gets repeats_remaining 20. A count of zero is treated as none.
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
        // Has to follow the assignment above, so that "repeat" goes on with what was left at the
        // start of this call and not with a count typed now.
        if (is_engine_command(cmd, "repeat"))
            repeats_remaining = saved_repeats;
        if (cmd->flags & ARG_KEY) {
            arg.argtype |= ARG_KEY;
            arg.key = key;
        }
        // A direction key already has its direction in arg, stored by handle_internal_cmd. Only a
        // bare movement command, such as "go" on a key of its own, asks for a second key here.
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

// Walking is sent as one of three commands with a direction argument: "run_east" becomes "run"
// after handle_internal_cmd has stored DIR_E. The result is null if the engine's list has no such
// command, and get_command then sends nothing.
dv_cmd_desc *direction_command(const dv_cmd_desc *cmd) {
    if (cmd->flags & CLIENT_CMD_MOVE)
        return find_command("move");
    if (cmd->flags & CLIENT_CMD_RUN)
        return find_command("run");
    if (cmd->flags & CLIENT_CMD_GO)
        return find_command("go");
    return const_cast<dv_cmd_desc *>(cmd);
}

dv_cmd_desc *show_help(dv_cmd_arg *arg);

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
        curses_set_option("autopickup", value);
        curses_msgwin(value.b ? "Autopickup now ON" : "Autopickup now OFF", krc_notification);
    }
    dvlib_free_optlist(options);
}

} // namespace

// Carries out a client command and leaves in *cmd what the engine is to get: null for nothing, or
// the command to send in its place. On entry *cmd must be a client command, since its flags are
// read for an id. The zero-time flag is on while the menus are open and off again at the end.
void handle_internal_cmd(dv_cmd_desc **cmd, dv_cmd_arg *arg, dv_bool include_debug) {
    unsigned int id = (*cmd)->flags & CLIENT_CMD_ID_MASK;
    bool keep_history_scroll = false;
    ui_flags.in_zero_time_command = true;
    // Directions take the ids up to DIR_DOWN, so the UICMD_ numbers have to lie above it;
    // otherwise a menu command would be taken for a step.
    if (id <= DIR_DOWN) {
        arg->argtype |= ARG_DIRECTION;
        arg->dir = static_cast<dv_direction>(id);
        *cmd = direction_command(*cmd);
    } else {
        switch (id) {
        case UICMD_OPTIONS:
            display_options(false);
            draw_map(player.x, player.y);
            *cmd = find_command("interrupt");
            break;
        case UICMD_EXTCMD:
            *cmd = doextcmd(include_debug);
            break;
        case UICMD_HELP:
            *cmd = show_help(arg);
            break;
        case UICMD_MAINMENU:
            arg->argtype = 0;
            *cmd = show_mainmenu(false, include_debug);
            break;
        case UICMD_DETACH:
            save_menu();
            *cmd = nullptr;
            break;
        case UICMD_STOP:
            dostop();
            *cmd = nullptr;
            break;
        case UICMD_PREVMSG:
            doprev_message();
            // The reset at the end would undo the scroll position that msghistory_yskip holds, so
            // this command opts out of it. get_command clears the position later, when a command
            // goes to the engine.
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
    ui_flags.in_zero_time_command = false;
    if (!keep_history_scroll)
        ui_flags.msghistory_yskip = 0;
}

// Serves a key pressed while another command still waits for input. Only "save" and "mainmenu"
// have an effect, and the menu opens in its short form, as no command can be handed to the engine
// from here. The outer command's zero-time flag is put back at the end, since that command is
// still running.
void handle_nested_key(int key) {
    const dv_cmd_desc *cmd = keymap_binding(key);
    if (!cmd)
        return;
    dv_bool saved = ui_flags.in_zero_time_command;
    ui_flags.in_zero_time_command = true;
    if (cmd == find_command("save"))
        save_menu();
    if (keymap_binding(key) == find_command("mainmenu"))
        show_mainmenu(true, false);
    ui_flags.in_zero_time_command = saved;
}

// ---- the extended-command prompt ----

namespace {

// Filled in by doextcmd_callback during one prompt. A null cmd with list_wanted false means that
// the prompt was cancelled or the name refused; doextcmd returns null for both.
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
    // get_command sends the result without a second pass through handle_internal_cmd, so a client
    // command typed by name must not get through. It is answered like an unknown name, with
    // suggestions taken from the names on offer.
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

// Offers the engine's commands marked CMDPROP_EXTENDED, those for debugging only with
// include_debug, and asks again as long as "?" is entered. The names point into commandlist, so
// the list must not be reloaded while the prompt is open.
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

// Joins the names of the keys bound to cmd with spaces, within KEY_TEXT_MAX. lengths holds the
// size of the text after each whole name, beginning with 0 for none, so that a text grown too long
// is cut back between two names and not inside one. A command without keys gives an empty text.
std::string command_key_text(const dv_cmd_desc *cmd) {
    std::string text;
    std::vector<size_t> lengths{0};
    for (int key = 1; key <= KEY_MAX_BINDABLE; key++) {
        if (keymap[key] != cmd)
            continue;
        // Removing the low byte leaves only the modifier bits, so this skips plain Alt
        // combinations, and only while alt_is_esc is set.
        if (settings.alt_is_esc && (key & ~0xff) == KEY_ALT_MOD)
            continue;
        std::string longer = text.empty() ? friendly_keyname(key) : text + " " + friendly_keyname(key);
        if (longer.size() <= KEY_TEXT_MAX) {
            text = longer;
            lengths.push_back(text.size());
            continue;
        }
        // The mark " ..." needs four more characters. If the limit were 20 and names ended at 8,
        // 13 and 18, then 18 + 4 is too long and is popped, while 13 + 4 fits and the text is cut
        // there. With no name left the text is only "...".
        while (lengths.back() > 0 && lengths.back() + 4 > KEY_TEXT_MAX)
            lengths.pop_back();
        text.resize(lengths.back());
        text += text.empty() ? "..." : " ...";
        break;
    }
    return text;
}

namespace {

// The first three entries are done here and give null. Help entries of the engine use 100 plus
// their index, so a choice of 104 returns commandlist[4]; the range test turns other numbers into
// null.
dv_cmd_desc *show_help(dv_cmd_arg *arg) {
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
        show_keymap_menu(true);
        return nullptr;
    case 2:
        show_whatdoes();
        return nullptr;
    case 3:
        print_options();
        return nullptr;
    default:
        return choice >= 100 && choice < 100 + cmdcount ? &commandlist[choice - 100] : nullptr;
    }
}

enum select_cmd : int {
    SELECT_CMD_ALL = 0,
    SELECT_CMD_DEBUG = 1,
    SELECT_CMD_DIRECTION = 2,
    SELECT_CMD_UI = 3,
    SELECT_CMD_GAME = 4
};
enum order_cmd : int { ORDER_CMD_NONE = 0, ORDER_CMD_NAME = 1 };

// Puts a command into the groups of the key lists. "up" and "down" have direction bits but are
// kept out of the direction group. They appear among the game commands, because that group takes
// whatever is neither debug, nor UI, nor direction.
dv_bool do_select_cmd(const dv_cmd_desc *cmd, select_cmd sel) {
    bool client = is_client_command(cmd);
    bool direction = client && (cmd->flags & DIRECTION_CMD);
    switch (sel) {
    case SELECT_CMD_UI:
        return client && !direction;
    case SELECT_CMD_DIRECTION:
        return direction && std::strcmp(cmd->name, "up") != 0 && std::strcmp(cmd->name, "down") != 0;
    case SELECT_CMD_GAME:
        return !(cmd->flags & CMDPROP_DEBUG) && !do_select_cmd(cmd, SELECT_CMD_UI) &&
               !do_select_cmd(cmd, SELECT_CMD_DIRECTION);
    default:
        return (cmd->flags & CMDPROP_DEBUG) != 0;
    }
}

void add_keylist_command(dv_menulist *ml, const dv_cmd_desc *cmd, int id) {
    // Keeps "servercancel" out of the lists, where it could otherwise be chosen and bound to a
    // key.
    if (cmd->flags & CMDPROP_INTERNAL)
        return;
    char caption[BUFSZ];
    // The precisions limit the columns, counted in bytes: with the '#' and two tabs a row is at
    // most 1 + 15 + 1 + 51 + 1 + 23 = 92 bytes long.
    std::snprintf(caption, sizeof caption, "%s%.15s\t%.51s\t%.23s",
                  (cmd->flags & CMDPROP_EXTENDED) ? "#" : "", cmd->name, cmd->desc,
                  command_key_text(cmd).c_str());
    add_menu_item(ml, id, caption, 0, false);
}

// The identifier tells which table a row comes from: built-in entry i has -(i + 1), engine entry i
// has i + 1, and 0 is left for rows of a read-only list. So builtin_commands[2] has -3, and
// run_keymap_choice gets back to it with -(-3) - 1 = 2.
void add_keylist_selection(dv_menulist *ml, select_cmd sel, order_cmd order, dv_bool readonly) {
    struct entry {
        const dv_cmd_desc *cmd;
        int id;
    };
    std::vector<entry> entries;
    for (int i = 0; i < BUILTIN_COMMAND_COUNT; i++)
        if (do_select_cmd(&builtin_commands[i], sel))
            entries.push_back({&builtin_commands[i], readonly ? 0 : -(i + 1)});
    for (int i = 0; i < cmdcount; i++)
        if (do_select_cmd(&commandlist[i], sel))
            entries.push_back({&commandlist[i], readonly ? 0 : i + 1});
    if (order == ORDER_CMD_NAME)
        std::stable_sort(entries.begin(), entries.end(), [](const entry &a, const entry &b) {
            return std::strcmp(a.cmd->name, b.cmd->name) < 0;
        });
    for (const entry &e : entries)
        add_keylist_command(ml, e.cmd, e.id);
}

// A single-choice menu on the whole screen; the chosen identifier or CURSES_MENU_CANCELLED.
int pick_on_screen(dv_menulist *ml, const char *title, int how = PICK_ONE) {
    int result = CURSES_MENU_CANCELLED;
    curses_display_menu_core(ml, title, how, &result, curses_menu_callback, 0, 0, COLS, LINES, false, nullptr,
                             true);
    return result;
}

// The choice made in the list of all commands, or CURSES_MENU_CANCELLED.
int keymap_action_all_submenu(dv_bool readonly) {
    dv_menulist ml;
    init_menulist(&ml);
    add_menu_txt(&ml, "", MI_HEADING);
    add_menu_txt(&ml, "UI Command\tDescription\tKey", MI_HEADING);
    add_keylist_selection(&ml, SELECT_CMD_UI, ORDER_CMD_NAME, readonly);
    add_menu_txt(&ml, "", MI_HEADING);
    add_menu_txt(&ml, "Game Command\tDescription\tKey", MI_HEADING);
    add_keylist_selection(&ml, SELECT_CMD_GAME, ORDER_CMD_NAME, readonly);
    add_menu_txt(&ml, "", MI_HEADING);
    add_keylist_selection(&ml, SELECT_CMD_DIRECTION, ORDER_CMD_NONE, readonly);
    add_menu_txt(&ml, "", MI_HEADING);
    add_menu_txt(&ml, "Debug Command\tDescription\tKey", MI_HEADING);
    add_keylist_selection(&ml, SELECT_CMD_DEBUG, ORDER_CMD_NAME, readonly);
    return pick_on_screen(&ml, "Rebind keys: All commands", readonly ? PICK_NONE : PICK_ONE);
}

// ---- the key-binding editor ----

enum keymap_action : int {
    // These numbers share one range with the command identifiers of add_keylist_selection, so they
    // must stay well below -BUILTIN_COMMAND_COUNT; an overlap would start an action where a
    // command was chosen.
    KEYMAP_ACTION_BEGIN = -10000,
    KEYMAP_ACTION_RESET_ALL = -9999,
    KEYMAP_ACTION_MASSREBIND_VI = -9998,
    KEYMAP_ACTION_MASSREBIND_DIGITS = -9997,
    KEYMAP_ACTION_MASSREBIND_MODIF = -9996,
    KEYMAP_ACTION_ALL_SUBMENU = -9995,
    KEYMAP_ACTION_DEBUG_SUBMENU = -9994,
    KEYMAP_ACTION_UI_SUBMENU = -9993,
    KEYMAP_ACTION_GAME_SUBMENU = -9992,
    KEYMAP_ACTION_END = -9991,
};

const char *const all_directions[] = {"north",      "south",      "west",       "east",
                                      "north_east", "south_west", "north_west", "south_east"};

// The key gets "(nothing)" instead of an empty slot, so pressing it stays silent and does not give
// "Bad command".
void unbind_key(int key) {
    rebind_key(key, find_command("(nothing)"));
}

// Acts only while the key still has the named command, so a key that was given to something else
// is left alone.
void remove_keymap_if(int key, const char *cmdname) {
    const dv_cmd_desc *cmd = find_command(cmdname);
    if (cmd && keymap_binding(key) == cmd)
        unbind_key(key);
}

// A mass rebind's variant of a key: 0 when there is none, it is the key, or it is no bindable code.
int usable_variant(int key, int variant) {
    return variant == key || variant < 1 || variant > KEY_MAX_BINDABLE ? 0 : variant;
}

std::string prefixed(const char *prefix, const char *name) {
    return std::string(prefix) + name;
}

// Puts the eight direction commands with this prefix back on their own default keys, taking each
// key from whatever has it now. "run_" and "east" make "run_east", which goes to 'L'; an empty
// prefix stands for the plain steps.
void bind_defaults_of(const char *prefix) {
    for (const char *dir : all_directions) {
        dv_cmd_desc *cmd = find_command(prefixed(prefix, dir).c_str());
        if (cmd && cmd->defkey)
            rebind_key(cmd->defkey, cmd);
    }
}

// Starts from the default keys of the step commands. For "east" that is 'l', so 'l' is checked for
// "east", 'L' for "run_east" and code 12, Ctrl-L, for "go_east". Arrow keys and other keys with
// these commands are not touched.
void remove_all_vi_directions() {
    for (const char *dir : all_directions) {
        const dv_cmd_desc *cmd = find_command(dir);
        if (!cmd || !cmd->defkey)
            continue;
        int key = cmd->defkey;
        remove_keymap_if(key, dir);
        int shift = usable_variant(key, static_cast<unsigned char>(guess_shift_key(key)));
        int ctrl_key = usable_variant(key, static_cast<unsigned char>(guess_ctrl_key(key)));
        if (shift)
            remove_keymap_if(shift, prefixed("run_", dir).c_str());
        if (ctrl_key)
            remove_keymap_if(ctrl_key, prefixed("go_", dir).c_str());
    }
}

void keymap_action_massrebind_vi() {
    static const char *const desc[] = {":The letter keys \"hjklyubn\" are used as direction keys in many",
                                       ":configurations of Durnvale (\"vi-keys\" configuration):",
                                       ":",
                                       ":    y k u ",
                                       ":    h   l ",
                                       ":    b j n ",
                                       ":",
                                       ":In other configurations, they are used as abbreviations for",
                                       ":other commands:",
                                       ":",
                                       ":h  help             (typically on ?)",
                                       ":j  jump             (typically on #jump or Meta-j)",
                                       ":k  kick             (typically on Ctrl-d)",
                                       ":l  loot             (typically on #loot or Meta-l)",
                                       ":n  command repeat   (typically on main keyboard digits)",
                                       ":u  untrap           (typically on #untrap)",
                                       ":",
                                       "[v]Bind hjklyubn to direction keys",
                                       "[V]Bind hjklyubn and Ctrl- and Shift- variants to direction keys",
                                       "[c]Bind hjklnu to commands, unbind yb",
                                       "[u]Unbind hjklyubn and Ctrl- and Shift- variants from direction keys",
                                       "[q]Cancel",
                                       nullptr};
    // 'V' binds the run and go keys and then falls through to the plain steps, so it includes all
    // that 'v' does. 'q' and a cancelled menu end in the default case and change nothing.
    switch (simple_dialog("Mass rebind: hjklyubn", desc)) {
    case 'V':
        bind_defaults_of("run_");
        bind_defaults_of("go_");
        [[fallthrough]];
    case 'v':
        bind_defaults_of("");
        break;
    case 'c': {
        const fixed_binding commands[] = {{'h', "help"},      {'j', "jump"},        {'k', "kick"},
                                          {'l', "loot"},      {'n', "repeatcount"}, {'u', "untrap"},
                                          {'y', "(nothing)"}, {'b', "(nothing)"}};
        for (const fixed_binding &b : commands)
            if (dv_cmd_desc *cmd = find_command(b.command))
                rebind_key(b.key, cmd);
        break;
    }
    case 'u':
        remove_all_vi_directions();
        break;
    default:
        break;
    }
}

// A name that is not found is passed over and its key keeps the binding it had, so a list may name
// commands that a game lacks.
void bind_all(std::initializer_list<fixed_binding> bindings) {
    for (const fixed_binding &b : bindings)
        if (dv_cmd_desc *cmd = find_command(b.command))
            rebind_key(b.key, cmd);
}

void bind_keypad_directions() {
    bind_all({{KEY_KP(8), "north"},
              {KEY_KP(2), "south"},
              {KEY_KP(4), "west"},
              {KEY_KP(6), "east"},
              {KEY_KP(7), "north_west"},
              {KEY_KP(9), "north_east"},
              {KEY_KP(1), "south_west"},
              {KEY_KP(3), "south_east"},
              {KEY_KP(5), "run"},
              {KEY_KP(0), "inventory"},
              {KEY_KP_DECIMAL, "wait"}});
}

void bind_cursor_directions() {
    bind_all({{KEY_UP, "north"},
              {KEY_DOWN, "south"},
              {KEY_LEFT, "west"},
              {KEY_RIGHT, "east"},
              {KEY_HOME, "north_west"},
              {KEY_PPAGE, "north_east"},
              {KEY_END, "south_west"},
              {KEY_NPAGE, "south_east"},
              {KEY_KP(5), "run"},
              {KEY_IC, "inventory"},
              {KEY_DC, "wait"}});
}

void bind_count_keys(bool keypad) {
    dv_cmd_desc *count = find_command("repeatcount");
    for (int digit = 0; digit <= 9; digit++)
        rebind_key(keypad ? KEY_KP(digit) : '0' + digit, count);
}

void keymap_action_massrebind_digits() {
    static const char *const desc[] = {
        ":The digits \"0123456789\" are used as direction keys in many",
        ":configurations of Durnvale (\"numpad\" configuration):",
        ":",
        ":    7 8 9",
        ":    4   6   (5 = farmove, 0 = inventory, . = wait)",
        ":    1 2 3",
        ":",
        ":In other configurations, they are used for command repeat,",
        ":specifying how many turns to perform a command for.",
        ":",
        ":Some terminals can distinguish the numeric keypad keys from the main",
        ":keyboard keys and the cursor movement keys. Some terminals cannot,",
        ":producing main keyboard numbers with NumLock off, and cursor",
        ":movement keys (Left, Home, etc.) with NumLock on.",
        ":",
        "[k]Bind numeric keypad numbers to directions (terminal-dependent)",
        "[m]Bind main keypad numbers to directions",
        "[c]Bind cursor movement keys to directions",
        "[a]Bind both numeric keypad and cursor movement keys to directions",
        "[r]Bind main keypad numbers to command repeat",
        "[v]Bind numeric keypad numbers to command repeat",
        "[q]Cancel",
        nullptr};
    switch (simple_dialog("Mass rebind: 123456789", desc)) {
    case 'k':
        bind_keypad_directions();
        break;
    case 'm':
        bind_all({{'8', "north"},
                  {'2', "south"},
                  {'4', "west"},
                  {'6', "east"},
                  {'7', "north_west"},
                  {'9', "north_east"},
                  {'1', "south_west"},
                  {'3', "south_east"},
                  {'5', "run"},
                  {'0', "inventory"}});
        break;
    case 'c':
        bind_cursor_directions();
        break;
    case 'a':
        // The only key in both sets is KEY_KP(5), bound to "run" by each, so the order of the two
        // calls makes no difference.
        bind_keypad_directions();
        bind_cursor_directions();
        break;
    case 'r':
        bind_count_keys(false);
        break;
    case 'v':
        bind_count_keys(true);
        break;
    default:
        break;
    }
}

// The diagonal one step clockwise of a straight direction.
const char *clockwise_diagonal(const char *dir) {
    // The number in each pair is an index into diagonals and not a key code: "west" has 2, and
    // diagonals[2] is "north_west". A direction that is itself diagonal matches none of the pairs
    // and gives null.
    const fixed_binding turns[] = {{0, "north"}, {1, "south"}, {2, "west"}, {3, "east"}};
    const char *const diagonals[] = {"north_east", "south_west", "north_west", "south_east"};
    for (const fixed_binding &t : turns)
        if (std::strcmp(t.command, dir) == 0)
            return diagonals[t.key];
    return nullptr;
}

// Goes by the current bindings and not by default keys: each key that now makes a single step gets
// its Shift or Ctrl variant bound. The step commands may therefore be on letters, arrows or other
// keys.
void keymap_action_massrebind_modif() {
    static const char *const desc[] = {
        ":In addition to moving a single space with the direction keys, there",
        ":are also commands for moving multiple spaces: 'run' which will",
        ":interact with, e.g., doors found on the way, and 'go' which is more",
        ":cautious, stopping upon finding such features. One common binding",
        ":for these is Shift- or Ctrl-direction. (You can also bind a key like",
        ":'g' or '5' as a prefix via the game command binding menu.)",
        ":",
        ":Some players may prefer to use Shift-/Ctrl-direction for diagonal",
        ":movement.",
        ":",
        "[g]Map Ctrl-direction to the 'go' command",
        "[r]Map Ctrl-direction to the 'run' command",
        "[d]Map Ctrl-direction to diagonals (rotate 45 degrees clockwise)",
        "[u]Unmap Ctrl-direction",
        "[G]Map Shift-direction to the 'go' command",
        "[R]Map Shift-direction to the 'run' command",
        "[D]Map Shift-direction to diagonals (rotate 45 degrees clockwise)",
        "[U]Unmap Shift-direction",
        "[q]Cancel",
        nullptr};
    int choice = simple_dialog("Mass rebind: Shift/Ctrl-direction", desc);
    // The range is tested before strchr, because strchr converts its argument to char and also
    // finds the terminating zero. 'q' is not in the string and leaves here as well.
    if (choice <= 0 || choice > 127 || !std::strchr("grduGRDU", choice))
        return;
    // A capital chooses Shift, a small letter Ctrl. The letter is then made small, so that both
    // share the same four cases: 'D' becomes Shift with 'd'.
    bool shift = choice >= 'A' && choice <= 'Z';
    char what = static_cast<char>(shift ? choice - 'A' + 'a' : choice);
    // Collected first: binding a variant must not make it a key of the same pass.
    std::vector<std::pair<int, std::string>> changes;
    for (int key = 1; key <= KEY_MAX_BINDABLE; key++) {
        const dv_cmd_desc *cmd = keymap_binding(key);
        if (!is_client_command(cmd) || !(cmd->flags & CLIENT_CMD_MOVE))
            continue;
        const char *dir = nullptr;
        for (const char *d : all_directions)
            if (std::strcmp(cmd->name, d) == 0)
                dir = d;
        // "up" and "down" are not among all_directions and drop out here. For the rotation the
        // diagonals drop out too, since only the four straight directions have an entry to turn
        // to.
        if (!dir || (what == 'd' && !clockwise_diagonal(dir)))
            continue;
        int variant = usable_variant(key, shift ? guess_shift_key(key) : guess_ctrl_key(key));
        if (!variant)
            continue;
        // With 'l' on "east", the choice 'r' puts "run_east" on Ctrl-L, 'D' puts "south_east" on
        // 'L', and 'u' leaves "(nothing)" on Ctrl-L.
        std::string target = what == 'g'   ? prefixed("go_", dir)
                             : what == 'r' ? prefixed("run_", dir)
                             : what == 'd' ? std::string(clockwise_diagonal(dir))
                                           : std::string("(nothing)");
        changes.emplace_back(variant, target);
    }
    for (const auto &[variant, target] : changes)
        rebind_key(variant, find_command(target.c_str()));
}

void keymap_action_reset_all() {
    static const char *const desc[] = {"#Warning: All key bindings will be restored",
                                       "#         to their default settings!",
                                       ":",
                                       "[r]Reset all keybindings",
                                       "[c]Cancel",
                                       nullptr};
    if (simple_dialog("Reset all key bindings", desc) != 'r')
        return;
    init_keymap();
    // init_keymap restores keys only. command_settings_menu may also have switched
    // CMDPROP_EXTENDED in the private copy, so the flags are taken from the engine's list again,
    // matched by name and masked as in copy_command_list.
    int count = 0;
    const dv_cmd_desc *fresh = dvnet_get_commands(&count);
    for (int i = 0; fresh && i < count; i++) {
        char name[sizeof fresh[i].name];
        // The name in the engine's record need not be terminated. The precision stops the read one
        // byte short of the field's size, the same cut copy_command_list makes, so the two names
        // compare equal.
        std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof name - 1), fresh[i].name);
        for (int j = 0; j < cmdcount; j++)
            if (std::strcmp(commandlist[j].name, name) == 0)
                commandlist[j].flags = fresh[i].flags & ENGINE_FLAG_MASK;
    }
}

// The key a player presses for cmd; 0 for none (Escape, no key, or no bindable code).
int read_new_key(const dv_cmd_desc *cmd) {
    int key =
        curses_msgwin(format("Press the key you want to use for \"%s\"", cmd->name).c_str(), krc_keybinding);
    if (key <= 0 || key == 27 || key == KEY_ESCAPE || key > KEY_MAX_BINDABLE)
        return 0;
    return key;
}

// Any answer other than 'y' leaves the key as it was. Only a key held by another command brings up
// the question, and "(nothing)" counts as one, so a key that was unbound in this editor asks too.
void add_key_to(dv_cmd_desc *cmd) {
    int key = read_new_key(cmd);
    if (!key)
        return;
    const dv_cmd_desc *old = keymap_binding(key);
    if (old && old != cmd &&
        curses_yn_function_internal(
            format("That key is already in use by \"%s\"! Replace?", old->name).c_str(), "yn", 'n') != 'y')
        return;
    rebind_key(key, cmd);
}

// Positive identifiers are key codes to delete, -1 adds a key and -2 switches the extended flag,
// so keys and actions cannot meet in one number. The menu is built again after each choice and
// shows the bindings as they are then.
void command_settings_menu(dv_cmd_desc *cmd) {
    for (;;) {
        dv_menulist ml;
        init_menulist(&ml);
        bool any = false;
        for (int key = 1; key <= KEY_MAX_BINDABLE; key++)
            if (keymap_binding(key) == cmd) {
                add_menu_item(&ml, key, format("delete key %s", friendly_keyname(key)).c_str(), 0, false);
                any = true;
            }
        if (any)
            add_menu_txt(&ml, "", MI_NORMAL);
        add_menu_item(&ml, -1, "Add a new key", '+', false);
        if (!is_client_command(cmd))
            add_menu_item(&ml, -2,
                          (cmd->flags & CMDPROP_EXTENDED) ? "Don't use as an extended command"
                                                          : "Use as an extended command",
                          0, false);
        int choice = pick_on_screen(&ml, format("Key bindings for %s", cmd->name).c_str());
        if (choice == CURSES_MENU_CANCELLED)
            return;
        if (choice == -1)
            add_key_to(cmd);
        else if (choice == -2 && !is_client_command(cmd))
            cmd->flags ^= CMDPROP_EXTENDED;
        else if (choice >= 1 && choice <= KEY_MAX_BINDABLE && keymap_binding(choice) == cmd)
            unbind_key(choice);
    }
}

void keymap_submenu(const char *title, select_cmd sel, bool directions_too);

// Runs the action or opens the command behind a chosen identifier; ids outside every range
// (a stale or damaged answer) do nothing.
void run_keymap_choice(int id) {
    switch (id) {
    case KEYMAP_ACTION_RESET_ALL:
        keymap_action_reset_all();
        return;
    case KEYMAP_ACTION_MASSREBIND_VI:
        keymap_action_massrebind_vi();
        return;
    case KEYMAP_ACTION_MASSREBIND_DIGITS:
        keymap_action_massrebind_digits();
        return;
    case KEYMAP_ACTION_MASSREBIND_MODIF:
        keymap_action_massrebind_modif();
        return;
    case KEYMAP_ACTION_ALL_SUBMENU:
        // The list is built anew each round, so its key column follows the last change. Its rows
        // are commands and not actions, so the call goes one level down, into the menu of one
        // command.
        for (int choice; (choice = keymap_action_all_submenu(false)) != CURSES_MENU_CANCELLED;)
            run_keymap_choice(choice);
        return;
    case KEYMAP_ACTION_DEBUG_SUBMENU:
        keymap_submenu("Rebind keys: Debug commands", SELECT_CMD_DEBUG, false);
        return;
    case KEYMAP_ACTION_UI_SUBMENU:
        keymap_submenu("Rebind keys: UI commands", SELECT_CMD_UI, false);
        return;
    case KEYMAP_ACTION_GAME_SUBMENU:
        keymap_submenu("Rebind keys: Game commands", SELECT_CMD_GAME, true);
        return;
    default:
        break;
    }
    // Reverses the numbering of add_keylist_selection: 1 is the first engine command, -1 the first
    // built-in one, and 0 belongs to neither.
    if (id >= 1 && id <= cmdcount)
        command_settings_menu(&commandlist[id - 1]);
    else if (id <= -1 && id >= -BUILTIN_COMMAND_COUNT)
        command_settings_menu(&builtin_commands[-id - 1]);
}

void keymap_submenu(const char *title, select_cmd sel, bool directions_too) {
    for (;;) {
        dv_menulist ml;
        init_menulist(&ml);
        add_menu_txt(&ml, "Command\tDescription\tKey", MI_HEADING);
        add_keylist_selection(&ml, sel, ORDER_CMD_NAME, false);
        if (directions_too) {
            add_menu_txt(&ml, "", MI_HEADING);
            add_keylist_selection(&ml, SELECT_CMD_DIRECTION, ORDER_CMD_NONE, false);
        }
        int choice = pick_on_screen(&ml, title);
        if (choice == CURSES_MENU_CANCELLED)
            return;
        run_keymap_choice(choice);
    }
}

} // namespace

// Makes a menu from a null-terminated array of lines. A leading '#' makes a heading, ':' plain
// text, and "[x]" an item with 'x' as both its result and its shortcut key, so "[q]Cancel" is
// shown as "Cancel" and gives 'q'. Any other line is shown whole, as text.
int simple_dialog(const char *title, const char *const *desc) {
    dv_menulist ml;
    init_menulist(&ml);
    for (; desc && *desc; desc++) {
        const char *line = *desc;
        if (line[0] == '#')
            add_menu_txt(&ml, line + 1, MI_HEADING);
        else if (line[0] == '[' && line[1] && line[2] == ']')
            add_menu_item(&ml, static_cast<unsigned char>(line[1]), line + 3, line[1], false);
        else if (line[0] == ':')
            add_menu_txt(&ml, line + 1, MI_TEXT);
        else
            add_menu_txt(&ml, line, MI_TEXT);
    }
    return pick_one(&ml, title, PLHINT_ANYWHERE);
}

void show_keymap_menu(dv_bool readonly) {
    if (readonly) {
        keymap_action_all_submenu(true);
        write_keymap();
        return;
    }
    for (;;) {
        dv_menulist ml;
        init_menulist(&ml);
        add_menu_item(&ml, KEYMAP_ACTION_MASSREBIND_VI, "Mass rebind: hjklyubn", 0, false);
        add_menu_item(&ml, KEYMAP_ACTION_MASSREBIND_DIGITS, "Mass rebind: digits and direction keys", 0,
                      false);
        add_menu_item(&ml, KEYMAP_ACTION_MASSREBIND_MODIF, "Mass rebind: Ctrl- and Shift-direction", 0,
                      false);
        add_menu_txt(&ml, "", MI_HEADING);
        add_menu_item(&ml, KEYMAP_ACTION_UI_SUBMENU, "Rebind UI commands", 0, false);
        add_menu_item(&ml, KEYMAP_ACTION_GAME_SUBMENU, "Rebind game commands", 0, false);
        add_menu_item(&ml, KEYMAP_ACTION_DEBUG_SUBMENU, "Rebind debug commands", 0, false);
        add_menu_item(&ml, KEYMAP_ACTION_ALL_SUBMENU, "Rebind all commands", 0, false);
        add_menu_txt(&ml, "", MI_HEADING);
        add_menu_item(&ml, KEYMAP_ACTION_RESET_ALL, "Reset all key bindings to built-in defaults", '!',
                      false);
        int choice = pick_on_screen(&ml, "Keymap");
        if (choice == CURSES_MENU_CANCELLED)
            break;
        run_keymap_choice(choice);
    }
    write_keymap();
}

// ---- the in-game main menu and the stop menu ----

namespace {

void instant_replay() {
    ui_flags.current_followmode = FM_REPLAY;
    // The text depends on available_followmode, the mode the player can go back to, because
    // current_followmode has just been overwritten with FM_REPLAY.
    ui_flags.gameload_message =
        ui_flags.available_followmode == FM_WATCH
            ? "You are now in replay mode.  To return to watching the game live, use the 'save' command."
            : "You are now in replay mode.  To return to playing the game live, use the 'save' command.";
    request_game_exit(EXIT_RESTART);
}

} // namespace

// Returns the engine command to send, or null. Inside another command the engine's entries and the
// options are left out, since they result in a command and handle_nested_key ignores what is
// returned. Engine entries are numbered from 100, clear of the fixed items 1 to 4.
dv_cmd_desc *show_mainmenu(dv_bool inside_another_command, dv_bool include_debug_commands) {
    bool playing = ui_flags.current_followmode == FM_PLAY;
    dv_menulist ml;
    init_menulist(&ml);
    if (!inside_another_command) {
        for (int i = 0; i < cmdcount; i++) {
            unsigned int flags = commandlist[i].flags;
            // While watching or replaying, only commands that take no game time are offered.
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
        return choice >= 100 && choice < 100 + cmdcount ? &commandlist[choice - 100] : nullptr;
    }
}

void save_menu() {
    if (ui_flags.current_followmode != FM_PLAY)
        request_game_exit(EXIT_SAVE);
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
        // Abandoning needs a second answer. Only item 1 requests EXIT_QUIT; "No" and a cancelled
        // menu make no request, and the game goes on.
        dv_menulist really;
        init_menulist(&really);
        add_menu_item(&really, 1, "Yes, delete the save file", 'y', false);
        add_menu_item(&really, 2, "No, I want to keep playing", 'n', false);
        if (pick_one(&really, "Really delete the save file?", PLHINT_URGENT) == 1)
            request_game_exit(EXIT_QUIT);
    }
}
