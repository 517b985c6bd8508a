// Every level can be walked: rooms and stairs are reachable from the up staircase, on generated
// levels of many seeds and on the shipped level files, and a hero plays each shipped level down.
#include "../engine.h"
#include "catalogue.h"
#include "engine_support.h"
#include "enginetest/new_game.h"
#include "enginetest/quiet_procs.h"
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Squares a player can stand on or open the way into (closed doors, a raised drawbridge).
bool walkable(const dv::Level &lev, int x, int y) {
    int t = lev.at(x, y).typ;
    return dv::is_passable(lev, x, y) || dv::is_closed_door(t) || t == S_vcdbridge || t == S_hcdbridge;
}

bool doorway(int typ) {
    return dv::is_door(typ) || typ == S_ndoor;
}

// How many steps each square lies from (x, y), moving as the player does (no diagonal steps into
// or out of a doorway); -1 for squares that cannot be reached.
std::vector<std::vector<int>> steps_from(const dv::Level &lev, int x0, int y0) {
    std::vector<std::vector<int>> steps(ROWNO, std::vector<int>(COLNO, -1));
    std::deque<std::pair<int, int>> queue{{x0, y0}};
    steps[y0][x0] = 0;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        for (int d = 0; d < 8; d++) {
            int nx = x + dv::xdir[d], ny = y + dv::ydir[d];
            if (nx < 0 || nx >= COLNO || ny < 0 || ny >= ROWNO || steps[ny][nx] >= 0 ||
                !walkable(lev, nx, ny))
                continue;
            if (dv::xdir[d] && dv::ydir[d] && (doorway(lev.at(x, y).typ) || doorway(lev.at(nx, ny).typ)))
                continue;
            steps[ny][nx] = steps[y][x] + 1;
            queue.push_back({nx, ny});
        }
    }
    return steps;
}

// What is wrong with a level's connections, or an empty text.
std::string unreached_parts(const dv::Level &lev, int depth) {
    if (lev.upx < 0)
        return "no up staircase";
    auto steps = steps_from(lev, lev.upx, lev.upy);
    auto seen = [&steps](int x, int y) { return steps[y][x] >= 0; };
    if (depth < dv::MAXDEPTH && (lev.dnx < 0 || !seen(lev.dnx, lev.dny)))
        return "the down staircase is not reached";
    for (size_t r = 0; r < lev.rooms.size(); r++)
        for (int y = lev.rooms[r].ly; y <= lev.rooms[r].hy; y++)
            for (int x = lev.rooms[r].lx; x <= lev.rooms[r].hx; x++)
                if (!seen(x, y))
                    return "room " + std::to_string(r) + " is not reached at " + std::to_string(x) + "," +
                           std::to_string(y);
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++)
            if (dv::is_passable(lev, x, y) && lev.at(x, y).typ != S_pool && !seen(x, y) &&
                lev.at(x, y).typ != S_corr)
                return "floor at " + std::to_string(x) + "," + std::to_string(y) + " is not reached";
    return "";
}

// Where a level's doorways are wrong: on a room's corner, or beside another doorway (a corridor
// dug along a wall); an empty text when every room is entered through single doorways.
std::string doorway_faults(const dv::Level &lev) {
    for (const dv::Room &r : lev.rooms)
        for (int x : {r.lx - 1, r.hx + 1})
            for (int y : {r.ly - 1, r.hy + 1})
                if (doorway(lev.at(x, y).typ))
                    return "a doorway on a corner at " + std::to_string(x) + "," + std::to_string(y);
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x + 1 < COLNO; x++) {
            bool here = doorway(lev.at(x, y).typ);
            if (here && doorway(lev.at(x + 1, y).typ))
                return "doorways side by side at " + std::to_string(x) + "," + std::to_string(y);
            if (here && y + 1 < ROWNO && doorway(lev.at(x, y + 1).typ))
                return "doorways one above the other at " + std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

struct DataFolder {
    testsupport::TempDir dir;
    explicit DataFolder(bool shipped) {
        dv::init_content();
        if (shipped)
            for (const char *name : {"caverns.lev", "keep.lev", "warrens.lev"})
                std::filesystem::copy_file(testsupport::build_program("..") / "share" / "velmoor" / name,
                                           dir / name);
        dv::S.paths[DATAPREFIX] = dir.path().string();
    }
    ~DataFolder() { dv::S.paths[DATAPREFIX].clear(); }
};

} // namespace

