// The engine's options: those that make a new game, those fixed at birth and those that change
// during play.
#include "catalogue.h"
#include "common_options.h"
#include "engine.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace dv {

namespace {

// Each array holds two extra entries ahead of the names, so there is room for 6 roles, 4 races, 2
// genders and 3 alignments. They are static because the option descriptions keep pointers to them.
dv_listitem role_choices[8], race_choices[6], gender_choices[4], align_choices[5];
dv_listitem mode_choices[] = {
    {MODE_NORMAL, "normal"}, {MODE_EXPLORE, "explore"}, {MODE_WIZARD, "debug"}, {MODE_SETSEED, "set seed"}};
// Slot 0 goes to the "any class" entry and the loop that fills the rest starts at class 1, so
// MAXOCLASSES entries are enough.
dv_listitem pickup_classes[MAXOCLASSES];

// Must equal the number of options build_defaults adds; the extra slot in defaults is for the end
// marker.
constexpr int NOPTIONS = 14;
dv_option_desc defaults[NOPTIONS + 1];
bool defaults_ready = false;

// Ids and positions differ by two: the first name has id 0 but sits at index 2. The negative ids
// leave the choice open, and dv_create_game then picks among the allowed combinations. The result
// is the number of entries written.
int fill_choices(dv_listitem *out, int n, const char *const *names) {
    out[0] = {-1, "ask"};
    out[1] = {-2, "random"};
    for (int i = 0; i < n; i++)
        out[i + 2] = {i, names[i]};
    return n + 2;
}

// Zeroing the whole description leaves pointers null and numbers 0 unless the caller fills them
// in. The texts are kept by pointer, so they must outlive the description; here they are literals.
dv_option_desc option(const char *name, const char *group, const char *help, dv_optbirth birth,
                      dv_opttype type) {
    dv_option_desc o;
    std::memset(&o, 0, sizeof o);
    o.name = name;
    o.group = group;
    o.helptxt = help;
    o.birth_option = birth;
    o.type = type;
    return o;
}

// Fills the shared table on the first call and returns at once afterwards. Functions that read
// defaults call this first, as the table is empty until then.
void build_defaults() {
    if (defaults_ready)
        return;
    defaults_ready = true;
    const dv_roles_info *ri = dv_get_roles();
    int nroles = fill_choices(role_choices, ri->num_roles, ri->rolenames_m);
    int nraces = fill_choices(race_choices, ri->num_races, ri->racenames);
    int ngenders = fill_choices(gender_choices, ri->num_genders, ri->gendnames);
    int naligns = fill_choices(align_choices, ri->num_aligns, ri->alignnames);
    int nclasses = 0;
    pickup_classes[nclasses++] = {'a', "any class"};
    for (int c = 1; c < MAXOCLASSES; c++)
        if (class_in_game(c))
            pickup_classes[nclasses++] = {def_oc_syms[c], oc_class_names[c]};

    int i = 0;
    // Captures i by reference, so each call takes the next slot and the order of calls is the
    // order of the list.
    auto enum_opt = [&](const char *name, const char *help, dv_listitem *choices, int n, int value) {
        dv_option_desc o = option(name, "Character", help, dv_birth_creation, OPTTYPE_ENUM);
        o.e.choices = choices;
        o.e.numchoices = n;
        o.value.e = value;
        defaults[i++] = o;
    };
    dv_option_desc o =
        option("seed", "Game", "a text that fixes how the game unfolds", dv_birth_creation, OPTTYPE_STRING);
    o.s.maxlen = 32;
    defaults[i++] = o;
    // Assigning a fresh description clears the limits and value of the previous option, so nothing
    // carries over when o is reused.
    o = option("polyinit", "Game", "the monster form to start in (-1 for none)", dv_birth_creation,
               OPTTYPE_INT);
    o.i.min = -1;
    o.i.max = 382;
    o.value.i = -1;
    defaults[i++] = o;
    enum_opt("role", "your starting role", role_choices, nroles, -1);
    enum_opt("race", "your starting race", race_choices, nraces, -1);
    enum_opt("align", "your starting alignment", align_choices, naligns, -1);
    enum_opt("gender", "your starting gender", gender_choices, ngenders, -1);
    o = option("name", "Character", "your character's name", dv_birth_creation, OPTTYPE_STRING);
    // Leaves room for the terminating zero in the hero's name, and matches the length
    // dv_create_game accepts.
    o.s.maxlen = PL_NSIZ - 1;
    defaults[i++] = o;
    o = option("mode", "Game", "normal, explore, debug or set-seed play", dv_birth_creation, OPTTYPE_ENUM);
    o.e.choices = mode_choices;
    // Must match the number of entries in mode_choices.
    o.e.numchoices = 4;
    o.value.e = MODE_NORMAL;
    defaults[i++] = o;
    o = option("hunger", "Rules", "whether you need to eat", dv_birth_lasting, OPTTYPE_BOOL);
    o.value.b = 1;
    defaults[i++] = o;
    o = option("pet", "Rules", "start the game with a pet dog", dv_birth_lasting, OPTTYPE_BOOL);
    o.value.b = 1;
    defaults[i++] = o;
    o = option("autopickup", "Items", "pick up things you walk onto", dv_birth_ingame, OPTTYPE_BOOL);
    o.value.b = 1;
    defaults[i++] = o;
    o = option("autopickup_rules", "Items", "which things autopickup takes", dv_birth_ingame,
               OPTTYPE_AUTOPICKUP_RULES);
    o.a.classes = pickup_classes;
    o.a.numclasses = nclasses;
    defaults[i++] = o;
    o = option("verbose", "Messages", "describe the objects you walk onto", dv_birth_ingame, OPTTYPE_BOOL);
    o.value.b = 1;
    defaults[i++] = o;
    o = option("hp_warning", "Messages", "warn when hit points fall below this percentage", dv_birth_ingame,
               OPTTYPE_INT);
    o.i.min = 0;
    o.i.max = 100;
    o.value.i = 15;
    defaults[i++] = o;
    // The null name ends the list; loops over options stop there.
    defaults[i] = option(nullptr, nullptr, nullptr, dv_birth_ingame, OPTTYPE_BOOL);
}

// Overwrites a cloned default with the game's current value, matched by name. Options without a
// branch, such as seed and polyinit, keep their default.
void set_game_value(dv_option_desc &o, const Game &g) {
    std::string n = o.name;
    if (n == "hunger")
        o.value.b = g.opt_hunger;
    else if (n == "pet")
        o.value.b = g.opt_pet;
    else if (n == "autopickup")
        o.value.b = g.opt_autopickup;
    else if (n == "verbose")
        o.value.b = g.opt_verbose;
    else if (n == "hp_warning")
        o.value.i = g.opt_hp_warning;
    else if (n == "autopickup_rules") {
        // The list owns its values, so the cloned rules are freed and replaced by a separate copy.
        // Sharing the game's rules would have them freed along with the list.
        dvlib_free_autopickup_rules(o.value.ar);
        o.value.ar = dvlib_copy_autopickup_rules(g.opt_rules);
    } else if (n == "mode")
        o.value.e = g.mode;
    else if (n == "role")
        o.value.e = g.u.role;
    else if (n == "race")
        o.value.e = g.u.race;
    else if (n == "gender")
        o.value.e = g.u.gend;
    else if (n == "align")
        o.value.e = g.u.align;
    else if (n == "name") {
        std::free(o.value.s);
        o.value.s = strdup(g.u.name);
    }
}

} // namespace

