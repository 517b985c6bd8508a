// Object menus and the inventory sidebar as a person uses them: a real game of velmoor in tmux
// (the inventory and its item actions, dropping and picking up with counts, the sidebar with both
// lists at 132x50 and a click on one of its lines), and a narrow object menu from velmoor-popups.
#include "testsupport/game.h"
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::column_of;
using testsupport::row_of;
using testsupport::Screen;
using testsupport::ScreenOptions;

ScreenOptions sized(int cols, int rows) {
    ScreenOptions o;
    o.cols = cols;
    o.rows = rows;
    return o;
}

// Polls until the text is absent, so it also succeeds at once when the text was never drawn. A
// caller must know that the text has been on the screen, or a true result proves nothing.
bool gone(const Screen &screen, const std::string &text) {
    return screen.wait_until([&](const std::string &s) { return s.find(text) == std::string::npos; });
}

// A male human Hedge Mage, who starts with a dagger (a) and two apples (b), chosen through the
// menus; answers the message-of-the-day question and the set seed's score list question on the way.
void start_hedge_mage(Screen &screen) {
    // Either screen may come first, so the wait accepts both; waiting for the message alone would
    // hang the helper whenever the game opens straight on its menu.
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("Message of the Day") != std::string::npos ||
               s.find("n - new game") != std::string::npos;
    })) << screen.text();
    if (screen.text().find("Message of the Day") != std::string::npos) {
        // The same key answers this question and starts a new game below. The old text has to
        // leave the screen before the second press, otherwise that press could land on the wrong
        // prompt.
        screen.send_keys({"n"});
        ASSERT_TRUE(gone(screen, "Message of the Day")) << screen.text();
    }
    ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("not eligible for the high score table")) << screen.text();
    screen.send_keys({"y"});
    ASSERT_TRUE(screen.wait_for_text("Shall I pick a character for you?")) << screen.text();
    screen.send_keys({"n"});
    // The prompts come in this order, and each one is awaited before its key is sent. The letter h
    // is used twice, for the role and for the race, so a key that arrived too early could answer
    // the wrong question.
    for (const char *step : {"Pick a role", "Pick the race", "Pick the gender", "Pick the alignment"}) {
        ASSERT_TRUE(screen.wait_for_text(step)) << screen.text();
        // The step is turned into a std::string because comparing two char pointers with == would
        // compare addresses and not the words.
        screen.send_keys({std::string(step) == "Pick a role"       ? "h"
                          : std::string(step) == "Pick the race"   ? "h"
                          : std::string(step) == "Pick the gender" ? "m"
                                                                   : "n"});
    }
    ASSERT_TRUE(screen.wait_for_text("What is your name")) << screen.text();
    screen.send_text("Holder");
    screen.send_keys({"Enter"});
    // The ASSERT macros leave a function with a plain return, which is why this helper is void and
    // hands no success flag to its caller.
    ASSERT_TRUE(testsupport::past_more(screen)) << screen.text();
}

// A game from a fixed seed in a scratch user folder: a random level may put gold or an object on
// the square the player starts on, and the tests count on an empty floor there.
std::vector<std::string> velmoor(const testsupport::TempDir &user) {
    // The file has to exist before the returned command runs. The folder belongs to the caller and
    // must outlive the game started in it.
    testsupport::write_file(user / "Velmoor.conf", "seed=\"4711\"\n");
    return {testsupport::build_program("velmoor").string(), "-U", user.path().string()};
}

} // namespace

