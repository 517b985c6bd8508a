/*
 * Pins the catalogue's tables and the lookups built on them to literal expected values, so a
 * shifted, lost or reordered entry shows up as a mismatch at a known index. The first tests read
 * the constant monster and object tables, the next ones go through the symbol lookups and the name
 * makers, and the last ones check the modifiable object table and the drawing record. State is
 * shared between tests: generated object names stay in one store, and monster names and drawing
 * records hang on the xm_drawing list until the next build releases them.
 */
#include "catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// mlet is a class number, not a character: it indexes def_monsyms, so 1 stands for 'a', 53 for '@'
// and 59 for ']'. The rows use literal numbers, so renumbering the classes makes them fail even
// when the symbols still agree.
struct MonsterCase {
    int mnum;
    const char *name;
    int mlet, color;
};
// name and descr may each be null: the arrow has no description, and entry 394 has a description
// but no name. oclass indexes def_oc_syms, so 2 stands for ')' and 13 for '*'.
struct ObjectCase {
    int otyp;
    const char *name, *descr;
    int oclass, color;
};

// The first and last entry of every run of the catalogue listing.
static const MonsterCase monster_run_ends[] = {
    {0, "giant ant", 1, 3},
    {5, "queen bee", 1, 5},
    {6, "acid blob", 2, 2},
    {8, "gelatinous cube", 2, 6},
    {9, "chickatrice", 3, 3},
    {11, "pyrolisk", 3, 1},
    {12, "jackal", 4, 3},
    {26, "hell hound", 4, 41},
    {27, "gas spore", 5, 7},
    {31, "shocking sphere", 5, 12},
    {32, "kitten", 6, 7},
    {38, "tiger", 6, 11},
    {39, "gremlin", 7, 2},
    {41, "winged gargoyle", 7, 5},
    {42, "hobbit", 8, 2},
    {48, "master mind flayer", 8, 45},
    {49, "manes", 9, 1},
    {54, "tengu", 9, 6},
    {55, "blue jelly", 10, 4},
    {57, "ochre jelly", 10, 3},
    {58, "kobold", 11, 3},
    {61, "kobold shaman", 11, 12},
    {62, "leprechaun", 12, 2},
    {63, "small mimic", 13, 3},
    {65, "giant mimic", 13, 5},
    {66, "wood nymph", 14, 2},
    {68, "mountain nymph", 14, 3},
    {69, "goblin", 15, 7},
    {76, "orc-captain", 15, 5},
    {77, "rock piercer", 16, 7},
    {79, "glass piercer", 16, 15},
    {80, "rothe", 17, 3},
    {86, "mastodon", 17, 0},
    {87, "sewer rat", 18, 3},
    {92, "woodchuck", 18, 10},
    {93, "cave spider", 19, 7},
    {96, "scorpion", 19, 1},
    {97, "lurker above", 20, 7},
    {98, "trapper", 20, 2},
    {99, "white unicorn", 21, 15},
    {104, "warhorse", 21, 33},
    {105, "fog cloud", 22, 7},
    {110, "fire vortex", 22, 11},
    {111, "baby long worm", 23, 3},
    {114, "purple worm", 23, 37},
    {115, "grid bug", 24, 5},
    {116, "xan", 24, 1},
    {117, "yellow light", 25, 11},
    {118, "black light", 25, 0},
    {119, "zruty", 26, 3},
    {120, "couatl", 27, 2},
    {124, "Archon", 27, 5},
    {125, "bat", 28, 3},
    {128, "vampire bat", 28, 5},
    {129, "plains centaur", 29, 3},
    {131, "mountain centaur", 29, 6},
    {132, "baby gray dragon", 30, 7},
    {151, "yellow dragon", 30, 43},
    {152, "stalker", 31, 15},
    {156, "water elemental", 31, 4},
    {157, "lichen", 32, 10},
    {163, "violet fungus", 32, 5},
    {164, "gnome", 33, 3},
    {167, "gnome king", 33, 5},
    {168, "giant", 34, 1},
    {176, "minotaur", 34, 3},
    {177, "jabberwock", 36, 9},
    {178, "Keystone Kop", 37, 4},
    {181, "Kop Kaptain", 37, 13},
    {182, "lich", 38, 3},
    {185, "arch-lich", 38, 13},
    {186, "kobold mummy", 39, 3},
    {193, "giant mummy", 39, 6},
    {194, "red naga hatchling", 40, 1},
    {201, "guardian naga", 40, 34},
    {202, "ogre", 41, 3},
    {204, "ogre king", 41, 5},
    {205, "gray ooze", 42, 7},
    {208, "green slime", 42, 2},
    {209, "quantum mechanic", 43, 6},
    {210, "rust monster", 44, 3},
    {211, "disenchanter", 44, 4},
    {212, "garter snake", 45, 2},
    {217, "cobra", 45, 12},
    {218, "troll", 46, 3},
    {222, "Olog-hai", 46, 5},
    {223, "umber hulk", 47, 3},
    {224, "vampire", 48, 1},
    {226, "Vlad the Impaler", 48, 13},
    {227, "barrow wight", 49, 7},
    {231, "shade", 49, 12},
    {232, "xorn", 50, 3},
    {233, "monkey", 51, 7},
    {238, "sasquatch", 51, 6},
    {239, "kobold zombie", 52, 3},
    {248, "skeleton", 52, 11},
    {249, "straw golem", 54, 9},
    {259, "iron golem", 54, 6},
    {260, "human", 53, 15},
    {286, "Croesus", 53, 36},
    {287, "water demon", 55, 4},
    {313, "sandestin", 55, 41},
    {314, "jellyfish", 56, 4},
    {319, "kraken", 56, 5},
    {320, "newt", 57, 11},
    {327, "salamander", 57, 9},
    {328, "archeologist", 53, 47},
    {342, "wizard", 53, 47},
    {343, "long worm tail", 58, 3},
    {344, "Lord Carnarvon", 53, 13},
    {356, "Neferet the Green", 53, 10},
    {357, "Minion of Huhetotl", 55, 13},
    {358, "Thoth Amon", 53, 13},
    {359, "Chromatic Dragon", 30, 13},
    {360, "Cyclops", 34, 13},
    {361, "Ixoth", 30, 13},
    {362, "Master Kaen", 53, 13},
    {363, "Nalzok", 55, 13},
    {364, "Scorpius", 19, 13},
    {365, "Master Assassin", 53, 13},
    {366, "Ashikaga Takauji", 53, 13},
    {367, "Lord Surtur", 34, 13},
    {368, "Dark One", 53, 13},
    {382, "apprentice", 53, 39},
};
// The first and last entry of each object class, in catalogue order. A class with a single member
// has one row, as with the gold piece at 395. Entries between two ends are not compared here; the
// grouping test below bounds their class, but not their names or colours.
static const ObjectCase object_run_ends[] = {
    {0, "strange object", nullptr, 1, 0},
    {1, "arrow", nullptr, 2, 6},
    {70, "crossbow", nullptr, 2, 3},
    {71, "elven leather helm", "leather hat", 3, 3},
    {151, "levitation boots", "snow boots", 3, 3},
    {152, "adornment", "wooden", 4, 3},
    {179, "protection from shape changers", "shiny", 4, 14},
    {180, "amulet of ESP", "circular", 5, 6},
    {190, "Amulet of Yendor", "Amulet of Yendor", 5, 6},
    {191, "large box", nullptr, 6, 3},
    {240, "Bell of Opening", "silver bell", 6, 7},
    {241, "tripe ration", nullptr, 7, 3},
    {269, "tin", nullptr, 7, 6},
    {270, "gain ability", "ruby", 8, 1},
    {296, "water", "clear", 8, 6},
    {297, "enchant armor", "ZELGO MER", 9, 15},
    {322, "blank paper", "unlabeled", 9, 15},
    {323, "dig", "parchment", 10, 15},
    {367, "Book of the Dead", "papyrus", 10, 15},
    {368, "light", "glass", 11, 14},
    {394, nullptr, "jeweled", 11, 7},
    {395, "gold piece", nullptr, 12, 11},
    {396, "dilithium crystal", "white", 13, 15},
    {431, "rock", nullptr, 13, 7},
    {432, "boulder", nullptr, 14, 7},
    {433, "statue", nullptr, 14, 15},
    {434, "heavy iron ball", nullptr, 15, 6},
    {435, "iron chain", nullptr, 16, 6},
    {436, "blinding venom", "splash of venom", 17, 3},
    {437, "acid venom", "splash of venom", 17, 3},
};

