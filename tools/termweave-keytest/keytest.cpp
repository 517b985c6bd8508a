// Reads keys and shows each one's code and name: the tool for checking a terminal by hand.
#include "tw.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

// Logs each key as a line of code and name, and redraws the newest lines under a prompt until q or
// a hang-up. Pressing m turns mouse reporting on or off, and the following redraw sets or clears
// the click binding to match. A click then comes back from getch as this code and is logged like a
// key.
constexpr int click_code = 0x4000;

struct KeyLog {
    std::deque<std::string> lines;
    bool mouse = false;
};

// Every cell is drawn again, so with the mouse on the whole screen carries the click binding.
void draw(const KeyLog &log) {
    if (log.mouse)
        wset_mouse_event(stdscr, MOUSE_LEFT, click_code, KEY_CODE_YES);
    else
        wset_mouse_event(stdscr, MOUSE_LEFT, 0, ERR);
    // Padding to the full width overwrites whatever a longer line left on the row.
    auto row_text = [](const std::string &text) {
        std::string row = text.substr(0, static_cast<std::size_t>(COLS));
        row.resize(static_cast<std::size_t>(COLS), ' ');
        return row;
    };
    mvwaddstr(stdscr, 0, 0, row_text("Press keys; q quits.").c_str());
    std::size_t rows = LINES > 1 ? static_cast<std::size_t>(LINES - 1) : 0;
    // With LINES at 24 there are 23 rows, so 30 logged lines start at index 7 and end at 29.
    std::size_t first = log.lines.size() > rows ? log.lines.size() - rows : 0;
    for (std::size_t r = 0; r < rows; r++) {
        std::size_t i = first + r;
        mvwaddstr(stdscr, static_cast<int>(r + 1), 0,
                  row_text(i < log.lines.size() ? log.lines[i] : "").c_str());
    }
    wmove(stdscr, 0, 0);
    wrefresh(stdscr);
}

} // namespace

int main(int argc, char **argv) {
    initialize_termweave(&argc, argv);
    if (argc > 1) {
        std::fprintf(stderr, "Usage: termweave-keytest [--interface PLUGIN]\n");
        return 1;
    }
    if (!initscr()) {
        std::fprintf(stderr, "cannot open the terminal (TERM=%s)\n",
                     std::getenv("TERM") ? std::getenv("TERM") : "");
        return 1;
    }
    // Raw mode lets ^C, ^Z, ^S and ^Q arrive as keys, and nonl keeps Enter (0x0d) apart from ^J
    // (0x0a).
    raw();
    noecho();
    nonl();
    meta(stdscr, true);
    keypad(stdscr, true);
    termweave_set_title("termweave-keytest");

    KeyLog log;
    draw(log);
    for (;;) {
        int key = getch();
        if (key == ERR)
            continue;
        char line[64];
        std::snprintf(line, sizeof line, "key 0x%04x %s", static_cast<unsigned>(key), friendly_keyname(key));
        log.lines.emplace_back(line);
        if (log.lines.size() > 1000)
            log.lines.pop_front();
        // The screen is closed before returning; status 0 means q, 1 a hang-up.
        if (key == 'q' || key == KEY_HANGUP) {
            endwin();
            return key == 'q' ? 0 : 1;
        }
        if (key == 'm') {
            log.mouse = !log.mouse;
            termweave_enable_mouse(log.mouse);
        }
        draw(log);
    }
}
