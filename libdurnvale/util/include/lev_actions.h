// The actions of the statements of a level description, called by the grammar. Texts passed as
// char * were allocated by the scanner with malloc; the action takes them over.
#pragma once

#include "lev_records.h"

// Levels.
void start_maze_level(char *name, int filling);
void start_room_level(char *name);
void set_init_map(int fg_char, int bg_char, int smoothed, int joined, int lit, int walled);
void add_message(std::string &message, char *text);
void end_maze_level();
void end_room_level();

// Register lists.
int register_value(int index, int highest);
void add_object_register(int ch);
void add_monster_register(int ch);
void add_place_register();
void set_level_objects();
void set_level_monsters();
void set_part_objects();
void set_part_monsters();
void set_part_places();

// Map parts.
void start_nomap_part();
void start_map_part(int halign, int valign, char *map);

// Places and areas.
void set_place(int x, int y);
void set_place_value(int value); // registers and "random"
void set_area(int x1, int y1, int x2, int y2);
void set_level_area(int x1, int y1, int x2, int y2);

// Lookups with their reports.
int trap_type_of(char *name);
int room_type_of(char *name);

// Statements.
void new_monster(int chance, int cls, char *name);
void set_monster_name(char *name);
void set_monster_peaceful(int value);
void set_monster_asleep(int value);
void set_monster_align(int value);
void set_monster_appearance(int appear, char *text);
void finish_monster();

void name_object(int cls, char *name);
void new_object(int chance, bool contained);
void set_object_extras(int curse, char *corpse_monster, int spe);
void set_object_name(char *name);
void finish_object(bool container);

void add_map_door(int mask);
void add_room_door(int secret, int mask, int wall, int pos);
void add_trap(int chance, int type);
void add_drawbridge(int direction, int state);
void add_mazewalk(int direction);
void add_ladder(int up);
void add_stair(int up);
void add_lev_region(int in_islev, int del_islev, int rtype, char *name);
void add_altar(int align, int shrine);
void add_fountain();
void add_sink();
void add_pool();
void add_gold(int amount);
void add_engraving(int etype, char *text);
void add_nondiggable();
void add_nonpasswall();
void add_region(int rlit, int rtype, int filling);

// Rooms and corridors.
void set_room_position(int x, int y);
void set_subroom_position(int x, int y);
void start_room(int rtype, int rlit, int filled, char *parent);
void set_room_name(char *name);
void set_room_chance(int chance);
corpos_rec corridor_end(int room, int wall, int door);
void add_corridor(corpos_rec src, corpos_rec dest);
void random_corridors();
