/*
 * Checks that menu and object lists grow as items are added and are emptied when released. A list
 * that has items but a size of 0 is fixed: adding to it does nothing and releasing it leaves its
 * array alone.
 */
#include "menulist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

TEST(MenuList, GrowsAndFrees) {
    dv_menulist ml;
    init_menulist(&ml);
    std::string long_caption(300, 'x');
    add_menu_item(&ml, 7, long_caption.c_str(), 'q', 1);
    EXPECT_EQ(ml.size, 4);
    for (int i = 0; i < 4; i++)
        add_menu_txt(&ml, "line", MI_HEADING);
    // Capacity goes from 0 to 4 and then doubles, so the fifth item brings it to 8.
    EXPECT_EQ(ml.size, 8);
    EXPECT_EQ(ml.icount, 5);
    EXPECT_EQ(ml.items[0].id, 7);
    EXPECT_EQ(ml.items[0].role, MI_NORMAL);
    // The caption of 300 characters is cut to 255, leaving room for the terminator.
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

TEST(MenuList, ItemsAreFilledTheSameWayEverywhere) {
    dv_menuitem item;
    // The filler makes a field that set_menuitem forgets to write show up as 0x5a.
    std::memset(&item, 0x5a, sizeof item);
    set_menuitem(&item, 3, MI_HEADING, nullptr, 'x', 1);
    EXPECT_EQ(item.id, 3);
    EXPECT_EQ(item.level, 0u);
    EXPECT_EQ(item.group_accel, 0);
    EXPECT_STREQ(item.caption, "");
    EXPECT_EQ(item.accel, 'x');
    EXPECT_EQ(item.selected, 1);

    dv_menulist ml{nullptr, 1, 0}; // a list that claims one slot grows to four
    // The array must come from malloc, because the list will grow and release it.
    ml.items = static_cast<dv_menuitem *>(std::malloc(sizeof(dv_menuitem)));
    add_menu_item(&ml, 1, "one", 0, 0);
    add_menu_item(&ml, 2, "two", 'b', 1);
    EXPECT_EQ(ml.size, 4);
    EXPECT_EQ(ml.items[1].role, MI_NORMAL);
    EXPECT_EQ(ml.items[1].accel, 'b');
    EXPECT_EQ(ml.items[1].selected, 1);
    EXPECT_EQ(ml.items[1].group_accel, 0);
    add_menu_txt(&ml, "text", MI_TEXT);
    EXPECT_EQ(ml.items[2].selected, 0);
    EXPECT_EQ(ml.items[2].accel, 0);
    dealloc_menulist(&ml);
}

TEST(ObjList, GrowsFreesAndLeavesFixedListsAlone) {
    dv_objlist ol;
    init_objmenulist(&ol);
    // Use the returned slot before the next add, since growth may move the array. Nine items need
    // 16 slots.
    for (int i = 0; i < 9; i++)
        add_objitem(&ol)->id = i;
    EXPECT_EQ(ol.icount, 9);
    EXPECT_EQ(ol.size, 16);
    EXPECT_EQ(ol.items[8].id, 8);
    // Only the id was written, so this zero comes from add_objitem.
    EXPECT_EQ(ol.items[8].count, 0);
    dealloc_objmenulist(&ol);
    EXPECT_EQ(ol.items, nullptr);
    EXPECT_EQ(ol.size, 0);

    dv_objitem fixed[2] = {};
    dv_objlist constant{fixed, 0, 2};
    EXPECT_EQ(add_objitem(&constant), nullptr);
    dealloc_objmenulist(&constant);
    EXPECT_EQ(constant.items, fixed);
    EXPECT_EQ(constant.icount, 2);
}
