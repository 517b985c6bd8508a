// The map window. The engine sends the whole map every turn; only squares whose record differs
// from what was last drawn are drawn again, so an ordinary turn writes a handful of cells. Every
// index a square carries comes from the engine or a server and is checked before it is used: a
// layer with a bad index is left out.
#include "dvcurses/map.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dvcurses/brandings.h"
#include "dvcurses/dialog.h"
#include "dvcurses/extrawin.h"
#include "dvcurses/messages.h"
#include "dvcurses/outchars.h"
#include "dvcurses/settings.h"
#include "dvcurses/status.h"
#include "tilesequence.h"

map_picture map_state{{}, {}, true};
// Column and row steps, indexed by dv_direction; rows grow downwards, so index 1 is one left and
// one up. The last three entries are zero in both tables, and curses_getpos uses that to pass over
// directions that do not move the cursor.
const int mxdir[11] = {-1, -1, 0, 1, 1, 1, 0, -1, 0, 0, 0};
const int mydir[11] = {0, -1, -1, -1, 0, 1, 1, 1, 0, 0, 0};

namespace {

// Shown under graphical tiles, for an interface that cannot draw them.
const char cannot_render_text[] = "Your selected interface cannot render this tileset.";
const char select_tileset_text[] = "Select a different tileset with the 'tileset' option.";

const char pick_chars[] = " \r\n.,;:";
// Runs parallel to pick_chars: ',' is at index 4 and gives DVCR_CONTINUE, ':' at index 6 gives
// DVCR_MOREINFO. A character added to one list needs its answer at the same place in the other.
const dv_client_response pick_vals[] = {DVCR_ACCEPTED, DVCR_ACCEPTED,          DVCR_ACCEPTED, DVCR_ACCEPTED,
                                        DVCR_CONTINUE, DVCR_MOREINFO_CONTINUE, DVCR_MOREINFO};

// Kept between calls of get_map_key: how many interruptible waits came in a row, and where the
// player stood at the last one.
int consecutive, last_x, last_y;

int read_map_key(keyreq_context context, int timeout_ms) {
    wtimeout(mapwin, timeout_ms);
    return dv_wgetch(mapwin, context);
}

long long steady_now_ms() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so a deadline worked out from it
    // stays right.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool on_map(int x, int y) {
    return x >= 0 && x < COLNO && y >= 0 && y < ROWNO;
}

// Has to compare each field that affects the look of a square. A field left out would let a change
// in it go undrawn until the next full refresh.
bool same_square(const dv_dbuf_entry &a, const dv_dbuf_entry &b) {
    return a.effect == b.effect && a.bg == b.bg && a.trap == b.trap && a.obj == b.obj &&
           a.obj_mn == b.obj_mn && a.mon == b.mon && a.monflags == b.monflags && a.branding == b.branding &&
           a.invis == b.invis && a.visible == b.visible;
}

// The character of the error texts that falls on (y, x), or 0.
uint32_t error_text_char(int y, int x) {
    const char *text = y == 9 ? cannot_render_text : y == 11 ? select_tileset_text : nullptr;
    if (!text)
        return 0;
    int len = static_cast<int>(std::strlen(text));
    // Centres the text on the map's width. The cells just before and after it are blanked, which
    // sets the text off from the map characters around it.
    int start = (COLNO - len) / 2;
    if (x == start - 1 || x == start + len)
        return ' ';
    if (x >= start && x < start + len)
        return static_cast<unsigned char>(text[x - start]);
    return 0;
}

void set_square_mouse_codes(int y, int x) {
    // The square's number in reading order is added to the first code of the range, and
    // decode_map_mouse_code takes it apart again. The middle and right buttons share a range, so
    // they cannot be told apart later. The codes apply to cells written afterwards, so this comes
    // before the square is printed.
    int p = y * COLNO + x;
    wset_mouse_event(mapwin, MOUSE_LEFT, MAP_CLICK_FIRST + p, KEY_CODE_YES);
    wset_mouse_event(mapwin, MOUSE_MIDDLE, MAP_OTHER_CLICK_FIRST + p, KEY_CODE_YES);
    wset_mouse_event(mapwin, MOUSE_RIGHT, MAP_OTHER_CLICK_FIRST + p, KEY_CODE_YES);
    wset_mouse_event(mapwin, MOUSE_HOVER, MAP_HOVER_FIRST + p, KEY_CODE_YES);
}

