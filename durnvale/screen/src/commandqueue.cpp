// The one-command queue; see the header.
#include "dvcurses/commandqueue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

queued_command next_command;
bool have_next_command;

} // namespace

// Copies the name, cut to the buffer, and duplicates the argument's string, so the caller keeps
// its own. A command still waiting is replaced, its string freed first.
void set_next_command(const char *cmd, const dv_cmd_arg *arg) {
    std::snprintf(next_command.name, sizeof next_command.name, "%s", cmd ? cmd : "");
    std::free(const_cast<char *>(next_command.arg.str));
    next_command.arg = arg ? *arg : dv_cmd_arg{};
    if (next_command.arg.str) {
        next_command.arg.str = strdup(next_command.arg.str);
        if (!next_command.arg.str)
            std::abort();
    }
    have_next_command = true;
}

bool next_command_queued() {
    return have_next_command;
}

// The duplicated string passes to the caller; clearing the slot's argument keeps the next
// set_next_command from freeing it again.
queued_command take_next_command() {
    have_next_command = false;
    queued_command taken = next_command;
    next_command.arg = {};
    return taken;
}
