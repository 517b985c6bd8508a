// Entry points whose screens later work provides. Each answers honestly until then (a notice that
// the feature is not built yet, or nothing to load) so the start screen works end to end; each
// moves to the file of its concern when it is built.
#pragma once

#include "durnvale_types.h"
// The last status record, the message line and the message history moved to the status lines
// and the message window; files that reach them through this header keep working.
#include "dvcurses/messages.h"
#include "dvcurses/status.h"
void netgame();
