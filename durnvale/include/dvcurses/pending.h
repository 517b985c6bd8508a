// Entry points whose screens later work provides. Each answers honestly until then (a notice that
// the feature is not built yet, or nothing to load) so the start screen works end to end; each
// moves to the file of its concern when it is built.
#pragma once

#include "durnvale_types.h"
#include "dvcurses/windows.h"
#include "messagechannel.h"

// The last status record and the status lines: the map reads the player's position and
// character from it until the status window owns both.
extern dv_player_info player;
void curses_update_status(dv_player_info *pi);
void display_options(dv_bool change_birth_opt);
void netgame();

// The game display's pieces the key dispatch calls: the message line, the message history and
// the option list.
void curses_print_message(int turn, msg_channel channel, const char *text);
void doprev_message();
void print_options();