// The list belongs to the caller, who releases it with dvlib_free_optlist. With a null game it
// holds the plain defaults.
dv_option_desc *make_option_list(const Game *g) {
    build_defaults();
    dv_option_desc *list = dvlib_clone_optlist(defaults);
    if (g)
        for (dv_option_desc *o = list; o->name; o++)
            set_game_value(*o, *g);
    return list;
}

// Checks the value against the table before touching the game, so a refusal changes nothing.
// Options fixed at birth are accepted here because creation and restoring need them;
// set_option_in_play is what refuses them later.
bool apply_option(Game &g, const char *name, dv_optvalue value) {
    build_defaults();
    dv_option_desc *o = dvlib_find_option(defaults, name);
    if (!o || o->birth_option == dv_birth_creation || !dvlib_option_value_ok(o, value))
        return false;
    std::string n = name;
    if (n == "hunger")
        g.opt_hunger = value.b;
    else if (n == "pet")
        g.opt_pet = value.b;
    else if (n == "autopickup")
        g.opt_autopickup = value.b;
    else if (n == "verbose")
        g.opt_verbose = value.b;
    else if (n == "hp_warning")
        g.opt_hp_warning = value.i;
    else if (n == "autopickup_rules") {
        // The game keeps its own copy and the caller still owns value.ar. As the old rules are
        // freed first, value.ar must not be g.opt_rules itself.
        dvlib_free_autopickup_rules(g.opt_rules);
        g.opt_rules = dvlib_copy_autopickup_rules(value.ar);
    }
    return true;
}

