// The symbol tables of everything drawn that is not a monster or an object, the drawing names of
// monsters and objects, and the drawing information assembled from them.
#include "catalogue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Holds the character, name and colour of the map features, traps, warnings, explosions, zaps and
// other effects, and bundles these tables with freshly built object and monster rows into one
// dv_drawing_info. dv_get_drawing_info() drops its previous result, allocates from xm_drawing and
// fills the rows through make_object_name() and make_mon_name(). Object names are built once into
// a static array and stay, while monster names that need a prefix live in xm_drawing and go with
// the next call. Rows are found by position, so row n of defsyms must stay the row of value n in
// dungeon_symbols.
const dv_symdef defsyms[S_cmap_COUNT] = {
    {' ', "unexplored", 7}, // 0 S_unexplored
    {' ', "stone", 7},      // 1 S_stone
    {'|', "vwall", 7},      // 2 S_vwall
    {'-', "hwall", 7},      // 3 S_hwall
    {'-', "tlcorn", 7},     // 4 S_tlcorn
    {'-', "trcorn", 7},     // 5 S_trcorn
    {'-', "blcorn", 7},     // 6 S_blcorn
    {'-', "brcorn", 7},     // 7 S_brcorn
    {'-', "crwall", 7},     // 8 S_crwall
    {'-', "tuwall", 7},     // 9 S_tuwall
    {'-', "tdwall", 7},     // 10 S_tdwall
    {'|', "tlwall", 7},     // 11 S_tlwall
    {'|', "trwall", 7},     // 12 S_trwall
    {'#', "corr", 7},       // 13 S_corr
    {'.', "room", 7},       // 14 S_room
    {'}', "pool", 4},       // 15 S_pool
    {' ', "air", 6},        // 16 S_air
    {'#', "cloud", 7},      // 17 S_cloud
    {'}', "water", 4},      // 18 S_water
    {'.', "ice", 6},        // 19 S_ice
    {'}', "lava", 1},       // 20 S_lava
    {'.', "ndoor", 7},      // 21 S_ndoor
    {'-', "vodoor", 3},     // 22 S_vodoor
    {'|', "hodoor", 3},     // 23 S_hodoor
    {'+', "vcdoor", 3},     // 24 S_vcdoor
    {'+', "hcdoor", 3},     // 25 S_hcdoor
    {'#', "bars", 6},       // 26 S_bars
    {'#', "tree", 2},       // 27 S_tree
    {'<', "upstair", 15},   // 28 S_upstair
    {'>', "dnstair", 15},   // 29 S_dnstair
    {'<', "upladder", 11},  // 30 S_upladder
    {'>', "dnladder", 11},  // 31 S_dnladder
    {'<', "upsstair", 43},  // 32 S_upsstair
    {'>', "dnsstair", 43},  // 33 S_dnsstair
    {'_', "altar", 7},      // 34 S_altar
    {'_', "laltar", 15},    // 35 S_laltar
    {'_', "naltar", 7},     // 36 S_naltar
    {'_', "caltar", 0},     // 37 S_caltar
    {'_', "ualtar", 1},     // 38 S_ualtar
    {'_', "aaltar", 11},    // 39 S_aaltar
    {'|', "grave", 0},      // 40 S_grave
    {'\\', "throne", 11},   // 41 S_throne
    {'#', "sink", 7},       // 42 S_sink
    {'{', "fountain", 12},  // 43 S_fountain
    {'#', "vodbridge", 3},  // 44 S_vodbridge
    {'#', "hodbridge", 3},  // 45 S_hodbridge
    {'+', "vcdbridge", 11}, // 46 S_vcdbridge
    {'+', "hcdbridge", 11}, // 47 S_hcdbridge
};

// Runs parallel to defsyms: the same index gives the symbol there and its wording here, so a row
// added to one needs its partner in the other. Several rows may share a wording; do_whatis() in
// commands.cpp drops the repeats.
const char *const defexplain[S_cmap_COUNT] = {
    "unexplored area",
    "solid rock",
    "wall",
    "wall",
    "wall",
    "wall",
    "wall",
    "wall",
    "wall",
    "wall",
    "wall",
    "wall",
    "wall",
    "corridor",
    "the floor of a room",
    "water",
    "air",
    "cloud",
    "underwater",
    "ice",
    "molten lava",
    "doorway",
    "open door",
    "open door",
    "closed door",
    "closed door",
    "iron bars",
    "tree",
    "staircase up",
    "staircase down",
    "ladder up",
    "ladder down",
    "long staircase up",
    "long staircase down",
    "altar",
    "lawful altar",
    "neutral altar",
    "chaotic altar",
    "unaligned altar",
    "aligned altar",
    "grave",
    "opulent throne",
    "sink",
    "fountain",
    "lowered drawbridge",
    "lowered drawbridge",
    "raised drawbridge",
    "raised drawbridge",
};

