// Reading the binary level files that the level compiler writes: maze levels are built from
// their map parts; room-and-corridor levels are left to the generator.
#include "levelfile.h"
#include "catalogue.h"
#include "engine.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>

namespace dv {

namespace {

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

struct Part {
    int x0 = 0, y0 = 0, w = 0, h = 0;
};

// A place inside the part, or a random floor square for LEVEL_RANDOM, register and outside
// coordinates.
bool resolve(Game &g, Level &lev, const Part &p, int8_t x, int8_t y, Placed &out) {
    if (x < 0 || y < 0 || x >= p.w || y >= p.h)
        return random_floor(g, lev, out.x, out.y, true);
    out = {p.x0 + x, p.y0 + y};
    return out.x >= 0 && out.x < COLNO && out.y >= 0 && out.y < ROWNO;
}

void read_monsters(Game &g, Level &lev, Reader &r, const Part &p) {
    int n = r.s8();
    for (int i = 0; i < n && r.ok(); i++) {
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
        if (!r.ok() || (chance > 0 && chance < 100 && g.rng.rn(100) >= chance))
            continue;
        int kind = -1;
        for (size_t k = 0; k < monkinds.size(); k++)
            if ((id >= 0 && monkinds[k].mnum == id) || (!name.empty() && name == monkinds[k].name))
                kind = static_cast<int>(k);
        if (kind < 0 || kind == monkind_named("little dog"))
            kind = g.rng.rn(4); // a monster this game does not have becomes a shallow one
        Placed at;
        if (resolve(g, lev, p, x, y, at) && is_passable(lev, at.x, at.y) && !mon_at(lev, at.x, at.y)) {
            Mon *m = make_mon(g, lev, kind, at.x, at.y);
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
        for (size_t k = 2; k < itemkinds.size(); k++)
            if ((id >= 0 && itemkinds[k].otyp == id) || (!name.empty() && name == itemkinds[k].name))
                kind = static_cast<int>(k);
        if (kind < 0)
            kind = itemkind_named("apple");
        Placed at;
        if (kind >= 0 && resolve(g, lev, p, x, y, at) && is_passable(lev, at.x, at.y))
            place_obj(lev, make_obj(g, kind, 1), at.x, at.y);
    }
}

bool read_part(Game &g, Level &lev, Reader &r, bool init_present, std::vector<Placed> &ups,
               std::vector<Placed> &downs) {
    Part p;
    int halign = r.s8(), valign = r.s8();
    p.w = r.u8();
    p.h = r.u8();
    if (!r.ok() || p.w > LEVEL_MAX_MAP_WIDTH || p.h > LEVEL_MAX_MAP_ROWS)
        return false;
    p.x0 = align_origin(halign, p.w, COLNO);
    p.y0 = std::max(0, align_origin(valign, p.h, ROWNO + 1) - 1);
    if (!(init_present && p.w <= 1 && p.h <= 1)) {
        for (int y = 0; y < p.h; y++)
            for (int x = 0; x < p.w; x++) {
                int code = r.s8();
                int mx = p.x0 + x, my = p.y0 + y;
                if (mx >= 0 && mx < COLNO && my >= 0 && my < ROWNO) {
                    lev.at(mx, my).typ = static_cast<short>(terrain_to_feature(code));
                    if (code == TERRAIN_DOOR)
                        lev.at(mx, my).typ = S_vodoor;
                }
            }
    }
    int nregions = r.s8(); // level regions
    for (int i = 0; i < nregions && r.ok(); i++) {
        r.skip(16);
        int name_len = r.s32();
        r.skip(4);
        if (name_len > 0)
            r.skip(static_cast<size_t>(name_len));
    }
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
        if (x >= 0 && y >= 0 && resolve(g, lev, p, x, y, at)) {
            Cell &c = lev.at(at.x, at.y);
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
    r.skip(static_cast<size_t>(std::max<int8_t>(0, r.s8())) * 4); // drawbridges
    r.skip(static_cast<size_t>(std::max<int8_t>(0, r.s8())) * 3); // walks
    r.skip(static_cast<size_t>(std::max<int8_t>(0, r.s8())) * 4); // non-diggable
    r.skip(static_cast<size_t>(std::max<int8_t>(0, r.s8())) * 4); // non-passwall
    for (int list = 0; list < 2; list++) {                        // ladders, then stairs
        int n = r.s8();
        for (int i = 0; i < n && r.ok(); i++) {
            int8_t x = r.s8(), y = r.s8();
            int up = r.s8();
            Placed at;
            if (resolve(g, lev, p, x, y, at))
                (up ? ups : downs).push_back(at);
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
            bool horizontal =
                (x > 0 && is_wall(lev.at(x - 1, y).typ)) || (x < COLNO - 1 && is_wall(lev.at(x + 1, y).typ));
            c.typ = horizontal ? (open ? S_hodoor : S_hcdoor) : (open ? S_vodoor : S_vcdoor);
        }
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
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lev") == 0 && name.rfind("dlvl", 0) != 0)
            files.push_back(data_path(DATAPREFIX, name));
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

bool load_level_file(Game &g, Level &lev, const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    lev = Level();
    lev.made = true;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader r(std::move(bytes));
    if (static_cast<uint32_t>(r.s32()) != LEVEL_INCARNATION)
        return false;
    r.skip(8);
    int kind = r.s8();
    int init_present = r.s8();
    r.skip(7);
    r.skip(4);
    r.skip(static_cast<size_t>(r.u8()));
    r.skip(static_cast<size_t>(r.u8()));
    if (!r.ok() || kind != LEVEL_MAZE)
        return false;
    r.skip(1); // filling
    int nparts = r.s8();
    if (nparts < 1 || nparts > LEVEL_MAX_PARTS)
        return false;
    std::vector<Placed> ups, downs;
    for (int i = 0; i < nparts; i++)
        if (!read_part(g, lev, r, init_present != 0, ups, downs))
            return false;
    orient_doors(lev);
    int x, y;
    if (!ups.empty())
        x = ups[0].x, y = ups[0].y;
    else if (!random_floor(g, lev, x, y, true))
        return false;
    lev.upx = x, lev.upy = y;
    lev.at(x, y).typ = S_upstair;
    if (!downs.empty())
        x = downs[0].x, y = downs[0].y;
    else if (!random_floor(g, lev, x, y, true))
        return false;
    lev.dnx = x, lev.dny = y;
    lev.at(x, y).typ = S_dnstair;
    return true;
}

} // namespace dv
