// Closing parts, rooms and levels, and the level file.
#pragma once

#include <string>

void store_part();
void store_room();
bool check_subrooms();
// Serialises the current level (a room level when room_level, else a maze level) and empties what
// the format says is released.
std::string level_file_bytes(bool room_level);
bool write_level_file(const std::string &name, bool room_level);
void free_rooms();
