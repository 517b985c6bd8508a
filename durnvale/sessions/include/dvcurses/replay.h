// Viewing a local game again from its file: finished games from the log folder, current games
// from the save folder.
#pragma once

#include <string>

void replay();

// The game file chosen from the replay menus, or empty when there was none or the user cancelled.
// The path is the caller's own copy: the lists it came from are gone when this returns.
std::string choose_replay_file();
