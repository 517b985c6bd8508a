// The option model: the client's option table with its defaults and limits, the engine's list as
// last fetched outside a game, and curses_set_option, the one way any option changes. Screen
// effects wait for the screen: an option set while reading the files at start-up only records
// its value, and options_screen_opened() carries the rest out once there is a screen.
#include "dvcurses/options.h"

#include <cstdlib>
#include <cstring>

#include "durnvale_client.h"
#include "dvcurses/color.h"
#include "dvcurses/map.h"
#include "dvcurses/messages.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"
#include "tw.h"

// Outside a game curses_get_dv_opts hands out this very pointer, not a copy, so a caller must give
// it back through curses_free_dv_opts and not free it directly.
dv_option_desc *dv_options;

// There is no null at the end, so code that indexes this with a number from a file or a server has
// to check the range 0 to 4 first.
const char *const bucnames[] = {"unknown", "blessed", "uncursed", "cursed", "all"};

namespace {

// The number in each pair is the value that is stored, not a position in the list: the default 512
// in the client table selects "inverse", the second entry.
dv_listitem menu_headings_list[] = {{0, "none"}, {512, "inverse"}, {1024, "bold"}, {256, "underline"}};
dv_listitem palette_list[] = {
    {PALETTE_NONE, "terminal default"},
    {PALETTE_DEFAULT, "termweave default"},
    {PALETTE_SATURATED, "saturated bold"},
    {PALETTE_TERTIARY, "tertiary colors"},
    {PALETTE_EQUILUM, "equiluminous"},
    {PALETTE_DKPASTELS, "dark pastels"},
    {PALETTE_TTERMINAL, "typical X11 terminal"},
    {PALETTE_LCONSOLE, "Linux console"},
    {PALETTE_REDMOND, "Windows console"},
    {PALETTE_ALT1, "alternative 1"},
    {PALETTE_ALT2, "alternative 2"},
    {PALETTE_ALT3, "alternative 3"},
};
dv_listitem animation_list[] = {{0, "instant"}, {1, "interruptible"}, {2, "everything"}, {3, "slow"}};
dv_listitem colorbuc_list[] = {{0, "cyan/gray/red"},  {1, "cyan/green/red"},  {2, "green/gray/red"},
                               {3, "green/cyan/red"}, {4, "green/brown/red"}, {5, "no colors"}};
// Listed out of numeric order, which is harmless because the number counts and not the place: the
// default 1 is "controls", the first entry.
dv_listitem extrawin_list[] = {{1, "controls"}, {0, "disabled"}};
dv_listitem menupaging_list[] = {{0, "by lines"}, {1, "by pages"}};
dv_listitem msgcolor_list[] = {{0, "full"}, {1, "gray"}, {2, "white"}};
dv_listitem msgfading_list[] = {{0, "fade"}, {1, "blank"}, {2, "leave unchanged"}};
dv_listitem optstyle_list[] = {{0, "description only"}, {1, "name only"}, {2, "name + description"}};
dv_listitem networkmotd_list[] = {{0, "on"}, {1, "off"}, {2, "ask"}};
dv_listitem autoable_boolean_list[] = {{0, "never"}, {1, "always"}, {2, "auto"}};
dv_listitem msg_window_list[] = {{0, "single"}, {1, "combination"}, {2, "full"}, {3, "reverse"}};
dv_listitem frame_list[] = {{0, "screen and menus"}, {1, "menus only"}, {2, "nowhere"}};

// Takes the array by reference so that its length comes from the type; adding an entry to a list
// needs no count changed elsewhere. The result points at the list itself, which therefore has to
// live as long as the option table.
template <size_t N> dv_enum_option choices(dv_listitem (&list)[N]) {
    return {list, static_cast<int>(N)};
}

// One row of the client option table: what init_options turns into a dv_option_desc.
struct client_option {
    const char *name, *group, *helptxt;
    int type;
    int default_number; // bool, int and enum defaults
    // Null for a string option that starts without any text, as "comment" does.
    const char *default_text;
    dv_enum_option e;
    int min, max; // ints; the longest value for strings
};

constexpr int BOOL = OPTTYPE_BOOL, INT = OPTTYPE_INT, ENUM = OPTTYPE_ENUM, STRING = OPTTYPE_STRING;
const char *const TERM = "Terminal and Rendering", *const CMDS = "Commands and Confirmations",
                  *const LAYOUT = "Screen Layout", *const ONLINE = "Online and Tournaments",
                  *const MAP = "Map Display", *const MSGS = "Messages and Menus",
                  *const ENDGAME = "Endgame Sequence";

// A new row is not enough by itself: a boolean also needs an entry in boolopt_map, and an int,
// enum or string needs a place in apply_client_option. Without it, setting the option returns
// false. The keymap row carries no value and is refused by store_checked.
const client_option client_table[] = {
    {"alt_is_esc", TERM, "interpret Alt-letter as ESC letter", BOOL, 0, nullptr, {}, 0, 0},
    {"animation", CMDS, "which commands to run slowly", ENUM, 2, nullptr, choices(animation_list), 0, 0},
    {"border", LAYOUT, "what to draw borders around", ENUM, 0, nullptr, choices(frame_list), 0, 0},
    {"classic_status", LAYOUT, "use classic Durnvale layout for status lines", BOOL, 0, nullptr, {}, 0, 0},
    {"colorbuc", LAYOUT, "blessed/uncursed/cursed colors in inventory", ENUM, 0, nullptr,
     choices(colorbuc_list), 0, 0},
    {"comment",
     ONLINE,
     "no game effect, used to prove your ID in tournaments",
     STRING,
     0,
     nullptr,
     {},
     0,
     256},
    {"darkgray", TERM, "try to show 'black' as dark gray instead of dark blue", BOOL, 1, nullptr, {}, 0, 0},
    {"draw_branch", MAP, "use different renderings for different branches", BOOL, 1, nullptr, {}, 0, 0},
    {"draw_detected", MAP, "mark detected monsters", BOOL, 0, nullptr, {}, 0, 0},
    {"draw_piles", MAP, "mark object piles", BOOL, 1, nullptr, {}, 0, 0},
    {"draw_rock", MAP, "make the walls of corridors visible", BOOL, 0, nullptr, {}, 0, 0},
    {"draw_stepped", MAP, "mark squares you have walked on", BOOL, 1, nullptr, {}, 0, 0},
    {"draw_tame", MAP, "mark tame and peaceful monsters", BOOL, 1, nullptr, {}, 0, 0},
    {"draw_terrain", MAP, "mark concealed traps and stairs", BOOL, 1, nullptr, {}, 0, 0},
    {"extmenu", CMDS, "use a menu for selecting extended commands (#)", BOOL, 0, nullptr, {}, 0, 0},
    {"extrawin", LAYOUT, "what to display on the extra window", ENUM, 1, nullptr, choices(extrawin_list), 0,
     0},
    {"invweight", MSGS, "show item weights in the inventory", BOOL, 1, nullptr, {}, 0, 0},
    {"keymap", CMDS, "alter the key to command mapping", OPTTYPE_KEYMAP, 0, nullptr, {}, 0, 0},
    {"menu_headings", MSGS, "display style for menu headings", ENUM, 512, nullptr,
     choices(menu_headings_list), 0, 0},
    {"mouse", TERM, "accept mouse input (where supported)", BOOL, 0, nullptr, {}, 0, 0},
    {"menupaging", MSGS, "scrolling behaviour of menus", ENUM, 0, nullptr, choices(menupaging_list), 0, 0},
    {"msgcolor", LAYOUT, "color messages depending on context", ENUM, 0, nullptr, choices(msgcolor_list), 0,
     0},
    {"msgfading", LAYOUT, "how to display old messages", ENUM, 0, nullptr, choices(msgfading_list), 0, 0},
    {"msgheight", LAYOUT, "message window height", INT, 8, nullptr, {}, 1, 40},
    {"msghistory", MSGS, "number of messages lines viewable via prevmsg", INT, 256, nullptr, {}, 20, 20000},
    {"msg_window", MSGS, "behaviour of the 'previous message' command", ENUM, 2, nullptr,
     choices(msg_window_list), 0, 0},
    {"networkmotd", ONLINE, "get tips and announcements from the Internet", ENUM, 2, nullptr,
     choices(networkmotd_list), 0, 0},
    {"optstyle", MSGS, "option menu display style", ENUM, 2, nullptr, choices(optstyle_list), 0, 0},
    {"palette", TERM, "color palette used for text", ENUM, 0, nullptr, choices(palette_list), 0, 0},
    {"prompt_inline", MSGS, "place prompts in the message window", BOOL, 0, nullptr, {}, 0, 0},
    {"scores_own", ENDGAME, "show all your own scores in the list", BOOL, 0, nullptr, {}, 0, 0},
    {"scores_top", ENDGAME, "how many top scores to show", INT, 3, nullptr, {}, 0, 10000},
    {"scores_around", ENDGAME, "the number of scores shown around your score", INT, 2, nullptr, {}, 0, 100},
    {"show_ac", LAYOUT, "show armor value as AC instead of Def", BOOL, 0, nullptr, {}, 0, 0},
    {"show_uncursed", MSGS, "always show uncursed status", BOOL, 1, nullptr, {}, 0, 0},
    {"sidebar", LAYOUT, "when to draw the inventory sidebar", ENUM, 2, nullptr,
     choices(autoable_boolean_list), 0, 0},
    {"status3", LAYOUT, "3 line status display", BOOL, 1, nullptr, {}, 0, 0},
    {"tileset", TERM, "text or graphics for map drawing", STRING, 0, "textunicode", {}, 0, 256},
};
constexpr size_t CLIENT_OPTIONS = sizeof client_table / sizeof client_table[0];

// Starts from all zero bytes, so whatever the type does not use is zero or null, and a type
// without a case, such as the keymap, ends up with an empty value. Strings are allocated anew on
// each call, so the values of an earlier table have to be released before their entries are
// overwritten.
dv_option_desc from_table(const client_option &row) {
    dv_option_desc o;
    std::memset(&o, 0, sizeof o);
    o.name = row.name;
    o.group = row.group;
    o.helptxt = row.helptxt;
    o.birth_option = dv_birth_ingame;
    o.type = static_cast<dv_opttype>(row.type);
    switch (row.type) {
    case OPTTYPE_BOOL:
        o.value.b = static_cast<dv_bool>(row.default_number);
        break;
    case OPTTYPE_INT:
        o.value.i = row.default_number;
        o.i.min = row.min;
        o.i.max = row.max;
        break;
    case OPTTYPE_ENUM:
        o.value.e = row.default_number;
        o.e = row.e;
        break;
    case OPTTYPE_STRING:
        // A heap copy even for a literal default, because release_client_values passes this
        // pointer to free.
        o.value.s = row.default_text ? strdup(row.default_text) : nullptr;
        o.s.maxlen = row.max;
        break;
    }
    return o;
}

// Walks to the entry with a null name. Before the first init_options the array is all zero, so the
// walk ends at once. The pointers are nulled after freeing, which lets free_options and
// init_options both call this in any order.
void release_client_values() {
    for (dv_option_desc *o = curses_options; o->name; o++)
        if (o->type == OPTTYPE_STRING) {
            std::free(o->value.s);
            o->value.s = nullptr;
        }
    // The setting has its own copy of the text, made in apply_client_option, so it is freed apart
    // from the option's value.
    std::free(settings.tileset);
    settings.tileset = nullptr;
}

bool screen_open() {
    return ui_flags.initialized;
}

// Does nothing at start-up, when options are applied before any window exists; the new value is
// already in settings by the time this is called.
void rebuild_if_open() {
    if (screen_open())
        rebuild_ui();
}

bool is_one_of(const char *name, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (!std::strcmp(name, n))
            return true;
    return false;
}

// Finds the field of settings that belongs to the name and writes through the pointer, so most
// booleans need no code of their own. Those named below also have to change what is already on the
// screen.
bool apply_boolean(const char *name, dv_bool value) {
    dv_bool *mirror = dvlib_find_boolopt(boolopt_map, name);
    if (!mirror) {
        curses_impossible("missing boolean option");
        return false;
    }
    *mirror = value;
    if (is_one_of(name, {"status3", "classic_status", "show_ac", "show_uncursed"}))
        rebuild_if_open();
    else if (!std::strcmp(name, "darkgray") && screen_open()) {
        // The color is changed first, and the map is then drawn again with it. Before the screen
        // opens both are skipped, and options_screen_opened makes the color change.
        set_darkgray();
        redraw_map();
    } else if (!std::strcmp(name, "mouse") && screen_open())
        termweave_enable_mouse(value);
    return true;
}

// What a stored client option does to `settings` and the screen; false for an option of the
// table that has no effect here.
bool apply_client_option(const dv_option_desc &o) {
    const char *name = o.name;
    dv_optvalue v = o.value;
    if (o.type == OPTTYPE_BOOL)
        return apply_boolean(name, v.b);
    // the fields that take the value as it is, and whether the layout depends on them
    struct plain_field {
        // The setters capture nothing, so they convert to plain function pointers; this lets each
        // row cast the number to the type of its own field.
        const char *name;
        void (*set)(int value);
        bool rebuild;
    } const fields[] = {
        {"border", [](int v) { settings.whichframes = static_cast<dv_frame>(v); }, true},
        {"menu_headings", [](int v) { settings.menu_headings = v; }, false},
        {"animation", [](int v) { settings.animation = static_cast<dv_animation>(v); }, false},
        {"sidebar", [](int v) { settings.sidebar = static_cast<autoable_boolean>(v); }, true},
        {"scores_top", [](int v) { settings.end_top = v; }, false},
        {"scores_around", [](int v) { settings.end_around = v; }, false},
        {"colorbuc", [](int v) { settings.colorbuc = v; }, true},
        {"extrawin", [](int v) { settings.extrawin = static_cast<dv_extrawin>(v); }, true},
        {"networkmotd", [](int v) { settings.show_motd = static_cast<dv_motd_setting>(v); }, false},
        {"menupaging", [](int v) { settings.menupaging = static_cast<dv_menupaging>(v); }, false},
        {"msgcolor", [](int v) { settings.msgcolor = static_cast<dv_msgcolor>(v); }, false},
        {"msgfading", [](int v) { settings.msgfading = static_cast<dv_msgfading>(v); }, false},
        {"msg_window", [](int v) { settings.msg_window = static_cast<prevmsg_style>(v); }, false},
        {"optstyle", [](int v) { settings.optstyle = v; }, false},
        {"msgheight", [](int v) { settings.msgheight = v; }, true},
    };
    for (const plain_field &f : fields)
        if (!std::strcmp(name, f.name)) {
            // Enum options are read through v.i as well, which relies on the value's e and i
            // members sharing the same storage as ints.
            f.set(v.i);
            if (f.rebuild)
                rebuild_if_open();
            return true;
        }
    // Nothing in settings mirrors this one, as the stored text is all there is; returning true
    // reports the change as accepted.
    if (!std::strcmp(name, "comment"))
        return true;
    if (!std::strcmp(name, "tileset")) {
        // Replaces the copy in settings, which is separate from the option's own string; sharing
        // one pointer would make release_client_values free it twice.
        std::free(settings.tileset);
        settings.tileset = strdup(v.s);
        rebuild_if_open();
        return true;
    }
    if (!std::strcmp(name, "palette")) {
        settings.palette = static_cast<dv_palette>(v.e);
        // With no screen yet, only the setting is recorded and options_screen_opened sets up the
        // colors later. On an open screen the palette comes first, then the old contents are
        // wiped, then the windows are rebuilt in the new colors.
        if (screen_open()) {
            setup_palette();
            clear();
            refresh();
            rebuild_ui();
        }
        return true;
    }
    if (!std::strcmp(name, "msghistory")) {
        settings.msghistory = v.i;
        // Not tied to an open screen, so this also runs during init_options, first with the
        // default of 256 and again if the interface file sets another number.
        discard_message_history(v.i);
        return true;
    }
    // Reached by an option that is neither a boolean nor named in the field table or the branches
    // above.
    return false;
}

// The check comes before the copy, so a refused value leaves the old one in place. The type is
// compared as an int because OPTTYPE_KEYMAP belongs to a different enumeration from the engine's
// option types.
bool store_checked(dv_option_desc *o, dv_optvalue value) {
    if (static_cast<int>(o->type) == OPTTYPE_KEYMAP || !dvlib_option_value_ok(o, value))
        return false;
    // When init_options applies the defaults, value is the option's own value, so for a string the
    // source and the destination can be the same pointer.
    dvlib_copy_option_value(o, value);
    return true;
}

} // namespace