// Lets possibly null texts be compared as strings, since building a std::string from a null
// pointer is undefined. Two nulls compare equal, while a null and an empty text stay different:
// "(null)" against "".
std::string text_or_null(const char *s) {
    return s ? s : "(null)";
}

// Follows the next links to the end and counts the blocks; a null list gives 0. The pointer is a
// by-value copy, so the caller's list head does not move.
int block_count(const xmalloc_block *list) {
    int n = 0;
    for (; list; list = list->next)
        n++;
    return n;
}

} // namespace

TEST(Catalogue, MonsterRunEnds) {
    for (const auto &c : monster_run_ends) {
        EXPECT_STREQ(mons[c.mnum].mname, c.name) << c.mnum;
        EXPECT_EQ(mons[c.mnum].mlet, c.mlet) << c.name;
        EXPECT_EQ(mons[c.mnum].mcolor, c.color) << c.name;
    }
    // One closing entry follows the last monster, so the table has to hold NUMMONS + 1 elements.
    // Its class 0 is the "no class" slot of def_monsyms.
    EXPECT_STREQ(mons[NUMMONS].mname, "");
    EXPECT_EQ(mons[NUMMONS].mlet, 0);
}

TEST(Catalogue, ObjectRunEnds) {
    for (const auto &c : object_run_ends) {
        EXPECT_EQ(text_or_null(obj_descr[c.otyp].oc_name), text_or_null(c.name)) << c.otyp;
        EXPECT_EQ(text_or_null(obj_descr[c.otyp].oc_descr), text_or_null(c.descr)) << c.otyp;
        EXPECT_EQ(const_objects[c.otyp].oc_class, c.oclass) << c.otyp;
        EXPECT_EQ(const_objects[c.otyp].oc_color, c.color) << c.otyp;
    }
    // The closing object entry differs from the monsters' one: it carries ILLEGAL_CLASS instead of
    // class 0, and null names instead of empty ones. Code that looks for the end must not expect
    // the same mark in both tables.
    EXPECT_EQ(const_objects[NUM_OBJECTS].oc_class, ILLEGAL_CLASS);
    EXPECT_EQ(obj_descr[NUM_OBJECTS].oc_name, nullptr);
    EXPECT_EQ(obj_descr[NUM_OBJECTS].oc_descr, nullptr);
}

