// The level file that mapwright writes and the engine reads: every number both sides must agree
// on lives here. levelfile.md beside this header tells the layout.
#pragma once

#include <cstdint>

// ---- header ----

inline constexpr uint32_t LEVEL_INCARNATION = 0x04030000;
inline constexpr uint32_t LEVEL_FEATURE_SET = 0;
// 383 monsters in bits 0-11, 438 objects in bits 12-23, and 33 in the top byte.
inline constexpr uint32_t LEVEL_ENTITY_COUNT = 0x211B617F;
static_assert(LEVEL_ENTITY_COUNT == (383u | 438u << 12 | 33u << 24));

enum level_kind : int { LEVEL_ROOMS = 1, LEVEL_MAZE = 2 };

// ---- values inside the bodies ----

// A coordinate, class or alignment left to chance; other negative coordinates name registers.
inline constexpr int LEVEL_RANDOM = -11;

inline constexpr int LEVEL_MAX_PARTS = 12; // map parts of a maze level
inline constexpr int LEVEL_MAX_MAP_WIDTH = 76;
inline constexpr int LEVEL_MAX_MAP_ROWS = 21;

// What a map cell holds.
enum level_terrain : int {
    TERRAIN_STONE = 0,
    TERRAIN_VWALL = 1,
    TERRAIN_HWALL = 2,
    TERRAIN_TLCORNER = 3,
    TERRAIN_TRCORNER = 4,
    TERRAIN_BLCORNER = 5,
    TERRAIN_BRCORNER = 6,
    TERRAIN_CROSSWALL = 7,
    TERRAIN_TUWALL = 8,
    TERRAIN_TDWALL = 9,
    TERRAIN_TLWALL = 10,
    TERRAIN_TRWALL = 11,
    TERRAIN_DBWALL = 12,
    TERRAIN_TREE = 13,
    TERRAIN_SDOOR = 14,
    TERRAIN_SCORR = 15,
    TERRAIN_POOL = 16,
    TERRAIN_MOAT = 17,
    TERRAIN_WATER = 18,
    TERRAIN_LAVA = 20,
    TERRAIN_IRONBARS = 21,
    TERRAIN_DOOR = 22,
    TERRAIN_CORR = 23,
    TERRAIN_ROOM = 24, // this and every code above it is open ground
    TERRAIN_FOUNTAIN = 27,
    TERRAIN_THRONE = 28,
    TERRAIN_SINK = 29,
    TERRAIN_ICE = 32,
    TERRAIN_AIR = 34,
    TERRAIN_CLOUD = 35,
    TERRAIN_INVALID = 127, // a map character with no code
};

// A door's state (`mask` of a door record).
enum level_door : int { DOOR_NONE = 0, DOOR_BROKEN = 1, DOOR_OPEN = 2, DOOR_CLOSED = 4, DOOR_LOCKED = 8 };

// What a level region is for (`rtype` of a level region). A stair region's kind is its up flag.
enum level_region_kind : int {
    REGION_DOWN_STAIR = 0,
    REGION_UP_STAIR = 1,
    REGION_PORTAL = 2,
    REGION_BRANCH = 3,
    REGION_TELEPORT = 4,
    REGION_TELEPORT_UP = 5,
    REGION_TELEPORT_DOWN = 6,
};

// Where a map part sits: `halign` left to right, `valign` top (1) to bottom (5).
enum level_align : int {
    ALIGN_LEFT = 1,
    ALIGN_HALF_LEFT = 2,
    ALIGN_CENTER = 3,
    ALIGN_HALF_RIGHT = 4,
    ALIGN_RIGHT = 5,
    ALIGN_TOP = ALIGN_LEFT,
    ALIGN_BOTTOM = ALIGN_RIGHT,
};