// A trap's explanation is its symbol name.
constexpr const char *const trapexplain[TRAPNUM] = {
    "arrow trap",
    "dart trap",
    "falling rock trap",
    "squeaky board",
    "bear trap",
    "land mine",
    "rolling boulder trap",
    "sleeping gas trap",
    "rust trap",
    "fire trap",
    "pit",
    "spiked pit",
    "hole",
    "trap door",
    "vibrating square",
    "teleportation trap",
    "level teleporter",
    "magic portal",
    "web",
    "statue trap",
    "magic trap",
    "anti-magic field",
    "polymorph trap",
};

// Each row borrows its name from trapexplain, so a trap's text is changed in one place. A map cell
// stores its trap as 1 to 23, with 0 for none, so trap 4 is row 3, the squeaky board.
const dv_symdef trapsyms[TRAPNUM] = {
    {'^', trapexplain[0], 6},   {'^', trapexplain[1], 6},   {'^', trapexplain[2], 7},
    {'^', trapexplain[3], 3},   {'^', trapexplain[4], 6},   {'^', trapexplain[5], 1},
    {'^', trapexplain[6], 7},   {'^', trapexplain[7], 12},  {'^', trapexplain[8], 4},
    {'^', trapexplain[9], 9},   {'^', trapexplain[10], 0},  {'^', trapexplain[11], 0},
    {'^', trapexplain[12], 3},  {'^', trapexplain[13], 3},  {'^', trapexplain[14], 11},
    {'^', trapexplain[15], 5},  {'^', trapexplain[16], 5},  {'^', trapexplain[17], 13},
    {'^', trapexplain[18], 7},  {'^', trapexplain[19], 7},  {'^', trapexplain[20], 12},
    {'^', trapexplain[21], 12}, {'^', trapexplain[22], 10},
};

// The character of row n is the digit n, while the name counts from one: row 0 shows '0' and is
// called "warn1".
const dv_symdef warnsyms[NUM_WARNINGS] = {
    {'0', "warn1", 15}, {'1', "warn2", 1}, {'2', "warn3", 1},
    {'3', "warn4", 1},  {'4', "warn5", 5}, {'5', "warn6", 13},
};

// The cells of a 3 by 3 block in reading order.
const dv_symdef explsyms[NUM_EXPLSYMS] = {
    {'/', "exp_top_l", 9},  {'-', "exp_top_c", 9}, {'\\', "exp_top_r", 9},
    {'|', "exp_mid_l", 9},  {' ', "exp_mid_c", 9}, {'|', "exp_mid_r", 9},
    {'\\', "exp_bot_l", 9}, {'-', "exp_bot_c", 9}, {'/', "exp_bot_r", 9},
};

// The character is 0 because these rows carry a name and a colour; the shapes of an explosion are
// in explsyms.
const dv_symdef expltypes[EXPL_MAX] = {
    {0, "dark", 0},    {0, "noxious", 2}, {0, "muddy", 3},   {0, "wet", 4},
    {0, "magical", 5}, {0, "fiery", 9},   {0, "frosty", 15},
};

const dv_symdef zapsyms[NUM_ZAPSYMS] = {
    {'|', "zap_v", 12},
    {'-', "zap_h", 12},
    {'\\', "zap_ld", 12},
    {'/', "zap_rd", 12},
};

// As in expltypes, the character is 0: the shapes of a zap are the four rows of zapsyms.
const dv_symdef zaptypes[NUM_ZAP] = {
    {0, "missile", 12},   {0, "fire", 9},        {0, "frost", 15}, {0, "sleep", 12}, {0, "death", 0},
    {0, "lightning", 15}, {0, "poison gas", 11}, {0, "acid", 2},   {0, "stun", 3},
};

const dv_symdef effectsyms[NUM_EFFECTS] = {
    {'*', "digbeam", 15},  {'!', "flashbeam", 15}, {')', "boomleft", 3},
    {'(', "boomright", 3}, {'0', "shield1", 12},   {'#', "shield2", 12},
    {'@', "shield3", 12},  {'*', "shield4", 12},   {'#', "gascloud", 7},
};

// The 3 by 3 block without its centre, in reading order.
const dv_symdef swallowsyms[NUM_SWALLOWSYMS] = {
    {'/', "swallow_top_l", 9}, {'-', "swallow_top_c", 9}, {'\\', "swallow_top_r", 9},
    {'|', "swallow_mid_l", 9}, {'|', "swallow_mid_r", 9}, {'\\', "swallow_bot_l", 9},
    {'-', "swallow_bot_c", 9}, {'/', "swallow_bot_r", 9},
};

