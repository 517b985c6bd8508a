// What the player sees and remembers, and how that is handed over: the map, the status record
// and square descriptions.
#include "catalogue.h"
#include "engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dv {

namespace {

// Reach in columns and rows, used only on levels loaded from a file; lit rooms elsewhere are seen
// whole.
constexpr int SIGHT_RADIUS = 8;

bool is_stairs(int typ) {
    return typ == S_upstair || typ == S_dnstair;
}

// Closed doors stop sight just as walls do. The coordinates must lie on the map, as there is no
// range check.
bool opaque(const Level &lev, int x, int y) {
    int t = lev.at(x, y).typ;
    return t == S_stone || is_wall(t) || is_closed_door(t) || t == S_tree;
}

// Walks a Bresenham line, with err deciding at each step whether to move in x, in y or in both.
// From (0, 0) to (2, 1) err starts at 1, the first step goes diagonally to (1, 1), and the second
// goes to (2, 1), where the loop returns true.
bool clear_line(const Level &lev, int x0, int y0, int x1, int y1) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    while (true) {
        if (x0 == x1 && y0 == y1)
            return true;
        int e2 = 2 * err;
        if (e2 >= dy)
            err += dy, x0 += sx;
        if (e2 <= dx)
            err += dx, y0 += sy;
        // The end square is exempt, so a wall or closed door can itself be seen although it hides
        // what lies behind it. The starting square isn't tested either.
        if ((x0 != x1 || y0 != y1) && opaque(lev, x0, y0))
            return false;
    }
}

// Replaces the memory of a square with its present state. Object memory is wiped before the floor
// is read, so an item that has gone is forgotten once its square is seen again.
void see(Level &lev, int x, int y) {
    Cell &c = lev.at(x, y);
    c.flags |= CF_VISIBLE | CF_SEEN;
    c.mem_bg = c.typ;
    c.mem_obj = 0;
    c.mem_obj_mn = 0;
    c.mem_pile = false;
    c.mem_invis = false;
    std::vector<Obj *> here = objs_at(lev, x, y);
    if (!here.empty()) {
        const Obj &top = *here[0];
        // Stored one higher than the object type so that 0 can mean nothing remembered; readers
        // subtract 1 before using it as an index.
        c.mem_obj = static_cast<short>(itemkinds[top.kind].otyp + 1);
        if (top.kind == kind_corpse && top.corpsenm >= 0)
            c.mem_obj_mn = static_cast<short>(monkinds[top.corpsenm].mnum + 1);
        c.mem_pile = here.size() > 1;
    }
}

// Wall and door cells may carry a room number too, yet they give -1 here, so standing in a doorway
// doesn't reveal the whole lit room.
int room_of(const Level &lev, int x, int y) {
    const Cell &c = lev.at(x, y);
    if (c.typ == S_room || c.typ == S_upstair || c.typ == S_dnstair || c.typ == S_fountain)
        return c.room;
    return -1;
}

} // namespace

