// What one map square looks like: the client's copy of the engine's drawing information, the
// substitutions of a square, and the drawing of one layer through the loaded tile set into a tile
// image or the text cell being composed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "durnvale_types.h"
#include "tw.h"

// What the drawing asks of a symbol's name, worked out once when the drawing information is
// built, so no square compares names.
enum symdef_traits : unsigned {
    SYMTRAIT_CORRIDOR = 0x01,    // "corr"
    SYMTRAIT_ROOM = 0x02,        // "room"
    SYMTRAIT_STONE = 0x04,       // "stone"
    SYMTRAIT_CLOSED_DOOR = 0x08, // "vcdoor", "hcdoor"
    SYMTRAIT_NOT_TRAPPED = 0x10, // "magic portal", "vibrating square": no trapped marker
};

struct curses_symdef {
    char *symname;
    int color;
    wchar_t unichar[6];
    short ch;
    dv_bool custom;
    int tileno;                  // looked up once; -1 when the tile sequence has no such name
    unsigned traits;             // symdef_traits
    unsigned long long obj_subs; // objects: the corpse, statue or figurine substitution, else 0
};

struct curses_drawing_info {
    curses_symdef *bgelements, *traps, *objects, *invis, *monsters, *warnings, *explsyms, *expltypes,
        *zapsyms, *zaptypes, *effects, *swallowsyms;
    int num_bgelements, num_traps, num_objects, num_monsters, num_warnings, num_expltypes, num_zaptypes,
        num_effects, bg_feature_offset;
    // Explosions and zaps draw a symbol of a type: type * 9 + symbol and type * 4 + symbol.
    int *expl_tilenos, *zap_tilenos;
};

// What the squares are drawn with, written by the display layer.
struct square_drawing {
    curses_drawing_info *drawing; // the default drawing information
    int level_display_mode;
    uint32_t cell; // the text cell being composed
};
extern square_drawing drawing_state;
inline curses_drawing_info *&default_drawing = drawing_state.drawing;
inline int &curses_level_display_mode = drawing_state.level_display_mode;
inline uint32_t &curcchar = drawing_state.cell;

inline constexpr uint32_t CCHAR_RESTING = 0x20003F; // "?" in colour 1
inline constexpr int NUM_LEVEL_DISPLAY_MODES = 13;

// Substitution bits of the substitution table.
inline constexpr unsigned long long SUB_LIT = 1ull << 13, SUB_UNLIT = 1ull << 14, SUB_CORPSE = 1ull << 15,
                                    SUB_STATUE = 1ull << 16, SUB_FIGURINE = 1ull << 17;

void init_displaychars();
void free_displaychars();
curses_symdef *load_dv_symarray(const dv_symdef *src, int len);
void free_symarray(curses_symdef *array, int len);
// How many symbol names were looked up in the tile sequence since the client started.
long symbol_tile_lookups();

void curses_notify_level_changed(int dmode);

// The background index of a square is corrected first (to the last element when out of range).
unsigned long long dbe_substitution(dv_dbuf_entry *dbe);
// The role, gender and race substitutions follow the last status record; true when they changed
// since the last call (the whole map then needs drawing again).
bool refresh_player_substitutions();
// How often the role, gender and race substitutions were worked out since the client started.
long player_substitution_computations();

void print_tile_number(WINDOW *win, int tileno, unsigned long long substitutions);
// An unknown name (tile number -1) draws tile 0.
void print_tile(WINDOW *win, const curses_symdef *sym, unsigned long long substitutions);
void print_background_tile(WINDOW *win, dv_dbuf_entry *dbe);
void init_cchar(int c);
void print_cchar(WINDOW *win);

// ---- the pure pieces ----

// The entry of a table of count 16-byte records (sorted by tile number) that draws tileno with
// these substitutions: the last entry of the tile's run whose substitutions are all requested,
// else the run's first; without a run, the first entry above, else the last. -1 for no entries.
long find_tile_entry(const unsigned char *table, std::size_t count, int tileno,
                     unsigned long long substitutions);
uint32_t tile_entry_value(const unsigned char *table, long index);
// One layer's text cell merged over the cell below.
uint32_t merge_cchar(uint32_t below, uint32_t layer, bool darkgray);
// The character a cell shows: its code point when that is printable and one column wide, else '?'.
wchar_t cchar_display_char(uint32_t cell);