// The level compiler finds an object class's first member through this table.
TEST(Catalogue, ObjectsAreGroupedByClassInClassOrder) {
    // Indexed by class number; slot 0 is a filler, as no object has class 0. A class runs from its
    // own start up to the start of the next one: armor is class 3, so its objects satisfy 71 <= i
    // < 152. Adding an object moves the start of every later class.
    const int first_of_class[MAXOCLASSES] = {0,   0,   1,   71,  152, 180, 191, 241, 270,
                                             297, 323, 368, 395, 396, 432, 434, 435, 436};
    for (int i = 0; i < NUM_OBJECTS; i++) {
        int cls = const_objects[i].oc_class;
        // These two are assertions, not expectations, because cls indexes first_of_class right
        // below; a class out of range has to end the test before that read.
        ASSERT_GE(cls, 1);
        ASSERT_LT(cls, MAXOCLASSES);
        EXPECT_GE(i, first_of_class[cls]) << i;
        // The last class has no following start to compare with; the loop's own end at NUM_OBJECTS
        // bounds it.
        if (cls + 1 < MAXOCLASSES) {
            EXPECT_LT(i, first_of_class[cls + 1]) << i;
        }
    }
}

TEST(Catalogue, EveryMonsterClassHasASymbol) {
    for (int i = 0; i < NUMMONS; i++) {
        // The range is asserted first because mlet then indexes def_monsyms. The symbol check
        // fails for a monster put in class 35, the one class above 0 whose entry is the zero
        // character.
        ASSERT_GT(mons[i].mlet, 0) << i;
        ASSERT_LT(mons[i].mlet, MAXMCLASSES) << i;
        EXPECT_NE(def_monsyms[static_cast<int>(mons[i].mlet)], '\0') << mons[i].mname;
    }
}

