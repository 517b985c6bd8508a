// The message window's services that other windows use: word wrapping, and the hooks a popup or
// prompt calls around the message window.
#pragma once

// Wraps input to lines of at most width characters, breaking at whitespace where a line keeps at
// least 20 characters. *output receives a new null-terminated array of new strings.
void wrap_text(int width, const char *input, int *output_count, char ***output);
void free_wrap(char **output);

// Hooks around the message window. They act only while it exists (during a game).
void draw_messages_prekey(bool room_for_more);
void draw_messages_postkey();
void draw_messages_precover();
void fresh_message_line();
void curses_temp_message(const char *msg);
void curses_clear_temp_messages();
