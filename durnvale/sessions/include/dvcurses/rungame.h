// One game from start to end: new games, the list of saved games, the play loop around the
// engine, how a game ended, and the answer to the engine's request for the next command.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "durnvale_types.h"
#include "dvcurses/commandline.h"

inline constexpr int DESCRIBE_GAME_SIZE = 256;
// The longest player name the engine takes, in bytes.
inline constexpr int PLAYER_NAME_MAX = PL_NSIZ - 1;

// Whether the first command of the current game has been answered.
extern int welcomed;

void rungame(dv_bool net);
// True when a game was played.
dv_bool loadgame();
// One game from its windows opening to how it ended: start makes or opens the game (its number,
// or the file descriptor given; -1 when that failed), which is played in followmode. fd (-1 for
// none) is closed when the play ends, before the end of the game at path (null for a server's
// game) is reported.
void play_one_game(const std::function<int()> &start, dv_followmode followmode, int fd, const char *path,
                   dv_bool net);
dv_play_status playgame(int fd_or_gameno, dv_followmode followmode);
// filename: the local game's file, or null.
void game_ended(dv_play_status status, const char *filename, dv_bool net);

// A saved game found in a folder: its full path and its last-write time.
struct gamefile {
    std::string path;
    timespec mtime;
};
// Newest first: seconds, then nanoseconds; equal times by name.
bool compare_filetime(const gamefile &a, const gamefile &b);
// The game files of the folder (which ends in '/') that the engine recognises, newest first. The
// names of the others that are named like game files go to *unreadable, sorted.
std::vector<std::string> list_gamefiles(const std::string &dir,
                                        std::vector<std::string> *unreadable = nullptr);
// What the load menu says of the files it could not read (empty when there is nothing to say).
std::string unreadable_games_text(bool any_game, const std::string &dir,
                                  const std::vector<std::string> &names);

// The menu line of a game: name, role-race-gender-alignment, state and mode, tab-separated.
void describe_game(char buf[DESCRIBE_GAME_SIZE], dv_log_status status, const dv_game_info *gi);

// The player-name prompt's answer: cancelled, or a name (empty to ask again).
struct name_answer {
    bool cancelled = false;
    std::string name;
};
void plname_handler(const char *str, void *arg);

// The name as it may stand in a file name: '/', '\', control characters and a leading '.'
// become '_', at most 31 bytes (never half a character).
std::string clean_file_name(const std::string &name);
// Creates "<dir><seconds>_<clean name>.dvgame", or with "-2", "-3", ... before the extension when
// that name exists: never an existing file, never through a symbolic link, mode 0600. The open
// descriptor (read and write), or -1 with errno set.
int create_game_file(const std::string &dir, long seconds, const std::string &name, std::string &path);

// Moves a finished game into the log folder under its own name, or with "-2", "-3", ... when
// that is taken; never replaces a file. Across file systems the file is copied and synced first.
// False, with the file where it was, on failure; *error tells why.
bool move_game_file(const std::string &path, const std::string &logdir, std::string &moved_to,
                    std::string &error);

// The saved games of the list that can be opened now, with their state and description; files
// that went away or stopped being games since the listing are left out.
struct save_entry {
    std::string path;
    dv_log_status status;
    dv_game_info info;
};
std::vector<save_entry> read_save_entries(const std::vector<std::string> &files);

// Asks the engine to write a new game into the empty file fd (created at path); when the engine
// refuses, the file is removed again. True when the game was created.
bool create_local_game(int fd, const std::string &path, dv_option_desc *options);

// Where the command request gets commands from the keys, and its short wait for a key that
// interrupts a long action (ERR when none came). The key table fills these; tests replace them.
struct command_request_sources {
    void (*get_command)(void *callbackarg, dv_cmd_callback callback, dv_bool include_debug);
    int (*wait_for_key)();
};
extern command_request_sources command_sources;

// The engine's win_request_command slot.
void curses_request_command(dv_bool debug, dv_bool completed, dv_bool interrupted, void *callbackarg,
                            dv_cmd_callback callback);
