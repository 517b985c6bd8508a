// Object menus. They ride on the scrollable window of the menus (layout, frame, scrolling keys,
// scrollbar) and differ in what a line shows, in their keys (typed counts, page and group
// selections) and in their answer: object ids with counts. A key redraws only the page shown, so
// its cost does not grow with the length of the list.
#include "dvcurses/objmenu.h"

#include "durnvale_client.h"
#include "dvcurses/commandqueue.h"
#include "dvcurses/dialog.h"
#include "dvcurses/getline.h"
#include "dvcurses/screentext.h"
#include "dvcurses/settings.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"
#include "menulist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The state is built inside gw->extra by curses_display_objects, so this cast holds only for
// windows created there.
win_objmenu *objmenu_of(gamewin *gw) {
    return reinterpret_cast<win_objmenu *>(gw->extra);
}

bool frames_drawn() {
    return settings.whichframes != FRAME_NONE;
}

// Colour pairs (foreground colour + 1 on the default background) for blessed, uncursed, cursed.
struct buc_colors {
    // 0 stands for no colour of its own. item_attribute subtracts the 1 again before asking for
    // the attribute, so pair 7 becomes colour 6.
    int blessed, uncursed, cursed;
};
// Indexed directly by settings.colorbuc, so the order of the rows must follow the CBUC_ values.
constexpr buc_colors buc_color[CBUC_AMOUNT] = {
    {7, 0, 2}, // CBUC_CYAN_GRAY_RED
    {7, 3, 2}, // CBUC_CYAN_GREEN_RED
    {3, 0, 2}, // CBUC_GREEN_GRAY_RED
    {3, 7, 2}, // CBUC_GREEN_CYAN_RED
    {3, 4, 2}, // CBUC_GREEN_BROWN_RED
    {0, 0, 0}, // CBUC_NO_COLOR
};

// Captions come from the engine or a server: read at most the field, terminated or not.
std::string_view caption_of(const dv_objitem &item) {
    return {item.caption, strnlen(item.caption, BUFSZ)};
}

// Rows with class -1 are drawn like items but left out of page, whole-list and group selection.
// Their own letter can still pick them.
bool is_object(const dv_objitem &item) {
    return item.role == MI_NORMAL && item.oclass != -1;
}

// A 0 means the row has no letter. The cast matters where char is signed: a letter above 0x7f
// would be negative and never equal its key.
bool accel_matches(char accel, int key) {
    return accel != 0 && static_cast<unsigned char>(accel) == key;
}

bool is_accel_key(int key) {
    return key >= 1 && key <= 0xff;
}

// A weight of -1 adds nothing. Row text and width calculation both call this, so the room reserved
// matches what is drawn.
std::string weight_suffix(const dv_objitem &item, bool invweight) {
    if (!invweight || item.weight == -1)
        return "";
    return " {" + std::to_string(item.weight) + "}";
}

// A row stays one line (a click or a letter finds its item by its row): a text too wide ends in
// an ellipsis. What is not UTF-8 shows as '?', so a damaged caption still shows.
void draw_cut_text(WINDOW *win, const std::string &text, int width) {
    draw_text_or_ellipsis(win, text, width, ui_flags.asciiborders);
}

attr_t item_attribute(const dv_objitem &item) {
    attr_t attr = item.worn ? A_BOLD : A_NORMAL;
    int pair = buc_color_pair(settings.colorbuc, item.buc);
    if (pair > 0)
        attr |= curses_color_attr(pair - 1, 0);
    return attr;
}

