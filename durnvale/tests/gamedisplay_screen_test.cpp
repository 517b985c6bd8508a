// The message window and the status lines on a real terminal, fed a fixed script of engine
// callbacks by velmoor-gamedisplay, and read back as a person sees them.
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Screen;
using testsupport::ScreenOptions;

// Puts the driver's path in front, so element 0 is the program to run and the rest stays its
// script, in the order given. The vector comes by value, so the insert never touches the caller's
// list.
std::vector<std::string> driver(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::test_program("velmoor-gamedisplay").string());
    return args;
}

// Fields other than the two sizes keep their ScreenOptions defaults. Tests that pass no options
// count on a default of 80 columns and 24 rows: they look for the marker at column 72 and the
// status lines in rows 22 and 23.
ScreenOptions sized(int cols, int rows) {
    ScreenOptions o;
    o.cols = cols;
    o.rows = rows;
    return o;
}

// One status step at full health. Tests append more fields to it, as in healthy + ",items=Hungry",
// so it must stay a single step and end without a comma.
const std::string healthy = "status:plname=Ann,rank=Recruit,level_desc=Dlvl:1,hp=14,hpmax=14,en=2,enmax=2,"
                            "level=1,moves=1,st=16,align=1";

// Looks once, without waiting. A missing text means something only after a wait has shown that the
// screen has reached the state in question.
bool shown(const Screen &screen, const std::string &text) {
    return screen.text().find(text) != std::string::npos;
}

// Escape closes the message history popup.
bool history_closed_by_escape(Screen &screen) {
    // The wait matters as much as the key: the next key a test sends is meant for the script's key
    // step, not for a popup that is still open.
    screen.send_keys({"Escape"});
    return screen.wait_until(
        [](const std::string &s) { return s.find("Previous messages") == std::string::npos; });
}

// A popup of the game waits at a --More-- for the message line before it opens; a resize there
// places the popup once, at the new size (the sanitizer build reports a window made twice as a
// leak when the driver ends).
TEST(MessageScreen, AResizeAtTheMoreBeforeAPopupPlacesItOnce) {
    SKIP_WITHOUT_TMUX();
    // step is the script line that opens the popup, typed the text to enter in it, answer what
    // follows "result: done ". The answers begin with a blank of their own because the keys read
    // by key steps would stand before it, and this script has no key step.
    struct Case {
        std::string step, typed, answer;
    } cases[] = {
        {"notice:A notice in a game.", "", " notice 13"},
        {"getline:What do you want to name it?", "ok", " line [ok]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        Screen screen(
            driver({"msgheight=1", healthy, "msg:64:You hear the footsteps of a guard on patrol.", c.step}));
        // The resize must come while the marker is up; sent earlier, it would test a plain redraw
        // instead.
        ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
        screen.resize(100, 30);
        // Placing the popup at the new size asks for the --More-- again, inside the first one; the
        // letters typed at a --More-- go nowhere.
        for (int i = 0; i < 4 && !shown(screen, "result: done"); i++) {
            // Typed anew in each round, since a round spent on a --More-- loses its letters. The
            // expected [ok], rather than [okok], also shows that none of them leaked into the
            // prompt.
            if (!c.typed.empty())
                screen.send_text(c.typed);
            screen.send_keys({"Enter"});
            // The outcome is left unchecked on purpose: a round that merely answered a --More--
            // runs out its 1.5 seconds and the loop goes on. The assertion after the loop decides.
            screen.wait_for_text("result: done", std::chrono::milliseconds(1500));
        }
        ASSERT_TRUE(screen.wait_for_text("result: done " + c.answer)) << screen.text();
        EXPECT_EQ(screen.lines().size(), 30u) << screen.text();
        screen.send_keys({"Enter"});
        // The exit status carries the leak check: a leak report from the sanitizer makes it
        // non-zero even when the picture was right.
        EXPECT_EQ(screen.wait_for_exit(), 0);
    }
}

