// The menu machinery without a screen: layout, scrolling, columns, accelerators and the keys of
// the menu loop, as tables of cases.
#include "dvcurses/dialog.h"
#include "dvcurses/menu.h"
#include "dvcurses/objmenu.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A menu over items, as curses_display_menu_core builds it, with no windows.
struct MenuFixture {
    // The menu holds raw pointers into these vectors, so none of them may grow or be reassigned
    // once the constructor has run. A copied fixture would still point into the storage of the
    // first one.
    std::vector<dv_menuitem> items;
    std::vector<dv_bool> selected, drawn;
    std::vector<dv_menuitem *> itemptrs;
    std::vector<dv_bool *> selptrs;
    win_menu menu{};

    // The list is copied, so the letters given out here do not show up in the caller's list.
    // Fields of the menu that are not set below stay zero, which means a test starts without a
    // change hook.
    MenuFixture(const std::vector<dv_menuitem> &list, int how, int innerheight = 10) : items(list) {
        selected.assign(items.size(), 0);
        drawn.assign(items.size(), 0);
        // Addresses are taken after items and selected have their final size. itemptrs and selptrs
        // may still reallocate while this loop fills them, so their data() is read after it.
        for (size_t i = 0; i < items.size(); i++) {
            itemptrs.push_back(&items[i]);
            selptrs.push_back(&selected[i]);
        }
        // Both counts cover the whole list because nothing is filtered out. Line i of the menu is
        // therefore item i, and tests can index selected by item.
        menu.s.linecount = menu.s.maxlinecount = static_cast<int>(items.size());
        menu.s.innerheight = innerheight;
        menu.visitems = itemptrs.data();
        menu.visselected = selptrs.data();
        menu.drawn_selected = drawn.data();
        menu.how = how;
        // Letters are given out on the fixture's own items, so a test can press 'a' for the first
        // item that has an id and no preset letter.
        assign_menu_accelerators(items.data(), static_cast<int>(items.size()));
    }
};

// An accel of 0 leaves the letter open for assign_menu_accelerators. Texts and headings are built
// with id 0, which these tests also use for a normal line that cannot be picked.
dv_menuitem item(int id, const char *caption, dv_menuitem_role role = MI_NORMAL, char accel = 0) {
    dv_menuitem it;
    set_menuitem(&it, id, role, caption, accel, 0);
    return it;
}

// Item i has id i and caption "item i" but sits at index i - 1. With 30 items the 25th letter,
// 'y', belongs to id 25 at index 24.
std::vector<dv_menuitem> numbered(int count) {
    std::vector<dv_menuitem> list;
    for (int i = 1; i <= count; i++)
        list.push_back(item(i, ("item " + std::to_string(i)).c_str()));
    return list;
}

// The settings are one global object shared by the whole test program. Saving it and putting it
// back keeps a test that switches to MP_PAGES from changing the offsets expected by later tests.
class MenuSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = settings;
        // Fixed starting values, so that expected offsets do not hang on the program's defaults.
        // Tests about whole pages switch to MP_PAGES themselves.
        settings.menupaging = MP_LINES;
        settings.whichframes = FRAME_ALL;
    }
    void TearDown() override { settings = saved_; }
    interface_settings saved_;
};

