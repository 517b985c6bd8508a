// Shows a fixed level in the client's real map window, for the screen tests of the map: the map
// drawn through a shipped tile set, then position picking, whose answer is written on the status
// line ("result: HOW X Y"). The status line first tells where the map window starts
// ("map at ROW COL"). The program ends at the next key.
//
//     velmoor-map [--tileset NAME] [--narrow]
//
// --narrow makes the map window 60 columns wide (the squares to the right are not drawn).
#include "dvcurses/hooks.h"
#include "dvcurses/map.h"
#include "dvcurses/messages.h"
#include "dvcurses/options.h"
#include "dvcurses/outchars.h"
#include "dvcurses/settings.h"
#include "dvcurses/startup.h"
#include "dvcurses/status.h"
#include "dvcurses/windows.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int symbol(const curses_symdef *array, int count, const char *name) {
    for (int i = 0; i < count; i++)
        if (!std::strcmp(array[i].symname, name))
            return i;
    std::fprintf(stderr, "velmoor-map: no symbol %s\n", name);
    return 0;
}

int bg(const char *name) {
    return symbol(default_drawing->bgelements, default_drawing->num_bgelements, name);
}

// A room with a door, a corridor, stairs, a fountain, a trap, an object and two monsters; the
// player stands at (10, 5).
void build_level(dv_dbuf_entry (&map)[ROWNO][COLNO]) {
    std::memset(map, 0, sizeof map);
    auto put = [&](int x, int y, const char *name) { map[y][x].bg = static_cast<short>(bg(name)); };
    for (int x = 5; x <= 20; x++) {
        put(x, 2, "hwall");
        put(x, 8, "hwall");
    }
    for (int y = 2; y <= 8; y++) {
        put(5, y, "vwall");
        put(20, y, "vwall");
    }
    put(5, 2, "tlcorn");
    put(20, 2, "trcorn");
    put(5, 8, "blcorn");
    put(20, 8, "brcorn");
    for (int y = 3; y <= 7; y++)
        for (int x = 6; x <= 19; x++) {
            put(x, y, "room");
            map[y][x].branding = 0x20; // lit
        }
    put(20, 5, "ndoor");
    for (int x = 21; x <= 30; x++)
        put(x, 5, "corr");
    put(8, 4, "upstair");
    put(18, 7, "dnstair");
    put(15, 3, "fountain");
    put(60, 12, "upstair");
    put(78, 20, "fountain"); // the last square
    const curses_drawing_info *d = default_drawing;
    map[6][13].trap = static_cast<short>(symbol(d->traps, d->num_traps, "magic portal") + 1);
    map[4][16].obj = 1;
    map[5][10].mon = static_cast<short>(symbol(d->monsters, d->num_monsters, "human") + 1);
    map[5][14].mon = static_cast<short>(symbol(d->monsters, d->num_monsters, "jackal") + 1);
    map[3][7].mon = static_cast<short>(symbol(d->monsters, d->num_monsters, "newt") + 1);
}

dv_direction driver_key_to_dir(int key, int *range) {
    static const char keys[] = "hykulnjb";
    static const dv_direction dirs[] = {DIR_W, DIR_NW, DIR_N, DIR_NE, DIR_E, DIR_SE, DIR_S, DIR_SW};
    for (int i = 0; keys[i]; i++) {
        if (key == keys[i])
            return dirs[i];
        if (key == keys[i] - 'a' + 'A') {
            if (range)
                *range = 8;
            return dirs[i];
        }
    }
    switch (key) {
    case KEY_LEFT:
        return DIR_W;
    case KEY_RIGHT:
        return DIR_E;
    case KEY_UP:
        return DIR_N;
    case KEY_DOWN:
        return DIR_S;
    case '<':
        return DIR_UP;
    case '>':
        return DIR_DOWN;
    default:
        return DIR_NONE;
    }
}

void status_line(const std::string &text) {
    if (!statuswin)
        return;
    werase(statuswin);
    mvwaddstr(statuswin, 0, 0, text.c_str());
    wnoutrefresh(statuswin);
}

} // namespace

int main(int argc, char **argv) {
    install_hooks_without_hints();
    initialize_termweave(&argc, argv);
    init_options();
    bool narrow = false;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--tileset") && i + 1 < argc) {
            dv_optvalue v;
            v.s = argv[++i];
            curses_set_option("tileset", v);
        } else if (!std::strcmp(argv[i], "--narrow")) {
            narrow = true;
        }
    }
    std::vector<std::string> paths = init_game_paths(argv[0]);
    init_curses_ui(paths[DATAPREFIX].c_str());
    settings.mouse = true;
    options_screen_opened();
    init_displaychars();
    ui_hooks.key_to_dir = driver_key_to_dir;
    create_game_windows();
    if (narrow)
        wresize(mapwin, getmaxy(mapwin), 60);
    std::strcpy(player.rolename, "Valkyrie");
    std::strcpy(player.gendername, "female");
    std::strcpy(player.racename, "human");
    player.x = 10;
    player.y = 5;

    static dv_dbuf_entry level[ROWNO][COLNO];
    build_level(level);
    status_line("map at " + std::to_string(getbegy(mapwin)) + " " + std::to_string(getbegx(mapwin)));
    curses_update_screen(level, player.x, player.y);
    dv_getpos_result r = curses_getpos(-1, -1, false, "a place");
    status_line("result: " + std::to_string(r.howclosed) + " " + std::to_string(r.x) + " " +
                std::to_string(r.y));
    int key = dv_wgetch(mapwin, krc_notification);
    destroy_game_windows();
    exit_curses_ui();
    free_displaychars();
    free_options();
    return key == KEY_ESCAPE && ui_flags.done_hup ? 1 : 0;
}