TEST(MessageScreen, ShortMessagesShareALineLongOnesWaitAtMore) {
    SKIP_WITHOUT_TMUX();
    const std::string long_text =
        "The ancient door creaks open onto a hall of dust, where pale statues stand in rows and a cold "
        "wind sighs through the broken roof above you.";
    // The first key step holds the two short messages on screen until x is sent. They take 20 + 2
    // + 11 = 33 columns together, while the long one has 140 characters and needs more than one
    // row.
    Screen screen(driver(
        {healthy, "msg:64:You see here a rock.", "msg:64:It is cold.", "key", "msg:64:" + long_text, "key"}));
    ASSERT_TRUE(screen.wait_for_text("You see here a rock.  It is cold.")) << screen.text();
    EXPECT_EQ(screen.lines()[0], "You see here a rock.  It is cold.");
    screen.send_keys({"x"});
    // The long message does not fit beside the marker: its first part waits at --More--.
    ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
    std::string top = screen.lines()[0];
    EXPECT_EQ(top.substr(0, 20), "The ancient door cre") << screen.text();
    // The marker is 8 characters wide and ends at the right edge: 80 - 8 = 72. The text before it
    // breaks after "statues", at 69 columns, because "stand" would reach 75.
    EXPECT_EQ(top.find("--More--"), 72u) << top;
    screen.send_keys({"a"}); // not an answer
    screen.send_keys({"Space"});
    ASSERT_TRUE(screen.wait_for_text("broken roof above you.")) << screen.text();
    EXPECT_FALSE(shown(screen, "--More--"));
    screen.send_keys({"y"});
    // Also proves that the a was dropped at the marker: had it been kept, the second key step
    // would have read it and the result would be xa.
    ASSERT_TRUE(screen.wait_for_text("result: done xy")) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST(MessageScreen, AResizeAtMoreLaysTheWaitingMessageOutAgain) {
    SKIP_WITHOUT_TMUX();
    std::string text;
    // Forty numbered words of 12 letters, 13 columns with the blank. At 80 columns five of them
    // (64 columns) fit before the marker at 72 and a sixth would end at 77, so the text takes 8
    // pages, within the 10 the loop below allows. The numbers make every page different.
    for (int i = 10; i < 50; i++)
        text += "Shieldmaid" + std::to_string(i) + " ";
    text += "end.";
    Screen screen(driver({"msgheight=1", healthy, "msg:64:" + text, "key"}), sized(132, 50));
    ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
    screen.resize(80, 24);
    // Every line ends on a whole word, the marker in its own room; nothing is lost on the way.
    std::string read;
    for (int page = 0; page < 10 && read.find("end.") == std::string::npos; page++) {
        std::string line;
        // Rejects the old 132-column row, whose marker stands further right, and a row not fully
        // drawn yet. The row is kept in line, so the checks below work on the very picture that
        // passed, not on a later one.
        ASSERT_TRUE(screen.wait_until([&](const std::string &) {
            line = screen.lines()[0];
            return line.size() <= 80 &&
                   (line.find("--More--") == 72 || line.find("end.") != std::string::npos);
        })) << screen.text();
        // On the last page there is no marker; find then gives npos and the whole row is taken.
        std::string words = line.substr(0, line.find("--More--"));
        // Counts the blanks between the last word and the marker. A full page has 72 - 64 = 8 of
        // them; fewer than 2 would mean the marker sits on or against a word. The last page is
        // exempt, having no marker.
        EXPECT_EQ(words.substr(words.find_last_not_of(' ') + 1).size() >= 2 ||
                      line.find("end.") != std::string::npos,
                  true)
            << "the marker covers the text: " << line;
        // Trims the padding and puts back one blank, so that words meet across pages as they do in
        // the message. This also leaves the one blank after "end." that the final comparison adds
        // to text.
        read += words.substr(0, words.find_last_not_of(' ') + 1) + " ";
        if (line.find("end.") == std::string::npos) {
            screen.send_keys({"Enter"});
            // Without this wait the next round could read the same page again, since the old row
            // still meets its condition, and the words would be counted twice.
            screen.wait_until([&](const std::string &) { return screen.lines()[0] != line; });
        }
    }
    EXPECT_EQ(read, text + " ");
    screen.send_keys({"z"});
    ASSERT_TRUE(screen.wait_for_text("result: done z")) << screen.text();
}

TEST(MessageScreen, TheFatalChannelWaitsForTabAndMailForMore) {
    SKIP_WITHOUT_TMUX();
    // The mail text is short enough for one row, so its --More-- comes from the kind of message
    // and not from lack of room.
    Screen screen(driver({healthy, "msg:76:You have new mail.", "msg:5:You die...", "key"}));
    ASSERT_TRUE(screen.wait_for_text("You have new mail.")) << screen.text();
    ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("--Tab!--")) << screen.text();
    EXPECT_TRUE(shown(screen, "You die..."));
    // No assertion is needed right here. If one of these keys had closed the marker, a later one
    // would have reached the key step and the result would not be z.
    screen.send_keys({"Space", "Enter", "a"}); // none of them is Tab
    screen.send_keys({"Tab"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("--Tab!--") == std::string::npos;
    })) << screen.text();
    screen.send_keys({"z"});
    ASSERT_TRUE(screen.wait_for_text("result: done z")) << screen.text();
}