TEST(ScrollableLayout, FitsTheRectangleAndNeverLeavesAnEmptyInnerArea) {
    struct Case {
        const char *what;
        int lines, cols;
        bool frames, pages;
        int maxlines, wanted;
        const char *title;
        // An x2 or y2 of -1 lets the area run to the screen's edge. y2 itself is outside the area:
        // y1 13 and y2 21 leave 8 rows.
        int x1, y1, x2, y2;
        int height, innerheight, width, innerwidth, frameheight;
    };
    // A frame costs 2 rows and 4 columns, a title one more row, and the page indicator without
    // frames one row. In the first case 8 rows less 2 leave 6 of the 7 lines, and 15 wanted
    // columns become 19. A 19-character title raises a wanted width of 5 to 19, and 200 wanted
    // columns are cut to 80 - 4 = 76. The last case keeps one inner cell although its height of 4
    // exceeds the 3 screen rows.
    const Case cases[] = {
        {"the main menu's region", 24, 80, true, false, 7, 15, nullptr, 0, 13, 80, 21, 8, 6, 19, 15, 2},
        {"room for every line", 24, 80, true, false, 7, 15, nullptr, 0, 0, -1, -1, 9, 7, 19, 15, 2},
        {"empty list with a title", 24, 80, true, false, 0, 0, "T", 0, 0, -1, -1, 4, 1, 5, 1, 3},
        {"empty list, no title", 24, 80, true, false, 0, 0, nullptr, 0, 0, -1, -1, 3, 1, 5, 1, 2},
        {"a one-line area falls back to the screen", 24, 80, true, false, 5, 10, nullptr, 0, 0, 80, 1, 7, 5,
         14, 10, 2},
        {"no frames, page indicator", 24, 80, false, true, 30, 10, nullptr, 0, 0, -1, -1, 24, 23, 12, 10, 1},
        {"a two-column strip falls back to the screen", 24, 80, true, false, 3, 30, nullptr, 78, 0, -1, -1, 5,
         3, 34, 30, 2},
        {"a long title widens the list", 24, 80, true, false, 3, 5, "A rather long title", 0, 0, -1, -1, 6, 3,
         23, 19, 3},
        {"too wide for the screen", 24, 80, true, false, 3, 200, nullptr, 0, 0, -1, -1, 5, 3, 80, 76, 2},
        {"a screen with no room at all", 3, 5, true, false, 10, 9, "T", 0, 0, -1, -1, 4, 1, 5, 1, 3},
    };
    for (const Case &c : cases) {
        win_scrollable s{};
        s.title = c.title;
        s.maxlinecount = s.linecount = c.maxlines;
        s.wanted_width = c.wanted;
        s.x1 = c.x1, s.y1 = c.y1, s.x2 = c.x2, s.y2 = c.y2;
        // The screen's size and the frame and page choices are passed in, so the cases need
        // neither an open screen nor the global settings.
        layout_scrollable_in(&s, {c.lines, c.cols, c.frames, c.pages});
        EXPECT_EQ(s.height, c.height) << c.what;
        EXPECT_EQ(s.innerheight, c.innerheight) << c.what;
        EXPECT_EQ(s.width, c.width) << c.what;
        EXPECT_EQ(s.innerwidth, c.innerwidth) << c.what;
        EXPECT_EQ(s.frameheight, c.frameheight) << c.what;
        // This lower bound is checked apart from the table, so a case edited to expect an inner
        // size of 0 would still fail. The empty lists and the 3 by 5 screen are the cases that
        // press on it.
        EXPECT_GE(s.innerheight, 1) << c.what;
        EXPECT_GE(s.innerwidth, 1) << c.what;
    }
}

TEST(ScrollableLayout, ThumbIsAtLeastOneCellAndStaysInTheBar) {
    struct Case {
        int innerheight, linecount, offset, top, length;
    };
    // The length is the visible share of the bar, raised to 1: 10 * 10 / 1000 gives 0 and becomes
    // 1. The top spreads the offset over the cells the thumb leaves free, so 500 * (10 - 1) /
    // (1000 - 10) gives 4, and the last offset, 990, gives 9. In a bar of one cell nothing is free
    // and the top stays 0.
    const Case cases[] = {
        {10, 1000, 0, 0, 1}, {10, 1000, 990, 9, 1}, {10, 1000, 500, 4, 1},
        {10, 20, 10, 5, 5},  {5, 6, 1, 1, 4},       {1, 3, 2, 0, 1},
    };
    for (const Case &c : cases) {
        win_scrollable s{};
        s.innerheight = c.innerheight;
        s.linecount = c.linecount;
        s.offset = c.offset;
        scroll_thumb thumb = scrollbar_thumb(&s);
        EXPECT_EQ(thumb.top, c.top) << c.innerheight << " of " << c.linecount << " at " << c.offset;
        EXPECT_EQ(thumb.length, c.length) << c.innerheight << " of " << c.linecount << " at " << c.offset;
    }
}

