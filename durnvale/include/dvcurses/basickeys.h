// The keys a game needs until the key table exists: the movement keys, counts, the engine's own
// default keys, the extended-command prompt and "save". The key table replaces this file whole
// (get_command, repeats_remaining and wait_for_interrupting_key keep their names there).
#pragma once

#include "durnvale_types.h"

// How many more times the last command is to be repeated ("repeat" is sent meanwhile).
extern int repeats_remaining;

// Reads keys until they make a command, then answers the engine's callback once.
void get_command(void *callbackarg, dv_cmd_callback callback, dv_bool include_debug);

// A short wait for a key that interrupts a long action; ERR when none came.
int wait_for_interrupting_key();

// The direction of a movement key, or DIR_NONE. *run is set for the keys that run.
dv_direction movement_key_direction(int key, bool *run);
