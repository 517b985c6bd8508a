// Every level can be walked: rooms and stairs are reachable from the up staircase, on generated
// levels of many seeds and on the shipped level files.
#include "../engine.h"
#include "catalogue.h"
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Squares a player can stand on or open the way into (closed doors, a raised drawbridge).
bool walkable(const dv::Level &lev, int x, int y) {
    int t = lev.at(x, y).typ;
    return dv::is_passable(lev, x, y) || dv::is_closed_door(t) || t == S_vcdbridge || t == S_hcdbridge;
}

bool doorway(int typ) {
    return dv::is_door(typ) || typ == S_ndoor;
}

// The squares reached from the up staircase, moving as the player does: no diagonal steps into
// or out of a doorway.
std::vector<std::vector<bool>> reached_from_upstairs(const dv::Level &lev) {
    std::vector<std::vector<bool>> seen(ROWNO, std::vector<bool>(COLNO, false));
    std::deque<std::pair<int, int>> queue{{lev.upx, lev.upy}};
    seen[lev.upy][lev.upx] = true;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int nx = x + dx, ny = y + dy;
                if (nx < 0 || nx >= COLNO || ny < 0 || ny >= ROWNO || seen[ny][nx] || !walkable(lev, nx, ny))
                    continue;
                if (dx && dy && (doorway(lev.at(x, y).typ) || doorway(lev.at(nx, ny).typ)))
                    continue;
                seen[ny][nx] = true;
                queue.push_back({nx, ny});
            }
    }
    return seen;
}

// What is wrong with a level's connections, or an empty text.
std::string unreached_parts(const dv::Level &lev, int depth) {
    if (lev.upx < 0)
        return "no up staircase";
    auto seen = reached_from_upstairs(lev);
    if (depth < dv::MAXDEPTH && (lev.dnx < 0 || !seen[lev.dny][lev.dnx]))
        return "the down staircase is not reached";
    for (size_t r = 0; r < lev.rooms.size(); r++)
        for (int y = lev.rooms[r].ly; y <= lev.rooms[r].hy; y++)
            for (int x = lev.rooms[r].lx; x <= lev.rooms[r].hx; x++)
                if (!seen[y][x])
                    return "room " + std::to_string(r) + " is not reached at " + std::to_string(x) + "," +
                           std::to_string(y);
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++)
            if (dv::is_passable(lev, x, y) && lev.at(x, y).typ != S_pool && !seen[y][x] &&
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
