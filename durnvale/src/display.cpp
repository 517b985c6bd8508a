// The engine's small display callbacks.
#include "dvcurses/display.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dvcurses/windows.h"

void curses_pause(dv_pause_reason) {
    doupdate();
}

void curses_delay_output() {}

void curses_display_buffer(const char *, dv_bool) {}

void curses_raw_print(const char *str) {
    // Leaving curses mode first puts the text on the ordinary terminal instead of into the drawn
    // screen, and refresh brings the screen back. When curses mode is already suspended, isendwin
    // makes both steps drop out and it stays suspended.
    bool screen_open = ui_flags.initialized && basewin && !isendwin();
    if (screen_open)
        endwin();
    std::fputs(str, stderr);
    if (!std::strchr(str, '\n'))
        std::fputc('\n', stderr);
    if (screen_open)
        refresh();
}

void curses_format(const char *formatstring, int, int, void *res, dv_getlin_callback callback) {
    callback(formatstring, res);
}

void curses_load_progress(int) {}

void curses_server_cancel() {
    termweave_signal_getch();
}
