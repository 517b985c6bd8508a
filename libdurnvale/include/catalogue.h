// The catalogue: everything the game can draw. Positions in these tables are numbers that tile
// numbers and level files are built on, so their order never changes.
#pragma once

#include "durnvale_types.h"
#include "xmalloc.h"

inline constexpr int NUMMONS = 383;
inline constexpr int NUM_OBJECTS = 438;
inline constexpr int MAXOCLASSES = 18; // object classes 1..17; 18 answers "no class"
inline constexpr int MAXMCLASSES = 60; // monster classes 1..59; 60 answers "no class"
inline constexpr int TRAPNUM = 23;
inline constexpr int NUM_WARNINGS = 6;
inline constexpr int NUM_EXPLSYMS = 9;
inline constexpr int EXPL_MAX = 7;
inline constexpr int NUM_ZAPSYMS = 4;
inline constexpr int NUM_ZAP = 9;
inline constexpr int NUM_EFFECTS = 9;
inline constexpr int NUM_SWALLOWSYMS = 8;
inline constexpr int OBJ_NAME_SLOT = 81; // one unique object name with its terminating zero

enum object_classes : int {
    ILLEGAL_CLASS = 1,
    WEAPON_CLASS,
    ARMOR_CLASS,
    RING_CLASS,
    AMULET_CLASS,
    TOOL_CLASS,
    FOOD_CLASS,
    POTION_CLASS,
    SCROLL_CLASS,
    SPELLBOOK_CLASS,
    WAND_CLASS,
    COIN_CLASS,
    ROCK_CLASS,        // gems and stones, '*'
    LARGE_STONE_CLASS, // boulders and statues
    IRON_BALL_CLASS,
    CHAIN_CLASS,
    VENOM_CLASS,
};
static_assert(VENOM_CLASS + 1 == MAXOCLASSES);

inline constexpr int MONCLASS_HUMAN = 53; // '@'

enum dungeon_symbols : int {
    S_unexplored,
    S_stone,
    S_vwall,
    S_hwall,
    S_tlcorn,
    S_trcorn,
    S_blcorn,
    S_brcorn,
    S_crwall,
    S_tuwall,
    S_tdwall,
    S_tlwall,
    S_trwall,
    S_corr,
    S_room,
    S_pool,
    S_air,
    S_cloud,
    S_water,
    S_ice,
    S_lava,
    S_ndoor,
    S_vodoor,
    S_hodoor,
    S_vcdoor,
    S_hcdoor,
    S_bars,
    S_tree,
    S_upstair,
    S_dnstair,
    S_upladder,
    S_dnladder,
    S_upsstair,
    S_dnsstair,
    S_altar,
    S_laltar,
    S_naltar,
    S_caltar,
    S_ualtar,
    S_aaltar,
    S_grave,
    S_throne,
    S_sink,
    S_fountain,
    S_vodbridge,
    S_hodbridge,
    S_vcdbridge,
    S_hcdbridge,
    S_cmap_COUNT,
    S_vodoor_meml = S_cmap_COUNT,
    S_vodoor_memt,
    S_vodoor_memlt,
    S_hodoor_meml,
    S_hodoor_memt,
    S_hodoor_memlt,
    S_vcdoor_meml,
    S_vcdoor_memt,
    S_vcdoor_memlt,
    S_hcdoor_meml,
    S_hcdoor_memt,
    S_hcdoor_memlt,
    MAXPCHARS,
};
// The drawing information's arrays and the tile sequence count on these sizes.
static_assert(S_cmap_COUNT == 48 && S_hcdoor_memlt == 59 && MAXPCHARS == 60);

struct permonst {
    const char *mname;
    char mlet;            // class number
    unsigned char mcolor; // colour number
};

struct objclass {
    char oc_class; // class number
    unsigned char oc_color;
};

struct objdescr {
    const char *oc_name;  // actual name, or null
    const char *oc_descr; // appearance before identification, or null
};

extern const permonst mons[NUMMONS + 1]; // ends with an empty name, class 0
extern const objclass const_objects[NUM_OBJECTS + 1];
extern const objdescr obj_descr[NUM_OBJECTS + 1];
extern objclass *objects; // modifiable copy (terminator included), after init_objlist()

extern const dv_symdef defsyms[S_cmap_COUNT];
extern const char *const defexplain[S_cmap_COUNT];
extern const dv_symdef trapsyms[TRAPNUM];
extern const char *const trapexplain[TRAPNUM];
extern const dv_symdef warnsyms[NUM_WARNINGS];
extern const dv_symdef explsyms[NUM_EXPLSYMS];
extern const dv_symdef expltypes[EXPL_MAX];
extern const dv_symdef zapsyms[NUM_ZAPSYMS];
extern const dv_symdef zaptypes[NUM_ZAP];
extern const dv_symdef effectsyms[NUM_EFFECTS];
extern const dv_symdef swallowsyms[NUM_SWALLOWSYMS];

extern const char def_oc_syms[MAXOCLASSES];
extern const char *const oc_class_names[MAXOCLASSES]; // "illegal objects", "weapons", ...; entry 0 empty
extern const char def_monsyms[MAXMCLASSES];

extern xmalloc_block *xm_drawing;
extern bool unique_object_names_initialized;

// Exported by the programs under this plain name. Valid until the next call, which releases it;
// null when memory runs out.
extern "C" dv_drawing_info *dv_get_drawing_info();

// The drawing name of a monster (null outside 0..NUMMONS-1). A were-creature in human form gets
// "human " ahead of its name, in a block of xm_drawing valid until the next dv_get_drawing_info().
const char *make_mon_name(int mnum);
// Whether make_mon_name(mnum) would give this name, without allocating.
bool mon_drawing_name_equals(int mnum, const char *name);
// The unique drawing name of an object (null outside 0..NUM_OBJECTS-1); lives for the process.
const char *make_object_name(int otyp);
void initialize_unique_object_names();

// Allocates objects and copies const_objects into it; false when memory runs out. A second call
// keeps the existing copy.
bool init_objlist();
void free_objlist();

int def_char_to_objclass(char ch); // 1..17, or MAXOCLASSES
int def_char_to_monclass(char ch); // 1..59, or MAXMCLASSES
