// Tile numbers and tile names: one number from 0 to 1023 and one unique name for everything the
// client can draw, plus the substitutions that qualify a tile.
#pragma once

#include <cstdint>

inline constexpr int TILENO_BG_FIRST = 0;
inline constexpr int TILENO_GENBRAND_FIRST = 48;
inline constexpr int TILENO_TRAP_FIRST = 53;
inline constexpr int TILENO_OBJ_FIRST = 76;
inline constexpr int TILENO_INVIS = 514;
inline constexpr int TILENO_MON_FIRST = 515;
inline constexpr int TILENO_MONBRAND_FIRST = 898;
inline constexpr int TILENO_WARN_FIRST = 902;
inline constexpr int TILENO_EXPL_FIRST = 908;
inline constexpr int TILENO_ZAP_FIRST = 971;
inline constexpr int TILENO_SWALLOW_FIRST = 1007;
inline constexpr int TILENO_EFFECT_FIRST = 1015;
inline constexpr int TILENO_COUNT = 1024;
inline constexpr int TILENO_ANY = -1;

inline constexpr int NUM_SUBSTITUTIONS = 38;

struct dv_symdef;

struct symdef_array {
    int offset;
    const dv_symdef *syms;
    const dv_symdef *types;
    int symslen;
    int typeslen;
};

extern const char *const dvcurses_branding_names[9];
extern const char *const dvcurses_effect_names[9];
extern const char *const dvcurses_swallow_names[8];
extern const char *const dvcurses_sub_names[NUM_SUBSTITUTIONS + 1]; // ends with a null
extern const symdef_array symdef_arrays[7];

// Null for a number outside 0..1023; the text may live in a buffer the next call overwrites.
// Aborts with a message if the name does not lead back to the number (inconsistent tables).
const char *name_from_tileno(int tileno);
// The tile of a tile name, or -1. offset is the first number of the one range to search, or
// TILENO_ANY.
int tileno_from_name(const char *name, int offset);
// The tile of a symbol name of the drawing information, or -1; type names the kind of an
// explosion or zap and is ignored elsewhere.
int tileno_from_api_name(const char *name, const char *type, int offset);
// Text-cell value, 0xFFFFFFFF for a tile without a symbol.
unsigned long cchar_from_tileno(int tileno);
// Gathers the leading "sub NAME " clauses and moves *name past them.
unsigned long long substitution_from_name(const char **name);
// "sub NAME " for every set bit, valid until the next call; null (the previous text kept) when
// the buffer cannot grow.
const char *name_from_substitution(unsigned long long substitution);
// 1 when two substitutions of one group (lighting, level, role, ...) are both set.
int mutually_exclusive_substitutions(unsigned long long substitution);
unsigned long long sensible_substitutions(int tileno);