// A failed lookup returns the size of the table searched, so the two misses differ: MAXOCLASSES
// for objects, and MAXMCLASSES, written as 60 in some rows, for monsters. One character can name a
// class in both tables: ']' is object class 1 and monster class 59.
TEST(ClassLookups, SymbolsToClasses) {
    struct Case {
        char ch;
        int objclass, monclass;
    } cases[] = {
        {'$', COIN_CLASS, MAXMCLASSES},
        {'I', MAXOCLASSES, MAXMCLASSES},
        {'a', MAXOCLASSES, 1},
        {']', ILLEGAL_CLASS, 59},
        {'`', LARGE_STONE_CLASS, 60},
        {'.', VENOM_CLASS, 60},
        {'*', ROCK_CLASS, 60},
        {'@', MAXOCLASSES, 53},
        {'J', MAXOCLASSES, 36},
        {'H', MAXOCLASSES, 34},
        {'\'', MAXOCLASSES, 54},
        {'0', IRON_BALL_CLASS, 60},
        // The zero character is the entry of the symbol-less monster class; object class 0 is
        // never scanned.
        {'\0', MAXOCLASSES, 35},
        {static_cast<char>(-1), MAXOCLASSES, MAXMCLASSES},
    };
    for (const auto &c : cases) {
        // The character is reported as a number because the cases include the zero character and
        // -1, which would not be readable in a failure message.
        EXPECT_EQ(def_char_to_objclass(c.ch), c.objclass) << int(c.ch);
        EXPECT_EQ(def_char_to_monclass(c.ch), c.monclass) << int(c.ch);
    }
    // The round trip holds only while the symbols from class 1 up are distinct. With a symbol used
    // twice, the scan would stop at the lower class and the higher one would fail here. Class 35
    // passes because its zero character occurs just once in the scanned range.
    for (int cls = 1; cls < MAXOCLASSES; cls++)
        EXPECT_EQ(def_char_to_objclass(def_oc_syms[cls]), cls);
    for (int cls = 1; cls < MAXMCLASSES; cls++)
        EXPECT_EQ(def_char_to_monclass(def_monsyms[cls]), cls);
    EXPECT_STREQ(oc_class_names[ILLEGAL_CLASS], "illegal objects");
    EXPECT_STREQ(oc_class_names[WEAPON_CLASS], "weapons");
    EXPECT_STREQ(oc_class_names[VENOM_CLASS], "venoms");
}

// Objects whose base names coincide are told apart by a plural and a number counted from 0 in
// catalogue order. The members must therefore be listed in ascending order: 425 is the fifth green
// gem and becomes "green gems 4".
TEST(UniqueObjectNames, DuplicateGroupsAreNumbered) {
    struct Group {
        const char *base;
        std::vector<int> members;
    } groups[] = {
        {"runed broadsword", {36, 41}},
        {"conical hat", {75, 76}},
        {"Amulet of Yendor", {189, 190}},
        {"bag", {194, 195, 196, 197}},
        {"candle", {201, 202}},
        {"lamp", {204, 205}},
        {"whistle", {222, 223}},
        {"flute", {224, 225}},
        {"horn", {226, 227, 228, 229}},
        {"harp", {230, 231}},
        {"drum", {234, 235}},
        {"white gem", {396, 397, 409, 418}},
        {"red gem", {398, 411, 413, 420}},
        {"orange gem", {399, 416, 422}},
        {"blue gem", {400, 419}},
        {"black gem", {401, 408, 415, 424}},
        {"green gem", {402, 403, 405, 417, 425}},
        {"yellow gem", {404, 410, 423}},
        {"yellowish brown gem", {406, 407, 421}},
        {"violet gem", {412, 414, 426}},
        {"gray gem", {427, 428, 429, 430}},
        {"splash of venom", {436, 437}},
    };
    // Collects the numbered objects so that the second loop can check the remainder: an object
    // missing from the groups above must not have a name ending in "s " and digits.
    std::set<int> grouped;
    for (const auto &g : groups) {
        for (size_t k = 0; k < g.members.size(); k++) {
            std::string expected = std::string(g.base) + "s " + std::to_string(k);
            EXPECT_EQ(make_object_name(g.members[k]), expected);
            grouped.insert(g.members[k]);
        }
    }
    // No other name carries a group number.
    for (int i = 0; i < NUM_OBJECTS; i++) {
        std::string name = make_object_name(i);
        if (!grouped.count(i)) {
            EXPECT_FALSE(std::regex_search(name, std::regex("s [0-9]+$"))) << i << " " << name;
        }
    }
}

