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
