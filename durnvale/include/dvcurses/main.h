// Start-up state shared with the rest of the client: the command line, the per-user folders and
// the report of a state the client's own logic excludes.
#pragma once

#include <string>

#include "durnvale_types.h"

enum game_dirs : int { CONFIG_DIR = 0, SAVE_DIR = 1, LOG_DIR = 2, DUMP_DIR = 3, TILESET_DIR = 4 };

enum menuitems : int {
    NEWGAME = 1,
    LOAD = 2,
    REPLAY = 3,
    OPTIONS = 4,
    TOPTEN = 5,
    NETWORK = 6,
    EXITGAME = 7
};

extern std::string cmdline_name;
extern int cmdline_role, cmdline_race, cmdline_gend, cmdline_align;
extern dv_bool random_player;
extern const char *override_playdir; // -H, points into the argument vector
extern const char *override_userdir; // -U
extern dv_bool game_is_running;

// The per-user folder of the kind, created with its parents (mode 0700), ending in '/'. False when
// no base folder is known, the kind is unknown, or a folder cannot be created.
dv_bool get_gamedir(game_dirs dirtype, std::string &path);
void curses_impossible(const char *msg);

void process_args(int argc, char **argv);
int str2role(const dv_roles_info *roles, const char *text);
int str2race(const dv_roles_info *roles, const char *text);
