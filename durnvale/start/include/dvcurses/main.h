// Start-up: the command line and the start screen's choices.
#pragma once

#include "durnvale_types.h"
#include "dvcurses/userdirs.h"

enum menuitems : int {
    NEWGAME = 1,
    LOAD = 2,
    REPLAY = 3,
    OPTIONS = 4,
    TOPTEN = 5,
    NETWORK = 6,
    EXITGAME = 7
};

void process_args(int argc, char **argv);
// The start screen: the banner, the engine's lines at the bottom, and above them the lines given
// (null for none) right-aligned, upper on the fifth row from the bottom and lower on the fourth.
void draw_start_screen_with(const char *upper, const char *lower);
int str2role(const dv_roles_info *roles, const char *text);
int str2race(const dv_roles_info *roles, const char *text);
