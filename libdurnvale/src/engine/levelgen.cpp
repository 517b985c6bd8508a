// Generated levels: rooms in a grid of sectors, joined by corridors, with doors, stairs, traps,
// objects and monsters.
#include "catalogue.h"
#include "engine.h"

#include <algorithm>
#include <array>
#include <deque>
#include <queue>
#include <vector>

namespace dv {

// Builds a level on demand, from a level file or from a seed, and supplies the terrain tests used
// on the way. make_level picks the source. A loaded map goes through join_unreached, which floods
// from the up staircase and digs to what the flood missed. A seeded map is filled with stone, then
// given rooms and corridors, then stairs and contents, then monsters; the order matters because
// later stages test squares written by earlier ones. The random generator belongs to the whole
// game, so make_level hands it back at a fixed point.
bool is_door(int typ) {
    return typ >= S_vodoor && typ <= S_hcdoor;
}
bool is_closed_door(int typ) {
    return typ == S_vcdoor || typ == S_hcdoor;
}
bool is_wall(int typ) {
    return typ >= S_vwall && typ <= S_trwall;
}
bool is_raised_drawbridge(int typ) {
    return typ == S_vcdbridge || typ == S_hcdbridge;
}

// Bounds are tested first, so callers may pass a neighbour of an edge square. Closed doors and
// raised drawbridges count as blocked here; walkable is the test that lets them through.
bool is_passable(const Level &lev, int x, int y) {
    if (x < 0 || x >= COLNO || y < 0 || y >= ROWNO)
        return false;
    int t = lev.at(x, y).typ;
    if (t == S_stone || is_wall(t) || is_closed_door(t) || t == S_tree || t == S_bars || t == S_pool ||
        t == S_water || t == S_lava || t == S_unexplored || is_raised_drawbridge(t))
        return false;
    return true;
}

// Draws squares at random, off the outermost rows and columns, until one fits. After 2000 misses
// it returns false and leaves x and y untouched, so check the result before using them.
bool random_floor(Game &g, Level &lev, int &x, int &y, bool need_free) {
    for (int tries = 0; tries < 2000; tries++) {
        int cx = 1 + g.rng.rn(COLNO - 2), cy = 1 + g.rng.rn(ROWNO - 2);
        const Cell &c = lev.at(cx, cy);
        if (c.typ != S_room && c.typ != S_corr)
            continue;
        if (need_free &&
            (mon_at(lev, cx, cy) || (cx == lev.upx && cy == lev.upy) || (cx == lev.dnx && cy == lev.dny)))
            continue;
        x = cx;
        y = cy;
        return true;
    }
    return false;
}

namespace {

constexpr int SECTOR_W = 19, SECTOR_H = 10;
constexpr short generated_traps[] = {1, 4, MAGIC_TRAP}; // arrow trap, squeaky board, magic trap

// The bounds of r cover the floor only, and the walls lie one square outside them: floor 5..8 by
// 3..4 fills columns 4 to 9 and rows 2 to 5. Walls get the room index and the light too.
void carve_room(Level &lev, const Room &r, int index) {
    for (int y = r.ly - 1; y <= r.hy + 1; y++)
        for (int x = r.lx - 1; x <= r.hx + 1; x++) {
            Cell &c = lev.at(x, y);
            c.room = static_cast<short>(index);
            if (r.lit)
                c.flags |= CF_LIT;
            bool top = y == r.ly - 1, bottom = y == r.hy + 1, left = x == r.lx - 1, right = x == r.hx + 1;
            if (top && left)
                c.typ = S_tlcorn;
            else if (top && right)
                c.typ = S_trcorn;
            else if (bottom && left)
                c.typ = S_blcorn;
            else if (bottom && right)
                c.typ = S_brcorn;
            else if (top || bottom)
                c.typ = S_hwall;
            else if (left || right)
                c.typ = S_vwall;
            else
                c.typ = S_room;
        }
}

// Of eight rolls, three give an empty doorway, two an open door and three a closed one, of which a
// third are locked. A square that is already a door or doorway is kept, so a second corridor to it
// doesn't roll again.
void make_door(Game &g, Level &lev, int x, int y) {
    Cell &c = lev.at(x, y);
    if (is_door(c.typ) || c.typ == S_ndoor)
        return;
    bool vertical_wall = c.typ == S_vwall;
    int roll = g.rng.rn(8);
    if (roll < 3)
        c.typ = S_ndoor;
    else if (roll < 5)
        c.typ = vertical_wall ? S_vodoor : S_hodoor;
    else {
        c.typ = vertical_wall ? S_vcdoor : S_hcdoor;
        if (g.rng.rn(3) == 0)
            c.flags |= CF_LOCKED;
    }
}

// A door on the side of `a` that faces `b`, and the square just outside it.
void door_towards(Game &g, const Room &a, const Room &b, int &dx, int &dy, int &ox, int &oy) {
    // Rooms that lie side by side are tried before rooms above each other. With a.hx = 6 and b.lx
    // = 25 the door is in column 7 and the corridor starts in column 8. The row comes from the
    // floor's own rows, so the door can't land on a corner.
    if (b.lx > a.hx + 1) {
        dx = a.hx + 1, dy = a.ly + g.rng.rn(a.hy - a.ly + 1), ox = dx + 1, oy = dy;
    } else if (b.hx < a.lx - 1) {
        dx = a.lx - 1, dy = a.ly + g.rng.rn(a.hy - a.ly + 1), ox = dx - 1, oy = dy;
    } else if (b.ly > a.hy) {
        dx = a.lx + g.rng.rn(a.hx - a.lx + 1), dy = a.hy + 1, ox = dx, oy = dy + 1;
    } else {
        dx = a.lx + g.rng.rn(a.hx - a.lx + 1), dy = a.ly - 1, ox = dx, oy = dy - 1;
    }
}

// A door beside one already in the wall would make a double doorway: the corridor uses that one.
void share_neighbouring_door(const Level &lev, int &dx, int &dy, int &ox, int &oy) {
    bool side_wall = ox != dx;
    for (int step : {-1, 1}) {
        int nx = side_wall ? dx : dx + step, ny = side_wall ? dy + step : dy;
        int t = lev.at(nx, ny).typ;
        if (is_door(t) || t == S_ndoor) {
            ox += nx - dx, oy += ny - dy;
            dx = nx, dy = ny;
            return;
        }
    }
}

using Grid = std::array<std::array<int, COLNO>, ROWNO>;

// The cheapest way in straight steps from the sources to the first square `is_goal` accepts: that
// square as y * COLNO + x, with `from` leading back to a source, or -1 when none is in reach.
// `step_cost` is what entering a square costs, below zero where it cannot be entered.
template <typename StepCost, typename IsGoal>
int cheapest_way(Grid &from, const std::vector<int> &sources, StepCost step_cost, IsGoal is_goal) {
    Grid cost;
    for (auto &row : cost)
        row.fill(1 << 30);
    std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<>> open;
    for (int at : sources) {
        cost[at / COLNO][at % COLNO] = 0;
        from[at / COLNO][at % COLNO] = -1;
        open.push({0, at});
    }
    static const int dxs[] = {1, -1, 0, 0}, dys[] = {0, 0, 1, -1};
    while (!open.empty()) {
        auto [c, at] = open.top();
        open.pop();
        int x = at % COLNO, y = at / COLNO;
        if (c > cost[y][x])
            continue;
        if (is_goal(x, y))
            return at;
        for (int d = 0; d < 4; d++) {
            int nx = x + dxs[d], ny = y + dys[d];
            if (nx < 0 || nx >= COLNO || ny < 0 || ny >= ROWNO)
                continue;
            int step = step_cost(nx, ny);
            if (step < 0 || c + step >= cost[ny][nx])
                continue;
            cost[ny][nx] = c + step;
            from[ny][nx] = at;
            open.push({c + step, ny * COLNO + nx});
        }
    }
    return -1;
}

// Digs a corridor of straight steps from (x0, y0) to (x1, y1) through rock only, so it never runs
// along a room's wall or through one: rooms are entered by their doors alone. Corridors already
// dug are followed where they help.
bool dig_corridor(Level &lev, int x0, int y0, int x1, int y1) {
    auto diggable = [&lev](int x, int y) {
        if (x < 1 || x >= COLNO - 1 || y < 1 || y >= ROWNO - 1)
            return false;
        int t = lev.at(x, y).typ;
        return t == S_stone || t == S_corr;
    };
    if (!diggable(x0, y0) || !diggable(x1, y1))
        return false;
    auto step_cost = [&](int x, int y) {
        if (!diggable(x, y))
            return -1;
        return lev.at(x, y).typ == S_corr ? 2 : 3; // an old corridor is the cheaper way
    };
    Grid from;
    int end =
        cheapest_way(from, {y0 * COLNO + x0}, step_cost, [&](int x, int y) { return x == x1 && y == y1; });
    for (int p = end; p >= 0; p = from[p / COLNO][p % COLNO])
        lev.at(p % COLNO, p / COLNO).typ = S_corr;
    return end >= 0;
}

void join(Game &g, Level &lev, int ia, int ib) {
    const Room &a = lev.rooms[ia], &b = lev.rooms[ib];
    int adx, ady, aox, aoy, bdx, bdy, box, boy;
    door_towards(g, a, b, adx, ady, aox, aoy);
    door_towards(g, b, a, bdx, bdy, box, boy);
    share_neighbouring_door(lev, adx, ady, aox, aoy);
    share_neighbouring_door(lev, bdx, bdy, box, boy);
    if (!dig_corridor(lev, aox, aoy, box, boy))
        return; // the rooms are joined some other way, as the reachability pass makes sure
    make_door(g, lev, adx, ady);
    make_door(g, lev, bdx, bdy);
}

// A new level is solid rock until something is carved into it: corridors are dug through stone.
void fill_with_stone(Level &lev) {
    for (auto &row : lev.cells)
        for (Cell &c : row)
            c.typ = S_stone;
}

// Two rows of four sectors hold at most one room each; grid keeps the room's index, or -1 for an
// empty sector. Rooms are chained from left to right within a row, then the rows are tied
// together, so no room is left apart.
void make_rooms(Game &g, Level &lev, int depth) {
    int grid[2][4];
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 4; c++) {
            grid[r][c] = -1;
            if (g.rng.rn(8) == 0)
                continue;
            int w = 3 + g.rng.rn(10), h = 2 + g.rng.rn(5);
            // A width of 12 allows offsets 2 to 5 and a width of 3 allows 2 to 14, so the floor
            // ends at offset 16 at most and its wall at 17. Neighbouring rooms therefore never
            // touch, and stone remains between them for corridors.
            int lx = c * SECTOR_W + 2 + g.rng.rn(SECTOR_W - 4 - w + 1);
            int ly = r * SECTOR_H + 2 + g.rng.rn(SECTOR_H - 3 - h + 1);
            // Light gets rarer with depth: nine rooms in ten at depth 1, none from depth 10 on.
            Room room{lx, ly, lx + w - 1, ly + h - 1, g.rng.rn(10) >= depth};
            grid[r][c] = static_cast<int>(lev.rooms.size());
            lev.rooms.push_back(room);
            carve_room(lev, room, grid[r][c]);
        }
    if (lev.rooms.size() < 2) { // never leave a level without a second room
        // With fewer than two rooms, at least three sectors of the lower row are free, so this
        // loop gets to two. furnish relies on that.
        for (int c = 0; c < 4 && lev.rooms.size() < 2; c++)
            if (grid[1][c] < 0) {
                Room room{c * SECTOR_W + 3, SECTOR_H + 3, c * SECTOR_W + 8, SECTOR_H + 5, true};
                grid[1][c] = static_cast<int>(lev.rooms.size());
                lev.rooms.push_back(room);
                carve_room(lev, room, grid[1][c]);
            }
    }
    int last_row[2] = {-1, -1};
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 4; c++)
            if (grid[r][c] >= 0) {
                if (last_row[r] >= 0)
                    join(g, lev, last_row[r], grid[r][c]);
                last_row[r] = grid[r][c];
            }
    bool linked = false;
    // The first column with a room in both rows is always linked; later ones add a second way
    // round one time in three.
    for (int c = 0; c < 4; c++)
        if (grid[0][c] >= 0 && grid[1][c] >= 0 && (!linked || g.rng.rn(3) == 0)) {
            join(g, lev, grid[0][c], grid[1][c]);
            linked = true;
        }
    if (!linked && last_row[0] >= 0 && last_row[1] >= 0)
        join(g, lev, last_row[0], last_row[1]);
}

