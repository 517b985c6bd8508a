// The engine's small display callbacks: pauses, delays, text blocks, raw lines, client-side
// wording in formats, load progress and server cancels.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "durnvale_types.h"

void curses_pause(dv_pause_reason reason);
void curses_delay_output();
void curses_display_buffer(const char *inbuf, dv_bool trymove);
// Writes the text to the error stream and, while the screen is open, shows it in a box.
void curses_raw_print(const char *str);
void curses_format(const char *formatstring, int fmt_type, int param, void *res, dv_getlin_callback callback);
void curses_load_progress(int progress);
void curses_server_cancel();

// The pure pieces, for the callbacks and their tests.
std::string strip_control_characters(const char *text, bool keep_newline_and_tab);
// Tabs become spaces up to the next multiple of 8 characters; the result is at most max_bytes,
// cut on a character boundary.
std::string expand_tabs(const std::string &line, std::size_t max_bytes);
// The first "%s" becomes word and the first "%d" number; "%%" is one percent sign, and every other
// '%' stays as it is.
std::string format_with_word(const char *formatstring, const std::string &word, int number);
std::string load_progress_text(int progress);
// The lines of the text block's menu: one per line of the text, tabs expanded, wrapped to 75.
std::vector<std::string> text_block_lines(const char *inbuf);