// Must run after the hero, the terrain or the objects change, since the map is drawn from what it
// records. Only CF_VISIBLE is cleared; CF_SEEN and the remembered contents stay, which is how
// squares out of sight remain on the map.
void update_vision(Game &g) {
    Level &lev = g.lev();
    for (auto &row : lev.cells)
        for (Cell &c : row)
            c.flags &= static_cast<uint16_t>(~CF_VISIBLE);
    if (g.u.blind) { // only what is under the hero's feet is felt
        see(lev, g.u.x, g.u.y);
        return;
    }
    int r = room_of(lev, g.u.x, g.u.y);
    if (r >= 0 && r < static_cast<int>(lev.rooms.size()) && lev.rooms[r].lit) {
        const Room &room = lev.rooms[r];
        // One square beyond the floor brings in the walls. Nothing is clipped here, so a lit room
        // has to leave space for its walls inside the map.
        for (int y = room.ly - 1; y <= room.hy + 1; y++)
            for (int x = room.lx - 1; x <= room.hx + 1; x++)
                see(lev, x, y);
    } else if (lev.from_file) {
        // The box is cut off at the map's edges: with the hero at column 3 it covers columns 0 to
        // 11. Within it a square must be lit and have a clear line to the hero.
        for (int y = std::max(0, g.u.y - SIGHT_RADIUS); y <= std::min(ROWNO - 1, g.u.y + SIGHT_RADIUS); y++)
            for (int x = std::max(0, g.u.x - SIGHT_RADIUS); x <= std::min(COLNO - 1, g.u.x + SIGHT_RADIUS);
                 x++)
                if ((lev.at(x, y).flags & CF_LIT) && clear_line(lev, g.u.x, g.u.y, x, y))
                    see(lev, x, y);
    }
    // Adjacent squares are seen even when dark. Seeing a square a second time does no harm, as it
    // only copies the same state again.
    for (int y = g.u.y - 1; y <= g.u.y + 1; y++)
        for (int x = g.u.x - 1; x <= g.u.x + 1; x++)
            if (x >= 0 && x < COLNO && y >= 0 && y < ROWNO)
                see(lev, x, y);
}

// Fills the map by row and column. Background and objects come from memory, while monsters come
// from the live level, and squares never seen stay all zero.
void build_dbuf(Game &g, dv_dbuf_entry dbuf[ROWNO][COLNO]) {
    Level &lev = g.lev();
    std::memset(dbuf, 0, sizeof(dv_dbuf_entry) * ROWNO * COLNO);
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++) {
            const Cell &c = lev.at(x, y);
            if (!(c.flags & CF_SEEN))
                continue;
            dv_dbuf_entry &e = dbuf[y][x];
            e.bg = c.mem_bg == S_unexplored ? static_cast<short>(S_stone) : c.mem_bg;
            e.obj = c.mem_obj;
            e.obj_mn = c.mem_obj_mn;
            if (c.trap && (c.flags & CF_TRAP_SEEN))
                e.trap = c.trap;
            e.visible = (c.flags & CF_VISIBLE) != 0;
            e.invis = c.mem_invis;
            short brand = 0;
            if (c.flags & CF_STEPPED)
                brand |= 0x0001;
            // Neither bit is set until the lock's state is known, so the map doesn't give away
            // whether an untried door is locked.
            if (c.flags & CF_LOCK_KNOWN)
                brand |= (c.flags & CF_LOCKED) ? 0x0002 : 0x0004;
            if (c.trap && (c.flags & CF_TRAP_SEEN))
                brand |= 0x0008;
            if ((c.flags & CF_LIT) && e.visible)
                brand |= c.typ == S_corr ? 0x0040 : 0x0020;
            if (c.mem_pile)
                brand |= 0x0100;
            // An object is drawn in place of the terrain below it, so this bit tells the player
            // that stairs or a known trap lie underneath. A dagger remembered on S_dnstair sets
            // it; one on plain floor doesn't.
            if (c.mem_obj && (is_stairs(c.mem_bg) || (c.trap && (c.flags & CF_TRAP_SEEN))))
                brand |= BRANDING_CONCEALED_TERRAIN;
            e.branding = brand;
        }
    // Monsters are not remembered: one whose square is out of sight is left out. Kinds with a
    // negative number are skipped because they have no entry to show. A monster both tame and
    // peaceful gets flags 0x0011.
    for (const Mon &m : lev.mons) {
        if (!(lev.at(m.x, m.y).flags & CF_VISIBLE) || monkinds[m.kind].mnum < 0)
            continue;
        dv_dbuf_entry &e = dbuf[m.y][m.x];
        e.mon = static_cast<short>(monkinds[m.kind].mnum + 1);
        e.monflags = static_cast<short>((m.tame ? 0x0001 : 0) | (m.peaceful ? 0x0010 : 0));
    }
    // The hero is written last and without a visibility check, replacing any monster entry on that
    // square.
    dv_dbuf_entry &me = dbuf[g.u.y][g.u.x];
    me.mon = static_cast<short>(role_monnum(g.u.role) + 1);
    me.monflags = 0;
}

