// The client's popups on a real terminal, used as a person uses them: keys in, screen read back.
// The popups come from velmoor-popups, which opens one real popup and then shows its answer.
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testsupport::column_of;
using testsupport::row_of;
using testsupport::Screen;
using testsupport::ScreenOptions;

// Takes its list by value so the program path can go in front of it. The callers then pass just
// the driver's own arguments, as in {"menu", "any", "40"}.
std::vector<std::string> popup_args(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::test_program("velmoor-popups").string());
    return args;
}

// The answer line(s), joined: a long answer wraps onto the next rows.
std::string answer(const Screen &screen) {
    std::string joined;
    for (const std::string &line : screen.lines())
        joined += line;
    size_t at = joined.find("result: ");
    // The 8 is the length of "result: ". While the popup is still open the marker is not on the
    // screen and the answer reads as empty, so a caller can poll this from the first moment.
    return at == std::string::npos ? "" : joined.substr(at + 8);
}

// Waits for the answer to be shown whole, then compares it.
void expect_answer(const Screen &screen, const std::string &expected) {
    // The outcome of the wait is dropped on purpose: if the answer never matches, the comparison
    // below fails and prints both the answer found and the whole screen.
    screen.wait_until([&](const std::string &) { return answer(screen) == expected; });
    EXPECT_EQ(answer(screen), expected) << screen.text();
}

// Each of these frame characters takes three bytes in UTF-8. Code that cuts one out of a line by
// byte position has to count three, as the password test does.
const std::string top_left = "\xe2\x94\x8c", bottom_left = "\xe2\x94\x94", vline = "\xe2\x94\x82";

// Of 40 entries every fifth is a heading without a letter, so 32 items can be picked: a to z for
// the first 26, then A to F. Item 39 has seven headings before it, is therefore the 32nd, and gets
// F.
TEST(MenuScreen, PickAnyWithAcceleratorsOnOtherPages) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"menu", "any", "40"}));
    ASSERT_TRUE(screen.wait_for_text("Pick something")) << screen.text();
    EXPECT_NE(row_of(screen, "a - item 1"), -1) << screen.text();
    EXPECT_EQ(row_of(screen, "item 39"), -1) << "the list is longer than the screen";
    // Each key that changes the page or a mark is followed by a wait for its effect, so the next
    // key is not sent to a menu that has yet to react.
    screen.send_keys({">"});
    ASSERT_TRUE(screen.wait_for_text("F - item 39")) << screen.text();
    screen.send_keys({"F"});
    ASSERT_TRUE(screen.wait_for_text("F + item 39")) << screen.text();
    screen.send_keys({"a"}); // on the first page: the menu goes back there
    ASSERT_TRUE(screen.wait_for_text("a + item 1")) << screen.text();
    // The first b marks item 2 and the second clears it again, so it must be missing from the
    // answer. The answer starts with the number of picks and lists the ids in menu order, 1 before
    // 39, although 39 was picked first.
    screen.send_keys({"b", "b", "Enter"});
    expect_answer(screen, "2 1 39");
    // The driver holds the answer on the screen until one more key comes. That key has to be sent
    // before the exit status can be awaited.
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

// With nine entries the fifth is a heading, so letters a to h go to items 1 to 4 and 6 to 9. The
// last menu line is an item with id 0. Selecting all must give eight ids, with neither a 5 nor a 0
// among them.
TEST(MenuScreen, SelectAllTakesOnlyItemsWithAnId) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"menu", "any", "9"}));
    ASSERT_TRUE(screen.wait_for_text("an item without an id")) << screen.text();
    screen.send_keys({"."});
    ASSERT_TRUE(screen.wait_for_text("h + item 9")) << screen.text();
    screen.send_keys({"Enter"});
    expect_answer(screen, "8 1 2 3 4 6 7 8 9");
}