void stop_mouse_codes() {
    for (int button : {MOUSE_LEFT, MOUSE_MIDDLE, MOUSE_RIGHT, MOUSE_HOVER})
        wset_mouse_event(mapwin, button, 0, ERR);
}

void draw_effect(WINDOW *win, const curses_drawing_info &d, int effect, unsigned long long subs) {
    if (effect == 0)
        return;
    // The upper 16 bits hold the kind and the lower 16 the number plus one. A lower part of 6
    // means number 5, which for a zap is type 5 / 4 = 1; a lower part of 0 means no effect and is
    // dropped.
    unsigned kind = static_cast<unsigned>(effect) >> 16;
    int id = (effect & 0xffff) - 1;
    if (id < 0)
        return;
    switch (kind) {
    case E_SWALLOW:
        print_tile(win, &d.swallowsyms[id & 7], subs);
        break;
    case E_EXPLOSION:
        // Each explosion type owns nine tiles in a row, so number 20 belongs to type 2 and needs
        // at least three types. Checking the type bounds the index into the tile list as well. A
        // negative tile number is drawn as 0.
        if (id / 9 < d.num_expltypes)
            print_tile_number(win, std::max(d.expl_tilenos[id], 0), subs);
        break;
    case E_ZAP:
        if (id / 4 < d.num_zaptypes)
            print_tile_number(win, std::max(d.zap_tilenos[id], 0), subs);
        break;
    case E_MISC:
        if (id < d.num_effects)
            print_tile(win, &d.effects[id], subs);
        break;
    default:
        break;
    }
}

dv_getpos_result finish_getpos(dv_client_response how, int x, int y) {
    set_map_hover(-1, -1);
    // The hints may have been written over the status window while the position was chosen, so the
    // status is put back on each way out.
    curses_update_status(nullptr);
    return {how, static_cast<short>(x), static_cast<short>(y)};
}

void show_cursor_at(coord c) {
    wmove(mapwin, c.y, c.x);
    wnoutrefresh(mapwin);
    set_map_hover(c.x, c.y);
}

// The next square after c in reading order whose background is a feature drawn with key,
// wrapping around and ending with c itself. c.x becomes -1 when no feature is drawn with key.
bool find_feature(int key, coord &c) {
    const curses_drawing_info *d = default_drawing;
    if (!d) {
        c.x = -1;
        return false;
    }
    // Several backgrounds can share one character, so the matching ones are marked first and the
    // walk over the map needs a single lookup per square.
    std::vector<bool> wanted(static_cast<std::size_t>(d->num_bgelements), false);
    bool any = false;
    for (int i = std::max(d->bg_feature_offset, 0); i < d->num_bgelements; i++)
        if (d->bgelements[i].ch == key)
            wanted[static_cast<std::size_t>(i)] = any = true;
    if (!any) {
        c.x = -1;
        return false;
    }
    int from = c.y * COLNO + c.x;
    // Starting at 1 and ending at MAP_SQUARES tries the current square last, so pressing the key
    // again moves on to the next match.
    for (int k = 1; k <= MAP_SQUARES; k++) {
        int p = (from + k) % MAP_SQUARES;
        int bg = display_buffer[p / COLNO][p % COLNO].bg;
        if (bg >= 0 && bg < d->num_bgelements && wanted[static_cast<std::size_t>(bg)]) {
            c = {p % COLNO, p / COLNO};
            return true;
        }
    }
    // c is left as it was, which tells the caller that the feature exists but is not on this map;
    // a c.x of -1 means the key names no feature.
    return false;
}

} // namespace

map_key_source map_keys = {read_map_key, steady_now_ms};

map_mouse_event decode_map_mouse_code(int key) {
    if (key < MAP_CLICK_FIRST || key >= MAP_HOVER_FIRST + MAP_SQUARES)
        return {MAP_MOUSE_NONE, -1, -1};
    map_mouse_kind kind = key < MAP_OTHER_CLICK_FIRST ? MAP_MOUSE_CLICK
                          : key < MAP_HOVER_FIRST     ? MAP_MOUSE_OTHER_CLICK
                                                      : MAP_MOUSE_HOVER;
    // One remainder serves all three ranges, which requires them to start whole multiples of
    // MAP_SQUARES apart. MAP_HOVER_FIRST + COLNO + 3 comes out as a hover at column 3 of row 1.
    int p = (key - MAP_CLICK_FIRST) % MAP_SQUARES;
    return {kind, p % COLNO, p / COLNO};
}