TEST(ObjectMenuScreen, TheInventoryOffersItemActionsAndCancellingReturnsToTheList) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    // Locals are destroyed in reverse order, so with the folder declared first the screen goes
    // away before the folder the game was using.
    Screen screen(velmoor(user), sized(80, 24));
    start_hedge_mage(screen);
    // The map counts as ready only when a player symbol is drawn and the name question is gone;
    // either condition alone could hold on a screen that is still changing.
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("@") != std::string::npos && s.find("What is your name") == std::string::npos;
    })) << screen.text();
    screen.send_keys({"i"});
    ASSERT_TRUE(screen.wait_for_text("b - 2 apples {4}")) << screen.text();
    int title_row = row_of(screen, "Inventory:");
    ASSERT_NE(title_row, -1) << screen.text();
    // Rows count from zero, and row_of gives -1 for missing text, which the assertion above has
    // ruled out. The limit of 1 leaves room for a frame line over the title.
    EXPECT_LE(title_row, 1) << "the inventory stands at the top\n" << screen.text();
    std::string apples = screen.lines()[static_cast<size_t>(row_of(screen, "b - 2 apples"))];
    // The added dollar sign marks the end of the line, so the frame character is matched only when
    // it is the last thing on it. Column 79 is then the last of 80, counted from zero.
    EXPECT_EQ(column_of(apples + "$", "\xe2\x94\x82$"), 79) << "and at the right edge\n" << screen.text();

    screen.send_keys({"b"});
    ASSERT_TRUE(screen.wait_for_text("e - eat something")) << screen.text();
    EXPECT_NE(row_of(screen, "d - drop an item"), -1) << screen.text();
    EXPECT_NE(row_of(screen, "b - 2 apples {4}"), -1) << "the item is the action menu's title\n"
                                                      << screen.text();
    screen.send_keys({"Escape"});
    ASSERT_TRUE(gone(screen, "e - eat something")) << screen.text();
    EXPECT_NE(row_of(screen, "Inventory:"), -1) << "cancelling the actions returns to the list\n"
                                                << screen.text();

    screen.send_keys({"b"});
    ASSERT_TRUE(screen.wait_for_text("d - drop an item")) << screen.text();
    screen.send_keys({"d"});
    // Contrast this with Escape above, which closed only the action menu: choosing an action
    // closes the inventory list behind it as well.
    ASSERT_TRUE(gone(screen, "Inventory:")) << "an action ends the view\n" << screen.text();
    // The drop runs as the next command: the apples are no longer carried.
    screen.send_keys({"i"});
    ASSERT_TRUE(screen.wait_for_text("a - a dagger")) << screen.text();
    EXPECT_EQ(row_of(screen, "b - 2 apples"), -1) << screen.text(); // the message line says "You drop"
    screen.send_keys({"Escape"});
}

