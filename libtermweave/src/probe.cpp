// What the terminal can show: the questions asked once at start-up and the answers' meaning.
#include "graphics.h"

#include <cstring>

namespace termweave::detail {

namespace {

constexpr char esc = '\x1b';

// The numbers of a parameter list "1;2;3".
std::vector<int> numbers(std::string_view text) {
    std::vector<int> out;
    int value = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
            if (value > 1000000)
                value = 1000000;
        } else if (c == ';') {
            out.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    out.push_back(any ? value : 0);
    return out;
}

// A string sequence (APC or DCS) from its introducer to the string terminator.
// Longer than any answer asked for: the bytes are keys after all (Alt-P, Alt-_).
constexpr std::size_t longest_string_answer = 1024;

std::size_t string_sequence_length(std::span<const unsigned char> b) {
    for (std::size_t i = 2; i + 1 < b.size() && i < longest_string_answer; i++)
        if (b[i] == esc && b[i + 1] == '\\')
            return i + 2;
    return b.size() < longest_string_answer ? answer_incomplete : 0;
}

void take_string_answer(std::string_view body, char introducer, ProbeAnswers &a) {
    if (introducer == '_') { // APC G ... ; message
        if (body.empty() || body[0] != 'G')
            return;
        auto semicolon = body.find(';');
        if (semicolon != std::string_view::npos && body.substr(semicolon + 1).starts_with("OK"))
            a.kitty_graphics = true;
    } else if (body.starts_with(">|")) { // DCS > | version
        a.version = std::string(body.substr(2));
    }
}

void take_csi_answer(std::string_view params, char final, ProbeAnswers &a) {
    if (final == 'c' && params.starts_with("?")) {
        std::vector<int> attrs = numbers(params.substr(1));
        for (std::size_t i = 1; i < attrs.size(); i++)
            if (attrs[i] == 4)
                a.sixel = true;
        a.complete = true;
    } else if (final == 'S' && params.starts_with("?")) { // ? item ; status ; value
        std::vector<int> v = numbers(params.substr(1));
        if (v.size() >= 3 && v[0] == 1 && v[1] == 0)
            a.colour_registers = v[2];
    } else if (final == 't') {
        std::vector<int> v = numbers(params);
        if (v.size() < 3)
            return;
        if (v[0] == 6)
            a.cell = {v[2], v[1]};
        else if (v[0] == 4)
            a.area_height = v[1], a.area_width = v[2];
        else if (v[0] == 8)
            a.rows = v[1], a.cols = v[2];
    }
}

// A CSI answer: parameters, then a final byte; npos when unfinished, 0 when it is no answer.
std::size_t csi_answer_length(std::span<const unsigned char> b) {
    std::size_t i = 2;
    while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3f)
        i++;
    if (i >= b.size())
        return answer_incomplete;
    const bool is_private = b.size() > 2 && b[2] == '?';
    const unsigned char final = b[i];
    if ((is_private && (final == 'c' || final == 'S')) || (!is_private && final == 't'))
        return i + 1;
    return 0;
}

} // namespace

std::string probe_query() {
    return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\" // a one-pixel image, only asked about
           "\x1b[>q"                                    // the terminal's name and version
           "\x1b[?1;1;0S"                               // the number of sixel colour registers
           + size_query() + "\x1b[c";
}

std::string size_query() {
    return "\x1b[16t\x1b[14t\x1b[18t";
}

ProbeAnswers parse_probe_answers(std::string_view bytes) {
    ProbeAnswers a;
    auto span = std::span(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    std::size_t i = 0;
    while (i < span.size()) {
        std::size_t n = terminal_answer_length(span.subspan(i));
        if (n == answer_incomplete)
            break;
        if (n == 0) {
            i++;
            continue;
        }
        std::string_view seq = bytes.substr(i, n);
        if (seq[1] == '[')
            take_csi_answer(seq.substr(2, n - 3), seq[n - 1], a);
        else
            take_string_answer(seq.substr(2, n - 4), seq[1], a);
        i += n;
    }
    return a;
}

CellSize answered_cell_size(const ProbeAnswers &a) {
    if (a.cell.known())
        return a.cell;
    if (a.area_width > 0 && a.area_height > 0 && a.rows > 0 && a.cols > 0)
        return {a.area_width / a.cols, a.area_height / a.rows};
    return {};
}

bool graphics_possible(const ProbeEnvironment &env) {
    if (!env.output_is_terminal)
        return false;
    if (env.tmux && *env.tmux)
        return false;
    if (env.term && (std::strncmp(env.term, "screen", 6) == 0 || std::strncmp(env.term, "tmux", 4) == 0))
        return false;
    return env.term && *env.term && std::strcmp(env.term, "dumb") != 0;
}

TileBackend choose_backend(const ProbeAnswers &a) {
    // A multiplexer that passed the questions on still says who it is.
    if (!a.complete || !answered_cell_size(a).known() || a.version.starts_with("tmux") ||
        a.version.starts_with("screen"))
        return TileBackend::text;
    if (a.kitty_graphics)
        return TileBackend::kitty;
    if (a.sixel)
        return TileBackend::sixel;
    return TileBackend::text;
}

std::size_t terminal_answer_length(std::span<const unsigned char> b) {
    if (b.empty() || b[0] != esc)
        return 0;
    if (b.size() < 2)
        return answer_incomplete;
    if (b[1] == '_' || b[1] == 'P')
        return string_sequence_length(b);
    if (b[1] == '[') {
        if (b.size() < 3)
            return answer_incomplete;
        // Keys never start with '?'; window reports start with a digit, like some keys, so only
        // their final byte tells.
        return csi_answer_length(b);
    }
    return 0;
}

} // namespace termweave::detail
