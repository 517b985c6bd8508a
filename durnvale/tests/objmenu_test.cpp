// Object menus and the inventory sidebar without a screen: line texts, colours, the keys of the
// menu loop, the sidebar's shares, and the hand-over of the engine's lists, as tables of cases.
#include "dvcurses/dialog.h"
#include "dvcurses/objmenu.h"
#include "dvcurses/settings.h"
#include "dvcurses/sidebar.h"
#include "dvcurses/windows.h"
#include "menulist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds an uncursed single object. The caption is cut to its field and ended with a null byte, a
// letter of 0 means that none is given, and a weight of -1 means that none is known. Fields not
// named here are zero, the group key among them.
dv_objitem object(int id, const char *caption, char accel = 0, int weight = -1) {
    dv_objitem it{};
    std::snprintf(it.caption, sizeof it.caption, "%s", caption);
    it.id = id;
    it.role = MI_NORMAL;
    it.count = 1;
    it.oclass = 2;
    it.weight = weight;
    it.buc = B_UNCURSED;
    it.accel = accel;
    return it;
}

dv_objitem heading(const char *caption, char group_accel = 0) {
    dv_objitem it = object(0, caption);
    // Starts from an ordinary object and overrides what sets a heading apart; the id of 0 is one
    // that the tests give to no object.
    it.role = MI_HEADING;
    it.oclass = -1;
    it.group_accel = group_accel;
    return it;
}

// An object menu over items, as curses_display_objects builds it, with no windows.
struct ObjMenuFixture {
    std::vector<dv_objitem> items;
    // One state for each line, headings included: 0 is not chosen, -1 is the whole stack, and a
    // positive number is a count.
    std::vector<int> selected;
    // The menu holds bare pointers into the two vectors above. Resizing either vector, or copying
    // the fixture, would leave it pointing at the wrong storage.
    win_objmenu menu{};

    ObjMenuFixture(const std::vector<dv_objitem> &list, int how, int innerheight = 10) : items(list) {
        selected.assign(items.size(), 0);
        menu.s.linecount = menu.s.maxlinecount = static_cast<int>(items.size());
        menu.s.innerheight = innerheight;
        menu.items = items.data();
        menu.selected = selected.data();
        menu.how = how;
        // -1 says that no count is being typed.
        menu.selcount = -1;
        // This must follow the copy into the fixture, since the letters are written into the
        // fixture's own items and the caller's list stays unchanged.
        assign_menu_accelerators(items.data(), static_cast<int>(items.size()));
    }
    void keys(const std::vector<int> &keys) {
        for (int key : keys)
            objmenu_handle_key(&menu, key);
    }
};

class ObjMenuSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        // The settings are one global shared by the whole program. Each test works on known values
        // and TearDown puts the old ones back, so the order of the tests does not matter.
        saved_ = settings;
        settings.menupaging = MP_LINES;
        settings.whichframes = FRAME_ALL;
        settings.invweight = false;
    }
    void TearDown() override { settings = saved_; }
    interface_settings saved_;
};

// Six arrows in two groups, a heading between them: a b c ')' , d e f '['.
std::vector<dv_objitem> two_groups() {
    std::vector<dv_objitem> list;
    list.push_back(heading("Weapons", ')'));
    for (int i = 1; i <= 3; i++) {
        list.push_back(object(i, ("arrow " + std::to_string(i)).c_str()));
        // The group key is stored on each object as well as on its heading, because it is the
        // objects that such a key selects.
        list.back().group_accel = ')';
    }
    list.push_back(heading("Armor", '['));
    for (int i = 4; i <= 6; i++) {
        list.push_back(object(i, ("mail " + std::to_string(i)).c_str()));
        list.back().group_accel = '[';
    }
    return list;
}

} // namespace

