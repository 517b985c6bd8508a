// The command table and key dispatch: which key runs which command, and the loop that turns the
// keys read on the map into one command name and its argument for the engine.
//
// Keys are the terminal library's codes 1 to KEY_MAX_BINDABLE and index the key table; the codes
// above are the client's own mouse bindings (dvcurses/keycodes.h), never used as indexes.
#pragma once

#include <cstddef>
#include <string>

#include "durnvale_types.h"
#include "dvcurses/commandqueue.h"
#include "dvcurses/windows.h"
#include "tw.h"

// One slot per bindable key; slot 0 stays empty.
inline constexpr int KEYMAP_SLOTS = KEY_MAX_BINDABLE + 1;

// The low 28 bits of a client command's flags: a dv_direction (0 to 9) or one of these.
enum internal_commands : unsigned int {
    UICMD_OPTIONS = 11,
    UICMD_EXTCMD = 12,
    UICMD_HELP = 13,
    UICMD_MAINMENU = 14,
    UICMD_DETACH = 15,
    UICMD_STOP = 16,
    UICMD_PREVMSG = 17,
    UICMD_WHATDOES = 18,
    UICMD_TOGGLEPICKUP = 19,
    UICMD_REPEATCOUNT = 20,
    UICMD_NOTHING = 21,
    UICMD_SERVERCANCEL = 22,
};
inline constexpr unsigned int CLIENT_CMD_ID_MASK = 0x0fffffff;

inline constexpr int BUILTIN_COMMAND_COUNT = 38;
// Not const: the keymap file may mark client commands as extended.
extern dv_cmd_desc builtin_commands[BUILTIN_COMMAND_COUNT];

// The commands, the keys bound to them and the count of a repeated command, written by the input
// layer alone.
struct command_keys {
    dv_cmd_desc *commands; // the client's own copy of the engine's list, every text terminated
    int count;
    dv_cmd_desc *bindings[KEYMAP_SLOTS]; // into commands or builtin_commands; null is unbound
    int repeats_remaining;               // how many more times the last command runs ("repeat" meanwhile)
};
extern command_keys key_table;
inline dv_cmd_desc *&commandlist = key_table.commands;
inline int &cmdcount = key_table.count;
inline dv_cmd_desc *(&keymap)[KEYMAP_SLOTS] = key_table.bindings;
inline int &repeats_remaining = key_table.repeats_remaining;
// Counts one repetition of the repeated command off; true while more are to come.
bool take_one_repeat();
// No more repetitions of the repeated command.
void forget_repeats();

// ---- the command lists and the key table ----

// The binding of a key; null for an unbound key and for every code outside 1..KEY_MAX_BINDABLE.
dv_cmd_desc *keymap_binding(int key);
// Binds (or, with null, unbinds) a key; codes outside 1..KEY_MAX_BINDABLE are ignored.
void set_keymap_binding(int key, dv_cmd_desc *cmd);

// Fetches the engine's command list, builds the default table, then applies the user's bindings.
void load_keymap();
// Replaces commandlist by a terminated copy of the list (count records; null or <= 0 for none).
void copy_command_list(const dv_cmd_desc *list, int count);
void init_keymap();
// Safe to call any number of times: the table and the list are empty afterwards.
void free_keymap();

// Engine commands first, then client commands; exact, case-sensitive.
dv_cmd_desc *find_command(const char *name);

// The direction a key stands for, or DIR_NONE. With range, run and go keys are directions too,
// "wait" and "search" are DIR_SELF, and *range receives the step (1, 4 for go, 8 for run).
dv_direction key_to_dir(int key, int *range);
// Whether key_to_dir (with a range) makes a direction of the key.
bool key_is_direction(int key);
// The Ctrl- and Shift-variant of a key, or 0.
int guess_ctrl_key(int key);
int guess_shift_key(int key);

// ---- dispatch ----

// Reads keys until they make a command, then answers through callback exactly once.
// include_debug: the game runs in debug mode, so debug commands are offered.
void get_command(void *callbackarg, dv_cmd_callback callback, dv_bool include_debug);
// Carries out a client command; *cmd becomes the command to send, or null.
void handle_internal_cmd(dv_cmd_desc **cmd, dv_cmd_arg *arg, dv_bool include_debug);
// A key that arrived while another prompt is open: the save and main-menu keys work there.
void handle_nested_key(int key);
// The extended-command prompt; the chosen command or null.
dv_cmd_desc *doextcmd(dv_bool include_debug);
void show_whatdoes();
// The printable names of the keys bound to cmd, in key order, at most KEY_TEXT_MAX characters:
// a list that does not fit ends with " ...".
inline constexpr size_t KEY_TEXT_MAX = 24;
std::string command_key_text(const dv_cmd_desc *cmd);
// The key-binding editor, which saves the keymap file when it closes; read-only it only shows
// every command with its keys.
void show_keymap_menu(dv_bool readonly);
// The list of every command with its keys, the debug commands only where the game can use them.
void show_key_list(dv_bool include_debug);
// A single-choice menu from lines of text ending in null: "#heading", "[x]item" (chosen with x),
// ":text" or plain text. The chosen item's letter or CURSES_MENU_CANCELLED.
int simple_dialog(const char *title, const char *const *desc);

// The digit a key adds to a count: a main digit, or a keypad digit bound to the count; else -1.
int count_digit(int key);
// The count typed before a command: one key applied to it.
int count_after_key(int count, int key);
inline constexpr int MAX_COUNT = 65535;

// Where the dispatcher reads its keys and shows its message: the screen, or a test's script.
struct dispatch_io {
    int (*command_key)();        // the key of the next command
    int (*count_key)(int count); // the key read while "Count: %d" is shown
    int (*direction_key)();      // the direction of a movement command
    void (*message)(const char *text);
};
extern dispatch_io keymap_io;
extern const dispatch_io screen_dispatch_io;

// What the client commands need of the options and sessions above the key table; start-up fills
// these and an empty slot does nothing.
struct client_command_hooks {
    void (*show_options)();                                     // the options menu, birth options fixed
    void (*print_options)();                                    // the list of every option's value
    dv_bool (*set_option)(const char *name, dv_optvalue value); // an option changed by a command
    // The in-game main menu; the engine command to send, or null.
    dv_cmd_desc *(*main_menu)(dv_bool inside_another_command, dv_bool include_debug_commands);
    void (*save_menu)(); // save, abandon or keep playing
};
extern client_command_hooks command_hooks;

// Asks the engine to leave the game (save, quit, restart); true when it agreed, and the next
// command request is then answered at once.
bool request_game_exit(dv_exit_types how);
