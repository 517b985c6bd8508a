// The message window's layout as tables: how messages become pieces on lines at a width and a
// window height, how they are laid out again, channel colours and word wrapping. No screen is
// open, so nothing waits at "--More--"; the screen tests cover the waits.
#include "dvcurses/messages.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The history, the settings and the window's size are globals that the layout reads, so SetUp puts
// the ones used here into a known state before each test.
class MessageLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // Cell widths of characters beyond ASCII depend on the locale. Without a UTF-8 one, the
        // tests with accented and two-cell characters could not measure their text.
        std::setlocale(LC_ALL, "C.UTF-8");
        // A limit of 0 empties the history, unseen pieces included, whereas a larger limit keeps
        // what has not been seen.
        discard_message_history(0);
        settings.msghistory = 256;
        settings.msgcolor = MC_FULL;
        ui_flags.msgheight = 3;
        ui_flags.mapwidth = 40;
    }
    void TearDown() override { discard_message_history(0); }

    // Lays a message out as the window does without a screen: everything, no waits.
    static void say(const std::string &text, msg_channel channel = msgc_info, int turn = 1) {
        // Text is queued first and then cut into pieces. The layout takes it from the pending
        // message, so both calls are needed for anything to reach the history.
        queue_pending_message(turn, channel, text.c_str());
        chunkify_pending_message(false, false, true, ui_flags.mapwidth);
    }
    // A piece reduced to its text and place: x in cells from the left, y as a row counted from the
    // start of the history.
    struct placed {
        std::string text;
        unsigned x, y;
        bool operator==(const placed &) const = default;
        // Lets the test library print a failed comparison as x:y:text instead of raw bytes.
        friend std::ostream &operator<<(std::ostream &os, const placed &p) {
            return os << p.x << ":" << p.y << ":" << p.text;
        }
    };
    static std::vector<placed> layout() {
        std::vector<placed> out;
        for (const message_chunk &c : message_history())
            out.push_back({c.message, c.x, c.y});
        return out;
    }
};

