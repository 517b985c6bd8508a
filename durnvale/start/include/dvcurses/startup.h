// The pieces of start-up that tests drive one by one.
#pragma once

#include <string>
#include <vector>

#include "dvcurses/userdirs.h"

// The engine's six folders, indexed by dv_path_prefix, each ending in '/'.
std::vector<std::string> init_game_paths(const char *argv0);
void set_program_name(const char *argv0);
int velmoor_main(int argc, char **argv);
// The way out when the engine supplied no options: the notice, then status 1.
[[noreturn]] void options_unavailable();