void room_spot(Game &g, const Room &r, int &x, int &y) {
    x = r.lx + g.rng.rn(r.hx - r.lx + 1);
    y = r.ly + g.rng.rn(r.hy - r.ly + 1);
}

void furnish(Game &g, Level &lev, int depth) {
    int nrooms = static_cast<int>(lev.rooms.size());
    // Needs two rooms or more. The step from up is 1 to nrooms - 1, so dn can't come back to up:
    // with five rooms and up = 3 it is 4, 0, 1 or 2.
    int up = g.rng.rn(nrooms), dn = (up + 1 + g.rng.rn(nrooms - 1)) % nrooms;
    room_spot(g, lev.rooms[up], lev.upx, lev.upy);
    lev.at(lev.upx, lev.upy).typ = S_upstair;
    if (depth < MAXDEPTH) {
        room_spot(g, lev.rooms[dn], lev.dnx, lev.dny);
        lev.at(lev.dnx, lev.dny).typ = S_dnstair;
    }
    for (int i = 0; i < nrooms; i++) {
        const Room &r = lev.rooms[i];
        int x, y;
        if (g.rng.rn(6) == 0) {
            room_spot(g, r, x, y);
            if (lev.at(x, y).typ == S_room)
                lev.at(x, y).typ = S_fountain;
        }
        if (g.rng.rn(3) == 0) {
            room_spot(g, r, x, y);
            Obj gold = make_obj(g, kind_gold, g.rng.rnd(10 * depth + 10));
            place_obj(lev, gold, x, y);
        }
        for (int n = g.rng.rn(3); n > 0; n--) {
            room_spot(g, r, x, y);
            int total = 0;
            // A weighted pick. Both loops must leave out the same kinds, or the total wouldn't
            // match the subtraction. With weights 5 and 3 a pick of 6 drops to 1, then to -2, and
            // takes the second kind.
            for (const ItemKind &k : itemkinds)
                total += k.otyp >= 0 ? k.prob : 0;
            int pick = g.rng.rn(total);
            for (size_t k = 0; k < itemkinds.size(); k++) {
                if (itemkinds[k].otyp < 0)
                    continue;
                pick -= itemkinds[k].prob;
                if (pick < 0) {
                    place_obj(lev, make_obj(g, static_cast<int>(k), 1), x, y);
                    break;
                }
            }
        }
        if (depth > 1 && g.rng.rn(3) == 0) {
            room_spot(g, r, x, y);
            if (lev.at(x, y).typ == S_room)
                lev.at(x, y).trap = generated_traps[g.rng.rn(3)];
        }
    }
}