TEST(MenuScreen, EscapeAndSpaceOnAShortList) {
    SKIP_WITHOUT_TMUX();
    {
        Screen screen(popup_args({"menu", "one", "3"}));
        ASSERT_TRUE(screen.wait_for_text("c - item 3")) << screen.text();
        screen.send_keys({"Escape"});
        // Cancelling reports a count of -1, which differs from finishing with nothing picked. The
        // driver's loop over the ids then runs zero times, so the number stands alone.
        expect_answer(screen, "-1");
    }
    {
        Screen screen(popup_args({"menu", "one", "3"}));
        ASSERT_TRUE(screen.wait_for_text("c - item 3")) << screen.text();
        screen.send_keys({"Space"}); // a list that fits: space finishes at once
        // Space here finishes the menu instead of cancelling it: the count is 0, not -1.
        expect_answer(screen, "0");
    }
}

TEST(MenuScreen, ScrollbarAndPageIndicator) {
    SKIP_WITHOUT_TMUX();
    {
        Screen screen(popup_args({"menu", "any", "40"}));
        ASSERT_TRUE(screen.wait_for_text("a - item 1")) << screen.text();
        // The thumb: reverse-video cells in the column left of the right frame line.
        auto thumb_rows = [&] {
            // The screen is read afresh on each call, so the same lambda can measure the thumb
            // before and after the scroll. Asking for a blank cell with the frame line directly to
            // its right keeps other reversed text out. The driver sets menu headings to bold, so
            // those do not count either.
            std::vector<int> rows;
            auto cells = screen.cells();
            for (size_t r = 0; r < cells.size(); r++) {
                for (size_t c = 1; c < cells[r].size(); c++)
                    if (cells[r][c].reverse && cells[r][c].text == " " && c + 1 < cells[r].size() &&
                        cells[r][c + 1].text == vline)
                        rows.push_back(static_cast<int>(r));
            }
            return rows;
        };
        std::vector<int> first = thumb_rows();
        ASSERT_FALSE(first.empty()) << screen.text_with_attributes();
        // The screen has 24 rows. The thumb may run from row 2 down to row 22, the last one above
        // the bottom frame line on row 23.
        EXPECT_EQ(first.front(), 2) << "the thumb starts at the top";
        screen.send_keys({"End"});
        // The item without an id is the last line of the menu, so seeing it shows that End has
        // taken effect and the thumb can be measured again.
        ASSERT_TRUE(screen.wait_for_text("an item without an id")) << screen.text();
        std::vector<int> last = thumb_rows();
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(last.back(), 22) << "and ends at the bottom";
        // Scrolling moves the thumb but must not change its length, since the list and the window
        // are the same size as before.
        EXPECT_EQ(first.size(), last.size());
    }
    {
        Screen screen(popup_args({"--pages", "menu", "any", "40"}));
        ASSERT_TRUE(screen.wait_for_text("(1 of 3)")) << screen.text();
        screen.send_keys({">"});
        ASSERT_TRUE(screen.wait_for_text("(2 of 3)")) << screen.text();
        EXPECT_NE(row_of(screen, "item 21"), -1) << "a page starts where the last one ended";
        // Down should change nothing here, so there is no new text to wait for, and End follows at
        // once.
        screen.send_keys({"Down"}); // no line scrolling with pages
        screen.send_keys({"End"});
        ASSERT_TRUE(screen.wait_for_text("(3 of 3)")) << screen.text();
        screen.send_keys({"Home"});
        ASSERT_TRUE(screen.wait_for_text("(1 of 3)")) << screen.text();
    }
}

TEST(MenuScreen, SearchBringsTheFirstMatchOnScreen) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"menu", "any", "40"}));
    ASSERT_TRUE(screen.wait_for_text("a - item 1")) << screen.text();
    screen.send_keys({":"});
    ASSERT_TRUE(screen.wait_for_text("Search:")) << screen.text();
    screen.send_text("item 37");
    screen.send_keys({"Enter"});
    // The wait includes the "D - " because the words typed into the search box would already
    // satisfy a wait for "item 37" alone. D is the 30th letter in the menu's order, and item 37 is
    // the 30th item after its seven headings.
    ASSERT_TRUE(screen.wait_for_text("D - item 37")) << screen.text();
    EXPECT_EQ(row_of(screen, "Search:"), -1) << "the search popup is gone";
    screen.send_keys({":"});
    ASSERT_TRUE(screen.wait_for_text("Search:")) << screen.text();
    screen.send_keys({"Escape"}); // a cancelled search leaves the menu as it was
    ASSERT_TRUE(
        screen.wait_until([](const std::string &s) { return s.find("Search:") == std::string::npos; }));
    EXPECT_NE(row_of(screen, "D - item 37"), -1) << screen.text();
    // A count of 1 also shows that neither search marked anything by itself: 37 is in the answer
    // because of the D key.
    screen.send_keys({"D", "Enter"});
    expect_answer(screen, "1 37");
}

