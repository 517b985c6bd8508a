// Tile numbers and tile names for everything the client draws, and the substitutions that
// qualify a tile.
#include "tilesequence.h"

#include "catalogue.h"
#include "commonlib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Two tile ranges share this table: indexes 0 to 4 belong to TILENO_GENBRAND_FIRST and 5 to 8 to
// TILENO_MONBRAND_FIRST. Tile 898 is therefore index 5, "monster is tame". Adding or moving an
// entry means changing the 5 and 4 used in tile_name and in the two branding lookups.
const char *const dvcurses_branding_names[9] = {
    "remembered as stepped on",  "remembered as locked",  "remembered as unlocked",
    "remembered as object pile", "remembered as trapped", "monster is tame",
    "monster is peaceful",       "monster is detected",   "monster is ridden",
};

const char *const dvcurses_effect_names[NUM_EFFECTS] = {
    "dig beam",
    "flash beam",
    "thrown boomerang, open left",
    "thrown boomerang, open right",
    "magic shield 1",
    "magic shield 2",
    "magic shield 3",
    "magic shield 4",
    "gas cloud",
};

const char *const dvcurses_swallow_names[NUM_SWALLOWSYMS] = {
    "swallow top left",     "swallow top center",  "swallow top right",     "swallow middle left",
    "swallow middle right", "swallow bottom left", "swallow bottom center", "swallow bottom right",
};

// The index of a name is its bit in a substitution mask, so "lit" is bit 13 and "elf" bit 35. The
// bit_span calls further down name these positions by number and must follow any change of order.
const char *const dvcurses_sub_names[NUM_SUBSTITUTIONS + 1] = {
    // dungeon level or branch, bits 0 to 12
    "default",
    "gehennom",
    "questhome",
    "mine",
    "sokoban",
    "rogue",
    "knox",
    "questfill1",
    "questlocate",
    "questfill2",
    "questgoal",
    "vlad",
    "astral",
    // lighting, 13 and 14
    "lit",
    "unlit",
    // object made from a monster, 15 to 17
    "corpse",
    "statue",
    "figurine",
    // player role, 18 to 30
    "arc",
    "bar",
    "cav",
    "hea",
    "kni",
    "mon",
    "pri",
    "ran",
    "rog",
    "sam",
    "tou",
    "val",
    "wiz",
    // player gender, 31 and 32
    "female",
    "male",
    // player race, 33 to 37
    "human",
    "gnome",
    "elf",
    "orc",
    "dwarf",
    nullptr,
};

// Searched in this order by the lookups.
const symdef_array symdef_arrays[7] = {
    {TILENO_BG_FIRST, defsyms, nullptr, S_cmap_COUNT, 0},
    {TILENO_TRAP_FIRST, trapsyms, nullptr, TRAPNUM, 0},
    {TILENO_WARN_FIRST, warnsyms, nullptr, NUM_WARNINGS, 0},
    {TILENO_EFFECT_FIRST, effectsyms, nullptr, NUM_EFFECTS, 0},
    {TILENO_SWALLOW_FIRST, swallowsyms, nullptr, NUM_SWALLOWSYMS, 0},
    {TILENO_EXPL_FIRST, explsyms, expltypes, NUM_EXPLSYMS, EXPL_MAX},
    {TILENO_ZAP_FIRST, zapsyms, zaptypes, NUM_ZAPSYMS, NUM_ZAP},
};

// Holds the text of the latest warning, explosion or zap name; the next such name overwrites it.
static constexpr int NAME_BUFFER_SIZE = 80;
static char name_buffer[NAME_BUFFER_SIZE];

// ---- map-feature names ----

static constexpr int FEATURE_NAME_SIZE = 80;

// Compares the text, not the pointers, so equal explanations stored separately still form one run.
static bool same_explanation(int a, int b) {
    return std::strcmp(defexplain[a], defexplain[b]) == 0;
}

// Neighbours that share an explanation are numbered within their run: "walls 0" .. "walls 10".
static const char *feature_tile_name(int feature) {
    // Built for all features on the first call and kept afterwards, so these names stay valid
    // across calls, unlike those in name_buffer.
    static char names[S_cmap_COUNT][FEATURE_NAME_SIZE];
    static bool built = false;
    if (!built) {
        for (int i = 0; i < S_cmap_COUNT; i++) {
            int first = i, last = i;
            // Widens first and last to the ends of the run around i. If features 1 to 11 shared
            // "wall", feature 3 would get first 1 and last 11, and so the name "walls 2". The
            // bounds tests come before the comparisons to keep the index inside defexplain.
            while (first > 0 && same_explanation(first - 1, i))
                first--;
            while (last + 1 < S_cmap_COUNT && same_explanation(last + 1, i))
                last++;
            // A feature alone in its run keeps the plain explanation, with neither a plural s nor
            // a number.
            if (first == last)
                std::snprintf(names[i], FEATURE_NAME_SIZE, "%s", defexplain[i]);
            else
                std::snprintf(names[i], FEATURE_NAME_SIZE, "%ss %d", defexplain[i], i - first);
        }
        built = true;
    }
    return names[feature];
}

