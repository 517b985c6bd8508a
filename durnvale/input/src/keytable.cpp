// The command lists and the key table (see the header): the client's own commands, the copy of
// the engine's list, the default bindings and the directions keys stand for.
#include "dvcurses/keymap.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commandhelpers.h"
#include "durnvale_client.h"
#include "dvcurses/extrawin.h"
#include "dvcurses/keymapfile.h"
#include "dvcurses/settings.h"
#include "menulist.h"

// Holds the commands a key can stand for and the table that maps key codes to them. Loading copies
// the engine's list, binds the defaults of both lists and then lets the keymap file override them;
// look-ups by key, by name and by direction read the result. The table holds plain pointers into
// the two lists, so it must be cleared or rebuilt whenever the engine's copy is replaced. For the
// movement commands the low bits of the flags carry the direction itself, which is how one record
// yields both the kind of move and where it goes.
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

command_keys key_table;

// Counts down before it tests: from 3 the calls answer true, true, false. From 0 the answer is
// false as well.
bool take_one_repeat() {
    return --key_table.repeats_remaining > 0;
}

void forget_repeats() {
    key_table.repeats_remaining = 0;
}

// ---- the command lists and the key table ----

dv_cmd_desc *keymap_binding(int key) {
    // Guards the array index: mouse codes lie above KEY_MAX_BINDABLE, and a read may bring no key.
    // Callers get null for these just as for an unbound key.
    if (key < 1 || key > KEY_MAX_BINDABLE)
        return nullptr;
    return keymap[key];
}

// A null cmd unbinds the key. unknown_keymap is not touched here; rebind_key clears that entry
// too, so that the saved file follows the new binding.
void set_keymap_binding(int key, dv_cmd_desc *cmd) {
    if (key >= 1 && key <= KEY_MAX_BINDABLE)
        keymap[key] = cmd;
    note_keytable_changed();
}

// Frees the old copy, so bindings into it dangle until the table is cleared or rebuilt;
// load_keymap clears it beforehand. A null list or a count of 0 or less leaves an empty list.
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

// The engine's list is searched first, so its command wins over a client command of the same name.
// Null is allowed and finds nothing. An engine result stays valid only until the list is copied
// again or freed.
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

// '0' is absent: it can continue a count but does not start one by default. The keypad digits are
// moves here, so count_digit does not take them as digits unless the player binds them to
// repeatcount.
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

// A defkey of 0 means no default key. It overwrites what is there, so the last command claiming a
// key gets it.
void bind_default_keys(dv_cmd_desc *list, int count) {
    for (int i = 0; i < count; i++)
        if (list[i].defkey)
            keymap[list[i].defkey] = &list[i];
}

// Fills free slots only, so the first command claiming a key gets it: mainmenu has ctrl('C') as
// its second key only if nothing else took it.
void bind_alt_keys(dv_cmd_desc *list, int count) {
    for (int i = 0; i < count; i++)
        if (list[i].altkey && !keymap[list[i].altkey])
            keymap[list[i].altkey] = &list[i];
}

} // namespace

// The order sets the precedence: a command's own default key replaces a fixed binding, a client
// command's replaces an engine command's, and second keys take what is left. The engine's list
// must be in place first, as the names are resolved here.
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

// The old table goes first because it points into the list about to be replaced. The file comes
// last because it only changes defaults; when it cannot be used the defaults remain, so the result
// of read_keymap is not needed.
void load_keymap() {
    free_keymap();
    int count = 0;
    const dv_cmd_desc *list = dvnet_get_commands(&count);
    copy_command_list(list, count);
    init_keymap();
    read_keymap();
}

// May be called again or before any load, since free accepts null and the pointer is reset.
void free_keymap() {
    std::fill(std::begin(keymap), std::end(keymap), nullptr);
    free_unknown_commands();
    std::free(commandlist);
    commandlist = nullptr;
    cmdcount = 0;
    note_keytable_changed();
}

// A null range asks for plain moves only. With a range, the default keys 'h', ctrl('H') and 'H'
// all give DIR_W, with 1, 4 and 8. When the result is DIR_NONE, *range is left unchanged.
dv_direction key_to_dir(int key, int *range) {
    const dv_cmd_desc *cmd = keymap_binding(key);
    if (!cmd)
        return DIR_NONE;
    // These count as the player's own square, but only for callers that can receive the range of
    // 0.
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

bool key_is_direction(int key) {
    // Passed only to widen the question: run, go, wait and search keys then count as directions
    // too.
    int range = 0;
    return key_to_dir(key, &range) != DIR_NONE;
}

// Both 'a' (97 - 96) and 'A' (65 - 64) give 1, and a code from 1 to 26 is a control key already.
// Codes above 255 take a modifier bit instead; 0 means there is no guess.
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

// Digits and punctuation give 0, as their shifted character depends on the keyboard layout.
int guess_shift_key(int key) {
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    if (key >= 'A' && key <= 'Z')
        return key;
    if (key > 255)
        return key | KEY_SHIFT;
    return 0;
}

// Lists the keys in code order, separated by spaces, and cuts the list at a whole key name.
// Commands are compared by address, so cmd must be a record the table can point to, not a copy.
std::string command_key_text(const dv_cmd_desc *cmd) {
    std::string text;
    // The text's length after each whole key, starting with 0 for the empty text, so that the cut
    // below can step back key by key.
    std::vector<size_t> lengths{0};
    for (int key = 1; key <= KEY_MAX_BINDABLE; key++) {
        if (keymap[key] != cmd)
            continue;
        if (settings.alt_is_esc && (key & ~0xff) == KEY_ALT_MOD)
            continue;
        std::string longer = text.empty() ? friendly_keyname(key) : text + " " + friendly_keyname(key);
        if (longer.size() <= KEY_TEXT_MAX) {
            text = longer;
            lengths.push_back(text.size());
            continue;
        }
        // Makes room for the four characters of " ...". With a limit of 20 and lengths 0, 5, 11
        // and 18, 18 + 4 is too long and 11 + 4 fits, so the text ends up 15 long. Reaching 0
        // leaves just the dots.
        while (lengths.back() > 0 && lengths.back() + 4 > KEY_TEXT_MAX)
            lengths.pop_back();
        text.resize(lengths.back());
        text += text.empty() ? "..." : " ...";
        break;
    }
    return text;
}