TEST(ObjectMenuScreen, CountsAtDropAndPickUpAndTheSidebarWithBothListsAndAClick) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    Screen screen(velmoor(user), sized(132, 50));
    start_hedge_mage(screen);
    // The carried weight is the dagger's 10 plus 4 for the two apples. The text stops at the slash
    // so that the capacity after it does not matter.
    ASSERT_TRUE(screen.wait_for_text("Inventory: 14/")) << screen.text();
    // Slots count stacks and not pieces: the dagger is one and both apples together are the other.
    EXPECT_NE(row_of(screen, "(2/52 slots)"), -1) << screen.text();
    EXPECT_NE(row_of(screen, "b - 2 apples {4}"), -1) << screen.text();
    EXPECT_EQ(row_of(screen, "Things that are here:"), -1) << "nothing lies here yet\n" << screen.text();

    // Drop everything: the kinds, then every object.
    screen.send_keys({"D"});
    ASSERT_TRUE(screen.wait_for_text("Drop what type of items?")) << screen.text();
    // The two symbols choose one kind each, the dagger's and the apples', and Enter confirms.
    // Leaving one out would keep something in the pack and spoil the check for an empty one below.
    screen.send_keys({")", "%", "Enter"});
    ASSERT_TRUE(screen.wait_for_text("What would you like to drop?")) << screen.text();
    screen.send_keys({"."});
    // A plus sign in place of the dash marks a whole stack as chosen. Seeing it proves that the
    // key was handled before Enter is sent.
    ASSERT_TRUE(screen.wait_for_text("b + 2 apples")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("Things that are here:")) << screen.text();
    // This waits and does not look just once, because the floor heading can already be drawn while
    // the old inventory part is still on the screen.
    EXPECT_TRUE(gone(screen, "slots)")) << "with nothing carried the floor has the whole height\n"
                                        << screen.text();
    // Row 0 holds the frame, so row 1 is the first line inside it.
    EXPECT_EQ(row_of(screen, "Things that are here:"), 1) << screen.text();

    // Pick up one of the two apples.
    screen.send_keys({","});
    ASSERT_TRUE(screen.wait_for_text("Pick up what?")) << screen.text();
    int apples_row = row_of(screen, "2 apples {4}");
    ASSERT_NE(apples_row, -1) << screen.text();
    std::string line = screen.lines()[static_cast<size_t>(apples_row)];
    // The menu's letter is read from the screen, not assumed. In a line containing "b - 2 apples
    // {4}" the letter stands four bytes before "2 apples": the letter itself, a space, a dash and
    // a space.
    std::string letter = line.substr(line.find("2 apples") - 4, 1);
    screen.send_keys({"1"});
    ASSERT_TRUE(screen.wait_for_text("Count: 1")) << screen.text();
    screen.send_keys({letter});
    // The hash sign means that a typed count was taken and not the whole stack. The caption still
    // names both apples, since it describes the stack lying there.
    ASSERT_TRUE(screen.wait_for_text(letter + " # 2 apples")) << screen.text();
    EXPECT_TRUE(gone(screen, "Count: 1")) << "the count is used up\n" << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(gone(screen, "Pick up what?")) << screen.text();

    // The sidebar: the inventory on top, a line, then what lies here.
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        // The leading dash belongs to a line with an item letter, which tells the carried apple
        // from the one still on the floor. Both texts must appear in one and the same capture, so
        // a half-drawn sidebar does not pass.
        return s.find("- an apple {2}") != std::string::npos && s.find("(1/52 slots)") != std::string::npos;
    })) << screen.text();
    int inv_row = row_of(screen, "Inventory: ");
    int floor_row = row_of(screen, "Things that are here:");
    ASSERT_EQ(inv_row, 1) << screen.text();
    ASSERT_GT(floor_row, inv_row) << screen.text();
    std::vector<std::string> lines = screen.lines();
    EXPECT_NE(lines[static_cast<size_t>(floor_row - 1)].find("│──────────"), std::string::npos)
        << "the dividing line stands above the floor\n"
        << screen.text();
    // Of the rows 0 to 49 the last is the frame. Two objects and their heading need three rows, 46
    // to 48, so the heading is on 46.
    EXPECT_EQ(floor_row, 46) << "the floor takes its count + 1 rows at the bottom\n" << screen.text();
    EXPECT_NE(lines[47].find("an apple {2}"), std::string::npos) << screen.text();
    EXPECT_NE(lines[48].find("a dagger {10}"), std::string::npos) << screen.text();
    std::vector<testsupport::Cell> heading = screen.cells()[1];
    // A screen column is needed here, not a byte offset: the frame characters before the heading
    // take several bytes each but only one cell.
    int sidebar_col = column_of(lines[1], "Inventory:");
    EXPECT_TRUE(heading[static_cast<size_t>(sidebar_col)].underline) << "headings are underlined";

    // A menu over the sidebar closes without a turn passing: the lines and their clicks come back.
    screen.send_keys({"i"});
    // The menu covers the sidebar's heading, so the slots text vanishing shows that the menu has
    // been drawn on top.
    ASSERT_TRUE(gone(screen, "(1/52 slots)")) << screen.text();
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_for_text("(1/52 slots)")) << screen.text();
    // A resize lays the sidebar out again from the stored lists.
    screen.resize(120, 40);
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("(1/52 slots)") != std::string::npos &&
               s.find("Things that are here:") != std::string::npos;
    })) << screen.text();
    // The same sum as before with 40 rows: the frame is on 39, the two objects on 37 and 38, and
    // the heading on 36.
    EXPECT_EQ(row_of(screen, "Things that are here:"), 36) << screen.text();
    lines = screen.lines();
    // The narrower screen has moved the sidebar, so the column found before the resize no longer
    // fits and a click there could miss.
    sidebar_col = column_of(lines[1], "Inventory:");

    // A click on the carried apple offers its actions; eating it empties the pack.
    int carried_row = row_of(screen, "- an apple {2}");
    // Four columns past the sidebar's left edge skips the letter, the dash and the spaces, and
    // lands on the item's name.
    screen.click(carried_row, sidebar_col + 4);
    ASSERT_TRUE(screen.wait_for_text("e - eat something")) << screen.text();
    screen.send_keys({"e"});
    // The eaten apple was the last thing carried. The inventory part disappears, and the floor
    // heading moves up to row 1, as it did after dropping everything.
    ASSERT_TRUE(gone(screen, "slots)")) << screen.text();
    EXPECT_EQ(row_of(screen, "Things that are here:"), 1) << screen.text();
}

