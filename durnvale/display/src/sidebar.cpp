// The inventory sidebar. The lists are stored whenever the engine sends them, also while no
// sidebar is shown, so a sidebar that appears after a resize has them at once. Drawing looks only
// at the entries that are shown: a turn costs the same with a long pack as with a short one.
#include "dvcurses/sidebar.h"

#include "dvcurses/messages.h"
#include "dvcurses/objmenu.h"
#include "dvcurses/screentext.h"
#include "dvcurses/status.h"
#include "dvcurses/windows.h"
#include "menulist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

WINDOW *invwin, *objwin;
int inventory_normals, floor_normals;

int count_normals(const dv_objitem *items, int count) {
    int n = 0;
    for (int i = 0; i < count; i++)
        n += items[i].role == MI_NORMAL;
    return n;
}

void delete_subwindow(WINDOW **win) {
    if (*win)
        delwin(*win);
    *win = nullptr;
}

// A line of the sidebar's own text, cut visibly at its edge.
void draw_sidebar_text(int row, const char *text, attr_t attr) {
    wmove(sidebar, row, 0);
    wattron(sidebar, attr);
    draw_text_or_ellipsis(sidebar, text, getmaxx(sidebar), ui_flags.asciiborders);
    wattroff(sidebar, attr);
}

// One list under its heading in rows [top, top + rows): the entries in a sub-window, then the
// note of what is hidden on the part's last row.
void draw_sidebar_part(int top, int rows, const char *heading, const dv_objlist &list, int normals,
                       WINDOW **subwin) {
    draw_sidebar_text(top, heading, A_UNDERLINE);
    sidebar_part part = fit_sidebar_part(rows - 1, list, normals);
    if (part.shown > 0) { // never a sub-window without a row
        *subwin = derwin(sidebar, part.shown, getmaxx(sidebar), top + 1, 0);
        if (*subwin) {
            dv_objlist shown{list.items, 0, part.shown};
            draw_objlist(*subwin, &shown, nullptr, PICK_NONE);
        }
    }
    if (part.omitted >= 0) {
        char note[48];
        std::snprintf(note, sizeof note, "(%d more omitted)", part.omitted);
        draw_sidebar_text(top + rows - 1, note, A_NORMAL);
    }
}

void store_list(dv_objlist *stored, int *normals, const dv_objlist *given) {
    dealloc_objmenulist(stored);
    *normals = 0;
    int count = given && given->items ? given->icount : 0;
    if (count <= 0)
        return;
    stored->items = static_cast<dv_objitem *>(std::malloc(sizeof(dv_objitem) * static_cast<size_t>(count)));
    if (!stored->items)
        std::abort();
    std::memcpy(stored->items, given->items, sizeof(dv_objitem) * static_cast<size_t>(count));
    for (int i = 0; i < count; i++)
        stored->items[i].caption[BUFSZ - 1] = '\0';
    stored->size = stored->icount = count;
    *normals = count_normals(stored->items, count);
}

} // namespace

std::string inventory_heading(int weight, int capacity, int slots, int width) {
    char full[96], weight_only[64];
    std::snprintf(full, sizeof full, "Inventory: %d/%dwt (%d/52 slots)", weight, capacity, slots);
    if (text_columns(full) <= width)
        return full;
    // Narrow, the weight is worth more than the slots.
    std::snprintf(weight_only, sizeof weight_only, "Inventory: %d/%dwt", weight, capacity);
    return weight_only;
}

sidebar_shares share_sidebar(int h, int invcount, int floorcount) {
    if (h <= 0)
        return {0, 0, -1};
    if (floorcount <= 0)
        return {h, 0, -1};
    if (invcount <= 0)
        return {0, h, -1};
    int f = std::min((h - 1) / 2, floorcount + 1);
    if (floorcount >= f) {
        int i = std::min(h / 2, invcount + 1);
        if ((h + 1) / 2 > i)
            f = std::min(h - i - 1, floorcount + 1);
    }
    int n = std::max(h - f - 1, 0);
    return {n, h - n - 1, n};
}

sidebar_part fit_sidebar_part(int entry_rows, const dv_objlist &list, int normal_count) {
    int count = std::max(list.icount, 0);
    if (entry_rows <= 0)
        return {0, -1};
    if (count <= entry_rows)
        return {count, -1};
    int shown = entry_rows - 1;
    return {shown, normal_count - count_normals(list.items, shown)};
}

void curses_list_items(dv_objlist *objlist, dv_bool invent) {
    if (invent)
        store_list(&inventory, &inventory_normals, objlist);
    else
        store_list(&flooritems, &floor_normals, objlist);
    if (objlist)
        dealloc_objmenulist(objlist);
    draw_sidebar();
}

void draw_sidebar() {
    if (!ui_flags.sidebarwidth || !sidebar)
        return;
    cleanup_sidebar(false);
    werase(sidebar);
    int h = std::min(LINES - (ui_flags.draw_outer_frame_lines ? 2 : 0), getmaxy(sidebar));
    sidebar_shares shares = share_sidebar(h, inventory.icount, flooritems.icount);
    if (shares.divider_row >= 0)
        dv_mvwhline(sidebar, shares.divider_row, 0, getmaxx(sidebar));
    if (shares.inventory_rows > 0) {
        std::string heading = inventory_heading(player.wt, player.wtcap, player.invslots, getmaxx(sidebar));
        draw_sidebar_part(0, shares.inventory_rows, heading.c_str(), inventory, inventory_normals, &invwin);
        if (inventory.icount == 0 && shares.inventory_rows > 1)
            draw_sidebar_text(1, "Not carrying anything", A_NORMAL);
    }
    if (shares.floor_rows > 0)
        draw_sidebar_part(h - shares.floor_rows, shares.floor_rows, "Things that are here:", flooritems,
                          floor_normals, &objwin);
    wnoutrefresh(sidebar);
}

void item_actions_from_sidebar(char accel) {
    for (int i = 0; i < inventory.icount; i++) {
        if (accel && inventory.items[i].accel == accel) {
            dv_objitem item = inventory.items[i]; // the lists may change while the menu is open
            do_item_actions(&item);
            return;
        }
    }
}

void cleanup_sidebar(bool dealloc) {
    delete_subwindow(&invwin);
    delete_subwindow(&objwin);
    if (!dealloc)
        return;
    dealloc_objmenulist(&inventory);
    dealloc_objmenulist(&flooritems);
    inventory_normals = floor_normals = 0;
}