// The two rows hold "a, bb, ccc" and "dddd, e, f" split by tabs. Column one must be as wide as
// "dddd" and column two as wide as "bb" for the later cells to start at the same place.
TEST(MenuScreen, ColumnsLineUp) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"columns"}));
    ASSERT_TRUE(screen.wait_for_text("Columns")) << screen.text();
    std::vector<std::string> lines = screen.lines();
    int first = row_of(screen, "bb"), second = row_of(screen, "dddd");
    // These must stop the test on failure, since a row of -1 would index outside the vector below.
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_EQ(column_of(lines[first], "bb"), column_of(lines[second], "e "));
    EXPECT_EQ(column_of(lines[first], "ccc"), column_of(lines[second], "f "));
    // The third item has 18 cells, A to R. P is the sixteenth, and Q and R follow it in the same
    // column with a single blank between them.
    EXPECT_NE(row_of(screen, "O P Q R"), -1) << "columns past the sixteenth fold into it\n" << screen.text();
    EXPECT_NE(row_of(screen, "a line without tabs is wider than the grid"), -1);
}

TEST(MenuScreen, ResizeWhileOpen) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"menu", "any", "40"}));
    ASSERT_TRUE(screen.wait_for_text("a - item 1")) << screen.text();
    // Scrolls to the end first, so the resize has to bring the top of the list back as well as
    // enlarge the box.
    screen.send_keys({">"});
    ASSERT_TRUE(screen.wait_for_text("F - item 39")) << screen.text();
    screen.resize(100, 50);
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("a - item 1") != std::string::npos;
    })) << "at 50 rows every line fits\n"
        << screen.text();
    std::vector<std::string> lines = screen.lines();
    int top = row_of(screen, top_left);
    ASSERT_NE(top, -1);
    int left = column_of(lines[top], top_left);
    // The box is 29 columns wide, frame included. Of 100 columns 71 are left over, and integer
    // division puts 35 of them on the left side. At 80 columns the same sum gives 25.
    EXPECT_EQ(left, (100 - 29) / 2) << screen.text();
    screen.resize(80, 24);
    // The terminal shows what it kept of the old screen until the client has drawn again.
    EXPECT_TRUE(screen.wait_until([&](const std::string &) {
        lines = screen.lines();
        // The row count is tested first because the old screen may still have another height, and
        // lines[23] may be read only once 24 rows are known to exist.
        return lines.size() == 24 && column_of(lines[0], top_left) == (80 - 29) / 2 &&
               column_of(lines[23], bottom_left) == (80 - 29) / 2;
    })) << "the box is re-placed inside the screen\n"
        << screen.text();
    screen.send_keys({"Escape"});
    EXPECT_TRUE(screen.wait_until([&](const std::string &) { return answer(screen) == "-1"; }))
        << screen.text();
}

TEST(NoticeScreen, ANoticeAndItsKey) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"notice", "The door is locked."}));
    ASSERT_TRUE(screen.wait_for_text("The door is locked.")) << screen.text();
    int row = row_of(screen, "The door is locked.");
    // A box of three rows on 24 leaves 21, so its frame starts at row 10 and the text is on row
    // 11.
    EXPECT_EQ(row, 11) << "a one-line box is centred" << screen.text();
    EXPECT_NE(screen.lines()[row - 1].find(top_left), std::string::npos);
    screen.send_keys({"x"});
    // A notice answers with the code of the key that closed it, written in decimal: 120 is "x".
    expect_answer(screen, "120");
}