TEST(Levels, EveryGeneratedLevelOfAThousandSeedsIsConnectedThroughSingleDoorways) {
    DataFolder none(false);
    int failures = 0;
    for (uint64_t seed = 1; seed <= 1000 && failures < 5; seed++) {
        auto g = std::make_unique<dv::Game>();
        g->seed = seed;
        for (int depth = 1; depth <= dv::MAXDEPTH; depth++) {
            dv::make_level(*g, depth);
            std::string fault = unreached_parts(g->levels[depth], depth);
            if (fault.empty())
                fault = doorway_faults(g->levels[depth]);
            if (!fault.empty()) {
                ADD_FAILURE() << "seed " << seed << " level " << depth << ": " << fault;
                failures++;
            }
        }
    }
}

TEST(Levels, ShippedLevelFilesAreConnectedAndHaveTheirStairsInTheirRegions) {
    DataFolder shipped(true);
    for (uint64_t seed = 1; seed <= 200; seed++) {
        auto g = std::make_unique<dv::Game>();
        g->seed = seed;
        for (int depth = 2; depth <= 4; depth++) {
            dv::make_level(*g, depth);
            const dv::Level &lev = g->levels[depth];
            EXPECT_EQ(unreached_parts(lev, depth), "") << "seed " << seed << " level " << depth;
        }
        const dv::Level &caverns = g->levels[2], &keep = g->levels[3];
        ASSERT_TRUE(caverns.from_file && keep.from_file);
        EXPECT_FALSE(g->levels[4].from_file); // a room-and-corridor file is generated
        // the caverns' stairs: up within columns 60 to 78, down within 1 to 20
        EXPECT_GE(caverns.upx, 60) << seed;
        EXPECT_LE(caverns.dnx, 20) << seed;
        EXPECT_LE(keep.upx, 10) << seed; // the keep's way up lies west of the castle
    }
}

namespace {

const char *const dir_names[] = {"w", "nw", "n", "ne", "e", "se", "s", "sw", "up", "down"};

// A player who walks by commands alone: the next step of a shortest way to the stairs, opening
// doors and drawbridges and kicking locked doors on it, fighting what stands in it, resting when
// hurt and praying when in trouble. It walks the first level down, or, on a round trip, every
// level down to the bottom and back up and out. Every command it gives is written down as a
// dvscript line, so that the same walk can be played again from the script.
struct Walker {
    static inline int commands = 0;
    static inline int depth = 0, deepest = 0;
    static inline bool round_trip = false, climbing = false;
    static inline std::string stuck, script;
    static inline std::string last; // the command given, for its script line

    static void reset(bool whole_dungeon) {
        commands = depth = deepest = 0;
        round_trip = whole_dungeon;
        climbing = false;
        stuck.clear();
        script.clear();
    }