// Squares the player stands on or can open the way into.
bool walkable(const Level &lev, int x, int y) {
    int t = lev.at(x, y).typ;
    return is_passable(lev, x, y) || is_closed_door(t) || is_raised_drawbridge(t);
}

bool doorway(int typ) {
    return is_door(typ) || typ == S_ndoor;
}

// Squares reached from the up staircase as the player moves: no diagonal step through a doorway.
void flood_from_upstairs(const Level &lev, Grid &reached) {
    for (auto &row : reached)
        row.fill(0);
    // The staircase position is used as an index unchecked, so the level must have one;
    // join_unreached sees to that.
    std::deque<std::pair<int, int>> queue{{lev.upx, lev.upy}};
    reached[lev.upy][lev.upx] = 1;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int nx = x + dx, ny = y + dy;
                if (nx < 0 || nx >= COLNO || ny < 0 || ny >= ROWNO || reached[ny][nx] ||
                    !walkable(lev, nx, ny) ||
                    (dx && dy && (doorway(lev.at(x, y).typ) || doorway(lev.at(nx, ny).typ))))
                    continue;
                reached[ny][nx] = 1;
                queue.push_back({nx, ny});
            }
    }
}

// What digging through a square costs: rock is cheap, walls dear, water and the edge impossible.
int dig_cost(const Level &lev, int x, int y) {
    // -1 means the square can't be dug. Going round through seven squares of rock still beats
    // breaking through one wall.
    if (x < 1 || x >= COLNO - 1 || y < 1 || y >= ROWNO - 1)
        return -1;
    int t = lev.at(x, y).typ;
    if (t == S_stone || t == S_unexplored)
        return 1;
    if (is_wall(t))
        return 8;
    return walkable(lev, x, y) ? 0 : -1;
}