// ---- drawing ----

void redraw_map() {
    draw_map(player.x, player.y);
}

void mark_mapwin_for_full_refresh() {
    fully_refresh_display_buffer = true;
}

void begin_map_drawing() {
    // Substitutions are not part of the records that same_square compares, so a change in them has
    // to force all squares to be drawn. This must happen before the first square is tested.
    if (refresh_player_substitutions())
        mark_mapwin_for_full_refresh();
}

bool map_square_needs_drawing(int y, int x) {
    return fully_refresh_display_buffer || !same_square(display_buffer[y][x], onscreen_display_buffer[y][x]);
}

void draw_square_layers(WINDOW *win, dv_dbuf_entry *dbe, unsigned long long subs) {
    const curses_drawing_info *d = default_drawing;
    if (!d)
        return;
    // An object with one of these flags is drawn as the monster it was made from. A living monster
    // on the same square has them removed, or it would be drawn as remains too.
    constexpr unsigned long long remains = SUB_CORPSE | SUB_STATUE | SUB_FIGURINE;
    // Layers are drawn from the bottom up, so moving a call changes what covers what. Except for
    // the background, layer numbers start at 1 and 0 means nothing there.
    print_background_tile(win, dbe);
    print_low_priority_brandings(win, dbe);
    if (dbe->trap > 0 && dbe->trap <= d->num_traps)
        print_tile(win, &d->traps[dbe->trap - 1], subs);
    if (dbe->obj > 0 && dbe->obj <= d->num_objects) {
        if ((subs & remains) && dbe->obj_mn > 0 && dbe->obj_mn <= d->num_monsters)
            print_tile(win, &d->monsters[dbe->obj_mn - 1], subs);
        else
            print_tile(win, &d->objects[dbe->obj - 1], subs);
    }
    if (dbe->invis)
        print_tile(win, &d->invis[0], subs);
    if (dbe->mon > 0 && dbe->mon <= d->num_monsters) {
        print_tile(win, &d->monsters[dbe->mon - 1], subs & ~remains);
    } else if (dbe->mon > d->num_monsters && (dbe->monflags & MONFLAG_WARNING)) {
        // Numbers above the monster count stand for warnings when the flag is set: with 300
        // monsters, 302 is warning 302 - 1 - 300 = 1.
        int warning = dbe->mon - 1 - d->num_monsters;
        if (warning < d->num_warnings)
            print_tile(win, &d->warnings[warning], subs);
    }
    print_high_priority_brandings(win, dbe);
    draw_effect(win, *d, dbe->effect, subs);
}

void draw_map(int, int) {
    if (!mapwin)
        return;
    begin_map_drawing();
    // Drawing moves the cursor, so its place is saved here and restored after the last square.
    int cy, cx;
    getyx(mapwin, cy, cx);
    int rows = std::min(getmaxy(mapwin), ROWNO), cols = std::min(getmaxx(mapwin), COLNO);
    for (int y = 0; y < rows; y++) {
        for (int x = 0; x < cols; x++) {
            if (!map_square_needs_drawing(y, x))
                continue;
            dv_dbuf_entry *dbe = &display_buffer[y][x];
            unsigned long long subs = dbe_substitution(dbe);
            onscreen_display_buffer[y][x] = *dbe;
            wmove(mapwin, y, x);
            init_cchar(0);
            // Replaces the low 21 bits, which hold the character, and leaves the colours and
            // attributes above them as they are.
            if (uint32_t c = error_text_char(y, x))
                curcchar = (curcchar & ~0x1FFFFFu) | c;
            set_square_mouse_codes(y, x);
            draw_square_layers(mapwin, dbe, subs);
            print_cchar(mapwin);
        }
    }
    stop_mouse_codes();
    fully_refresh_display_buffer = false;
    wmove(mapwin, cy, cx);
    wnoutrefresh(mapwin);
}