// ---- tile number to name ----

static bool in_range(int tileno, int first, int count) {
    return tileno >= first && tileno < first + count;
}

// Names the ranges whose names are made from numbers. It is the last resort of tile_name, so its
// null means that no range holds the tile.
static const char *formatted_tile_name(int tileno) {
    // Formatted names never exceed 78 characters.
    constexpr int limit = NAME_BUFFER_SIZE - 1;
    if (in_range(tileno, TILENO_WARN_FIRST, NUM_WARNINGS)) {
        std::snprintf(name_buffer, limit, "warning %d", tileno - TILENO_WARN_FIRST);
    } else if (in_range(tileno, TILENO_EXPL_FIRST, NUM_EXPLSYMS * EXPL_MAX)) {
        // Each explosion kind owns a block of NUM_EXPLSYMS tiles: the quotient picks the kind and
        // the remainder the position. explosion_tile does the reverse.
        int e = tileno - TILENO_EXPL_FIRST;
        std::snprintf(name_buffer, limit, "explosion %s %d", expltypes[e / NUM_EXPLSYMS].symname,
                      e % NUM_EXPLSYMS);
    } else if (in_range(tileno, TILENO_ZAP_FIRST, NUM_ZAPSYMS * NUM_ZAP)) {
        int e = tileno - TILENO_ZAP_FIRST;
        // Zaps are laid out in the same way. With four symbols per zap, tile 980 gives e = 9 and
        // the name "zap 2 1".
        std::snprintf(name_buffer, limit, "zap %d %d", e / NUM_ZAPSYMS, e % NUM_ZAPSYMS);
    } else {
        return nullptr;
    }
    return name_buffer;
}

static constexpr char invisible_name[] = "invisible monster";

static const char *tile_name(int tileno) {
    if (tileno == TILENO_INVIS)
        return invisible_name;
    if (in_range(tileno, TILENO_TRAP_FIRST, TRAPNUM))
        return trapexplain[tileno - TILENO_TRAP_FIRST];
    if (in_range(tileno, TILENO_BG_FIRST, S_cmap_COUNT))
        return feature_tile_name(tileno - TILENO_BG_FIRST);
    if (in_range(tileno, TILENO_GENBRAND_FIRST, 5))
        return dvcurses_branding_names[tileno - TILENO_GENBRAND_FIRST];
    // The monster brandings start at index 5 of the shared table, after the five general ones.
    if (in_range(tileno, TILENO_MONBRAND_FIRST, 4))
        return dvcurses_branding_names[5 + tileno - TILENO_MONBRAND_FIRST];
    if (in_range(tileno, TILENO_OBJ_FIRST, NUM_OBJECTS))
        return make_object_name(tileno - TILENO_OBJ_FIRST);
    if (in_range(tileno, TILENO_MON_FIRST, NUMMONS))
        return make_mon_name(tileno - TILENO_MON_FIRST);
    if (in_range(tileno, TILENO_SWALLOW_FIRST, NUM_SWALLOWSYMS))
        return dvcurses_swallow_names[tileno - TILENO_SWALLOW_FIRST];
    if (in_range(tileno, TILENO_EFFECT_FIRST, NUM_EFFECTS))
        return dvcurses_effect_names[tileno - TILENO_EFFECT_FIRST];
    return formatted_tile_name(tileno);
}

const char *name_from_tileno(int tileno) {
    // A tile outside the ranges returns null before the round trip is tried, so only named tiles
    // are checked.
    const char *name = tile_name(tileno);
    if (!name)
        return nullptr;
    // Every name must lead back to its own number, or tile sets would silently draw the wrong
    // thing; only inconsistent tables can break this.
    int found = tileno_from_name(name, TILENO_ANY);
    // The search ran over all ranges, so two tiles cannot share a name: the one later in search
    // order finds the number of the earlier one and stops here.
    if (found != tileno) {
        std::fprintf(stderr, "Tile roundtrip failure: %d -> \"%s\" -> %d\n", tileno, name, found);
        std::abort();
    }
    return name;
}

// ---- name to tile number ----

