// Monsters: creation, movement, the pet, and fighting in both directions.
#include "catalogue.h"
#include "engine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace dv {

namespace {

// Counts a diagonal step as one, so the result is the larger of the two offsets: from (2,3) to
// (5,4) it is 3. A result of 1 means adjacent in any of the eight directions.
int distance(int x1, int y1, int x2, int y2) {
    return std::max(std::abs(x1 - x2), std::abs(y1 - y2));
}

// Doors allow no diagonal movement or attack, whichever end of the step they are on. Straight
// steps pass at once.
bool diagonal_blocked(const Level &lev, int x1, int y1, int x2, int y2) {
    if (x1 == x2 || y1 == y2)
        return false;
    return is_door(lev.at(x1, y1).typ) || is_door(lev.at(x2, y2).typ);
}

// The engraving counts when it lies under the hero and its whole text matches, ignoring case; a
// longer text that contains the word has no effect.
bool scared_by_engraving(Game &g, const Mon &m) {
    if (m.tame)
        return false;
    for (const Engraving &e : g.lev().engravings)
        if (e.x == g.u.x && e.y == g.u.y && strcasecmp(e.text.c_str(), "Elbereth") == 0)
            return true;
    return false;
}

void mon_attacks_player(Game &g, Mon &m) {
    const MonKind &k = monkinds[m.kind];
    int ac = player_ac(g);
    bool visible = mon_visible(g, m);
    if (!visible)
        g.lev().at(m.x, m.y).mem_invis = true;
    std::string who = visible ? mon_name(m) : "it";
    who[0] = static_cast<char>(toupper(who[0]));
    // The hero's ac is added to the target number, so a lower ac means fewer hits: with ac 4 and a
    // level 2 monster the roll must be below 16.
    if (g.rng.rnd(20) < 10 + ac + k.level) {
        int dmg = g.rng.dice(k.dmg_n, k.dmg_d);
        msg(msgc_moncombatbad, k.attack == AT_TOUCH ? "%s %s you!" : "%s %s!", who.c_str(),
            attack_verb(k.attack));
        lose_hp(g, dmg,
                std::string("killed by ") + (std::strchr("aeiou", k.name[0]) ? "an " : "a ") + k.name);
    } else {
        msg(msgc_moncombatgood, "%s misses.", who.c_str());
    }
    // Must come before the next line clears the occupation, or the interruption would go
    // unnoticed.
    g.interrupted = g.occ != Occupation::None;
    g.occ = Occupation::None;
}

// Removes m from lev.mons, so m and references to monsters after it are invalid once this returns.
// Callers must leave at once or look monsters up again by id.
void kill_mon(Game &g, Level &lev, Mon &m, bool by_player) {
    const MonKind &k = monkinds[m.kind];
    if (by_player) {
        msg(msgc_kill, "You kill %s!", mon_name(m).c_str());
        // Experience grows with the square of the level: a level 3 monster gives 1 + 9 + 2 = 12. A
        // pet's kill gives none.
        gain_xp(g, 1 + k.level * k.level + 2);
    }
    show_effect(m.x, m.y, 0);
    if (g.rng.rn(2) == 0) {
        Obj corpse = make_obj(g, kind_corpse, 1);
        corpse.corpsenm = m.kind;
        place_obj(lev, corpse, m.x, m.y);
    }
    // The id is copied and the corpse placed while m still refers to the dying monster; after the
    // erase its slot may hold another one.
    int id = m.id;
    for (size_t i = 0; i < lev.mons.size(); i++)
        if (lev.mons[i].id == id) {
            lev.mons.erase(lev.mons.begin() + static_cast<long>(i));
            break;
        }
}

// After a killing blow both pet and target may refer to the wrong slot, because kill_mon erases
// from the vector they live in.
void pet_attacks(Game &g, Level &lev, Mon &pet, Mon &target) {
    const MonKind &k = monkinds[pet.kind];
    if (g.rng.rnd(20) < 10 + monkinds[target.kind].ac + k.level) {
        target.hp -= g.rng.dice(k.dmg_n, k.dmg_d);
        if (mon_visible(g, target))
            msg(msgc_petcombatgood, "Your %s %s %s.", mon_kind_name(pet), attack_verb(k.attack),
                mon_name(target).c_str());
        if (target.hp <= 0) {
            if (mon_visible(g, target))
                msg(msgc_petkill, "%s is killed!", mon_name(target).c_str());
            kill_mon(g, lev, target, false);
        }
    } else if (mon_visible(g, target)) {
        msg(msgc_petneutral, "Your %s misses %s.", mon_kind_name(pet), mon_name(target).c_str());
    }
}

// One step towards (tx, ty), or away from it when `flee`; false when no square fits.
bool step_towards(Game &g, Level &lev, Mon &m, int tx, int ty, bool flee) {
    int best = distance(m.x, m.y, tx, ty), bx = -1, by = -1;
    // The random start decides between equally good squares, since a later one must be strictly
    // better to replace the first. Restoring a game replays its commands from the same seed, so
    // adding, dropping or reordering a draw changes how existing logs unfold.
    int start = g.rng.rn(8);
    for (int i = 0; i < 8; i++) {
        int d = (start + i) % 8;
        int nx = m.x + xdir[d], ny = m.y + ydir[d];
        int dist = distance(nx, ny, tx, ty);
        // the cheap test first: most squares are no better, and looking for monsters costs
        if (!(flee ? dist > best : dist < best))
            continue;
        // The hero is not in lev.mons, so mon_at cannot report that square and it needs its own
        // test.
        if (!is_passable(lev, nx, ny) || (nx == g.u.x && ny == g.u.y) ||
            diagonal_blocked(lev, m.x, m.y, nx, ny) || mon_at(lev, nx, ny))
            continue;
        best = dist;
        bx = nx, by = ny;
    }
    if (bx < 0)
        return false;
    m.x = bx, m.y = by;
    return true;
}

// Attacks the first adjacent hostile in list order, and otherwise follows the hero. Beyond
// distance 2 it tries to close in on every move; nearer, on one move in three.
void move_pet(Game &g, Level &lev, Mon &pet) {
    for (Mon &other : lev.mons)
        if (&other != &pet && !other.tame && !other.peaceful &&
            distance(pet.x, pet.y, other.x, other.y) == 1 &&
            !diagonal_blocked(lev, pet.x, pet.y, other.x, other.y)) {
            pet_attacks(g, lev, pet, other);
            // Leaving here is required: a kill has changed the vector this loop walks.
            return;
        }
    if (distance(pet.x, pet.y, g.u.x, g.u.y) > 2 || g.rng.rn(3) == 0)
        step_towards(g, lev, pet, g.u.x, g.u.y, false);
}

// Sleep, peace, attack and movement are tried in that order, and each of the first three that
// applies uses up the move. A sleeper that wakes therefore acts from its next move on.
void move_hostile(Game &g, Level &lev, Mon &m) {
    int dist = distance(m.x, m.y, g.u.x, g.u.y);
    if (m.asleep) {
        if (dist <= 2 && g.rng.rn(3) == 0)
            m.asleep = false;
        return;
    }
    if (m.peaceful) {
        // The target is the monster's own square or a neighbour. Since a step must reduce the
        // distance, it goes to exactly that neighbour or stays put; an offset of (0,0) is a rest.
        step_towards(g, lev, m, m.x + g.rng.rn(3) - 1, m.y + g.rng.rn(3) - 1, false);
        return;
    }
    bool scared = scared_by_engraving(g, m);
    if (dist == 1 && !scared && !diagonal_blocked(lev, m.x, m.y, g.u.x, g.u.y)) {
        mon_attacks_player(g, m);
        return;
    }
    // Up to 8 squares away the monster notices the hero if its own square is in the hero's view;
    // within 3 it does so regardless.
    bool sees = dist <= 8 && (mon_visible(g, m) || dist <= 3);
    if (sees)
        step_towards(g, lev, m, g.u.x, g.u.y, scared);
    else
        step_towards(g, lev, m, m.x + g.rng.rn(3) - 1, m.y + g.rng.rn(3) - 1, false);
}

} // namespace

