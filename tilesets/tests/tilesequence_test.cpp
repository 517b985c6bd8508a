/*
 * Checks the numbering of tiles against the names, symbol names, text cells and substitution masks
 * derived from it. The numbers form consecutive blocks (map features, remembered marks, traps,
 * objects, monsters and so on), and most expectations here are literal numbers, so inserting a
 * tile shifts those after it. Lookups take the first number of a block to search only there, or
 * TILENO_ANY to search all blocks. Substitutions are a separate part: a bit mask is read from and
 * written as a "sub name " prefix in front of a tile name.
 */
#include "tilesequence.h"

#include "catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Searching with TILENO_ANY can only return the starting number if no two tiles in any block share
// a name, so the round trip and the set size check the same rule from two sides.
TEST(TileNames, AllDistinctAndRoundTrip) {
    std::set<std::string> names;
    for (int t = 0; t < TILENO_COUNT; t++) {
        const char *name = name_from_tileno(t);
        // Must stop the test here, since building a std::string from a null pointer is undefined.
        ASSERT_NE(name, nullptr) << t;
        EXPECT_LE(std::string(name).size(), 78u) << t;
        names.insert(name);
        EXPECT_EQ(tileno_from_name(name, TILENO_ANY), t) << name;
    }
    EXPECT_EQ(names.size(), size_t(TILENO_COUNT));
}

// Pins the order of the map features: the position in the list is the distance from
// TILENO_BG_FIRST, so "walls 0" is tile 2 and the last drawbridge is tile 47.
TEST(TileNames, MapFeatures) {
    std::vector<std::string> expected = {"unexplored area", "solid rock"};
    for (int i = 0; i <= 10; i++)
        expected.push_back("walls " + std::to_string(i));
    for (const char *name : {"corridor",
                             "the floor of a room",
                             "water",
                             "air",
                             "cloud",
                             "underwater",
                             "ice",
                             "molten lava",
                             "doorway",
                             "open doors 0",
                             "open doors 1",
                             "closed doors 0",
                             "closed doors 1",
                             "iron bars",
                             "tree",
                             "staircase up",
                             "staircase down",
                             "ladder up",
                             "ladder down",
                             "long staircase up",
                             "long staircase down",
                             "altar",
                             "lawful altar",
                             "neutral altar",
                             "chaotic altar",
                             "unaligned altar",
                             "aligned altar",
                             "grave",
                             "opulent throne",
                             "sink",
                             "fountain",
                             "lowered drawbridges 0",
                             "lowered drawbridges 1",
                             "raised drawbridges 0",
                             "raised drawbridges 1"})
        expected.push_back(name);
    // Fatal on a mismatch, because the loop below indexes expected up to S_cmap_COUNT.
    ASSERT_EQ(expected.size(), size_t(S_cmap_COUNT));
    for (int i = 0; i < S_cmap_COUNT; i++)
        EXPECT_EQ(name_from_tileno(TILENO_BG_FIRST + i), expected[i]) << i;
}

