// The key queue below the popups: one command queued for the next command request, so a popup
// (an item's actions in an object menu) can send a command without knowing the key table.
#pragma once

#include "durnvale_types.h"

struct queued_command {
    char name[32];
    dv_cmd_arg arg; // arg.str is the taker's to free
};

// Queues one command for the next command request; the name (at most 31 bytes kept) and the
// argument, its text included, are copied. A second call replaces the first.
void set_next_command(const char *cmd, const dv_cmd_arg *arg);
bool next_command_queued();
// Takes the queued command out of the queue.
queued_command take_next_command();
