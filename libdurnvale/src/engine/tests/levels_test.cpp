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

TEST(Levels, EveryGeneratedLevelOfAThousandSeedsIsConnected) {
    DataFolder none(false);
    int failures = 0;
    for (uint64_t seed = 1; seed <= 1000 && failures < 5; seed++) {
        auto g = std::make_unique<dv::Game>();
        g->seed = seed;
        for (int depth = 1; depth <= dv::MAXDEPTH; depth++) {
            dv::make_level(*g, depth);
            std::string fault = unreached_parts(g->levels[depth], depth);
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