TEST(NoticeScreen, ATallTextIsPagedInsideTheFrame) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"tall"}));
    ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
    std::vector<std::string> lines = screen.lines();
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_NE(lines[0].find(top_left), std::string::npos) << screen.text();
    EXPECT_NE(lines[23].find(bottom_left), std::string::npos) << screen.text();
    // The dot matters. Each number is followed by a run of dots, so "Line1." matches the first
    // line but not "Line10." or "Line19.".
    EXPECT_NE(row_of(screen, "Line1."), -1);
    screen.send_keys({"Space"});
    ASSERT_TRUE(
        screen.wait_until([](const std::string &s) { return s.find("Line1.") == std::string::npos; }));
    // a page a key, each awaited: a Space left over past the end would answer the question after
    for (int page = 0; page < 5 && row_of(screen, "THE END") == -1; page++) {
        std::string before = screen.text();
        screen.send_keys({"Space"});
        ASSERT_TRUE(screen.wait_until([&](const std::string &s) { return s != before; })) << screen.text();
    }
    ASSERT_NE(row_of(screen, "THE END"), -1) << screen.text();
    EXPECT_EQ(row_of(screen, "--More--"), -1);
    // The last page has no "--More--" and waits for the closing key. A surplus Space would have
    // answered 32 here instead of 122.
    screen.send_keys({"z"});
    expect_answer(screen, "122");

    Screen early(popup_args({"tall"}));
    ASSERT_TRUE(early.wait_for_text("--More--")) << early.text();
    early.send_keys({"Escape"}); // Escape ends the notice from any page, answering its key code
    // This is "795" in decimal, a key code beyond the character range, not the 27 of a plain
    // Escape character.
    expect_answer(early, std::to_string(0x31b));
}

TEST(NoticeScreen, ReplacedAfterAResize) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"notice", "The door is locked."}));
    ASSERT_TRUE(screen.wait_for_text("The door is locked.")) << screen.text();
    screen.resize(120, 40);
    // 23 columns wide, 3 rows high: centred again on the larger screen.
    EXPECT_TRUE(screen.wait_until([&](const std::string &) {
        std::vector<std::string> lines = screen.lines();
        // Three rows on 40 put the frame at row 18 and the text at row 19. The 19 characters of
        // text plus 4 columns of frame and padding make 23, which leaves 48 columns on the left.
        return lines.size() > 19 && lines[19].find("The door is locked.") != std::string::npos &&
               column_of(lines[18], top_left) == (120 - 23) / 2;
    })) << screen.text();
    screen.send_keys({"x"});
    expect_answer(screen, "120");
}

TEST(NoticeScreen, ATallTextStaysInsideTheScreenAcrossResizes) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"tall"}));
    ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
    // Polls until the frame fills the height exactly: a corner on the first row, one on the last,
    // and "--More--" just inside the bottom line, such as row 38 of 40 or row 19 of 21. The row
    // count comes first to protect the index.
    auto framed = [&](int rows) {
        return screen.wait_until([&](const std::string &) {
            std::vector<std::string> lines = screen.lines();
            return static_cast<int>(lines.size()) == rows && lines[0].find(top_left) != std::string::npos &&
                   lines[rows - 1].find(bottom_left) != std::string::npos &&
                   row_of(screen, "--More--") == rows - 2;
        });
    };
    screen.resize(80, 40);
    EXPECT_TRUE(framed(40)) << "taller screen, taller box\n" << screen.text();
    screen.resize(79, 21);
    EXPECT_TRUE(framed(21)) << "smaller screen: resized, then placed inside it\n" << screen.text();
    screen.send_keys({"Escape"});
    expect_answer(screen, std::to_string(0x31b));
}

TEST(LineInputScreen, TheTextSurvivesAResize) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"getline"}));
    ASSERT_TRUE(screen.wait_for_text("What do you want to name it?")) << screen.text();
    screen.send_text("half typed");
    ASSERT_TRUE(screen.wait_for_text("half typed")) << screen.text();
    screen.resize(100, 30);
    EXPECT_TRUE(screen.wait_until([&](const std::string &) {
        std::vector<std::string> lines = screen.lines();
        int row = row_of(screen, "half typed");
        // The row test also guards the index, as row is -1 while the text is not drawn. The box is
        // 79 wide, so it starts at column 10 of 100, and the field begins two columns further in,
        // at 12.
        return row == 15 && column_of(lines[row], "half typed") == (100 - 79) / 2 + 2;
    })) << screen.text();
    // Typing goes on after the resize, so the answer shows that both the text and the cursor's
    // place at its end were kept.
    screen.send_text(", then done");
    screen.send_keys({"Enter"});
    expect_answer(screen, "[half typed, then done]");
}