void curses_update_screen(dv_dbuf_entry dbuf[ROWNO][COLNO], int ux, int uy) {
    std::memcpy(display_buffer, dbuf, sizeof display_buffer);
    // The buffer is copied first, so a description looked up after this point is made from the new
    // map.
    note_map_changed();
    draw_map(ux, uy);
    // A negative column means there is no player position to show, and the cursor is hidden.
    if (ux >= 0) {
        wmove(mapwin, uy, ux);
        dv_curs_set(1);
    } else {
        dv_curs_set(0);
    }
    wnoutrefresh(mapwin);
}

// ---- keys ----

int get_map_key(bool place_cursor, bool report_clicks, keyreq_context context) {
    int timeout = -1;
    if (context == krc_interrupt_long_action) {
        consecutive++;
        draw_messages_prekey(true);
        // The wait shrinks while interruptible waits follow each other: 550 / 11 gives 50 ms for
        // the first and 550 / 20 gives 27 ms for the tenth, so long actions speed up.
        timeout = (settings.animation == ANIM_SLOW ? 4000 : 550) / (consecutive + 10);
    } else {
        consecutive = 0;
    }
    if (place_cursor && player.x != 0) {
        wmove(mapwin, player.y, player.x);
        dv_curs_set(1);
    }
    // Movement starts the count afresh for the next call; the timeout of this one is already
    // fixed.
    if (player.x != last_x || player.y != last_y)
        consecutive = 0;
    last_x = player.x;
    last_y = player.y;

    // One deadline for the whole call: keys that are read again do not start the wait anew.
    long long deadline = timeout >= 0 ? map_keys.now_ms() + timeout : 0;
    int key;
    for (;;) {
        // Time already spent is taken off, stopping at 0, because a negative wait would block
        // until a key arrives.
        int wait = timeout >= 0 ? static_cast<int>(std::max(deadline - map_keys.now_ms(), 0LL)) : -1;
        key = map_keys.read_key(context, wait);
        if (key == KEY_UNHOVER || key >= MAP_HOVER_FIRST)
            continue;
        if (is_map_click_code(key) && !report_clicks)
            continue;
        if (key == ERR && timeout < 0) {
            // A read that was to wait for a key failed: the terminal is gone.
            hang_up();
            key = KEY_ESCAPE;
            break;
        }
        draw_map(player.x, player.y);
        // ERR is passed on only for an interruptible wait, where it means that the time ran out
        // without a key.
        if (key != ERR || context == krc_interrupt_long_action)
            break;
    }
    // Other readers of this window expect to block, so the timeout must not outlive the call.
    wtimeout(mapwin, -1);
    return key;
}

// Orders squares by their distance from the player, nearest first. Squared distances sort the same
// way as real ones and need no root: 3 across and 4 down gives 25.
int compare_coord_dist(const void *p1, const void *p2) {
    const auto *a = static_cast<const coord *>(p1);
    const auto *b = static_cast<const coord *>(p2);
    auto dist = [](const coord *c) {
        long dx = player.x - c->x, dy = player.y - c->y;
        return dx * dx + dy * dy;
    };
    long diff = dist(a) - dist(b);
    return diff < 0 ? -1 : diff > 0 ? 1 : 0;
}

coord getpos_start(int xorig, int yorig) {
    // Each coordinate falls back to the player's on its own. The clamp below matters when the
    // player has no place on the map either.
    int x = xorig >= 0 && xorig < COLNO ? xorig : player.x;
    int y = yorig >= 0 && yorig < ROWNO ? yorig : player.y;
    return {std::clamp(x, 0, COLNO - 1), std::clamp(y, 0, ROWNO - 1)};
}

