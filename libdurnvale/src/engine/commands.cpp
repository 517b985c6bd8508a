// The command list and what each command does, including moving, running, travelling, doors,
// looking and the turn that follows a command that took time.
#include "catalogue.h"
#include "engine.h"
#include "menulist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>

namespace dv {

namespace {

// Indexed by the same direction number d as xdir and ydir, so all three must keep the same order.
// do_find and do_chat search those two for a matching offset and then speak the word at that
// index.
const char *const dir_words[] = {"west", "north-west", "north", "north-east",
                                 "east", "south-east", "south", "south-west"};

// "an arrow trap", "a squeaky board" ... from the catalogue's trap names.
std::string trap_name(int trap) {
    // Trap numbers start at 1 and the name table at 0, so trap 1 reads trapexplain[0]. A number
    // outside 1 to TRAPNUM falls back to the bare word instead of reading past the table.
    const char *name = trap >= 1 && trap <= TRAPNUM ? trapexplain[trap - 1] : "trap";
    return std::string(std::strchr("aeiou", name[0]) ? "an " : "a ") + name;
}

// `restricted` for a question about the squares around: up and down are no answer to it.
int command_dir(const Command &c, const char *query, bool restricted = false) {
    // A direction that came with the command is used without a question. The result is not
    // range-checked here: callers must be ready for a negative value and for DIR_UP and DIR_DOWN.
    if (c.argtype & ARG_DIRECTION)
        return c.dir;
    return ask_dir(query, restricted);
}

// Coordinates run from 0 to COLNO - 1 and 0 to ROWNO - 1. Callers that add a direction to a
// position ask this before they index the level with the sum.
bool in_map(int x, int y) {
    return x >= 0 && x < COLNO && y >= 0 && y < ROWNO;
}

// "There is a staircase down here." for a feature worth naming under the hero, and a known trap.
void tell_terrain_here(Game &g) {
    const Cell &c = g.lev().at(g.u.x, g.u.y);
    // Plain floor, corridor, empty doorways and stone are left out, as naming them on each step
    // would drown the useful messages.
    if (c.typ != S_room && c.typ != S_corr && c.typ != S_ndoor && c.typ != S_stone) {
        const char *name = defexplain[c.typ];
        msg(msgc_info, "There is %s %s here.", std::strchr("aeiou", name[0]) ? "an" : "a", name);
    }
    // A trap is mentioned only once CF_TRAP_SEEN is set, so standing on a hidden one does not give
    // it away.
    if (c.trap && (c.flags & CF_TRAP_SEEN))
        msg(msgc_info, "There is %s here.", trap_name(c.trap).c_str());
}

void read_engravings_here(Game &g) {
    for (const Engraving &e : g.lev().engravings)
        if (e.x == g.u.x && e.y == g.u.y)
            msg(msgc_info, "Something is written here in the dust. You read: \"%s\".", e.text.c_str());
}

// The short report on arriving at a square, used by step and do_wizport. The verbose option
// silences all of it, engravings included; do_lookhere gives the fuller answer whatever that
// option says.
void read_square(Game &g) {
    Level &lev = g.lev();
    if (!g.opt_verbose)
        return;
    read_engravings_here(g);
    std::vector<Obj *> here = objs_at(lev, g.u.x, g.u.y);
    if (!here.empty()) // what lies on the stairs hides them
        tell_terrain_here(g);
    // One object is named, while a pile is only mentioned. The full list is left to do_lookhere,
    // so that walking over a pile does not open a menu.
    if (here.size() == 1)
        msg(msgc_info, "You see here %s.", item_name(*here[0]).c_str());
    else if (here.size() > 1)
        msg(msgc_info, "There are several objects here.");
}

// Sets off the trap under the hero, if there is one. Both step and do_sit end up here, and a trap
// that was hidden becomes known in the process.
void trigger_trap(Game &g) {
    Cell &c = g.lev().at(g.u.x, g.u.y);
    if (!c.trap)
        return;
    // Must be read before the next line sets the flag; otherwise a trap met for the first time
    // would count as known and could be escaped.
    bool known = c.flags & CF_TRAP_SEEN;
    c.flags |= CF_TRAP_SEEN;
    if (known && g.rng.rn(3) == 0) {
        msg(msgc_trapescape, "You escape %s.", trap_name(c.trap).c_str());
        return;
    }
    // Ends a run or journey when the trap goes off. The escape above returns earlier, so a hero
    // who slips past a known trap keeps going.
    g.occ = Occupation::None;
    if (c.trap == 1 || c.trap == 2) {
        msg(msgc_nonmonbad, "%s shoots out at you!", c.trap == 1 ? "An arrow" : "A little dart");
        // The second argument bounds the damage roll, 6 for the arrow and 3 for the dart, and the
        // text is the cause of death should this blow be the last.
        lose_hp(g, g.rng.rnd(c.trap == 1 ? 6 : 3), "killed by " + trap_name(c.trap));
    } else if (c.trap == 4) {
        msg(msgc_levelsound, "A board beneath you squeaks loudly.");
        // Distance plays no part: the noise wakes the whole level.
        for (Mon &m : g.lev().mons)
            m.asleep = false;
    } else if (c.trap == MAGIC_TRAP) {
        msg(msgc_statusbad, "You are blinded by a flash of light!");
        // Added to what is left, so a second flash lengthens the blindness. wear_off counts it
        // down, one per turn.
        g.u.blind += 10 + g.rng.rnd(20);
    } else {
        msg(msgc_trapescape, "You trigger %s, but nothing happens.", trap_name(c.trap).c_str());
    }
}

// Moves the hero to another level together with a pet standing next to them. The pet has to leave
// the old level's list before make_level runs, and goes into the new list only after the hero's
// own square is settled. `arrive_up` means the hero comes from below.
void change_level(Game &g, int depth, bool arrive_up) {
    Mon pet;
    bool pet_follows = false;
    if (Mon *p = find_mon(g.lev(), g.pet_id);
        p && std::abs(p->x - g.u.x) <= 1 && std::abs(p->y - g.u.y) <= 1) {
        // Copied before the erase below, because p points into the vector being changed and is of
        // no use afterwards.
        pet = *p;
        pet_follows = true;
        // Subtracting the start of the vector's storage turns the pointer back into an index,
        // which is what erase needs as an iterator.
        g.lev().mons.erase(g.lev().mons.begin() + (p - g.lev().mons.data()));
    }
    make_level(g, depth);
    g.u.z = depth;
    // maxz only grows, so the event is noted once for each new record and not on later visits.
    if (depth > g.u.maxz) {
        g.u.maxz = depth;
        note_event(g, "You reached dungeon level %d on turn %ld.", depth, g.moves);
    }
    // Fetched again after the depth has changed; everything above this worked on the level being
    // left.
    Level &lev = g.lev();
    // Someone climbing up lands on the staircase down, and someone going down lands on the
    // staircase up. do_wizlevel passes false and so arrives on the staircase up in either
    // direction.
    g.u.x = arrive_up ? lev.dnx : lev.upx;
    g.u.y = arrive_up ? lev.dny : lev.upy;
    // The hero takes the landing square, and a monster already there is moved to a random floor
    // square.
    if (Mon *blocker = mon_at(lev, g.u.x, g.u.y)) {
        int x, y;
        if (random_floor(g, lev, x, y, true))
            blocker->x = x, blocker->y = y;
    }
    if (pet_follows) {
        // Directions are tried in order from 0, and the pet takes the first neighbouring square
        // that can be walked and holds no monster.
        for (int d = 0; d < 8; d++) {
            int x = g.u.x + xdir[d], y = g.u.y + ydir[d];
            if (is_passable(lev, x, y) && !mon_at(lev, x, y)) {
                pet.x = x, pet.y = y;
                lev.mons.push_back(pet);
                break;
            }
        }
    }
    g.level_changed = true;
    g.occ = Occupation::None;
    tell_level_message(lev);
}

bool use_stairs(Game &g, bool down) {
    Level &lev = g.lev();
    if (down) {
        // Standing on the staircase is not enough on the last level: at MAXDEPTH there is nowhere
        // further to go.
        if (g.u.x != lev.dnx || g.u.y != lev.dny || g.u.z >= MAXDEPTH) {
            msg(msgc_cancelled, "You can't go down here.");
            return false;
        }
        change_level(g, g.u.z + 1, false);
        return true;
    }
    if (g.u.x != lev.upx || g.u.y != lev.upy) {
        msg(msgc_cancelled, "You can't go up here.");
        return false;
    }
    // The staircase up from level 1 leads out of the dungeon, so it ends the game instead of
    // changing level. False is returned for either answer: a refusal costs no time, and after done
    // there is no turn to play.
    if (g.u.z == 1) {
        if (ask_yn("Are you sure you want to leave the dungeon?", "yn", 'n') == 'y')
            done(g, END_ESCAPED);
        return false;
    }
    change_level(g, g.u.z - 1, true);
    return true;
}

// One step in a direction; true when time passed.
bool step(Game &g, int dir, bool fight_only, bool no_pickup) {
    // Stairs come before the load and stagger checks, so neither an overloaded nor a stunned hero
    // is kept from using them by this method.
    if (dir == DIR_UP || dir == DIR_DOWN)
        return use_stairs(g, dir == DIR_DOWN);
    // Catches a cancelled question, which gives a negative number, before the value is used as an
    // index into xdir and ydir.
    if (dir < 0 || dir > 7) {
        msg(msgc_cancelled, "You stay where you are.");
        return false;
    }
    // Fighting is exempt: an overloaded hero cannot walk but can still strike.
    if (!fight_only && burden_level(g) >= BURDEN_OVERLOADED) {
        msg(msgc_cancelled, "You can't move under your load.");
        return false;
    }
    // A stunned hero goes in a random direction each time, a confused one about one time in three.
    // The load was checked first, so a hero who cannot move does not stagger either.
    if (g.u.stunned || (g.u.confused && g.rng.rn(3) == 0))
        dir = g.rng.rn(8); // the hero staggers
    Level &lev = g.lev();
    int nx = g.u.x + xdir[dir], ny = g.u.y + ydir[dir];
    if (!in_map(nx, ny))
        return false;
    Mon *m = mon_at(lev, nx, ny);
    bool diagonal = xdir[dir] && ydir[dir];
    // A diagonal step is barred when either end is a door. It is worked out here because it also
    // decides whether a monster can be attacked, but its message waits until walls and closed
    // doors are ruled out.
    bool door_block = diagonal && (is_door(lev.at(g.u.x, g.u.y).typ) || is_door(lev.at(nx, ny).typ));
    if (m && !m->tame && !no_pickup && !door_block) {
        // The question is asked only for a peaceful monster the hero can see. One that is out of
        // sight is attacked unasked, so that the prompt does not reveal it. Declining takes no
        // time.
        if (m->peaceful && mon_visible(g, *m)) {
            std::string q = "Really attack " + mon_name(*m) + "?";
            if (ask_yn(q.c_str(), "yn", 'n') != 'y')
                return false;
        }
        attack_mon(g, *m, false);
        return true;
    }
    // From here on the code is about moving, which a fight command must not do. The wasted blow
    // still takes a turn.
    if (fight_only) {
        msg(msgc_cancelled, "You harmlessly attack thin air.");
        return true;
    }
    // Checked ahead of the general test below so that the player learns why the way is barred.
    // Walls and the like then fail silently.
    if (is_closed_door(lev.at(nx, ny).typ)) {
        msg(msgc_cancelled, "The door is closed.");
        return false;
    }
    if (!is_passable(lev, nx, ny))
        return false;
    if (door_block) {
        msg(msgc_cancelled, "You can't move diagonally %s a doorway.",
            is_door(lev.at(nx, ny).typ) ? "into" : "out of");
        return false;
    }
    // A monster still in the way here is either tame or the hero is moving without fighting,
    // because the attack above and the doorway check have dealt with the rest. The second case
    // refuses the step, so only a pet changes places.
    if (m) {
        if (no_pickup) {
            msg(msgc_cancelled, "You move right into %s.", mon_name(*m).c_str());
            return false;
        }
        msg(msgc_petneutral, "You swap places with your %s.", mon_kind_name(*m));
        // The pet gets the hero's old square, so this has to come before the hero's position is
        // overwritten.
        m->x = g.u.x, m->y = g.u.y;
    }
    g.u.x = nx, g.u.y = ny;
    lev.at(nx, ny).flags |= CF_STEPPED;
    // Pickup comes first so that read_square describes what is left on the floor. The trap goes
    // last, after the hero has seen where they stand.
    if (!no_pickup)
        autopickup(g);
    read_square(g);
    trigger_trap(g);
    return true;
}

// Distance is counted in steps with diagonals allowed, so a monster 3 across and 2 down is at 3.
// Of several equally near, the first in the list wins. The result points into the level's monster
// list, so use it before that list changes.
const Mon *nearest_hostile_in_view(Game &g, int range) {
    const Mon *nearest = nullptr;
    // One more than the range, so that the strict comparison below still admits a monster at
    // exactly `range`.
    int best = range + 1;
    for (const Mon &m : g.lev().mons) {
        int dist = std::max(std::abs(m.x - g.u.x), std::abs(m.y - g.u.y));
        if (!m.tame && !m.peaceful && mon_visible(g, m) && dist < best) {
            nearest = &m;
            best = dist;
        }
    }
    return nearest;
}

bool hostile_near(Game &g, int range) {
    return nearest_hostile_in_view(g, range) != nullptr;
}

// Decides where a run should pause. Both kinds of run stop on objects, stairs, fountains and
// doorways under the hero; with `go` set, a door or object on any of the eight neighbouring
// squares is enough.
bool interesting_here(Game &g, bool go) {
    Level &lev = g.lev();
    int t = lev.at(g.u.x, g.u.y).typ;
    if (!objs_at(lev, g.u.x, g.u.y).empty() || t == S_upstair || t == S_dnstair || t == S_fountain ||
        is_door(t) || t == S_ndoor)
        return true;
    if (go)
        for (int d = 0; d < 8; d++) {
            int x = g.u.x + xdir[d], y = g.u.y + ydir[d];
            if (in_map(x, y) && (is_door(lev.at(x, y).typ) || !objs_at(lev, x, y).empty()))
                return true;
        }
    return false;
}

// Takes one step of a run and then decides whether another should follow. The occupation left in
// g.occ is the answer: wants_repeat reads it, and do_repeat calls back here for the next step.
void continue_run(Game &g) {
    bool moved = step(g, g.occ_dir, false, false);
    // Besides a refused step, this covers one that cleared the occupation itself, as a sprung trap
    // or a change of level does.
    if (!moved || g.occ == Occupation::None) {
        g.occ = Occupation::None;
        return;
    }
    // Looks one square further along the run's own direction, which stays the same even if the
    // last step staggered elsewhere.
    int nx = g.u.x + xdir[g.occ_dir], ny = g.u.y + ydir[g.occ_dir];
    if (hostile_near(g, 3)) {
        g.occ = Occupation::None;
        g.interrupted = true;
    } else if (interesting_here(g, g.occ == Occupation::Go) || !is_passable(g.lev(), nx, ny) ||
               mon_at(g.lev(), nx, ny)) {
        g.occ = Occupation::None; // stop where the next step would end anyway
    }
    // Set on the game and not returned, because do_repeat returns false for occupations and
    // run_command takes the time from this flag.
    g.took_time = true;
}

bool open_at(Game &g, int x, int y);

// Squares travel plans through: what can be walked, and the doors and drawbridges that opening
// clears on the way; a door known to be locked only when `through_locked`.
bool travel_passable(const Level &lev, int x, int y, bool through_locked) {
    const Cell &c = lev.at(x, y);
    // Plans use only squares the hero has seen, so travelling does not betray unexplored parts of
    // the map.
    if (!(c.flags & CF_SEEN))
        return false;
    // A closed door is refused only when both flags are set. One that is locked but untried has
    // CF_LOCKED alone, which differs from the pair, so the plan goes through it and the hero finds
    // out by trying.
    if (is_closed_door(c.typ))
        return through_locked || (c.flags & (CF_LOCKED | CF_LOCK_KNOWN)) != (CF_LOCKED | CF_LOCK_KNOWN);
    return is_passable(lev, x, y) || is_raised_drawbridge(c.typ);
}

// The first step of the shortest known path to the travel target, or -1.
int travel_dir(Game &g, bool through_locked) {
    // Searches breadth first from the target outwards, so each reached square holds its number of
    // steps to the target, and then picks the hero's neighbour with the smallest number. With the
    // hero at column 10 of a straight corridor and the target at 13, columns 13, 12 and 11 get 0,
    // 1 and 2, column 9 gets 4, and the step goes to 11.
    Level &lev = g.lev();
    static int dist[ROWNO][COLNO];
    // The array is static and still holds the last search, so it is cleared each time. -1 means
    // not reached; 0 cannot serve, being the target's own distance.
    for (auto &row : dist)
        for (int &d : row)
            d = -1;
    std::deque<std::pair<int, int>> queue;
    // The target is entered without the travel_passable test, so a square the hero has not seen
    // can still be aimed at if a known square borders it.
    dist[g.travel_y][g.travel_x] = 0;
    queue.push_back({g.travel_x, g.travel_y});
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        for (int d = 0; d < 8; d++) {
            int nx = x + xdir[d], ny = y + ydir[d];
            if (!in_map(nx, ny) || dist[ny][nx] >= 0 || !travel_passable(lev, nx, ny, through_locked))
                continue;
            // The same rule about doors and diagonals as in step. A path that broke it would be
            // planned here and then refused there.
            if (xdir[d] && ydir[d] && (is_door(lev.at(nx, ny).typ) || is_door(lev.at(x, y).typ)))
                continue;
            dist[ny][nx] = dist[y][x] + 1;
            queue.push_back({nx, ny});
        }
    }
    // Larger than any distance on the map, so the first reachable neighbour is accepted. Later
    // ones must be strictly nearer, so ties go to the lower direction number.
    int best = -1, bestd = 1 << 30;
    for (int d = 0; d < 8; d++) {
        int nx = g.u.x + xdir[d], ny = g.u.y + ydir[d];
        if (!in_map(nx, ny) || dist[ny][nx] < 0 || dist[ny][nx] >= bestd)
            continue;
        // Repeated for the hero's own square, because the search measured the neighbours and did
        // not check this last link.
        if (xdir[d] && ydir[d] && (is_door(lev.at(nx, ny).typ) || is_door(lev.at(g.u.x, g.u.y).typ)))
            continue;
        best = d;
        bestd = dist[ny][nx];
    }
    return best;
}

// Makes one move of a journey: a step, or an attempt at a door in the way. The route is worked out
// afresh on each call, so squares and locks discovered on the way are taken into account.
void continue_travel(Game &g) {
    // Already there: the journey ends and no time passes.
    if (g.u.x == g.travel_x && g.u.y == g.travel_y) {
        g.occ = Occupation::None;
        return;
    }
    // a way round a door known to be locked is better than the door; the door is better than none
    int d = travel_dir(g, false);
    if (d < 0)
        d = travel_dir(g, true);
    if (d < 0) {
        msg(msgc_cancelled, "You don't know a way there.");
        g.occ = Occupation::None;
        return;
    }
    int nx = g.u.x + xdir[d], ny = g.u.y + ydir[d];
    const Cell &next = g.lev().at(nx, ny);
    // Opening takes the place of stepping. The occupation stays set, so the next call finds the
    // door open and walks through, or tries again if it was stuck.
    if (is_closed_door(next.typ) || is_raised_drawbridge(next.typ)) {
        // the door's own message says how it went; only one that will not open ends the journey
        g.took_time = open_at(g, nx, ny) || g.took_time;
        // `next` refers to the cell itself and so shows what open_at just did. A door that is
        // closed but not locked was merely stuck; a locked one would give the same answer each
        // time, so the journey stops there.
        if (is_closed_door(next.typ) && (next.flags & CF_LOCKED))
            g.occ = Occupation::None;
        return;
    }
    if (!step(g, d, false, false)) {
        g.occ = Occupation::None;
        return;
    }
    g.took_time = true;
    // Checked before arrival, so a hostile within two squares counts as an interruption even when
    // this step reached the target.
    if (hostile_near(g, 2)) {
        g.occ = Occupation::None;
        g.interrupted = true;
    } else if (g.u.x == g.travel_x && g.u.y == g.travel_y) {
        g.occ = Occupation::None;
    }
}

// Spends one turn of searching or waiting. Both share the count and the watch for hostile
// monsters, and only searching looks at the neighbouring squares.
void continue_search(Game &g) {
    g.took_time = true;
    if (g.occ == Occupation::Search)
        for (int d = 0; d < 8; d++) {
            int x = g.u.x + xdir[d], y = g.u.y + ydir[d];
            if (!in_map(x, y))
                continue;
            Cell &c = g.lev().at(x, y);
            // Each hidden trap nearby gets its own chance of about one in three per turn. A find
            // ends the search, though the remaining squares are still looked at.
            if (c.trap && !(c.flags & CF_TRAP_SEEN) && g.rng.rn(3) == 0) {
                c.flags |= CF_TRAP_SEEN;
                msg(msgc_youdiscover, "You find %s.", trap_name(c.trap).c_str());
                g.occ = Occupation::None;
                g.interrupted = true;
            }
        }
    if (g.occ == Occupation::None)
        return;
    // This turn is included in the count: with a limit of 1 it drops to 0 and the occupation ends
    // at once, and with 20 the twentieth call is the last.
    if (--g.occ_left <= 0) {
        g.occ = Occupation::None;
        return;
    }
    // Reached only while turns remain, so a rest of a single turn does not claim to have been
    // broken off.
    if (const Mon *m = nearest_hostile_in_view(g, 8)) {
        // Spoken before g.occ is cleared, as the wording depends on it.
        msg(msgc_interrupted, "You stop %s.", g.occ == Occupation::Search ? "searching" : "waiting");
        msg(msgc_interrupted, "You see %s.", mon_a_name(*m).c_str());
        g.interrupted = true;
        g.occ = Occupation::None;
    }
}

void continue_occupation(Game &g) {
    switch (g.occ) {
    case Occupation::Run:
    case Occupation::Go:
        continue_run(g);
        break;
    case Occupation::Travel:
        continue_travel(g);
        break;
    case Occupation::Search:
    case Occupation::Wait:
        continue_search(g);
        break;
    case Occupation::None:
        break;
    }
}

// The adjacent square a direction command names, or false after saying why not.
bool adjacent_square(Game &g, const Command &c, int &x, int &y) {
    // Restricted, because up and down have no neighbouring square. x and y are set only once a
    // valid direction is known, so callers must not use them after false.
    int d = command_dir(c, "In what direction?", true);
    if (d < 0 || d > 7) {
        msg(msgc_cancelled, "Never mind.");
        return false;
    }
    x = g.u.x + xdir[d], y = g.u.y + ydir[d];
    return in_map(x, y);
}

// Opens the door or lowers the drawbridge at (x, y), saying how it went; true when time passed.
bool open_at(Game &g, int x, int y) {
    Cell &cell = g.lev().at(x, y);
    if (cell.typ == S_vodoor || cell.typ == S_hodoor) {
        msg(msgc_cancelled, "This door is already open.");
        return false;
    }
    if (is_raised_drawbridge(cell.typ)) {
        // The typ tells which way the bridge runs as well as whether it is up, so the vertical and
        // horizontal forms each turn into their own lowered form.
        cell.typ = cell.typ == S_vcdbridge ? S_vodbridge : S_hodbridge;
        msg(msgc_actionok, "The drawbridge comes down with a rattle of chains.");
        return true;
    }
    if (!is_closed_door(cell.typ)) {
        msg(msgc_cancelled, "You see no door there.");
        return false;
    }
    // Trying the handle is how a lock becomes known. That costs no time, but the flag makes
    // travel_passable look for a way round from now on.
    if (cell.flags & CF_LOCKED) {
        cell.flags |= CF_LOCK_KNOWN;
        msg(msgc_youdiscover, "This door is locked.");
        return false;
    }
    // About one try in four fails and still uses the turn. Nothing about the door changes, so
    // trying again is worthwhile.
    if (g.rng.rn(4) == 0) {
        msg(msgc_failrandom, "The door is stuck.");
        return true;
    }
    cell.typ = cell.typ == S_vcdoor ? S_vodoor : S_hodoor;
    // The complement of a flag is an int in C++, hence the cast back to the width of the flags.
    cell.flags &= static_cast<uint16_t>(~CF_LOCK_KNOWN);
    msg(msgc_actionok, "The door opens.");
    return true;
}

bool do_open(Game &g, const Command &c) {
    int x, y;
    if (!adjacent_square(g, c, x, y))
        return false;
    return open_at(g, x, y);
}

bool do_close(Game &g, const Command &c) {
    int x, y;
    if (!adjacent_square(g, c, x, y))
        return false;
    Cell &cell = g.lev().at(x, y);
    if (cell.typ != S_vodoor && cell.typ != S_hodoor) {
        msg(msgc_cancelled, "You see no open door there.");
        return false;
    }
    // A door cannot shut on a monster or on objects, which would otherwise end up inside a closed
    // door.
    if (mon_at(g.lev(), x, y) || !objs_at(g.lev(), x, y).empty()) {
        msg(msgc_cancelled, "Something's in the way.");
        return false;
    }
    cell.typ = cell.typ == S_vodoor ? S_vcdoor : S_hcdoor;
    // Whoever shut the door knows its state. This alone does not close it to travel, which avoids
    // a door only when CF_LOCKED is set as well.
    cell.flags |= CF_LOCK_KNOWN;
    msg(msgc_actionok, "The door closes.");
    return true;
}

// Any kick at a square on the map takes a turn, even one at nothing. A monster is looked for
// first, so one standing in a doorway is hit instead of the door.
bool do_kick(Game &g, const Command &c) {
    int x, y;
    if (!adjacent_square(g, c, x, y))
        return false;
    Level &lev = g.lev();
    Cell &cell = lev.at(x, y);
    if (Mon *m = mon_at(lev, x, y)) {
        attack_mon(g, *m, true);
    } else if (is_closed_door(cell.typ)) {
        // Locked or not, a door gives way about one time in three. What remains is an empty
        // doorway, so both lock flags go with the door.
        if (g.rng.rn(3) == 0) {
            cell.typ = S_ndoor;
            cell.flags &= static_cast<uint16_t>(~(CF_LOCKED | CF_LOCK_KNOWN));
            msg(msgc_actionok, "WHAMM!! As you kick the door, it crashes open!");
        } else {
            msg(msgc_failrandom, "WHAMM!!");
        }
    } else if (is_wall(cell.typ) || cell.typ == S_stone) {
        msg(msgc_badidea, "Ouch! That hurts!");
        if (g.rng.rn(3) == 0) {
            // Told only when the stun begins; a further kick just adds turns to it.
            if (!g.u.stunned)
                msg(msgc_statusbad, "Your head spins.");
            g.u.stunned += 2 + g.rng.rnd(3);
        }
        lose_hp(g, g.rng.rnd(2), "killed by kicking a wall");
    } else {
        msg(msgc_notarget, "You kick at empty space.");
    }
    return true;
}

bool do_look(Game &g, const Command &c) {
    int x = g.u.x, y = g.u.y;
    // The position may come from the command's sender, so it is checked against the map below just
    // like one picked on screen.
    if (c.argtype & ARG_POS)
        x = c.x, y = c.y;
    else if (!ask_pos(x, y, "the thing you want to look at"))
        return false;
    if (!in_map(x, y)) {
        msg(msgc_cancelled, "That place is not on the map.");
        return false;
    }
    msg(msgc_info, "%s", describe_square_text(g, x, y).c_str());
    return false;
}

bool do_lookhere(Game &g, const Command &) {
    Level &lev = g.lev();
    tell_terrain_here(g);
    read_engravings_here(g);
    std::vector<Obj *> here = objs_at(lev, g.u.x, g.u.y);
    if (here.empty()) {
        msg(msgc_info, "You see no objects here.");
    } else if (here.size() == 1) {
        msg(msgc_info, "You see here %s.", item_name(*here[0]).c_str());
    } else {
        dv_menulist ml;
        init_menulist(&ml);
        for (Obj *o : here)
            add_menu_txt(&ml, item_name(*o).c_str(), MI_TEXT);
        // The menu has nothing to pick, but ask_menu still wants somewhere to put the choices.
        std::vector<int> unused;
        ask_menu(&ml, "Things that are here:", PICK_NONE, PLHINT_CONTAINER, unused);
    }
    return false;
}

bool do_travel(Game &g, const Command &c) {
    // The cursor starts at the last destination, which makes it easy to resume a journey. Column 0
    // in travel_x stands for no destination yet, and then it starts at the hero.
    int x = g.travel_x ? g.travel_x : g.u.x, y = g.travel_x ? g.travel_y : g.u.y;
    if (c.argtype & ARG_POS)
        x = c.x, y = c.y;
    else if (!ask_pos(x, y, "the desired destination"))
        return false;
    if (!in_map(x, y)) {
        msg(msgc_cancelled, "That place is not on the map.");
        return false;
    }
    g.travel_x = x, g.travel_y = y;
    g.occ = Occupation::Travel;
    // The first move is made at once and later ones come through do_repeat. Whether time passed is
    // read from the flag, since the hero may already be there or know no way.
    continue_travel(g);
    return g.took_time;
}

// Writes on the hero's square. `fixed` supplies the words for do_elbereth; when it is null the
// text comes from the command or, failing that, from a question.
bool engrave(Game &g, const Command &c, const char *fixed) {
    std::string text = fixed ? fixed : "";
    if (!fixed) {
        if (c.argtype & ARG_STR)
            text = c.str;
        else if (!ask_line("What do you want to write in the dust here?", text))
            return false;
    }
    if (text.empty()) {
        msg(msgc_cancelled, "You write nothing.");
        return false;
    }
    Level &lev = g.lev();
    // New writing replaces what the hero finds on this square instead of joining it.
    for (size_t i = 0; i < lev.engravings.size(); i++)
        if (lev.engravings[i].x == g.u.x && lev.engravings[i].y == g.u.y)
            lev.engravings.erase(lev.engravings.begin() + static_cast<long>(i));
    lev.engravings.push_back({g.u.x, g.u.y, text});
    msg(msgc_actionok, "You write in the dust with your fingertip.");
    return true;
}

// What a map symbol stands for: the features, object classes and monsters drawn with it.
bool do_whatis(Game &, const Command &) {
    int key = ask_key("What symbol do you want explained?", NQKF_SYMBOL, nullptr);
    // Leaves only the printable characters above space, 33 to 126. Cancelling and special keys
    // fall outside that.
    if (key <= ' ' || key > 126) {
        msg(msgc_cancelled, "Never mind.");
        return false;
    }
    std::vector<std::string> meanings;
    // Several features can share both a symbol and an explanation, so each meaning is kept once,
    // in the order found.
    auto add = [&meanings](const std::string &m) {
        if (!m.empty() && std::find(meanings.begin(), meanings.end(), m) == meanings.end())
            meanings.push_back(m);
    };
    for (int i = S_stone + 1; i < S_cmap_COUNT; i++)
        if (defsyms[i].ch == key)
            add(defexplain[i]);
    for (int c = 1; c < MAXOCLASSES; c++)
        if (def_oc_syms[c] == key && class_in_game(c))
            add(oc_class_names[c]);
    // '@' is let through even if its monster class is not in this game, because the hero is drawn
    // with it too.
    for (int c = 1; c < MAXMCLASSES; c++)
        if (def_monsyms[c] == key && (key == '@' || monster_class_in_game(c)))
            add(key == '@' ? "a human or elf, or you" : "a monster");
    if (meanings.empty()) {
        msg(msgc_info, "The symbol %c stands for nothing in this game.", key);
        return false;
    }
    std::string text;
    for (const std::string &m : meanings)
        text += (text.empty() ? "" : ", ") + m;
    msg(msgc_info, "The symbol %c stands for: %s.", key, text.c_str());
    return false;
}

bool do_find(Game &g, const Command &) {
    Level &lev = g.lev();
    // A negative dnx marks a level with no staircase down. The answer is the same as for one not
    // yet seen, so the command gives nothing away.
    if (lev.dnx < 0 || !(lev.at(lev.dnx, lev.dny).flags & CF_SEEN)) {
        msg(msgc_info, "You have not found a way down on this level.");
        return false;
    }
    // Each comparison pair yields the sign of the difference. With the stairs at (40, 5) and the
    // hero at (30, 9), dx is 1 and dy is -1, the offsets of north-east. Only the sign counts, so
    // the word is a rough bearing and not a path.
    int dx = (lev.dnx > g.u.x) - (lev.dnx < g.u.x), dy = (lev.dny > g.u.y) - (lev.dny < g.u.y);
    for (int d = 0; d < 8; d++)
        if (xdir[d] == dx && ydir[d] == dy) {
            msg(msgc_info, "The staircase down lies to the %s.", dir_words[d]);
            return false;
        }
    // Both signs are 0 here, and none of the eight directions has that offset.
    msg(msgc_info, "You are standing on the staircase down.");
    return false;
}

void show_lines(const char *title, const std::vector<std::string> &lines) {
    dv_menulist ml;
    init_menulist(&ml);
    for (const std::string &l : lines)
        add_menu_txt(&ml, l.c_str(), MI_TEXT);
    std::vector<int> unused;
    ask_menu(&ml, title, PICK_NONE, PLHINT_ANYWHERE, unused);
}

bool do_attributes(Game &g, const Command &) {
    const dv_roles_info *ri = dv_get_roles();
    char line[BUFSZ];
    std::vector<std::string> lines;
    // The feminine title is used only where the table has one; other roles fall back to the
    // masculine entry.
    const char *role =
        g.u.gend == 1 && ri->rolenames_f[g.u.role] ? ri->rolenames_f[g.u.role] : ri->rolenames_m[g.u.role];
    std::snprintf(line, sizeof line, "%s the %s, a %s %s %s", g.u.name, rank_title(g.u.role, g.u.level),
                  ri->alignnames[g.u.align], ri->racenames[g.u.race], role);
    lines.push_back(line);
    std::snprintf(line, sizeof line, "Experience level %d with %s; %s so far.", g.u.level,
                  plural(g.u.xp, "point", "points").c_str(), plural(g.moves, "move", "moves").c_str());
    lines.push_back(line);
    std::snprintf(line, sizeof line,
                  "Strength %d, dexterity %d, constitution %d, intelligence %d, wisdom %d, charisma %d.",
                  g.u.st, g.u.dx, g.u.co, g.u.in, g.u.wi, g.u.ch);
    lines.push_back(line);
    std::snprintf(line, sizeof line, "You carry %d of the %d you can carry without trouble.", inv_weight(g),
                  carry_capacity(g));
    lines.push_back(line);
    std::snprintf(line, sizeof line, "Deepest level reached: %d.", g.u.maxz);
    lines.push_back(line);
    show_lines("Your character", lines);
    return false;
}

bool do_overview(Game &g, const Command &) {
    std::vector<std::string> lines;
    // Levels are indexed by depth from 1, and those not made yet are passed over, so the list
    // shows only levels that exist.
    for (int d = 1; d <= MAXDEPTH; d++)
        if (g.levels[d].made) {
            char line[BUFSZ];
            std::snprintf(line, sizeof line, "Level %d:\t%s%s", d,
                          g.levels[d].from_file ? "a strange place" : "rooms and corridors",
                          d == g.u.z ? " <- you are here" : "");
            lines.push_back(line);
        }
    show_lines("Dungeon overview", lines);
    return false;
}

bool do_wizport(Game &g, const Command &c) {
    int x = g.u.x, y = g.u.y;
    if (c.argtype & ARG_POS)
        x = c.x, y = c.y;
    else if (!ask_pos(x, y, "the desired position", true))
        return false;
    if (!is_passable(g.lev(), x, y) || mon_at(g.lev(), x, y)) {
        msg(msgc_cancelled, "Sorry...");
        return false;
    }
    g.u.x = x, g.u.y = y;
    // Arriving this way describes the square but, unlike step, neither picks anything up nor sets
    // off a trap.
    read_square(g);
    return true;
}

bool do_chat(Game &g, const Command &c) {
    int x, y;
    if (!adjacent_square(g, c, x, y))
        return false;
    Mon *m = mon_at(g.lev(), x, y);
    // An unseen monster gets the same reply as an empty square, so talking cannot be used to
    // detect one.
    if (!m || !mon_visible(g, *m)) {
        msg(msgc_cancelled, "You talk to thin air.");
        return false;
    }
    if (!m->tame && !m->peaceful) {
        msg(msgc_npcvoice, "The %s snarls at you.", mon_kind_name(*m));
        return true;
    }
    // a letter answers at once: a for a greeting, b for the way down
    dv_menulist ml;
    init_menulist(&ml);
    add_menu_item(&ml, 1, "Greet them", 'a', 0);
    add_menu_item(&ml, 2, "Ask the way down", 'b', 0);
    std::vector<int> said;
    // A cancelled menu and an empty choice are both treated as silence, which takes no time; any
    // answer given takes a turn.
    if (ask_menu(&ml, "What do you say?", PICK_LETTER, PLHINT_ONELINER, said) <= 0 || said.empty()) {
        msg(msgc_cancelled, "You say nothing.");
        return false;
    }
    const Level &lev = g.lev();
    if (said[0] == 1 && m->tame) {
        msg(msgc_petneutral, "Your %s wags its tail.", mon_kind_name(*m));
    } else if (said[0] == 1) {
        msg(msgc_npcvoice, "The %s talks about the old days in the deep.", mon_kind_name(*m));
    } else if (m->tame || lev.dnx < 0) {
        msg(msgc_petneutral, "The %s looks at you blankly.", mon_kind_name(*m));
    } else {
        // The bearing is taken from the monster, which does the pointing, and not from the hero.
        // The signs work as in do_find.
        int dx = (lev.dnx > m->x) - (lev.dnx < m->x), dy = (lev.dny > m->y) - (lev.dny < m->y);
        for (int d = 0; d < 8; d++)
            if (xdir[d] == dx && ydir[d] == dy)
                msg(msgc_npcvoice, "The %s points to the %s.", mon_kind_name(*m), dir_words[d]);
    }
    return true;
}

bool do_idtrap(Game &g, const Command &c) {
    int x, y;
    if (!adjacent_square(g, c, x, y))
        return false;
    const Cell &cell = g.lev().at(x, y);
    // A hidden trap is answered just like no trap at all, so asking does not reveal it.
    if (cell.trap && (cell.flags & CF_TRAP_SEEN))
        msg(msgc_info, "That is %s.", trap_name(cell.trap).c_str());
    else
        msg(msgc_cancelled, "I can't see a trap there.");
    return false;
}

bool do_untrap(Game &g, const Command &c) {
    int x, y;
    if (!adjacent_square(g, c, x, y))
        return false;
    Cell &cell = g.lev().at(x, y);
    if (!cell.trap || !(cell.flags & CF_TRAP_SEEN)) {
        msg(msgc_cancelled, "You know of no trap there.");
        return false;
    }
    if (g.rng.rn(3) == 0) {
        msg(msgc_actionok, "You disarm %s.", trap_name(cell.trap).c_str());
        // The number and the seen flag are cleared together. A flag left behind would make a trap
        // placed here later count as known from the start.
        cell.trap = 0;
        cell.flags &= static_cast<uint16_t>(~CF_TRAP_SEEN);
    } else {
        msg(msgc_failrandom, "You fail to disarm the trap.");
    }
    return true;
}

// Counted in game turns since the last prayer, answered or not.
constexpr long PRAYER_TIMEOUT = 300;
// The values double as the menu ids in do_pray, so the player's pick can be used as a boon
// directly.
enum Boon { BOON_HEALTH = 1, BOON_FOOD, BOON_CLARITY };

bool do_pray(Game &g, const Command &) {
    // Health below a seventh of the maximum, or hunger at the weak stage. With a maximum of 70, 9
    // points count as trouble (63 < 70) and 10 do not.
    bool in_trouble = g.u.hp * 7 < g.u.hpmax || g.u.nutrition < 50;
    if (g.moves - g.last_prayer <= PRAYER_TIMEOUT) {
        msg(msgc_failrandom, "You feel that nobody is listening.");
        // An unanswered prayer restarts the wait. After a prayer on turn 1000, one on turn 1300 is
        // still too early, and the next that can be heard is then on turn 1601.
        g.last_prayer = g.moves;
        return true;
    }
    // A hero in trouble is not asked and gets healing, which also sees to hunger.
    int boon = BOON_HEALTH;
    if (!in_trouble) { // a hero out of trouble may choose
        dv_menulist ml;
        init_menulist(&ml);
        add_menu_txt(&ml, "You feel that you may ask for one thing:", MI_HEADING);
        add_menu_item(&ml, BOON_HEALTH, "Mend my body", 'a', 0);
        add_menu_item(&ml, BOON_FOOD, "Fill my belly", 'b', 0);
        add_menu_item(&ml, BOON_CLARITY, "Clear my eyes and mind", 'c', 0);
        std::vector<int> chosen;
        if (ask_menu(&ml, "What do you pray for?", PICK_ONE, PLHINT_ANYWHERE, chosen) <= 0 ||
            chosen.empty()) {
            msg(msgc_cancelled, "You decide not to pray after all.");
            // Backing out leaves last_prayer alone, so changing one's mind costs neither time nor
            // the chance to pray.
            return false;
        }
        boon = chosen[0];
    }
    g.last_prayer = g.moves;
    if (boon == BOON_HEALTH) {
        g.u.hp = g.u.hpmax;
        // Raises the level to 900 but does not lower it for a hero who has eaten better.
        if (g.u.nutrition < 900)
            g.u.nutrition = 900;
        msg(msgc_statusheal, "You feel much better.");
    } else if (boon == BOON_FOOD) {
        g.u.nutrition = std::max(g.u.nutrition, 900);
        msg(msgc_statusheal, "Your stomach feels content.");
    } else {
        // Set to zero directly, so wear_off finds nothing to count and does not announce the end
        // of each a second time.
        g.u.blind = g.u.confused = g.u.stunned = 0;
        msg(msgc_statusheal, "Your eyes and your mind clear.");
    }
    return true;
}

// Speaks only on the step from 1 to 0. At 0 it does nothing, so it can be called every turn for a
// condition the hero does not have.
void wear_off(int &turns_left, const char *when_over) {
    if (turns_left > 0 && --turns_left == 0)
        msg(msgc_statusend, "%s", when_over);
}

// Plays out what follows a command that took time: monsters, hunger, conditions, load, healing and
// new arrivals, then the clock. Monsters may kill the hero, so g.over is checked after each of
// their moves before anything else happens to the hero.
void end_turn(Game &g) {
    monsters_move(g);
    if (g.over)
        return;
    if (g.opt_hunger) {
        g.u.nutrition--;
        // Compared for equality so that each warning comes once as the count falls past it, not on
        // every hungry turn.
        if (g.u.nutrition == 149)
            msg(msgc_statusbad, "You are beginning to feel hungry.");
        else if (g.u.nutrition == 49)
            msg(msgc_statusbad, "You are beginning to feel weak.");
        else if (g.u.nutrition <= 0) {
            msg(msgc_fatal_predone, "You faint from lack of food and never wake up.");
            done(g, END_STARVED);
            return;
        }
    }
    wear_off(g.u.blind, "You can see again.");
    wear_off(g.u.confused, "You feel less confused now.");
    wear_off(g.u.stunned, "You feel steadier now.");
    int burden = burden_level(g);
    // a heavy load gives the monsters time; under a great one the body does not mend
    if (burden != BURDEN_NONE && g.moves % (6 - burden) == 0) {
        monsters_move(g);
        if (g.over)
            return;
    }
    // Experience speeds up healing: one point every 19 turns at level 1 and every 10 turns from
    // level 10 on, where the minimum stops it from falling further.
    int heal_every = 20 - std::min(g.u.level, 10);
    if (g.moves % heal_every == 0 && g.u.hp < g.u.hpmax && burden < BURDEN_STRESSED)
        g.u.hp++;
    // About one turn in 80 brings a new monster, as long as the level holds fewer than 30.
    if (g.rng.rn(80) == 0 && g.lev().mons.size() < 30)
        spawn_monsters(g, g.lev(), 1);
    // Last, so that every check above sees the same turn number.
    g.moves++;
}

// ---- the handlers of the command table: each says whether the command took time ----

bool do_move(Game &g, const Command &c) {
    // The question is not restricted here, so up and down are accepted and step takes them as
    // stairs.
    return step(g, command_dir(c, "In what direction?"), false, false);
}

bool do_moveonly(Game &g, const Command &c) {
    return step(g, command_dir(c, "In what direction?"), false, true);
}

bool do_fight(Game &g, const Command &c) {
    return step(g, command_dir(c, "In what direction?"), true, false);
}

// Sets up the occupation and takes its first step at once, so even a run of one step is a complete
// command.
bool start_run(Game &g, const Command &c, Occupation how) {
    int dir = command_dir(c, "In what direction?");
    // Stairs cannot be run along, so up or down becomes a single step with no occupation, while a
    // cancelled question, being negative, does nothing.
    if (dir < 0 || dir > 7)
        return dir >= 0 && step(g, dir, false, false);
    g.occ = how;
    g.occ_dir = dir;
    continue_run(g);
    return g.took_time;
}

bool do_run(Game &g, const Command &c) {
    return start_run(g, c, Occupation::Run);
}

bool do_go(Game &g, const Command &c) {
    return start_run(g, c, Occupation::Go);
}

bool start_rest(Game &g, const Command &c, Occupation how) {
    g.occ = how;
    // A missing, zero or negative limit means a single turn.
    g.occ_left = c.argtype & ARG_LIMIT && c.limit > 0 ? c.limit : 1;
    continue_search(g);
    return true;
}

bool do_wait(Game &g, const Command &c) {
    return start_rest(g, c, Occupation::Wait);
}

bool do_search(Game &g, const Command &c) {
    return start_rest(g, c, Occupation::Search);
}

bool do_inventory(Game &g, const Command &) {
    show_inventory(g);
    return false;
}

bool do_sit(Game &g, const Command &) {
    // Sitting on a trap sets it off even if it was hidden, and trigger_trap then marks it as seen.
    if (g.lev().at(g.u.x, g.u.y).trap)
        trigger_trap(g);
    else
        msg(msgc_actionboring, "Having fun sitting on the floor?");
    return true;
}

bool do_engrave(Game &g, const Command &c) {
    return engrave(g, c, nullptr);
}

bool do_elbereth(Game &g, const Command &c) {
    return engrave(g, c, "Elbereth");
}

bool do_quit(Game &g, const Command &) {
    if (ask_yn("Really quit?", "yn", 'n') == 'y')
        done(g, END_QUIT);
    return false;
}

bool do_wizlevel(Game &g, const Command &) {
    std::string text;
    if (!ask_line("To what level do you want to teleport?", text))
        return false;
    // atoi gives 0 for text that is not a number, and the range check below turns that away along
    // with the hero's present level.
    int depth = std::atoi(text.c_str());
    if (depth < 1 || depth > MAXDEPTH || depth == g.u.z) {
        msg(msgc_cancelled, "You stay where you are.");
        return false;
    }
    change_level(g, depth, false);
    return true;
}

bool do_drink(Game &g, const Command &) {
    if (g.lev().at(g.u.x, g.u.y).typ != S_fountain) {
        msg(msgc_cancelled, "There is no fountain here to drink from.");
        return false;
    }
    // The roll is made even at full health, but then it heals nobody and the second roll follows.
    // A wounded hero is thus confused about one time in six, a healthy one about one in four.
    if (g.rng.rn(3) == 0 && g.u.hp < g.u.hpmax) {
        g.u.hp = std::min(g.u.hpmax, g.u.hp + g.rng.rnd(4));
        msg(msgc_statusheal, "The cool draught refreshes you.");
    } else if (g.rng.rn(4) == 0) {
        msg(msgc_statusbad, "The water tastes of iron. Your thoughts begin to wander.");
        g.u.confused += 5 + g.rng.rnd(10);
    } else {
        msg(msgc_actionboring, "The water is cool and clear.");
    }
    return true;
}

bool do_wizmap(Game &g, const Command &) {
    for (auto &row : g.lev().cells)
        for (Cell &cell : row)
            if (cell.typ != S_stone) {
                cell.flags |= CF_SEEN;
                cell.mem_bg = cell.typ;
            }
    if (!S.silent) {
        // The map is drawn before the pause so that the player is looking at the new squares while
        // it waits.
        present();
        S.procs->win_pause(P_MAP);
    }
    return false;
}

bool do_history(Game &g, const Command &) {
    // The story exists only to be shown through the callback, so there is nothing to do in
    // silence.
    if (S.silent)
        return false;
    std::string text;
    for (const std::string &line : g.history)
        text += line + "\n";
    // a story of one line may go to the message line instead of a window
    S.procs->win_display_buffer(text.c_str(), g.history.size() == 1);
    return false;
}

bool do_interrupt(Game &g, const Command &) {
    g.occ = Occupation::None;
    return false;
}

bool do_nothing(Game &, const Command &) {
    return false;
}

// The engine greets by itself; a caller asking for the greeting gets what any unknown name gets.
bool refuse(Game &, const Command &c) {
    msg(msgc_cancelled, "Unknown command '%s'.", c.name.c_str());
    return false;
}

// Declared early because the three depend on each other in a ring: the table names do_repeat,
// do_repeat needs find_row, and find_row reads the table.
bool do_repeat(Game &g, const Command &c);

using Handler = bool (*)(Game &g, const Command &c);

// What run_command does around a command's handler.
enum class Flow {
    Turn,   // ends any occupation, is remembered for "repeat"; a turn follows when it took time
    Repeat, // keeps the occupation going; a turn follows when it took time
    Signal, // the handler alone: no turn, no new look around
};

// One command: the description handed out to callers, and the handler and flow kept for
// run_command. Flow defaults to Turn, so only rows that differ spell it out.
struct CommandRow {
    dv_cmd_desc desc;
    Handler handler;
    Flow flow = Flow::Turn;
};

// Keeps the low five bits, which is how a terminal encodes Ctrl with a letter: 'A' is 0x41 and
// becomes 0x01, 'X' is 0x58 and becomes 0x18.
constexpr unsigned char ctrl(char c) {
    return static_cast<unsigned char>(c & 0x1f);
}

// Adding a command means adding a row here, with a name no other row has. Whether time passes is
// decided by the handler's result, not by CMDPROP_NO_TIME, so the two should agree. CMDPROP_DEBUG,
// in contrast, is enforced by run_command.
const CommandRow command_table[] = {
    {{"welcome", "(internal) greet the player at the start of play", 0, 0,
      CMDPROP_INTERNAL | CMDPROP_NO_TIME},
     refuse,
     Flow::Signal},
    {{"repeat", "repeat the previous command", ctrl('A'), 0, CMDPROP_HELP}, do_repeat, Flow::Repeat},
    {{"interrupt", "(internal) stop what you are doing", 0, 0, CMDPROP_INTERNAL | CMDPROP_NO_TIME},
     do_interrupt,
     Flow::Signal},
    {{"servercancel", "(internal) the command was answered elsewhere", 0, 0,
      CMDPROP_INTERNAL | CMDPROP_NO_TIME},
     do_nothing,
     Flow::Signal},
    {{"redraw", "redraw the screen", ctrl('R'), 0, CMDPROP_NO_TIME | CMDPROP_HELP}, do_nothing, Flow::Signal},
    {{"move", "move one step", 0, 0, ARG_DIRECTION | CMDPROP_MOVEMENT}, do_move},
    {{"moveonly", "move without picking up objects or fighting", 'm', 0,
      ARG_DIRECTION | CMDPROP_MOVEMENT | CMDPROP_EXTENDED},
     do_moveonly},
    {{"fight", "fight a monster, even one you cannot see", 'F', 0,
      ARG_DIRECTION | CMDPROP_MOVEMENT | CMDPROP_EXTENDED},
     do_fight},
    {{"run", "run until you run into something", 0, 0, ARG_DIRECTION | CMDPROP_MOVEMENT}, do_run},
    {{"go", "go until something interesting is seen", 0, 0, ARG_DIRECTION | CMDPROP_MOVEMENT}, do_go},
    {{"wait", "rest one move", '.', 0, ARG_LIMIT | CMDPROP_HELP}, do_wait},
    {{"search", "search for traps around you", 's', 0, ARG_LIMIT | CMDPROP_HELP}, do_search},
    {{"inventory", "show your inventory", 'i', 0, CMDPROP_NO_TIME | CMDPROP_HELP | CMDPROP_MAIN_MENU},
     do_inventory},
    {{"pickup", "pick up things here", ',', 0, CMDPROP_HELP}, do_pickup},
    {{"drop", "drop an item", 'd', 0, ARG_OBJECT | CMDPROP_HELP}, do_drop},
    {{"multidrop", "drop several things", 'D', 0, CMDPROP_HELP}, do_multidrop},
    {{"adjust", "give an item another inventory letter", 0, 0,
      ARG_OBJECT | CMDPROP_NO_TIME | CMDPROP_EXTENDED},
     do_adjust},
    {{"whatis", "tell what a map symbol stands for", '/', 0, CMDPROP_NO_TIME | CMDPROP_HELP}, do_whatis},
    {{"wield", "wield a weapon", 'w', 0, ARG_OBJECT | CMDPROP_HELP}, do_wield},
    {{"wear", "put on a piece of armor", 'W', 0, ARG_OBJECT | CMDPROP_HELP}, do_wear},
    {{"takeoff", "take off the armor you wear", 'T', 0, ARG_OBJECT}, do_takeoff},
    {{"eat", "eat something", 'e', 0, ARG_OBJECT | CMDPROP_HELP}, do_eat},
    {{"open", "open a door", 'o', 0, ARG_DIRECTION | CMDPROP_HELP}, do_open},
    {{"close", "close a door", 'c', 0, ARG_DIRECTION}, do_close},
    {{"kick", "kick something", ctrl('D'), 0, ARG_DIRECTION | CMDPROP_EXTENDED}, do_kick},
    {{"look", "describe a square of the map", ';', 0, ARG_POS | CMDPROP_NO_TIME | CMDPROP_HELP}, do_look},
    {{"lookhere", "describe what is here", ':', 0, CMDPROP_NO_TIME | CMDPROP_HELP}, do_lookhere},
    {{"travel", "travel to a square of the map", '_', 0, ARG_POS | CMDPROP_HELP}, do_travel},
    {{"engrave", "write something in the dust", 'E', 0, ARG_STR | CMDPROP_EXTENDED}, do_engrave},
    {{"elbereth", "write the word of warding in the dust", 0, 0, CMDPROP_EXTENDED}, do_elbereth},
    {{"find", "tell where the way down lies", 0, 0, CMDPROP_NO_TIME | CMDPROP_EXTENDED}, do_find},
    {{"attributes", "show your character", ctrl('X'), 0,
      CMDPROP_NO_TIME | CMDPROP_EXTENDED | CMDPROP_MAIN_MENU},
     do_attributes},
    {{"overview", "list the levels you have seen", ctrl('O'), 0,
      CMDPROP_NO_TIME | CMDPROP_EXTENDED | CMDPROP_MAIN_MENU},
     do_overview},
    {{"quit", "end the game for good", 0, 0, CMDPROP_EXTENDED | CMDPROP_MAIN_MENU}, do_quit},
    {{"wizport", "(debug) teleport to a chosen square", ctrl('F'), 0, CMDPROP_DEBUG | CMDPROP_EXTENDED},
     do_wizport},
    {{"wizmap", "(debug) map the whole level", 0, 0, CMDPROP_DEBUG | CMDPROP_EXTENDED | CMDPROP_NO_TIME},
     do_wizmap},
    {{"wizlevel", "(debug) go to another dungeon level", ctrl('V'), 0, CMDPROP_DEBUG | CMDPROP_EXTENDED},
     do_wizlevel},
    {{"drink", "drink from a fountain", 'q', 0, CMDPROP_HELP}, do_drink},
    {{"chat", "talk to someone", 'C', 0, ARG_DIRECTION | CMDPROP_EXTENDED}, do_chat},
    {{"sit", "sit down", 0, 0, CMDPROP_EXTENDED}, do_sit},
    {{"idtrap", "identify a trap next to you", '^', 0, ARG_DIRECTION | CMDPROP_NO_TIME}, do_idtrap},
    {{"untrap", "disarm a trap next to you", 0, 0, ARG_DIRECTION | CMDPROP_EXTENDED}, do_untrap},
    {{"pray", "ask for help", 0, 0, CMDPROP_EXTENDED}, do_pray},
    {{"history", "tell the story of this game so far", 'V', 0,
      CMDPROP_NO_TIME | CMDPROP_EXTENDED | CMDPROP_MAIN_MENU},
     do_history},
};
constexpr int NCOMMANDS = sizeof command_table / sizeof command_table[0];

// Looked up once per command, also while a long log is restored.
const CommandRow *find_row(const std::string &name) {
    // Built on the first call and kept. The keys are views of the names in command_table, which
    // lasts as long as the program, so no text is copied.
    static const std::unordered_map<std::string_view, const CommandRow *> rows = [] {
        std::unordered_map<std::string_view, const CommandRow *> m;
        for (const CommandRow &row : command_table)
            m.emplace(row.desc.name, &row);
        return m;
    }();
    auto it = rows.find(name);
    return it == rows.end() ? nullptr : it->second;
}

// Only commands that ran with Flow::Turn are remembered, so the last one always has a handler.
bool do_repeat(Game &g, const Command &) {
    // A running occupation takes precedence over the last command. False is returned because the
    // continue methods record the time in g.took_time, which run_command adds to the result.
    if (g.occ != Occupation::None) {
        continue_occupation(g);
        return false;
    }
    // Nothing has been done yet that could be repeated.
    if (g.last_cmd.name.empty())
        return false;
    return find_row(g.last_cmd.name)->handler(g, g.last_cmd);
}

} // namespace

