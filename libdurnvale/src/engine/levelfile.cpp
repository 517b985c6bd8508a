// Reading the binary level files that the level compiler writes: maze levels are built from
// their map parts; room-and-corridor levels are left to the generator.
#include "levelfile.h"
#include "catalogue.h"
#include "engine.h"
#include "safefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dv {

namespace {

// Turns the bytes of a level file into a finished Level, or reports why it cannot. load_level_file
// fetches the bytes, and read_level passes them through one Reader in strict file order, since
// records carry no offsets and unused fields must still be skipped. Each part draws its map first,
// then lays doors, bridges, traps, monsters and objects on it, while stairs are only gathered in
// Placements. Doors are turned and stairs set once all parts are in. Random draws come from g.rng,
// so the order of calls also decides what a seed yields.
class Reader {
  public:
    explicit Reader(std::vector<unsigned char> bytes) : data_(std::move(bytes)) {}
    bool ok() const { return ok_; }
    int8_t s8() { return static_cast<int8_t>(take(1) ? data_[pos_ - 1] : 0); }
    uint8_t u8() { return take(1) ? data_[pos_ - 1] : 0; }
    int32_t s32() {
        if (!take(4))
            return 0;
        const unsigned char *p = &data_[pos_ - 4];
        // The lowest byte comes first: 01 02 00 00 gives 1 + 2 * 256 = 513. The top byte is made
        // unsigned before its shift, because 128 or more shifted by 24 does not fit a signed int.
        return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    int16_t s16() {
        if (!take(2))
            return 0;
        return static_cast<int16_t>(data_[pos_ - 2] | data_[pos_ - 1] << 8);
    }
    std::string text(size_t n) {
        if (!take(n))
            return {};
        return std::string(reinterpret_cast<const char *>(&data_[pos_ - n]), n);
    }
    void skip(size_t n) { take(n); }

  private:
    bool take(size_t n) {
        // A failed take is final: pos_ stays put and later reads give zero or empty text, so a
        // caller can read a whole record and ask ok() once. pos_ never passes the size, so the
        // subtraction cannot wrap, and comparing n with what is left avoids the overflow that pos_
        // + n could have.
        if (!ok_ || data_.size() - pos_ < n) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }
    std::vector<unsigned char> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

struct Placed {
    int x, y;
};

// Several codes fold into one feature: pool, moat and water all become S_pool, and the SDOOR and
// SCORR codes become a plain closed door and corridor. An unlisted code becomes solid stone.
int terrain_to_feature(int code) {
    switch (code) {
    case TERRAIN_VWALL:
        return S_vwall;
    case TERRAIN_HWALL:
    case TERRAIN_DBWALL:
        return S_hwall;
    case TERRAIN_TLCORNER:
        return S_tlcorn;
    case TERRAIN_TRCORNER:
        return S_trcorn;
    case TERRAIN_BLCORNER:
        return S_blcorn;
    case TERRAIN_BRCORNER:
        return S_brcorn;
    case TERRAIN_CROSSWALL:
        return S_crwall;
    case TERRAIN_TUWALL:
        return S_tuwall;
    case TERRAIN_TDWALL:
        return S_tdwall;
    case TERRAIN_TLWALL:
        return S_tlwall;
    case TERRAIN_TRWALL:
        return S_trwall;
    case TERRAIN_TREE:
        return S_tree;
    case TERRAIN_SDOOR:
    case TERRAIN_DOOR:
        return S_vcdoor; // oriented once the whole map is known
    case TERRAIN_SCORR:
    case TERRAIN_CORR:
        return S_corr;
    case TERRAIN_POOL:
    case TERRAIN_MOAT:
    case TERRAIN_WATER:
        return S_pool;
    case TERRAIN_LAVA:
        return S_lava;
    case TERRAIN_IRONBARS:
        return S_bars;
    case TERRAIN_ROOM:
        return S_room;
    case TERRAIN_FOUNTAIN:
        return S_fountain;
    case TERRAIN_THRONE:
        return S_throne;
    case TERRAIN_SINK:
        return S_sink;
    case TERRAIN_ICE:
        return S_ice;
    case TERRAIN_AIR:
        return S_air;
    case TERRAIN_CLOUD:
        return S_cloud;
    default:
        return S_stone;
    }
}

// Coordinate of a map's first column or row within the span, keeping one square free at either end
// when the size allows. For size 20 in span 80, left is 1, right 59 and center 30, so half left is
// 15 and half right 44. An unlisted code means center.
int align_origin(int align, int size, int span) {
    int left = 1, right = span - size - 1, center = (span - size) / 2;
    switch (align) {
    case ALIGN_LEFT:
        return left;
    case ALIGN_HALF_LEFT:
        return (left + center) / 2;
    case ALIGN_HALF_RIGHT:
        return (center + right) / 2;
    case ALIGN_RIGHT:
        return right;
    default:
        return center;
    }
}

// Square (x, y) of a part lies at (x0 + x, y0 + y) on the level.
struct Part {
    int x0 = 0, y0 = 0, w = 0, h = 0;
};

struct Area {
    int x1, y1, x2, y2;
    // Both corners belong to the area; one whose first corner lies beyond its second holds
    // nothing.
    bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Where a level region's stairs may go: inside `in`, outside `avoid`.
struct StairRegion {
    Area in, avoid;
    bool up;
};

// Gathered over all the parts in file order; place_stair takes the first fixed place, so an
// earlier part wins over a later one.
struct Placements {
    std::vector<Placed> ups, downs;
    std::vector<StairRegion> stair_regions;
};

// An area in level coordinates; map coordinates count from the part's map.
Area area_on_level(const Part &p, const int8_t v[4], bool level_coords) {
    int dx = level_coords ? 0 : p.x0, dy = level_coords ? 0 : p.y0;
    return {v[0] + dx, v[1] + dy, v[2] + dx, v[3] + dy};
}

// A drawbridge lies over the moat; the wall behind it, in its direction, is its gateway.
void place_drawbridge(Level &lev, const Placed &at, int dir, bool open) {
    // Indexed by dir: 0 is up, 1 down, 2 right, 3 left. A bridge at (10, 5) with dir 2 has its
    // gateway at (11, 5).
    static const int gate_dx[] = {0, 0, 1, -1}, gate_dy[] = {-1, 1, 0, 0};
    if (dir < 0 || dir > 3)
        return;
    bool vertical = dir < 2;
    lev.at(at.x, at.y).typ = static_cast<short>(vertical ? (open ? S_vodbridge : S_vcdbridge)
                                                         : (open ? S_hodbridge : S_hcdbridge));
    int gx = at.x + gate_dx[dir], gy = at.y + gate_dy[dir];
    // Only a wall is opened, and only off the level's outermost squares, so a bridge facing open
    // ground or the edge leaves that square alone.
    if (gx > 0 && gx < COLNO - 1 && gy > 0 && gy < ROWNO - 1 && is_wall(lev.at(gx, gy).typ))
        lev.at(gx, gy).typ = S_ndoor;
}

// A stair square within its region: a free floor square, or, when the region holds none, a
// square of rock cleared for it (the joining pass then digs a way to it).
bool stair_in_region(Game &g, Level &lev, const StairRegion &sr, Placed &out) {
    // Clipped to keep the stair off the level's edge, where the joining pass cannot dig. A region
    // wholly outside leaves both lists empty and the call returns false.
    Area in{std::max(1, sr.in.x1), std::max(1, sr.in.y1), std::min(COLNO - 2, sr.in.x2),
            std::min(ROWNO - 2, sr.in.y2)};
    std::vector<Placed> floor, rock;
    for (int y = in.y1; y <= in.y2; y++)
        for (int x = in.x1; x <= in.x2; x++) {
            // The up staircase is set before the down one is looked for, so testing upx and upy is
            // enough to keep the two apart here.
            if (sr.avoid.holds(x, y) || mon_at(lev, x, y) || (x == lev.upx && y == lev.upy))
                continue;
            int t = lev.at(x, y).typ;
            if (t == S_room || t == S_corr)
                floor.push_back({x, y});
            else if (t == S_stone)
                rock.push_back({x, y});
        }
    std::vector<Placed> &pool = floor.empty() ? rock : floor;
    if (pool.empty())
        return false;
    out = pool[static_cast<size_t>(g.rng.rn(static_cast<int>(pool.size())))];
    lev.at(out.x, out.y).typ = S_room;
    return true;
}

// The whole level as a cave: random rock and floor, smoothed into caverns, walled, maybe lit.
void draw_cave(Game &g, Level &lev, int fg, int bg, bool smoothed, int lit, bool walled) {
    int floor = terrain_to_feature(fg), rock = terrain_to_feature(bg);
    bool open[ROWNO][COLNO] = {};
    // About 45 squares in 100 start open. The outermost rows and columns are not visited and stay
    // rock in every pass, which also keeps the neighbour lookups below inside the array.
    for (int y = 1; y < ROWNO - 1; y++)
        for (int x = 1; x < COLNO - 1; x++)
            open[y][x] = g.rng.rn(100) < 45;
    for (int pass = 0; smoothed && pass < 3; pass++) {
        // Each pass writes to a second grid, so a square is judged by the previous pass alone and
        // not by neighbours already changed in this one.
        bool next[ROWNO][COLNO] = {};
        for (int y = 1; y < ROWNO - 1; y++)
            for (int x = 1; x < COLNO - 1; x++) {
                int around = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        around += (dx || dy) && open[y + dy][x + dx];
                // A square with five open neighbours opens whatever it was; with exactly four it
                // keeps its state, and with fewer it closes. Lone openings fill up and ragged
                // edges even out.
                next[y][x] = around >= 5 || (open[y][x] && around >= 4);
            }
        std::memcpy(open, next, sizeof open);
    }
    // A negative value leaves the light to an even chance; otherwise zero is dark and anything
    // else lit.
    bool lit_cave = lit < 0 ? g.rng.rn(2) == 0 : lit != 0;
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++) {
            Cell &c = lev.at(x, y);
            c.typ = static_cast<short>(open[y][x] ? floor : rock);
            if (open[y][x] && lit_cave)
                c.flags |= CF_LIT;
        }
    if (!walled)
        return;
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++) {
            if (open[y][x])
                continue;
            // The search runs from the top row down and stops at the first open neighbour. Rock
            // with floor to its left and none in the row above becomes S_vwall; with floor above
            // as well, the upper one is met first and it becomes S_hwall. Testing the open grid
            // rather than the cells keeps new walls out of the decision.
            bool beside_floor = false, same_row = false;
            for (int dy = -1; dy <= 1 && !beside_floor; dy++)
                for (int dx = -1; dx <= 1 && !beside_floor; dx++) {
                    int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && nx < COLNO && ny >= 0 && ny < ROWNO && open[ny][nx])
                        beside_floor = true, same_row = dy == 0;
                }
            if (beside_floor)
                lev.at(x, y).typ = static_cast<short>(same_row ? S_vwall : S_hwall);
        }
}

// A place inside the part, or a random floor square for LEVEL_RANDOM, register and outside
// coordinates.
bool resolve(Game &g, Level &lev, const Part &p, int8_t x, int8_t y, Placed &out) {
    // The random choice needs floor already on the level, so it can fail on a map of solid rock;
    // callers then drop the thing they were placing.
    if (x < 0 || y < 0 || x >= p.w || y >= p.h)
        return random_floor(g, lev, out.x, out.y, true);
    out = {p.x0 + x, p.y0 + y};
    // A part may reach past the level's edge, so a place inside the part still has to be checked
    // against the level.
    return out.x >= 0 && out.x < COLNO && out.y >= 0 && out.y < ROWNO;
}

void read_monsters(Game &g, Level &lev, Reader &r, const Part &p) {
    int n = r.s8();
    for (int i = 0; i < n && r.ok(); i++) {
        // The lengths stand at the head of the record but the texts follow its fixed fields, so
        // they are kept until those are read.
        int name_len = r.s32();
        r.skip(4);
        int appear_len = r.s32();
        r.skip(4);
        int id = r.s16();
        r.skip(1);
        int8_t x = r.s8(), y = r.s8();
        int chance = r.s8();
        r.skip(3);
        int asleep = r.s8();
        r.skip(6);
        std::string name = name_len > 0 ? r.text(static_cast<size_t>(name_len)) : "";
        if (appear_len > 0)
            r.skip(static_cast<size_t>(appear_len));
        // This test comes after both texts are consumed, so leaving a monster out still puts the
        // reader at the next record. A chance of 30 places it when the roll of 0 to 99 is below
        // 30; zero, negative values and 100 or more place it without a roll.
        if (!r.ok() || (chance > 0 && chance < 100 && g.rng.rn(100) >= chance))
            continue;
        int kind = -1;
        // A match on number or on name will do, and the last match in the table wins. A negative
        // id is kept from matching, which leaves the choice to the name.
        for (size_t k = 0; k < monkinds.size(); k++)
            if ((id >= 0 && monkinds[k].mnum == id) || (!name.empty() && name == monkinds[k].name))
                kind = static_cast<int>(k);
        if (kind < 0 || kind == monkind_named("little dog"))
            kind = g.rng.rn(4); // a monster this game does not have becomes a shallow one
        Placed at;
        // A fixed place may be a wall or already taken; the monster is then left out, not moved.
        if (resolve(g, lev, p, x, y, at) && is_passable(lev, at.x, at.y) && !mon_at(lev, at.x, at.y)) {
            Mon *m = make_mon(g, lev, kind, at.x, at.y);
            // Values other than 1 leave the state that make_mon gave it.
            if (m && asleep == 1)
                m->asleep = true;
        }
    }
}

void read_objects(Game &g, Level &lev, Reader &r, const Part &p) {
    int n = r.s8();
    for (int i = 0; i < n && r.ok(); i++) {
        int name_len = r.s32();
        r.skip(4);
        r.skip(4); // corpse monster
        int id = r.s16();
        r.skip(2);
        int8_t x = r.s8(), y = r.s8();
        int chance = r.s8();
        r.skip(5);
        std::string name = name_len > 0 ? r.text(static_cast<size_t>(name_len)) : "";
        if (!r.ok() || (chance > 0 && chance < 100 && g.rng.rn(100) >= chance))
            continue;
        int kind = -1;
        // The first two kinds of the table cannot be asked for here.
        for (size_t k = 2; k < itemkinds.size(); k++)
            if ((id >= 0 && itemkinds[k].otyp == id) || (!name.empty() && name == itemkinds[k].name))
                kind = static_cast<int>(k);
        if (kind < 0)
            kind = itemkind_named("apple");
        Placed at;
        // Objects may share a square with each other or with a monster, so only passability is
        // tested.
        if (kind >= 0 && resolve(g, lev, p, x, y, at) && is_passable(lev, at.x, at.y))
            place_obj(lev, make_obj(g, kind, 1), at.x, at.y);
    }
}

bool read_part(Game &g, Level &lev, Reader &r, bool init_present, Placements &out) {
    Part p;
    int halign = r.s8(), valign = r.s8();
    p.w = r.u8();
    p.h = r.u8();
    // The size is checked before any map square is read, because it sets how many bytes the loops
    // below consume.
    if (!r.ok() || p.w > LEVEL_MAX_MAP_WIDTH || p.h > LEVEL_MAX_MAP_ROWS)
        return false;
    p.x0 = align_origin(halign, p.w, COLNO);
    // Rows are counted with one more in the span and one taken off, so a map at the near end
    // starts at row 0 and not 1. A map as tall as the level would come out at -1 when centred,
    // which max lifts to 0.
    p.y0 = std::max(0, align_origin(valign, p.h, ROWNO + 1) - 1);
    // On a level already drawn as a cave, a part of at most one square stands for no map: no map
    // bytes are read and the cave stays as it is.
    if (!(init_present && p.w <= 1 && p.h <= 1)) {
        for (int y = 0; y < p.h; y++)
            for (int x = 0; x < p.w; x++) {
                // The code is read even when its square falls off the level, otherwise the later
                // squares would shift.
                int code = r.s8();
                int mx = p.x0 + x, my = p.y0 + y;
                if (mx >= 0 && mx < COLNO && my >= 0 && my < ROWNO) {
                    lev.at(mx, my).typ = static_cast<short>(terrain_to_feature(code));
                    // A plain door starts open until a door record says otherwise; TERRAIN_SDOOR
                    // keeps the closed door from the table.
                    if (code == TERRAIN_DOOR)
                        lev.at(mx, my).typ = S_vodoor;
                }
            }
    }
    int nlevregions = r.s8();
    for (int i = 0; i < nlevregions && r.ok(); i++) {
        int8_t in[4], del[4];
        for (int8_t &v : in)
            v = r.s8();
        for (int8_t &v : del)
            v = r.s8();
        // Each rectangle has its own flag for level or map coordinates, so one may be relative to
        // the part while the other is not.
        int in_islev = r.s8(), del_islev = r.s8(), rtype = r.s8();
        r.skip(5);
        int name_len = r.s32();
        r.skip(4);
        if (name_len > 0)
            r.skip(static_cast<size_t>(name_len));
        // Other region types are read to keep the position but have no effect.
        if (rtype == REGION_DOWN_STAIR || rtype == REGION_UP_STAIR)
            out.stair_regions.push_back({area_on_level(p, in, in_islev != 0),
                                         area_on_level(p, del, del_islev != 0), rtype == REGION_UP_STAIR});
    }
    // Negative counts become zero here and below: cast to size_t, -1 would be an enormous length
    // and fail the whole file.
    r.skip(static_cast<size_t>(std::max<int8_t>(0, r.s8()))); // object registers
    int places = std::max<int8_t>(0, r.s8());
    r.skip(static_cast<size_t>(places) * 2);
    r.skip(static_cast<size_t>(std::max<int8_t>(0, r.s8()))); // monster registers
    int nlit = r.s8();
    for (int i = 0; i < nlit && r.ok(); i++) {
        int x1 = r.s8(), y1 = r.s8(), x2 = r.s8(), y2 = r.s8();
        r.skip(1);
        int lit = r.s8();
        r.skip(1);
        // The rectangle is cut to the part's map. Only a value of 1 lights squares; a region with
        // any other value is consumed and does not darken what is already lit.
        for (int y = std::max(0, y1); lit == 1 && y <= std::min(y2, p.h - 1); y++)
            for (int x = std::max(0, x1); x <= std::min(x2, p.w - 1); x++)
                if (p.x0 + x < COLNO && p.y0 + y < ROWNO)
                    lev.at(p.x0 + x, p.y0 + y).flags |= CF_LIT;
    }
    int ndoors = r.s8();
    for (int i = 0; i < ndoors && r.ok(); i++) {
        int8_t x = r.s8(), y = r.s8();
        int mask = r.s8();
        Placed at;
        // Negative coordinates are turned away before resolve, which would take them for a random
        // floor square and put a door in the open.
        if (x >= 0 && y >= 0 && resolve(g, lev, p, x, y, at)) {
            Cell &c = lev.at(at.x, at.y);
            // Only open, closed or empty matters at this point, as orient_doors picks the
            // direction later. An unlisted mask keeps the door the map drew.
            if (mask == DOOR_CLOSED || mask == DOOR_LOCKED)
                c.typ = S_vcdoor;
            else if (mask == DOOR_OPEN)
                c.typ = S_vodoor;
            else if (mask == DOOR_NONE || mask == DOOR_BROKEN)
                c.typ = S_ndoor;
            if (mask == DOOR_LOCKED)
                c.flags |= CF_LOCKED;
        }
    }
    int nbridges = r.s8();
    for (int i = 0; i < nbridges && r.ok(); i++) {
        int8_t x = r.s8(), y = r.s8();
        int dir = r.s8(), open = r.s8();
        Placed at;
        if (x >= 0 && y >= 0 && resolve(g, lev, p, x, y, at))
            place_drawbridge(lev, at, dir, open == 1);
    }
    r.skip(static_cast<size_t>(std::max<int8_t>(0, r.s8())) * 3); // walks
    r.skip(static_cast<size_t>(std::max<int8_t>(0, r.s8())) * 4); // non-diggable
    r.skip(static_cast<size_t>(std::max<int8_t>(0, r.s8())) * 4); // non-passwall
    // Both lists share one record shape and go to the same vectors. Within a part a ladder
    // therefore comes before a stair, and becomes the staircase when both lead the same way.
    for (int list = 0; list < 2; list++) {                        // ladders, then stairs
        int n = r.s8();
        for (int i = 0; i < n && r.ok(); i++) {
            int8_t x = r.s8(), y = r.s8();
            int up = r.s8();
            Placed at;
            if (resolve(g, lev, p, x, y, at))
                (up ? out.ups : out.downs).push_back(at);
        }
    }
    int naltars = r.s8();
    for (int i = 0; i < naltars && r.ok(); i++) {
        int8_t x = r.s8(), y = r.s8();
        r.skip(2);
        Placed at;
        if (resolve(g, lev, p, x, y, at))
            lev.at(at.x, at.y).typ = S_altar;
    }
    int nfountains = r.s8();
    for (int i = 0; i < nfountains && r.ok(); i++) {
        int8_t x = r.s8(), y = r.s8();
        Placed at;
        if (resolve(g, lev, p, x, y, at))
            lev.at(at.x, at.y).typ = S_fountain;
    }
    int ntraps = r.s8();
    for (int i = 0; i < ntraps && r.ok(); i++) {
        int8_t x = r.s8(), y = r.s8();
        r.skip(1);
        int type = r.s8();
        Placed at;
        // The place is resolved before the type is tested, so a trap with a type out of range
        // still uses up its random draws.
        if (resolve(g, lev, p, x, y, at) && type >= 1 && type <= TRAPNUM)
            lev.at(at.x, at.y).trap = static_cast<short>(type);
    }
    read_monsters(g, lev, r, p);
    read_objects(g, lev, r, p);
    int ngold = r.s8();
    for (int i = 0; i < ngold && r.ok(); i++) {
        int8_t x = r.s8(), y = r.s8();
        r.skip(2);
        int amount = r.s32();
        Placed at;
        // An amount of zero or less stands for a random sum from rnd(50).
        if (resolve(g, lev, p, x, y, at))
            place_obj(lev, make_obj(g, kind_gold, amount > 0 ? amount : g.rng.rnd(50)), at.x, at.y);
    }
    int nengr = r.s8();
    for (int i = 0; i < nengr && r.ok(); i++) {
        int8_t x = r.s8(), y = r.s8();
        r.skip(6);
        int len = r.s32();
        r.skip(12);
        std::string text = len > 0 ? r.text(static_cast<size_t>(len)) : "";
        Placed at;
        if (resolve(g, lev, p, x, y, at))
            lev.engravings.push_back({at.x, at.y, text});
    }
    // After an overrun the remaining counts read as zero and their loops do nothing, so this one
    // test catches a file that ends early.
    return r.ok();
}

// Doors take their orientation from the walls beside them.
void orient_doors(Level &lev) {
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++) {
            Cell &c = lev.at(x, y);
            if (!is_door(c.typ))
                continue;
            bool open = c.typ == S_vodoor || c.typ == S_hodoor;
            // A wall to the left or right means the door sits in a horizontal wall. An S_vodoor
            // with a wall on its left becomes S_hodoor; with no wall on either side it stays
            // vertical.
            bool horizontal =
                (x > 0 && is_wall(lev.at(x - 1, y).typ)) || (x < COLNO - 1 && is_wall(lev.at(x + 1, y).typ));
            c.typ = horizontal ? (open ? S_hodoor : S_hcdoor) : (open ? S_vodoor : S_vcdoor);
        }
}