// In a menu that can be picked from, a click arrives as the row's plain letter and takes the same
// path as typing it. In a list drawn without selection states, it arrives as a key code offset by
// KEY_MOUSE_BINDINGS instead, and only for a-z, A-Z and $. A pick-none menu with states binds
// nothing.
void bind_row_click(WINDOW *win, const dv_objitem &item, const int *selected, int how) {
    if (how != PICK_NONE && selected) {
        if (item.accel)
            wset_mouse_event(win, MOUSE_LEFT, static_cast<unsigned char>(item.accel), OK);
        return;
    }
    unsigned char a = static_cast<unsigned char>(item.accel);
    bool letter = (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || a == '$';
    if (!selected && letter)
        wset_mouse_event(win, MOUSE_LEFT, KEY_MOUSE_BINDINGS + a, KEY_CODE_YES);
}

void draw_objlist_row(WINDOW *win, int row, const dv_objitem &item, const int *selected, int how) {
    int width = getmaxx(win);
    wmove(win, row, 0);
    wattrset(win, A_NORMAL);
    std::string text = objlist_row_text(item, selected, how, settings.invweight);
    attr_t attr = item.role == MI_NORMAL    ? item_attribute(item)
                  : item.role == MI_HEADING ? static_cast<attr_t>(settings.menu_headings)
                                            : A_NORMAL;
    // The click is bound before the text is drawn and cleared after it, so it does not carry over
    // to later rows.
    if (item.role == MI_NORMAL)
        bind_row_click(win, item, selected, how);
    wattron(win, attr);
    draw_cut_text(win, text, width);
    wattroff(win, attr);
    wset_mouse_event(win, MOUSE_LEFT, 0, ERR);
}

// One past the last row shown: with offset 20, 10 rows of height and 25 lines this is 25, not 30.
int page_end(const win_objmenu *o) {
    return std::min(o->s.offset + o->s.innerheight, o->s.linecount);
}

// A state of 0 means not selected, -1 the whole stack, and a positive number that many of it.
void set_states(win_objmenu *o, int first, int end, int (*change)(int state)) {
    for (int i = first; i < end; i++)
        if (is_object(o->items[i]))
            o->selected[i] = change(o->selected[i]);
}

int to_none(int) {
    return 0;
}
int to_all(int) {
    return -1;
}
int toggled(int state) {
    return state == 0 ? -1 : 0;
}

// A count of -1 means nothing typed yet, so the first digit replaces it: 1, 2, 5 gives 1, 12, 125.
// A digit that would pass OBJMENU_MAX_COUNT is ignored and the count so far stays.
void type_digit(win_objmenu *o, int digit) {
    int count = o->selcount < 0 ? digit : o->selcount * 10 + digit;
    if (count <= OBJMENU_MAX_COUNT)
        o->selcount = count;
}

// 125 becomes 12, then 1, then -1 for nothing typed. With nothing typed, -1 / 10 is 0, which ends
// at -1 again.
void untype_digit(win_objmenu *o) {
    o->selcount = o->selcount / 10;
    if (o->selcount <= 0)
        o->selcount = -1;
}

// Each matching row takes the pending count, or is cleared if it already holds exactly that count.
// With nothing typed (-1), rows at 0, -1 and 5 become -1, 0 and -1. The count is used up only if a
// row matched.
bool select_group(win_objmenu *o, int key) {
    bool affected = false;
    for (int i = 0; i < o->s.linecount; i++) {
        if (!is_object(o->items[i]) || !accel_matches(o->items[i].group_accel, key))
            continue;
        o->selected[i] = o->selected[i] != o->selcount ? o->selcount : 0;
        affected = true;
    }
    if (affected)
        o->selcount = -1;
    return affected;
}

// Right-edge menus widen to cover a shown sidebar.
void widen_over_sidebar(win_scrollable *s) {
    if (!ui_flags.sidebarwidth || !sidebar)
        return;
    int wanted = std::min(getmaxx(sidebar) + 2, COLS);
    if (s->width >= wanted)
        return;
    // The columns taken by frame and padding are kept: width 30 with 28 inside, widened to 42,
    // gives 40 inside.
    int allowance = s->width - s->innerwidth;
    s->width = wanted;
    s->innerwidth = std::max(wanted - allowance, 1);
}

bool placed_at_right_edge(bool inventory_view, int hint) {
    return inventory_view || hint == PLHINT_CONTAINER || hint == PLHINT_INVENTORY;
}

} // namespace