dv_getpos_result curses_getpos(int xorig, int yorig, dv_bool force, const char *) {
    // Collected and sorted once, so the order stays the same while 'm' and 'M' step through it.
    std::vector<coord> monsters;
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++)
            if (display_buffer[y][x].mon != 0 && !(x == player.x && y == player.y))
                monsters.push_back({x, y});
    if (!monsters.empty())
        std::qsort(monsters.data(), monsters.size(), sizeof(coord), compare_coord_dist);
    int nmonsters = static_cast<int>(monsters.size());
    int monster_index = -1;

    set_map_hover(-1, -1);
    coord c = getpos_start(xorig, yorig);
    wmove(mapwin, c.y, c.x);
    draw_messages_prekey(true);
    for (;;) {
        dv_curs_set(1);
        int key = get_map_key(false, true, krc_getpos);
        if (key == 27 || key == KEY_ESCAPE)
            return finish_getpos(DVCR_CLIENT_CANCEL, -10, -10);
        if (key == KEY_SIGNAL)
            return finish_getpos(DVCR_SERVER_CANCEL, -10, -10);
        map_mouse_event mouse = decode_map_mouse_code(key);
        if (mouse.kind == MAP_MOUSE_CLICK)
            return finish_getpos(DVCR_ACCEPTED, mouse.x, mouse.y);
        if (mouse.kind == MAP_MOUSE_OTHER_CLICK) {
            c = {mouse.x, mouse.y};
            show_cursor_at(c);
            continue;
        }
        // Zero has to be kept out, since strchr would find it at the end of pick_chars and the
        // index would run past pick_vals.
        if (key > 0 && key < 256) {
            if (const char *pick = std::strchr(pick_chars, key))
                return finish_getpos(pick_vals[pick - pick_chars], c.x, c.y);
        }
        int range = 1;
        dv_direction dir = ui_hooks.key_to_dir ? ui_hooks.key_to_dir(key, &range) : DIR_NONE;
        if (dir >= DIR_W && dir <= DIR_SELF && (mxdir[dir] || mydir[dir])) {
            int nx = c.x + mxdir[dir] * range, ny = c.y + mydir[dir] * range;
            // Each axis is checked on its own: a diagonal jump of 8 from column 5 to the left
            // keeps the column but still changes the row if that fits.
            if (nx >= 0 && nx < COLNO)
                c.x = nx;
            if (ny >= 0 && ny < ROWNO)
                c.y = ny;
            show_cursor_at(c);
            continue;
        }
        if (key == 'm' || key == 'M') {
            if (nmonsters > 0) {
                // The first press of either key goes to the nearest monster. After that, adding
                // nmonsters - 1 steps back one with wrapping: with 4 monsters, 'M' at index 0 goes
                // to 3.
                if (monster_index < 0)
                    monster_index = 0;
                else
                    monster_index = (monster_index + (key == 'm' ? 1 : nmonsters - 1)) % nmonsters;
                c = monsters[static_cast<std::size_t>(monster_index)];
                show_cursor_at(c);
            }
            continue;
        }
        // Reached only by keys that nothing above has claimed, so a feature drawn with a direction
        // key, 'm' or a confirming character cannot be jumped to.
        coord found = c;
        if (find_feature(key, found)) {
            c = found;
            show_cursor_at(c);
        } else if (found.x < 0) {
            char text[64];
            std::snprintf(text, sizeof text, "Unknown targeting key%s.", force ? "" : " (ESC to abort)");
            curses_msgwin(text, krc_notification);
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "Can't find dungeon feature '%c'.", key);
            curses_msgwin(text, krc_notification);
        }
    }
}

// ---- queries ----

dv_bool branding_is_at(short branding, int x, int y) {
    // The range check comes before the buffer is read, so any coordinates may be passed and off
    // the map the answer is false. One matching bit of the mask is enough.
    return on_map(x, y) && (display_buffer[y][x].branding & branding) != 0;
}

dv_bool monflag_is_at(short monflag, int x, int y) {
    return on_map(x, y) && (display_buffer[y][x].monflags & monflag) != 0;
}

dv_bool apikey_is_at(const char *apikey, int x, int y) {
    const curses_drawing_info *d = default_drawing;
    if (!apikey || !d || !on_map(x, y))
        return false;
    const dv_dbuf_entry &dbe = display_buffer[y][x];
    // The index is checked against the table before the name is read, so a layer with a bad index
    // simply does not match. Backgrounds count from 0 and the other layers from 1, hence the
    // subtractions in the calls.
    auto named = [apikey](const curses_symdef *array, int index, int count) {
        return index >= 0 && index < count && !std::strcmp(array[index].symname, apikey);
    };
    if (named(d->bgelements, dbe.bg, d->num_bgelements))
        return true;
    if (dbe.trap && named(d->traps, dbe.trap - 1, d->num_traps))
        return true;
    if (dbe.obj && named(d->objects, dbe.obj - 1, d->num_objects))
        return true;
    // With this flag the monster number points into the warnings, so the monster table is not
    // consulted at all.
    if (dbe.monflags & MONFLAG_WARNING)
        return named(d->warnings, dbe.mon - 1 - d->num_monsters, d->num_warnings);
    return dbe.mon && named(d->monsters, dbe.mon - 1, d->num_monsters);
}