// Picks mostly the first and last tiles of blocks, where an offset error shows first. Explosions
// are 908 + 9 * kind + position, so "wet" (kind 3) at position 4 is 939; zaps are 971 + 4 * kind +
// direction, so "zap 8 3" is 1006.
TEST(TileNames, NumberToName) {
    struct Case {
        int tileno;
        const char *name;
    } cases[] = {
        {48, "remembered as stepped on"},
        {52, "remembered as trapped"},
        {53, "arrow trap"},
        {75, "polymorph trap"},
        {76, "strange object"},
        {513, "splash of venoms 1"},
        {514, "invisible monster"},
        {515, "giant ant"},
        {776, "human wererat"},
        {897, "apprentice"},
        {898, "monster is tame"},
        {901, "monster is ridden"},
        {902, "warning 0"},
        {907, "warning 5"},
        {908, "explosion dark 0"},
        {939, "explosion wet 4"},
        {970, "explosion frosty 8"},
        {971, "zap 0 0"},
        {1006, "zap 8 3"},
        {1007, "swallow top left"},
        {1014, "swallow bottom right"},
        {1015, "dig beam"},
        {1023, "gas cloud"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(name_from_tileno(c.tileno), c.name) << c.tileno;
    // The first number past the end, negative numbers and a far larger one all give null rather
    // than a name.
    for (int outside : {TILENO_COUNT, -1, -1000, 1 << 20})
        EXPECT_EQ(name_from_tileno(outside), nullptr) << outside;
}

TEST(TileNames, NameToNumber) {
    struct Case {
        const char *name;
        // The block to search: a name that exists only in another block gives -1, as "web" would
        // be found among traps but "warning 3" is not.
        int offset, tileno;
    } cases[] = {
        {"walls 10", TILENO_ANY, 12},
        {"walls 10", TILENO_BG_FIRST, 12},
        {"walls 11", TILENO_ANY, -1},
        {"wall", TILENO_ANY, -1},
        {"Walls 0", TILENO_ANY, -1},
        {"solid rock", TILENO_TRAP_FIRST, -1},
        {"invisible monster", TILENO_ANY, 514},
        {"invisible monster", TILENO_INVIS, 514},
        {"invisible monster", TILENO_MON_FIRST, -1},
        {"web", TILENO_TRAP_FIRST, 71},
        {"warning 3", TILENO_ANY, 905},
        {"warning 3", TILENO_WARN_FIRST, 905},
        {"warning 3", TILENO_TRAP_FIRST, -1},
        {"warning 6", TILENO_ANY, -1},
        {"warning -1", TILENO_ANY, -1},
        // The pattern's blank matches any run of white space, even none, and trailing text is ignored.
        {"warning3", TILENO_ANY, 905},
        {"warning   +4", TILENO_ANY, 906},
        {"warning 2 and more", TILENO_ANY, 904},
        {"warning", TILENO_ANY, -1},
        {"warning\t\n2", TILENO_ANY, 904},
        {"warning 0x5", TILENO_ANY, 902},
        {"zap 2 1", TILENO_ANY, 980},
        {"zap 8 3", TILENO_ZAP_FIRST, 1006},
        {"zap 9 0", TILENO_ANY, -1},
        {"zap 0 4", TILENO_ANY, -1},
        {"zap 1", TILENO_ANY, -1},
        {"zap 2 1", TILENO_EXPL_FIRST, -1},
        {"zap-0\t+1 beam", TILENO_ANY, 972},
        {"zap2 1", TILENO_ANY, 980},
        {"zap -1 0", TILENO_ANY, -1},
        {"explosion fiery 4", TILENO_ANY, 957},
        {"explosion fiery 4", TILENO_EXPL_FIRST, 957},
        {"explosion fiery 9", TILENO_ANY, -1},
        {"explosion sparkly 1", TILENO_ANY, -1},
        {"explosion fiery", TILENO_ANY, -1},
        {"explosion\tfiery\n+4 and more", TILENO_ANY, 957},
        {"explosionfiery 4", TILENO_ANY, 957},
        {"explosion fiery4", TILENO_ANY, -1}, // the word takes the digit
        {"explosion fiery -1", TILENO_ANY, -1},
        {"dig beam", TILENO_EFFECT_FIRST, 1015},
        {"thrown boomerang, open right", TILENO_ANY, 1018},
        {"swallow middle right", TILENO_ANY, 1011},
        {"remembered as unlocked", TILENO_GENBRAND_FIRST, 50},
        {"monster is detected", TILENO_ANY, 900},
        {"monster is detected", TILENO_GENBRAND_FIRST, -1},
        {"remembered as locked", TILENO_MONBRAND_FIRST, -1},
        {"giant ant", TILENO_MON_FIRST, 515},
        {"giant ant", TILENO_OBJ_FIRST, -1},
        {"wererat", TILENO_ANY, 605},
        {"human wererat", TILENO_ANY, 776},
        {"human", TILENO_ANY, 775},
        {"bags 3", TILENO_OBJ_FIRST, 273},
        {"bags 3", TILENO_MON_FIRST, -1},
        {"bag", TILENO_ANY, -1},
        {"rock gem", TILENO_ANY, 507},
        {"", TILENO_ANY, -1},
    };
    // Numbers are read as signed decimals and then checked against their range: "warning 0x5"
    // stops at the x and yields warning 0, tile 902, while "warning -1" and "warning 6" are
    // refused. "zap-0\t+1 beam" reads 0 and 1, giving 971 + 1 = 972.
    for (const auto &c : cases)
        EXPECT_EQ(tileno_from_name(c.name, c.offset), c.tileno) << c.name << " @ " << c.offset;
    EXPECT_EQ(tileno_from_name(nullptr, TILENO_ANY), -1);

    // A kind word longer than any buffer is read in part and matches nothing.
    std::string long_kind = "explosion " + std::string(300, 'f') + " 4";
    EXPECT_EQ(tileno_from_name(long_kind.c_str(), TILENO_ANY), -1);
}

// API names are symbol names, and explosions and zaps need a second word for their kind. A missing
// or unknown kind gives -1 for an explosion, while a name such as "vwall" ignores the type.
// "zap_ld" with "death" is 971 + 2 + 4 * 4 = 989. Warning symbols count from one, so "warn6" is
// the tile named "warning 5".
TEST(TileNames, ApiNameToNumber) {
    struct Case {
        const char *name, *type;
        int offset, tileno;
    } cases[] = {
        {"exp_mid_c", "wet", TILENO_ANY, 908 + 4 + 9 * 3},
        {"exp_mid_c", "wet", TILENO_EXPL_FIRST, 939},
        {"exp_mid_c", "wet", TILENO_ZAP_FIRST, -1},
        {"exp_mid_c", "lukewarm", TILENO_ANY, -1},
        {"exp_mid_c", nullptr, TILENO_ANY, -1},
        {"zap_ld", "death", TILENO_ZAP_FIRST, 971 + 2 + 4 * 4},
        {"zap_rd", "stun", TILENO_ANY, 1006},
        {"vwall", nullptr, TILENO_BG_FIRST, 2},
        {"vwall", "ignored", TILENO_ANY, 2},
        {"hcdbridge", nullptr, TILENO_ANY, 47},
        {"arrow trap", nullptr, TILENO_TRAP_FIRST, 53},
        {"warn6", nullptr, TILENO_ANY, 907},
        {"gascloud", nullptr, TILENO_EFFECT_FIRST, 1023},
        {"swallow_top_l", nullptr, TILENO_ANY, 1007},
        {"invisible monster", nullptr, TILENO_ANY, 514},
        {"invisible monster", nullptr, TILENO_INVIS, 514},
        {"giant ant", nullptr, TILENO_ANY, 515},
        {"human werewolf", nullptr, TILENO_MON_FIRST, 778},
        {"green gems 4", nullptr, TILENO_ANY, 76 + 425},
        {"circular amulet", nullptr, TILENO_OBJ_FIRST, 76 + 180},
        {"circular amulet", nullptr, TILENO_MON_FIRST, -1},
        // Tile names that are not symbol names are not API names.
        {"walls 0", nullptr, TILENO_ANY, -1},
        {"warning 0", nullptr, TILENO_ANY, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tileno_from_api_name(c.name, c.type, c.offset), c.tileno) << c.name << " @ " << c.offset;
    EXPECT_EQ(tileno_from_api_name(nullptr, nullptr, TILENO_ANY), -1);
}

// Every symbol of the drawing information finds its own tile.
TEST(TileNames, DrawingInfoSymbolsFindTheirTiles) {
    const dv_drawing_info *d = dv_get_drawing_info();
    // The loops below dereference d, so a null result has to end the test.
    ASSERT_NE(d, nullptr);
    // Table index and tile number run in step within the object block, so a new object must be
    // added to both at the same position; the monsters below follow the same rule.
    for (int i = 0; i < d->num_objects; i++)
        EXPECT_EQ(tileno_from_api_name(d->objects[i].symname, nullptr, TILENO_ANY), TILENO_OBJ_FIRST + i);
    for (int i = 0; i < d->num_monsters; i++)
        EXPECT_EQ(tileno_from_api_name(d->monsters[i].symname, nullptr, TILENO_ANY), TILENO_MON_FIRST + i);
    // The kind is the outer factor: all symbols of one kind lie together, and the next kind starts
    // NUM_EXPLSYMS tiles later.
    for (int k = 0; k < d->num_expltypes; k++)
        for (int i = 0; i < NUM_EXPLSYMS; i++)
            EXPECT_EQ(tileno_from_api_name(d->explsyms[i].symname, d->expltypes[k].symname, TILENO_ANY),
                      TILENO_EXPL_FIRST + k * NUM_EXPLSYMS + i);
}

// A cell packs the character code in its low bits, the colour from bit 21 up and the attributes at
// the top. For tile 33, 0x6160003E holds 0x3E, which is '>', colour 0x01600000 >> 21 = 11 for
// yellow, and 0x40000000 for the underline. Cells that keep the underline have 0x80000000 set
// instead.
TEST(TextCells, FromTileNumbers) {
    struct Case {
        int tileno;
        unsigned long cell;
    } cases[] = {
        {29, 0x21E0003E},   // staircase down: '>', white
        {33, 0x6160003E},   // long staircase down: yellow, underlined
        {0, 0x20E00020},    // unexplored: space, gray
        {515, 0x20600061},  // giant ant: 'a', brown
        {530, 0x60600064},  // werejackal: 'd', brown, underlined
        {76, 0xA000005D},   // strange object: ']', black, underline kept
        {53, 0xA0C0005E},   // arrow trap: '^', cyan
        {902, 0xA1E00030},  // warning 0: '0', white
        {939, 0xA0800020},  // wet explosion centre: space, colour of the kind
        {989, 0xA000005C},  // death ray, left diagonal: backslash, black
        {1007, 0xA120002F}, // swallow top left: '/', orange
        {1023, 0xA0E00023}, // gas cloud: '#', gray
    };
    for (const auto &c : cases)
        EXPECT_EQ(cchar_from_tileno(c.tileno), c.cell) << c.tileno;
    // Tiles with no character of their own, such as the invisible monster and the remembered and
    // monster marks, share one result with numbers outside the range: all 32 bits set.
    for (int none : {TILENO_INVIS, 48, 52, 898, 901, TILENO_COUNT, -1})
        EXPECT_EQ(cchar_from_tileno(none), 0xFFFFFFFFul) << none;
}

// Reading goes word by word from the start and stops at the first part that is not "sub ", a known
// name and one blank. Bits found before that point are kept: "sub lit sub xyz fountain" returns
// bit 13 and leaves "sub xyz fountain". The closing blank is required, so "sub lit" alone sets
// nothing, and a repeated name sets its bit once.
TEST(Substitutions, FromName) {
    struct Case {
        const char *text;
        unsigned long long mask;
        const char *rest;
    } cases[] = {
        {"sub lit sub mine fountain", (1ull << 13) | (1ull << 3), "fountain"},
        {"sub lit sub xyz fountain", 1ull << 13, "sub xyz fountain"},
        {"sub litfountain", 0, "sub litfountain"},
        {"sub lit", 0, "sub lit"},
        {"fountain", 0, "fountain"},
        {"", 0, ""},
        {"sub male sub female x", (1ull << 32) | (1ull << 31), "x"},
        {"sub questfill1 sub dwarf sub wiz tree", (1ull << 7) | (1ull << 37) | (1ull << 30), "tree"},
        {"sub lit sub lit ", 1ull << 13, ""},
        {"Sub lit x", 0, "Sub lit x"},
        {"sub  lit x", 0, "sub  lit x"},
    };
    for (const auto &c : cases) {
        // The function moves this pointer past what it consumed, so a copy is passed and the
        // table's text stays available for the message.
        const char *p = c.text;
        EXPECT_EQ(substitution_from_name(&p), c.mask) << c.text;
        EXPECT_STREQ(p, c.rest) << c.text;
    }
    // Both levels may be null: a pointer to a null string, which stays null, and no pointer at
    // all.
    const char *none = nullptr;
    EXPECT_EQ(substitution_from_name(&none), 0u);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(substitution_from_name(nullptr), 0u);
}

TEST(Substitutions, ToNameAndBack) {
    // Names come out in ascending bit order whatever order the mask was put together in: mine is
    // bit 3, lit is bit 13. Bits without a name, such as 40 and 63, add no text.
    EXPECT_STREQ(name_from_substitution((1ull << 3) | (1ull << 13)), "sub mine sub lit ");
    EXPECT_STREQ(name_from_substitution(0), "");
    EXPECT_STREQ(name_from_substitution(1ull << 40), "");
    EXPECT_STREQ(name_from_substitution((1ull << 37) | (1ull << 63)), "sub dwarf ");

    // The buffer grows for the longest text and shrinks back to short ones.
    const unsigned long long all = (1ull << NUM_SUBSTITUTIONS) - 1;
    // Copied into a std::string because later calls reuse the returned buffer; p below walks this
    // copy.
    std::string text = name_from_substitution(all);
    std::string expected;
    for (int bit = 0; bit < NUM_SUBSTITUTIONS; bit++)
        expected += std::string("sub ") + dvcurses_sub_names[bit] + " ";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(dvcurses_sub_names[NUM_SUBSTITUTIONS], nullptr);
    const char *p = text.c_str();
    // Every name written ends in a blank, which is what lets the reader accept the last one too
    // and leave an empty rest.
    EXPECT_EQ(substitution_from_name(&p), all);
    EXPECT_STREQ(p, "");
    EXPECT_STREQ(name_from_substitution(1ull << 0), "sub default ");
}

TEST(Substitutions, ExclusiveGroups) {
    // Builds masks from names by searching the table, so the cases do not depend on bit positions.
    // A name that is not in the table adds no bit.
    auto bits = [](std::initializer_list<const char *> names) {
        unsigned long long mask = 0;
        for (const char *name : names)
            for (int bit = 0; bit < NUM_SUBSTITUTIONS; bit++)
                if (std::string(dvcurses_sub_names[bit]) == name)
                    mask |= 1ull << bit;
        return mask;
    };
    struct Case {
        unsigned long long mask;
        // 1 when two bits fall in the same group, as with arc and wiz or human and dwarf. Any
        // number of bits may be set together if each comes from a different group, and the unnamed
        // bits 40 and 41 belong to none.
        int exclusive;
    } cases[] = {
        {bits({"lit", "unlit"}), 1},
        {bits({"arc", "female", "human"}), 0},
        {bits({"arc", "wiz"}), 1},
        {bits({"female", "male"}), 1},
        {bits({"corpse", "figurine"}), 1},
        {bits({"default", "astral"}), 1},
        {bits({"human", "dwarf"}), 1},
        {bits({"mine", "lit", "corpse", "val", "male", "orc"}), 0},
        {0, 0},
        {1ull << 40 | 1ull << 41, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mutually_exclusive_substitutions(c.mask), c.exclusive) << std::hex << c.mask;
}

// Monsters, from TILENO_MON_FIRST up to 897, accept bits 0 to 37. The other tiles listed,
// including the invisible monster and the marks from 898 on, lose bits 15 to 17 and 31 to 37,
// among them female (31), male (32) and dwarf (37).
TEST(Substitutions, SensibleForTile) {
    struct Case {
        int tileno;
        unsigned long long mask;
    } cases[] = {
        {TILENO_MON_FIRST, 0x3FFFFFFFFFull},    {897, 0x3FFFFFFFFFull}, {TILENO_INVIS, 0x7FFC7FFFull},
        {TILENO_MONBRAND_FIRST, 0x7FFC7FFFull}, {0, 0x7FFC7FFFull},     {TILENO_OBJ_FIRST, 0x7FFC7FFFull},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sensible_substitutions(c.tileno), c.mask) << c.tileno;
}
