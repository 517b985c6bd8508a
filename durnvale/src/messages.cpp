// Word wrapping for every window that shows running text, and the message window's hooks that
// popups and prompts call. The message window itself exists only while a game is shown; until
// then the hooks have nothing to lay out.
#include "dvcurses/messages.h"

#include "dvcurses/windows.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int min_wrap_width = 20;

// ASCII whitespace only: bytes of UTF-8 characters are never spaces, whatever the locale.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Backs a cut up to the start of a UTF-8 character, so no line ends inside one.
size_t character_boundary(const char *text, size_t cut) {
    size_t at = cut;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        at--;
    return at > 0 ? at : cut;
}

size_t next_line_length(const char *text, size_t remaining, size_t width) {
    if (remaining <= width)
        return remaining;
    for (size_t at = width; at >= static_cast<size_t>(min_wrap_width); at--)
        if (is_space(text[at]))
            return at;
    return character_boundary(text, width);
}

void append(char ***lines, int *count, int *room, char *line) {
    if (*count + 1 >= *room) {
        *room *= 2;
        *lines = static_cast<char **>(std::realloc(*lines, sizeof(char *) * static_cast<size_t>(*room)));
        if (!*lines)
            std::abort();
    }
    (*lines)[(*count)++] = line;
    (*lines)[*count] = nullptr;
}

} // namespace

void wrap_text(int width, const char *input, int *output_count, char ***output) {
    size_t w = static_cast<size_t>(width > 0 ? width : 1);
    int room = 2, count = 0;
    char **lines = static_cast<char **>(std::malloc(sizeof(char *) * static_cast<size_t>(room)));
    if (!lines)
        std::abort();
    lines[0] = nullptr;
    const char *p = input ? input : "";
    size_t remaining = std::strlen(p);
    while (remaining > 0) {
        size_t len = next_line_length(p, remaining, w);
        char *line = static_cast<char *>(std::malloc(len + 1));
        if (!line)
            std::abort();
        std::memcpy(line, p, len);
        line[len] = '\0';
        append(&lines, &count, &room, line);
        p += len;
        remaining -= len;
        while (remaining > 0 && is_space(*p))
            p++, remaining--;
    }
    *output_count = count;
    *output = lines;
}

void free_wrap(char **output) {
    if (!output)
        return;
    for (char **line = output; *line; line++)
        std::free(*line);
    std::free(output);
}

// The message window arrives with the game display; these hooks have nothing to do without it.
void draw_messages_prekey(bool) {}
void draw_messages_postkey() {}
void draw_messages_precover() {}
void fresh_message_line() {}
void curses_temp_message(const char *) {}
void curses_clear_temp_messages() {}
