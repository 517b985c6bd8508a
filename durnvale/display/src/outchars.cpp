// The display characters: the client's copy of the engine's drawing information, the
// substitutions of a square and the drawing of layers through the tile table. A square is drawn
// often and its names never change, so every name is turned into a tile number or a trait once,
// when the drawing information is built; drawing a square compares numbers only.
#include "dvcurses/outchars.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "durnvale_client.h"
#include "dvcurses/color.h"
#include "dvcurses/map.h"
#include "dvcurses/messages.h"
#include "dvcurses/settings.h"
#include "dvcurses/status.h"
#include "dvcurses/tileset.h"
#include "tilesequence.h"

// Copies the engine's symbol tables into default_drawing and turns squares into records of the
// tile table. Until init_displaychars has obtained that information, dbe_substitution answers 1
// and print_background_tile draws nothing. For a square, dbe_substitution gathers its conditions
// as bits, print_tile_number finds the record that fits tile number and bits, and the record's
// value is merged into curcchar or handed to the tile window. With character cells the layers must
// come bottom first, and print_cchar then writes the finished cell. The player's bits are cached,
// so a new role, gender or race shows only after refresh_player_substitutions.
square_drawing drawing_state{nullptr, 0, CCHAR_RESTING};

namespace {

// A record holds a signed tile number at byte 0, 64 substitution bits at byte 4 and the drawing
// value at byte 12, the numbers being little-endian.
constexpr std::size_t record_size = 16;
long name_lookups;
long player_computations;

enum furthest_background : int { fb_room = 0, fb_corr = 1 };
int furthest_background_tileno[2];
// Cleared after the first lookup and not set again by init_displaychars: these tiles are found by
// fixed names, not through the engine's tables.
bool furthest_background_tileno_needs_initializing = true;
int unexplored_tileno = -1;

// The player's part of the substitutions, kept until the role, gender or race changes.
struct player_substitutions {
    // False until the first computation. It makes dbe_substitution fill the cache on demand and
    // keeps that first fill from being reported as a change.
    bool known = false;
    char rolename[PL_NSIZ], gendername[PL_NSIZ], racename[PL_NSIZ];
    unsigned long long role = 0, gender_and_race = 0;
} player_subs;

// Indexed by the foreground already in the cell, for layers that ask for a contrasting colour.
// merge_cchar handles colour 8 itself, so entry 8 is not read.
const unsigned char contrast_colors[16] = {3, 5, 3, 1, 6, 3, 2, 3, 6, 13, 3, 9, 13, 3, 3, 11};

// Building the number byte by byte makes it independent of the host's byte order and of the
// table's alignment. Bytes 01 02 00 00 give 0x0201, or 513.
uint32_t read_le32(const unsigned char *p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

unsigned long long read_le64(const unsigned char *p) {
    return read_le32(p) | static_cast<unsigned long long>(read_le32(p + 4)) << 32;
}

int entry_tileno(const unsigned char *table, std::size_t i) {
    return static_cast<int32_t>(read_le32(table + i * record_size));
}

unsigned long long entry_substitutions(const unsigned char *table, std::size_t i) {
    return read_le64(table + i * record_size + 4);
}

int lookup_tileno(const char *name, const char *type, int offset) {
    name_lookups++;
    return tileno_from_api_name(name, type, offset);
}

// Needs an exact match; any other name gets 0. Both door names share one trait, so drawing code
// need not tell them apart.
unsigned traits_of(const char *name) {
    struct named_trait {
        const char *name;
        unsigned trait;
    };
    static const named_trait table[] = {
        {"corr", SYMTRAIT_CORRIDOR},
        {"room", SYMTRAIT_ROOM},
        {"stone", SYMTRAIT_STONE},
        {"vcdoor", SYMTRAIT_CLOSED_DOOR},
        {"hcdoor", SYMTRAIT_CLOSED_DOOR},
        {"magic portal", SYMTRAIT_NOT_TRAPPED},
        {"vibrating square", SYMTRAIT_NOT_TRAPPED},
    };
    for (const named_trait &t : table)
        if (!std::strcmp(name, t.name))
            return t.trait;
    return 0;
}

unsigned long long object_substitution(const char *name) {
    if (!std::strcmp(name, "corpse"))
        return SUB_CORPSE;
    if (!std::strcmp(name, "statue"))
        return SUB_STATUE;
    if (!std::strcmp(name, "figurine"))
        return SUB_FIGURINE;
    return 0;
}

// Asks for at least one element because calloc may return null for a size of zero. Null then means
// only that memory ran out, and callers need no check.
void *checked_calloc(std::size_t n, std::size_t size) {
    void *p = std::calloc(n ? n : 1, size);
    if (!p)
        std::abort();
    return p;
}

void look_up_tiles(curses_symdef *syms, int len, int offset) {
    for (int i = 0; i < len; i++)
        syms[i].tileno = lookup_tileno(syms[i].symname, nullptr, offset);
}

// One flat array with a row for each type: symbol s of type t is at t * nsyms + s. With 9 symbols,
// symbol 4 of type 2 is at 22. The caller owns the array and releases it with std::free.
int *typed_tiles(const curses_symdef *syms, int nsyms, const curses_symdef *types, int ntypes, int offset) {
    int *tiles = static_cast<int *>(
        checked_calloc(static_cast<std::size_t>(std::max(ntypes, 0) * nsyms), sizeof(int)));
    for (int t = 0; t < ntypes; t++)
        for (int s = 0; s < nsyms; s++)
            tiles[t * nsyms + s] = lookup_tileno(syms[s].symname, types[t].symname, offset);
    return tiles;
}

void look_up_background_tiles() {
    if (!furthest_background_tileno_needs_initializing)
        return;
    furthest_background_tileno[fb_room] = tileno_from_name("the floor of a room", TILENO_BG_FIRST);
    furthest_background_tileno[fb_corr] = tileno_from_name("corridor", TILENO_BG_FIRST);
    unexplored_tileno = tileno_from_name("unexplored area", TILENO_BG_FIRST);
    furthest_background_tileno_needs_initializing = false;
}

// The lookup receives the address of this function's own pointer, so if it moves that pointer the
// caller's text pointer is unaffected.
unsigned long long substitution_of_text(const char *text) {
    return substitution_from_name(&text);
}

// "sub NAME " for a name; no substitution name is anywhere near the 36 characters kept.
unsigned long long substitution_of(const char *name) {
    char buf[37];
    std::snprintf(buf, sizeof buf, "sub %.31s ", name);
    return substitution_of_text(buf);
}

} // namespace

// ---- the drawing information ----

curses_symdef *load_dv_symarray(const dv_symdef *src, int len) {
    len = std::max(len, 0);
    auto *array =
        static_cast<curses_symdef *>(checked_calloc(static_cast<std::size_t>(len), sizeof(curses_symdef)));
    for (int i = 0; i < len; i++) {
        // A missing table or name becomes an empty string, so every entry still owns a symname
        // that free_symarray can free.
        const char *name = src && src[i].symname ? src[i].symname : "";
        array[i].symname = strdup(name);
        if (!array[i].symname)
            std::abort();
        array[i].color = src ? src[i].color : 0;
        array[i].ch = static_cast<short>(static_cast<signed char>(src ? src[i].ch : 0));
        array[i].unichar[0] = static_cast<wchar_t>(array[i].ch);
        array[i].unichar[1] = 0;
        array[i].custom = false;
        // Stays -1 unless look_up_tiles fills it in. Explosion and zap symbols keep it, since
        // their numbers depend on the type as well and live in expl_tilenos and zap_tilenos.
        array[i].tileno = -1;
        array[i].traits = traits_of(name);
        array[i].obj_subs = object_substitution(name);
    }
    return array;
}

// The length must be the one the array was loaded with, as each entry's name is freed separately
// before the array.
void free_symarray(curses_symdef *array, int len) {
    if (!array)
        return;
    for (int i = 0; i < len; i++)
        std::free(array[i].symname);
    std::free(array);
}

void init_displaychars() {
    free_displaychars(); // a switch between engines builds the copy anew
    // The old copy is already gone here, so without new information default_drawing stays null and
    // the drawing functions take their early returns.
    const dv_drawing_info *src = dvnet_get_drawing_info();
    if (!src)
        return;
    auto *d = static_cast<curses_drawing_info *>(checked_calloc(1, sizeof(curses_drawing_info)));
    // Negative counts become 0 before they are stored. The same stored counts size the arrays,
    // bound the lookups and later guide free_displaychars, so they must not change while the copy
    // lives.
    d->num_bgelements = std::max(src->num_bgelements, 0);
    d->num_traps = std::max(src->num_traps, 0);
    d->num_objects = std::max(src->num_objects, 0);
    d->num_monsters = std::max(src->num_monsters, 0);
    d->num_warnings = std::max(src->num_warnings, 0);
    d->num_expltypes = std::max(src->num_expltypes, 0);
    d->num_zaptypes = std::max(src->num_zaptypes, 0);
    d->num_effects = std::max(src->num_effects, 0);
    d->bg_feature_offset = src->bg_feature_offset;
    d->bgelements = load_dv_symarray(src->bgelements, d->num_bgelements);
    d->traps = load_dv_symarray(src->traps, d->num_traps);
    d->objects = load_dv_symarray(src->objects, d->num_objects);
    d->monsters = load_dv_symarray(src->monsters, d->num_monsters);
    d->warnings = load_dv_symarray(src->warnings, d->num_warnings);
    d->invis = load_dv_symarray(src->invis, 1);
    d->effects = load_dv_symarray(src->effects, d->num_effects);
    d->expltypes = load_dv_symarray(src->expltypes, d->num_expltypes);
    d->explsyms = load_dv_symarray(src->explsyms, 9);
    d->zaptypes = load_dv_symarray(src->zaptypes, d->num_zaptypes);
    d->zapsyms = load_dv_symarray(src->zapsyms, 4);
    d->swallowsyms = load_dv_symarray(src->swallowsyms, 8);

    look_up_tiles(d->bgelements, d->num_bgelements, TILENO_BG_FIRST);
    look_up_tiles(d->traps, d->num_traps, TILENO_TRAP_FIRST);
    look_up_tiles(d->objects, d->num_objects, TILENO_OBJ_FIRST);
    look_up_tiles(d->monsters, d->num_monsters, TILENO_MON_FIRST);
    look_up_tiles(d->warnings, d->num_warnings, TILENO_WARN_FIRST);
    look_up_tiles(d->effects, d->num_effects, TILENO_EFFECT_FIRST);
    look_up_tiles(d->swallowsyms, 8, TILENO_SWALLOW_FIRST);
    // The remembered unseen monster is drawn by the catalogue's name for its marker.
    std::free(d->invis[0].symname);
    d->invis[0].symname = strdup("invisible monster");
    if (!d->invis[0].symname)
        std::abort();
    look_up_tiles(d->invis, 1, TILENO_INVIS);
    d->expl_tilenos = typed_tiles(d->explsyms, 9, d->expltypes, d->num_expltypes, TILENO_EXPL_FIRST);
    d->zap_tilenos = typed_tiles(d->zapsyms, 4, d->zaptypes, d->num_zaptypes, TILENO_ZAP_FIRST);
    // Published only once its arrays and tile numbers are complete; the map drawn from the
    // previous copy then has to be redrawn.
    default_drawing = d;
    mark_mapwin_for_full_refresh();
}

void free_displaychars() {
    curses_drawing_info *d = default_drawing;
    if (!d)
        return;
    free_symarray(d->bgelements, d->num_bgelements);
    free_symarray(d->traps, d->num_traps);
    free_symarray(d->objects, d->num_objects);
    free_symarray(d->monsters, d->num_monsters);
    free_symarray(d->warnings, d->num_warnings);
    free_symarray(d->invis, 1);
    free_symarray(d->effects, d->num_effects);
    free_symarray(d->expltypes, d->num_expltypes);
    free_symarray(d->explsyms, 9);
    free_symarray(d->zaptypes, d->num_zaptypes);
    free_symarray(d->zapsyms, 4);
    free_symarray(d->swallowsyms, 8);
    std::free(d->expl_tilenos);
    std::free(d->zap_tilenos);
    std::free(d);
    default_drawing = nullptr;
}

long symbol_tile_lookups() {
    return name_lookups;
}

// A mode outside the known range becomes 0. dbe_substitution uses the mode as a shift count, so
// the range check matters there too.
void curses_notify_level_changed(int dmode) {
    mark_mapwin_for_full_refresh();
    curses_level_display_mode = dmode >= 0 && dmode < NUM_LEVEL_DISPLAY_MODES ? dmode : 0;
}

// ---- substitutions ----

bool refresh_player_substitutions() {
    player_substitutions &s = player_subs;
    // The cached bits stay valid while the three names are unchanged, which spares building the
    // texts and looking them up again.
    if (s.known && !std::strncmp(s.rolename, player.rolename, PL_NSIZ) &&
        !std::strncmp(s.gendername, player.gendername, PL_NSIZ) &&
        !std::strncmp(s.racename, player.racename, PL_NSIZ))
        return false;
    player_computations++;
    // The record comes from the engine or a server: its texts are terminated here.
    std::snprintf(s.rolename, PL_NSIZ, "%.*s", PL_NSIZ - 1, player.rolename);
    std::snprintf(s.gendername, PL_NSIZ, "%.*s", PL_NSIZ - 1, player.gendername);
    std::snprintf(s.racename, PL_NSIZ, "%.*s", PL_NSIZ - 1, player.racename);
    char role[37];
    std::snprintf(role, sizeof role, "sub %.3s ", s.rolename);
    // Index 4 is the first letter after "sub ", and setting bit 0x20 makes it lower case: "Wizard"
    // gives "sub Wiz " and then "sub wiz ". With an empty role name the character there is a
    // space, which already has that bit.
    role[4] = static_cast<char>(role[4] | 0x20);
    s.role = substitution_of_text(role);
    s.gender_and_race = substitution_of(s.gendername) | substitution_of(s.racename);
    // Tells the caller whether earlier bits were replaced. The first computation returns false, as
    // nothing can have been worked out from older values.
    bool changed = s.known;
    s.known = true;
    return changed;
}

long player_substitution_computations() {
    return player_computations;
}

// May write to its argument: a background number outside the table is replaced by the last
// element. Callers that index bgelements with dbe->bg must therefore call this first.
unsigned long long dbe_substitution(dv_dbuf_entry *dbe) {
    const curses_drawing_info *d = default_drawing;
    if (!d || d->num_bgelements == 0)
        return 1;
    if (dbe->bg < 0 || dbe->bg >= d->num_bgelements)
        dbe->bg = static_cast<short>(d->num_bgelements - 1);
    if (!player_subs.known)
        refresh_player_substitutions();
    unsigned long long subs;
    bool quest = false;
    if (!settings.dungeoncolor) {
        // Without dungeon colours every level gets bit 0, the same bit as display mode 0, and the
        // role is left out.
        subs = 1;
    } else {
        int mode = curses_level_display_mode;
        subs = 1ull << mode;
        // Modes 2 and 7 to 10 also take the role's bits. Mode 8, for example, sets bit 8 (256) and
        // adds player_subs.role.
        quest = mode == 2 || (mode >= 7 && mode <= 10);
    }
    const curses_symdef &bg = d->bgelements[dbe->bg];
    // Bit 0x20 counts as light everywhere but in a corridor. A square whose only light bit is 0x20
    // is lit in a room and unlit in a corridor.
    int lights = (bg.traits & SYMTRAIT_CORRIDOR) ? 0x00C0 : 0x00E0;
    subs |= (dbe->branding & lights) ? SUB_LIT : SUB_UNLIT;
    // Object numbers start at 1 and 0 means no object, hence the subtraction when indexing.
    if (dbe->obj > 0 && dbe->obj <= d->num_objects)
        subs |= d->objects[dbe->obj - 1].obj_subs;
    if (quest)
        subs |= player_subs.role;
    return subs | player_subs.gender_and_race;
}

// ---- the tile table ----

namespace {

// Record numbers as a random-access sequence, so the standard searches run over the table's bytes.
struct record_number {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::size_t *;
    using reference = std::size_t;
    std::size_t i;
    // Yields the number itself rather than a reference to table data; the search's comparison
    // functions turn it into a record's tile number.
    std::size_t operator*() const { return i; }
    record_number &operator++() { return ++i, *this; }
    record_number operator++(int) { return {i++}; }
    record_number &operator--() { return --i, *this; }
    record_number &operator+=(difference_type n) { return i += static_cast<std::size_t>(n), *this; }
    difference_type operator-(record_number other) const { return static_cast<difference_type>(i - other.i); }
    bool operator==(const record_number &) const = default;
};

} // namespace

// The table must be sorted by tile number, and returns -1 only when there are no records. For
// tiles 2, 5, 5, 9, a search for 5 examines records 2 and then 1. A search for 6 gives record 3,
// the next higher tile, and a search for 12 gives the last record.
long find_tile_entry(const unsigned char *table, std::size_t count, int tileno,
                     unsigned long long substitutions) {
    if (!table || count == 0)
        return -1;
    record_number begin{0}, end{count};
    std::size_t first = *std::lower_bound(
        begin, end, tileno, [table](std::size_t i, int t) { return entry_tileno(table, i) < t; });
    if (first == count)
        return static_cast<long>(count - 1);
    if (entry_tileno(table, first) != tileno)
        return static_cast<long>(first);
    std::size_t last = *std::upper_bound(record_number{first}, end, tileno, [table](int t, std::size_t i) {
        return t < entry_tileno(table, i);
    });
    // Runs backwards, so among records of one tile the later one wins. A record fits when every
    // bit it wants is present; extra bits of the square do no harm, and a record wanting nothing
    // always fits.
    for (std::size_t i = last; i-- > first;) {
        unsigned long long wanted = entry_substitutions(table, i);
        if ((wanted & substitutions) == wanted)
            return static_cast<long>(i);
    }
    // No record of this tile fits, so its first one serves as the fallback.
    return static_cast<long>(first);
}

uint32_t tile_entry_value(const unsigned char *table, long index) {
    return read_le32(table + static_cast<std::size_t>(index) * record_size + 12);
}

// Each part of a layer can leave the cell below as it is: character 0, a foreground that is
// neither below 16 nor CCHAR_FG_DISTURB, a background of 8 or more, or a set top bit for the
// underline.
uint32_t merge_cchar(uint32_t below, uint32_t layer, bool darkgray) {
    uint32_t cell = below;
    if (uint32_t ch = CCHAR_CHAR.get(layer))
        cell = CCHAR_CHAR.set(cell, ch);
    uint32_t fg = CCHAR_FG.get(layer);
    if (fg < 16) {
        cell = CCHAR_FG.set(cell, fg);
    } else if (fg == CCHAR_FG_DISTURB) {
        // Reads the colour from the cell built so far, so the contrast is with the layers below.
        // Over colour 3 the result is 1; over colour 8 it is 4 with darkgray and 6 without.
        uint32_t current = CCHAR_FG.get(cell) & 15;
        uint32_t contrast = current == 8 ? (darkgray ? 4 : 6) : contrast_colors[current];
        cell = CCHAR_FG.set(cell, contrast);
    }
    uint32_t bg = CCHAR_BG.get(layer);
    if (bg < 8)
        cell = CCHAR_BG.set(cell, bg);
    if (!(layer & 0x80000000u))
        cell = CCHAR_UNDERLINE.set(cell, CCHAR_UNDERLINE.get(layer));
    return cell;
}

// Surrogates and values beyond Unicode are not characters. Anything not exactly one column wide
// would shift the rest of the map row, so it too becomes a question mark.
wchar_t cchar_display_char(uint32_t cell) {
    uint32_t cp = CCHAR_CHAR.get(cell);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return L'?';
    auto wc = static_cast<wchar_t>(cp);
    return wcwidth(wc) == 1 ? wc : L'?';
}

// ---- drawing ----

void print_tile_number(WINDOW *win, int tileno, unsigned long long substitutions) {
    if (!tiletable || tiletable_len < static_cast<int>(record_size))
        return;
    // Division drops an incomplete record at the end: 40 bytes hold two records.
    std::size_t count = static_cast<std::size_t>(tiletable_len) / record_size;
    long index = find_tile_entry(tiletable, count, tileno, substitutions);
    if (index < 0)
        return;
    uint32_t value = tile_entry_value(tiletable, index);
    // Character cells are only accumulated here and reach the window through print_cchar, while
    // image tiles go to the window at once.
    if (tiletable_is_cchar)
        curcchar = merge_cchar(curcchar, value, settings.darkgray);
    else
        wset_tiles_tile(win, static_cast<int>(value));
}

void print_tile(WINDOW *win, const curses_symdef *sym, unsigned long long substitutions) {
    // A symbol without a tile number is looked up as tile 0, because -1 is not a tile.
    print_tile_number(win, sym->tileno >= 0 ? sym->tileno : 0, substitutions);
}

void print_background_tile(WINDOW *win, dv_dbuf_entry *dbe) {
    const curses_drawing_info *d = default_drawing;
    unsigned long long subs = dbe_substitution(dbe);
    if (!d || d->num_bgelements == 0)
        return;
    look_up_background_tiles();
    const curses_symdef &bg = d->bgelements[dbe->bg];
    // The floor or corridor goes down first, so whatever the square's own tile leaves unset shows
    // it through.
    print_tile_number(win, furthest_background_tileno[(bg.traits & SYMTRAIT_CORRIDOR) ? fb_corr : fb_room],
                      subs);
    // Stone is drawn as unexplored area unless the player has asked to see rock.
    if (!settings.visible_rock && (bg.traits & SYMTRAIT_STONE))
        print_tile_number(win, unexplored_tileno, subs);
    else
        print_tile(win, &bg, subs);
}

void init_cchar(int c) {
    // Puts the character in the low byte and colour 11 in the foreground bits, with background 0
    // and no underline. Zero selects the resting cell instead.
    curcchar = c ? (static_cast<uint32_t>(static_cast<unsigned char>(c)) | 11u << 21) : CCHAR_RESTING;
}

void print_cchar(WINDOW *win) {
    wchar_t text[2] = {cchar_display_char(curcchar), 0};
    int fg = static_cast<int>(curcchar >> 21 & 15), bg = static_cast<int>(curcchar >> 26 & 7);
    attr_t attr = curses_color_attr(fg, bg);
    if (curcchar & 0x40000000u)
        attr |= A_UNDERLINE;
    cchar_t cell;
    // setcchar takes the colour pair as a separate argument, so the pair is extracted from the
    // attributes and the colour bits are masked out of them.
    setcchar(&cell, text, attr & ~A_COLOR, static_cast<short>(PAIR_NUMBER(attr)), nullptr);
    wadd_wch(win, &cell);
    // Without this reset the next square's layers would be merged over this one's.
    curcchar = CCHAR_RESTING;
}
