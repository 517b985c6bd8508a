// UTF-8 in its early form of up to six bytes per character.
#pragma once

#include <cstddef>

using dv_wchar = char16_t; // wide strings hold 16-bit units

inline constexpr unsigned long UTF8_INVALID = 0xFFFFFFFFul;

// Decodes the character at *text and advances *text; UTF8_INVALID for an invalid sequence.
unsigned long decode_one_utf8_character(const char **text);
unsigned long utf8towc(const char *text);
// out must hold at least 7 bytes; receives the encoding and a zero byte.
void wctoutf8(unsigned long codepoint, char *out);
// Stores at most size - 1 characters and a zero; answers the full count or (size_t)-1.
size_t utf8_mbstowcs(dv_wchar *out, const char *text, size_t size);
// Number of characters, capped at max; -1 for invalid UTF-8.
int utf8_wcswidth(const char *text, size_t max);
