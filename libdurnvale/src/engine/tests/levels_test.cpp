// Every level can be walked: rooms and stairs are reachable from the up staircase, on generated
// levels of many seeds and on the shipped level files, and a hero plays each shipped level down.
#include "../engine.h"
#include "catalogue.h"
#include "enginetest/new_game.h"
#include "enginetest/quiet_procs.h"
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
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

// A player who walks the first level to its way down by commands alone: the next step of a
// shortest way, opening doors and drawbridges and kicking locked doors on it, fighting what
// stands in it, then down the stairs.
struct Walker {
    static inline int commands = 0;
    static inline int depth = 0;
    static inline std::string stuck;

    static void request(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
        const dv::Game &g = *dv::S.game;
        depth = g.u.z;
        if (depth != 1 || ++commands > 2000 || !stuck.empty()) {
            dv_exit_game(EXIT_SAVE);
            return;
        }
        dv_cmd_and_arg ca = {};
        ca.cmd = next_command(g, ca.arg.dir);
        ca.arg.argtype = ARG_DIRECTION;
        if (!ca.cmd) {
            stuck = "no way from " + std::to_string(g.u.x) + "," + std::to_string(g.u.y);
            dv_exit_game(EXIT_SAVE);
            return;
        }
        cb(&ca, arg);
    }

    static const char *next_command(const dv::Game &g, dv_direction &dir) {
        const dv::Level &lev = g.levels[g.u.z];
        if (g.u.x == lev.dnx && g.u.y == lev.dny) {
            dir = DIR_DOWN;
            return "move";
        }
        auto steps = steps_from(lev, lev.dnx, lev.dny);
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
        dir = static_cast<dv_direction>(best);
        const dv::Cell &next = lev.at(g.u.x + dv::xdir[best], g.u.y + dv::ydir[best]);
        if (dv::is_closed_door(next.typ))
            return next.flags & dv::CF_LOCKED ? "kick" : "open";
        return next.typ == S_vcdbridge || next.typ == S_hcdbridge ? "open" : "move";
    }

    static char yes(const char *, const char *, char) { return 'y'; }
};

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
        dv_window_procs procs = enginetest::quiet_procs();
        procs.win_request_command = Walker::request;
        procs.win_yn_function = Walker::yes;
        std::string folder = dir.path().string();
        const char *paths[PREFIX_COUNT] = {"", folder.c_str(), folder.c_str(), folder.c_str(), "", ""};
        dv_lib_init(&procs, paths);
        int fd = open((dir / "game.dvgame").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        // a Sellsword, who lives through a few fights, alone
        ASSERT_EQ(enginetest::create_game(fd, {{"seed", enginetest::text("stairs")},
                                               {"pet", enginetest::flag(false)},
                                               {"role", enginetest::choice(0)}}),
                  DVCREATE_OK);
        Walker::commands = 0;
        Walker::depth = 0;
        Walker::stuck.clear();
        EXPECT_EQ(dv_play_game(fd, FM_PLAY), GAME_DETACHED);
        close(fd);
        dv_lib_exit();
        EXPECT_EQ(Walker::stuck, "");
        EXPECT_EQ(Walker::depth, 2) << "after " << Walker::commands << " commands";
    }
    EXPECT_GE(played, 3);
}