TEST(MessageScreen, EscapeLetsTheRestScrollByUntilTheNextCommand) {
    SKIP_WITHOUT_TMUX();
    std::vector<std::string> args = {healthy};
    // Each message is 78 characters long: it fits a row of 80 columns but leaves no room for the 8
    // of the marker or for a neighbour. Without Escape the later ones would have to wait in turn.
    for (int i = 1; i <= 4; i++)
        args.push_back("msg:64:Message " + std::to_string(i) +
                       " is long enough that it never shares its line with another, number " +
                       std::to_string(i) + ".");
    args.push_back("key");
    Screen screen(driver(args));
    ASSERT_TRUE(screen.wait_for_text("--More--")) << screen.text();
    screen.send_keys({"Escape"});
    // The number is repeated at the very end of the text, so this match means the fourth message
    // was drawn whole, after a single Escape.
    ASSERT_TRUE(screen.wait_for_text("number 4.")) << screen.text();
    EXPECT_FALSE(shown(screen, "--More--"));
    screen.send_keys({"k"});
    ASSERT_TRUE(screen.wait_for_text("result: done k")) << screen.text();
}

TEST(MessageScreen, TheHistoryPopupShowsEveryLineWithItsTurn) {
    SKIP_WITHOUT_TMUX();
    std::vector<std::string> args = {"msgheight=3", "prevmsg=full", healthy};
    for (int turn = 1; turn <= 30; turn++) {
        // The turn has to be set before the message is sent, as the history labels a message with
        // the turn it came in.
        args.push_back("status:moves=" + std::to_string(turn));
        args.push_back("msg:64:Turn " + std::to_string(turn) +
                       " message, wide \xe6\xbc\xa2\xe5\xad\x97 text.");
        args.push_back("key");
    }
    Screen screen(driver(args), sized(132, 50));
    // Stops at 29 so that the thirtieth key step is still waiting when the history is asked for.
    // The word after the number keeps "Turn 1" from matching "Turn 10".
    for (int turn = 1; turn <= 29; turn++) {
        ASSERT_TRUE(screen.wait_for_text("Turn " + std::to_string(turn) + " message")) << screen.text();
        screen.send_keys({"n"});
    }
    ASSERT_TRUE(screen.wait_for_text("Turn 30 message")) << screen.text();
    screen.send_keys({"C-p"});
    ASSERT_TRUE(screen.wait_for_text("Previous messages")) << screen.text();
    // Scrolled to the end: the newest lines with their turns in the margin.
    EXPECT_TRUE(shown(screen, "T:30 Turn 30 message, wide \xe6\xbc\xa2\xe5\xad\x97 text.")) << screen.text();
    screen.send_keys({"Home"});
    // Two blanks follow T:1 because the labels are padded to the width of the longest, T:30.
    ASSERT_TRUE(screen.wait_for_text("T:1  Turn 1 message")) << screen.text();
    ASSERT_TRUE(history_closed_by_escape(screen)) << screen.text();
    screen.send_keys({"e"});
    ASSERT_TRUE(screen.wait_for_text("result: done")) << screen.text();
}