TEST(ScrollableLayout, PageIndicator) {
    struct Case {
        int innerheight, linecount, offset;
        const char *text;
    };
    // A list that fits on one page, even an empty one, reads "(end)" rather than a count. A partly
    // filled last page counts in full: 41 lines at 10 a page make 5 pages, and offset 40 is on the
    // fifth.
    const Case cases[] = {
        {10, 10, 0, "(end)"},     {10, 0, 0, "(end)"},      {10, 30, 0, "(1 of 3)"},
        {10, 30, 10, "(2 of 3)"}, {10, 41, 40, "(5 of 5)"},
    };
    for (const Case &c : cases) {
        win_scrollable s{};
        s.innerheight = c.innerheight;
        s.linecount = c.linecount;
        s.offset = c.offset;
        char text[64];
        page_indicator_text(&s, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(MenuSettings, ScrollingKeys) {
    struct Case {
        dv_menupaging paging;
        int linecount, offset, key;
        int new_offset;
        // consumed tells whether the key was a scrolling key at all, even if nothing moved. done
        // tells whether it also finishes the window, as Return does, or Space on the last page.
        bool consumed, done;
    };
    const int h = 10;
    // With 25 lines and 10 shown, the last offset is 25 - 10 = 15 by lines but 20 by pages, where
    // the last page starts on a multiple of 10. So '>' from 10 stops at 15 in one mode and reaches
    // 20 in the other. In page mode the arrow keys are consumed without moving, and 'x' is left
    // for the caller in either mode.
    const Case cases[] = {
        {MP_LINES, 25, 7, KEY_HOME, 0, true, false},   {MP_LINES, 25, 7, '^', 0, true, false},
        {MP_LINES, 25, 0, KEY_END, 15, true, false},   {MP_LINES, 25, 0, '|', 15, true, false},
        {MP_LINES, 25, 0, '>', 10, true, false},       {MP_LINES, 25, 10, KEY_NPAGE, 15, true, false},
        {MP_LINES, 25, 5, '<', 0, true, false},        {MP_LINES, 25, 15, KEY_PPAGE, 5, true, false},
        {MP_LINES, 25, 0, ' ', 10, true, false},       {MP_LINES, 25, 15, ' ', 15, true, true},
        {MP_LINES, 25, 0, KEY_UP, 0, true, false},     {MP_LINES, 25, 3, KEY_UP, 2, true, false},
        {MP_LINES, 25, 15, KEY_DOWN, 15, true, false}, {MP_LINES, 25, 3, KEY_DOWN, 4, true, false},
        {MP_LINES, 25, 3, '\r', 3, true, true},        {MP_LINES, 25, 3, KEY_ENTER, 3, true, true},
        {MP_LINES, 25, 3, 'x', 3, false, false},       {MP_LINES, 5, 0, '>', 0, true, false},
        {MP_LINES, 5, 0, KEY_DOWN, 0, true, false},    {MP_LINES, 5, 0, ' ', 0, true, true},
        {MP_PAGES, 25, 0, KEY_END, 20, true, false},   {MP_PAGES, 25, 10, '>', 20, true, false},
        {MP_PAGES, 25, 20, '>', 20, true, false},      {MP_PAGES, 25, 10, KEY_DOWN, 10, true, false},
        {MP_PAGES, 25, 10, KEY_UP, 10, true, false},   {MP_PAGES, 25, 20, ' ', 20, true, true},
        {MP_PAGES, 0, 0, KEY_END, 0, true, false},
    };
    for (const Case &c : cases) {
        settings.menupaging = c.paging;
        win_scrollable s{};
        s.innerheight = h;
        s.linecount = c.linecount;
        s.offset = c.offset;
        // Reset for each case, since a key that does not finish the window is expected to leave
        // this false.
        dv_bool done = false;
        EXPECT_EQ(static_cast<bool>(scroll_using_key(&s, c.key, &done)), c.consumed) << "key " << c.key;
        EXPECT_EQ(s.offset, c.new_offset) << "key " << c.key << " from " << c.offset;
        EXPECT_EQ(static_cast<bool>(done), c.done) << "key " << c.key;
    }
}

TEST_F(MenuSettings, KeepingALineOnScreen) {
    // The same window goes through all the steps, so each one starts from the offset the step
    // before it left.
    win_scrollable s{};
    s.innerheight = 10;
    s.linecount = 25;
    scroll_onscreen(&s, 22);
    EXPECT_EQ(s.offset, 15);
    scroll_onscreen(&s, 3);
    EXPECT_EQ(s.offset, 3);
    settings.menupaging = MP_PAGES;
    // By pages the offset is the start of the page that holds the line: 22 is on the page from 20
    // to 29.
    scroll_onscreen(&s, 22);
    EXPECT_EQ(s.offset, 20);
    // The offset is still 20 when the list becomes empty, so this step shows that it comes back to
    // 0 and not to a negative value.
    s.linecount = 0;
    settings.menupaging = MP_LINES;
    scroll_onscreen(&s, 0);
    EXPECT_EQ(s.offset, 0);
}

TEST(MenuColumns, EverySixteenthAndLaterColumnFoldsIntoTheLast) {
    std::string line;
    for (int c = 0; c < 18; c++)
        line += (c ? "\t" : "") + std::string(1, static_cast<char>('A' + c));
    // The columns are views into the text that was split, so that text has to outlive them.
    std::string_view columns[MENU_COLUMNS];
    // Eighteen letters are joined by 17 tabs. The first 15 stand alone, and the sixteenth column
    // takes the rest with its tabs, so no text is lost.
    ASSERT_EQ(split_menu_columns(line, columns), 16);
    EXPECT_EQ(columns[0], "A");
    EXPECT_EQ(columns[14], "O");
    EXPECT_EQ(columns[15], "P\tQ\tR");
    EXPECT_EQ(split_menu_columns("no tabs", columns), 1);
    // A tab at the end opens one more column, which is empty. Without it the count would be 1.
    EXPECT_EQ(split_menu_columns("a\t", columns), 2);
    EXPECT_EQ(columns[1], "");
}

TEST(MenuColumns, TabbedLinesShareTheirColumns) {
    std::string many;
    for (int c = 0; c < 18; c++)
        many += (c ? "\t" : "") + std::string(1, static_cast<char>('A' + c));
    MenuFixture f({item(1, "a\tbb\tccc"), item(2, "dddd\te\tf"), item(0, "plain text that is wide", MI_TEXT),
                   item(3, many.c_str())},
                  PICK_ANY);
    measure_menu_columns(&f.menu);
    EXPECT_EQ(f.menu.maxcol, 15);
    // Column 0 is "dddd" plus room for the accelerator and mark.
    EXPECT_EQ(f.menu.colpos[0], 0);
    // Four cells of "dddd", four for the letter and mark, and one cell between columns make 9. The
    // next columns add their widest text and the same gap: 9 + 2 + 1 = 12 and 12 + 3 + 1 = 16.
    EXPECT_EQ(f.menu.colpos[1], 9);
    EXPECT_EQ(f.menu.colpos[2], 12);
    EXPECT_EQ(f.menu.colpos[3], 16);
    // The folded column is "P\tQ\tR", five cells wide.
    EXPECT_EQ(f.menu.colpos[15], f.menu.colpos[14] + 2);
    EXPECT_EQ(f.menu.s.wanted_width, f.menu.colpos[15] + 5);

    // The first column has 3 characters in 5 bytes. A PICK_NONE menu keeps no room for a letter
    // and mark, so the second column starts at 3 + 1 = 4, where counting bytes would give 6.
    MenuFixture plain({item(1, "\xc3\xa9t\xc3\xa9\tx"), item(0, "plain text that is wide", MI_TEXT)},
                      PICK_NONE);
    measure_menu_columns(&plain.menu);
    EXPECT_EQ(plain.menu.colpos[1], 4) << "widths of columns count characters, not bytes";
    EXPECT_EQ(plain.menu.s.wanted_width, 23) << "a line without tabs may be wider than the grid";
}

TEST(MenuColumns, LongTextsTakeMoreRowsAndColumnsThatMustStayOneLineDoNot) {
    struct Case {
        const char *caption;
        dv_menuitem_role role;
        int level;
        int width;
        std::vector<std::string> rows;
    };
    // Columns at 0, 10 and 20 (set below); the inner width varies.
    const Case cases[] = {
        {"short enough", MI_TEXT, 0, 30, {"short enough"}},
        {"Strength 5, dexterity 14, constitution 8",
         MI_TEXT,
         0,
         30,
         {"Strength 5, dexterity 14,", "constitution 8"}},
        // an item's letter and mark, and its level's indent, come off the room
        {"one two three four five", MI_NORMAL, 1, 24, {"one two three four", "    five"}},
        {"name\t[on]\tpick up things you walk onto",
         MI_NORMAL,
         0,
         36,
         {"name\t[on]\tpick up things", "\t\tyou walk onto"}},
        // too little room beside the value: the description goes beneath the second column
        {"name\t[on]\tpick up things you walk onto",
         MI_NORMAL,
         0,
         30,
         {"name\t[on]", "\tpick up things you", "\twalk onto"}},
        // not even there: one row, cut when drawn
        {"name\t[on]\tpick up things you walk onto",
         MI_NORMAL,
         0,
         21,
         {"name\t[on]\tpick up things you walk onto"}},
        {"a word longer than the room: abcdefghijklmnopqrstuvwxyz",
         MI_TEXT,
         0,
         14,
         {"a word longer", "than the room:", "abcdefghijklmn", "opqrstuvwxyz"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        // Only a normal item gets an id and a letter here, because a letter and mark take cells
        // from its text and a plain text has the full width. The 30-column text breaks after 25
        // characters, since "constitution" would end at 38.
        dv_menuitem it = item(c.role == MI_NORMAL ? 1 : 0, c.caption, c.role, c.role == MI_NORMAL ? 'a' : 0);
        it.level = static_cast<unsigned>(c.level);
        MenuFixture f({it}, PICK_ANY);
        // The columns are set by hand instead of being measured, so the expected rows depend on
        // the width alone. The third one starts at 20: at width 36 it has 16 cells, enough for
        // "pick up things" but not for "you" after it. At width 30 only 10 are left, and the text
        // moves beneath column 10, where it has 20. The entry after the last column is its end
        // plus the usual gap of one.
        f.menu.maxcol = 2;
        f.menu.colpos[0] = 0, f.menu.colpos[1] = 10, f.menu.colpos[2] = 20, f.menu.colpos[3] = c.width + 1;
        f.menu.s.innerwidth = c.width;
        EXPECT_EQ(menu_item_rows(&f.menu, it), c.rows);
    }
}

TEST(MenuAccelerators, LettersRunThroughBothCasesAndStartAgain) {
    std::vector<dv_menuitem> list;
    list.push_back(item(100, "preset", MI_NORMAL, '#'));
    list.push_back(item(0, "text", MI_TEXT));
    list.push_back(item(0, "no id"));
    for (int i = 1; i <= 54; i++)
        list.push_back(item(i, "x"));
    // The preset '#', the text and the line without an id use up no letter, so 'a' goes to index
    // 3. Past 52 items two lines share a letter.
    assign_menu_accelerators(list.data(), static_cast<int>(list.size()));
    EXPECT_EQ(list[0].accel, '#');
    EXPECT_EQ(list[1].accel, 0);
    EXPECT_EQ(list[2].accel, 0);
    EXPECT_EQ(list[3].accel, 'a');
    EXPECT_EQ(list[3 + 25].accel, 'z');
    EXPECT_EQ(list[3 + 26].accel, 'A');
    EXPECT_EQ(list[3 + 51].accel, 'Z');
    EXPECT_EQ(list[3 + 52].accel, 'a') << "the 53rd letter is a again";
}

TEST_F(MenuSettings, KeysOfTheMenuLoop) {
    struct Case {
        const char *what;
        int how;
        std::vector<int> keys;
        std::vector<int> selected_ids;
        bool done;
        int ended_count;
        // The place of the typed letter in a to z, then A to Z, counted from 1. 'c' is 3 and 'B'
        // is 26 + 2 = 28, whether or not an item carries that letter.
        int letter;
    };
    // The third line has no id and gets no letter, so 'c' stands for id 4. An ended_count of -1 is
    // the player's cancel and -2 the server's. Escape leaves earlier choices marked, so a caller
    // has to look at ended_count before it uses the selection.
    const Case cases[] = {
        {"select all takes only items with an id", PICK_ANY, {'.'}, {1, 2, 4}, false, 0, 0},
        {"select all does nothing in a pick-one menu", PICK_ONE, {'.'}, {}, false, 0, 0},
        {"minus clears in every mode", PICK_ANY, {'.', '-'}, {}, false, 0, 0},
        {"accelerators toggle", PICK_ANY, {'a', 'b', 'a'}, {2}, false, 0, 0},
        {"a pick-one choice ends the menu", PICK_ONE, {'b'}, {2}, true, 0, 0},
        {"accelerators act without marks too", PICK_NONE, {'c'}, {4}, false, 0, 0},
        {"group accelerators pick the first on the page", PICK_ANY, {'g'}, {1}, false, 0, 0},
        {"Escape cancels", PICK_ANY, {'a', 27}, {1}, true, -1, 0},
        {"the Escape key code cancels", PICK_ANY, {KEY_ESCAPE}, {}, true, -1, 0},
        {"a server cancel", PICK_ANY, {KEY_SIGNAL}, {}, true, -2, 0},
        {"a letter in a letter menu", PICK_LETTER, {'c'}, {}, true, 1, 3},
        {"an upper-case letter in a letter menu", PICK_LETTER, {'B'}, {}, true, 1, 28},
        {"Return ends with the selection", PICK_ANY, {'c', '\r'}, {4}, true, 0, 0},
    };
    for (const Case &c : cases) {
        std::vector<dv_menuitem> list = {item(1, "one"), item(2, "two"), item(0, "no id"), item(4, "four"),
                                         item(0, "heading", MI_HEADING)};
        // Two items share the group key, so the case for 'g' shows that only the first of them is
        // taken.
        list[0].group_accel = 'g';
        list[1].group_accel = 'g';
        MenuFixture f(list, c.how);
        for (int key : c.keys)
            menu_handle_key(&f.menu, key);
        std::vector<int> ids;
        // The ids are collected in list order, not in the order the keys were pressed, so the
        // expected lists are in ascending order.
        for (size_t i = 0; i < f.items.size(); i++)
            if (f.selected[i])
                ids.push_back(f.items[i].id);
        EXPECT_EQ(ids, c.selected_ids) << c.what;
        EXPECT_EQ(static_cast<bool>(f.menu.done), c.done) << c.what;
        EXPECT_EQ(f.menu.ended_count, c.ended_count) << c.what;
        EXPECT_EQ(f.menu.letter_result, c.letter) << c.what;
    }
}

TEST_F(MenuSettings, AnAcceleratorOnAnotherPageScrollsToIt) {
    MenuFixture f(numbered(30), PICK_ONE, 10);
    // Index 24 is outside the first ten lines. The view moves to the last full one, 30 - 10 = 20,
    // and the choice then ends the pick-one menu as it would on the first page.
    menu_handle_key(&f.menu, 'y'); // item 25
    EXPECT_EQ(f.menu.s.offset, 20);
    EXPECT_TRUE(f.selected[24]);
    EXPECT_TRUE(f.menu.done);
}

// A change hook that refuses any change. Returning false means the item keeps its old state.
dv_bool veto(win_menu *, int) {
    return false;
}

TEST_F(MenuSettings, AChangeHookCanVetoEvenInAPickOneMenu) {
    MenuFixture f(numbered(3), PICK_ONE);
    f.menu.changefn = veto;
    // Without the hook this key would both select and end the menu. A refused change must do
    // neither, or the menu would close with nothing chosen.
    menu_handle_key(&f.menu, 'a');
    EXPECT_FALSE(f.selected[0]);
    EXPECT_FALSE(f.menu.done);
}

// What the search question's answers do to a menu of 30 lines, 10 shown, in the order given.
template <class Menu>
void expect_search_steps(Menu &menu, void (*search)(const char *, void *), const char *kind) {
    // The question's answer arrives as text, so a server's cancel is a string of this one
    // character. Its terminator is written out because the search reads it as a C string.
    const char cancel[2] = {SERVERCANCEL_CHAR, 0};
    struct Step {
        const char *answer;
        int offset;
        bool done;
    };
    const Step steps[] = {
        {"item 27", 20, false},         // scrolled to the first caption holding the text
        {"nothing like it", 20, false}, // no match: where it was
        {"\033", 20, false},            // the player's Escape: where it was
        {cancel, 20, true},             // a server's cancel of the question ends the menu
    };
    // The menu is not reset between steps. The offset of 20 reached by the first step is what the
    // next ones must keep, and the cancel comes last because it ends the menu. The match at index
    // 26 is held to 30 - 10 = 20.
    for (const Step &step : steps) {
        search(step.answer, &menu);
        EXPECT_EQ(menu.s.offset, step.offset) << kind << " " << step.answer;
        EXPECT_EQ(static_cast<bool>(menu.done), step.done) << kind << " " << step.answer;
    }
    EXPECT_EQ(menu.ended_count, -2) << kind << ": the server's cancel cancels the menu";
}

TEST_F(MenuSettings, MenusAndObjectMenusSearchAlike) {
    MenuFixture f(numbered(30), PICK_ANY, 10);
    expect_search_steps(f.menu, menu_search_callback, "menu");

    // The same 30 captions and 10 visible lines as the menu above, so one set of expected offsets
    // serves both kinds.
    std::vector<dv_objitem> objects(30);
    std::vector<int> selected(objects.size(), 0);
    for (size_t i = 0; i < objects.size(); i++) {
        std::snprintf(objects[i].caption, sizeof objects[i].caption, "item %zu", i + 1);
        objects[i].id = static_cast<int>(i + 1);
        objects[i].role = MI_NORMAL;
    }
    // As in the menu fixture, the window holds raw pointers into the two vectors, which must not
    // change size during the search.
    win_objmenu objmenu{};
    objmenu.s.linecount = objmenu.s.maxlinecount = static_cast<int>(objects.size());
    objmenu.s.innerheight = 10;
    objmenu.items = objects.data();
    objmenu.selected = selected.data();
    objmenu.how = PICK_ANY;
    objmenu.selcount = -1;
    expect_search_steps(objmenu, objmenu_search_callback, "object menu");
}

TEST(MenuCallback, StoresTheIdsOrTheCancelMark) {
    int out[3] = {7, 7, 7};
    const int ids[] = {4, 9};
    curses_menu_callback(ids, 2, out);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 9);
    // No ids at all counts as a cancel just like the two negative counts, so the receiver cannot
    // tell them apart. The 7 is put back each time so that an old mark cannot pass for a new one.
    for (int count : {0, -1, -2}) {
        out[0] = 7;
        curses_menu_callback(nullptr, count, out);
        EXPECT_EQ(out[0], CURSES_MENU_CANCELLED) << count;
    }
    // The mark is three above the smallest 32-bit int, far from the small ids used in these menus.
    // The number is pinned because code may compare against it.
    EXPECT_EQ(CURSES_MENU_CANCELLED, -2147483645);
}

TEST(MenuPlacement, ByHintSidebarAndGame) {
    struct Case {
        int hint, sidebar, msgheight;
        bool game;
        int x1, x2, y2;
    };
    // On 132 columns a sidebar of 40 puts the inventory at 132 - 40 = 92, and without one a
    // container starts at 132 - 64 = 68. During a game a one-line question lies over the message
    // rows, so y2 is their height, and x2 is the sidebar's width if there is one. A -1 leaves that
    // side open.
    const Case cases[] = {
        {PLHINT_ONELINER, 0, 3, true, 0, -1, 3},     {PLHINT_ONELINER, 40, 3, true, 0, 40, 3},
        {PLHINT_INVENTORY, 40, 3, true, 92, -1, -1}, {PLHINT_CONTAINER, 40, 0, false, 92, -1, -1},
        {PLHINT_ANYWHERE, 0, 3, true, -1, -1, 0},    {PLHINT_URGENT, 0, 3, true, -1, -1, 0},
        {PLHINT_CONTAINER, 0, 0, false, 68, -1, -1}, {PLHINT_ANYWHERE, 0, 0, false, 0, -1, -1},
        {PLHINT_ONELINER, 0, 0, false, 0, -1, -1},   {PLHINT_ANYWHERE, 40, 3, true, 0, -1, -1},
    };
    for (const Case &c : cases) {
        menu_rect r = menu_placement(c.hint, {132, c.sidebar, c.msgheight, c.game});
        EXPECT_EQ(r.x1, c.x1) << c.hint << " " << c.sidebar << " " << c.game;
        EXPECT_EQ(r.x2, c.x2) << c.hint << " " << c.sidebar << " " << c.game;
        EXPECT_EQ(r.y2, c.y2) << c.hint << " " << c.sidebar << " " << c.game;
    }
}

TEST(MenuText, CutsFallOnCharacterBoundaries) {
    struct Case {
        const char *text;
        size_t max, cut;
    };
    // The cut is a number of bytes, moved back to the start of a character that would not fit
    // whole. Two bytes of "a" and a two-byte letter leave 1. It can be 0, as for a three-byte sign
    // with room for two, so a loop that advances by the cut needs its own way to make progress.
    const Case cases[] = {
        {"plain", 3, 3},
        {"plain", 10, 5},
        {"a\xc3\xa9", 2, 1},
        {"a\xc3\xa9", 3, 3},
        {"\xe2\x82\xac", 2, 0},
        {"x\xf0\x9f\x98\x80y", 4, 1},
        {"x\xf0\x9f\x98\x80y", 5, 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf8_cut_length(c.text, c.max), c.cut) << c.text << " at " << c.max;
}

} // namespace