TEST_F(MessageLayout, PiecesAtWidths) {
    const std::string zh = "\xe6\xbc\xa2"; // one character, two cells
    ui_flags.mapwidth = 40;
    say("You see here a rock.");
    say("It is cold.");
    // Messages share a row if they fit, with two cells between them: 20 characters put the second
    // one at 22, and it ends at 33 of 40.
    EXPECT_EQ(layout(), (std::vector<placed>{{"You see here a rock.", 0, 0}, {"It is cold.", 22, 0}}));

    discard_message_history(0);
    ui_flags.mapwidth = 20;
    say("The quick brown fox jumps over the dog.");
    // The space at the break belongs to neither piece. The first row is 19 cells long, and "jumps"
    // would no longer fit in 20.
    EXPECT_EQ(layout(), (std::vector<placed>{{"The quick brown fox", 0, 0}, {"jumps over the dog.", 0, 1}}));

    discard_message_history(0);
    ui_flags.mapwidth = 10;
    say("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(layout(), (std::vector<placed>{{"abcdefghij", 0, 0}, {"klmnopqrst", 0, 1}, {"uvwxyz", 0, 2}}));

    discard_message_history(0);
    ui_flags.mapwidth = 9;
    say(zh + zh + zh + zh + zh + zh);
    // Four two-cell characters fill 8 of 9 cells. A fifth would be split by the edge, so it moves
    // down and one cell stays free. The width is stored in cells, not in the 12 bytes of the text.
    EXPECT_EQ(layout(), (std::vector<placed>{{zh + zh + zh + zh, 0, 0}, {zh + zh, 0, 1}}));
    EXPECT_EQ(message_history()[0].width, 8);

    discard_message_history(0);
    ui_flags.mapwidth = 40;
    say("one\ntwo\tthree\x07!");
    say("next");
    // A newline starts a new row, while the tab and the control character turn into spaces. "two
    // three !" has 11 cells, so the next message starts at 11 + 2 = 13, counted from the last row
    // and not from the message's start.
    EXPECT_EQ(layout(), (std::vector<placed>{{"one", 0, 0}, {"two three !", 0, 1}, {"next", 13, 1}}));
}

TEST_F(MessageLayout, TinyWindowsAlwaysMakeProgressAndLoseNothing) {
    const std::string text = "a b  cd efghij\xc3\xa9k lm";
    for (int width = 1; width <= 12; width++) {
        for (bool room : {false, true}) {
            discard_message_history(0);
            ui_flags.mapwidth = width;
            ui_flags.msgheight = 1;
            queue_pending_message(1, msgc_info, text.c_str());
            // As the window does: lay out what fits, then all of it counts as seen (a --More--).
            for (int round = 0; round < 100 && !pending_message_text().empty(); round++) {
                chunkify_pending_message(room, false, false, width);
                ASSERT_FALSE(message_history().empty()) << "width " << width;
                // The lines already shown are trimmed first, and the rest is then marked as seen
                // so that the next round may push it out of the one-line window.
                discard_message_history(1);
                // The history is handed out read-only. The cast lets the test play the part of the
                // window, which marks pieces once the player has read them.
                std::deque<message_chunk> &chunks =
                    const_cast<std::deque<message_chunk> &>(message_history());
                for (message_chunk &c : chunks)
                    c.seen = true;
            }
            EXPECT_EQ(pending_message_text(), "") << "width " << width << " never finished";
        }
    }
    // Laid out again at one cell, every character is still there.
    discard_message_history(0);
    ui_flags.mapwidth = 1;
    say(text);
    std::string joined;
    for (const message_chunk &c : message_history())
        joined += c.message;
    // At one cell a row breaks fall at the spaces, which are dropped there, so the letters alone
    // must come out complete and in order.
    EXPECT_EQ(joined, "abcdefghij\xc3\xa9klm");
}

TEST_F(MessageLayout, AFullWindowOfUnseenTextKeepsTheNextMessagePending) {
    ui_flags.mapwidth = 20;
    ui_flags.msgheight = 3;
    for (const char *m : {"first line of text", "second line of text", "third line of text"})
        say(m);
    // Each text is 18 or 19 cells, too long to share a row of 20, so the window is exactly full.
    // The rest of the test means nothing if this does not hold, hence the ASSERT.
    ASSERT_EQ(message_history().back().y, 2u);
    queue_pending_message(2, msgc_info, "fourth");
    // Two calls that differ in the second flag must both leave the text alone. It would need a
    // fourth row, and the top row has not been read.
    chunkify_pending_message(true, true, false, 20);
    chunkify_pending_message(true, false, false, 20);
    EXPECT_EQ(pending_message_text(), "fourth") << "it would push unseen text out of the window";
}

TEST_F(MessageLayout, SeenTextLongerThanAOneLineWindowIsLaidOutWhole) {
    ui_flags.mapwidth = 20;
    ui_flags.msgheight = 1;
    struct Case {
        const char *name;
        msg_channel channel;
        bool whole; // laid out at once rather than waiting at a --More--
    } cases[] = {{"handed over after loading", msgc_reminder, true}, {"new", msgc_info, false}};
    // The text needs three rows of 20 in a window of one. A reminder counts as read already, so
    // nothing has to wait for the player, while new text stops after what fits.
    for (const Case &c : cases) {
        discard_message_history(0);
        queue_pending_message(1, c.channel, "the quick brown fox jumps over the lazy dog");
        chunkify_pending_message(true, true, false, 20);
        EXPECT_EQ(pending_message_text().empty(), c.whole) << c.name;
    }
}

TEST_F(MessageLayout, UnseenMessagesAreNeverDiscarded) {
    settings.msghistory = 20;
    ui_flags.mapwidth = 10;
    for (int i = 0; i < 30; i++)
        say("line " + std::to_string(i), msgc_info, i);
    // Each message took its own line: none has been seen, so all 30 stay.
    EXPECT_EQ(message_history().front().message, "line 0");
    discard_message_history(20);
    EXPECT_EQ(message_history().size(), 30u);
    for (const message_chunk &c : message_history())
        const_cast<message_chunk &>(c).seen = true;
    discard_message_history(20);
    EXPECT_EQ(message_history().front().message, "line 10");
    discard_message_history(0);
    EXPECT_TRUE(message_history().empty());
}

TEST_F(MessageLayout, TheHistoryLimitHoldsAfterLayingOutAgain) {
    settings.msghistory = 20;
    ui_flags.mapwidth = 12;
    auto read_all = [] {
        for (const message_chunk &c : message_history())
            const_cast<message_chunk &>(c).seen = true;
    };
    say("a message long enough to take several lines");
    read_all();
    // The width is the same as before, so only the rebuilding is tested. If it lost the seen
    // marks, these lines could never be discarded and the limit would not hold.
    reconstruct_message_history_width(false, 12);
    for (const message_chunk &c : message_history())
        EXPECT_TRUE(c.seen) << c.message;
    for (int i = 0; i < 120; i++) {
        say("line " + std::to_string(i), msgc_info, i);
        read_all();
    }
    // Two messages would need at least 6 + 2 + 6 = 14 cells, so at 12 each takes its own row. The
    // distance between the first and last row shows whether trimming kept up.
    EXPECT_LE(message_history().back().y - message_history().front().y, 20u);
}

TEST_F(MessageLayout, LayingOutAgainKeepsEveryMessageAsItWas) {
    const std::vector<std::string> messages = {"The quick brown fox jumps over the lazy dog.",
                                               "abcdefghijklmnopqrstuvwxyz0123456789", "two\nlines", "ok"};
    ui_flags.mapwidth = 12;
    for (const std::string &m : messages)
        say(m);
    // Seven cells cut even the 36-character word. Going back to 200 must join its parts without a
    // space and restore the spaces dropped between words.
    reconstruct_message_history_width(false, 7);
    reconstruct_message_history_width(false, 200);
    std::vector<std::string> got;
    std::string line;
    for (const message_chunk &c : message_history()) {
        line += c.message;
        // A break that was in the message is told apart from one made by wrapping through its
        // joint. At 200 cells none of these messages wraps, so joining the pieces gives the text
        // as it was said.
        if (c.joint == JOINT_NEWLINE)
            line += "\n";
        if (c.end_of_message) {
            got.push_back(line);
            line.clear();
        }
    }
    EXPECT_EQ(got, messages);
    // Newest first for the reversed history.
    reconstruct_message_history_width(true, 200);
    EXPECT_EQ(message_history().front().message, "ok");
}

TEST_F(MessageLayout, APromptShowsTheNewestLinesNotAScrolledBackView) {
    say("old news");
    // The view is scrolled back four rows, where a new prompt at the bottom would be out of sight.
    ui_flags.msghistory_yskip = 4;
    curses_temp_message("Really attack?");
    EXPECT_EQ(ui_flags.msghistory_yskip, 0);
    EXPECT_EQ(pending_message_text(), "Really attack?");
}

TEST_F(MessageLayout, TheWindowReadsOnlyTheChunksOfItsRows) {
    ui_flags.mapwidth = 79;
    // The limit lies above the 10000 messages, so trimming does not disturb the row numbers. Two
    // texts of 51 or more cells cannot share a row of 79, which makes one piece per row.
    settings.msghistory = 20000;
    for (int i = 0; i < 10000; i++)
        say(std::string(50, 'x') + std::to_string(i), msgc_info, i);
    size_t n = message_history().size();
    // The range is half open: first is included and last is not, so an unscrolled view of 3 rows
    // ends at the size of the history.
    chunk_range r = visible_chunks(3, 0);
    EXPECT_EQ(r.first, n - 3);
    EXPECT_EQ(r.last, n);
    r = visible_chunks(5, 100);
    EXPECT_EQ(r.last - r.first, 5u);
    EXPECT_EQ(message_history()[r.last - 1].y, message_history().back().y - 100);
    r = visible_chunks(3, 20000);
    EXPECT_EQ(r.first, r.last) << "scrolled past the oldest line";
}

TEST(ChannelColours, ByChannelAndOption) {
    struct Case {
        int channel;
        int msgcolor;
        int expected;
    };
    // A result is a colour with flags added to it. Gray and white replace the colour by 7 or 15
    // but keep the flags, so a fatal message still waits. A number outside the channels gives a
    // plain 7 even under MC_WHITE, since it has no entry in the colour table.
    const Case cases[] = {
        {msgc_emergency, MC_FULL, 12},
        {msgc_fatal, MC_FULL, 13 | MSGC_TAB},
        {msgc_fatal_predone, MC_FULL, 13},
        {msgc_fatalavoid, MC_FULL, 13 | MSGC_MORE},
        {msgc_intrloss_level, MC_FULL, 13},
        {msgc_intrgain_level, MC_FULL, 10},
        {msgc_mispaste, MC_FULL, 7},
        {msgc_reminder, MC_FULL, 12},
        {msgc_noconsequence, MC_FULL, 2},
        {msgc_offlevel, MC_FULL, 2},
        {msgc_mute, MC_FULL, 2},
        {msgc_discoverportal, MC_FULL, 14 | MSGC_MORE},
        {msgc_mail, MC_FULL, 14 | MSGC_MORE},
        {msgc_kill, MC_FULL, 15},
        {msgc_fatal, MC_GRAY, 7 | MSGC_TAB},
        {msgc_mail, MC_WHITE, 15 | MSGC_MORE},
        {msgc_info, MC_WHITE, 15},
        // Outside the enumeration: plain gray and never a wait.
        {-1, MC_FULL, 7},
        {77, MC_FULL, 7},
        {1 << 20, MC_WHITE, 7},
    };
    for (const Case &c : cases) {
        settings.msgcolor = static_cast<dv_msgcolor>(c.msgcolor);
        EXPECT_EQ(resolve_channel_color(c.channel), c.expected) << "channel " << c.channel;
    }
    settings.msgcolor = MC_FULL;
    int flagged = 0;
    // Counts over the whole table, so a wait added to or taken from a channel that has no case
    // above is noticed too.
    for (int ch = 0; ch < msgc_count; ch++)
        flagged += (channel_color[ch] & (MSGC_MORE | MSGC_TAB)) != 0;
    EXPECT_EQ(flagged, 4);
}

TEST(WrapText, ColumnsNotBytes) {
    std::setlocale(LC_ALL, "C.UTF-8");
    struct Case {
        int width;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string e = "\xc3\xa9", zh = "\xe6\xbc\xa2";
    // In the first case 25 letters and 5 accented ones are 30 cells but 35 bytes, and must stay on
    // one line. Eleven two-cell characters break after ten at width 20. Widths of 0 and below are
    // treated as 1, which still yields one character a line.
    const Case cases[] = {
        {30,
         std::string(25, 'a') + e + e + e + e + e + "bbbbb",
         {std::string(25, 'a') + e + e + e + e + e, "bbbbb"}},
        {20,
         zh + zh + zh + zh + zh + zh + zh + zh + zh + zh + zh,
         {zh + zh + zh + zh + zh + zh + zh + zh + zh + zh, zh}},
        {30, "first line\nsecond line", {"first line", "second line"}},
        {30, "tab\there\x01", {"tab here "}},
        {0, "ab", {"a", "b"}},
        {-5, "ab", {"a", "b"}},
    };
    for (const Case &c : cases) {
        int count = -1;
        char **lines = nullptr;
        wrap_text(c.width, c.text.c_str(), &count, &lines);
        // The lines are copied out and the closing null is checked before free_wrap, because the
        // array cannot be read after it.
        std::vector<std::string> got(lines, lines + count);
        EXPECT_EQ(lines[count], nullptr);
        free_wrap(lines);
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

} // namespace