TEST(MessageScreen, TheWheelScrollsTheHistoryPopup) {
    SKIP_WITHOUT_TMUX();
    std::vector<std::string> args = {"msgheight=1", "prevmsg=full", healthy};
    for (int turn = 1; turn <= 40; turn++) {
        args.push_back("status:moves=" + std::to_string(turn));
        args.push_back("msg:64:Message of turn " + std::to_string(turn) + ".");
        args.push_back("key");
    }
    Screen screen(driver(args));
    for (int turn = 1; turn <= 39; turn++) {
        ASSERT_TRUE(screen.wait_for_text("Message of turn " + std::to_string(turn) + ".")) << screen.text();
        screen.send_keys({"n"});
    }
    ASSERT_TRUE(screen.wait_for_text("Message of turn 40.")) << screen.text();
    screen.send_keys({"C-p"});
    ASSERT_TRUE(screen.wait_for_text("Previous messages")) << screen.text();
    // The oldest line must be out of view at first, or finding it after the wheel would prove
    // nothing. The blank after the 1 keeps T:10 to T:19 from matching.
    ASSERT_FALSE(shown(screen, "T:1 ")) << screen.text();
    // Over a line's text and over the blanks beside it.
    for (int i = 0; i < 30; i++)
        screen.send_bytes(std::string("\x1b[<64;") + (i % 2 ? "12" : "60") + ";12M");
    ASSERT_TRUE(screen.wait_for_text("T:1 ")) << screen.text();
    ASSERT_TRUE(history_closed_by_escape(screen)) << screen.text();
    screen.send_keys({"e"});
    ASSERT_TRUE(screen.wait_for_text("result: done")) << screen.text();
}

TEST(MessageScreen, HistoryLinesFitTheirPopupAt80Columns) {
    SKIP_WITHOUT_TMUX();
    // 77 cells of short words: one line of the message window, but wider than the popup's inner
    // area at 80 columns once the turn labels take their margin.
    std::string text;
    // Gives a0 to a9, b0 to b9 and c0 to c5: 26 words of 2 letters and 25 blanks, 26 * 2 + 25 =
    // 77. With the four columns of "T:1 " that makes 81, too wide for the screen even before any
    // frame.
    for (char letter : {'a', 'b', 'c'})
        for (char digit = '0'; digit <= (letter == 'c' ? '5' : '9'); digit++)
            text += std::string(text.empty() ? "" : " ") + letter + digit;
    // Guards the premise: with a shorter text the message might fit the popup and the test would
    // pass without any break.
    ASSERT_EQ(text.size(), 77u);
    Screen screen(driver({"prevmsg=full", healthy, "msg:64:" + text, "key", "key"}));
    ASSERT_TRUE(screen.wait_for_text("c4 c5")) << screen.text();
    screen.send_keys({"x"});
    screen.send_keys({"C-p"});
    ASSERT_TRUE(screen.wait_for_text("Previous messages")) << screen.text();
    // The message is broken for the popup: no word is lost under its right edge.
    EXPECT_TRUE(shown(screen, "T:1 a0 a1 a2")) << screen.text();
    // The four blanks stand where the first row has "T:1 ". The first row therefore ends at c3,
    // after 71 columns of text, and the rest lines up under it.
    EXPECT_TRUE(shown(screen, "    c4 c5")) << screen.text();
    ASSERT_TRUE(history_closed_by_escape(screen)) << screen.text();
    screen.send_keys({"y"});
    ASSERT_TRUE(screen.wait_for_text("result: done xy")) << screen.text();
}

