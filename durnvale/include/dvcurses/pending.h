// Entry points whose screens later work provides. Each answers honestly until then (a notice that
// the feature is not built yet, or nothing to load) so the start screen works end to end; each
// moves to the file of its concern when it is built.
#pragma once

#include "durnvale_types.h"

// The last status record and the status lines: the map reads the player's position and
// character from it until the status window owns both.
extern dv_player_info player;
void curses_update_status(dv_player_info *pi);
void load_keymap();
void free_keymap();
void replay();
// The key-binding editor, opened from the options menu.
void show_keymap_menu(dv_bool readonly);
void show_topten(const char *you, int top, int around, dv_bool own);
void netgame();

// The queue of the next command (an item action chosen in a menu), until the key dispatch exists.
void set_next_command(const char *cmd, const dv_cmd_arg *arg);
