// A fixed screen drawn with the library's output operations, for the screen tests to read back.
#include "tw.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    initialize_termweave(&argc, argv);
    if (!initscr()) {
        std::fprintf(stderr, "cannot open the terminal (TERM=%s)\n",
                     std::getenv("TERM") ? std::getenv("TERM") : "");
        return 1;
    }
    start_color();
    init_pair(1, COLOR_RED, COLOR_BLACK);
    init_pair(2, COLOR_GREEN, COLOR_BLUE);

    // The window's current attributes apply to whatever is added after they change, so each string
    // below shows the state left by the attribute calls before it.
    mvwaddstr(stdscr, 0, 0, "plain");
    wattron(stdscr, A_BOLD);
    mvwaddstr(stdscr, 1, 0, "bold");
    wattroff(stdscr, A_BOLD);
    wattron(stdscr, A_UNDERLINE);
    mvwaddstr(stdscr, 2, 0, "under");
    // wattrset replaces the whole attribute set where wattron adds to it, so the underline turned
    // on above ends here without a wattroff.
    wattrset(stdscr, A_REVERSE);
    mvwaddstr(stdscr, 3, 0, "rev");
    wattrset(stdscr, COLOR_PAIR(1));
    mvwaddstr(stdscr, 4, 0, "red");
    wattrset(stdscr, A_BOLD | COLOR_PAIR(2));
    mvwprintw(stdscr, 5, 0, "%s", "boldgreen");
    wattroff(stdscr, A_BOLD); // the pair stays
    waddstr(stdscr, "green");
    wattrset(stdscr, A_NORMAL);
    // The bold travels with this one character and not with the window, so the 'y' that follows is
    // drawn plain.
    mvwaddch(stdscr, 6, 0, 'x' | A_BOLD);
    waddch(stdscr, 'y');
    mvwaddstr(stdscr, 7, 0, "UTF-8: \xc3\xbcn\xc3\xaf");
    mvwaddwstr(stdscr, 8, 0, L"wide: h\u00e9llo \u2192 w\u00f6rld");
    // The limit counts wide characters, not bytes: "cut here" is exactly 8, and the rest must not
    // appear.
    mvwaddnwstr(stdscr, 9, 0, L"cut here: nothing more", 8);
    // Sixteen greys in steps of 16, from 0 for entry 0 to 240 for entry 15, which still fits in a
    // byte.
    unsigned char palette[16][3] = {};
    for (int i = 0; i < 16; i++)
        palette[i][0] = palette[i][1] = palette[i][2] = static_cast<unsigned char>(i * 16);
    bool palette_set = termweave_set_palette16(palette);
    mvwprintw(stdscr, 11, 0, "palette: %s; %d colours, %d pairs, %dx%d", palette_set ? "set" : "fixed",
              COLORS, COLOR_PAIRS, COLS, LINES);
    // Byte limits that fall inside a character, wide limits, and a subwindow's own origin.
    mvwaddnstr(stdscr, 16, 0,
               "ab\xc3\xa9"
               "cd",
               3);
    wmove(stdscr, 17, 0);
    waddwnstr(stdscr, L"wide cut", 4);
    // derwin takes its position relative to the parent, so column 1 of this window is column 5 of
    // row 18 on stdscr.
    WINDOW *sub = derwin(stdscr, 1, 10, 18, 4);
    mvwaddstr(sub, 0, 1, "sub");
    cchar_t cell;
    setcchar(&cell, L"\u2605", A_BOLD, 1, nullptr);
    mvwadd_wch(stdscr, 10, 0, &cell);
    wrefresh(stdscr);

    // Drawn and refreshed after stdscr, so the box ends up on top, on rows 12 to 15 and columns 2
    // to 13.
    WINDOW *popup = newwin(4, 12, 12, 2);
    box(popup, 0, 0);
    mvwaddstr(popup, 1, 1, "in a box");
    mvwhline_set(popup, 2, 1, WACS_HLINE, 10);
    wrefresh(popup);

    int key;
    // The screen is held until 'q' arrives. A hangup ends the loop too, since no 'q' can come from
    // a terminal that is gone.
    while ((key = getch()) != 'q' && key != KEY_HANGUP) {
    }
    delwin(popup);
    delwin(sub);
    endwin();
    return 0;
}
