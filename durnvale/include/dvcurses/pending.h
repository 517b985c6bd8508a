// Entry points whose screens later work provides. Each answers honestly until then (a notice that
// the feature is not built yet, or nothing to load) so the start screen works end to end; each
// moves to the file of its concern when it is built.
#pragma once

#include "durnvale_types.h"
#include "dvcurses/windows.h"
#include "messagechannel.h"

void init_displaychars();
void free_displaychars();
void replay();
void display_options(dv_bool change_birth_opt);
void show_topten(const char *you, int top, int around, dv_bool own);
void netgame();

// The game display's pieces the key dispatch calls: the map's key reader and drawing, the last
// status record, the message line, the message history, the sidebar's item actions and the
// option list.
extern dv_player_info player;
// One key for a prompt that shows the map; -1 when a timed wait (krc_interrupt_long_action)
// ends without one. Clicks on the map are passed on only with report_clicks.
int get_map_key(dv_bool place_cursor, dv_bool report_clicks, keyreq_context context);
void draw_map(int cx, int cy);
void curses_print_message(int turn, msg_channel channel, const char *text);
void doprev_message();
void item_actions_from_sidebar(char accel);
void print_options();