TEST(MessageScreen, SeenMessagesFadeOrVanishButStayInTheHistory) {
    SKIP_WITHOUT_TMUX();
    {
        Screen screen(driver({"msgcolor=white", healthy, "msg:64:A bat flies by.", "key", "key"}));
        ASSERT_TRUE(screen.wait_for_text("A bat flies by.")) << screen.text();
        // Reads the screen afresh on every call, so the wait below sees the redraw; a stored cell
        // would never change.
        auto first = [&] { return screen.cells()[0][0]; };
        EXPECT_TRUE(first().bold) << "unseen: white";
        screen.send_keys({"x"});
        ASSERT_TRUE(screen.wait_until([&](const std::string &) { return !first().bold; })) << "seen: gray";
        // Shows that the letter is still there, so the lost bold comes from fading and not from an
        // erased cell.
        EXPECT_EQ(first().text, "A");
        EXPECT_EQ(first().fg, 7);
        screen.send_keys({"y"});
        ASSERT_TRUE(screen.wait_for_text("result: done xy")) << screen.text();
    }
    {
        Screen screen(
            driver({"fading=blank", "prevmsg=full", healthy, "msg:64:A bat flies by.", "key", "key"}));
        ASSERT_TRUE(screen.wait_for_text("A bat flies by.")) << screen.text();
        screen.send_keys({"x"});
        // With fading=blank the row is emptied once the key is read, which leaves the history
        // popup as the place to find the message.
        ASSERT_TRUE(screen.wait_until([](const std::string &s) {
            return s.find("A bat") == std::string::npos;
        })) << screen.text();
        screen.send_keys({"C-p"});
        ASSERT_TRUE(screen.wait_for_text("Previous messages")) << screen.text();
        EXPECT_TRUE(shown(screen, "T:1 A bat flies by.")) << screen.text();
        ASSERT_TRUE(history_closed_by_escape(screen)) << screen.text();
        screen.send_keys({"y"});
        ASSERT_TRUE(screen.wait_for_text("result: done xy")) << screen.text();
    }
}

TEST(MessageScreen, CombinationStyleScrollsTwiceThenOpensTheHistory) {
    SKIP_WITHOUT_TMUX();
    std::vector<std::string> args = {"prevmsg=combination", healthy};
    for (const char *m : {"First of three.", "Second of three.", "Third of three."}) {
        args.push_back(std::string("msg:64:") + m);
        args.push_back("key");
    }
    Screen screen(driver(args));
    for (const char *m : {"First of three.", "Second of three."}) {
        ASSERT_TRUE(screen.wait_for_text(m)) << screen.text();
        screen.send_keys({"n"});
    }
    ASSERT_TRUE(screen.wait_for_text("Third of three.")) << screen.text();
    screen.send_keys({"C-p"});
    // rfind with position 0 can match at the very start alone, so the older message must stand in
    // the top left corner, not just somewhere on the screen.
    ASSERT_TRUE(screen.wait_until([](const std::string &s) { return s.rfind("Second of three.", 0) == 0; }))
        << screen.text();
    screen.send_keys({"C-p"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) { return s.rfind("First of three.", 0) == 0; }))
        << screen.text();
    screen.send_keys({"C-p"});
    ASSERT_TRUE(screen.wait_for_text("Previous messages")) << screen.text();
    ASSERT_TRUE(history_closed_by_escape(screen)) << screen.text();
    screen.send_keys({"z"});
    // Three key steps took n, n and z. The three C-p and the Escape were handled on the way and
    // left no trace in the keys.
    ASSERT_TRUE(screen.wait_for_text("result: done nnz")) << screen.text();
}

