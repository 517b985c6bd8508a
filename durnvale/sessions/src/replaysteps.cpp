// The mirrored position of a replay; see the header.
#include "dvcurses/replaysteps.h"

#include <algorithm>
#include <cstring>

replay_cursor replay_steps;

int replay_step_of(const char *name, const dv_cmd_arg &arg) {
    if (!name || !*name)
        return 0;
    for (const char *none : {"welcome", "redraw", "servercancel", "interrupt"})
        if (!std::strcmp(name, none))
            return 0;
    bool westward = arg.dir == DIR_W || arg.dir == DIR_NW || arg.dir == DIR_SW;
    return (arg.argtype & ARG_DIRECTION) && westward ? -1 : 1;
}

void note_replay_command(const char *name, const dv_cmd_arg &arg) {
    replay_steps.position = std::max(replay_steps.position + replay_step_of(name, arg), 0);
}

void replay_restarted() {
    replay_steps.position = 0;
}

void replay_passed_end() {
    // The step that went past was counted but never taken.
    replay_steps.catch_up = std::max(replay_steps.position - 1, 0);
}

void forget_replay_steps() {
    replay_steps = replay_cursor{};
}