bool command_known(const std::string &name) {
    return find_row(name) != nullptr;
}

// True while a run, journey, search or wait has more to do; a "repeat" command carries it one step
// on.
bool wants_repeat(Game &g) {
    return g.occ != Occupation::None;
}

// Every command passes through here. It finds the row, lets the handler act, and then plays a turn
// if time passed and refreshes what the hero sees. Signals stop after the handler.
void run_command(Game &g, const Command &c) {
    // Cleared first because handlers only ever set these, and a value left from the last command
    // would give the monsters a free turn.
    g.took_time = false;
    g.interrupted = false;
    const CommandRow *row = find_row(c.name);
    if (!row) {
        refuse(g, c);
        return;
    }
    // Refused before the occupation and last_cmd are touched, so a debug command outside debug
    // mode can neither stop a journey nor be run through "repeat".
    if ((row->desc.flags & CMDPROP_DEBUG) && g.mode != MODE_WIZARD) {
        msg(msgc_cancelled, "That command is only available in debug mode.");
        return;
    }
    if (row->flow == Flow::Signal) {
        row->handler(g, c);
        return;
    }
    if (row->flow == Flow::Turn) {
        // Cleared before the handler, which may start an occupation of its own. The command is
        // remembered whether or not it succeeds.
        g.occ = Occupation::None;
        g.last_cmd = c;
    }
    // The handler stands on the left so that it runs before the flag is read; time counts if
    // either of them reports it.
    g.took_time = row->handler(g, c) || g.took_time;
    // The caller is leaving, so neither the turn nor the view is carried on.
    if (exiting())
        return;
    tell_burden_change(g);
    if (g.took_time && !g.over)
        end_turn(g);
    // Done even when no time passed, since a command such as opening up a view or moving by debug
    // means can change what is visible.
    if (!g.over)
        update_vision(g);
}