// A setting out of range or an unknown state gives 0, and item_attribute then adds no colour.
int buc_color_pair(int colorbuc, int buc) {
    if (colorbuc < 0 || colorbuc >= CBUC_AMOUNT)
        return 0;
    const buc_colors &c = buc_color[colorbuc];
    switch (buc) {
    case B_BLESSED:
        return c.blessed;
    case B_UNCURSED:
        return c.uncursed;
    case B_CURSED:
        return c.cursed;
    default: // B_UNKNOWN, B_DONT_CARE and anything out of range
        return 0;
    }
}

// An item with a letter gets a four-character prefix such as "a + ": '-' for not selected, '+' for
// all, '#' for a count. A heading shows its group key behind the caption, as in " '!'", also four
// characters. objmenu_wanted_width reserves those 4, so change both together.
std::string objlist_row_text(const dv_objitem &item, const int *selected, int how, bool invweight) {
    std::string text;
    if (item.role != MI_NORMAL) {
        text = caption_of(item);
        if (item.group_accel)
            text += std::string(" '") + item.group_accel + "'";
        return text;
    }
    if (item.accel) {
        char mark = '-';
        if (how != PICK_NONE && selected)
            mark = *selected == 0 ? '-' : *selected == -1 ? '+' : '#';
        text = std::string(1, item.accel) + " " + mark + " ";
    }
    text += caption_of(item);
    text += weight_suffix(item, invweight);
    return text;
}

// A negative width must become 0 first, as the cast to size_t would turn it into a huge limit.
size_t objlist_row_cut(const std::string &text, int width) {
    return utf8_cut_length(text.c_str(), static_cast<size_t>(std::max(width, 0)));
}

// A lettered item with a 10-byte caption and weight 40 asks for 10 + 2 + 5 + 4 = 21 columns.
// Captions are measured in bytes, so text outside ASCII may ask for more columns than it fills.
int objmenu_wanted_width(const dv_objitem *items, int count, bool invweight) {
    int widest = 0;
    for (int i = 0; i < count; i++) {
        const dv_objitem &item = items[i];
        int width = static_cast<int>(caption_of(item).size());
        if (item.role == MI_NORMAL)
            width += 2;
        width += static_cast<int>(weight_suffix(item, invweight).size());
        if ((item.role == MI_NORMAL && item.accel) || (item.role == MI_HEADING && item.group_accel))
            width += 4;
        widest = std::max(widest, width);
    }
    return widest;
}

// The shown page is searched first, so if a letter occurs more than once, the visible row wins. A
// match elsewhere is scrolled into view, so the user sees which row changed. Returns -1 if no row
// has the letter.
int find_objmenu_accelerator(win_objmenu *o, int key) {
    if (!is_accel_key(key))
        return -1;
    for (int i = o->s.offset; i < page_end(o); i++)
        if (accel_matches(o->items[i].accel, key))
            return i;
    if (o->s.linecount <= o->s.innerheight)
        return -1;
    for (int i = 0; i < o->s.linecount; i++) {
        if (accel_matches(o->items[i].accel, key)) {
            scroll_onscreen(&o->s, i);
            return i;
        }
    }
    return -1;
}

