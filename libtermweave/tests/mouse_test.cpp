// Mouse regions: what a report hits is what the last refreshes put on the screen.
#include "internal.h"

#include <gtest/gtest.h>

namespace {

using namespace termweave::detail;

// Leaves release and motion as MouseReport initialises them, so the result counts as a button
// going down.
MouseReport press(int row, int col, int button = MOUSE_LEFT) {
    MouseReport r;
    r.row = row;
    r.col = col;
    r.button = button;
    return r;
}

// Button -1 stands for no button held, the same value the decoder gives for plain motion.
MouseReport motion(int row, int col) {
    MouseReport r = press(row, col, -1);
    r.motion = true;
    return r;
}

// Windows made by hand: the region logic needs no terminal.
struct Regions : testing::Test {
    termweave::window base, popup;
    // The regions on the screen belong to the library and not to the fixture, so they are cleared
    // before each test. Then the screen and both windows get the sizes that the coordinates in the
    // tests depend on.
    void SetUp() override {
        termweave_clear_mouse_regions();
        mouse_screen_resized(10, 20);
        mouse_window_resized(&base, 10, 20);
        mouse_window_resized(&popup, 3, 6);
    }
    // Reports cells as written without drawing any text. The count is in cells, and the position
    // is relative to the window.
    void write(termweave::window &w, int y, int x, int count) { mouse_cells_written(&w, y, x, count); }
};

TEST_F(Regions, CellsWrittenWhileBoundProduceTheKeyAfterRefresh) {
    // A binding does nothing by itself: it marks the cells written while it is in force. The last
    // argument tells whether the key is a key code or a character, and ERR ends the binding for
    // that button. Two buttons can be bound over the same cells.
    wset_mouse_event(&base, MOUSE_LEFT, 0x4000, KEY_CODE_YES);
    wset_mouse_event(&base, MOUSE_WHEEL_UP, 'k', OK);
    write(base, 2, 3, 4);
    wset_mouse_event(&base, MOUSE_LEFT, 0, ERR);
    wset_mouse_event(&base, MOUSE_WHEEL_UP, 0, ERR);
    write(base, 2, 7, 2); // after the binding ended
    EXPECT_EQ(mouse_key_for(press(2, 3)), 0) << "not on the screen before the refresh";
    mouse_window_refreshed(&base, 0, 0);

    EXPECT_EQ(mouse_key_for(press(2, 3)), 0x4000);
    EXPECT_EQ(mouse_key_for(press(2, 6)), 0x4000);
    EXPECT_EQ(mouse_key_for(press(2, 7)), 0);
    EXPECT_EQ(mouse_key_for(press(2, 2)), 0);
    EXPECT_EQ(mouse_key_for(press(2, 4, MOUSE_WHEEL_UP)), 'k');
    EXPECT_EQ(mouse_key_for(press(2, 4, MOUSE_RIGHT)), 0);
    // A click counts when the button goes down. Answering the release as well would give the key
    // twice for one click.
    MouseReport release = press(2, 4);
    release.release = true;
    EXPECT_EQ(mouse_key_for(release), 0);
    // One row above the screen and one below its last row, 9: both must answer 0 and not reach
    // outside the stored cells.
    EXPECT_EQ(mouse_key_for(press(-1, 4)), 0);
    EXPECT_EQ(mouse_key_for(press(10, 4)), 0);
}

TEST_F(Regions, WritesWrapAtTheWindowEdge) {
    wset_mouse_event(&base, MOUSE_LEFT, 'x', OK);
    write(base, 0, 18, 4); // two cells on row 0, two on row 1
    mouse_window_refreshed(&base, 0, 0);
    EXPECT_EQ(mouse_key_for(press(0, 19)), 'x');
    EXPECT_EQ(mouse_key_for(press(1, 0)), 'x');
    EXPECT_EQ(mouse_key_for(press(1, 1)), 'x');
    EXPECT_EQ(mouse_key_for(press(1, 2)), 0);
}

TEST_F(Regions, OverwritingACellRemovesItsKey) {
    wset_mouse_event(&base, MOUSE_LEFT, 'a', OK);
    write(base, 1, 0, 5);
    wset_mouse_event(&base, MOUSE_LEFT, 0, ERR);
    // Written with no binding in force, so the cell at column 2 loses its key while its neighbours
    // keep theirs.
    write(base, 1, 2, 1);
    mouse_window_refreshed(&base, 0, 0);
    EXPECT_EQ(mouse_key_for(press(1, 1)), 'a');
    EXPECT_EQ(mouse_key_for(press(1, 2)), 0);
    // Clears from row 1, column 4 onward, so column 3 is the last cell of that row to keep its
    // key.
    mouse_rows_cleared(&base, 1, 4);
    mouse_window_refreshed(&base, 0, 0);
    EXPECT_EQ(mouse_key_for(press(1, 3)), 'a');
    EXPECT_EQ(mouse_key_for(press(1, 4)), 0);
}

TEST_F(Regions, APopupCoversTheWindowBelowUntilThatIsTouched) {
    wset_mouse_event(&base, MOUSE_LEFT, 'm', OK);
    for (int y = 0; y < 10; y++)
        write(base, y, 0, 20);
    mouse_window_refreshed(&base, 0, 0);
    // The popup's cells carry no key, yet they must hide the 'm' below them. A click on a popup
    // must not reach the window it covers.
    write(popup, 0, 0, 6); // a plain popup at rows 4-6, columns 8-13
    write(popup, 1, 0, 6);
    write(popup, 2, 0, 6);
    mouse_window_refreshed(&popup, 4, 8);
    EXPECT_EQ(mouse_key_for(press(5, 10)), 0);
    EXPECT_EQ(mouse_key_for(press(5, 7)), 'm');

    mouse_window_refreshed(&base, 0, 0); // nothing changed in it: the popup stays on top
    EXPECT_EQ(mouse_key_for(press(5, 10)), 0);
    // Touching marks the whole window as changed, so its next refresh puts all its cells on the
    // screen again, over the popup.
    mouse_window_touched(&base);
    mouse_window_refreshed(&base, 0, 0);
    EXPECT_EQ(mouse_key_for(press(5, 10)), 'm');
}

TEST_F(Regions, HoverReportsEnteringAndLeaving) {
    // Two neighbouring bindings, one on columns 0 and 1 and the other on column 2, with nothing
    // bound from column 3 on.
    wset_mouse_event(&base, MOUSE_HOVER, 0x4bf5, KEY_CODE_YES);
    write(base, 3, 0, 2);
    wset_mouse_event(&base, MOUSE_HOVER, 0x4bf6, KEY_CODE_YES);
    write(base, 3, 2, 1);
    wset_mouse_event(&base, MOUSE_HOVER, 0, ERR);
    mouse_window_refreshed(&base, 0, 0);

    EXPECT_EQ(mouse_key_for(motion(3, 0)), 0x4bf5);
    EXPECT_EQ(mouse_key_for(motion(3, 0)), 0) << "still on the same binding";
    EXPECT_EQ(mouse_key_for(motion(3, 1)), 0);
    // Going straight from one binding to another gives the new key alone, with no KEY_UNHOVER in
    // between. That key comes when the pointer reaches a cell without a hover binding.
    EXPECT_EQ(mouse_key_for(motion(3, 2)), 0x4bf6);
    EXPECT_EQ(mouse_key_for(motion(3, 3)), KEY_UNHOVER);
    EXPECT_EQ(mouse_key_for(motion(4, 3)), 0) << "unhover comes once";
    EXPECT_EQ(mouse_key_for(press(3, 0)), 0) << "hover bindings are not clicks";
}

TEST_F(Regions, InsertedAndDeletedLinesMoveTheKeys) {
    wset_mouse_event(&base, MOUSE_LEFT, 'r', OK);
    write(base, 2, 0, 1);
    // A positive count moves rows down from the given row, so the key on row 2 goes to row 4. A
    // negative one deletes rows there and moves the rest up: 4 - 3 = 1.
    mouse_rows_shifted(&base, 1, 2); // two lines inserted at row 1
    mouse_window_refreshed(&base, 0, 0);
    EXPECT_EQ(mouse_key_for(press(2, 0)), 0);
    EXPECT_EQ(mouse_key_for(press(4, 0)), 'r');
    mouse_rows_shifted(&base, 0, -3); // three deleted at the top
    mouse_window_refreshed(&base, 0, 0);
    EXPECT_EQ(mouse_key_for(press(1, 0)), 'r');
    EXPECT_EQ(mouse_key_for(press(4, 0)), 0);
}

TEST_F(Regions, ClearingRemovesEverythingOnTheScreen) {
    wset_mouse_event(&base, MOUSE_LEFT, 'c', OK);
    write(base, 0, 0, 5);
    mouse_window_refreshed(&base, 0, 0);
    // Shows that the key was there first, since the 0 after clearing would otherwise prove
    // nothing.
    ASSERT_EQ(mouse_key_for(press(0, 0)), 'c');
    // Takes effect on the screen at once, with no refresh needed.
    termweave_clear_mouse_regions();
    EXPECT_EQ(mouse_key_for(press(0, 0)), 0);
}

TEST_F(Regions, ASubwindowSharesItsParentsCells) {
    termweave::window sub; // rows 2-4, columns 3-7 of base, as the sidebar's item list
    sub.parent = &base;
    sub.parent_y = 2;
    sub.parent_x = 3;
    mouse_window_resized(&sub, 3, 5);
    wset_mouse_event(&sub, MOUSE_LEFT, 0x3e61, KEY_CODE_YES);
    write(sub, 0, 0, 5);
    // One cell fits, at column 4, which is row 4, column 7 of base. Row 2 is the subwindow's last,
    // so the other two cells have no row to wrap to and are dropped.
    write(sub, 2, 4, 3);                 // stops at the subwindow's edge
    mouse_window_refreshed(&base, 0, 0); // the parent's refresh shows what the subwindow got
    EXPECT_EQ(mouse_key_for(press(2, 3)), 0x3e61);
    EXPECT_EQ(mouse_key_for(press(2, 7)), 0x3e61);
    EXPECT_EQ(mouse_key_for(press(2, 8)), 0);
    EXPECT_EQ(mouse_key_for(press(4, 7)), 0x3e61);
    EXPECT_EQ(mouse_key_for(press(5, 3)), 0) << "nothing spills below the subwindow";

    mouse_rows_cleared(&base, 0, 0); // erasing the parent erases the subwindow's cells
    // Refreshed at its own place on the screen, the subwindow shows the parent's erased cells,
    // because it keeps none of its own.
    mouse_window_refreshed(&sub, 2, 3);
    EXPECT_EQ(mouse_key_for(press(2, 3)), 0);
}

TEST(MouseBinding, RejectsUnknownButtons) {
    termweave::window w;
    EXPECT_EQ(wset_mouse_event(&w, 6, 'a', OK), ERR);
    EXPECT_EQ(wset_mouse_event(&w, -1, 'a', OK), ERR);
    EXPECT_EQ(wset_mouse_event(nullptr, 0, 'a', OK), ERR);
    // Hover is bound through the same call as the buttons, so the range check has to let it
    // through.
    EXPECT_EQ(wset_mouse_event(&w, MOUSE_HOVER, 'a', OK), OK);
}

} // namespace
