// Entry points whose screens later work provides. Each answers honestly until then (a notice that
// the feature is not built yet, or nothing to load) so the start screen works end to end; each
// moves to the file of its concern when it is built.
#pragma once

#include "durnvale_types.h"
// The last status record moved to the status lines; files that read it through this header
// keep working.
#include "dvcurses/status.h"

void load_keymap();
void free_keymap();
void replay();
void display_options(dv_bool change_birth_opt);
void show_topten(const char *you, int top, int around, dv_bool own);
void netgame();

// The queue of the next command (an item action chosen in a menu), until the key dispatch exists.
void set_next_command(const char *cmd, const dv_cmd_arg *arg);