    static void request(dv_bool, dv_bool completed, dv_bool interrupted, void *arg, dv_cmd_callback cb) {
        const dv::Game &g = *dv::S.game;
        depth = g.u.z;
        deepest = std::max(deepest, depth);
        if (depth == dv::MAXDEPTH)
            climbing = true;
        dv_cmd_and_arg ca = {};
        if (!completed && !interrupted) { // a command that goes on by itself, as dvscript lets it
            ca.cmd = "repeat";
            cb(&ca, arg);
            return;
        }
        if ((!round_trip && depth != 1) || ++commands > 8000 || !stuck.empty()) {
            dv_exit_game(EXIT_SAVE);
            return;
        }
        ca.cmd = next_command(g, ca.arg);
        if (!ca.cmd) {
            stuck = "no way from " + std::to_string(g.u.x) + "," + std::to_string(g.u.y) + " on level " +
                    std::to_string(depth);
            dv_exit_game(EXIT_SAVE);
            return;
        }
        script += std::string("cmd ") + ca.cmd;
        if (ca.arg.argtype & ARG_DIRECTION)
            script += std::string(" dir=") + dir_names[ca.arg.dir];
        if (ca.arg.argtype & ARG_LIMIT)
            script += " count=" + std::to_string(ca.arg.limit);
        script += "\n";
        cb(&ca, arg);
    }

    static bool hostile_beside(const dv::Game &g) {
        for (const dv::Mon &m : g.levels[g.u.z].mons)
            if (!m.tame && std::abs(m.x - g.u.x) <= 1 && std::abs(m.y - g.u.y) <= 1)
                return true;
        return false;
    }

    static const char *next_command(const dv::Game &g, dv_cmd_arg &arg) {
        const dv::Level &lev = g.levels[g.u.z];
        if (round_trip && g.u.hp * 7 < g.u.hpmax && g.moves - g.last_prayer > 300)
            return "pray";
        if (round_trip && g.u.hp * 2 < g.u.hpmax && !hostile_beside(g)) {
            arg.argtype = ARG_LIMIT;
            arg.limit = 20;
            return "search";
        }
        arg.argtype = ARG_DIRECTION;
        int gx = climbing ? lev.upx : lev.dnx, gy = climbing ? lev.upy : lev.dny;
        if (g.u.x == gx && g.u.y == gy) {
            arg.dir = climbing ? DIR_UP : DIR_DOWN;
            return "move";
        }
        auto steps = steps_from(lev, gx, gy);
        int here = steps[g.u.y][g.u.x], best = -1;
        for (int d = 0; d < 8; d++) {
            int x = g.u.x + dv::xdir[d], y = g.u.y + dv::ydir[d];
            if (x < 0 || x >= COLNO || y < 0 || y >= ROWNO || steps[y][x] < 0 || steps[y][x] >= here)
                continue;
            if (dv::xdir[d] && dv::ydir[d] &&
                (doorway(lev.at(x, y).typ) || doorway(lev.at(g.u.x, g.u.y).typ)))
                continue;
            if (best < 0 || steps[y][x] < steps[g.u.y + dv::ydir[best]][g.u.x + dv::xdir[best]])
                best = d;
        }
        if (best < 0)
            return nullptr;
        arg.dir = static_cast<dv_direction>(best);
        const dv::Cell &next = lev.at(g.u.x + dv::xdir[best], g.u.y + dv::ydir[best]);
        if (dv::is_closed_door(next.typ))
            return next.flags & dv::CF_LOCKED ? "kick" : "open";
        return next.typ == S_vcdbridge || next.typ == S_hcdbridge ? "open" : "move";
    }

    static void pause(dv_pause_reason) {}
    static void raw_print(const char *) {}