// One entry more than the table has rows; its null name is what ends the loops over this array.
dv_option_desc curses_options[CLIENT_OPTIONS + 1];

// Ties a boolean option to the field it controls. The two names often differ, as with draw_rock
// and visible_rock, so search for the field named here when looking for an option's effect. The
// null pair marks the end.
const dvlib_boolopt_map boolopt_map[] = {
    {"alt_is_esc", &settings.alt_is_esc},
    {"classic_status", &settings.classic_status},
    {"draw_branch", &settings.dungeoncolor},
    {"draw_detected", &settings.use_inverse},
    {"draw_piles", &settings.hilite_obj_piles},
    {"draw_rock", &settings.visible_rock},
    {"draw_stepped", &settings.floorcolor},
    {"draw_tame", &settings.hilite_pet},
    {"draw_terrain", &settings.bgbranding},
    {"darkgray", &settings.darkgray},
    {"extmenu", &settings.extmenu},
    {"invweight", &settings.invweight},
    {"mouse", &settings.mouse},
    {"prompt_inline", &settings.prompt_inline},
    {"scores_own", &settings.end_own},
    {"show_ac", &settings.show_ac},
    {"show_uncursed", &settings.show_uncursed},
    {"status3", &settings.status3},
    {nullptr, nullptr},
};

