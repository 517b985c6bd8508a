// The monsters, items and characters of this game, tied to the catalogue by name.
#include "catalogue.h"
#include "engine.h"

#include <algorithm>
#include <cstring>

namespace dv {

// Holds the tables of monsters, items and roles, and turns their entries into the text the player
// reads. The tables name things by string; init_content looks each name up in the catalogue once
// and stores the number found, or -1. The class checks skip entries left at -1. The role table is
// also flattened into roles_info, which dv_get_roles fills on first use and the two character
// selection prompts read. Monsters and objects refer to table rows by position, so the order of
// rows matters.
std::vector<MonKind> monkinds = {
    // name, depth, level, ac, damage dice, speed, attack
    {"newt", 1, 0, 8, 1, 3, 6, AT_BITE, -1},         {"jackal", 1, 0, 7, 1, 2, 12, AT_BITE, -1},
    {"sewer rat", 1, 0, 7, 1, 3, 12, AT_BITE, -1},   {"grid bug", 1, 0, 9, 1, 1, 12, AT_TOUCH, -1},
    {"kobold", 2, 1, 7, 1, 4, 6, AT_WEAPON, -1},     {"goblin", 2, 1, 7, 1, 6, 6, AT_WEAPON, -1},
    {"giant rat", 2, 1, 7, 1, 3, 10, AT_CLAW, -1},   {"hill orc", 3, 2, 6, 1, 6, 9, AT_WEAPON, -1},
    {"gnome lord", 3, 2, 7, 1, 8, 8, AT_WEAPON, -1}, {"giant ant", 4, 3, 3, 1, 4, 18, AT_STING, -1},
    {"dingo", 4, 3, 7, 1, 6, 16, AT_BITE, -1},       {"dwarf", 5, 4, 4, 1, 8, 6, AT_WEAPON, -1},
    {"little dog", 0, 2, 6, 1, 6, 18, AT_BITE, -1},
};

// The last two columns are placeholders until init_content fills them. A nonzero ac does more than
// protect: item_name takes it as the sign of armour and counts the item in suits.
std::vector<ItemKind> itemkinds = {
    // name, prob, weight, damage, ac, nutrition
    {"gold piece", 0, 0, 0, 0, 0, -1, 0},      {"corpse", 0, 50, 0, 0, 100, -1, 0},
    {"dagger", 10, 10, 4, 0, 0, -1, 0},        {"short sword", 8, 30, 6, 0, 0, -1, 0},
    {"long sword", 4, 40, 8, 0, 0, -1, 0},     {"mace", 6, 30, 7, 0, 0, -1, 0},
    {"leather armor", 8, 150, 0, 2, 0, -1, 0}, {"ring mail", 4, 250, 0, 3, 0, -1, 0},
    {"food ration", 8, 20, 0, 0, 800, -1, 0},  {"apple", 10, 2, 0, 0, 50, -1, 0},
    {"carrot", 6, 2, 0, 0, 50, -1, 0},
};

// Positions in itemkinds, so the gold and corpse rows must stay first and in this order.
int kind_gold = 0, kind_corpse = 1;

namespace {

struct RoleDef {
    // A null female name means the male one serves both genders.
    const char *male, *female;
    const char *ranks[3];
    const char *monster; // the catalogue's player monster the hero is drawn as
};

const RoleDef roles[] = {
    {"Sellsword", nullptr, {"Recruit", "Blade", "Captain"}, "barbarian"},
    {"Hedge Mage", "Hedge Witch", {"Dabbler", "Adept", "Magus"}, "wizard"},
    {"Scout", nullptr, {"Tracker", "Pathfinder", "Ranger"}, "ranger"},
    {"Tinker", nullptr, {"Mender", "Artisan", "Master Tinker"}, "archeologist"},
    {"Shieldmaiden", nullptr, {"Shieldbearer", "Wallguard", "Warden"}, "valkyrie"},
};
const char *const race_names[] = {"human", "elf", "dwarf", "gnome"};
const char *const gender_names[] = {"male", "female"};
const char *const align_names[] = {"lawful", "neutral", "chaotic"};
// These must match the lengths of the tables above: build_roles and rank_title index by them, so a
// count larger than its table would read past the end.
constexpr int NROLES = 5, NRACES = 4, NGENDERS = 2, NALIGNS = 3;

const char *role_m[NROLES], *role_f[NROLES];
dv_bool role_matrix[NROLES * NRACES * NGENDERS * NALIGNS];
dv_roles_info roles_info;

// The numbers are positions in roles, race_names, gender_names and align_names; reordering any of
// those changes what these rules forbid.
bool allowed(int role, int race, int gend, int align) {
    if (race == 1 && align == 0) // elves are never lawful
        return false;
    if (race == 2 && role == 1) // dwarves do not study magic
        return false;
    if (role == 2 && align == 0) // scouts answer to no law
        return false;
    if (role == 3 && race != 0 && race != 3) // tinkering is a human and gnomish craft
        return false;
    // Leaves role 4 to female characters who are lawful or neutral.
    if (role == 4 && (gend != 1 || align == 2))
        return false;
    return true;
}

void build_roles() {
    for (int r = 0; r < NROLES; r++) {
        role_m[r] = roles[r].male;
        role_f[r] = roles[r].female;
    }
    // Alignment varies fastest and role slowest, and readers of the matrix must use the same
    // formula. Role 1, race 3, gender 1, alignment 2 lands at ((1*4+3)*2+1)*3+2 = 47 of 120 cells.
    for (int r = 0; r < NROLES; r++)
        for (int ra = 0; ra < NRACES; ra++)
            for (int g = 0; g < NGENDERS; g++)
                for (int a = 0; a < NALIGNS; a++)
                    role_matrix[((r * NRACES + ra) * NGENDERS + g) * NALIGNS + a] = allowed(r, ra, g, a);
    // The casts only fit the field types. The name arrays are const, so nobody may write through
    // these pointers.
    roles_info = {NROLES,
                  NRACES,
                  NGENDERS,
                  NALIGNS,
                  role_m,
                  role_f,
                  const_cast<const char **>(race_names),
                  const_cast<const char **>(gender_names),
                  const_cast<const char **>(align_names),
                  role_matrix};
}

// The match is exact, including case, and the first one wins. Entries without a name are passed
// over because strcmp must not be given null.
int find_monster(const char *name) {
    for (int i = 0; i < NUMMONS; i++)
        if (mons[i].mname && !std::strcmp(mons[i].mname, name))
            return i;
    return -1;
}

int find_object(const char *name) {
    for (int i = 0; i < NUM_OBJECTS; i++)
        if (obj_descr[i].oc_name && !std::strcmp(obj_descr[i].oc_name, name))
            return i;
    return -1;
}

// Goes by the first letter alone and knows only lower-case vowels, which suits the lower-case
// names in the tables.
const char *an(const char *word) {
    return std::strchr("aeiou", word[0]) ? "an" : "a";
}

} // namespace

void init_content() {
    static bool done = false;
    if (done)
        return;
    done = true;
    build_roles();
    for (auto &m : monkinds)
        m.mnum = find_monster(m.name);
    for (auto &k : itemkinds) {
        // otyp has to be set before oclass, which is read through it; a missing item gets class 0
        // instead of indexing the catalogue with -1.
        k.otyp = find_object(k.name);
        k.oclass = k.otyp >= 0 ? const_objects[k.otyp].oc_class : 0;
    }
}

bool class_in_game(int oclass) {
    // Coins count even if the gold row found no catalogue entry.
    if (oclass == COIN_CLASS)
        return true;
    return std::any_of(itemkinds.begin(), itemkinds.end(),
                       [oclass](const ItemKind &k) { return k.otyp >= 0 && k.oclass == oclass; });
}

const char *attack_verb(AttackKind how) {
    // Indexed directly by AttackKind, so the verbs must keep that enum's order, and a new kind
    // needs a verb here.
    static const char *const verbs[] = {"hits", "claws", "bites", "stings", "butts", "kicks", "touches"};
    return verbs[how];
}

bool monster_class_in_game(int mclass) {
    return std::any_of(monkinds.begin(), monkinds.end(),
                       [mclass](const MonKind &k) { return k.mnum >= 0 && mons[k.mnum].mlet == mclass; });
}

// Returns a position in monkinds, the number Mon::kind and Obj::corpsenm hold, not the catalogue
// number in mnum.
int monkind_named(const char *name) {
    for (size_t i = 0; i < monkinds.size(); i++)
        if (!std::strcmp(monkinds[i].name, name))
            return static_cast<int>(i);
    return -1;
}

int itemkind_named(const char *name) {
    for (size_t i = 0; i < itemkinds.size(); i++)
        if (!std::strcmp(itemkinds[i].name, name))
            return static_cast<int>(i);
    return -1;
}

std::string item_name(const Obj &o, bool with_count) {
    const ItemKind &k = itemkinds[o.kind];
    std::string base = k.name;
    // Replacing the base name here lets the article and plural below follow the monster: "a newt
    // corpse", "3 newt corpses". A corpse with a negative corpsenm stays plain "corpse".
    if (o.kind == kind_corpse && o.corpsenm >= 0)
        base = std::string(monkinds[o.corpsenm].name) + " corpse";
    // Gold is settled before with_count is looked at, so its amount is shown either way.
    if (o.kind == kind_gold)
        return std::to_string(o.quan) + (o.quan == 1 ? " gold piece" : " gold pieces");
    if (!with_count)
        return base;
    // armour is counted in suits: "a suit of ring mail", never "a ring mail"
    bool suit = itemkinds[o.kind].ac > 0;
    if (o.quan > 1)
        return std::to_string(o.quan) + (suit ? " suits of " + base : " " + base + "s");
    if (suit)
        return "a suit of " + base;
    return std::string(an(base.c_str())) + " " + base;
}

std::string plural(long n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char *mon_kind_name(const Mon &m) {
    return monkinds[m.kind].name;
}

std::string mon_a_name(const Mon &m) {
    return std::string(an(mon_kind_name(m))) + " " + mon_kind_name(m);
}

std::string mon_name(const Mon &m) {
    return std::string("the ") + mon_kind_name(m);
}

const char *rank_title(int role, int level) {
    if (role < 0 || role >= NROLES)
        return "";
    // Levels up to 3 give the first rank, 4 to 7 the second, 8 and above the third; a level 7
    // Scout is a "Pathfinder".
    int step = level < 4 ? 0 : level < 8 ? 1 : 2;
    return roles[role].ranks[step];
}

// Asked for every map and status shown, so looked up in the catalogue once.
int role_monnum(int role) {
    static const std::vector<int> numbers = [] {
        // Filled in the order of roles, so the role number is the index. A monster the catalogue
        // lacks becomes 0 rather than -1, keeping the result usable as an index. The lookup reads
        // the catalogue directly and does not depend on init_content.
        std::vector<int> n;
        for (const RoleDef &r : roles)
            n.push_back(std::max(0, find_monster(r.monster)));
        return n;
    }();
    return role >= 0 && role < NROLES ? numbers[static_cast<size_t>(role)] : 0;
}

} // namespace dv

using namespace dv;

const dv_roles_info *dv_get_roles() {
    // Makes the call safe to come first, before anything else has filled roles_info.
    init_content();
    return &roles_info;
}

namespace {

// Appends the choices made so far as alignment, gender, race, role; a value out of range, such as
// -1, counts as not chosen and adds nothing. Role 1, race 0, gender 1 with no alignment gives
// "female human Hedge Witch".
void describe_choice(std::string &out, const dv_roles_info *ri, int role, int race, int gend, int align) {
    auto add = [&](const char *word) {
        if (!out.empty())
            out += " ";
        out += word;
    };
    if (align >= 0 && align < ri->num_aligns)
        add(ri->alignnames[align]);
    if (gend >= 0 && gend < ri->num_genders)
        add(ri->gendnames[gend]);
    if (race >= 0 && race < ri->num_races)
        add(ri->racenames[race]);
    if (role >= 0 && role < ri->num_roles)
        add(gend == 1 && ri->rolenames_f[role] ? ri->rolenames_f[role] : ri->rolenames_m[role]);
}

void copy_out(char *buf, int size, const std::string &text) {
    if (!buf || size <= 0)
        return;
    // strncpy writes no terminator when the text fills the space, hence the explicit one below.
    // Longer text is cut to size - 1 bytes.
    std::strncpy(buf, text.c_str(), static_cast<size_t>(size - 1));
    buf[size - 1] = '\0';
}

} // namespace

void dv_build_plselection_prompt(char *buf, int size, int role, int race, int gend, int align) {
    const dv_roles_info *ri = dv_get_roles();
    std::string chosen;
    describe_choice(chosen, ri, role, race, gend, align);
    std::string text = "Shall I pick ";
    text += chosen.empty() ? "a character" : "the rest of your " + chosen;
    text += " for you?";
    copy_out(buf, size, text);
}

void dv_root_plselection_prompt(char *buf, int size, int role, int race, int gend, int align) {
    const dv_roles_info *ri = dv_get_roles();
    std::string chosen;
    describe_choice(chosen, ri, role, race, gend, align);
    // Without a role the words lack a noun, so one is added: "neutral elf character", but "neutral
    // elf Scout".
    copy_out(buf, size, chosen.empty() ? "character" : chosen + (role < 0 ? " character" : ""));
}
