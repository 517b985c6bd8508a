// Choosing the new character: role, race, gender and alignment, each an index into the engine's
// lists, -1 when still open and -2 for a random pick.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "durnvale_types.h"

inline constexpr int PLSELECT_MAX_ENTRIES = 32;

struct plselect_listitem {
    int id;
    char caption[256];
};

// The engine's names and combination table, copied so that later calls into the client library
// cannot pull them away. Every name is terminated and at most 255 bytes; a missing name is empty
// (a missing female role name stays null, as it means "none").
struct roles_copy {
    dv_roles_info ri{};
    std::vector<char> names;
    std::vector<const char *> pointers;
    std::vector<dv_bool> matrix;
};

// False when the engine gives no roles information or no names at all.
bool copy_roles_info(const dv_roles_info *from, roles_copy &to);

// Appends src and its terminator at dest + offset and moves offset past them; null for a null src.
char *fill_strcpy(char *dest, std::size_t *offset, const char *src);

// True when an allowed combination matches; a negative value matches every value of its kind.
dv_bool is_valid_character(const dv_roles_info *ri, int role, int race, int gend, int align);

// The number of values of the kind that make a valid character with the other three; the first
// listlen of them are written to list with their names.
int get_valid_roles(const dv_roles_info *ri, int race, int gend, int align, plselect_listitem *list,
                    int listlen);
int get_valid_races(const dv_roles_info *ri, int role, int gend, int align, plselect_listitem *list,
                    int listlen);
int get_valid_genders(const dv_roles_info *ri, int role, int race, int align, plselect_listitem *list,
                      int listlen);
int get_valid_aligns(const dv_roles_info *ri, int role, int race, int gend, plselect_listitem *list,
                     int listlen);

// Accelerators for the entries of a selection menu: each name's first character (lower case
// first for roles); when that is taken, the same letter in the other case; then the first free
// letter, lower case before upper case. 'q' (Quit) and '*' (Random) are never given out; 0 when
// no letter is left.
std::vector<char> selection_accelerators(const std::vector<std::string> &names, bool lower_first);

// Where the selection gets its names and asks its questions: the engine and the screen, or a
// test's stand-ins.
struct plselect_source {
    const dv_roles_info *roles;
    void (*build_prompt)(char *buf, int size, int role, int race, int gend, int align);
    void (*root_prompt)(char *buf, int size, int role, int race, int gend, int align);
    void (*notice)(const char *text);
    char (*ask)(const char *prompt); // 'y', 'n', or anything else to quit
    // The chosen value of kind `which` (0 role ... 3 alignment) among the listed, or -1 to quit.
    int (*choose)(int which, const plselect_listitem *list, int listed, const char *description);
};
dv_bool player_selection_from(const plselect_source &src, int *out_role, int *out_race, int *out_gend,
                              int *out_align, dv_bool randomall);

// Repairs impossible presets, fills in what only one value fits, asks for or picks the rest.
// False, with the caller's values untouched, when the user quits or nothing can be chosen.
dv_bool player_selection(int *out_role, int *out_race, int *out_gend, int *out_align, dv_bool randomall);
