// The engine's small display callbacks: pauses, delays, text blocks, raw lines, client-side
// wording in formats, load progress and server cancels.
#pragma once

#include "durnvale_types.h"

void curses_pause(dv_pause_reason reason);
void curses_delay_output();
void curses_display_buffer(const char *inbuf, dv_bool trymove);
void curses_raw_print(const char *str);
void curses_format(const char *formatstring, int fmt_type, int param, void *res, dv_getlin_callback callback);
void curses_load_progress(int progress);
void curses_server_cancel();