// The order matters: old strings are released before their entries are overwritten, defaults reach
// settings next, and the file comes last so that it wins. With "msghistory=500" in the file,
// settings.msghistory is first 256 and then 500.
void init_options() {
    release_client_values();
    for (size_t i = 0; i < CLIENT_OPTIONS; i++)
        curses_options[i] = from_table(client_table[i]);
    std::memset(&curses_options[CLIENT_OPTIONS], 0, sizeof curses_options[CLIENT_OPTIONS]);
    // Storing a default in the table does not touch settings; sending it through curses_set_option
    // does. The keymap entry is refused here, and that result is ignored.
    for (dv_option_desc *o = curses_options; o->name; o++)
        curses_set_option(o->name, o->value);
    read_ui_config();
}

// The client's table is searched first, so an engine option of the same name would not be reached.
// Other names go to the running game, or to dv_options when there is none.
dv_bool curses_set_option(const char *name, dv_optvalue value) {
    if (!name)
        return false;
    dv_option_desc *o = dvlib_find_option(curses_options, name);
    if (!o) {
        // During a game the change goes to the engine alone; dv_options keeps the values it had.
        if (game_is_running)
            return dvnet_set_option(name, value);
        // kept for the next game, which gets a copy of the whole list
        dv_option_desc *engine = dvlib_find_option(dv_options, name);
        // An unknown name gives a null entry and so false, before store_checked could use it.
        return engine && store_checked(engine, value);
    }
    if (!store_checked(o, value))
        return false;
    // Done for any client option, related to the map or not, and before its effects, so that a
    // redraw they cause already finds the map marked.
    mark_mapwin_for_full_refresh();
    // Passes the stored option and not the caller's value, since apply_client_option reads what
    // store_checked has just put there.
    return apply_client_option(*o);
}

