// Measuring and drawing UTF-8 text in display cells; see the header.
#include "dvcurses/screentext.h"

#include <algorithm>
#include <cwchar>

#include "utf8conv.h"

namespace {

bool is_control(unsigned long c) {
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

} // namespace

// Decodes the character that begins at byte `at`, which must lie inside the text. The result
// carries its byte range, and loops here step to `end`.
screen_char char_at(std::string_view text, std::size_t at) {
    // The decoder reads to a terminator: give it one character's bytes and a zero.
    char bytes[8] = {};
    std::size_t len = std::min<std::size_t>(text.size() - at, 7);
    text.copy(bytes, len, at);
    const char *p = bytes;
    unsigned long c = decode_one_utf8_character(&p);
    // If the decoder did not move, one byte still counts as used; otherwise the loops over a text
    // would stand still.
    std::size_t used = p == bytes ? 1 : static_cast<std::size_t>(p - bytes);
    if (c == UTF8_INVALID)
        return {L'?', 1, at, at + std::max<std::size_t>(used, 1)};
    if (is_control(c))
        return {L' ', 1, at, at + used};
    auto ch = static_cast<wchar_t>(c);
    // wcwidth follows the current locale: a combining mark takes 0 cells, an East Asian wide
    // character 2, and an unprintable one gives -1 and becomes a '?' below.
    int width = wcwidth(ch);
    if (width < 0)
        return {L'?', 1, at, at + used};
    return {ch, width, at, at + used};
}

std::vector<screen_char> screen_chars(std::string_view text) {
    std::vector<screen_char> out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        out.push_back(char_at(text, at));
        at = out.back().end;
    }
    return out;
}

int text_columns(std::string_view text) {
    int cols = 0;
    for (const screen_char &c : screen_chars(text))
        cols += c.width;
    return cols;
}

// Returns a length in bytes, ending between characters. For "ab" followed by a two-cell character
// and maxcols 3, the third would make 4, so the result is 2. Zero-width characters after the last
// one that fits are still taken in.
std::size_t fit_columns(std::string_view text, int maxcols) {
    int cols = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        screen_char c = char_at(text, at);
        if (cols + c.width > maxcols)
            break;
        cols += c.width;
        at = c.end;
    }
    return at;
}

// Unlike char_at this keeps newlines, and it copies a valid character's own bytes whatever its
// width; bad bytes become '?' and other controls a blank.
std::string clean_screen_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char bytes[8] = {};
        text.copy(bytes, std::min<std::size_t>(text.size() - at, 7), at);
        const char *p = bytes;
        unsigned long c = decode_one_utf8_character(&p);
        std::size_t used = p == bytes ? 1 : static_cast<std::size_t>(p - bytes);
        if (c == '\n')
            out += '\n';
        else if (c == UTF8_INVALID)
            out += '?';
        else if (is_control(c))
            out += ' ';
        else
            out.append(text.substr(at, used));
        at += used;
    }
    return out;
}

void draw_text_columns(WINDOW *win, std::string_view text, int maxcols) {
    std::vector<wchar_t> wide;
    int cols = 0;
    for (const screen_char &c : screen_chars(text)) {
        if (cols + c.width > maxcols)
            break;
        cols += c.width;
        wide.push_back(c.ch);
    }
    if (wide.empty())
        return;
    // The count is taken before the terminator is added, so the zero is not counted as text.
    int n = static_cast<int>(wide.size());
    wide.push_back(L'\0');
    waddnwstr(win, wide.data(), n);
}

// Only ' ' separates words. A newline counts as a one-cell control character and stays inside its
// line. Empty or all-blank text gives no lines.
std::vector<std::string> wrap_to_columns(std::string_view text, int width) {
    width = std::max(width, 1);
    std::vector<std::string> lines;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty()) {
        std::size_t fits = fit_columns(text, width);
        if (fits >= text.size()) {
            lines.emplace_back(text);
            break;
        }
        // Break at the last blank that fits; a word longer than the line is cut (never inside a
        // character, and always at least one).
        std::size_t blank = text.substr(0, fits + 1).find_last_of(' ');
        // The search looks one byte past the fit, so a word ending exactly at the edge stays
        // whole: "hello world" at width 5 has fits 5, finds the blank at 5 and gives "hello", then
        // "world".
        std::size_t end = blank != std::string_view::npos && blank > 0
                              ? blank
                              : std::max<std::size_t>(fits, char_at(text, 0).end);
        std::string_view line = text.substr(0, end);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(end);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    }
    return lines;
}

// Cut text gives up its last column to the mark: "abcdef" in 5 columns is drawn as "abcd" and the
// mark.
void draw_text_or_ellipsis(WINDOW *win, std::string_view text, int maxcols, bool ascii) {
    if (maxcols <= 0)
        return;
    if (text_columns(text) <= maxcols) {
        draw_text_columns(win, text, maxcols);
        return;
    }
    draw_text_columns(win, text.substr(0, fit_columns(text, maxcols - 1)), maxcols - 1);
    waddnwstr(win, ascii ? L"~" : L"\u2026", 1);
}
