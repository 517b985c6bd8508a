// The option model: the client's own options, the engine's option list as last fetched, the one
// entry through which any option changes, and the option files that keep them between runs.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common_options.h"
#include "durnvale_types.h"
#include "dvcurses/map.h"
#include "dvcurses/settings.h"

enum extra_opttypes : int { OPTTYPE_KEYMAP = 1000 };
enum option_lists : int { NO_LIST = 0, BIRTH_OPTS = 1, CREATION_OPTS = 2, GAME_OPTS = 3, UI_OPTS = 4 };

extern dv_option_desc curses_options[];
extern dv_option_desc *dv_options; // null until read_dv_config fetches the engine's list
extern const dvlib_boolopt_map boolopt_map[];
extern const char *const bucnames[];

// Completes the table, applies every default, then reads the interface file. Once, before the
// screen opens.
void init_options();
// True when the value was accepted and stored.
dv_bool curses_set_option(const char *name, dv_optvalue value);
// Called once the screen is open: what options set before could not yet do to the screen
// (palette, dark gray, mouse) is done now.
void options_screen_opened();
dv_option_desc *curses_get_dv_opts();
void curses_free_dv_opts(dv_option_desc *list);
// Releases the engine list and the client's heap values (at exit).
void free_options();

// ---- option files ----

// The longest line read; longer lines are skipped whole. A full rule list fits.
inline constexpr size_t CONFIG_MAX_LINE = 128 * 1024;
// Larger files are not option files and are not read.
inline constexpr long CONFIG_MAX_FILE = 4 * 1024 * 1024;

struct config_line {
    std::string name, value;
};
// One line in the option file format; false for comments, blank lines and lines without '='.
bool parse_config_line(std::string_view line, config_line &out);
// The whole text written for a list: the header and one line per option that has a text form.
std::string config_file_text(const dv_option_desc *options);

// The interface file (ui) or the game file; false when there is none (no folder, or in
// connection-only mode no usable account name).
dv_bool get_config_name(std::string &path, dv_bool ui);
void read_config_file(const std::string &filename);
// Applies every option line of an open stream; false (and nothing applied) when reading failed.
bool read_config_stream(FILE *in);
// Writes the list through a temporary file (mode 0600); on failure the old file stays and the
// user is told.
bool write_config_file(const std::string &filename, const dv_option_desc *options);
void read_ui_config();
dv_bool read_dv_config();
void write_ui_config();
void write_dv_config();

// The one place file contents are stored, so tests can make it fail; errno tells why it did.
enum class config_store { written, open_failed, write_failed };
using config_writer_fn = config_store (*)(const std::string &path, std::string_view contents);
extern config_writer_fn config_writer;

// ---- the options menu and the autopickup-rule editor ----

struct win_menu;

// A menu id is (list id x 1024) + the option's position; a list shows at most this many.
inline constexpr int OPTION_MENU_MAX_POSITIONS = 512;
// The longest option line, in bytes.
inline constexpr size_t OPTION_LINE_MAX = 255;

// The options menu; change_birth_opt outside a game (the birth options can be changed), false in
// play, where the key table's options command and the in-game main menu open it. The option
// files are written when it closes, the game file only when no game runs.
void display_options(dv_bool change_birth_opt);
// The plain listing of every option with its description.
void print_options();
int menu_add_options(dv_menulist *menu, int listid, dv_option_desc *options, int birth, dv_bool read_only);
// qsort order: by group, then by name; a missing text sorts as empty.
int compare_options(const void *a, const void *b);
// Writes the line into buf, which holds OPTION_LINE_MAX + 1 bytes.
void print_option_string(const dv_option_desc *option, char *buf);
dv_bool query_new_value(win_menu *mdat, int idx);
void getlin_option_callback(const char *text, void *option);
void show_autopickup_menu(dv_option_desc *option);
void autopickup_rules_help();
// The answers of the editor's prompts. Escape, a server's cancel (and for a position an empty
// answer) leave `cancelled` set; a position that is no number reads as 0, which no rule has.
struct rule_position_answer {
    bool cancelled = true;
    long value = 0;
};
struct rule_pattern_answer {
    bool cancelled = true;
    std::string text;
};
void rule_position_callback(const char *text, void *pos);
void rule_pattern_callback(const char *text, void *pattern);

// Pure pieces, for the menu and its tests.

// An option's line for a style on a screen that wide: bounded, cut on a character boundary,
// missing texts shown as empty.
std::string option_line_text(const dv_option_desc *option, int optstyle, int cols);
int option_menu_id(int listid, int position);
// False for an id that names no option line.
bool decode_option_menu_id(int id, int *listid, int *position);
// The option a menu line was built for: at its position when that still holds it, else found by
// name; null when the list no longer has it.
dv_option_desc *option_at(dv_option_desc *list, int position, const char *name);
// A typed answer as a value of an int or string option; false for a cancel (Escape, a server's
// cancel, an empty or unreadable number, a number out of range). A string value points into
// storage. A typed number that was refused says why in *refusal (empty for a cancel).
bool option_answer_value(const dv_option_desc *option, const char *text, std::string &storage,
                         dv_optvalue *value, std::string *refusal = nullptr);
// A state's name, or "(invalid)" for a value no state has (a damaged file, a server).
const char *autopickup_buc_name(int buc);
std::string autopickup_rule_text(const dv_autopickup_rule &rule, int position,
                                 const dv_autopick_option &classes);
// The editor's list: at most the rules an option may hold, each pattern terminated.
std::vector<dv_autopickup_rule> autopickup_working_copy(const dv_autopickup_rules *rules);
// False (nothing added) when the list is full.
bool add_autopickup_rule(std::vector<dv_autopickup_rule> &rules);
// Zero-based positions; false (nothing moved) when either is outside the list.
bool move_autopickup_rule(std::vector<dv_autopickup_rule> &rules, int from, int to);