// The pointer refers into lev.mons and lasts until a monster is added or removed. Keep the id and
// use find_mon for anything longer.
Mon *mon_at(Level &lev, int x, int y) {
    for (Mon &m : lev.mons)
        if (m.x == x && m.y == y)
            return &m;
    return nullptr;
}

Mon *find_mon(Level &lev, int id) {
    for (Mon &m : lev.mons)
        if (m.id == id)
            return &m;
    return nullptr;
}

// Looks up the square on the hero's current level, so m has to be a monster of that level.
bool mon_visible(Game &g, const Mon &m) {
    return (g.lev().at(m.x, m.y).flags & CF_VISIBLE) != 0;
}

// Returns null for an unusable kind, including a negative one. The returned pointer is invalidated
// by the next addition to or removal from lev.mons.
Mon *make_mon(Game &g, Level &lev, int kind, int x, int y) {
    if (kind < 0 || kind >= static_cast<int>(monkinds.size()) || monkinds[kind].mnum < 0)
        return nullptr;
    Mon m;
    m.id = g.next_id++;
    m.kind = kind;
    m.x = x, m.y = y;
    // A level 2 monster rolls three eight-sided dice.
    m.hpmax = m.hp = g.rng.dice(monkinds[kind].level + 1, 8);
    // kin keep the peace: gnomes with gnomes, dwarves with dwarves
    std::string name = monkinds[kind].name;
    // The gnome test accepts any name beginning with that word, while the dwarf test needs the
    // exact name.
    m.peaceful = (g.u.race == 3 && name.rfind("gnome", 0) == 0) || (g.u.race == 2 && name == "dwarf");
    lev.mons.push_back(m);
    return &lev.mons.back();
}