// Catches up on what apply_boolean and apply_client_option skip while the screen is closed.
// Another option that acts directly on the terminal needs its call here too, or a value from the
// file would have no effect until it is set again.
void options_screen_opened() {
    setup_palette();
    set_darkgray();
    termweave_enable_mouse(settings.mouse);
}

// In a game the caller gets a freshly fetched list to release; outside one it gets the shared
// list. Either can be null. Pair each call with curses_free_dv_opts before game_is_running
// changes, because that flag decides there how the list is treated.
dv_option_desc *curses_get_dv_opts() {
    return game_is_running ? dvnet_get_options() : dv_options;
}

void curses_free_dv_opts(dv_option_desc *list) {
    if (game_is_running) {
        // The test of list lets a null pass without a report when dv_options is null as well.
        if (list == dv_options && list) {
            curses_impossible("Freeing non-game options during a game!");
            return;
        }
        dvlib_free_optlist(list);
        return;
    }
    // The shared list stays alive for the next caller; read_dv_config and free_options are where
    // it is released.
    if (list == dv_options)
        return;
    // A list other than the shared one is not expected here, but it is still freed after the
    // report, so it does not leak.
    curses_impossible("Freeing game options outside a game!");
    dvlib_free_optlist(list);
}

void free_options() {
    release_client_values();
    dvlib_free_optlist(dv_options);
    // Cleared so that a later read_dv_config, which frees the previous list, does not free this
    // one a second time.
    dv_options = nullptr;
}