// The order decides who gets a key: scrolling, fixed keys, digits, item letters, then group keys.
// A row whose letter is taken by an earlier step cannot be reached by typing it. Scrolling keys
// can also end the menu, through o->done.
objmenu_key_result objmenu_handle_key(win_objmenu *o, int key) {
    objmenu_key_result handled{OBJKEY_HANDLED, -1};
    if (scroll_using_key(&o->s, key, &o->done))
        return handled;
    bool any = o->how == PICK_ANY;
    switch (key) {
    case '\033':
    case KEY_ESCAPE:
        // A negative ended_count reaches the callback as the result count: -1 for a cancelled
        // menu, -2 for one ended by KEY_SIGNAL. Selections are then not collected.
        o->ended_count = -1;
        o->done = true;
        return handled;
    case KEY_SIGNAL:
        o->ended_count = -2;
        o->done = true;
        return handled;
    case ':':
        return {OBJKEY_SEARCH, -1};
    case '-':
        // This clears the whole list, whatever the kind of row, while the backslash below clears
        // only objects on the shown page.
        std::fill(o->selected, o->selected + o->s.linecount, 0);
        return handled;
    case '\\':
        set_states(o, o->s.offset, page_end(o), to_none);
        return handled;
    case '.':
    case ',':
    case '@':
    case '~':
        // '.' selects all objects and ',' those on the page; '@' toggles all and '~' those on the
        // page. Unless several may be picked, these keys are swallowed without effect.
        if (any) {
            bool page = key == ',' || key == '~';
            set_states(o, page ? o->s.offset : 0, page ? page_end(o) : o->s.linecount,
                       key == '.' || key == ',' ? to_all : toggled);
        }
        return handled;
    case KEY_BACKSPACE:
        untype_digit(o);
        return handled;
    default:
        break;
    }
    if (key >= '0' && key <= '9') {
        type_digit(o, key - '0');
        return handled;
    }
    int k = find_objmenu_accelerator(o, key);
    // Group keys come into play only when no row owns the letter, and only where several objects
    // may be picked.
    if (k < 0) {
        if (any && is_accel_key(key))
            select_group(o, key);
        return handled;
    }
    // An unselected row takes the typed count, or -1 for all if none was typed; a selected row is
    // cleared whatever the count. So 5 then c selects five of c, and another c clears it.
    o->selected[k] = o->selected[k] == 0 ? o->selcount : 0;
    o->selcount = -1;
    if (o->inventory_view) {
        // The mark just made is taken back, so closing the view later reports no chosen objects.
        // The caller opens the actions for row k.
        o->selected[k] = 0;
        return {OBJKEY_ITEM_ACTIONS, k};
    }
    if (o->how == PICK_ONE)
        o->done = true;
    return handled;
}

// curses_getline hands back the menu as arg. A search cancelled by the server ends the menu like
// KEY_SIGNAL; without a match the page stays where it is.
void objmenu_search_callback(const char *text, void *arg) {
    auto *o = static_cast<win_objmenu *>(arg);
    menu_search_result found =
        search_menu_lines(text, o->s.linecount, [o](int i) { return caption_of(o->items[i]); });
    if (found.server_cancelled) {
        o->ended_count = -2;
        o->done = true;
    } else if (found.line >= 0) {
        scroll_onscreen(&o->s, found.line);
    }
}

// ---- drawing ----

void draw_objlist(WINDOW *win, const dv_objlist *objlist, const int *selected, int how) {
    wattrset(win, A_NORMAL);
    erase_keeping_mouse(win);
    // Drawing stops at the window's height, so passing a list longer than the page costs nothing
    // extra. A negative count draws no rows.
    int rows = std::min(getmaxy(win), std::max(objlist->icount, 0));
    for (int row = 0; row < rows; row++)
        draw_objlist_row(win, row, objlist->items[row], selected ? &selected[row] : nullptr, how);
    wattrset(win, A_NORMAL);
    wnoutrefresh(win);
}

void draw_objmenu_count(WINDOW *win, int count) {
    char text[32];
    std::snprintf(text, sizeof text, "Count: %d", count);
    // Written over the bottom border from column 1 and cut to the width less 2, which leaves both
    // corners intact.
    mvwaddnstr(win, getmaxy(win) - 1, 1, text, std::max(getmaxx(win) - 2, 0));
}

void layout_objmenu(gamewin *gw) {
    win_objmenu *o = objmenu_of(gw);
    // The wanted width has to be set before layout_scrollable, which works out the size. Widening
    // comes last because it adjusts that result.
    o->s.wanted_width = objmenu_wanted_width(o->items, o->s.linecount, settings.invweight);
    layout_scrollable(gw);
    if (o->at_right_edge)
        widen_over_sidebar(&o->s);
}

