// What the command line chose. Start-up writes it (process_args) and nothing else does; every
// layer may read it, most by the names below.
#pragma once

#include <string>

#include "durnvale_types.h"

struct command_line_choices {
    // The new game's character: -1 and an empty name leave the choice to the player.
    std::string name;
    int role = -1, race = -1, gend = -1, align = -1;
    dv_bool random_player = false;
    int playmode = MODE_NORMAL; // dv_game_modes for new games
    int connection_only = 0;
    int no_stop = 0;
    const char *userdir = nullptr; // -U, points into the argument vector
    const char *playdir = nullptr; // -H, points into the argument vector
};
extern command_line_choices command_line;

inline std::string &cmdline_name = command_line.name;
inline int &cmdline_role = command_line.role;
inline int &cmdline_race = command_line.race;
inline int &cmdline_gend = command_line.gend;
inline int &cmdline_align = command_line.align;
inline dv_bool &random_player = command_line.random_player;
inline const char *&override_userdir = command_line.userdir;
inline const char *&override_playdir = command_line.playdir;