// Owns the blocks of the last drawing information and the "human " names made since then.
// Releasing it makes pointers to both invalid at once.
xmalloc_block *xm_drawing = nullptr;
bool unique_object_names_initialized = false;

// Static storage lets the object rows hand out plain pointers that outlive every xmalloc_cleanup()
// of xm_drawing.
static char unique_object_names[NUM_OBJECTS][OBJ_NAME_SLOT];

// The result serves as a printf format with exactly one %s, into which the caller puts the text. A
// text "ruby" of class RING_CLASS becomes "ruby ring"; classes without a case keep their text
// unchanged.
static const char *base_name_format(int oclass, const char *text) {
    switch (oclass) {
    case RING_CLASS:
        return "%s ring";
    case POTION_CLASS:
        return "%s potion";
    case SPELLBOOK_CLASS:
        return "%s spellbook";
    case WAND_CLASS:
        return "%s wand";
    case ROCK_CLASS:
        return "%s gem";
    case AMULET_CLASS:
        // The Amulet and its imitation read badly with a second "amulet".
        return text[0] == 'A' ? "%s" : "%s amulet";
    default:
        return "%s";
    }
}

// Long names are cut to fit their slot.
static void format_cut(char *out, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most size bytes including the terminating zero, so a cut name is still a
    // complete string.
    std::vsnprintf(out, size, format, args);
    va_end(args);
}

// Appearances are shared, so objects with equal base names are told apart by a number within
// their group: "bags 0", "bags 1", ...
void initialize_unique_object_names() {
    for (int i = 0; i < NUM_OBJECTS; i++) {
        // The appearance comes first, so an object is named by how it looks before identification.
        // The actual name is used when there is no appearance, and an empty text when both are
        // null, which keeps a null pointer away from %s.
        const char *text = obj_descr[i].oc_descr ? obj_descr[i].oc_descr : obj_descr[i].oc_name;
        if (!text)
            text = "";
        format_cut(unique_object_names[i], OBJ_NAME_SLOT - 1,
                   base_name_format(const_objects[i].oc_class, text), text);
    }

    // leader[i] becomes the lowest index that shares the name of i, or -1 for a name that is
    // already unique. All leaders are found before any name changes, because numbering the first
    // member would stop the rest from matching it.
    int leader[NUM_OBJECTS];
    for (int i = 0; i < NUM_OBJECTS; i++) {
        leader[i] = -1;
        for (int j = 0; j < NUM_OBJECTS; j++) {
            if (j != i && std::strcmp(unique_object_names[i], unique_object_names[j]) == 0) {
                // j rises from 0, so the first match of a later member is the group's lowest
                // index, and the lowest member itself finds a higher j and keeps i. Equal names at
                // 5, 9 and 12 all get leader 5.
                leader[i] = i < j ? i : j;
                break;
            }
        }
    }

    for (int i = 0; i < NUM_OBJECTS; i++) {
        if (leader[i] < 0)
            continue;
        int position = 0;
        // Counts the earlier members of the same group. With members 5, 9 and 12 the positions are
        // 0, 1 and 2.
        for (int k = 0; k < i; k++)
            position += leader[k] == leader[i];
        char base[OBJ_NAME_SLOT];
        // The name is copied out first because the formatted result goes back into the same slot,
        // and vsnprintf must not read from the buffer it writes.
        std::memcpy(base, unique_object_names[i], sizeof base);
        format_cut(unique_object_names[i], OBJ_NAME_SLOT, "%ss %d", base, position);
    }
    unique_object_names_initialized = true;
}

const char *make_object_name(int otyp) {
    if (otyp < 0 || otyp >= NUM_OBJECTS)
        return nullptr;
    // The first request builds the names of all objects, since a number can be given only once the
    // whole group is known. Later calls just return the slot.
    if (!unique_object_names_initialized)
        initialize_unique_object_names();
    return unique_object_names[otyp];
}

// The name alone is not enough: the monster must also be of class '@' for its name to get the
// prefix. The index must already be in range.
static bool has_human_form(int mnum) {
    return mons[mnum].mlet == MONCLASS_HUMAN && std::strncmp(mons[mnum].mname, "were", 4) == 0;
}

static constexpr char human_prefix[] = "human ";