// Takes the caller's list, in which names may be unknown or types differ. Refused entries are
// skipped without an error and leave the game's value as it was; a null list does nothing.
void apply_creation_options(Game &g, const dv_option_desc *options) {
    build_defaults();
    for (const dv_option_desc *o = options; o && o->name; o++)
        if (o->birth_option != dv_birth_creation)
            if (dv_option_desc *known = dvlib_find_option(defaults, o->name); known && known->type == o->type)
                apply_option(g, o->name, o->value);
}

// Writes one "name=value" line for each option that is not a creation option, in table order. This
// text becomes the first record of a new log, and restoring reads it back through text_to_options.
std::string options_to_text(const Game &g) {
    dv_option_desc *list = make_option_list(&g);
    std::string out;
    for (dv_option_desc *o = list; o->name; o++) {
        if (o->birth_option == dv_birth_creation)
            continue;
        char *text = dvlib_optvalue_to_string(o);
        out += std::string(o->name) + "=" + (text ? text : "") + "\n";
        std::free(text);
    }
    dvlib_free_optlist(list);
    return out;
}

// Stops at the first line that has no '=', names an unknown option or carries a refused value.
// Lines before it stay applied, so a caller that gets false should not rely on the game's options.
// Empty text succeeds.
bool text_to_options(Game &g, const std::string &text) {
    build_defaults();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            return false;
        // Splits at the first '=', so the value may contain more of them.
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        dv_option_desc *o = dvlib_find_option(defaults, name.c_str());
        if (!o)
            return false;
        dv_optvalue v = dvlib_string_to_optvalue(o, value.c_str());
        bool ok = apply_option(g, name.c_str(), v);
        // apply_option made its own copy of the rules, so the parsed ones are released whether or
        // not it succeeded.
        if (o->type == OPTTYPE_AUTOPICKUP_RULES)
            dvlib_free_autopickup_rules(v.ar);
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// The options a caller sets before creating a game.
dv_option_desc *newgame_options = nullptr;

// Built on first use and kept between calls, so choices made before a game add up until
// free_newgame_options drops them.
dv_option_desc *the_newgame_options() {
    if (!newgame_options)
        newgame_options = make_option_list(nullptr);
    return newgame_options;
}

// The option as its log record tells it: "name=value".
std::string option_line(Game &g, const char *name) {
    // Reads the value back from the game instead of taking the caller's, so the line tells what
    // was really stored. An unknown name gives an empty line, which record_option ignores.
    dv_option_desc *list = make_option_list(&g);
    dv_option_desc *o = dvlib_find_option(list, name);
    char *text = o ? dvlib_optvalue_to_string(o) : nullptr;
    std::string line = text ? std::string(name) + "=" + text : "";
    std::free(text);
    dvlib_free_optlist(list);
    return line;
}

// The value goes into the game, out as text, back in from that text, and then into the log.
// Swapping the last two steps would still log the same line, but leaving out the reading back
// could let the running game differ from a restored one.
bool set_option_in_play(Game &g, const char *name, dv_optvalue value) {
    build_defaults();
    dv_option_desc *known = dvlib_find_option(defaults, name);
    if (!known || known->birth_option != dv_birth_ingame || !apply_option(g, name, value))
        return false;
    // the game goes on with the value its log gives back (a pattern's quote or ';', for one, does not
    // survive the text), so that restoring the log replays the same game
    std::string line = option_line(g, name);
    text_to_options(g, line);
    // Writes to the log just when this session is the one keeping it; in a replay or a watched
    // game the change stays in memory.
    record_option(g, line);
    return true;
}

// With no game running, options of every birth kind may be set, including role and seed. The value
// is checked first, so a refusal leaves the list as it was.
bool set_newgame_option(const char *name, dv_optvalue value) {
    dv_option_desc *o = dvlib_find_option(the_newgame_options(), name);
    if (!o || !dvlib_option_value_ok(o, value))
        return false;
    dvlib_copy_option_value(o, value);
    return true;
}

} // namespace

void free_newgame_options() {
    dvlib_free_optlist(newgame_options);
    // Makes the next use build a new list from the defaults instead of reaching into freed memory.
    newgame_options = nullptr;
}

} // namespace dv

using namespace dv;

// Each call returns a separate list, so editing it changes neither the game nor the stored
// choices; dv_set_option does that.
dv_option_desc *dv_get_options() {
    if (S.game)
        return make_option_list(S.game);
    return dvlib_clone_optlist(the_newgame_options());
}

// A running game decides the path: with one, the change is limited to in-game options and is
// logged; without one, it shapes the next game's choices.
dv_bool dv_set_option(const char *name, dv_optvalue value) {
    if (!name)
        return 0;
    return S.game ? set_option_in_play(*S.game, name, value) : set_newgame_option(name, value);
}