// A staircase where the level says: its own place, else its region, else any free floor.
bool place_stair(Game &g, Level &lev, const Placements &placed, bool up) {
    const std::vector<Placed> &given = up ? placed.ups : placed.downs;
    // A negative x means no place yet; it lets the regions be tried in turn and stops them once
    // one has given a square.
    Placed at{-1, -1};
    if (!given.empty())
        at = given[0];
    for (const StairRegion &sr : placed.stair_regions)
        if (at.x < 0 && sr.up == up && !stair_in_region(g, lev, sr, at))
            at = {-1, -1};
    // With no floor found the level is refused, since it needs both staircases.
    if (at.x < 0 && !random_floor(g, lev, at.x, at.y, true))
        return false;
    (up ? lev.upx : lev.dnx) = at.x;
    (up ? lev.upy : lev.dny) = at.y;
    lev.at(at.x, at.y).typ = up ? S_upstair : S_dnstair;
    return true;
}

} // namespace

std::vector<std::string> shipped_level_files() {
    std::vector<std::string> files;
    std::string dir = S.paths[DATAPREFIX].empty() ? "." : S.paths[DATAPREFIX];
    DIR *d = opendir(dir.c_str());
    if (!d)
        return files;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        // The length test keeps the subtraction from wrapping and leaves out a file called just
        // ".lev". Names starting with dlvl are left out because make_level looks those up by
        // depth.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lev") == 0 && name.rfind("dlvl", 0) != 0)
            files.push_back(data_path(DATAPREFIX, name));
    }
    closedir(d);
    // readdir gives no fixed order, and make_level uses the position as the depth: the first name
    // fills level 2, the second level 3. Adding or renaming a file shifts those after it.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

