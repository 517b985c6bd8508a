/*
 * Checks that blocks chain newest first, that a zero-byte request still yields a block, and that
 * cleanup empties the list and accepts an empty one.
 */
#include "xmalloc.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Xmalloc, BlocksChainAndCleanupEmptiesTheList) {
    xmalloc_block *list = nullptr;
    xmalloc_cleanup(&list);
    EXPECT_EQ(list, nullptr);

    void *a = xmalloc(&list, 16);
    void *b = xmalloc(&list, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::memset(a, 1, 16);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mem, b);
    EXPECT_EQ(list->next->mem, a);
    xmalloc_cleanup(&list);
    EXPECT_EQ(list, nullptr);
}