TEST(ObjectMenuScreen, TheCountStopsBeforeTheFrameCorner) {
    SKIP_WITHOUT_TMUX();
    Screen screen({testsupport::test_program("velmoor-popups").string(), "objects", "any", "3"});
    ASSERT_TRUE(screen.wait_for_text("c - o3")) << screen.text();
    // 65535 is the largest count the menu accepts, and so the longest text the bottom frame line
    // has to hold.
    screen.send_keys({"6", "5", "5", "3", "5"});
    ASSERT_TRUE(screen.wait_for_text("Count: 655")) << screen.text();
    std::string bottom = screen.lines()[static_cast<size_t>(row_of(screen, "Count: 655"))];
    // Ten columns lie between the corners and "Count: 65535" needs twelve, so the last two digits
    // are not shown. The literal is split because the C of "Count" is a hexadecimal digit and
    // would otherwise be read as part of the escape before it.
    EXPECT_NE(bottom.find("\xe2\x94\x94"
                          "Count: 655\xe2\x94\x98"),
              std::string::npos)
        << "the text is cut two short of the width, the corner stays\n"
        << screen.text();
    screen.send_keys({"b", "Enter"});
    // One object was chosen, the second, with the full count: cutting the text on the frame leaves
    // the stored number alone.
    ASSERT_TRUE(screen.wait_for_text("result: 1 2:65535")) << screen.text();
}

TEST(ObjectMenuScreen, PagedAndSearchedAsOtherMenus) {
    SKIP_WITHOUT_TMUX();
    Screen screen({testsupport::test_program("velmoor-popups").string(), "--pages", "objects", "any", "60"});
    ASSERT_TRUE(screen.wait_for_text("a - o1")) << screen.text();
    ASSERT_TRUE(screen.wait_for_text("(1 of 3)")) << screen.text();
    EXPECT_EQ(row_of(screen, "o50"), -1) << screen.text();
    screen.send_keys({":"});
    ASSERT_TRUE(screen.wait_for_text("Search:")) << screen.text();
    screen.send_text("o50");
    screen.send_keys({"Enter"});
    // Letters run from a to z and then from A, so X is 26 + 24 = 50, the letter of the fiftieth
    // object.
    ASSERT_TRUE(screen.wait_for_text("X - o50")) << screen.text();
    EXPECT_NE(row_of(screen, "(3 of 3)"), -1) << screen.text();
    screen.send_keys({"2", "X"});
    ASSERT_TRUE(screen.wait_for_text("X # o50")) << screen.text();
    // Turning back a page hides the chosen line, so the result below shows that a choice survives
    // on a page that is not displayed when the menu ends.
    screen.send_keys({"<"});
    ASSERT_TRUE(screen.wait_for_text("(2 of 3)")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("result: 1 50:2")) << screen.text();
}

// The wheel as the extended mouse form reports it, over a zero-based cell.
void wheel(Screen &screen, bool down, int row, int col) {
    // Button 65 is the wheel turned down and 64 turned up. The report counts from one and puts the
    // column before the row, the reverse of the parameters here: down at row 5, column 10 is sent
    // as 65;11;6.
    screen.send_bytes(std::string("\x1b[<") + (down ? "65;" : "64;") + std::to_string(col + 1) + ";" +
                      std::to_string(row + 1) + "M");
}

