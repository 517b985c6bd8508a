// The callback table through which the engine drives the client.
#pragma once

#include "durnvale_types.h"

extern const dv_window_procs curses_windowprocs;
