// The per-user folders, created on demand. Start-up sets the override from the command line;
// every layer may ask for a folder.
#pragma once

#include <string>
#include <string_view>

#include "durnvale_types.h"
#include "dvcurses/commandline.h"

enum game_dirs : int { CONFIG_DIR = 0, SAVE_DIR = 1, LOG_DIR = 2, DUMP_DIR = 3, TILESET_DIR = 4 };

// The per-user folder of the kind, created with its parents (mode 0700), ending in '/'. False when
// no base folder is known, the kind is unknown, or a folder cannot be created.
dv_bool get_gamedir(game_dirs dirtype, std::string &path);
// The base of every per-user folder: configuration or data.
std::string user_base_folder(bool config);
std::string home_folder();
// Creates the folder and its parents (mode 0700); true when it exists and is writable afterwards.
bool make_folders(const std::string &path);
// The path with one '/' at its end (an empty path stays empty).
std::string with_slash(std::string path);
// An account name as a file name: [A-Za-z0-9_-] as they are, every other byte as "%XX".
std::string encode_account_name(std::string_view account);
// A per-user file in the configuration folder: ordinary, or in connection-only mode the account's
// encoded name and suffix. False when no folder is known, there is no account yet, or the name
// would not fit in a file name (a cut name could be another account's).
bool config_file_path(std::string_view ordinary, std::string_view account_suffix, std::string &path);
// An absolute path from the environment, or empty: relative values are ignored.
std::string absolute_env(const char *name);