TEST(QuestionScreen, YesNo) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        std::vector<std::string> args;
        const char *prompt;
        std::vector<std::string> keys;
        const char *answer;
    };
    // Answers are character codes. "Y" is not among the choices and is passed over, then "y" gives
    // 121. Enter takes the default, 110 for "n". Escape does not: with "y" as default it still
    // gives "n", or "q" (113) where that is offered. The driver turns "!" into an Escape
    // character, and choices after it are accepted but not shown in the prompt.
    const Case cases[] = {
        {{"yn", "Really?", "yn", "n"}, "Really? [yn] (n)", {"Y", "y"}, "121"},
        {{"yn", "Really?", "yn", "n"}, "Really? [yn] (n)", {"Enter"}, "110"},
        {{"yn", "Really?", "yn", "y"}, "Really? [yn] (y)", {"Escape"}, "110"},
        {{"yn", "Go on?", "yn!q", "y"}, "Go on? [yn] (y)", {"q"}, "113"},
        {{"yn", "Go on?", "yn!q", "y"}, "Go on? [yn] (y)", {"Escape"}, "113"},
        {{"yn", "Which?", "abc", "-"}, "Which? [abc] (-)", {"x", "c"}, "99"},
    };
    for (const Case &c : cases) {
        Screen screen(popup_args(c.args));
        ASSERT_TRUE(screen.wait_for_text(c.prompt)) << screen.text();
        screen.send_keys(c.keys);
        expect_answer(screen, c.answer);
    }
}

TEST(QuestionScreen, KeyQueryWithACount) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"key"}));
    ASSERT_TRUE(screen.wait_for_text("Which item?")) << screen.text();
    // The digits build the count 12. F3 is not an answer and must not disturb the count, and "d",
    // code 100, ends the question.
    screen.send_keys({"1", "2", "F3", "d"});
    expect_answer(screen, "key 100 count 12");
}

TEST(QuestionScreen, AHangUpEndsEveryQuestion) {
    SKIP_WITHOUT_TMUX();
    const std::vector<std::vector<std::string>> kinds = {
        {"yn", "Really?", "yn", "n"}, {"key"}, {"getline"}, {"tall"}, {"menu", "any", "40"}, {"extmenu"}};
    for (const auto &kind : kinds) {
        Screen screen(popup_args(kind));
        // The popups share no text, so a vertical frame line is taken as the sign that one is
        // open.
        ASSERT_TRUE(screen.wait_until([](const std::string &s) {
            return s.find(vline) != std::string::npos;
        })) << kind[0];
        screen.hang_up();
        // The driver returns 1 when its closing wait reads an Escape and the hang-up flag is set.
        // So 1 means that the popup returned and that the wait after it did not block either.
        EXPECT_EQ(screen.wait_for_exit(), 1) << kind[0] << " ends through the hang-up path";
    }
}

