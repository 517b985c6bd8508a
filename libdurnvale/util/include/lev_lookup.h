// Name and character lookups of the level compiler.
#pragma once

#include "levelfile.h"

#include <cstdint>

int get_room_type(const char *name);
int get_trap_type(const char *name);
int what_map_char(char ch);
int get_floor_type(char ch); // warns and gives -1 for a character with no terrain code
bool check_monster_char(char ch);
bool check_object_char(char ch);
int get_monster_id(const char *name, char cls);
int get_object_id(const char *name, char cls);

// Classes of terrain codes the checks use.
inline bool is_wall_like(int code) {
    return (code >= TERRAIN_STONE && code <= TERRAIN_SCORR) || code == TERRAIN_DOOR;
}
inline bool is_wall(int code) {
    return code >= TERRAIN_VWALL && code <= TERRAIN_DBWALL;
}
inline bool is_door(int code) {
    return code == TERRAIN_SDOOR || code == TERRAIN_DOOR;
}
