// Text as the screen shows it. Engine and server texts are UTF-8 of any quality; the windows
// measure, split and cut them in characters and display cells, never in bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tw.h"

// One character of a text: what is drawn, how many cells it takes, and the bytes it came from.
struct screen_char {
    wchar_t ch;
    int width; // 0 for a combining character, 1 or 2 otherwise
    std::size_t begin, end;
};

// The character of text that starts at byte `at` (at < text.size()), cleaned as below.
screen_char char_at(std::string_view text, std::size_t at);
// The characters of text. Control characters become blanks, invalid UTF-8 and characters the
// terminal cannot show become '?' (one cell each).
std::vector<screen_char> screen_chars(std::string_view text);
// The cells text takes on the screen.
int text_columns(std::string_view text);
// The longest start of text, in bytes, that fits in maxcols cells (never half a character).
std::size_t fit_columns(std::string_view text, int maxcols);
// Control characters but newline become blanks and invalid UTF-8 '?', so every later measure
// and cut of the text sees whole characters only; the text does not depend on the locale.
std::string clean_screen_text(std::string_view text);
// Writes at most maxcols cells of text at the window's cursor.
void draw_text_columns(WINDOW *win, std::string_view text, int maxcols);
// Text broken into lines of at most width cells at its blanks (a longer word is cut); no line
// starts or ends with a blank.
std::vector<std::string> wrap_to_columns(std::string_view text, int width);
// Writes text in at most maxcols cells; a text too long shows its cut as an ellipsis in the last
// cell ("~" when the screen is drawn in ASCII).
void draw_text_or_ellipsis(WINDOW *win, std::string_view text, int maxcols, bool ascii);

// Wraps input to lines of at most width cells, breaking at whitespace where a line keeps at
// least 20 cells; a newline always ends a line. *output receives a new null-terminated array of
// new strings.
void wrap_text(int width, const char *input, int *output_count, char ***output);
void free_wrap(char **output);

// The message window as popups and questions see it; the game display fills these and an empty
// slot does nothing (no game on the screen).
struct message_window_hooks {
    void (*cover)();                       // a popup is about to cover the window
    void (*prekey)(bool room_for_more);    // a key is about to be read
    void (*postkey)();                     // a key was read
    void (*temp_message)(const char *msg); // an inline question, shown in the window
    void (*clear_temp_messages)();         // the inline question is over
    void (*fresh_line)();                  // an inline question starts on a line of its own
};
extern message_window_hooks message_window;
void cover_message_window();
void message_window_prekey(bool room_for_more);
void message_window_postkey();
void show_temp_message(const char *msg);
void clear_temp_messages();
void start_fresh_message_line();