// Digs the cheapest straight-stepped way from the reached squares to the nearest square not
// reached; false when there is none left (or none can be dug to).
bool dig_to_nearest_unreached(Level &lev, const Grid &reached) {
    std::vector<int> sources;
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++)
            if (reached[y][x])
                sources.push_back(y * COLNO + x);
    auto step_cost = [&](int x, int y) { return reached[y][x] ? -1 : dig_cost(lev, x, y); };
    Grid from;
    int end = cheapest_way(from, sources, step_cost,
                           [&](int x, int y) { return !reached[y][x] && walkable(lev, x, y); });
    if (end < 0)
        return false;
    for (int p = from[end / COLNO][end % COLNO]; p >= 0 && !reached[p / COLNO][p % COLNO];
         p = from[p / COLNO][p % COLNO]) {
        Cell &cell = lev.at(p % COLNO, p / COLNO);
        cell.typ = static_cast<short>(is_wall(cell.typ) ? S_ndoor : S_corr);
    }
    return true;
}

} // namespace

void tell_level_message(const Level &lev) {
    size_t start = 0;
    while (start < lev.message.size()) {
        size_t end = lev.message.find('\n', start);
        if (end == std::string::npos)
            end = lev.message.size();
        if (end > start)
            msg(msgc_levelsound, "%s", lev.message.substr(start, end - start).c_str());
        start = end + 1;
    }
}

