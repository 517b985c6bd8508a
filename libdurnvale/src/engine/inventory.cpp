// Objects on the floor and in the pack: picking up, dropping, wielding, wearing and eating; and
// what happens to the player's body (experience, hit points, the end).
#include "catalogue.h"
#include "common_options.h"
#include "commonlib.h"
#include "engine.h"
#include "menulist.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

namespace dv {

namespace {

// Piles and purses stop growing far below what an int holds, whatever a level file says.
void add_capped(int &total, int more) {
    constexpr int CAP = 1000000000;
    // The sum is formed in long long, so two large counts cannot overflow before the cap applies:
    // 999999990 plus 20 gives 1000000000, and the surplus 10 are lost.
    total = static_cast<int>(std::min<long long>(CAP, static_cast<long long>(total) + more));
}

// Lower-case letters are tried before capitals. The result is 0 when all 52 are taken, which
// add_to_inv answers by leaving the item on the floor.
char free_invlet(Game &g) {
    for (const char *p = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"; *p; p++)
        if (!inv_letter(g, *p))
            return *p;
    return 0;
}

// Whether a is carried, wielded or worn is not compared, so a new item can join a stack that is in
// use. Corpses stay apart even when they are of the same monster.
bool stacks(const Obj &a, const Obj &b) {
    return a.kind == b.kind && a.corpsenm == b.corpsenm && a.kind != kind_corpse;
}

// The table entry decides what an item can be used for. Obj has a single worn flag, so these tests
// also tell its meaning: set on a weapon it means wielded, on armor it means worn.
bool is_weapon(const Obj &o) {
    return itemkinds[o.kind].damage > 0;
}
bool is_armor(const Obj &o) {
    return itemkinds[o.kind].ac > 0;
}
bool is_food(const Obj &o) {
    return itemkinds[o.kind].nutrition > 0;
}

// Turns an engine object into the entry the client's menus show. The id is what comes back with a
// choice, so callers find the object again by id and not by its place in the list.
void fill_objitem(dv_objitem *it, const Obj &o, bool in_inventory) {
    std::snprintf(it->caption, sizeof it->caption, "%s", inv_caption(o, is_weapon(o)).c_str());
    it->id = o.id;
    it->role = MI_NORMAL;
    it->count = o.quan;
    const ItemKind &k = itemkinds[o.kind];
    it->otype = k.otyp;
    it->oclass = k.oclass;
    it->weight = k.weight * o.quan;
    it->buc = B_UNCURSED;
    it->accel = in_inventory ? o.invlet : 0;
    // The class symbol is looked up only for a class inside the table; anything else gets no group
    // key.
    it->group_accel = k.oclass > 0 && k.oclass < MAXOCLASSES ? def_oc_syms[k.oclass] : 0;
    it->worn = o.worn;
}

// Coins are a number in Player and not an Obj in the pack, so a temporary one stands in for them.
// Its id stays 0, which no made object has because next_id starts at 1; do_multidrop knows the
// gold by that.
void add_gold_item(Game &g, dv_objlist *ol) {
    if (g.u.gold <= 0)
        return;
    Obj gold;
    gold.kind = kind_gold;
    gold.quan = g.u.gold;
    gold.invlet = '$';
    fill_objitem(add_objitem(ol), gold, true);
}

int pick_from_menu(Game &g, const char *verb, bool (*fits)(const Obj &));

// What the player named when asked for an item: one from the pack (perhaps part of its stack),
// nothing at all ('-'), or something on the floor (',').
struct Choice {
    // Points into the inventory vector, so it holds only until an item is added or erased.
    Obj *obj = nullptr;
    bool nothing = false, floor = false;
    // Stays -1 when no count was asked for or given, which drop_part takes as the whole stack.
    int count = -1;
};

// The inventory item a command names, asking when the argument carries none: by letter, or from
// a menu of the fitting items ('?') or of everything carried ('*').
Choice choose_item(Game &g, const Command &c, const char *verb, bool (*fits)(const Obj &),
                   dv_query_key_flags flags = NQKF_INVENTORY_ITEM, bool with_count = false) {
    Choice out;
    // A letter that came with the command skips the question and also the fits test. The same
    // holds for a letter typed at the prompt, so callers check the kind of item themselves.
    char letter = c.argtype & ARG_OBJECT ? c.invlet : 0;
    if (!letter) {
        std::string letters;
        for (const Obj &o : g.u.inv)
            if (!fits || fits(o))
                letters += o.invlet;
        // Giving up early is right only for the plain question. With the other flags the player
        // can still answer '-' or ',' while carrying nothing that fits.
        if (letters.empty() && flags == NQKF_INVENTORY_ITEM) {
            msg(msgc_cancelled, "You don't have anything to %s.", verb);
            return out;
        }
        // With fitting items a and b the hint reads "[ab or ?*]", for wielding "[- ab or ?*]", and
        // with food on the floor "[ab or ,?*]".
        std::string query = std::string("What do you want to ") + verb + "? [" +
                            (flags == NQKF_INVENTORY_ITEM_NULLABLE ? "- " : "") + letters +
                            (flags == NQKF_INVENTORY_OR_FLOOR ? " or ,?*]" : " or ?*]");
        int key = ask_key(query.c_str(), flags, with_count ? &out.count : nullptr);
        if (key == '?' || key == '*')
            key = pick_from_menu(g, verb, key == '?' ? fits : nullptr);
        // These two answers must be taken before the check below, which turns '-' and ',' away as
        // cancelled wherever the question did not allow them.
        if (key == '-' && flags == NQKF_INVENTORY_ITEM_NULLABLE) {
            out.nothing = true;
            return out;
        }
        if (key == ',' && flags == NQKF_INVENTORY_OR_FLOOR) {
            out.floor = true;
            return out;
        }
        // Besides the escape key, 27 is what pick_from_menu returns when nothing was picked.
        // Refusing keys outside 1 to 127 keeps the conversion to char exact.
        if (key <= 0 || key > 127 || key == 27 || key == '-' || key == ',') {
            msg(msgc_cancelled, "Never mind.");
            return out;
        }
        letter = static_cast<char>(key);
    }
    out.obj = inv_letter(g, letter);
    if (!out.obj)
        msg(msgc_mispaste, "You don't have that object.");
    return out;
}

// The letter of an item picked from an object menu, or 27 when none was.
int pick_from_menu(Game &g, const char *verb, bool (*fits)(const Obj &)) {
    dv_objlist ol;
    init_objmenulist(&ol);
    for (const Obj &o : g.u.inv)
        if (!fits || fits(o))
            fill_objitem(add_objitem(&ol), o, true);
    std::string title = std::string("What do you want to ") + verb + "?";
    std::vector<dv_objresult> chosen;
    if (ask_objects(&ol, title.c_str(), PICK_ONE, PLHINT_INVENTORY, chosen) <= 0 || chosen.empty())
        return 27;
    // The chosen id is turned back into a letter, so choose_item goes on as if the player had
    // typed it.
    for (const Obj &o : g.u.inv)
        if (o.id == chosen[0].id)
            return o.invlet;
    return 27;
}

// The client words armour class its own way ("AC" or a defence value).
void tell_armor_class(Game &g) {
    // The wording may come back empty, and then nothing is said.
    std::string text = client_format("Your %s is now %d.", 1, player_ac(g));
    if (!text.empty())
        msg(msgc_info, "%s", text.c_str());
}

// All three tests must pass. Class 'a' stands for every class, and an empty pattern for every
// name.
bool rule_matches(const dv_autopickup_rule &r, const Obj &o) {
    const ItemKind &k = itemkinds[o.kind];
    char sym = k.oclass > 0 && k.oclass < MAXOCLASSES ? def_oc_syms[k.oclass] : 0;
    if (r.oclass != 'a' && r.oclass != sym)
        return false;
    // fill_objitem presents every item as uncursed, so a rule that asks for another state can
    // match nothing.
    if (r.buc != B_DONT_CARE && r.buc != B_UNCURSED)
        return false;
    return !r.pattern[0] || pmatch(r.pattern, item_name(o, false).c_str());
}

bool wants_autopickup(Game &g, const Obj &o) {
    if (!g.opt_rules || g.opt_rules->num_rules == 0)
        return o.kind == kind_gold;
    // The first matching rule decides and later ones are not looked at, so their order matters. An
    // item no rule matches is left lying; without rules only gold is taken.
    for (int i = 0; i < g.opt_rules->num_rules; i++)
        if (rule_matches(g.opt_rules->rules[i], o))
            return g.opt_rules->rules[i].action == AP_GRAB;
    return false;
}

// Set to false when the player stops a pick-up of several things.
bool pick_more = true;

// Takes the object with this id from the player's own square. A count of 0, or one not below the
// stack's size, takes it all, and gold is taken whole whatever the count. An id that is no longer
// here does nothing.
void pick_up(Game &g, int id, int count) {
    Level &lev = g.lev();
    for (size_t i = 0; i < lev.objs.size(); i++) {
        if (lev.objs[i].id != id || lev.objs[i].x != g.u.x || lev.objs[i].y != g.u.y)
            continue;
        // A copy is needed because the erase below destroys the element. Each path from here
        // returns, so the loop never goes on over a changed vector.
        Obj o = lev.objs[i];
        if (count > 0 && count < o.quan && o.kind != kind_gold) {
            // The part left behind keeps the old id and the part taken gets a new one, so ids stay
            // unique.
            lev.objs[i].quan -= count;
            o.quan = count;
            o.id = g.next_id++;
        } else {
            lev.objs.erase(lev.objs.begin() + static_cast<long>(i));
        }
        // Gold goes straight into the purse, before the burden checks and without needing a
        // letter.
        if (o.kind == kind_gold) {
            add_capped(g.u.gold, o.quan);
            Obj purse = o; // named by its letter like any other item, with all that is carried
            purse.quan = g.u.gold;
            msg(msgc_actionok, "$ - %s.", item_name(purse).c_str());
            return;
        }
        // The object is not in the pack yet, so its weight is passed as an extra. Reaching the
        // overloaded level is refused outright; a lesser rise in burden asks first, and no rise
        // goes through silently.
        int extra = itemkinds[o.kind].weight * o.quan, after = burden_level(g, extra);
        bool refused = after >= BURDEN_OVERLOADED;
        if (refused) {
            msg(msgc_cancelled, "You cannot carry %s.", item_name(o).c_str());
        } else if (after > burden_level(g)) {
            std::string q = "You have a little trouble lifting " + item_name(o) + ". Continue?";
            // Any answer but 'y' leaves the item. 'q' also clears pick_more, which ends the loop
            // in autopickup or do_pickup.
            char answer = ask_yn(q.c_str(), "ynq", 'n');
            refused = answer != 'y';
            if (answer == 'q')
                pick_more = false;
        }
        if (refused) {
            // Going back through place_obj lets a split stack close up again: 3 lifted from 10
            // left 7, and the refused 3 bring that pile back to 10 under its old id.
            place_obj(lev, o, g.u.x, g.u.y);
            return;
        }
        add_to_inv(g, o);
        return;
    }
}

} // namespace

std::string inv_caption(const Obj &o, bool wielded_slot) {
    std::string text = item_name(o);
    if (o.worn)
        text += wielded_slot ? " (weapon in hand)" : " (being worn)";
    return text;
}

// The new object is neither on a level nor in the pack; the caller has to put it somewhere.
Obj make_obj(Game &g, int kind, int quan) {
    Obj o;
    o.id = g.next_id++;
    o.kind = kind;
    o.quan = quan;
    return o;
}

// Clears what only makes sense in the pack. When the object joins a pile, that pile's id survives
// and the id of o is gone, so callers must not look for it afterwards.
void place_obj(Level &lev, Obj o, int x, int y) {
    o.x = x, o.y = y;
    o.worn = false;
    o.invlet = 0;
    for (Obj &other : lev.objs)
        if (other.x == x && other.y == y && stacks(other, o)) {
            add_capped(other.quan, o.quan);
            return;
        }
    lev.objs.push_back(o);
}

// Walks backwards, so the things laid down last come first. The pointers lead into lev.objs and go
// stale as soon as something is added to or erased from it.
std::vector<Obj *> objs_at(Level &lev, int x, int y) {
    std::vector<Obj *> out;
    for (auto it = lev.objs.rbegin(); it != lev.objs.rend(); ++it)
        if (it->x == x && it->y == y)
            out.push_back(&*it);
    return out;
}

// Returns null when no item has the letter. Letters are unique in the pack, so the first match is
// the only one.
Obj *inv_letter(Game &g, char invlet) {
    for (Obj &o : g.u.inv)
        if (o.invlet == invlet)
            return &o;
    return nullptr;
}

void add_to_inv(Game &g, Obj o) {
    // Only a new entry starts unworn. An item that joins a stack takes over that stack's letter
    // and worn state.
    o.worn = false;
    for (Obj &other : g.u.inv)
        if (stacks(other, o)) {
            add_capped(other.quan, o.quan);
            msg(msgc_actionok, "%c - %s.", other.invlet, item_name(other).c_str());
            return;
        }
    o.invlet = free_invlet(g);
    if (!o.invlet) {
        msg(msgc_cancelled, "Your knapsack cannot accommodate any more items.");
        // The object has already left its old place, so it is laid at the player's feet and not
        // lost.
        place_obj(g.lev(), o, g.u.x, g.u.y);
        return;
    }
    g.u.inv.push_back(o);
    msg(msgc_actionok, "%c - %s.", o.invlet, item_name(o).c_str());
}

int inv_weight(Game &g) {
    // Integer division makes a hundred coins weigh 1: 99 weigh nothing and 250 weigh 2.
    int total = g.u.gold / 100;
    for (const Obj &o : g.u.inv)
        total += itemkinds[o.kind].weight * o.quan;
    return total;
}

// Strength and constitution decide how much is carried without trouble.
int carry_capacity(const Game &g) {
    // The starting strength 14 and constitution 12 give 25 * 26 + 50 = 700. The limit of 1000 is
    // reached when the two add up to 38.
    return std::min(1000, 25 * (g.u.st + g.u.co) + 50);
}

// Each further half of the capacity adds a level. With a capacity of 700, a weight of 700 is no
// burden, 701 to 1049 give 1, and 1050 gives 2, since 350 * 2 / 700 + 1 is 2.
int burden_level(Game &g, int extra_weight) {
    int cap = carry_capacity(g), wt = inv_weight(g) + extra_weight;
    if (wt <= cap)
        return BURDEN_NONE;
    return std::min<int>(BURDEN_OVERLOADED, (wt - cap) * 2 / cap + 1);
}

const char *burden_word(int level) {
    static const char *const words[] = {"", "Burdened", "Stressed", "Strained", "Overtaxed", "Overloaded"};
    // The clamp keeps a level outside 0 to 5 from reading past the six words.
    return words[std::clamp(level, 0, 5)];
}

void tell_burden_change(Game &g) {
    // Compares with the level last told, not with the last weight, so changes within one level
    // stay silent and a jump over several levels gives one message.
    int now = burden_level(g);
    if (now == g.u.burden)
        return;
    static const char *const heavier[] = {"",
                                          "Your load slows you down.",
                                          "Your load is heavy; moving is hard work.",
                                          "You strain under your load.",
                                          "You can hardly move under your load.",
                                          "Your load is more than you can move."};
    if (now > g.u.burden)
        msg(msgc_statusbad, "%s", heavier[now]);
    else
        msg(msgc_statusgood, "%s",
            now == BURDEN_NONE ? "You move freely again." : "Your load feels lighter.");
    g.u.burden = now;
}

// Starts at 10 and goes down with each piece worn, so lower is better: armor worth 3 gives 7.
int player_ac(Game &g) {
    int ac = 10;
    for (const Obj &o : g.u.inv)
        if (o.worn && is_armor(o))
            ac -= itemkinds[o.kind].ac;
    return ac;
}

// Uses the first wielded weapon; do_wield sees to it that there is no second. Each call draws from
// the game's generator, so an additional call would shift the random results that follow.
int weapon_damage(Game &g) {
    int bonus = g.u.st >= 17 ? 1 : 0;
    for (const Obj &o : g.u.inv)
        if (o.worn && is_weapon(o))
            return g.rng.rnd(itemkinds[o.kind].damage) + bonus;
    return g.rng.rnd(2) + bonus;
}

void autopickup(Game &g) {
    if (!g.opt_autopickup)
        return;
    // The ids are collected before anything is lifted, because pick_up erases from the vector the
    // objs_at pointers lead into.
    std::vector<int> ids;
    for (Obj *o : objs_at(g.lev(), g.u.x, g.u.y))
        if (wants_autopickup(g, *o))
            ids.push_back(o->id);
    pick_more = true;
    for (size_t i = 0; i < ids.size() && pick_more; i++)
        pick_up(g, ids[i], 0);
}

// Returns true once a pick-up was tried, even if the item then turned out too heavy or was
// declined; an empty square or a cancelled menu gives false.
bool do_pickup(Game &g, const Command &) {
    std::vector<Obj *> here = objs_at(g.lev(), g.u.x, g.u.y);
    if (here.empty()) {
        msg(msgc_cancelled, "There is nothing here to pick up.");
        return false;
    }
    if (here.size() == 1) {
        pick_up(g, here[0]->id, 0);
        return true;
    }
    dv_objlist ol;
    init_objmenulist(&ol);
    for (Obj *o : here)
        fill_objitem(add_objitem(&ol), *o, false);
    std::vector<dv_objresult> chosen;
    int n = ask_objects(&ol, "Pick up what?", PICK_ANY, PLHINT_CONTAINER, chosen);
    if (n <= 0)
        return false;
    // The flag outlives a call, so a 'q' from an earlier pick-up would otherwise stop this one
    // after its first item.
    pick_more = true;
    for (size_t i = 0; i < chosen.size() && pick_more; i++)
        pick_up(g, chosen[i].id, chosen[i].count);
    return true;
}

namespace {

// Drops `count` of a stack (all of it for a count out of range); false when it cannot go.
bool drop_part(Game &g, Obj &o, int count) {
    // Only worn armor is held back. A wielded weapon may be dropped, and place_obj clears its worn
    // flag.
    if (o.worn && is_armor(o)) {
        msg(msgc_cancelled, "You cannot drop something you are wearing.");
        return false;
    }
    // The copy is used from here on, because o refers to an element of the pack and names another
    // item, or none, once that element is erased.
    Obj dropped = o;
    if (count > 0 && count < o.quan) {
        // When a stack is split, the part kept stays as it was, with its id, its letter and, if
        // wielded, its place in the hand.
        o.quan -= count;
        dropped.quan = count;
        dropped.id = g.next_id++;
    } else {
        for (size_t i = 0; i < g.u.inv.size(); i++)
            if (g.u.inv[i].id == dropped.id)
                g.u.inv.erase(g.u.inv.begin() + static_cast<long>(i));
    }
    msg(msgc_actionok, "You drop %s.", item_name(dropped).c_str());
    place_obj(g.lev(), dropped, g.u.x, g.u.y);
    return true;
}

void drop_gold(Game &g, int count) {
    // Of 200 coins, a count of 50 leaves 150, while -1, 0 or 200 and more drop them all. Callers
    // make sure that there is gold.
    int amount = count > 0 && count < g.u.gold ? count : g.u.gold;
    g.u.gold -= amount;
    Obj gold = make_obj(g, kind_gold, amount);
    msg(msgc_actionok, "You drop %s.", item_name(gold).c_str());
    place_obj(g.lev(), gold, g.u.x, g.u.y);
}

// Only tells the player and adds the nutrition. The caller takes one item off the stack
// afterwards, since the name and kind are still read here.
void eat_up(Game &g, Obj &o) {
    msg(msgc_actionok, "This %s is delicious!", item_name(o, false).c_str());
    g.u.nutrition += itemkinds[o.kind].nutrition;
}

// Offers the food lying here, one thing at a time; true when something was eaten.
bool eat_from_floor(Game &g, bool *asked_quit) {
    // The pointers stay good through the questions because nothing is removed until something is
    // eaten, and then the function returns at once.
    for (Obj *o : objs_at(g.lev(), g.u.x, g.u.y)) {
        if (!is_food(*o))
            continue;
        std::string q = "There is " + item_name(*o) + " here; eat it?";
        char answer = ask_yn(q.c_str(), "ynq", 'n');
        // Quitting or escaping is reported apart from declining each item, so do_eat can stay
        // silent. The flag is only ever set here, so the caller must start it at false.
        if (answer == 'q' || answer == '\033') {
            *asked_quit = true;
            return false;
        }
        if (answer != 'y')
            continue;
        eat_up(g, *o);
        // The erase needs a position, so the pile is looked up again by its id. One item is eaten,
        // and the pile goes when none is left.
        int id = o->id;
        Level &lev = g.lev();
        for (size_t i = 0; i < lev.objs.size(); i++)
            if (lev.objs[i].id == id) {
                if (--lev.objs[i].quan <= 0)
                    lev.objs.erase(lev.objs.begin() + static_cast<long>(i));
                break;
            }
        return true;
    }
    return false;
}

} // namespace

bool do_drop(Game &g, const Command &c) {
    // Coins are no pack item: named by '$' (an item action on the gold line), all of them go.
    if ((c.argtype & ARG_OBJECT) && c.invlet == '$' && g.u.gold > 0) {
        // The -1 lies outside the valid counts, which drop_gold reads as all of it.
        drop_gold(g, -1);
        return true;
    }
    Choice choice = choose_item(g, c, "drop", nullptr, NQKF_INVENTORY_ITEM, true);
    return choice.obj && drop_part(g, *choice.obj, choice.count);
}

// Drops several things: first the kinds, then the things of those kinds, each with a count.
bool do_multidrop(Game &g, const Command &) {
    static const struct {
        char sym;
        const char *caption;
    } kinds[] = {{'$', "Coins"}, {')', "Weapons"}, {'[', "Armor"}, {'%', "Comestibles"}};
    auto sym_of = [](const Obj &o) {
        const ItemKind &k = itemkinds[o.kind];
        return k.oclass > 0 && k.oclass < MAXOCLASSES ? def_oc_syms[k.oclass] : '?';
    };
    dv_menulist ml;
    init_menulist(&ml);
    // The class symbol serves both as the entry's id and as its key, so the answers in wanted can
    // be compared directly with sym_of. Classes with nothing carried are not offered.
    for (const auto &k : kinds) {
        bool have = k.sym == '$' ? g.u.gold > 0
                                 : std::any_of(g.u.inv.begin(), g.u.inv.end(),
                                               [&](const Obj &o) { return sym_of(o) == k.sym; });
        if (have)
            add_menu_item(&ml, k.sym, k.caption, k.sym, 0);
    }
    if (ml.icount == 0) {
        // The empty list is not handed to ask_menu on this path, so it is released here.
        dealloc_menulist(&ml);
        msg(msgc_cancelled, "You have nothing to drop.");
        return false;
    }
    std::vector<int> wanted;
    if (ask_menu(&ml, "Drop what type of items?", PICK_ANY, PLHINT_INVENTORY, wanted) <= 0)
        return false;
    auto wanted_sym = [&](char sym) { return std::find(wanted.begin(), wanted.end(), sym) != wanted.end(); };
    dv_objlist ol;
    init_objmenulist(&ol);
    if (wanted_sym('$'))
        add_gold_item(g, &ol);
    for (const Obj &o : g.u.inv)
        if (wanted_sym(sym_of(o)))
            fill_objitem(add_objitem(&ol), o, true);
    std::vector<dv_objresult> chosen;
    if (ask_objects(&ol, "What would you like to drop?", PICK_ANY, PLHINT_INVENTORY, chosen) <= 0)
        return false;
    bool dropped = false;
    for (const dv_objresult &r : chosen) {
        // Id 0 marks the entry made by add_gold_item.
        if (r.id == 0 && g.u.gold > 0) {
            drop_gold(g, r.count);
            dropped = true;
            continue;
        }
        for (Obj &o : g.u.inv)
            if (o.id == r.id) {
                // drop_part stands on the left of the || so that it runs even when something was
                // dropped before. The break after it is needed because the drop may have erased
                // from the vector being walked.
                dropped = drop_part(g, o, r.count) || dropped;
                break;
            }
    }
    return dropped;
}

bool do_wield(Game &g, const Command &c) {
    Choice choice = choose_item(g, c, "wield", is_weapon, NQKF_INVENTORY_ITEM_NULLABLE);
    if (choice.nothing) {
        // Must be read before the flags are cleared; it picks the message and makes the result
        // true only if a weapon was really put away.
        bool armed =
            std::any_of(g.u.inv.begin(), g.u.inv.end(), [](const Obj &o) { return o.worn && is_weapon(o); });
        for (Obj &other : g.u.inv)
            if (is_weapon(other))
                other.worn = false;
        msg(msgc_actionok, armed ? "You are empty handed." : "You are already empty handed.");
        return armed;
    }
    Obj *o = choice.obj;
    if (!o)
        return false;
    // Needed although the menu offers weapons only, because a letter given directly is not
    // filtered.
    if (!is_weapon(*o)) {
        msg(msgc_cancelled, "That is not a weapon.");
        return false;
    }
    if (o->worn) {
        msg(msgc_cancelled, "You are already wielding that!");
        return false;
    }
    // The old weapon is put away first, so at most one is wielded. Worn armor uses the same flag
    // and must be left alone, hence the is_weapon test.
    for (Obj &other : g.u.inv)
        if (is_weapon(other))
            other.worn = false;
    o->worn = true;
    msg(msgc_actionok, "%c - %s.", o->invlet, inv_caption(*o, true).c_str());
    return true;
}

// Gives an item another inventory letter; an item that had that letter takes the old one.
bool do_adjust(Game &g, const Command &c) {
    Obj *o = choose_item(g, c, "adjust", nullptr).obj;
    if (!o)
        return false;
    int key = ask_key("Adjust letter to what [a-zA-Z]?", NQKF_LETTER_REASSIGNMENT, nullptr);
    if (key > 127 || !std::isalpha(key)) {
        msg(msgc_cancelled, "Never mind.");
        return false;
    }
    char letter = static_cast<char>(key);
    if (letter == o->invlet) {
        msg(msgc_cancelled, "That is its letter already.");
        return false;
    }
    // The other item must take the old letter before o loses it. Moving a to c when c is in use
    // leaves that item under a, so no two items ever share a letter.
    if (Obj *other = inv_letter(g, letter)) {
        other->invlet = o->invlet;
        msg(msgc_actionok, "%c - %s.", other->invlet, item_name(*other).c_str());
    }
    o->invlet = letter;
    msg(msgc_actionok, "%c - %s.", o->invlet, item_name(*o).c_str());
    return false;
}

bool do_wear(Game &g, const Command &c) {
    Obj *o = choose_item(g, c, "wear", is_armor).obj;
    if (!o)
        return false;
    if (!is_armor(*o)) {
        msg(msgc_cancelled, "You can't wear that!");
        return false;
    }
    // One piece of armor at a time, whatever its kind. A wielded weapon also has the flag set but
    // does not count.
    for (const Obj &other : g.u.inv)
        if (other.worn && is_armor(other)) {
            msg(msgc_cancelled, "You are already wearing some armor.");
            return false;
        }
    // The flag is set before tell_armor_class, because player_ac counts worn pieces.
    o->worn = true;
    msg(msgc_actionok, "You are now wearing %s.", item_name(*o).c_str());
    tell_armor_class(g);
    return true;
}

bool do_takeoff(Game &g, const Command &c) {
    // The filter narrows the prompt and the '?' menu to armor being worn; the check further down
    // covers letters that got round it.
    Obj *o = choose_item(g, c, "take off", [](const Obj &x) { return x.worn && is_armor(x); }).obj;
    if (!o)
        return false;
    if (!o->worn || !is_armor(*o)) {
        msg(msgc_cancelled, "You are not wearing that.");
        return false;
    }
    o->worn = false;
    msg(msgc_actionok, "You were wearing %s.", item_name(*o).c_str());
    tell_armor_class(g);
    return true;
}

// Food on the floor is offered through the inventory-or-floor question (',' for the floor).
bool do_eat(Game &g, const Command &c) {
    // Decides which question is asked: ',' is offered only with food on this square, and then the
    // question comes even if no food is carried.
    bool food_here = false;
    for (Obj *o : objs_at(g.lev(), g.u.x, g.u.y))
        food_here = food_here || is_food(*o);
    Choice choice =
        choose_item(g, c, "eat", is_food, food_here ? NQKF_INVENTORY_OR_FLOOR : NQKF_INVENTORY_ITEM);
    if (choice.floor) {
        bool quit = false;
        if (eat_from_floor(g, &quit))
            return true;
        if (!quit)
            msg(msgc_cancelled, "You don't want to eat any of that.");
        return false;
    }
    Obj *o = choice.obj;
    if (!o)
        return false;
    if (!is_food(*o)) {
        msg(msgc_cancelled, "You cannot eat that!");
        return false;
    }
    eat_up(g, *o);
    if (--o->quan <= 0) {
        // The id is taken before the erase, after which o no longer refers to the eaten item.
        int id = o->id;
        for (size_t i = 0; i < g.u.inv.size(); i++)
            if (g.u.inv[i].id == id)
                g.u.inv.erase(g.u.inv.begin() + static_cast<long>(i));
    }
    return true;
}

void show_inventory(Game &g) {
    dv_objlist ol;
    init_objmenulist(&ol);
    add_gold_item(g, &ol);
    for (const Obj &o : g.u.inv)
        fill_objitem(add_objitem(&ol), o, true);
    if (ol.icount == 0) {
        dealloc_objmenulist(&ol);
        msg(msgc_info, "You are not carrying anything.");
        return;
    }
    std::vector<dv_objresult> unused;
    ask_objects(&ol, "Inventory:", PICK_NONE, PLHINT_INVENTORY, unused);
}

// Hands the client the pack with the gold and then the things on this square, told apart by the
// last argument, 1 or 0. Empty lists are passed on as well.
void list_items(Game &g) {
    dv_objlist inv;
    init_objmenulist(&inv);
    add_gold_item(g, &inv);
    for (const Obj &o : g.u.inv)
        fill_objitem(add_objitem(&inv), o, true);
    S.procs->win_list_items(&inv, 1);
    dv_objlist floor;
    init_objmenulist(&floor);
    for (Obj *o : objs_at(g.lev(), g.u.x, g.u.y))
        fill_objitem(add_objitem(&floor), *o, false);
    S.procs->win_list_items(&floor, 0);
}

void gain_xp(Game &g, int amount) {
    g.u.xp += amount;
    // The next level needs 20 experience at level 1, then 40, 80 and so on, doubling up to level
    // 14. One large gain can pass several: 90 points take a level 1 player to level 4, as the next
    // step needs 160.
    while (g.u.level < 14 && g.u.xp >= 20 * (1 << (g.u.level - 1))) {
        g.u.level++;
        int gain = g.rng.rnd(8);
        // The maximum and the current hit points rise by the same roll, so existing wounds stay as
        // large as they were.
        g.u.hpmax += gain;
        g.u.hp += gain;
        g.u.enmax += 1;
        msg(msgc_intrgain_level, "Welcome to experience level %d.", g.u.level);
        note_event(g, "You reached experience level %d on turn %ld.", g.u.level, g.moves);
    }
}

void lose_hp(Game &g, int dmg, const std::string &killer) {
    // Kept so that the warning comes only on crossing the threshold. With 40 maximum and a warning
    // at 15 percent the line is 6: going from 7 to 5 warns, from 5 to 4 does not.
    int before = g.u.hp;
    g.u.hp -= dmg;
    if (g.u.hp <= 0) {
        g.u.hp = 0;
        // Must be set before done, which fills in a cause for the other endings but leaves this
        // one to the caller.
        g.killer = killer;
        done(g, END_DIED);
    } else if (g.u.hp * 100 < g.u.hpmax * g.opt_hp_warning && before * 100 >= g.u.hpmax * g.opt_hp_warning) {
        msg(msgc_fatalavoid, "You feel your life force draining away. Your hit points are low!");
    }
}

void done(Game &g, EndHow how) {
    // The first ending stands; a later call changes neither the cause nor the score.
    if (g.over)
        return;
    g.over = true;
    g.end_how = how;
    g.occ = Occupation::None;
    if (how == END_STARVED)
        g.killer = "died of starvation";
    else if (how == END_QUIT)
        g.killer = "quit";
    else if (how == END_ESCAPED)
        g.killer = "escaped the dungeon";
    if (how == END_DIED || how == END_STARVED)
        msg(msgc_fatal, "You die...");
    // The state of the game is final by now, so a silent run ends correctly while nothing is
    // written or shown.
    if (S.silent)
        return;
    // nothing shows the end before it is kept: a game whose end could not be kept is not over
    // on the disk, and loading it again ends it there, with its score
    bool kept = keep_end_of_game(g);
    // A replay goes on to the closing screens even without a kept end, but the score and the dump
    // are written only for one that was kept.
    if (!kept && !S.replaying)
        return;
    if (kept) {
        write_score(g);
        write_dump(g);
    }
    present();
    dv_menulist ml;
    init_menulist(&ml);
    char line[BUFSZ];
    std::snprintf(line, sizeof line, "Goodbye %s the %s...", g.u.name, rank_title(g.u.role, g.u.level));
    add_menu_txt(&ml, line, MI_TEXT);
    add_menu_txt(&ml, "", MI_TEXT);
    std::snprintf(line, sizeof line, "You %s on dungeon level %d with %s.",
                  how == END_ESCAPED ? "left the dungeon"
                  : how == END_QUIT  ? "quit"
                                     : "died",
                  g.u.z, plural(g.u.gold, "gold piece", "gold pieces").c_str());
    add_menu_txt(&ml, line, MI_TEXT);
    std::snprintf(line, sizeof line, "You reached experience level %d in %s.", g.u.level,
                  plural(g.moves, "move", "moves").c_str());
    add_menu_txt(&ml, line, MI_TEXT);
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    bool stone = how == END_DIED || how == END_STARVED;
    // The farewell is presented and paused on before the summary window opens. The other endings
    // go straight to it.
    if (how == END_ESCAPED) {
        msg(msgc_outrogood, "You climb out of the dungeon into the daylight.");
        present();
        S.procs->win_pause(P_MESSAGE);
    }
    // The tombstone is for deaths, including starvation. tm_year counts from 1900, so that is
    // added back to give the calendar year.
    S.procs->win_outrip(&ml, stone, g.u.name, g.u.gold, g.killer.c_str(), how, parts.tm_year + 1900);
}

} // namespace dv