void spawn_monsters(Game &g, Level &lev, int count) {
    // The depth is the index within g.levels, so lev must be an element of that array and not a
    // copy.
    int depth = static_cast<int>(&lev - g.levels);
    std::vector<int> fitting;
    for (size_t k = 0; k < monkinds.size(); k++)
        if (monkinds[k].depth >= 1 && monkinds[k].depth <= depth && monkinds[k].mnum >= 0)
            fitting.push_back(static_cast<int>(k));
    for (int i = 0; i < count && !fitting.empty(); i++) {
        int x, y;
        // When no floor square is found the rest are given up, so fewer than count may appear.
        if (!random_floor(g, lev, x, y, true))
            return;
        if (Mon *m = make_mon(g, lev, fitting[g.rng.rn(static_cast<int>(fitting.size()))], x, y))
            m->asleep = g.rng.rn(2) == 0;
    }
}

void monsters_move(Game &g) {
    Level &lev = g.lev();
    // Works from a list of ids because a pet's kill shifts the vector in mid-turn. Monsters added
    // meanwhile wait for the next call.
    std::vector<int> ids;
    for (const Mon &m : lev.mons)
        ids.push_back(m.id);
    for (int id : ids) {
        Mon *m = find_mon(lev, id);
        if (!m)
            continue;
        // Unspent movement carries over: at one and a half times NORMAL_SPEED, starting from zero,
        // a monster acts once in the first turn and twice in the second.
        m->movement += monkinds[m->kind].speed;
        while (m && m->movement >= NORMAL_SPEED && !g.over) {
            m->movement -= NORMAL_SPEED;
            if (m->tame)
                move_pet(g, lev, *m);
            else
                move_hostile(g, lev, *m);
            // The move may have erased an entry and shifted this one, so the old pointer cannot be
            // used for another round.
            m = find_mon(lev, id);
        }
        if (g.over)
            return;
    }
}

// Even a miss wakes the monster and ends its peace. After a kill m is gone, hence the return
// straight after kill_mon.
void attack_mon(Game &g, Mon &m, bool kick) {
    Level &lev = g.lev();
    m.asleep = false;
    m.peaceful = false;
    const MonKind &k = monkinds[m.kind];
    // At level 3 with dx 15 against ac 6 this is 10 + 6 + 3 + 1 = 20, and the roll must be below
    // it.
    int tohit = 10 + k.ac + g.u.level + (g.u.dx > 14 ? 1 : 0);
    if (g.rng.rnd(20) < tohit) {
        int dmg = kick ? g.rng.rnd(4) : weapon_damage(g);
        m.hp -= dmg;
        if (m.hp <= 0) {
            kill_mon(g, lev, m, true);
            return;
        }
        msg(msgc_combatgood, "You %s %s.", kick ? "kick" : "hit", mon_name(m).c_str());
    } else {
        msg(msgc_failrandom, "You miss %s.", mon_name(m).c_str());
    }
}

} // namespace dv
