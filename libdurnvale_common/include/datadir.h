// Where the programs find their shipped data (tile sets, levels, fonts) and keep the player's own.
#pragma once

#include <string>

// The data folder beside the running program: <prefix>/share/velmoor for an installed program
// and for the build tree alike. The environment variable VELMOOR_DATA_DIR overrides it.
// Ends without a separator; empty when the program's own path cannot be found.
std::string velmoor_data_dir();

// The player's own folder for the game's files: $XDG_DATA_HOME/velmoor, or
// ~/.local/share/velmoor when that variable is unset, empty or not an absolute path (a relative
// one would depend on the current folder). Empty when no home folder is known.
std::string velmoor_user_data_dir();

// Makes the folder and the parents it lacks, each new one private (mode 0700); true when the
// folder is there and can be written into.
bool make_private_folders(const std::string &path);
