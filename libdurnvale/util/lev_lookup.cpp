// Room, trap, terrain, monster and object lookups.
#include "lev_lookup.h"

#include "catalogue.h"
#include "lev_records.h"

#include <cstring>
#include <utility>

namespace {

struct named_value {
    const char *name;
    int value;
};

// No name has the value 1, so position and value differ: "swamp" is at index 2 but gives 3.
const named_value room_types[] = {
    {"ordinary", 0},     {"throne", 2},       {"swamp", 3},        {"vault", 4},        {"beehive", 5},
    {"morgue", 6},       {"barracks", 7},     {"zoo", 8},          {"delphi", 9},       {"temple", 10},
    {"leprehall", 11},   {"cocknest", 12},    {"anthole", 13},     {"shop", 14},        {"armor shop", 15},
    {"scroll shop", 16}, {"potion shop", 17}, {"weapon shop", 18}, {"food shop", 19},   {"ring shop", 20},
    {"wand shop", 21},   {"tool shop", 22},   {"book shop", 23},   {"candle shop", 24},
};

const named_value trap_types[] = {
    {"arrow", 1},
    {"dart", 2},
    {"falling rock", 3},
    {"board", 4},
    {"bear", 5},
    {"land mine", 6},
    {"rolling boulder", 7},
    {"sleep gas", 8},
    {"rust", 9},
    {"fire", 10},
    {"pit", 11},
    {"spiked pit", 12},
    {"hole", 13},
    {"trap door", 14},
    {"vibrating square", 15},
    {"teleport", 16},
    {"level teleport", 17},
    {"magic portal", 18},
    {"web", 19},
    {"statue", 20},
    {"magic", 21},
    {"anti magic", 22},
    {"polymorph", 23},
};

// The first object of each class.
const int bases[MAXOCLASSES] = {0,   0,   1,   71,  152, 180, 191, 241, 270,
                                297, 323, 368, 395, 396, 432, 434, 435, 436};

// N comes from the array itself, so a new row needs no count changed. Names must match exactly,
// case included: "pit" gives 11 and "Pit" gives -1. name must not be null.
template <size_t N> int lookup(const named_value (&table)[N], const char *name) {
    for (const named_value &entry : table)
        if (std::strcmp(entry.name, name) == 0)
            return entry.value;
    return -1;
}

// A null a matches nothing. b is not tested, so callers must pass a real string.
bool names_equal(const char *a, const char *b) {
    return a != nullptr && std::strcmp(a, b) == 0;
}

} // namespace

int get_room_type(const char *name) {
    return lookup(room_types, name);
}
int get_trap_type(const char *name) {
    return lookup(trap_types, name);
}

int what_map_char(char ch) {
    switch (ch) {
    case ' ':
        return TERRAIN_STONE;
    case '|':
        return TERRAIN_VWALL;
    case '-':
        return TERRAIN_HWALL;
    case 'B':
        return TERRAIN_CROSSWALL;
    case 'T':
        return TERRAIN_TREE;
    case 'S':
        return TERRAIN_SDOOR;
    case 'H':
        return TERRAIN_SCORR;
    case 'P':
        return TERRAIN_POOL;
    case '}':
        return TERRAIN_MOAT;
    case 'W':
        return TERRAIN_WATER;
    case 'L':
        return TERRAIN_LAVA;
    case 'F':
        return TERRAIN_IRONBARS;
    case '+':
        return TERRAIN_DOOR;
    case '#':
        return TERRAIN_CORR;
    case '.':
        return TERRAIN_ROOM;
    case '{':
        return TERRAIN_FOUNTAIN;
    case '\\':
        return TERRAIN_THRONE;
    case 'K':
        return TERRAIN_SINK;
    case 'I':
        return TERRAIN_ICE;
    case 'A':
        return TERRAIN_AIR;
    case 'C':
        return TERRAIN_CLOUD;
    default:
        return TERRAIN_INVALID;
    }
}

// An unknown character costs a warning and not an error, so it does not withhold the level.
int get_floor_type(char ch) {
    int code = what_map_char(ch);
    if (code == TERRAIN_INVALID) {
        yywarning("Invalid fill character in MAZE declaration");
        return -1;
    }
    return code;
}

// MAXMCLASSES is the converter's answer for a character that names no class.
bool check_monster_char(char ch) {
    return def_char_to_monclass(ch) != MAXMCLASSES;
}
bool check_object_char(char ch) {
    return def_char_to_objclass(ch) != MAXOCLASSES;
}

// A cls of 0 searches all classes. With a class given, the same name in another class is not
// found. The lowest matching index wins.
int get_monster_id(const char *name, char cls) {
    int mclass = 0;
    if (cls != 0) {
        mclass = def_char_to_monclass(cls);
        if (mclass == MAXMCLASSES)
            return -1;
    }
    for (int i = 0; i < NUMMONS; i++)
        if ((mclass == 0 || mons[i].mlet == mclass) && names_equal(mons[i].mname, name))
            return i;
    return -1;
}

// Here a class narrows the range that is scanned, not just the test. That works only while objects
// is sorted by class and obj_descr uses the same indexes.
int get_object_id(const char *name, char cls) {
    int oclass = 0;
    // Where char is signed, a negative cls counts as no class and searches the whole table.
    if (cls > 0) {
        oclass = def_char_to_objclass(cls);
        if (oclass == MAXOCLASSES)
            return -1;
    }
    if (oclass == 0) {
        for (int i = 0; i < NUM_OBJECTS; i++)
            if (names_equal(obj_descr[i].oc_name, name))
                return i;
        return -1;
    }
    // Class 2 starts at 1 and class 3 at 71, so a search in class 2 begins at 1 and ends where the
    // class changes.
    int first = bases[oclass];
    // Keeps the read of objects[first] inside the table.
    if (first > NUM_OBJECTS - 1)
        return -1;
    // If bases fell out of step with objects, the loop below would stop at once and the name would
    // look unknown. This reports the mismatch as an error instead.
    if (objects[first].oc_class != oclass) {
        lev_errorf("Object class %d has base %d with class %d", oclass, first, objects[first].oc_class);
        return -1;
    }
    for (int i = first; i < NUM_OBJECTS && objects[i].oc_class == oclass; i++)
        if (names_equal(obj_descr[i].oc_name, name))
            return i;
    return -1;
}
