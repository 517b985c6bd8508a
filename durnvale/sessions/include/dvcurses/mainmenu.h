// The menus of a game in play: the in-game main menu (commands, options, a replay of the game,
// saving) and the stop menu.
#pragma once

#include "durnvale_types.h"

// The in-game main menu; the engine command to send, or null.
dv_cmd_desc *show_mainmenu(dv_bool inside_another_command, dv_bool include_debug_commands);
// Save, abandon or keep playing.
void save_menu();
