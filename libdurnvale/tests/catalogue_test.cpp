#include "catalogue.h"

#include <gtest/gtest.h>

TEST(Catalogue, TablesEndWithTerminators) {
    EXPECT_STREQ(mons[NUMMONS].mname, "");
    EXPECT_EQ(mons[NUMMONS].mlet, 0);
    EXPECT_EQ(const_objects[NUM_OBJECTS].oc_class, ILLEGAL_CLASS);
    EXPECT_EQ(obj_descr[NUM_OBJECTS].oc_name, nullptr);
}
