// Reads keys through the client's key reader and shows what it answers, for the screen tests of
// dv_wgetch: "key 0x...." for each key returned, "nested 0x...." for each key it handed to the
// command dispatch instead. 'q' ends.
//
//     velmoor-keys [--alt-esc] [--game] [--watch] [--windows] [--zero-time] CONTEXT
//
// --game: a game is running; --watch: it is being watched; --windows: the game windows exist
// (a hang-up then ends the client); --zero-time: a zero-time command runs until the key 'z'.
// SIGUSR1 is a cancel from the server. CONTEXT is a keyreq_context number.
#include "datadir.h"
#include "dvcurses/display.h"
#include "dvcurses/hooks.h"
#include "dvcurses/main.h"
#include "dvcurses/options.h"
#include "dvcurses/windows.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

std::deque<std::string> log_lines;

void show(const char *what, int key) {
    char line[64];
    std::snprintf(line, sizeof line, "%s 0x%04x", what, static_cast<unsigned>(key));
    log_lines.push_back(line);
    while (log_lines.size() > 10)
        log_lines.pop_front();
    werase(basewin);
    mvwaddstr(basewin, 0, 0, "Reading keys; q quits.");
    int row = 1;
    for (const std::string &l : log_lines)
        mvwaddstr(basewin, row++, 0, l.c_str());
    wnoutrefresh(basewin);
}

void nested(int key) {
    show("nested", key);
}

void server_cancel(int) {
    curses_server_cancel();
}

} // namespace

int main(int argc, char **argv) {
    install_hooks_without_hints();
    bool alt_esc = false, windows = false;
    int context = krc_get_command;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--alt-esc"))
            alt_esc = true;
        else if (!std::strcmp(argv[i], "--game"))
            game_is_running = true;
        else if (!std::strcmp(argv[i], "--watch"))
            ui_flags.current_followmode = FM_WATCH;
        else if (!std::strcmp(argv[i], "--windows"))
            windows = true;
        else if (!std::strcmp(argv[i], "--zero-time"))
            ui_flags.in_zero_time_command = true;
        else
            context = std::atoi(argv[i]);
    }
    init_options();
    init_curses_ui((velmoor_data_dir() + "/").c_str());
    options_screen_opened();
    dv_optvalue on;
    on.b = alt_esc;
    curses_set_option("alt_is_esc", on);
    ui_hooks.handle_nested_key = nested;
    if (windows)
        create_game_windows();
    std::signal(SIGUSR1, server_cancel);
    show("ready", 0);
    for (;;) {
        int key = dv_wgetch(basewin, static_cast<keyreq_context>(context));
        if (key == 'q')
            break;
        if (key == 'z')
            ui_flags.in_zero_time_command = false;
        show("key", key);
    }
    if (windows)
        destroy_game_windows();
    exit_curses_ui();
    return 0;
}