    // Yes to every question (leaving the dungeon, attacking a peaceful monster), written down too.
    static char yes(const char *, const char *, char) {
        script += "yn y\n";
        return 'y';
    }
};

// Plays a new game of the walker in `dir` (its data folder) and answers how it went.
dv_play_status walk(const testsupport::TempDir &dir, const char *seed) {
    dv_window_procs procs = enginetest::quiet_procs();
    procs.win_request_command = Walker::request;
    procs.win_yn_function = Walker::yes;
    procs.win_pause = Walker::pause;
    procs.win_raw_print = Walker::raw_print;
    std::string folder = dir.path().string();
    const char *paths[PREFIX_COUNT] = {"", folder.c_str(), folder.c_str(), folder.c_str(), "", ""};
    dv_lib_init(&procs, paths);
    int fd = open((dir / "walker.dvgame").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // a Sellsword, who lives through a few fights, alone
    EXPECT_EQ(enginetest::create_game(fd, {{"seed", enginetest::text(seed)},
                                           {"pet", enginetest::flag(false)},
                                           {"role", enginetest::choice(0)}}),
              DVCREATE_OK);
    dv_play_status status = dv_play_game(fd, FM_PLAY);
    close(fd);
    dv_lib_exit();
    return status;
}

} // namespace

TEST(Levels, AHeroWalksEveryShippedLevelToItsStairsAndGoesDown) {
    std::filesystem::path shipped = testsupport::build_program("..") / "share" / "velmoor";
    int played = 0;
    for (const auto &entry : std::filesystem::directory_iterator(shipped)) {
        if (entry.path().extension() != ".lev")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        played++;
        testsupport::TempDir dir;
        std::filesystem::copy_file(entry.path(), dir / "dlvl1.lev");
        Walker::reset(false);
        EXPECT_EQ(walk(dir, "stairs"), GAME_DETACHED);
        EXPECT_EQ(Walker::stuck, "");
        EXPECT_EQ(Walker::depth, 2) << "after " << Walker::commands << " commands";
    }
    EXPECT_GE(played, 3);
}

// From the first level's up staircase down to the bottom and back up and out, through the shipped
// levels: walked once in the engine, then played again by dvscript from the walk's script.
TEST(Levels, AScriptedGameWalksDownToTheBottomAndBackOut) {
    testsupport::TempDir dir;
    for (const char *name : {"caverns.lev", "keep.lev", "warrens.lev"})
        std::filesystem::copy_file(testsupport::build_program("..") / "share" / "velmoor" / name, dir / name);
    Walker::reset(true);
    EXPECT_EQ(walk(dir, "round trip"), GAME_OVER);
    ASSERT_EQ(Walker::stuck, "");
    EXPECT_EQ(Walker::deepest, dv::MAXDEPTH);

    std::string script = "option seed round trip\noption pet false\noption role Sellsword\n" + Walker::script;
    testsupport::write_file(dir / "walk.txt", script);
    testsupport::RunResult r = testsupport::run(
        {testsupport::build_program("dvscript").string(), "--data", dir.path().string(), "--scores",
         dir.path().string(), "--new", (dir / "scripted.dvgame").string(), (dir / "walk.txt").string()});
    const std::string &trace = r.out;
    for (int depth = 1; depth <= dv::MAXDEPTH; depth++)
        EXPECT_NE(trace.find(" Dlvl:" + std::to_string(depth) + " "), std::string::npos) << depth;
    EXPECT_NE(trace.find("Water drips somewhere in the dark."), std::string::npos); // the caverns
    EXPECT_NE(trace.find("The drawbridge comes down"), std::string::npos);          // into the keep
    EXPECT_NE(trace.find("killer=\"escaped the dungeon\""), std::string::npos);
    EXPECT_NE(trace.find("play_game -> GAME_OVER"), std::string::npos);
    EXPECT_NE(trace.find("script mismatches: 0"), std::string::npos);
}

using enginetest::Sandbox;

// A level file that is not a regular file is told and left out, within a time limit: a FIFO
// would make the game wait for ever, a link to a device never end.
TEST(Levels, ALevelFileOfAnotherKindIsToldAndLeftOut) {
    struct Case {
        const char *kind;
        void (*make)(const std::filesystem::path &);
    } cases[] = {
        {"fifo", [](const std::filesystem::path &p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"link to /dev/zero",
         [](const std::filesystem::path &p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"folder", [](const std::filesystem::path &p) { std::filesystem::create_directory(p); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Sandbox box;
        c.make(box.dir / "dlvl1.lev");
        testsupport::write_file(box.dir / "script.txt", "option seed kinds\noption name Kind\ncmd search\n");
        testsupport::RunResult r = testsupport::run(
            {"/bin/sh", "-c", "exec timeout 20 \"$0\" \"$@\"",
             testsupport::build_program("dvscript").string(), "--data", box.dir.path().string(), "--scores",
             box.dir.path().string(), "--new", box.game().string(), (box.dir / "script.txt").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("raw_print The level file dlvl1.lev is not a regular file and is left out."),
                  std::string::npos)
            << r.out;
    }
}

namespace {

// A debug-mode player who maps each level and travels to its down staircase, fighting what stands
// beside it, kicking a door that travel found locked, and going down; the test mends its wounds. Every
// travel that stops short of the staircase is kept with the last thing said, so that a stop for
// no reason (swapping places with the pet) shows.
struct Traveller {
    static inline int commands = 0, travels = 0, depth = 0;
    static inline bool mapped[dv::MAXDEPTH + 1] = {};
    static inline std::string stuck, last_message;
    static inline std::vector<std::string> stops;
    static inline int x = -1, y = -1, travels_here = 0;

    static void reset() {
        commands = travels = depth = 0;
        std::fill(std::begin(mapped), std::end(mapped), false);
        stuck.clear();
        last_message.clear();
        stops.clear();
        x = y = -1;
        travels_here = 0;
    }

    static void request(dv_bool, dv_bool completed, dv_bool interrupted, void *arg, dv_cmd_callback cb) {
        dv::Game &g = *dv::S.game;
        const dv::Level &lev = g.levels[g.u.z];
        depth = g.u.z;
        // what is tested is the way, not the fights: this hero is hale and mends between commands
        g.u.hp = g.u.hpmax = std::max(g.u.hpmax, 500);
        dv_cmd_and_arg ca = {};
        if (!completed && !interrupted) {
            ca.cmd = "repeat";
            cb(&ca, arg);
            return;
        }
        if (depth == dv::MAXDEPTH || ++commands > 6000 || !stuck.empty()) {
            dv_exit_game(EXIT_SAVE);
            return;
        }
        bool travelled_here = g.u.x == x && g.u.y == y;
        if (g.last_cmd.name == "travel" && (g.u.x != lev.dnx || g.u.y != lev.dny) && !hostile_within(g, 2))
            stops.push_back("level " + std::to_string(depth) + ": " + last_message);
        ca.cmd = next_command(g, ca.arg);
        if (std::string(ca.cmd) == "travel") {
            travels++;
            travels_here = travelled_here ? travels_here + 1 : 0;
            x = g.u.x, y = g.u.y;
            if (travels_here > 20)
                stuck = "travel makes no headway from " + std::to_string(x) + "," + std::to_string(y) +
                        " on level " + std::to_string(depth) + ": " + last_message;
        }
        cb(&ca, arg);
    }

    // A hostile monster within `range`; beside the hero (range 1) only where a blow can land, not
    // diagonally through a doorway.
    static const dv::Mon *hostile_within(const dv::Game &g, int range) {
        const dv::Level &lev = g.levels[g.u.z];
        for (const dv::Mon &m : lev.mons) {
            if (m.tame || m.peaceful || std::abs(m.x - g.u.x) > range || std::abs(m.y - g.u.y) > range)
                continue;
            bool diagonal = m.x != g.u.x && m.y != g.u.y;
            if (range == 1 && diagonal &&
                (doorway(lev.at(m.x, m.y).typ) || doorway(lev.at(g.u.x, g.u.y).typ)))
                continue;
            return &m;
        }
        return nullptr;
    }

    static int dir_to(const dv::Game &g, int tx, int ty) {
        for (int d = 0; d < 8; d++)
            if (g.u.x + dv::xdir[d] == tx && g.u.y + dv::ydir[d] == ty)
                return d;
        return DIR_NONE;
    }

    static const char *next_command(const dv::Game &g, dv_cmd_arg &arg) {
        const dv::Level &lev = g.levels[g.u.z];
        if (!mapped[g.u.z]) {
            mapped[g.u.z] = true;
            return "wizmap";
        }
        if (const dv::Mon *m = hostile_within(g, 1)) {
            arg.argtype = ARG_DIRECTION;
            arg.dir = static_cast<dv_direction>(dir_to(g, m->x, m->y));
            return "fight";
        }
        if (g.u.x == lev.dnx && g.u.y == lev.dny) {
            arg.argtype = ARG_DIRECTION;
            arg.dir = DIR_DOWN;
            return "move";
        }
        for (int d = 0; d < 8; d += 2) { // a door travel stopped at: locked, so kicked
            const dv::Cell &c = lev.at(g.u.x + dv::xdir[d], g.u.y + dv::ydir[d]);
            if (dv::is_closed_door(c.typ) && (c.flags & dv::CF_LOCKED) && (c.flags & dv::CF_LOCK_KNOWN)) {
                arg.argtype = ARG_DIRECTION;
                arg.dir = static_cast<dv_direction>(d);
                return "kick";
            }
        }
        arg.argtype = ARG_POS;
        arg.pos.x = static_cast<short>(lev.dnx);
        arg.pos.y = static_cast<short>(lev.dny);
        return "travel";
    }

    static void message(int, msg_channel, const char *text) { last_message = text; }
    static void outrip(dv_menulist *ml, dv_bool, const char *, int, const char *killer, int, int) {
        std::free(ml->items);
        stuck = std::string("the game ended: ") + killer + " (" + last_message + ")";
    }
    static void pause(dv_pause_reason) {}
    static char yes(const char *, const char *, char) { return 'y'; }
};

} // namespace

// Travel plans through closed doors and opens them on its way, and the pet stepping aside stops
// nothing: on every seed a mapped level is travelled to its way down, to the bottom.
TEST(Levels, TravelTakesADebugModeHeroDownEveryLevelOfTwoHundredSeeds) {
    testsupport::TempDir dir;
    std::string folder = dir.path().string();
    dv_window_procs procs = enginetest::quiet_procs();
    procs.win_request_command = Traveller::request;
    procs.win_print_message = Traveller::message;
    procs.win_pause = Traveller::pause;
    procs.win_yn_function = Traveller::yes;
    procs.win_outrip = Traveller::outrip;
    const char *paths[PREFIX_COUNT] = {"", folder.c_str(), folder.c_str(), folder.c_str(), "", ""};
    int failures = 0;
    for (int seed = 1; seed <= 200 && failures < 5; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Traveller::reset();
        dv_lib_init(&procs, paths);
        std::filesystem::remove(dir / "traveller.dvgame");
        int fd = open((dir / "traveller.dvgame").c_str(), O_RDWR | O_CREAT, 0600);
        std::string seed_text = "travel " + std::to_string(seed);
        ASSERT_EQ(enginetest::create_game(fd, {{"seed", enginetest::text(seed_text.c_str())},
                                               {"mode", enginetest::choice(MODE_WIZARD)},
                                               {"hunger", enginetest::flag(false)},
                                               {"role", enginetest::choice(0)}}),
                  DVCREATE_OK);
        dv_play_status status = dv_play_game(fd, FM_PLAY);
        close(fd);
        dv_lib_exit();
        bool ok = status == GAME_DETACHED && Traveller::depth == dv::MAXDEPTH && Traveller::stuck.empty();
        for (const std::string &stop : Traveller::stops)
            if (stop.find("swap places") != std::string::npos ||
                stop.find("don't know a way") != std::string::npos)
                ok = false;
        if (!ok) {
            failures++;
            std::string stops;
            for (const std::string &stop : Traveller::stops)
                stops += "\n  " + stop;
            ADD_FAILURE() << "status " << status << ", depth " << Traveller::depth << " after "
                          << Traveller::commands << " commands; " << Traveller::stuck << stops;
        }
    }
}
