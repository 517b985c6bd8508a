// The layouts themselves are checked at compile time in the header; this pins the enumerations
// whose values a stored file or a peer relies on.
#include "durnvale_types.h"

#include <gtest/gtest.h>

TEST(EngineRecords, EnumerationValues) {
    EXPECT_EQ(DIR_SERVERCANCEL, -2);
    EXPECT_EQ(DIR_SELF, 10);
    EXPECT_EQ(PREFIX_COUNT, 6);
    EXPECT_EQ(GAME_CREATED, 13);
    EXPECT_EQ(LS_CRASHED, -2);
    EXPECT_EQ(DVCREATE_FAIL, -2);
    EXPECT_EQ(PLHINT_INVENTORY, 7);
    EXPECT_EQ(msgc_mail, 76);
    EXPECT_EQ(msgc_curprompt, 72);
}