void draw_objmenu(gamewin *gw) {
    win_objmenu *o = objmenu_of(gw);
    draw_scrollable_frame(gw);
    // The clamp keeps both pointers below within their arrays. With 200 lines and offset 40, the
    // page starts at item 40 and holds 160, of which draw_objlist shows as many as fit.
    int offset = std::clamp(o->s.offset, 0, std::max(o->s.linecount, 0));
    dv_objlist page{o->items + offset, 0, o->s.linecount - offset};
    draw_objlist(gw->win2, &page, o->selected + offset, o->how);
    if (o->selcount > 0 && frames_drawn())
        draw_objmenu_count(gw->win, o->selcount);
    draw_scrollbar(gw->win, &o->s);
    // The outer window is refreshed first, so that the inner one with the rows ends up on top of
    // it.
    wnoutrefresh(gw->win);
    wnoutrefresh(gw->win2);
}

void resize_objmenu(gamewin *gw) {
    layout_objmenu(gw);
    resize_scrollable_inner(gw);
    draw_objmenu(gw);
}

// ---- running an object menu ----

objmenu_placement place_objmenu(int height, int width, bool right_edge, int hint, int lines, int cols,
                                bool game_running) {
    // Right-edge menus start in the top row: 50 columns wide on an 80-column screen gives column
    // 30. A menu wider than the screen starts at column 0.
    if (right_edge)
        return {0, std::max(cols - width, 0)};
    if (hint == PLHINT_ONELINER && game_running)
        return {0, 0};
    return {(lines - height) / 2, (cols - width) / 2};
}

namespace {

// Results keep the order of the list, and a count of -1 is passed on to mean the whole stack.
std::vector<dv_objresult> chosen_objects(const win_objmenu *o) {
    std::vector<dv_objresult> results;
    for (int i = 0; i < o->s.linecount; i++)
        if (o->selected[i] != 0)
            results.push_back({o->items[i].id, o->selected[i]});
    return results;
}

} // namespace

// Takes over objlist and frees it on both paths, so the caller must not use its contents
// afterwards. The callback runs once on either path, with the number of results or a negative
// count for a menu that was ended.
void curses_display_objects(dv_objlist *objlist, const char *title, int how, int placement_hint,
                            void *callbackarg, dv_objmenu_callback callback) {
    bool inventory_view = how == PICK_NONE && title && std::strstr(title, "Inventory");
    if (msgwin)
        cover_message_window();
    // Without a usable screen, or after a hangup, the request is answered as cancelled before any
    // window is created.
    if (isendwin() || COLS < 79 || LINES < 21 || ui_flags.done_hup) {
        dealloc_objmenulist(objlist);
        callback(nullptr, -1, callbackarg);
        return;
    }

    int count = objlist->items ? std::max(objlist->icount, 0) : 0;
    // The menu works on its own copy, since the list is freed before the loop. The window state
    // points into both vectors, so they must not be resized while it runs.
    std::vector<dv_objitem> items(objlist->items, objlist->items + count);
    for (dv_objitem &item : items)
        item.caption[BUFSZ - 1] = '\0';
    std::vector<int> selected(static_cast<size_t>(count), 0);
    dealloc_objmenulist(objlist);
    int old_cursor = dv_curs_set(0);

    gamewin *gw = alloc_gamewin(sizeof(win_objmenu), false);
    auto *o = new (gw->extra) win_objmenu{};
    gw->draw = draw_objmenu;
    gw->resize = resize_objmenu;
    o->s.title = title;
    o->s.linecount = o->s.maxlinecount = count;
    o->items = items.data();
    o->selected = selected.data();
    // The inventory view runs as a pick-one menu, because rows react to clicks only when something
    // can be picked.
    o->how = inventory_view ? PICK_ONE : how;
    o->selcount = -1;
    o->inventory_view = inventory_view;
    o->s.dismissable = inventory_view || how == PICK_ONE ? 1 : 2;
    o->at_right_edge = placed_at_right_edge(inventory_view, placement_hint);

    // Letters are assigned before the layout, as each one widens its row by 4. The inventory view
    // keeps the letters it came with: they name the object in item commands.
    if (how != PICK_NONE && !inventory_view)
        assign_menu_accelerators(o->items, count);
    layout_objmenu(gw);
    objmenu_placement at = place_objmenu(o->s.height, o->s.width, o->at_right_edge, placement_hint, LINES,
                                         COLS, game_is_running != 0);
    initialize_scrollable_windows(gw, at.top, at.left);

    while (!o->done) {
        draw_objmenu(gw);
        int key = dv_wgetch(gw->win, krc_objmenu);
        // A hangup while waiting discards the key and whatever was selected.
        if (ui_flags.done_hup) {
            o->ended_count = -1;
            break;
        }
        objmenu_key_result r = objmenu_handle_key(o, key);
        if (r.outcome == OBJKEY_SEARCH)
            curses_getline("Search:", o, objmenu_search_callback);
        else if (r.outcome == OBJKEY_ITEM_ACTIONS && do_item_actions(&o->items[r.item]))
            break; // the chosen action runs next; the view ends without results
    }

    std::vector<dv_objresult> results;
    int nresults = o->ended_count;
    if (nresults == 0) { // the inventory view never holds a choice
        results = chosen_objects(o);
        nresults = static_cast<int>(results.size());
    }
    // The menu state lives with the window, so ended_count and the choices are read before this.
    // The callback comes last, once the game windows and the cursor are restored.
    delete_gamewin(gw);
    redraw_game_windows();
    dv_curs_set(old_cursor);
    callback(results.data(), nresults, callbackarg);
}

