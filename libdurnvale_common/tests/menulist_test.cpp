#include "menulist.h"

#include <gtest/gtest.h>

#include <string>

TEST(MenuList, GrowsAndFrees) {
    dv_menulist ml;
    init_menulist(&ml);
    std::string long_caption(300, 'x');
    add_menu_item(&ml, 7, long_caption.c_str(), 'q', 1);
    EXPECT_EQ(ml.size, 4);
    for (int i = 0; i < 4; i++)
        add_menu_txt(&ml, "line", MI_HEADING);
    EXPECT_EQ(ml.size, 8);
    EXPECT_EQ(ml.icount, 5);
    EXPECT_EQ(ml.items[0].id, 7);
    EXPECT_EQ(ml.items[0].role, MI_NORMAL);
    EXPECT_EQ(std::string(ml.items[0].caption).size(), 255u);
    EXPECT_EQ(ml.items[4].role, MI_HEADING);
    EXPECT_EQ(ml.items[4].id, 0);
    dealloc_menulist(&ml);
    EXPECT_EQ(ml.items, nullptr);
    EXPECT_EQ(ml.icount, 0);
    dealloc_menulist(&ml); // harmless on an emptied list
}

TEST(MenuList, FixedListIsLeftAlone) {
    dv_menuitem fixed[1];
    set_menuitem(&fixed[0], 1, MI_TEXT, "fixed", 0, 0);
    dv_menulist ml{fixed, 0, 1};
    add_menu_item(&ml, 2, "more", 0, 0);
    EXPECT_EQ(ml.icount, 1);
    dealloc_menulist(&ml);
    EXPECT_EQ(ml.items, fixed);
}