// Whatever a level's rooms, caves and map parts left apart is joined to the up staircase by
// corridors, so that every level can be walked from one staircase to the other.
void join_unreached(Level &lev) {
    if (lev.upx < 0)
        return;
    Grid reached;
    // Flooding again after each dig matters, since a newly joined part may open onto others. Each
    // successful round opens at least one square, so the number of squares is limit enough.
    for (int tries = 0; tries < COLNO * ROWNO; tries++) {
        flood_from_upstairs(lev, reached);
        if (!dig_to_nearest_unreached(lev, reached))
            return;
    }
}

void make_level(Game &g, int depth) {
    Level &lev = g.levels[depth];
    if (lev.made)
        return;
    lev = Level();
    lev.made = true;
    uint64_t saved_state = g.rng.next();
    uint64_t level_seed = g.seed * 1000003ULL + static_cast<uint64_t>(depth);
    int first_id = g.next_id;
    // "dlvl<depth>.lev" in the data folder is that level; the other level files fill the levels
    // from the second down, in name order
    std::vector<std::string> candidates = {data_path(DATAPREFIX, "dlvl" + std::to_string(depth) + ".lev")};
    std::vector<std::string> files = depth >= 2 ? shipped_level_files() : std::vector<std::string>{};
    if (depth >= 2 && static_cast<size_t>(depth - 2) < files.size())
        candidates.push_back(files[static_cast<size_t>(depth - 2)]);
    for (const std::string &path : candidates) {
        g.rng.reseed(level_seed);
        g.next_id = first_id;
        std::string why;
        if (load_level_file(g, lev, path, &why)) {
            lev.from_file = true;
            break;
        }
        if (!why.empty())
            report_engine_error(g, "The level file " + path.substr(path.rfind('/') + 1) + " " + why +
                                       " and is left out.");
    }
    if (lev.from_file) {
        if (depth == MAXDEPTH && lev.dnx >= 0) {
            lev.at(lev.dnx, lev.dny).typ = S_room;
            lev.dnx = lev.dny = -1;
        }
    } else { // a missing or damaged file gives the level the seed would have made anyway
        g.rng.reseed(level_seed);
        g.next_id = first_id;
        lev = Level();
        lev.made = true;
        fill_with_stone(lev);
        make_rooms(g, lev, depth);
        furnish(g, lev, depth);
        spawn_monsters(g, lev, 2 + depth + g.rng.rn(3));
    }
    if (lev.from_file) // the generator joins its own rooms, as the tests show
        join_unreached(lev);
    lev.display_mode = lev.from_file          ? (lev.cave ? DISPLAY_CAVE : DISPLAY_FORTRESS)
                       : depth >= DEEP_LEVELS ? DISPLAY_DEEP
                                              : DISPLAY_DEFAULT;
    g.rng.reseed(saved_state);
}

} // namespace dv