static bool searches(int offset, int first) {
    // offset is compared only with the start of a range. A number from inside one, such as 100,
    // selects no range at all and the lookup gives -1.
    return offset == TILENO_ANY || offset == first;
}

// Gives the first match, so a repeated name always resolves to its lowest index.
static int index_of(const char *const *names, int count, const char *name) {
    for (int i = 0; i < count; i++)
        if (std::strcmp(names[i], name) == 0)
            return i;
    return -1;
}

// Monsters are tried before objects, so a name known to both gives the monster unless offset picks
// the object range. Object names are built one by one until one matches.
static int monster_or_object_tile(const char *name, int offset) {
    if (searches(offset, TILENO_MON_FIRST))
        for (int i = 0; i < NUMMONS; i++)
            if (mon_drawing_name_equals(i, name))
                return TILENO_MON_FIRST + i;
    if (searches(offset, TILENO_OBJ_FIRST))
        for (int i = 0; i < NUM_OBJECTS; i++)
            if (std::strcmp(make_object_name(i), name) == 0)
                return TILENO_OBJ_FIRST + i;
    return -1;
}

static int warning_tile(const char *name) {
    int level;
    // The result of sscanf is tested first, since level has no value until the number has been
    // read. "warning 2" gives 902 + 2 = 904.
    if (std::sscanf(name, "warning %d", &level) == 1 && level >= 0 && level < NUM_WARNINGS)
        return TILENO_WARN_FIRST + level;
    return -1;
}

static int zap_tile(const char *name) {
    int kind, direction;
    // Both numbers need their own limit. With four directions, "zap 0 4" would otherwise land on
    // the tile of "zap 1 0". The valid "zap 2 1" gives 971 + 2 * 4 + 1 = 980.
    if (std::sscanf(name, "zap %d %d", &kind, &direction) == 2 && kind >= 0 && kind < NUM_ZAP &&
        direction >= 0 && direction < NUM_ZAPSYMS)
        return TILENO_ZAP_FIRST + kind * NUM_ZAPSYMS + direction;
    return -1;
}

static int explosion_tile(const char *name) {
    char kind_name[80];
    int position;
    // %79s leaves room for the closing null in kind_name and stops at white space, so the symname
    // of an explosion type must be a single word for its tile name to be found again.
    if (std::sscanf(name, "explosion %79s %d", kind_name, &position) != 2 || position < 0 ||
        position >= NUM_EXPLSYMS)
        return -1;
    for (int k = 0; k < EXPL_MAX; k++)
        if (std::strcmp(kind_name, expltypes[k].symname) == 0)
            return TILENO_EXPL_FIRST + k * NUM_EXPLSYMS + position;
    return -1;
}

// Keeps the -1 of a failed search apart: added to first, it would give the last number of the
// range before, such as 1006 for the swallow tiles.
static int listed_tile(int first, const char *const *names, int count, const char *name) {
    int i = index_of(names, count, name);
    return i < 0 ? -1 : first + i;
}

static int invis_tile(const char *name) {
    return std::strcmp(name, invisible_name) == 0 ? TILENO_INVIS : -1;
}

static int trap_tile(const char *name) {
    return listed_tile(TILENO_TRAP_FIRST, trapexplain, TRAPNUM, name);
}

// Compares with the generated names, so a member of a run is found only with its number: "walls 3"
// matches where plain "wall" does not.
static int feature_tile(const char *name) {
    for (int i = 0; i < S_cmap_COUNT; i++)
        if (std::strcmp(feature_tile_name(i), name) == 0)
            return TILENO_BG_FIRST + i;
    return -1;
}

static int effect_tile(const char *name) {
    return listed_tile(TILENO_EFFECT_FIRST, dvcurses_effect_names, NUM_EFFECTS, name);
}

static int swallow_tile(const char *name) {
    return listed_tile(TILENO_SWALLOW_FIRST, dvcurses_swallow_names, NUM_SWALLOWSYMS, name);
}

// The count of 5 stops before the monster brandings in the shared table, which would otherwise be
// given numbers from 53 on, where the traps begin.
static int general_branding_tile(const char *name) {
    return listed_tile(TILENO_GENBRAND_FIRST, dvcurses_branding_names, 5, name);
}

static int monster_branding_tile(const char *name) {
    return listed_tile(TILENO_MONBRAND_FIRST, dvcurses_branding_names + 5, 4, name);
}

