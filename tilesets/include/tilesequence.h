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

// ---- text cells ----
// The value of a text tile set's reference, and what cchar_from_tileno gives: bits 0 to 20 the
// character, 21 to 25 the foreground colour, 26 to 29 the background colour, 30 and 31 the
// underline mode. A KEEP value leaves that field of what lies below; a BASE value takes it from
// the tile the reference is based on, and is resolved before a file is written.
struct cchar_field {
    uint32_t mask;
    int shift;
    constexpr uint32_t get(uint32_t cell) const { return (cell & mask) >> shift; }
    constexpr uint32_t set(uint32_t cell, uint32_t value) const {
        return (cell & ~mask) | (value << shift & mask);
    }
};
inline constexpr cchar_field CCHAR_CHAR{0x1FFFFFu, 0};
inline constexpr cchar_field CCHAR_FG{31u << 21, 21};
inline constexpr cchar_field CCHAR_BG{15u << 26, 26};
inline constexpr cchar_field CCHAR_UNDERLINE{3u << 30, 30};

inline constexpr uint32_t CCHAR_BASECHAR = 0xD800; // a surrogate, so never a character of its own
inline constexpr uint32_t CCHAR_FG_KEEP = 16, CCHAR_FG_DISTURB = 17, CCHAR_FG_BASE = 18;
inline constexpr uint32_t CCHAR_BG_KEEP = 8, CCHAR_BG_BASE = 9;
inline constexpr uint32_t CCHAR_UL_REGULAR = 0, CCHAR_UL_UNDERLINED = 1, CCHAR_UL_KEEP = 2, CCHAR_UL_BASE = 3;

// No character, and every other field kept from below: the "invisible" cell.
inline constexpr uint32_t CCHAR_INVISIBLE =
    CCHAR_UNDERLINE.set(CCHAR_BG.set(CCHAR_FG.set(0, CCHAR_FG_KEEP), CCHAR_BG_KEEP), CCHAR_UL_KEEP);
static_assert(CCHAR_INVISIBLE == 0xA2000000u);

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
