// Word wrapping for every window with running text: messages, notices, questions and menus.
#include "dvcurses/screentext.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int MIN_WRAP_WIDTH = 20;

bool is_wrap_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The length in bytes of the next wrapped line of text (which holds no newline).
std::size_t wrap_line_length(std::string_view text, int width) {
    int cols = 0;
    std::size_t at = 0, space = std::string::npos;
    while (at < text.size()) {
        screen_char c = char_at(text, at);
        if (is_wrap_space(text[at]) && cols >= MIN_WRAP_WIDTH && cols <= width)
            space = at;
        if (cols + c.width > width)
            break;
        cols += c.width;
        at = c.end;
    }
    if (at >= text.size())
        return text.size();
    if (space != std::string::npos)
        return space;
    return at > 0 ? at : char_at(text, 0).end;
}

} // namespace

void wrap_text(int width, const char *input, int *output_count, char ***output) {
    int w = std::max(width, 1);
    std::string text = clean_screen_text(input ? input : "");
    std::vector<std::string> lines;
    std::string_view rest(text);
    while (!rest.empty()) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        std::size_t len = wrap_line_length(line, w);
        lines.emplace_back(line.substr(0, len));
        rest.remove_prefix(len);
        if (len < line.size()) {
            while (!rest.empty() && rest[0] != '\n' && is_wrap_space(rest[0]))
                rest.remove_prefix(1);
            if (!rest.empty() && rest[0] == '\n')
                rest.remove_prefix(1); // the break already ended the line
        } else if (!rest.empty()) {
            rest.remove_prefix(1); // the newline
        }
    }
    auto **out = static_cast<char **>(std::malloc(sizeof(char *) * (lines.size() + 1)));
    if (!out)
        std::abort();
    for (std::size_t i = 0; i < lines.size(); i++) {
        out[i] = static_cast<char *>(std::malloc(lines[i].size() + 1));
        if (!out[i])
            std::abort();
        std::memcpy(out[i], lines[i].c_str(), lines[i].size() + 1);
    }
    out[lines.size()] = nullptr;
    *output_count = static_cast<int>(lines.size());
    *output = out;
}

void free_wrap(char **output) {
    if (!output)
        return;
    for (char **line = output; *line; line++)
        std::free(*line);
    std::free(output);
}