// Shows which text becomes the base name. A description wins over the real name, so 71 is "leather
// hat"; without one the real name is used, so 431 is "rock gem". Rings, amulets, potions,
// spellbooks, wands and gems gain a class word, while armor and scrolls keep the bare description.
TEST(UniqueObjectNames, BaseNamesByClass) {
    struct Case {
        int otyp;
        const char *name;
    } cases[] = {
        {0, "strange object"},     {1, "arrow"},
        {2, "runed arrow"},        {71, "leather hat"},
        {152, "wooden ring"},      {180, "circular amulet"},
        {188, "octagonal amulet"}, {191, "large box"},
        {270, "ruby potion"},      {297, "ZELGO MER"},
        {318, "FOOBIE BLETCH"},    {321, "READ ME"},
        {322, "unlabeled"},        {323, "parchment spellbook"},
        {368, "glass wand"},       {394, "jeweled wand"},
        {395, "gold piece"},       {431, "rock gem"},
        {432, "boulder"},          {433, "statue"},
        {434, "heavy iron ball"},  {435, "iron chain"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(make_object_name(c.otyp), c.name) << c.otyp;
    // Valid indexes run from 0 to NUM_OBJECTS - 1. The closing table entry at NUM_OBJECTS has no
    // name, so it counts as out of range and gives null.
    EXPECT_EQ(make_object_name(-1), nullptr);
    EXPECT_EQ(make_object_name(NUM_OBJECTS), nullptr);
}

TEST(UniqueObjectNames, AllDistinctAndStable) {
    std::set<std::string> names;
    for (int i = 0; i < NUM_OBJECTS; i++) {
        const char *name = make_object_name(i);
        // Has to stop the test on null, since strlen and the set's string conversion below both
        // read through the pointer.
        ASSERT_NE(name, nullptr);
        EXPECT_LE(std::strlen(name), 80u);
        names.insert(name);
    }
    // The set drops duplicates, so its size equals the number of objects only when no two names
    // are the same.
    EXPECT_EQ(names.size(), size_t(NUM_OBJECTS));
    EXPECT_TRUE(unique_object_names_initialized);
    // Filling the store again changes nothing a reader already holds.
    const char *first = make_object_name(425);
    initialize_unique_object_names();
    // Compares the addresses, not the texts: a second initialization must neither move nor replace
    // the strings, or pointers handed out earlier would go stale. The text itself is checked on
    // the next line.
    EXPECT_EQ(make_object_name(425), first);
    EXPECT_STREQ(first, "green gems 4");
}

// Each were creature has an animal entry and a human entry, such as 90 and 261, and only the human
// one is named with the "human " prefix. The plain "human" at 260 must stay as it is.
TEST(MonsterNames, WereCreaturesInHumanForm) {
    struct Case {
        int mnum;
        const char *name;
    } cases[] = {
        {90, "wererat"},        {15, "werejackal"},        {21, "werewolf"},
        {261, "human wererat"}, {262, "human werejackal"}, {263, "human werewolf"},
        {260, "human"},         {0, "giant ant"},          {382, "apprentice"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(make_mon_name(c.mnum), c.name) << c.mnum;
        EXPECT_TRUE(mon_drawing_name_equals(c.mnum, c.name)) << c.mnum;
    }
    // The comparison has to match the whole generated name: neither the name without its prefix,
    // nor the prefix alone, nor the other form's name is accepted.
    EXPECT_FALSE(mon_drawing_name_equals(261, "wererat"));
    EXPECT_FALSE(mon_drawing_name_equals(90, "human wererat"));
    EXPECT_FALSE(mon_drawing_name_equals(261, "human "));
    EXPECT_EQ(make_mon_name(-1), nullptr);
    EXPECT_EQ(make_mon_name(NUMMONS), nullptr);

    std::set<std::string> names;
    for (int i = 0; i < NUMMONS; i++)
        names.insert(make_mon_name(i));
    // Without the prefix, pairs such as 90 and 261 would fall together and the set would come out
    // smaller than NUMMONS.
    EXPECT_EQ(names.size(), size_t(NUMMONS));
}

TEST(SymbolTables, FeaturesAndTraps) {
    struct Case {
        int index;
        char ch;
        const char *symname;
        int color;
        const char *explain;
    } features[] = {
        {S_unexplored, ' ', "unexplored", 7, "unexplored area"},
        {S_vwall, '|', "vwall", 7, "wall"},
        {S_trwall, '|', "trwall", 7, "wall"},
        {S_lava, '}', "lava", 1, "molten lava"},
        {S_ndoor, '.', "ndoor", 7, "doorway"},
        {S_vodoor, '-', "vodoor", 3, "open door"},
        {S_dnsstair, '>', "dnsstair", 43, "long staircase down"},
        {S_throne, '\\', "throne", 11, "opulent throne"},
        {S_fountain, '{', "fountain", 12, "fountain"},
        {S_hcdbridge, '+', "hcdbridge", 11, "raised drawbridge"},
    };
    // defsyms and defexplain are parallel: the same S_ index must select the symbol in one and its
    // explanation in the other, so an entry inserted in one needs its partner in the other.
    for (const auto &c : features) {
        EXPECT_EQ(defsyms[c.index].ch, c.ch) << c.index;
        EXPECT_STREQ(defsyms[c.index].symname, c.symname);
        EXPECT_EQ(defsyms[c.index].color, c.color) << c.symname;
        EXPECT_STREQ(defexplain[c.index], c.explain);
    }

    // Traps are indexed from 0 here, so the last one is TRAPNUM - 1. They all share '^', and the
    // symbol name doubles as the explanation text.
    for (int i = 0; i < TRAPNUM; i++) {
        EXPECT_EQ(trapsyms[i].ch, '^');
        EXPECT_STREQ(trapsyms[i].symname, trapexplain[i]);
    }
    EXPECT_STREQ(trapexplain[0], "arrow trap");
    EXPECT_EQ(trapsyms[10].color, 0); // pit
    EXPECT_STREQ(trapexplain[TRAPNUM - 1], "polymorph trap");
    EXPECT_EQ(trapsyms[TRAPNUM - 1].color, 10);
}

TEST(SymbolTables, EffectsAndKinds) {
    struct Case {
        // A reference, so each case reads the table entry itself and not a copy. The rows from
        // expltypes and zaptypes expect a zero character: those entries supply a name and a colour
        // only.
        const dv_symdef &sym;
        char ch;
        const char *symname;
        int color;
    } cases[] = {
        {warnsyms[0], '0', "warn1", 15},           {warnsyms[5], '5', "warn6", 13},
        {explsyms[0], '/', "exp_top_l", 9},        {explsyms[4], ' ', "exp_mid_c", 9},
        {explsyms[8], '/', "exp_bot_r", 9},        {expltypes[0], 0, "dark", 0},
        {expltypes[6], 0, "frosty", 15},           {zapsyms[2], '\\', "zap_ld", 12},
        {zaptypes[6], 0, "poison gas", 11},        {zaptypes[8], 0, "stun", 3},
        {effectsyms[2], ')', "boomleft", 3},       {effectsyms[8], '#', "gascloud", 7},
        {swallowsyms[3], '|', "swallow_mid_l", 9}, {swallowsyms[7], '/', "swallow_bot_r", 9},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.sym.ch, c.ch) << c.symname;
        EXPECT_STREQ(c.sym.symname, c.symname);
        EXPECT_EQ(c.sym.color, c.color) << c.symname;
    }
}

TEST(ObjectList, ModifiableCopyOfTheWholeTable) {
    ASSERT_TRUE(init_objlist());
    ASSERT_NE(objects, nullptr);
    // Runs to NUM_OBJECTS inclusive, because the closing entry has to be copied too.
    for (int i = 0; i <= NUM_OBJECTS; i++) {
        EXPECT_EQ(objects[i].oc_class, const_objects[i].oc_class) << i;
        EXPECT_EQ(objects[i].oc_color, const_objects[i].oc_color) << i;
    }
    // Writes to the copy and then reads the constant table, which must still hold the arrow's
    // colour 6; this fails if objects merely points at const_objects.
    objects[1].oc_color = 1;
    EXPECT_EQ(const_objects[1].oc_color, 6);
    free_objlist();
    EXPECT_EQ(objects, nullptr);
}

namespace {

// Owns its text, so a snapshot stays valid after the drawing record it came from is released. The
// defaulted comparison covers the character, the name and the colour.
struct SymCopy {
    char ch;
    std::string symname;
    int color;
    bool operator==(const SymCopy &) const = default;
};

// Every symname in the range must be non-null, as it is converted to a std::string.
std::vector<SymCopy> copy_syms(const dv_symdef *syms, int count) {
    std::vector<SymCopy> out;
    for (int i = 0; i < count; i++)
        out.push_back({syms[i].ch, syms[i].symname, syms[i].color});
    return out;
}

// Takes a snapshot of every symbol list in the record. invis points to a single entry, hence the
// count of 1, and the explosion, zap and swallow symbols take their lengths from constants. The
// list order only has to be the same in both snapshots being compared.
std::vector<std::vector<SymCopy>> copy_info(const dv_drawing_info &d) {
    return {copy_syms(d.bgelements, d.num_bgelements), copy_syms(d.traps, d.num_traps),
            copy_syms(d.objects, d.num_objects),       copy_syms(d.invis, 1),
            copy_syms(d.monsters, d.num_monsters),     copy_syms(d.warnings, d.num_warnings),
            copy_syms(d.explsyms, NUM_EXPLSYMS),       copy_syms(d.expltypes, d.num_expltypes),
            copy_syms(d.zapsyms, NUM_ZAPSYMS),         copy_syms(d.zaptypes, d.num_zaptypes),
            copy_syms(d.effects, d.num_effects),       copy_syms(d.swallowsyms, NUM_SWALLOWSYMS)};
}

} // namespace

TEST(DrawingInfo, CountsAndEntries) {
    const dv_drawing_info *d = dv_get_drawing_info();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->num_bgelements, 48);
    EXPECT_EQ(d->num_traps, 23);
    EXPECT_EQ(d->num_objects, 438);
    EXPECT_EQ(d->num_monsters, 383);
    EXPECT_EQ(d->num_warnings, 6);
    EXPECT_EQ(d->num_expltypes, 7);
    EXPECT_EQ(d->num_zaptypes, 9);
    EXPECT_EQ(d->num_effects, 9);
    EXPECT_EQ(d->bg_feature_offset, 22);
    // Pointer equality: the record refers to the constant tables directly. The object and monster
    // lists are built instead, because they combine a class symbol with a generated name.
    EXPECT_EQ(d->bgelements, defsyms);
    EXPECT_EQ(d->swallowsyms, swallowsyms);
    EXPECT_EQ(d->zaptypes, zaptypes);

    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ((SymCopy{d->objects[0].ch, d->objects[0].symname, d->objects[0].color}),
              (SymCopy{']', "strange object", 0}));
    EXPECT_EQ((SymCopy{d->monsters[0].ch, d->monsters[0].symname, d->monsters[0].color}),
              (SymCopy{'a', "giant ant", 3}));
    EXPECT_EQ((SymCopy{d->invis->ch, d->invis->symname, d->invis->color}),
              (SymCopy{'I', "invisible monster", 12}));
    EXPECT_STREQ(d->monsters[261].symname, "human wererat");
    EXPECT_EQ(d->monsters[261].ch, '@');
    EXPECT_EQ(d->monsters[15].color, 35);
    EXPECT_STREQ(d->objects[425].symname, "green gems 4");
    // The character comes from the object's class: 425 is in class 13, shown as '*', and 432 in
    // class 14, shown as '`'.
    EXPECT_EQ(d->objects[425].ch, '*');
    EXPECT_EQ(d->objects[432].ch, '`');
}

TEST(DrawingInfo, SecondCallRebuildsTheSameAndReleasesTheFirst) {
    // A build first releases what is on the list, so names left there by earlier tests do not
    // disturb the exact count below.
    const dv_drawing_info *first = dv_get_drawing_info();
    ASSERT_NE(first, nullptr);
    auto before = copy_info(*first);
    // The record, three arrays and the three human-form names.
    int blocks = block_count(xm_drawing);
    EXPECT_EQ(blocks, 7);

    // Names made between builds belong to the list until the next build.
    make_mon_name(262);
    // Making one human-form name adds one block, so the list goes from 7 to 8.
    EXPECT_EQ(block_count(xm_drawing), blocks + 1);

    // From this call on, first points to released memory and must not be read; before was copied
    // out for that reason.
    const dv_drawing_info *second = dv_get_drawing_info();
    ASSERT_NE(second, nullptr);
    // Back to 7: the old record, its arrays and the extra name are gone. A build that only added
    // its blocks would leave 8 + 7 = 15.
    EXPECT_EQ(block_count(xm_drawing), blocks);
    EXPECT_EQ(copy_info(*second), before);
}