// ---- item actions ----

std::string item_actions_title(const dv_objitem &item, bool invweight) {
    std::string title = std::string(1, item.accel) + " - ";
    title += caption_of(item);
    title += weight_suffix(item, invweight);
    return title.substr(0, utf8_cut_length(title.c_str(), 127));
}

// Returns true only once a command has been queued, which closes the inventory view. With no
// commands on offer, or a cancelled menu, it returns false and the view stays open.
dv_bool do_item_actions(const dv_objitem *item) {
    int count = 0;
    const dv_cmd_desc *commands = dvnet_get_object_commands(&count, item->accel);
    if (!commands || count <= 0)
        return false;
    // The list belongs to the client library and may be reused: keep what the menu needs.
    std::vector<dv_cmd_desc> offered(commands, commands + count);
    dv_menulist ml;
    init_menulist(&ml);
    for (int i = 0; i < count; i++) {
        std::string desc(offered[i].desc, strnlen(offered[i].desc, sizeof offered[i].desc));
        // Identifiers start at 1, so the third command has 3 and is found again as index 3 - 1 =
        // 2.
        add_menu_item(&ml, i + 1, desc.c_str(), static_cast<char>(offered[i].defkey), false);
    }
    std::string title = item_actions_title(*item, settings.invweight);
    // Prefilled as cancelled, so an untouched first entry counts as no choice.
    std::vector<int> chosen(static_cast<size_t>(count) + 1, CURSES_MENU_CANCELLED);
    curses_display_menu(&ml, title.c_str(), PICK_ONE, PLHINT_INVENTORY, chosen.data(), curses_menu_callback);
    int index = chosen[0] - 1;
    if (chosen[0] == CURSES_MENU_CANCELLED || index < 0 || index >= count)
        return false;
    std::string name(offered[index].name, strnlen(offered[index].name, sizeof offered[index].name));
    dv_cmd_arg arg{};
    arg.argtype = ARG_OBJECT;
    // The command finds its object by inventory letter, the same one used to ask for the command
    // list.
    arg.invlet = item->accel;
    set_next_command(name.c_str(), &arg);
    return true;
}