TEST(ObjectMenuScreen, TheWheelScrollsOverTextAndBlanks) {
    SKIP_WITHOUT_TMUX();
    Screen screen({testsupport::test_program("velmoor-popups").string(), "objects", "any", "60"});
    ASSERT_TRUE(screen.wait_for_text("a - o1")) << screen.text();
    int row = row_of(screen, "a - o1");
    int col = column_of(screen.lines()[static_cast<size_t>(row)], "a - o1");
    wheel(screen, true, row, col + 2);     // over the text
    // "a - o1" is six columns wide, so an offset of 7 is past the end of such a short line but
    // still inside the menu.
    wheel(screen, true, row + 3, col + 7); // over the blanks right of a short line
    // Each report scrolls one line. Waiting for the second object to go, not the first, makes sure
    // that both reports were handled before the row is compared.
    ASSERT_TRUE(gone(screen, "b - o2")) << "two lines scrolled away\n" << screen.text();
    EXPECT_EQ(row_of(screen, "c - o3"), row) << screen.text();
    wheel(screen, false, row + 1, col + 7);
    ASSERT_TRUE(screen.wait_for_text("b - o2")) << screen.text();
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_for_text("result:")) << screen.text();
}

TEST(ObjectMenuScreen, ANarrowSidebarCutsItsLinesVisiblyAtItsColumns) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    // The map keeps 80 columns and the remaining 23, from 80 to 102, are the sidebar's.
    Screen screen(velmoor(user), sized(103, 30)); // no outer frame: the sidebar has 23 columns
    start_hedge_mage(screen);
    ASSERT_TRUE(screen.wait_for_text("Inventory: 14/")) << screen.text();
    std::vector<std::string> lines = screen.lines();
    int col = column_of(lines[0], "Inventory: 14/");
    ASSERT_EQ(col, 80) << screen.text();
    std::string heading = lines[0].substr(lines[0].find("Inventory:")); // the capacity is rolled
    EXPECT_EQ(heading.substr(heading.size() - 2), "wt") << "the slots give way to the weight\n"
                                                        << screen.text();
    // The cut line fills exactly 23 columns: 22 characters of text and one for the ellipsis. The
    // ellipsis takes several bytes, so the length is judged in columns.
    EXPECT_EQ(lines[1].substr(lines[1].find("a - ")), "a - a dagger (weapon i\u2026") << screen.text();
    // The apples stand directly under the dagger, which they would not if the long line had been
    // continued on a row of its own.
    EXPECT_EQ(lines[2].substr(lines[2].find("b - ")), "b - 2 apples {4}") << "nothing wrapped\n"
                                                                          << screen.text();
}

TEST(ObjectMenuScreen, AResizeLaysTheOpenMenuOutAgain) {
    SKIP_WITHOUT_TMUX();
    Screen screen({testsupport::test_program("velmoor-popups").string(), "objects", "any", "40"});
    ASSERT_TRUE(screen.wait_for_text("a - o1")) << screen.text();
    EXPECT_EQ(row_of(screen, "o40"), -1) << screen.text();
    screen.send_keys({"3", "b"});
    ASSERT_TRUE(screen.wait_for_text("b # o2")) << screen.text();
    screen.resize(100, 50);
    // N is 26 + 14 = 40, the last object's letter, so finding it means that the list reaches its
    // end on this screen.
    ASSERT_TRUE(screen.wait_for_text("N - o40")) << "the taller screen shows the whole list\n"
                                                 << screen.text();
    EXPECT_NE(row_of(screen, "b # o2"), -1) << "the choice is kept\n" << screen.text();
    screen.resize(80, 24);
    ASSERT_TRUE(gone(screen, "N - o40")) << screen.text();
    screen.send_keys({"Enter"});
    // The count of 3 given to the second object has survived both growing and shrinking the
    // screen.
    ASSERT_TRUE(screen.wait_for_text("result: 1 2:3")) << screen.text();
}
