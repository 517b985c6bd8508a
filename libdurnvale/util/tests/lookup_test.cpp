// Lookups of names and characters against the catalogue.
#include "catalogue.h"
#include "lev_lookup.h"
#include "lev_records.h"

#include <gtest/gtest.h>

namespace {

TEST(LevLookup, MonsterAndObjectIds) {
    // The object lookups below need the object list, so it is built here unless an earlier test in
    // the process already did so. A failed build ends the test before any lookup runs.
    ASSERT_TRUE(objects || init_objlist());
    EXPECT_EQ(get_monster_id("giant ant", 0), 0);
    EXPECT_EQ(get_monster_id("giant ant", 'a'), 0);
    // Class 0 matches whatever class the name has, while a class character must agree with it. Id
    // 0 is a real monster, so failure has to be -1.
    EXPECT_EQ(get_monster_id("giant ant", 'b'), -1);
    EXPECT_EQ(get_monster_id("jackal", 'I'), -1);
    // A negative class finds no monster, whereas for objects below -1 widens the search.
    EXPECT_EQ(get_monster_id("jackal", -11), -1);
    EXPECT_EQ(get_monster_id("nosuch", 0), -1);

    EXPECT_EQ(get_object_id("corpse", 0), 242);
    EXPECT_EQ(get_object_id("corpse", '%'), 242);
    EXPECT_EQ(get_object_id("corpse", '['), -1); // only armour is searched
    EXPECT_EQ(get_object_id("corpse", -1), 242); // registers search everything
    EXPECT_EQ(get_object_id("boulder", '`'), 432);
    EXPECT_EQ(get_object_id("acid venom", '.'), 437);
    EXPECT_EQ(get_object_id("corpse", 'I'), -1);
}

TEST(LevLookup, TerrainAndTables) {
    EXPECT_EQ(what_map_char(' '), 0);
    EXPECT_EQ(what_map_char('C'), 35);
    EXPECT_EQ(what_map_char('X'), TERRAIN_INVALID);
    EXPECT_EQ(get_room_type("candle shop"), 24);
    EXPECT_EQ(get_room_type("Zoo"), -1);
    EXPECT_EQ(get_trap_type("polymorph"), 23);
    EXPECT_EQ(get_trap_type("arrow trap"), -1);
    EXPECT_TRUE(check_object_char('$'));
    EXPECT_FALSE(check_object_char('I'));
    EXPECT_TRUE(check_monster_char(']'));
    EXPECT_FALSE(check_monster_char('I'));
}

} // namespace