TEST(ObjMenuColours, BlessedCursedLookupIsBounded) {
    struct Case {
        int colorbuc, buc, pair;
    };
    // The three colours in an option's name stand for blessed, uncursed and cursed, in that order.
    // Red is pair 2, green 3, brown 4 and cyan 7, while gray and no colour give 0.
    // CBUC_GREEN_BROWN_RED with an uncursed object therefore gives 4.
    const Case cases[] = {
        {CBUC_CYAN_GRAY_RED, B_BLESSED, 7},
        {CBUC_CYAN_GRAY_RED, B_UNCURSED, 0},
        {CBUC_CYAN_GRAY_RED, B_CURSED, 2},
        {CBUC_CYAN_GREEN_RED, B_UNCURSED, 3},
        {CBUC_GREEN_GRAY_RED, B_BLESSED, 3},
        {CBUC_GREEN_CYAN_RED, B_UNCURSED, 7},
        {CBUC_GREEN_BROWN_RED, B_UNCURSED, 4},
        {CBUC_GREEN_BROWN_RED, B_CURSED, 2},
        {CBUC_NO_COLOR, B_BLESSED, 0},
        {CBUC_NO_COLOR, B_CURSED, 0},
        {CBUC_CYAN_GRAY_RED, B_UNKNOWN, 0},
        {CBUC_CYAN_GRAY_RED, B_DONT_CARE, 0},
        // values no table holds: a damaged record or option
        {CBUC_CYAN_GRAY_RED, -1, 0},
        {CBUC_CYAN_GRAY_RED, 5, 0},
        {CBUC_CYAN_GRAY_RED, 1 << 30, 0},
        {-1, B_CURSED, 0},
        {CBUC_AMOUNT, B_CURSED, 0},
        {1000000, B_BLESSED, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(buc_color_pair(c.colorbuc, c.buc), c.pair) << c.colorbuc << " " << c.buc;
}

TEST(ObjMenuLines, TextOfEachKindOfLine) {
    struct Case {
        const char *what;
        dv_objitem item;
        // Decides whether the state is passed at all: without marks the call gets a null pointer,
        // as for a sidebar line.
        bool marks;
        int state, how;
        bool invweight;
        const char *text;
    };
    dv_objitem arrows = object(1, "2 arrows", 'a', 20);
    dv_objitem no_letter = object(2, "a rock", 0, 10);
    dv_objitem no_weight = object(3, "a wand", 'c', -1);
    // The sign after the letter shows the state: a dash for 0, a plus for -1 and a hash for a
    // count. The caption is not consulted, so a count of 12 on "2 arrows" still gives a hash. The
    // weight needs both the option and a value other than -1.
    const Case cases[] = {
        {"unchosen, with its weight", arrows, true, 0, PICK_ANY, true, "a - 2 arrows {20}"},
        {"the whole stack", arrows, true, -1, PICK_ANY, false, "a + 2 arrows"},
        {"a count of it", arrows, true, 12, PICK_ANY, false, "a # 2 arrows"},
        {"no letter, no prefix", no_letter, true, 0, PICK_ANY, true, "a rock {10}"},
        {"a weight of -1 is not shown", no_weight, true, 0, PICK_ANY, true, "c - a wand"},
        {"a pick-none list shows no marks", arrows, true, -1, PICK_NONE, false, "a - 2 arrows"},
        {"the sidebar shows no marks", arrows, false, 0, PICK_NONE, true, "a - 2 arrows {20}"},
        {"a heading with its group key", heading("Weapons", ')'), true, 0, PICK_ANY, true, "Weapons ')'"},
        {"a heading without one", heading("Armor"), true, 0, PICK_ANY, true, "Armor"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(objlist_row_text(c.item, c.marks ? &c.state : nullptr, c.how, c.invweight), c.text)
            << c.what;
    }
}

TEST(ObjMenuLines, LongRowsAreBuiltWholeAndCutOnCharacterBoundaries) {
    // 252 bytes of two-byte characters fill the caption; prefix and weight go past 256 bytes.
    std::string caption;
    // The loop stops at 252 bytes: at 250 there is room for one more pair, and at 252 the test 254
    // < 254 fails. That also fits the caption field with its terminator, so nothing is lost before
    // the row is built.
    while (caption.size() + 2 < BUFSZ - 2)
        caption += "\xc3\xa9";
    dv_objitem item = object(1, caption.c_str(), 'a', 12345);
    int state = 0;
    std::string text = objlist_row_text(item, &state, PICK_ANY, true);
    EXPECT_EQ(text, "a - " + caption + " {12345}") << "nothing is lost to a fixed buffer";
    // Four bytes of prefix, 252 of caption and eight of weight make 264, more than a buffer of
    // BUFSZ bytes could hold.
    EXPECT_GT(text.size(), static_cast<size_t>(BUFSZ));
    EXPECT_EQ(text.substr(text.size() - 8), " {12345}");
    struct Case {
        int width;
        size_t bytes;
    };
    // The first four bytes are the prefix and each following character takes two. A width of 5
    // would split the first of them and falls back to 4, while 6 takes it whole. A width past the
    // end gives the full length, and a negative one gives 0.
    const Case cases[] = {{0, 0}, {4, 4}, {5, 4}, {6, 6}, {7, 6}, {300, text.size()}, {-3, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(objlist_row_cut(text, c.width), c.bytes) << c.width;

    // A caption that fills its field with no terminator is read to the field's end only.
    dv_objitem full = object(2, "");
    // Overwrites the terminator as well. A reader that looked for a null byte would run on into
    // the fields behind the caption.
    std::memset(full.caption, 'x', sizeof full.caption);
    EXPECT_EQ(objlist_row_text(full, nullptr, PICK_NONE, false), std::string(BUFSZ, 'x'));
}

TEST(ObjMenuLines, WantedWidth) {
    dv_objitem arrows = object(1, "2 arrows", 'a', 20);
    dv_objitem plain = object(2, "2 arrows");
    struct Case {
        std::vector<dv_objitem> items;
        bool invweight;
        int width;
    };
    // An object adds two columns to its caption, four more for "a - " if it has a letter, and five
    // for " {20}" if weights are shown: 8 + 2 + 5 + 4 = 19. A heading adds only its group key,
    // four columns, and not the two that objects get.
    const Case cases[] = {
        {{plain}, false, 8 + 2},         {{arrows}, false, 8 + 2 + 4},
        {{arrows}, true, 8 + 2 + 5 + 4}, {{heading("Weapons", ')')}, true, 7 + 4},
        {{heading("Weapons")}, true, 7}, {{}, true, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(objmenu_wanted_width(c.items.data(), static_cast<int>(c.items.size()), c.invweight),
                  c.width);
}

TEST_F(ObjMenuSettings, KeysOfTheObjectMenuLoop) {
    struct Case {
        const char *what;
        int how;
        std::vector<int> keys;
        std::vector<int> states; // per line, headings included
        int selcount;
        bool done;
        int ended_count;
    };
    const std::vector<int> none(8, 0);
    const Case cases[] = {
        {"a count, then the letter", PICK_ANY, {'1', '2', 'a'}, {0, 12, 0, 0, 0, 0, 0, 0}, -1, false, 0},
        {"the letter again deselects", PICK_ANY, {'1', '2', 'a', 'a'}, none, -1, false, 0},
        {"no count: the whole stack", PICK_ANY, {'b'}, {0, 0, -1, 0, 0, 0, 0, 0}, -1, false, 0},
        {"a fifth digit past 65535 is dropped", PICK_ANY, {'7', '0', '0', '0', '0'}, none, 7000, false, 0},
        {"65535 is allowed", PICK_ANY, {'6', '5', '5', '3', '5'}, none, 65535, false, 0},
        {"backspace takes the last digit", PICK_ANY, {'4', '2', KEY_BACKSPACE}, none, 4, false, 0},
        {"backspace after one digit clears the count", PICK_ANY, {'5', KEY_BACKSPACE}, none, -1, false, 0},
        {"a count in a pick-one menu", PICK_ONE, {'3', 'c'}, {0, 0, 0, 3, 0, 0, 0, 0}, -1, true, 0},
        {"select all skips headings", PICK_ANY, {'.'}, {0, -1, -1, -1, 0, -1, -1, -1}, -1, false, 0},
        {"select all only picks many", PICK_ONE, {'.'}, none, -1, false, 0},
        {"minus clears in any mode", PICK_ANY, {'.', '-'}, none, -1, false, 0},
        {"toggle all", PICK_ANY, {'a', '@'}, {0, 0, -1, -1, 0, -1, -1, -1}, -1, false, 0},
        {"a group key picks its whole group", PICK_ANY, {'['}, {0, 0, 0, 0, 0, -1, -1, -1}, -1, false, 0},
        {"a group key again clears it", PICK_ANY, {'[', '['}, none, -1, false, 0},
        {"a group key with a count", PICK_ANY, {'2', ')'}, {0, 2, 2, 2, 0, 0, 0, 0}, -1, false, 0},
        {"group keys only pick many", PICK_ONE, {'['}, none, -1, false, 0},
        {"Escape cancels", PICK_ANY, {'a', 27}, {0, -1, 0, 0, 0, 0, 0, 0}, -1, true, -1},
        {"the Escape key code cancels", PICK_ANY, {KEY_ESCAPE}, none, -1, true, -1},
        {"a server cancel", PICK_ONE, {KEY_SIGNAL}, none, -1, true, -2},
        {"Return ends with the choice", PICK_ANY, {'a', '\r'}, {0, -1, 0, 0, 0, 0, 0, 0}, -1, true, 0},
        {"a special key is no letter", PICK_ANY, {0x100 + 'a'}, none, -1, false, 0},
    };
    for (const Case &c : cases) {
        // Every case gets a new menu, since the keys change the states, the typed count and the
        // done flag.
        ObjMenuFixture f(two_groups(), c.how);
        f.keys(c.keys);
        EXPECT_EQ(f.selected, c.states) << c.what;
        EXPECT_EQ(f.menu.selcount, c.selcount) << c.what;
        EXPECT_EQ(static_cast<bool>(f.menu.done), c.done) << c.what;
        // 0 is a normal end or a menu still open, -1 a cancel by the player and -2 a cancel by the
        // server. A cancel leaves the states as they were, so the caller has to look at this value
        // before it reads them.
        EXPECT_EQ(f.menu.ended_count, c.ended_count) << c.what;
    }
}

TEST_F(ObjMenuSettings, PageKeysActOnThePageShownAndLettersReachOtherPages) {
    std::vector<dv_objitem> list;
    for (int i = 1; i <= 30; i++)
        list.push_back(object(i, ("thing " + std::to_string(i)).c_str()));
    {
        ObjMenuFixture f(list, PICK_ANY, 10);
        f.menu.s.offset = 10;
        f.keys({','});
        for (int i = 0; i < 30; i++)
            EXPECT_EQ(f.selected[i], i >= 10 && i < 20 ? -1 : 0) << i;
        // The dot chooses all thirty objects and the backslash then clears only the ten shown,
        // leaving the opposite pattern to the one after the comma.
        f.keys({'.', '\\'});
        for (int i = 0; i < 30; i++)
            EXPECT_EQ(f.selected[i], i >= 10 && i < 20 ? 0 : -1) << i;
        // The tilde toggles the page shown. Those ten lines were the only ones not chosen, so now
        // every line is.
        f.keys({'~'});
        for (int i = 0; i < 30; i++)
            EXPECT_EQ(f.selected[i], -1) << i;
    }
    {
        ObjMenuFixture f(list, PICK_ONE, 10);
        // The states are set directly because a letter key in a pick-one menu would end it at the
        // first choice. One lies on the first page and one on the page shown.
        f.selected[3] = f.selected[12] = -1;
        f.menu.s.offset = 10;
        f.keys({'\\'});
        EXPECT_EQ(f.selected[3], -1) << "backslash clears only the page shown, in pick-one menus too";
        EXPECT_EQ(f.selected[12], 0);
        f.keys({'y'}); // item 25, on the third page
        EXPECT_EQ(f.menu.s.offset, 20);
        EXPECT_EQ(f.selected[24], -1);
        EXPECT_TRUE(f.menu.done);
    }
}

TEST_F(ObjMenuSettings, AcceleratorsCompareAsWholeCodes) {
    // On platforms where char is signed this letter is stored as -23, while the key arrives as
    // 233. The lookup has to treat the stored letter as an unsigned byte to match the two.
    std::vector<dv_objitem> list = {object(1, "high", static_cast<char>(0xe9)), object(2, "low", 'i')};
    struct Case {
        int key;
        int found;
    };
    const Case cases[] = {
        {0xe9, 0},          // the byte as the terminal library reports it
        {0x100 + 0xe9, -1}, // a special key whose low byte is that letter
        {-23, -1},          // the byte read as a signed char
        {'i', 1},           {0x100 + 'i', -1}, {0, -1}, {KEY_SIGNAL, -1},
    };
    for (const Case &c : cases) {
        ObjMenuFixture f(list, PICK_ANY);
        EXPECT_EQ(find_objmenu_accelerator(&f.menu, c.key), c.found) << c.key;
    }
}

TEST_F(ObjMenuSettings, TheInventoryViewOffersActionsInsteadOfChoosing) {
    std::vector<dv_objitem> list = {object(1, "a dagger", 'a'), object(2, "a cloak", 'b')};
    ObjMenuFixture f(list, PICK_ONE);
    // The flag changes what a letter does even though the menu is a pick-one: the key returns the
    // line to offer actions for and leaves its state alone.
    f.menu.inventory_view = true;
    objmenu_key_result r = objmenu_handle_key(&f.menu, 'b');
    EXPECT_EQ(r.outcome, OBJKEY_ITEM_ACTIONS);
    // The result names the line's index, counted from zero, and not the object's id, which is 2
    // here.
    EXPECT_EQ(r.item, 1);
    EXPECT_EQ(f.selected[1], 0);
    EXPECT_FALSE(f.menu.done) << "the view stays open until an action is chosen";
    // Searching is also left to the caller: the key handler only reports that it was asked for.
    EXPECT_EQ(objmenu_handle_key(&f.menu, ':').outcome, OBJKEY_SEARCH);
}

TEST(ObjMenuPlacement, ByHintAndGame) {
    struct Case {
        const char *what;
        bool right_edge;
        int hint;
        bool game;
        objmenu_placement want;
    };
    const Case cases[] = {
        {"inventory and container menus at the top right", true, PLHINT_INVENTORY, true, {0, 60}},
        {"also outside a game", true, PLHINT_CONTAINER, false, {0, 60}},
        {"a one-line menu in a game at the top left", false, PLHINT_ONELINER, true, {0, 0}},
        {"a one-line menu outside a game centred", false, PLHINT_ONELINER, false, {7, 30}},
        {"any other hint centred", false, PLHINT_ANYWHERE, true, {7, 30}},
    };
    for (const Case &c : cases) {
        // The menu is 10 rows by 20 columns on a screen of 24 by 80. At the right edge its left
        // column is 80 - 20 = 60; centred it starts at (24 - 10) / 2 = 7 and (80 - 20) / 2 = 30.
        objmenu_placement at = place_objmenu(10, 20, c.right_edge, c.hint, 24, 80, c.game);
        EXPECT_EQ(at.top, c.want.top) << c.what;
        EXPECT_EQ(at.left, c.want.left) << c.what;
    }
    // The plain sum would give 80 - 90 = -10, so the column is held at 0.
    EXPECT_EQ(place_objmenu(10, 90, true, PLHINT_INVENTORY, 24, 80, true).left, 0)
        << "never left of the screen";
}

TEST(ItemActions, TitleWithWeightAndItsLimit) {
    EXPECT_EQ(item_actions_title(object(1, "2 arrows", 'a', 20), true), "a - 2 arrows {20}");
    EXPECT_EQ(item_actions_title(object(1, "2 arrows", 'a', 20), false), "a - 2 arrows");
    EXPECT_EQ(item_actions_title(object(1, "2 arrows", 'a', -1), true), "a - 2 arrows");
    std::string caption;
    for (int i = 0; i < 100; i++)
        caption += "\xe2\x82\xac"; // three bytes each
    std::string title = item_actions_title(object(1, caption.c_str(), 'b', 5), true);
    // The prefix takes 4 bytes and 41 characters take 123, which makes 127. One more character
    // would need 130. The weight comes after the caption, so it is lost when the caption is cut.
    EXPECT_EQ(title.size(), 4u + 41 * 3) << "127 bytes at most, on a character boundary";
}

// ---- the sidebar ----

TEST(Sidebar, SharesOfTheHeight) {
    // Each part counts its heading as a row, and a divider takes one more. The divider's row
    // counts from zero; -1 means that no line is drawn.
    struct Case {
        int h, inv, floor;
        sidebar_shares want;
    };
    // Five floor objects need 5 + 1 = 6 rows, the divider takes 1, and 30 - 6 - 1 = 23 are left
    // for the pack, which puts the divider on row 23. With a height of 1 the divider takes the
    // only row and both lists get nothing.
    const Case cases[] = {
        {30, 40, 5, {23, 6, 23}},   // the floor's need, the rest to the pack
        {30, 40, 0, {30, 0, -1}},   // no floor: no line
        {30, 0, 5, {0, 30, -1}},    // nothing carried: the floor has it all
        {30, 0, 0, {30, 0, -1}},    // both empty: "Not carrying anything"
        {30, 3, 40, {4, 25, 4}},    // a short pack leaves the floor the rest
        {30, 40, 40, {15, 14, 15}}, // both long: about half each
        {3, 5, 5, {1, 1, 1}},       {2, 5, 5, {1, 0, 1}},
        {1, 5, 5, {0, 0, 0}},       {0, 5, 5, {0, 0, -1}}, // no height draws nothing
        {-2, 5, 5, {0, 0, -1}},
    };
    for (const Case &c : cases) {
        sidebar_shares s = share_sidebar(c.h, c.inv, c.floor);
        EXPECT_EQ(s.inventory_rows, c.want.inventory_rows) << c.h << " " << c.inv << " " << c.floor;
        EXPECT_EQ(s.floor_rows, c.want.floor_rows) << c.h << " " << c.inv << " " << c.floor;
        EXPECT_EQ(s.divider_row, c.want.divider_row) << c.h << " " << c.inv << " " << c.floor;
        // Subtracting headings and divider from a tiny height could go below zero, so this is
        // checked for every case.
        EXPECT_GE(s.inventory_rows, 0);
        EXPECT_GE(s.floor_rows, 0);
    }
}

TEST(Sidebar, OmittedEntriesCountOnlyObjects) {
    std::vector<dv_objitem> items;
    items.push_back(heading("Weapons"));
    for (int i = 1; i <= 4; i++)
        items.push_back(object(i, "arrow", static_cast<char>('a' + i - 1)));
    items.push_back(heading("Armor"));
    for (int i = 5; i <= 8; i++)
        items.push_back(object(i, "mail", static_cast<char>('a' + i - 1)));
    // A size of 0 marks a list over a fixed array, here the vector's storage; the last value is
    // the number of entries.
    dv_objlist list{items.data(), 0, static_cast<int>(items.size())}; // 10 entries, 8 objects
    struct Case {
        int rows;
        sidebar_part want;
    };
    // When not everything fits, one row is given up for the note. Nine rows show eight entries,
    // and the note counts the two objects left. Hidden headings are not counted: six rows hide
    // five entries but report 4. An omitted value of -1 means no note.
    const Case cases[] = {
        {10, {10, -1}}, {20, {10, -1}}, // everything fits: no note
        {9, {8, 2}},                    // hidden: the last two mails
        {6, {5, 4}},                    // hidden: the Armor heading and four mails
        {5, {4, 5}},                    // hidden: one arrow, the heading, four mails
        {1, {0, 8}},                    // only the note
        {0, {0, -1}},                   // no room at all
        {-1, {0, -1}},
    };
    for (const Case &c : cases) {
        sidebar_part p = fit_sidebar_part(c.rows, list, 8);
        EXPECT_EQ(p.shown, c.want.shown) << c.rows;
        EXPECT_EQ(p.omitted, c.want.omitted) << c.rows;
    }
}

namespace {

dv_objlist heap_list(int count, int capacity) {
    dv_objlist ol;
    init_objmenulist(&ol);
    // The new entry is filled in the same statement that adds it, so no pointer into the array is
    // kept while a later addition may move it.
    for (int i = 0; i < count; i++)
        *add_objitem(&ol) =
            object(i + 1, ("thing " + std::to_string(i + 1)).c_str(), static_cast<char>('a' + i));
    // The body runs at most once, because size is set to the capacity at its end. A list that has
    // already grown that far is left as it is, so capacity is a lower bound.
    while (ol.size < capacity) { // spare room past icount, as a grown list has
        ol.items = static_cast<dv_objitem *>(std::realloc(ol.items, sizeof(dv_objitem) * capacity));
        ol.size = capacity;
    }
    return ol;
}

} // namespace

// The client's side of the hand-over (the engine's side is in the engine's tests): the client copies
// icount entries, never size, frees a heap list, leaves a fixed one alone, and keeps the copy with
// no screen open. Under the sanitizers a leak or a double free fails this test.
TEST(SidebarLists, TheClientTakesOverEachListAsTheHeaderSays) {
    ASSERT_EQ(sidebar, nullptr) << "no screen: the lists are stored all the same";
    dv_objlist grown = heap_list(3, 16);
    ASSERT_TRUE(objlist_is_well_formed(&grown));
    // True hands over the carried objects and false those on the floor. Each call replaces the
    // client's earlier copy of that list.
    curses_list_items(&grown, true);
    // The pointer and count are cleared in the caller's own list, so no stale address to the
    // released array remains there.
    EXPECT_EQ(grown.items, nullptr) << "the client released the engine's list";
    EXPECT_EQ(grown.icount, 0);
    ASSERT_EQ(inventory.icount, 3);
    EXPECT_EQ(inventory.size, 3) << "exactly icount entries are kept";
    EXPECT_STREQ(inventory.items[2].caption, "thing 3");

    static dv_objitem fixed_items[2] = {object(7, "fixed one", 'x'), object(8, "fixed two", 'y')};
    // The size of 0 tells the client that the array was not allocated and must not be released,
    // while the count still gives two entries to copy.
    dv_objlist fixed{fixed_items, 0, 2};
    ASSERT_TRUE(objlist_is_well_formed(&fixed));
    curses_list_items(&fixed, false);
    EXPECT_EQ(fixed.items, fixed_items) << "a fixed array is never freed";
    ASSERT_EQ(flooritems.icount, 2);
    EXPECT_NE(flooritems.items, fixed_items) << "the client keeps its own copy";
    EXPECT_STREQ(flooritems.items[1].caption, "fixed two");

    dv_objlist empty;
    init_objmenulist(&empty);
    // An empty list is a real update: it removes the two stored entries and leaves a null pointer,
    // not an empty allocation.
    curses_list_items(&empty, false);
    EXPECT_EQ(flooritems.icount, 0);
    EXPECT_EQ(flooritems.items, nullptr);

    dv_objlist unterminated = heap_list(1, 1);
    // Fills the caption to its last byte, terminator included. The copy must end the text itself,
    // so it keeps BUFSZ - 1 characters.
    std::memset(unterminated.items[0].caption, 'z', BUFSZ);
    curses_list_items(&unterminated, true);
    EXPECT_EQ(std::strlen(inventory.items[0].caption), static_cast<size_t>(BUFSZ - 1));

    // The stored lists are globals that outlive a test, so they are emptied here; otherwise the
    // next test would start with this one's inventory.
    cleanup_sidebar(true);
    EXPECT_EQ(inventory.icount, 0);
    EXPECT_EQ(inventory.items, nullptr);
}

TEST(SidebarLists, AClickOnAnUnknownLetterDoesNothing) {
    dv_objlist one = heap_list(1, 1);
    curses_list_items(&one, true);
    // The only entry has the letter a, so neither this letter nor the 0 below names a carried
    // object.
    item_actions_from_sidebar('q'); // no such letter: no engine call, no menu
    item_actions_from_sidebar(0);
    EXPECT_EQ(inventory.icount, 1);
    cleanup_sidebar(true);
}