// Declared ahead because load_level_file, outside the unnamed namespace, calls it before its body.
bool read_level(Game &g, Level &lev, std::vector<unsigned char> bytes, bool &room_level);

// Far above any level file (the largest shipped one is a few kilobytes).
constexpr off_t MAX_LEVEL_FILE = 1 << 20;

// The whole file, if it is a regular file of a sensible size: a FIFO in the data folder would
// make the game wait for ever, a link to a device would never end. An empty `why` with false
// means there is no file.
bool read_level_bytes(const std::string &path, std::vector<unsigned char> &bytes, std::string &why) {
    int fd = open_regular_file(path, O_RDONLY);
    if (fd < 0) {
        if (errno != ENOENT)
            why = names_no_regular_file(errno) ? "is not a regular file"
                                               : std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat st;
    // The size is taken from the open descriptor, so it belongs to the file being read even if the
    // path is replaced meanwhile. Exactly 1048576 bytes is still accepted.
    if (fstat(fd, &st) != 0 || st.st_size > MAX_LEVEL_FILE) {
        close(fd);
        why = "is damaged";
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // One read may return fewer bytes than asked for, and a signal may interrupt it, so it is
    // repeated until the buffer is full or nothing more comes.
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    // A file that shrank since fstat gives a shorter buffer instead of a tail of zeros that would
    // parse as data.
    bytes.resize(got);
    close(fd);
    return true;
}

} // namespace

// False with an empty reason means there is no file, or a sound header of a room level; make_level
// then generates the level without a report. Once the bytes are read, lev is overwritten even if
// the load fails, and random draws and ids may be used up, so the caller must restore them, as
// make_level does.
bool load_level_file(Game &g, Level &lev, const std::string &path, std::string *why_left_out) {
    if (why_left_out)
        why_left_out->clear();
    std::vector<unsigned char> bytes;
    std::string why;
    if (!read_level_bytes(path, bytes, why)) {
        if (why_left_out)
            *why_left_out = why;
        return false;
    }
    bool room_level = false;
    bool loaded = read_level(g, lev, std::move(bytes), room_level);
    if (why_left_out && !loaded && !room_level)
        *why_left_out = "is damaged";
    return loaded;
}

namespace {

bool read_level(Game &g, Level &lev, std::vector<unsigned char> bytes, bool &room_level) {
    lev = Level();
    lev.made = true;
    Reader r(std::move(bytes));
    if (static_cast<uint32_t>(r.s32()) != LEVEL_INCARNATION)
        return false;
    r.skip(8);
    int kind = r.s8();
    int init_present = r.s8();
    r.skip(1);
    int fg = r.s8(), bg = r.s8(), smoothed = r.s8();
    r.skip(1); // joined: every level is joined anyway
    int lit = r.s8(), walled = r.s8();
    r.skip(4);
    // The length byte is read before text is called, so the message starts right after it. The
    // second counted field is passed over in the same way.
    lev.message = r.text(r.u8());
    r.skip(static_cast<size_t>(r.u8()));
    // Set only when the header was read in full, so a header cut short is reported as damaged and
    // not taken for a room level.
    room_level = r.ok() && kind == LEVEL_ROOMS;
    if (!r.ok() || kind != LEVEL_MAZE)
        return false;
    int filling = r.s8();
    lev.cave = init_present != 0;
    // The ground must cover the level before the parts are read, since their maps overwrite only
    // their own squares and random places need floor.
    if (init_present)
        draw_cave(g, lev, fg, bg, smoothed != 0, lit, walled != 0);
    else
        for (auto &row : lev.cells)
            for (Cell &c : row)
                c.typ = static_cast<short>(terrain_to_feature(filling));
    int nparts = r.s8();
    if (nparts < 1 || nparts > LEVEL_MAX_PARTS)
        return false;
    Placements placed;
    for (int i = 0; i < nparts; i++)
        if (!read_part(g, lev, r, init_present != 0, placed))
            return false;
    // This waits for the last part because a later map or a bridge's gateway can change the walls
    // beside a door.
    orient_doors(lev);
    return place_stair(g, lev, placed, true) && place_stair(g, lev, placed, false);
}

} // namespace

} // namespace dv