void welcome(Game &g, bool newgame) {
    const dv_roles_info *ri = dv_get_roles();
    const char *role =
        g.u.gend == 1 && ri->rolenames_f[g.u.role] ? ri->rolenames_f[g.u.role] : ri->rolenames_m[g.u.role];
    msg(msgc_intro, "Hello %s, %s Velmoor! You are a %s %s %s %s.", g.u.name,
        newgame ? "welcome to" : "welcome back to", ri->alignnames[g.u.align], ri->gendnames[g.u.gend],
        ri->racenames[g.u.race], role);
    // A restored game gets the greeting alone; the introduction and the level's own message belong
    // to the start.
    if (newgame)
        msg(msgc_intro, "Five levels of rooms and corridors lie below you. Walk them, fight what you "
                        "meet, gather what gold you can, and climb back out alive if you dare; the deeper "
                        "you go, the more the dungeon will remember you.");
    if (newgame)
        tell_level_message(g.lev());
}

} // namespace dv

using namespace dv;

dv_cmd_desc *dv_get_commands(int *count) {
    // One static array serves all calls: the caller does not free it, and each call fills it
    // afresh from the table, undoing any change made to it.
    static dv_cmd_desc copy[NCOMMANDS];
    for (int i = 0; i < NCOMMANDS; i++)
        copy[i] = command_table[i].desc;
    if (count)
        *count = NCOMMANDS;
    return copy;
}

dv_cmd_desc *dv_get_object_commands(int *count, char invlet) {
    // Reused on each call, so a result is good only until the next one. Only the first n entries
    // belong to the current answer; what lies beyond may be left from earlier.
    static dv_cmd_desc out[NCOMMANDS];
    int n = 0;
    auto add = [&](const char *name) {
        if (const CommandRow *row = find_row(name))
            out[n++] = row->desc;
    };
    Obj *o = S.game ? inv_letter(*S.game, invlet) : nullptr;
    // Gold is a number on the hero and is addressed by '$'; it can only be dropped, and only if
    // there is some.
    if (invlet == '$' && S.game && S.game->u.gold > 0)
        add("drop");
    if (o) {
        const ItemKind &k = itemkinds[o->kind];
        add("drop");
        // The offers follow from the item's numbers and not its class, so an item with both damage
        // and nutrition is offered for wielding and for eating.
        if (k.damage > 0)
            add("wield");
        if (k.ac > 0)
            add(o->worn ? "takeoff" : "wear");
        if (k.nutrition > 0)
            add("eat");
        add("adjust");
    }
    if (count)
        *count = n;
    return out;
}
