// Where the programs find their shipped data (tile sets, levels, fonts).
#pragma once

#include <string>

// The data folder beside the running program: <prefix>/share/velmoor for an installed program
// and for the build tree alike. The environment variable VELMOOR_DATA_DIR overrides it.
// Ends without a separator; empty when the program's own path cannot be found.
std::string velmoor_data_dir();