TEST(LineInputScreen, EditingAndTheLengthLimit) {
    SKIP_WITHOUT_TMUX();
    {
        Screen screen(popup_args({"getline"}));
        ASSERT_TRUE(screen.wait_for_text("What do you want to name it?")) << screen.text();
        screen.send_text("abcd");
        // Step by step: "abcd" becomes "abc", two moves left put the cursor after "a", "x" makes
        // "axbc", Home and Delete remove the "a", and End with "!" gives "xbc!".
        screen.send_keys({"BSpace", "Left", "Left", "x", "Home", "Delete", "End", "!"});
        ASSERT_TRUE(screen.wait_for_text("xbc!")) << screen.text();
        screen.send_keys({"Enter"});
        expect_answer(screen, "[xbc!]");
    }
    {
        Screen screen(popup_args({"getline"}));
        ASSERT_TRUE(screen.wait_for_text("What do you want to name it?")) << screen.text();
        screen.send_text(std::string(250, 'a') + std::string(10, 'b'));
        screen.send_keys({"Enter"});
        // 260 characters are sent and 254 are kept, so the last six are dropped. The answer is
        // longer than a row, which is why the rows are joined before comparing.
        expect_answer(screen, "[" + std::string(250, 'a') + "bbbb]");
    }
    {
        // characters of the UTF-8 locale, edited whole; the limit counts bytes
        const std::string name = "J\xc3\xbcrgen was h\xc3\xa9re";
        Screen screen(popup_args({"getline"}));
        ASSERT_TRUE(screen.wait_for_text("What do you want to name it?")) << screen.text();
        screen.send_text(name + "\xc3\xa9");
        // The first BSpace removes the extra character at the end, both bytes at once. Two moves
        // right pass the second character of the name, which is then deleted and typed again, so
        // the name must come out unchanged.
        screen.send_keys({"BSpace", "Home", "Right", "Right", "BSpace", "\xc3\xbc"});
        ASSERT_TRUE(screen.wait_for_text(name)) << screen.text();
        screen.send_keys({"Enter"});
        expect_answer(screen, "[" + name + "]");
    }
    {
        Screen screen(popup_args({"getline"}));
        ASSERT_TRUE(screen.wait_for_text("What do you want to name it?")) << screen.text();
        // After 253 bytes one is free. The two-byte character does not fit and is refused whole
        // rather than split, and the "b" after it still takes the last byte.
        screen.send_text(std::string(253, 'a') + "\xc3\xa9" + "b");
        screen.send_keys({"Enter"});
        expect_answer(screen, "[" + std::string(253, 'a') + "b]");
    }
    {
        Screen screen(popup_args({"getline"}));
        ASSERT_TRUE(screen.wait_for_text("What do you want to name it?")) << screen.text();
        screen.send_text("typed");
        screen.send_keys({"Escape"});
        // The typed text is discarded. The callback gets a lone Escape character, which the driver
        // spells as "<ESC>" to make it readable here.
        expect_answer(screen, "[<ESC>]");
    }
}

TEST(LineInputScreen, PasswordsShowAsterisksThatScrollWithTheText) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"password"}));
    ASSERT_TRUE(screen.wait_for_text("Password:")) << screen.text();
    screen.send_text("secret");
    ASSERT_TRUE(screen.wait_for_text("******")) << screen.text();
    EXPECT_EQ(screen.text().find("secret"), std::string::npos);
    screen.send_text(std::string(80, 'x'));
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find(std::string(75, '*')) != std::string::npos;
    })) << screen.text();
    int row = row_of(screen, "*****");
    std::string line = screen.lines()[row];
    // The wait has shown at least 75 asterisks in a row; this shows there are no more than that,
    // although 86 characters have been typed.
    EXPECT_EQ(std::count(line.begin(), line.end(), '*'), 75) << line;
    EXPECT_EQ(line.substr(line.size() - 3), vline) << "the field stays inside the frame";
    screen.send_keys({"Enter"});
    // The field scrolls, but nothing is lost: the 11 characters that are out of view are still
    // part of the answer.
    expect_answer(screen, "[secret" + std::string(80, 'x') + "]");
}

TEST(LineInputScreen, ExtendedCommandCompletion) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"extcmd"}));
    ASSERT_TRUE(screen.wait_for_text("extended command: (? for help)")) << screen.text();
    // "a" alone fits apply, attack and annotate. With "p" just one command is left, and the rest
    // of its name is filled in without being typed.
    screen.send_text("a");
    screen.send_text("p");
    ASSERT_TRUE(screen.wait_for_text("apply")) << screen.text();
    screen.send_keys({"Enter"});
    expect_answer(screen, "[apply]");
}

TEST(LineInputScreen, ExtendedCommandMenus) {
    SKIP_WITHOUT_TMUX();
    {
        Screen screen(popup_args({"extmenu"}));
        ASSERT_TRUE(screen.wait_for_text("Extended Command:")) << screen.text();
        EXPECT_NE(row_of(screen, "apply [use a tool]"), -1) << screen.text();
        screen.send_keys({"a"});
        ASSERT_TRUE(screen.wait_for_text("Extended Command: a")) << screen.text();
        // Of the three commands starting with "a", just attack has "t" next, so the menu finishes
        // without Enter.
        screen.send_keys({"t"});
        expect_answer(screen, "[attack]");
    }
    {
        Screen screen(popup_args({"extmenu"}));
        ASSERT_TRUE(screen.wait_for_text("Extended Command:")) << screen.text();
        screen.send_keys({"a"});
        ASSERT_TRUE(screen.wait_for_text("Extended Command: a")) << screen.text();
        screen.send_keys({"Escape"}); // back to the whole list
        // "pray" does not start with "a", so its return shows that the first Escape merely undid
        // the narrowing. The second one cancels the menu.
        ASSERT_TRUE(screen.wait_for_text("pray [pray]")) << screen.text();
        screen.send_keys({"Escape"});
        expect_answer(screen, "[<ESC>]");
    }
}