// The order decides between a name that two steps would accept.
static const struct {
    // The value that offset must equal for this step to run. lookup returns a complete tile
    // number, not an index into the range.
    int first;
    int (*lookup)(const char *name);
} name_steps[] = {
    {TILENO_INVIS, invis_tile},
    {TILENO_TRAP_FIRST, trap_tile},
    {TILENO_BG_FIRST, feature_tile},
    {TILENO_WARN_FIRST, warning_tile},
    {TILENO_ZAP_FIRST, zap_tile},
    {TILENO_EXPL_FIRST, explosion_tile},
    {TILENO_EFFECT_FIRST, effect_tile},
    {TILENO_SWALLOW_FIRST, swallow_tile},
    {TILENO_GENBRAND_FIRST, general_branding_tile},
    {TILENO_MONBRAND_FIRST, monster_branding_tile},
};

// Runs the steps in table order and takes the first hit. Monsters and objects come last, so a
// fixed name such as a trap's wins over an equal monster or object name when offset is TILENO_ANY.
int tileno_from_name(const char *name, int offset) {
    if (!name)
        return -1;
    for (const auto &step : name_steps) {
        if (!searches(offset, step.first))
            continue;
        int found = step.lookup(name);
        if (found >= 0)
            return found;
    }
    return monster_or_object_tile(name, offset);
}

// Without types the tile is simply offset + i. With types, each type owns a block of symslen
// tiles: with nine symbols, symbol 4 of explosion type 2 is 908 + 4 + 9 * 2 = 930. A null or
// unknown type finds nothing in such a range.
static int symdef_tile(const symdef_array &range, const char *name, const char *type) {
    for (int i = 0; i < range.symslen; i++) {
        if (std::strcmp(range.syms[i].symname, name) != 0)
            continue;
        if (!range.types)
            return range.offset + i;
        for (int j = 0; type && j < range.typeslen; j++)
            if (std::strcmp(range.types[j].symname, type) == 0)
                return range.offset + i + range.symslen * j;
    }
    return -1;
}

// Matches the symname fields of the drawing tables, where tileno_from_name matches the
// explanations shown in tile names. Monsters and objects are looked up in the same way by both.
int tileno_from_api_name(const char *name, const char *type, int offset) {
    if (!name)
        return -1;
    for (const symdef_array &range : symdef_arrays) {
        if (!range.syms || !searches(offset, range.offset))
            continue;
        int found = symdef_tile(range, name, type);
        if (found >= 0)
            return found;
    }
    // The invisible monster marker is in none of the symdef arrays, so it is tested by its tile
    // name.
    if (searches(offset, TILENO_INVIS) && invis_tile(name) >= 0)
        return TILENO_INVIS;
    return monster_or_object_tile(name, offset);
}

// ---- text cells ----

static int range_size(const symdef_array &range) {
    // The number of tiles in the range, which for explosions and zaps is one per pair of symbol
    // and type.
    return range.types ? range.symslen * range.typeslen : range.symslen;
}

unsigned long cchar_from_tileno(int tileno) {
    static dv_symdef scratch;
    int underline_mode = 2; // keep the underline of what lies below
    const symdef_array *range = nullptr;
    for (const symdef_array &r : symdef_arrays)
        if (in_range(tileno, r.offset, range_size(r)))
            range = &r;

    if (range) {
        // Undoes the layout of symdef_tile: the remainder gives the symbol, the quotient the type.
        // Only the type's colour is used for such a tile; the symbol's own colour is dropped.
        int e = tileno - range->offset;
        if (range->types)
            scratch = {range->syms[e % range->symslen].ch, range->syms[e % range->symslen].symname,
                       range->types[e / range->symslen].color};
        else
            scratch = range->syms[e];
    } else if (in_range(tileno, TILENO_MON_FIRST, NUMMONS)) {
        const permonst &pm = mons[tileno - TILENO_MON_FIRST];
        scratch = {def_monsyms[static_cast<int>(pm.mlet)], pm.mname, pm.mcolor};
    } else if (in_range(tileno, TILENO_OBJ_FIRST, NUM_OBJECTS)) {
        int otyp = tileno - TILENO_OBJ_FIRST;
        scratch = {def_oc_syms[static_cast<int>(const_objects[otyp].oc_class)], make_object_name(otyp),
                   const_objects[otyp].oc_color};
    } else {
        return 0xFFFFFFFFul;
    }
    // For map features and monsters, 32 in the colour is an underline flag, so these set the
    // underline on or off. Other tiles leave the mode at 2.
    if (range == &symdef_arrays[0] || in_range(tileno, TILENO_MON_FIRST, NUMMONS))
        underline_mode = (scratch.color & 32) ? 1 : 0;

    // Without the cast a char above 127 could be negative and fill the higher bits of the
    // character field.
    uint32_t cell = CCHAR_CHAR.set(0, static_cast<unsigned char>(scratch.ch));
    // The remainder drops the underline flag, which now has its own field: colour 33 becomes
    // foreground 1, with underline mode 1 for a monster.
    cell = CCHAR_FG.set(cell, static_cast<uint32_t>(scratch.color % 16));
    cell = CCHAR_BG.set(cell, CCHAR_BG_KEEP);
    return CCHAR_UNDERLINE.set(cell, static_cast<uint32_t>(underline_mode));
}