TEST(StatusScreen, BothLayoutsAt80x24And132x50) {
    SKIP_WITHOUT_TMUX();
    // moves appears twice, as 1 in healthy and as 456 here; the expected T:456 shows that the
    // later value wins.
    const std::string state = healthy + ",items=Hungry/Blind,gold=42,score=130,moves=456,ac=3,xp=25";
    {
        Screen screen(driver({state, "key"}));
        ASSERT_TRUE(screen.wait_for_text("Blind Hungry")) << screen.text();
        std::vector<std::string> lines = screen.lines();
        // The bottom two of the 24 rows. The armour value is shown turned round, ac=3 giving
        // Def:7, that is 10 - 3.
        EXPECT_EQ(lines[22].substr(0, 36), "HP:[   14 / 14   ] Def:7 Xp:1 Dlvl:1") << screen.text();
        // "Ann, Recruit" and "Blind Hungry" are both 12 characters long, so each must start at
        // column 68 and fill its row to the edge.
        EXPECT_EQ(lines[22].substr(80 - 12), "Ann, Recruit");
        EXPECT_EQ(lines[23].substr(0, 34), "Pw:[    2 / 2    ] $42 S:130 T:456") << screen.text();
        EXPECT_EQ(lines[23].substr(80 - 12), "Blind Hungry");
    }
    {
        Screen screen(driver({"status3=1", "classic=1", state, "key"}), sized(132, 50));
        ASSERT_TRUE(screen.wait_for_text("Blind Hungry")) << screen.text();
        std::string text = screen.text();
        // Scores that the script never sets stay at 0; st=16 and align=1 give St:16 and Lawful.
        EXPECT_NE(text.find("[Ann the Recruit] St:16 Dx:0 Co:0 In:0 Wi:0 Ch:0 Lawful"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Dlvl:1  $:42  HP:14(14) Pw:2(2) Def:7  Xp:1/25 T:456"), std::string::npos)
            << text;
    }
}

TEST(StatusScreen, AResizeInPlayLaysEverythingOutAgain) {
    SKIP_WITHOUT_TMUX();
    Screen screen(
        driver({healthy + ",items=Hungry", "msg:64:You hear the footsteps of a guard on patrol.", "key"}));
    ASSERT_TRUE(screen.wait_for_text("Hungry")) << screen.text();
    ASSERT_TRUE(screen.wait_for_text("You hear the footsteps")) << screen.text();
    screen.resize(132, 50);
    // Laid out again: the condition word ends at the new right end of the status line, inside
    // the frame, and the message and the bars are back.
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        // The bytes after Hungry are the frame's vertical line. All three texts are sought in one
        // snapshot, because a redraw can arrive in pieces and separate waits could each match a
        // different picture.
        return s.find("Hungry\xe2\x94\x82") != std::string::npos &&
               s.find("You hear the footsteps of a guard on patrol.") != std::string::npos &&
               s.find("HP:[   14 / 14   ]") != std::string::npos;
    })) << screen.text();
    // The key step was waiting all through the resize. A result of just r shows that the resize
    // was not taken for a key.
    screen.send_keys({"r"});
    ASSERT_TRUE(screen.wait_for_text("result: done r")) << screen.text();
}

TEST(StatusScreen, TheFrameTurnsRedAtLowHealth) {
    SKIP_WITHOUT_TMUX();
    // The second status step changes hp alone; the bar still reads 1 / 14, so hpmax keeps its
    // earlier value.
    Screen screen(driver({healthy, "key", "status:hp=1", "key"}), sized(132, 50));
    ASSERT_TRUE(screen.wait_for_text("HP:[   14 / 14   ]")) << screen.text();
    auto corner = [&] { return screen.cells()[0][0]; };
    // Makes sure the cell really is the frame's corner, so that the colours compared below belong
    // to the frame and not to some text.
    ASSERT_EQ(corner().text, "\xe2\x94\x8c") << screen.text();
    EXPECT_NE(corner().fg, 1);
    screen.send_keys({"x"});
    ASSERT_TRUE(screen.wait_for_text("HP:[    1 / 14   ]")) << screen.text();
    // Waits for the colour separately, since the new number in the bar does not prove that the
    // frame has been redrawn too.
    ASSERT_TRUE(screen.wait_until([&](const std::string &) { return corner().fg == 1; }))
        << "frame colour " << corner().fg;
    screen.send_keys({"y"});
    ASSERT_TRUE(screen.wait_for_text("result: done xy")) << screen.text();
}

} // namespace
