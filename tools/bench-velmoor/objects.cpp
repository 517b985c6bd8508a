// Object lists on the client's real screen code, for scripts/bench-objmenu to count the bytes a
// turn and a key cost with a short and a long pack:
//
//     velmoor-objects COUNT
//
// The game windows are laid out for the terminal and the sidebar shows COUNT carried things and
// three on the floor. 't' is a turn (the engine sends both lists again, one line changed), 'o' opens an
// object menu of the COUNT things, 'q' ends.
#include <cstdio>

#include "dvcurses/hooks.h"
#include "dvcurses/messages.h"
#include "dvcurses/objmenu.h"
#include "dvcurses/options.h"
#include "dvcurses/sidebar.h"
#include "dvcurses/status.h"
#include "dvcurses/windows.h"
#include "menulist.h"

#include <cstdlib>

namespace {

dv_objlist things(int count, int first_id, bool carried) {
    dv_objlist ol;
    init_objmenulist(&ol);
    for (int i = 0; i < count; i++) {
        dv_objitem *item = add_objitem(&ol);
        std::snprintf(item->caption, sizeof item->caption, "thing %03d of the pack", i + 1);
        item->id = first_id + i;
        item->role = MI_NORMAL;
        item->count = 1;
        item->oclass = 2;
        item->weight = 10;
        item->buc = B_UNCURSED;
        item->accel = carried ? "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[i % 52] : 0;
    }
    return ol;
}

// Each turn the pack weighs one more and the first thing reads differently, as after a pick-up.
int turns;

void turn(int count) {
    dv_objlist inv = things(count, 1, true), floor = things(3, 10000, false);
    std::snprintf(inv.items[0].caption, sizeof inv.items[0].caption, "thing 001 after turn %d", turns);
    player.wt = 10 * count + turns++;
    curses_list_items(&inv, true);
    curses_list_items(&floor, false);
}

void ignore_objects(const dv_objresult *, int, void *) {}

} // namespace

int main(int argc, char **argv) {
    install_hooks_without_hints();
    int count = argc > 1 ? std::atoi(argv[1]) : 10;
    init_options();
    init_curses_ui("");
    options_screen_opened();
    ui_flags.ingame = true;
    create_game_windows();
    player.wtcap = 1000;
    player.invslots = count;
    turn(count);
    redraw_game_windows();
    for (int key; (key = dv_wgetch(mapwin, krc_get_command)) != 'q';) {
        if (key == 't') {
            turn(count);
        } else if (key == 'o') {
            dv_objlist ol = things(count, 1, true);
            curses_display_objects(&ol, "Pick up what?", PICK_ANY, PLHINT_ANYWHERE, nullptr, ignore_objects);
        }
    }
    destroy_game_windows();
    exit_curses_ui();
    return 0;
}