// The end of a game: a closing text taller than the room below the stone goes on over pages, each
// ending in "--More--" on the last row; no line is drawn over the stone or below the screen.
TEST(EndOfGameScreen, TallTextsArePagedBelowTheStone) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"outrip", "stone", "12"}));
    ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
    std::vector<std::string> lines = screen.lines();
    ASSERT_EQ(lines.size(), 24u) << screen.text();
    // The stone is 20 characters wide with its bars, 18 inside. "Ann" gets 7 blanks on the left
    // and 8 on the right, and the cause of death is broken at words, the first piece being 16
    // characters.
    EXPECT_EQ(lines[7].substr(18, 20), "|       Ann        |") << screen.text();
    EXPECT_EQ(lines[9].substr(18, 20), "| killed by a very |") << screen.text();
    EXPECT_EQ(lines[10].substr(18, 20), "| large and angry  |") << screen.text();
    EXPECT_EQ(lines[11].substr(18, 20), "|       newt       |") << screen.text();
    EXPECT_EQ(lines[15].find_first_not_of(' '), 8u) << screen.text(); // the ground, whole
    EXPECT_EQ(lines[15].size(), 48u) << screen.text();
    EXPECT_EQ(lines[17], "") << screen.text();
    // Text starts on row 18, after an empty row. With the last row kept for "--More--", rows 18 to
    // 22 hold five lines, and the other seven of the 12 go to the next page.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(lines[18 + i], "Line " + std::to_string(i + 1) + " of the end.") << screen.text();
    EXPECT_EQ(lines[23], "--More--");

    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("Line 6 of the end.")) << screen.text();
    lines = screen.lines();
    EXPECT_EQ(screen.text().find("PEACE"), std::string::npos) << screen.text();
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(lines[i], "Line " + std::to_string(i + 6) + " of the end.") << screen.text();
    // The last page also ends in "--More--" on the bottom row, even with blank rows above it, so
    // it needs its own Enter.
    EXPECT_EQ(lines[23], "--More--");
    screen.send_keys({"Enter"});
    expect_answer(screen, "ended");
    screen.send_keys({"Enter"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

// A resize keeps the place in the text: the page that holds the first line shown comes again.
TEST(EndOfGameScreen, AResizeKeepsThePlaceInTheText) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"outrip", "stone", "40"}));
    ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("Line 6 of the end.")) << screen.text();
    screen.resize(100, 30);
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("Line 6 of the end.") != std::string::npos &&
               s.find("Line 34 of the end.") != std::string::npos;
    })) << screen.text();
    std::vector<std::string> lines = screen.lines();
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[0], "Line 6 of the end.") << screen.text();
    EXPECT_EQ(lines[29], "--More--") << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("Line 40 of the end.")) << screen.text();
    EXPECT_EQ(screen.lines()[0], "Line 35 of the end.") << screen.text();
    screen.send_keys({"Enter"});
    expect_answer(screen, "ended");
    screen.send_keys({"Enter"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(EndOfGameScreen, WithoutAStoneTheTextStartsAtTheTopAndEscapeSkipsTheRest) {
    SKIP_WITHOUT_TMUX();
    Screen screen(popup_args({"outrip", "plain", "30"}));
    ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
    std::vector<std::string> lines = screen.lines();
    EXPECT_EQ(lines[0], "Line 1 of the end.") << screen.text();
    EXPECT_EQ(lines[22], "Line 23 of the end.") << screen.text();
    EXPECT_EQ(lines[23], "--More--") << screen.text();
    screen.send_keys({"Escape"});
    // One Escape is enough to end it. Had it just turned the page, the second page would still be
    // waiting for a key and no answer would appear.
    expect_answer(screen, "ended");
    EXPECT_EQ(screen.text().find("Line 24"), std::string::npos) << screen.text();
    screen.send_keys({"Enter"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

} // namespace
