// The key-binding editor (see the header): the lists of commands with their keys, the mass
// rebindings and the menu of one command's keys; the keymap file is written when it closes.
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
#include "menulist.h"

namespace {

// Presents the command tables and the key table as menus and applies the player's choices straight
// to the live tables. show_keymap_menu loops over the top menu and hands the chosen id to
// run_keymap_choice, which runs a mass rebind, opens a submenu or opens the settings of one
// command. Ids tie a menu line to its command: add_keylist_selection encodes a table position and
// run_keymap_choice decodes it, so the two must change together. Single keys are changed through
// rebind_key, while the full reset goes through init_keymap. The file is written only after the
// outer menu has closed.
enum select_cmd : int {
    SELECT_CMD_ALL = 0,
    SELECT_CMD_DEBUG = 1,
    SELECT_CMD_DIRECTION = 2,
    SELECT_CMD_UI = 3,
    SELECT_CMD_GAME = 4
};
// ORDER_CMD_NONE leaves the commands in table order, builtin_commands before commandlist.
enum order_cmd : int { ORDER_CMD_NONE = 0, ORDER_CMD_NAME = 1 };

// Flags alone make "up" and "down" directions, but SELECT_CMD_DIRECTION turns them away by name.
// They are not UI commands either, so SELECT_CMD_GAME takes them in unless they carry the debug
// flag. cmd must not be null, since the game and default branches read its flags unchecked.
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

// Internal commands get no line at all, so they cannot be picked or rebound from these lists.
void add_keylist_command(dv_menulist *ml, const dv_cmd_desc *cmd, int id) {
    if (cmd->flags & CMDPROP_INTERNAL)
        return;
    char caption[BUFSZ];
    // The tabs separate the three columns named in the headings. The precisions cut the name to 15
    // and the description to 51 characters, which leaves the rest of the buffer to the key text; a
    // leading "#" marks an extended command.
    std::snprintf(caption, sizeof caption, "%s%.15s\t%.51s\t%s", (cmd->flags & CMDPROP_EXTENDED) ? "#" : "",
                  cmd->name, cmd->desc, command_key_text(cmd).c_str());
    add_menu_item(ml, id, caption, 0, false);
}

void add_keylist_selection(dv_menulist *ml, select_cmd sel, order_cmd order, dv_bool readonly) {
    struct entry {
        const dv_cmd_desc *cmd;
        int id;
    };
    std::vector<entry> entries;
    // The id is the table index plus one, negated for the client's own table: builtin_commands[35]
    // becomes -36 and commandlist[0] becomes 1. The offset keeps 0 free, which stands for no
    // command in a read-only list.
    for (int i = 0; i < BUILTIN_COMMAND_COUNT; i++)
        if (do_select_cmd(&builtin_commands[i], sel))
            entries.push_back({&builtin_commands[i], readonly ? 0 : -(i + 1)});
    for (int i = 0; i < cmdcount; i++)
        if (do_select_cmd(&commandlist[i], sel))
            entries.push_back({&commandlist[i], readonly ? 0 : i + 1});
    // Ids were stored before sorting, so reordering the lines cannot detach a line from its
    // command. Equal names keep their table order because the sort is stable.
    if (order == ORDER_CMD_NAME)
        std::stable_sort(entries.begin(), entries.end(), [](const entry &a, const entry &b) {
            return std::strcmp(a.cmd->name, b.cmd->name) < 0;
        });
    for (const entry &e : entries)
        add_keylist_command(ml, e.cmd, e.id);
}

// A single-choice menu on the whole screen; the chosen identifier or CURSES_MENU_CANCELLED.
int pick_on_screen(dv_menulist *ml, const char *title, int how = PICK_ONE) {
    // Preset, so that a menu that closes without an answer being stored reads as cancelled.
    int result = CURSES_MENU_CANCELLED;
    curses_display_menu_core(ml, title, how, &result, curses_menu_callback, 0, 0, COLS, LINES, false, nullptr,
                             true);
    return result;
}

// The choice made in the list of all commands, or CURSES_MENU_CANCELLED.
int keymap_action_all_submenu(dv_bool readonly, dv_bool include_debug = true) {
    dv_menulist ml;
    init_menulist(&ml);
    add_menu_txt(&ml, "", MI_HEADING);
    add_menu_txt(&ml, "UI Command\tDescription\tKey", MI_HEADING);
    add_keylist_selection(&ml, SELECT_CMD_UI, ORDER_CMD_NAME, readonly);
    add_menu_txt(&ml, "", MI_HEADING);
    add_menu_txt(&ml, "Game Command\tDescription\tKey", MI_HEADING);
    add_keylist_selection(&ml, SELECT_CMD_GAME, ORDER_CMD_NAME, readonly);
    add_menu_txt(&ml, "", MI_HEADING);
    // Directions follow in table order, which keeps the order their table gives them instead of
    // scattering them by name.
    add_keylist_selection(&ml, SELECT_CMD_DIRECTION, ORDER_CMD_NONE, readonly);
    // A game outside debug mode cannot use them: its list leaves them out. The editor binds them all.
    if (include_debug) {
        add_menu_txt(&ml, "", MI_HEADING);
        add_menu_txt(&ml, "Debug Command\tDescription\tKey", MI_HEADING);
        add_keylist_selection(&ml, SELECT_CMD_DEBUG, ORDER_CMD_NAME, readonly);
    }
    return pick_on_screen(&ml, "Rebind keys: All commands", readonly ? PICK_NONE : PICK_ONE);
}

// ---- the key-binding editor ----

enum keymap_action : int {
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

// The bare names double as suffixes: "run_" or "go_" put in front gives the name of the matching
// long move. A spelling changed here must therefore change in all three families of commands.
const char *const all_directions[] = {"north",      "south",      "west",       "east",
                                      "north_east", "south_west", "north_west", "south_east"};

// Unbinding is itself a binding, to the "(nothing)" command, so it also goes through rebind_key
// and replaces what the file had bound to an unknown command on that key.
void unbind_key(int key) {
    rebind_key(key, find_command("(nothing)"));
}

// Frees the key only while it still has the named command, so a key the player has since given to
// something else is left alone. The test of cmd matters: without it, a name that is not found
// would equal the null binding of an unbound key.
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

// The keys come from each command's defkey, not from a list of letters here. An empty prefix
// selects the single-step moves. Commands without a default key are skipped, and whatever the key
// held before is replaced.
void bind_defaults_of(const char *prefix) {
    for (const char *dir : all_directions) {
        dv_cmd_desc *cmd = find_command(prefixed(prefix, dir).c_str());
        if (cmd && cmd->defkey)
            rebind_key(cmd->defkey, cmd);
    }
}

// Starts from the default key of each single-step direction and derives the two variants from it:
// Shift is checked against "run_", Ctrl against "go_". Each of the three keys is tested
// separately, so one that was rebound does not stop the others from being freed.
void remove_all_vi_directions() {
    for (const char *dir : all_directions) {
        const dv_cmd_desc *cmd = find_command(dir);
        if (!cmd || !cmd->defkey)
            continue;
        int key = cmd->defkey;
        remove_keymap_if(key, dir);
        // The cast brings the guess into 0 to 255 before the range test, so a negative character
        // value such as -56 is tested as 200 instead of being rejected as below 1.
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
    // The answer is the letter in brackets, so case matters: 'V' and 'v' are different choices.
    // Cancelling and 'q' both end in the default branch and change nothing.
    switch (simple_dialog("Mass rebind: hjklyubn", desc)) {
    case 'V':
        bind_defaults_of("run_");
        bind_defaults_of("go_");
        // 'V' is 'v' plus the long moves. The single-step moves are bound last and so win if a
        // default key should be shared.
        [[fallthrough]];
    case 'v':
        bind_defaults_of("");
        break;
    case 'c': {
        const fixed_binding commands[] = {{'h', "help"},      {'j', "jump"},        {'k', "kick"},
                                          {'l', "loot"},      {'n', "repeatcount"}, {'u', "untrap"},
                                          {'y', "(nothing)"}, {'b', "(nothing)"}};
        // A command that find_command does not know is passed over, and its letter keeps the
        // binding it had.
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

// Bindings are made in list order, so a key that appears twice ends up with the later command.
// Unknown command names are skipped.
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

// Keypad 5 is in this list too, as the centre key for "run". Choice 'a' makes both lists one after
// the other and binds that key twice to the same command, which does no harm.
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

// Looks the command up once and gives it to ten keys: either the keypad codes or the characters
// '0' to '9', where '0' + 7 is '7'.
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
    // 'm' and 'r' write the same ten main digits, and 'k' and 'v' the same ten keypad digits, so
    // within each pair the later choice undoes the earlier one. 'v' leaves the keypad decimal key
    // as it was.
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
    // The key field of fixed_binding holds an index into diagonals here, not a key code. "west"
    // has index 2 and gives "north_west". The two arrays must keep the same order; any other name,
    // diagonals included, gives null.
    const fixed_binding turns[] = {{0, "north"}, {1, "south"}, {2, "west"}, {3, "east"}};
    const char *const diagonals[] = {"north_east", "south_west", "north_west", "south_east"};
    for (const fixed_binding &t : turns)
        if (std::strcmp(t.command, dir) == 0)
            return diagonals[t.key];
    return nullptr;
}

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
    // The range is tested before strchr for two reasons: strchr finds 0 at the end of the string,
    // and it converts its argument to char, where 359 could pass as 'g' (103). 'q' is not in the
    // string, so it returns here as well.
    if (choice <= 0 || choice > 127 || !std::strchr("grduGRDU", choice))
        return;
    bool shift = choice >= 'A' && choice <= 'Z';
    // Folds the choice to lower case, so 'G' (71) becomes 71 - 65 + 97 = 103, 'g'. From here on,
    // shift says which modifier is meant and what says which action.
    char what = static_cast<char>(shift ? choice - 'A' + 'a' : choice);
    // Collected first: binding a variant must not make it a key of the same pass.
    std::vector<std::pair<int, std::string>> changes;
    for (int key = 1; key <= KEY_MAX_BINDABLE; key++) {
        const dv_cmd_desc *cmd = keymap_binding(key);
        // is_client_command is false for null, so unbound keys drop out before their flags are
        // read.
        if (!is_client_command(cmd) || !(cmd->flags & CLIENT_CMD_MOVE))
            continue;
        const char *dir = nullptr;
        for (const char *d : all_directions)
            if (std::strcmp(cmd->name, d) == 0)
                dir = d;
        // Moves outside the eight directions have no "run_" or "go_" partner in this scheme.
        // Rotation also passes over keys bound to diagonals, for which clockwise_diagonal gives
        // null.
        if (!dir || (what == 'd' && !clockwise_diagonal(dir)))
            continue;
        int variant = usable_variant(key, shift ? guess_shift_key(key) : guess_ctrl_key(key));
        if (!variant)
            continue;
        // For a key bound to "west", 'g' gives "go_west", 'r' gives "run_west" and 'd' gives
        // "north_west". What remains is 'u', which gives "(nothing)".
        std::string target = what == 'g'   ? prefixed("go_", dir)
                             : what == 'r' ? prefixed("run_", dir)
                             : what == 'd' ? std::string(clockwise_diagonal(dir))
                                           : std::string("(nothing)");
        changes.emplace_back(variant, target);
    }
    // Applied in ascending order of the original keys, so if two keys share a variant, the higher
    // one decides. The variant's earlier binding is replaced whatever it was.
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
    // Restores the keys only as a first step. The extended-command switches live in the command
    // flags, and the loop below sets those back from a newly fetched engine list.
    init_keymap();
    int count = 0;
    const dv_cmd_desc *fresh = dvnet_get_commands(&count);
    // A null list skips the loop and leaves the flags as they are.
    for (int i = 0; fresh && i < count; i++) {
        char name[sizeof fresh[i].name];
        // The precision stops the read one character short of the array's size, so a name that
        // fills its array without a terminator is not read past its end.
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
    // Escape can arrive as the character 27 or as KEY_ESCAPE; both mean that the player backed
    // out, so neither can be bound here.
    if (key <= 0 || key == 27 || key == KEY_ESCAPE || key > KEY_MAX_BINDABLE)
        return 0;
    return key;
}

void add_key_to(dv_cmd_desc *cmd) {
    int key = read_new_key(cmd);
    if (!key)
        return;
    // The player is asked only when another command would lose the key. Picking a key that cmd
    // already has goes straight through, and any answer but 'y' leaves the table untouched.
    const dv_cmd_desc *old = keymap_binding(key);
    if (old && old != cmd &&
        curses_yn_function_internal(
            format("That key is already in use by \"%s\"! Replace?", old->name).c_str(), "yn", 'n') != 'y')
        return;
    rebind_key(key, cmd);
}

// The menu is rebuilt on each pass, so an added or deleted key and the wording of the
// extended-command line show the current state. Positive ids are key codes, -1 adds a key and -2
// switches the extended flag. cmd must point into the live command table, because the flag is
// changed in place.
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
        // Only commands that are not the client's own offer this switch, and the same test is made
        // again before the flag is flipped.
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

// Declared ahead because the two functions call each other: run_keymap_choice opens a submenu, and
// the submenu sends its choice back.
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
        // The list is built anew after each command's settings close, so its key column is up to
        // date. Its lines carry command ids only, so this nested call opens a command and not
        // another list.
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
    // Undoes the encoding of the lists: 1 opens commandlist[0] and -36 opens builtin_commands[35].
    // The id 0 matches neither range.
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

// The first characters of a line choose its kind: "#" a heading, "[x]" a selectable item and ":"
// plain text, each without its marker; other lines are shown whole. "[v]Bind" becomes an item
// labelled "Bind" with the id and shortcut 'v', and callers switch on that letter. The array must
// end with a null pointer; a null desc gives a menu without lines.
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

// The list is opened with PICK_NONE, so there is no choice to act on and the result is dropped.
void show_key_list(dv_bool include_debug) {
    keymap_action_all_submenu(true, include_debug);
    write_keymap();
}

void show_keymap_menu(dv_bool readonly) {
    if (readonly) {
        show_key_list(true);
        return;
    }
    // Choices take effect in the tables at once. Cancelling here only leaves the loop; it does not
    // take back earlier changes, which are then written.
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