// Returns the map as one text line per row. The static buffer is refilled on each call, and the
// rows returned are separate strings that a later call doesn't touch.
std::vector<std::string> remembered_map(Game &g) {
    static dv_dbuf_entry dbuf[ROWNO][COLNO];
    build_dbuf(g, dbuf);
    std::vector<std::string> rows;
    for (int y = 0; y < ROWNO; y++) {
        std::string row;
        for (int x = 0; x < COLNO; x++) {
            const dv_dbuf_entry &e = dbuf[y][x];
            // The first layer present wins: monster, then object, then trap, then background. An
            // unseen square has none of them and stays a space.
            char ch = ' ';
            if (e.mon > 0)
                ch = def_monsyms[static_cast<int>(mons[e.mon - 1].mlet)];
            else if (e.obj > 0)
                ch = def_oc_syms[static_cast<int>(const_objects[e.obj - 1].oc_class)];
            else if (e.trap > 0)
                ch = trapsyms[e.trap - 1].ch ? trapsyms[e.trap - 1].ch : '^';
            else if (e.bg > 0 && e.bg < S_cmap_COUNT)
                ch = defsyms[e.bg].ch;
            row += ch;
        }
        // For a row of spaces the search gives npos, and adding 1 wraps it to 0, so the whole row
        // is erased and an empty string is kept.
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

void fill_status(Game &g, dv_player_info *pi) {
    // Besides blanking the text fields, this sets nr_items to 0, which add_item relies on as its
    // first index.
    std::memset(pi, 0, sizeof *pi);
    const Player &u = g.u;
    const dv_roles_info *ri = dv_get_roles();
    std::snprintf(pi->plname, sizeof pi->plname, "%s", u.name);
    pi->x = u.x, pi->y = u.y, pi->z = u.z;
    std::snprintf(pi->rank, sizeof pi->rank, "%s", rank_title(u.role, u.level));
    // Roles without a separate female name fall back to the male one.
    const char *role =
        u.gend == 1 && ri->rolenames_f[u.role] ? ri->rolenames_f[u.role] : ri->rolenames_m[u.role];
    std::snprintf(pi->rolename, sizeof pi->rolename, "%s", role);
    std::snprintf(pi->gendername, sizeof pi->gendername, "%s", ri->gendnames[u.gend]);
    std::snprintf(pi->racename, sizeof pi->racename, "%s", ri->racenames[u.race]);
    std::snprintf(pi->level_desc, sizeof pi->level_desc, "Dlvl:%d", u.z);
    // Words are cut to 11 characters plus the terminator, and any beyond the 24th are dropped.
    auto add_item = [pi](const char *word) {
        if (pi->nr_items < 24)
            std::snprintf(pi->statusitems[pi->nr_items++], 12, "%s", word);
    };
    // The low limits are tested from the smallest up so that the gravest word wins: 9 gives
    // Fainting, 49 Weak and 50 Hungry, while 150 to 1000 adds no word.
    if (u.nutrition > 1000)
        add_item("Satiated");
    else if (u.nutrition < 10)
        add_item("Fainting");
    else if (u.nutrition < 50)
        add_item("Weak");
    else if (u.nutrition < 150)
        add_item("Hungry");
    int wt = inv_weight(g), burden = burden_level(g);
    if (burden != BURDEN_NONE)
        add_item(burden_word(burden));
    if (u.blind)
        add_item("Blind");
    if (u.confused)
        add_item("Conf");
    if (u.stunned)
        add_item("Stun");
    // The depth bonus starts at the second level: 30 gold, a deepest level of 3 and 20 experience
    // give 30 + 100 + 80 = 210.
    pi->score = u.gold + 50 * (u.maxz - 1) + 4 * u.xp;
    pi->xp = u.xp;
    pi->gold = u.gold;
    pi->moves = static_cast<int>(g.moves);
    pi->max_rank_sz = 13;
    pi->st = u.st, pi->st_extra = u.st_extra, pi->dx = u.dx, pi->co = u.co, pi->in = u.in, pi->wi = u.wi,
    pi->ch = u.ch;
    // Turns the stored index 0, 1, 2 into the signed values 1, 0, -1.
    pi->align = u.align == 0 ? 1 : u.align == 2 ? -1 : 0;
    pi->hp = u.hp, pi->hpmax = u.hpmax, pi->en = u.en, pi->enmax = u.enmax;
    pi->ac = player_ac(g);
    pi->level = u.level;
    pi->wt = wt;
    pi->wtcap = carry_capacity(g);
    pi->invslots = static_cast<int>(u.inv.size());
    pi->coinsym = '$';
    // These are plain monster numbers, without the 1 that build_dbuf adds to its mon entries.
    pi->monnum = pi->cur_monnum = role_monnum(u.role);
    pi->can_enhance = 0;
}

// Fills one text per layer of the square. Off the map or on a square never seen it returns with
// the buffer zeroed, so callers find empty strings.
void describe_square(Game &g, int x, int y, dv_desc_buf *buf) {
    std::memset(buf, 0, sizeof *buf);
    if (x < 0 || x >= COLNO || y < 0 || y >= ROWNO)
        return;
    Level &lev = g.lev();
    const Cell &c = lev.at(x, y);
    if (!(c.flags & CF_SEEN))
        return;
    std::snprintf(buf->bgdesc, BUFSZ, "%s", defexplain[c.mem_bg]);
    // Overwrites the plain description once the lock's state is known. The door is judged by its
    // remembered type, not the present one.
    if ((c.flags & CF_LOCK_KNOWN) && is_closed_door(c.mem_bg))
        std::snprintf(buf->bgdesc, BUFSZ, "%s closed door", (c.flags & CF_LOCKED) ? "locked" : "unlocked");
    buf->feature_described = c.mem_bg >= S_vodoor;
    if (c.trap && (c.flags & CF_TRAP_SEEN))
        std::snprintf(buf->trapdesc, BUFSZ, "%s", trapexplain[c.trap - 1]);
    // A square in view is described from the objects now on it. Out of view only the remembered
    // top object is known, so the count is 1 even if a pile was seen.
    if (c.flags & CF_VISIBLE) {
        std::vector<Obj *> here = objs_at(lev, x, y);
        buf->objcount = static_cast<int>(here.size());
        if (!here.empty())
            std::snprintf(buf->objdesc, BUFSZ, "%s%s", item_name(*here[0]).c_str(),
                          here.size() > 1 ? " and other things" : "");
    } else if (c.mem_obj) {
        buf->objcount = 1;
        std::snprintf(buf->objdesc, BUFSZ, "a remembered %s", obj_descr[c.mem_obj - 1].oc_name);
    }
    if (c.mem_invis)
        std::snprintf(buf->invisdesc, BUFSZ, "%s", "remembered, unseen, creature");
    // The hero's own square is tested first, so no monster lookup is made there. Elsewhere a
    // monster is named only if it can be seen, and tame takes precedence over peaceful.
    if (x == g.u.x && y == g.u.y)
        std::snprintf(buf->mondesc, BUFSZ, "yourself, %s", g.u.name);
    else if (Mon *m = mon_at(lev, x, y); m && mon_visible(g, *m))
        std::snprintf(buf->mondesc, BUFSZ, "%s%s",
                      m->tame       ? "tame "
                      : m->peaceful ? "peaceful "
                                    : "",
                      mon_kind_name(*m));
}

std::string describe_square_text(Game &g, int x, int y) {
    dv_desc_buf buf;
    describe_square(g, x, y, &buf);
    std::string out;
    // Empty parts are skipped and the rest joined with semicolons, creatures before objects and
    // the background last. If all five are empty, the fallback sentence is returned.
    for (const char *part : {buf.invisdesc, buf.mondesc, buf.objdesc, buf.trapdesc, buf.bgdesc})
        if (*part) {
            if (!out.empty())
                out += "; ";
            out += part;
        }
    return out.empty() ? "You cannot see that place." : out;
}

} // namespace dv
