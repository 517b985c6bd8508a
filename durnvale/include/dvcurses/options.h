// The option model: the client's own options, the engine's option list as last fetched, the one
// entry through which any option changes, and the option files that keep them between runs.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common_options.h"
#include "durnvale_types.h"
#include "dvcurses/settings.h"

enum extra_opttypes : int { OPTTYPE_KEYMAP = 1000 };
enum option_lists : int { NO_LIST = 0, BIRTH_OPTS = 1, CREATION_OPTS = 2, GAME_OPTS = 3, UI_OPTS = 4 };

extern dv_option_desc curses_options[];
extern dv_option_desc *dv_options; // null until read_dv_config fetches the engine's list
extern const dvlib_boolopt_map boolopt_map[];
extern const char *const bucnames[];

// What the game display redoes when an option changes. The map and message windows fill in
// their slots; an empty slot means there is nothing of that kind to redo.
struct option_display_hooks {
    void (*mark_mapwin_for_full_refresh)();
    void (*draw_map)(); // at the player's position
    void (*discard_message_history)(int lines);
};
extern option_display_hooks option_hooks;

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
