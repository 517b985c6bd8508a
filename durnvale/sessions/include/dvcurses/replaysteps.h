// Where a replay stands. The engine starts a replay from its first turn and ends it at a step past
// its last; the client mirrors the steps it sends, so that a step past the end comes back to the
// end, a count steps on as its first key did, and nothing waits while the client catches up.
#pragma once

#include "durnvale_types.h"

#include <string>

struct replay_cursor {
    int position = 0;         // forward steps the engine has taken since it began the replay
    int catch_up = 0;         // forward steps to send before keys are read again
    bool catching_up = false; // the step being played is one of them: nothing waits for a key
    std::string step;         // the last step the player chose, for a count to repeat
    bool keys_told = false;   // the message line has shown the step keys once
    dv_cmd_arg step_arg{};
};
extern replay_cursor replay_steps;

// How a command moves a replay: 1 a step forward, -1 a step back (the westward directions), 0
// none (the welcome, a redraw, a cancel, an interrupt).
int replay_step_of(const char *name, const dv_cmd_arg &arg);
// A command sent while replaying: the position follows it.
void note_replay_command(const char *name, const dv_cmd_arg &arg);
// The engine begins the replay again from its first turn.
void replay_restarted();
// The last step went past the end: the engine begins again, and the client steps back to the end.
void replay_passed_end();
// A new replay or game: nothing is remembered.
void forget_replay_steps();