// ---- substitutions ----

unsigned long long substitution_from_name(const char **name) {
    static constexpr char clause[] = "sub ";
    static constexpr size_t clause_len = sizeof clause - 1;
    unsigned long long mask = 0;
    if (!name || !*name)
        return mask;
    // Takes one clause per turn. From "sub lit sub elf walls 3" it sets bits 13 and 35 and leaves
    // *name at "walls 3". A repeated clause sets the same bit again and changes nothing.
    while (std::strncmp(*name, clause, clause_len) == 0) {
        const char *rest = *name + clause_len;
        int bit = 0;
        for (; bit < NUM_SUBSTITUTIONS; bit++) {
            size_t len = std::strlen(dvcurses_sub_names[bit]);
            // The space must follow directly, or a longer word would pass for a shorter name: "sub
            // orcish " would be read as "orc".
            if (std::strncmp(rest, dvcurses_sub_names[bit], len) == 0 && rest[len] == ' ')
                break;
        }
        // An unknown word after "sub " ends the loop with *name still at that "sub ", so the
        // caller gets the clause back as part of the rest.
        if (bit == NUM_SUBSTITUTIONS)
            break;
        mask |= 1ull << bit;
        *name = rest + std::strlen(dvcurses_sub_names[bit]) + 1;
    }
    return mask;
}

const char *name_from_substitution(unsigned long long substitution) {
    static char *buffer = nullptr;
    static size_t buffer_size = 0;

    // Starts at 1 for the closing null. Even an empty mask therefore gets a buffer on the first
    // call, and the result is an empty string, not null.
    size_t needed = 1;
    // The literal has two spaces, one before and one after the name. "sub lit " needs 5 + 3 = 8
    // characters.
    for (int bit = 0; bit < NUM_SUBSTITUTIONS; bit++)
        if (substitution & (1ull << bit))
            needed += std::strlen("sub  ") + std::strlen(dvcurses_sub_names[bit]);
    if (needed > buffer_size) {
        // The result goes to its own pointer because a failed realloc returns null and leaves the
        // old block allocated. The buffer only ever grows and is reused by later calls.
        auto *grown = static_cast<char *>(std::realloc(buffer, needed));
        if (!grown)
            return nullptr; // the previous text stays valid
        buffer = grown;
        buffer_size = needed;
    }

    char *out = buffer;
    *out = '\0';
    // snprintf returns the length written, so out always stands on the closing null and the next
    // clause overwrites it. This relies on the size counted above, which rules out truncation.
    for (int bit = 0; bit < NUM_SUBSTITUTIONS; bit++)
        if (substitution & (1ull << bit))
            out += std::snprintf(out, buffer_size - (out - buffer), "sub %s ", dvcurses_sub_names[bit]);
    return buffer;
}

// Both ends are included: bit_span(13, 14) is (4 - 1) << 13, or 0x6000. The span must be shorter
// than 64 bits for the shift to be defined.
static unsigned long long bit_span(int first, int last) {
    return ((1ull << (last - first + 1)) - 1) << first;
}

int mutually_exclusive_substitutions(unsigned long long substitution) {
    // Each of the 38 bits is in exactly one group, so a new substitution has to be added to one
    // here. "lit" with "elf" is allowed, being from two groups; "lit" with "unlit" is not.
    const unsigned long long groups[] = {
        bit_span(13, 14), // lighting
        bit_span(15, 17), // object from a monster
        bit_span(0, 12),  // level or branch
        bit_span(18, 30), // role
        bit_span(31, 32), // gender
        bit_span(33, 37), // race
    };
    for (unsigned long long group : groups)
        if (popcount(substitution & group) >= 2)
            return 1;
    return 0;
}

unsigned long long sensible_substitutions(int tileno) {
    // Monsters accept all 38 substitutions. The number is not checked otherwise, so one outside
    // every range gets the mask for things that are not monsters.
    if (in_range(tileno, TILENO_MON_FIRST, NUMMONS))
        return bit_span(0, NUM_SUBSTITUTIONS - 1);
    // Corpse, statue, figurine, gender and race apply to monsters only.
    return bit_span(0, 14) | bit_span(18, 30);
}
