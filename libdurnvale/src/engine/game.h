// The state of one game and the pieces of the engine that act on it.
#pragma once

#include "durnvale.h"
#include "rng.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace dv {

inline constexpr int MAXDEPTH = 5;
inline constexpr int NORMAL_SPEED = 12;

enum CellFlag : uint16_t {
    CF_LIT = 0x01,
    CF_LOCKED = 0x02,
    CF_SEEN = 0x04,
    CF_STEPPED = 0x08,
    CF_LOCK_KNOWN = 0x10,
    CF_TRAP_SEEN = 0x20,
    CF_VISIBLE = 0x40,
};

struct Cell {
    short typ = 0; // a map feature number
    uint16_t flags = 0;
    short room = -1;
    short trap = 0; // trap number + 1
    // what the player remembers of the square
    short mem_bg = 0;
    short mem_obj = 0;
    short mem_obj_mn = 0;
    bool mem_pile = false;
    bool mem_invis = false; // something unseen attacked from here
};

struct Room {
    int lx, ly, hx, hy; // floor, inclusive
    bool lit;
};

struct Obj {
    int id = 0;
    int kind = 0; // index into the engine's item table
    int quan = 1;
    int corpsenm = -1;
    int x = 0, y = 0;
    char invlet = 0;
    bool worn = false;
};

struct Mon {
    int id = 0;
    int kind = 0; // index into the engine's monster table
    int x = 0, y = 0;
    int hp = 1, hpmax = 1;
    int movement = 0;
    bool tame = false, peaceful = false, asleep = false;
};

struct Engraving {
    int x, y;
    std::string text;
};

struct Level {
    bool made = false;
    bool from_file = false;
    Cell cells[ROWNO][COLNO];
    std::vector<Room> rooms;
    std::vector<Obj> objs;
    std::vector<Mon> mons;
    std::vector<Engraving> engravings;
    int upx = -1, upy = -1, dnx = -1, dny = -1;
    std::string message;  // shown on arrival; lines split by line feeds
    bool cave = false;    // drawn from a level file's INIT_MAP
    int display_mode = 0; // how the client is told to draw it (win_level_changed)
    Cell &at(int x, int y) { return cells[y][x]; }
    const Cell &at(int x, int y) const { return cells[y][x]; }
};

struct Player {
    char name[PL_NSIZ] = {};
    int role = 0, race = 0, gend = 0, align = 0;
    int x = 0, y = 0, z = 1, maxz = 1;
    int hp = 12, hpmax = 12, en = 2, enmax = 2;
    int level = 1, xp = 0, gold = 0;
    int st = 14, st_extra = 0, dx = 12, co = 12, in = 10, wi = 10, ch = 10;
    int nutrition = 900;
    int blind = 0, confused = 0, stunned = 0; // turns left
    int burden = 0;                           // the burden last told to the player
    std::vector<Obj> inv;
};

enum EndHow : int { END_DIED = 0, END_STARVED = 1, END_QUIT = 2, END_ESCAPED = 3 };

enum class Occupation { None, Run, Go, Travel, Search, Wait };

// A recorded answer to one question the engine asked while carrying out a command.
struct Answer {
    char kind = 0;
    std::vector<int> ints;
    std::string text;
};

// A message as the player was shown it, kept for the history after loading and the dump.
struct ShownMessage {
    long turn; // -1 until shown
    int channel;
    std::string text;
};
inline constexpr size_t KEPT_MESSAGES = 256;

struct Command {
    std::string name;
    unsigned argtype = 0;
    int dir = DIR_NONE;
    int x = 0, y = 0;
    char invlet = 0;
    int limit = 0;
    std::string str;
};

struct Game {
    uint64_t seed = 0;
    uint64_t id = 0;    // from the log's header: one score entry per game; 0 in old logs
    long birthdate = 0; // YYYYMMDD, 0 when the log does not tell
    dv_game_modes mode = MODE_NORMAL;
    int polyinit = -1;
    bool opt_autopickup = true;
    bool opt_hunger = true;
    bool opt_pet = true;
    bool opt_verbose = true;
    int opt_hp_warning = 15;
    dv_autopickup_rules *opt_rules = nullptr;

    Rng rng;
    Level levels[MAXDEPTH + 1];
    Player u;
    long moves = 1;
    int next_id = 1;
    int pet_id = 0;
    long last_prayer = -1000;

    bool over = false;
    EndHow end_how = END_DIED;
    std::string killer;

    Occupation occ = Occupation::None;
    int occ_dir = DIR_NONE;
    int occ_left = 0;
    int travel_x = 0, travel_y = 0;
    bool interrupted = false;
    Command last_cmd;

    std::vector<std::string> history;  // the events the history command tells
    std::deque<ShownMessage> messages; // the latest KEPT_MESSAGES, also those a restore replays
    std::vector<std::string> errors;   // engine faults not yet shown (win_raw_print)
    bool level_changed = true;
    bool took_time = false;

    Level &lev() { return levels[u.z]; }
    ~Game();
};

} // namespace dv