const char *make_mon_name(int mnum) {
    if (mnum < 0 || mnum >= NUMMONS)
        return nullptr;
    if (!has_human_form(mnum))
        return mons[mnum].mname;
    // sizeof human_prefix counts the terminating zero, so the sum fits exactly: for "werewolf" it
    // is 8 + 7 = 15, the 14 letters and space of "human werewolf" plus the zero.
    size_t size = std::strlen(mons[mnum].mname) + sizeof human_prefix;
    auto *name = static_cast<char *>(xmalloc(&xm_drawing, size));
    if (name)
        std::snprintf(name, size, "%s%s", human_prefix, mons[mnum].mname);
    return name;
}

bool mon_drawing_name_equals(int mnum, const char *name) {
    if (mnum < 0 || mnum >= NUMMONS || !name)
        return false;
    // Checks and skips the prefix in place instead of building the name. "human werewolf" is
    // compared from its seventh character on, and a bare "werewolf" does not match the human form.
    if (has_human_form(mnum)) {
        if (std::strncmp(name, human_prefix, sizeof human_prefix - 1) != 0)
            return false;
        name += sizeof human_prefix - 1;
    }
    return std::strcmp(name, mons[mnum].mname) == 0;
}

// The blocks are chained to xm_drawing, so callers release them together and never one by one. The
// result may be null.
template <class T> static T *drawing_alloc(size_t count) {
    return static_cast<T *>(xmalloc(&xm_drawing, count * sizeof(T)));
}

// The record's pointers are not const, but the caller only reads through them.
static dv_symdef *shared(const dv_symdef *table) {
    // The tables are const objects, so writing through the returned pointer would be undefined
    // behaviour.
    return const_cast<dv_symdef *>(table);
}

static void fill_objects(dv_symdef *out) {
    // The index stays in range, so make_object_name() gives no null here. The class number picks
    // the character from def_oc_syms.
    for (int i = 0; i < NUM_OBJECTS; i++)
        out[i] = {def_oc_syms[static_cast<int>(const_objects[i].oc_class)], make_object_name(i),
                  const_objects[i].oc_color};
}

// Every index passed is valid, so a null name can only mean that memory for a prefixed name ran
// out.
static bool fill_monsters(dv_symdef *out) {
    for (int i = 0; i < NUMMONS; i++) {
        const char *name = make_mon_name(i);
        if (!name)
            return false;
        out[i] = {def_monsyms[static_cast<int>(mons[i].mlet)], name, mons[i].mcolor};
    }
    return true;
}

extern "C" dv_drawing_info *dv_get_drawing_info() {
    // Everything handed out by the previous call goes here, including names from make_mon_name(),
    // so callers must fetch the information again rather than keep old pointers.
    xmalloc_cleanup(&xm_drawing);
    auto *info = drawing_alloc<dv_drawing_info>(1);
    auto *objs = drawing_alloc<dv_symdef>(NUM_OBJECTS);
    auto *invis = drawing_alloc<dv_symdef>(1);
    auto *monsters = drawing_alloc<dv_symdef>(NUMMONS);
    // The pointers are tested before fill_monsters() runs, because it writes into the array and
    // allocates more names. Any failure releases whatever was obtained, so there is no half-filled
    // result.
    if (!info || !objs || !invis || !monsters || !fill_monsters(monsters)) {
        xmalloc_cleanup(&xm_drawing);
        return nullptr;
    }
    fill_objects(objs);
    *invis = {'I', "invisible monster", 12};

    *info = dv_drawing_info{};
    // The fixed tables are shared rather than copied; just the record, the object rows, the
    // invisible monster and the monster rows belong to xm_drawing.
    info->bgelements = shared(defsyms);
    info->traps = shared(trapsyms);
    info->objects = objs;
    info->invis = invis;
    info->monsters = monsters;
    info->warnings = shared(warnsyms);
    info->explsyms = shared(explsyms);
    info->expltypes = shared(expltypes);
    info->zapsyms = shared(zapsyms);
    info->zaptypes = shared(zaptypes);
    info->effects = shared(effectsyms);
    info->swallowsyms = shared(swallowsyms);
    // Counts the 48 rows of defsyms. The remembered door values 48 to 59 in dungeon_symbols have
    // no row of their own. No count is set for explsyms, zapsyms and swallowsyms, whose lengths
    // are 9, 4 and 8.
    info->num_bgelements = S_cmap_COUNT;
    info->num_traps = TRAPNUM;
    info->num_objects = NUM_OBJECTS;
    info->num_monsters = NUMMONS;
    info->num_warnings = NUM_WARNINGS;
    info->num_expltypes = EXPL_MAX;
    info->num_zaptypes = NUM_ZAP;
    info->num_effects = NUM_EFFECTS;
    // Evaluates to 22, so the background rows 0 to 21, up to and including the empty doorway, lie
    // before the offset.
    info->bg_feature_offset = S_vodoor;
    return info;
}
