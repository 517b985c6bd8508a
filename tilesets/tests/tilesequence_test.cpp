#include "tilesequence.h"

#include <gtest/gtest.h>

TEST(TileNames, EveryNumberRoundTrips) {
    for (int t = 0; t < TILENO_COUNT; t++)
        ASSERT_EQ(tileno_from_name(name_from_tileno(t), TILENO_ANY), t);
}
