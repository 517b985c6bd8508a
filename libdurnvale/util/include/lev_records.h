// The records a level description fills, and the working state of one compile.
#pragma once

#include "levelfile.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

inline constexpr int MAX_REGISTERS = 10;
inline constexpr int MAX_OF_TYPE = 127;         // entries per list of a room or map part
inline constexpr int MAX_PASSWALLS = 31;        // non-passwall areas per map part
inline constexpr int MAX_ROOMS = 80;            // rooms per room level
inline constexpr int MAX_SUBROOMS = 24;         // subrooms of one parent
inline constexpr int MAX_MESSAGE = 255;         // bytes of a level message
inline constexpr size_t MAP_BUFFER_SIZE = 4096; // a map block with its final NUL
inline constexpr int ERROR_LIMIT = 25;

// A monster's alignment that the description leaves out (LEVEL_RANDOM is "random").
inline constexpr int ALIGN_NOT_GIVEN = -12;

// A corridor end as the grammar passes it around.
struct corpos_rec {
    int8_t room, wall, door;
};

struct lev_init {
    int8_t init_present, padding, fg, bg, smoothed, joined, lit, walled;
};

struct door_rec {
    int8_t x, y, mask;
};
struct room_door_rec {
    int8_t wall, pos, secret, mask;
};
struct trap_rec {
    int8_t x, y, chance, type;
};
struct monster_rec {
    std::string name, appear_as;
    int16_t id;
    int8_t align, x, y, chance, cls, appear, peaceful, asleep;
};
struct object_rec {
    std::string name;
    int32_t corpsenm;
    int16_t id, spe;
    int8_t x, y, chance, cls, containment, curse_state;
};
struct altar_rec {
    int8_t x, y, align, shrine;
};
struct drawbridge_rec {
    int8_t x, y, dir, db_open;
};
struct walk_rec {
    int8_t x, y, dir;
};
struct digpos_rec {
    int8_t x1, y1, x2, y2;
};
struct stair_rec { // ladders too
    int8_t x, y, up;
};
struct region_rec {
    int8_t x1, y1, x2, y2, rtype, rlit, rirreg;
};
struct lev_region_rec {
    digpos_rec inarea, delarea;
    int8_t in_islev, del_islev, rtype;
    std::string rname;
};
struct gold_rec {
    int8_t x, y;
    int32_t amount;
};
struct engraving_rec {
    int8_t x, y;
    std::string engr;
    int8_t etype;
};
struct spot_rec { // fountains, sinks, pools
    int8_t x, y;
};

// What the statements of one room or map part collect.
struct placed_lists {
    std::vector<region_rec> regions;
    std::vector<lev_region_rec> lev_regions;
    std::vector<door_rec> doors;
    std::vector<room_door_rec> room_doors;
    std::vector<drawbridge_rec> drawbridges;
    std::vector<walk_rec> walks;
    std::vector<digpos_rec> nondig, nonpass;
    std::vector<stair_rec> ladders, stairs;
    std::vector<altar_rec> altars;
    std::vector<spot_rec> fountains, sinks, pools;
    std::vector<trap_rec> traps;
    std::vector<monster_rec> monsters;
    std::vector<object_rec> objects;
    std::vector<gold_rec> golds;
    std::vector<engraving_rec> engravings;
};

using terrain_map = std::vector<std::vector<int8_t>>; // rows of terrain codes

struct mazepart {
    int8_t halign = 1, valign = 1;
    int xsize = 0, ysize = 0;
    terrain_map map;
    std::vector<int8_t> robjects, rloc_x, rloc_y, rmonst;
    placed_lists lists;
};

struct room_rec {
    std::optional<std::string> name, parent;
    int8_t x, y, w, h, xalign, yalign, rtype, chance, rlit, filled;
    placed_lists lists;
};

struct corridor_rec {
    corpos_rec src, dest;
};

struct coord32 {
    int x, y;
};
struct size32 {
    int height, width;
};
struct region32 {
    int x1, y1, x2, y2;
};

// Everything one input file works on. Only the output prefix and the warning count outlive a file.
struct lev_state {
    std::string fname = "(stdin)";

    coord32 current_coord{};
    size32 current_size{};
    coord32 current_align{};
    region32 current_region{};
    region32 first_region{}; // the first area of a two-area statement
    bool in_room = false;

    lev_init init_lev{};
    int32_t lev_flags = 0;

    int8_t olist[MAX_REGISTERS]{}, mlist[MAX_REGISTERS]{};
    int8_t plist_x[MAX_REGISTERS]{}, plist_y[MAX_REGISTERS]{};
    int n_olist = 0, n_mlist = 0, n_plist = 0;

    std::string tmpmessage, tmphallumsg;

    // The level being read.
    std::string level_name;
    int8_t filling = 0;
    std::vector<mazepart> parts;
    mazepart part;               // the map part being read
    bool part_has_block = false; // its map came from a map block (the cell checks read it)
    int max_x_map = 78, max_y_map = 21;
    std::vector<room_rec> rooms;
    room_rec room{}; // the room being read
    std::vector<corridor_rec> corridors;
    std::vector<int8_t> level_robjects, level_rmonst;
    placed_lists collect;
};

struct lev_settings {
    std::string outprefix;
    int want_warnings = 0;
    FILE *out = nullptr; // progress lines; standard output when null
    FILE *err = nullptr; // errors and warnings; standard error when null
    // Where level files go; when null they are written to disk.
    bool (*sink)(const std::string &path, const std::string &bytes) = nullptr;
};

extern lev_state lc;
extern lev_settings lev_opts;
extern int line_number;
extern int colon_line_number;
extern int fatal_error;
extern bool lev_stopped; // the program has ended (too many errors, unwritable output)
extern int lev_stop_status;

FILE *lev_out();
FILE *lev_err();
void yyerror(const char *msg);
void yywarning(const char *msg);
// yyerror/yywarning with a printf format.
void lev_errorf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void lev_warningf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void lev_stop(int status);

// A fresh compiler for the next input file: only lev_opts survives.
void reset_compiler_state();
