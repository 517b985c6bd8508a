// The bare ncurses program the client is measured against: it paints screens captured from the
// client, cell by cell with their attributes, one refresh per key, so its bytes are what plain
// ncurses needs for the same change.
//
// Usage: bench-play-bare FRAME...   (frame 0 at start, then the next frame for every key read)
// A frame is "cursor X Y VISIBLE" then one line a row with SGR sequences, as tmux captures them.
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct pen {
    attr_t attrs = A_NORMAL;
    short fg = -1, bg = -1;
};

short pair_for(short fg, short bg) {
    static std::map<std::pair<short, short>, short> pairs;
    auto key = std::make_pair(fg, bg);
    auto it = pairs.find(key);
    if (it != pairs.end())
        return it->second;
    short number = static_cast<short>(pairs.size() + 1);
    if (number >= COLOR_PAIRS)
        return 0;
    init_pair(number, fg, bg);
    pairs[key] = number;
    return number;
}

void apply_sgr(const std::string &params, pen &p) {
    std::vector<int> n;
    size_t at = 0;
    while (at <= params.size()) {
        size_t end = params.find(';', at);
        if (end == std::string::npos)
            end = params.size();
        n.push_back(end > at ? std::atoi(params.c_str() + at) : 0);
        at = end + 1;
    }
    for (size_t i = 0; i < n.size(); i++) {
        int v = n[i];
        if (v == 0)
            p = pen{};
        else if (v == 1)
            p.attrs |= A_BOLD;
        else if (v == 2)
            p.attrs |= A_DIM;
        else if (v == 4)
            p.attrs |= A_UNDERLINE;
        else if (v == 5)
            p.attrs |= A_BLINK;
        else if (v == 7)
            p.attrs |= A_REVERSE;
        else if (v == 22)
            p.attrs &= ~(A_BOLD | A_DIM);
        else if (v == 24)
            p.attrs &= ~A_UNDERLINE;
        else if (v == 27)
            p.attrs &= ~A_REVERSE;
        else if (v >= 30 && v <= 37)
            p.fg = static_cast<short>(v - 30);
        else if (v >= 90 && v <= 97)
            p.fg = static_cast<short>(v - 90 + 8);
        else if (v == 39)
            p.fg = -1;
        else if (v >= 40 && v <= 47)
            p.bg = static_cast<short>(v - 40);
        else if (v >= 100 && v <= 107)
            p.bg = static_cast<short>(v - 100 + 8);
        else if (v == 49)
            p.bg = -1;
        else if ((v == 38 || v == 48) && i + 2 < n.size() && n[i + 1] == 5) {
            (v == 38 ? p.fg : p.bg) = static_cast<short>(n[i + 2]);
            i += 2;
        }
    }
}

void paint_row(int y, const std::string &line) {
    pen p;
    std::mbstate_t state{};
    int x = 0;
    for (size_t i = 0; i < line.size() && x < COLS;) {
        if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
            size_t end = line.find_first_of("m", i + 2);
            if (end == std::string::npos)
                break;
            apply_sgr(line.substr(i + 2, end - i - 2), p);
            i = end + 1;
            continue;
        }
        wchar_t wc = L' ';
        size_t used = std::mbrtowc(&wc, line.c_str() + i, line.size() - i, &state);
        if (used == 0 || used > line.size() - i) {
            state = std::mbstate_t{};
            used = 1;
            wc = L'?';
        }
        i += used;
        wchar_t text[2] = {wc, L'\0'};
        cchar_t cell;
        setcchar(&cell, text, p.attrs, pair_for(p.fg, p.bg), nullptr);
        mvadd_wch(y, x, &cell);
        int width = wcwidth(wc);
        x += width > 0 ? width : 1;
    }
    cchar_t blank;
    setcchar(&blank, L" ", A_NORMAL, 0, nullptr);
    for (; x < COLS; x++)
        mvadd_wch(y, x, &blank);
}

// Frames are read before the first key, so the timing holds only the painting.
std::vector<std::string> read_frames(int count, char **paths) {
    std::vector<std::string> frames;
    for (int i = 0; i < count; i++) {
        std::ifstream in(paths[i], std::ios::binary);
        frames.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return frames;
}

void paint(const std::string &frame) {
    std::istringstream in(frame);
    std::string line;
    int cx = 0, cy = 0, visible = 1;
    if (std::getline(in, line))
        std::sscanf(line.c_str(), "cursor %d %d %d", &cx, &cy, &visible);
    for (int y = 0; y < LINES; y++) {
        if (!std::getline(in, line))
            line.clear();
        paint_row(y, line);
    }
    curs_set(visible ? 1 : 0);
    move(cy, cx);
    refresh();
}

} // namespace

int main(int argc, char **argv) {
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    start_color();
    use_default_colors();
    std::vector<std::string> frames = read_frames(argc - 1, argv + 1);
    size_t next = 0;
    if (!frames.empty())
        paint(frames[next++]);
    char keys[4096];
    while (next < frames.size() && read(STDIN_FILENO, keys, sizeof keys) > 0)
        paint(frames[next++]);
    char rest;
    while (read(STDIN_FILENO, &rest, 1) > 0) {
    } // stay until the driver ends the run
    endwin();
    return 0;
}
