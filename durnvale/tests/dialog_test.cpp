// Questions without a screen: the validators, the prompt text, the box sizes, word wrapping and
// what a failed key read does.
#include "dvcurses/dialog.h"
#include "dvcurses/keymap.h"
#include "dvcurses/messages.h"
#include "dvcurses/windows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace {

// Matching is case-sensitive, so 'Y' gives -1 where 'y' passes. Escape, as 27 or KEY_ESCAPE, picks
// 'q' if the choices hold one, else 'n', else -2, the answer Return and Space also give. Choices
// after \033 still count, so "yn\033q" accepts 'q'.
TEST(YesNo, ValidatorAnswers) {
    struct Case {
        const char *resp;
        int key;
        int answer;
    };
    const Case cases[] = {
        {"yn", 'y', 'y'},        {"yn", 'n', 'n'},
        {"yn", 'Y', -1},         {"yn", 'x', -1},
        {"yn", '\r', -2},        {"yn", ' ', -2},
        {"yn", '\n', -2},        {"yn", 27, 'n'},
        {"yn", KEY_ESCAPE, 'n'}, {"yn", KEY_SIGNAL, SERVERCANCEL_CHAR},
        {"yn\033q", 'q', 'q'},   {"yn\033q", 27, 'q'},
        {"abc", 27, -2},         {"abc", 'b', 'b'},
        {"yn", KEY_UP, -1},      {"yn", 0x4000, -1},
        {"yn", 0, -1},           {"ynq", KEY_ESCAPE, 'q'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(curses_yn_function_validator(c.key, const_cast<char *>(c.resp)), c.answer)
            << c.resp << " key " << c.key;
}

// The prompt stops at \033, so a choice behind it is accepted but not shown. A default of 0 leaves
// out the parentheses.
TEST(YesNo, PromptAndContext) {
    EXPECT_EQ(yn_prompt_text("Save?", "yn", 'n'), "Save? [yn] (n) ");
    EXPECT_EQ(yn_prompt_text("Go on?", "yn\033q", 'y'), "Go on? [yn] (y) ");
    EXPECT_EQ(yn_prompt_text("Which?", "abc", 0), "Which? [abc] ");
    std::string long_query(400, 'q');
    // The 400 letters and the six characters of " [yn] " make 406.
    EXPECT_EQ(yn_prompt_text(long_query.c_str(), "yn", 0).size(), 406u) << "nothing is cut";
    EXPECT_EQ(yn_context("yn"), krc_yn);
    EXPECT_EQ(yn_context("ynq"), krc_ynq);
    EXPECT_EQ(yn_context("yn\033q"), krc_yn_generic);
    EXPECT_EQ(yn_context("abc"), krc_yn_generic);
}

// Feeds keys to the validator until one gives something other than -1; later keys are not looked
// at. The running count lives in *count between calls, and a null pointer switches counting off.
int ask_key(const std::vector<int> &keys, int *count) {
    for (int key : keys) {
        int answer = curses_query_key_validator(key, count);
        if (answer != -1)
            return answer;
    }
    return -1;
}

// A count of -1 means no digit was typed, which differs from a typed 0. '1' then '2' give 1 * 10 +
// 2 = 12. Without a count pointer '7' is itself the answer. Escape ends the question but keeps the
// digits read so far.
TEST(KeyQuery, CountsDigitsAndSaturates) {
    struct Case {
        std::vector<int> keys;
        bool allow_count;
        int key, count;
    };
    // 2147483647 is INT_MAX for a 32-bit int. The row that goes on with 8 and 5 passes it and has
    // to stay there instead of wrapping to a negative count.
    const Case cases[] = {
        {{'1', '2', 'd'}, true, 'd', 12},
        {{'d'}, true, 'd', -1},
        {{'0', 'd'}, true, 'd', 0},
        {{'1', 27}, true, 27, 1},
        {{KEY_ESCAPE}, true, 27, -1},
        {{'7'}, false, '7', -1},
        {{KEY_SIGNAL}, true, SERVERCANCEL_CHAR, -1},
        {{KEY_F(1), 0x4000, '3', 'x'}, true, 'x', 3},
        {{'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', 'a'}, true, 'a', INT_MAX},
        {{'2', '1', '4', '7', '4', '8', '3', '6', '4', '7', 'a'}, true, 'a', INT_MAX},
        {{'2', '1', '4', '7', '4', '8', '3', '6', '4', '8', '5', 'a'}, true, 'a', INT_MAX},
        {{128}, true, 128, -1},
    };
    for (const Case &c : cases) {
        int count = -1;
        EXPECT_EQ(ask_key(c.keys, c.allow_count ? &count : nullptr), c.key);
        EXPECT_EQ(count, c.count);
    }
}

// KEY_SIGNAL comes back unchanged here, whereas the yes/no, key and direction validators turn it
// into their own cancel answers.
TEST(Notice, ValidatorIgnoresTheMouseOnly) {
    EXPECT_EQ(curses_msgwin_validator('x', nullptr), 'x');
    EXPECT_EQ(curses_msgwin_validator(27, nullptr), 27);
    EXPECT_EQ(curses_msgwin_validator(KEY_SIGNAL, nullptr), KEY_SIGNAL);
    EXPECT_EQ(curses_msgwin_validator(KEY_UNHOVER, nullptr), -1);
    EXPECT_EQ(curses_msgwin_validator(0x3e00, nullptr), -1);
    EXPECT_EQ(curses_msgwin_validator(KEY_F(5), nullptr), KEY_F(5));
}

// An answer is the direction plus 5, so its reader subtracts 5 again; a key without meaning gives
// plain -1. Escape is a real answer, DIR_NONE + 5.
TEST(Direction, ValidatorAnswers) {
    struct Case {
        int key;
        int answer;
    };
    const Case cases[] = {
        {27, DIR_NONE + 5},
        {KEY_ESCAPE, DIR_NONE + 5},
        {KEY_SIGNAL, DIR_SERVERCANCEL + 5},
        {'5', DIR_SELF + 5},
        {KEY_B2, DIR_SELF + 5},
        {KEY_LEFT, DIR_W + 5},
        {KEY_A1, DIR_NW + 5},
        {'Q', -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(curses_getdir_validator(c.key, nullptr), c.answer) << c.key;
}

// The question answers to the keys the key table binds to directions, as the start-up wires it.
TEST(Direction, KeyTableDirectionKeysAnswer) {
    // EXPECT_EQ carries on after a mismatch, so the hook and the table are put away below even
    // when a case fails.
    load_keymap();
    ui_hooks.key_to_dir = key_to_dir;
    struct Case {
        int key;
        int answer;
    };
    const Case cases[] = {
        {'h', DIR_W + 5},  {'y', DIR_NW + 5},   {'L', DIR_E + 5},      {'>', DIR_DOWN + 5},
        {'<', DIR_UP + 5}, {'.', DIR_SELF + 5}, {KEY_LEFT, DIR_W + 5}, {'5', DIR_SELF + 5},
        {'i', -1},         {'Q', -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(curses_getdir_validator(c.key, nullptr), c.answer) << c.key;
    // The hook is cleared before the table it reads is freed, so no later question looks a key up
    // in released memory.
    ui_hooks.key_to_dir = nullptr;
    free_keymap();
    EXPECT_EQ(curses_getdir_validator('h', nullptr), -1) << "without a key table only the arrows answer";
}

// The box is the text plus 4 columns, at most the screen less 2 and at least 5: 10 gives 14, 200
// on 79 columns gives 77, and 0 is raised from 4 to 5. Rows lose 2 as well, but one is left.
TEST(Notice, BoxWidthFollowsTextAndScreen) {
    struct Case {
        size_t textlen;
        int cols, width;
    };
    const Case cases[] = {{10, 80, 14}, {74, 80, 78}, {200, 80, 78}, {200, 79, 77}, {0, 80, 5}};
    for (const Case &c : cases)
        EXPECT_EQ(msgwin_width(c.textlen, c.cols), c.width) << c.textlen << " on " << c.cols;
    EXPECT_EQ(msgwin_max_rows(24), 22);
    EXPECT_EQ(msgwin_max_rows(2), 1);
}

// On 24 rows there are 22 for text. The wrapped text needs more, so one of them goes to the notice
// that more follows and 21 show text.
TEST(Notice, ATallTextIsPagedInsideTheScreen) {
    win_msgwin wmw{};
    std::string text;
    for (int i = 0; i < 60; i++)
        text += "a line of text that is long enough to fill most of the box, and more words ";
    // The pointer is taken after the loop because appending can move the string's characters.
    wmw.msg = text.c_str();
    int count = 0;
    char **lines = nullptr;
    // No screen is open: the layout uses the size the library reports (none), so give it one.
    LINES = 24;
    COLS = 80;
    layout_curses_msgwin(&wmw, &count, &lines, true);
    free_wrap(lines);
    EXPECT_GT(count, 22);
    EXPECT_EQ(wmw.layout_height, 24) << "never taller than the screen";
    EXPECT_EQ(wmw.page_rows, 21) << "the last row tells that more follows";
    EXPECT_EQ(wmw.layout_width, 78);
    // These are curses globals, so they go back to 0 for the tests that run later.
    LINES = COLS = 0;
}

// A space at a break is dropped: "the quick brown fox jumps" fills 25 cells exactly. A word longer
// than the width starts on the current line and is cut there: after "word " 17 of the 40 letters
// fit in 22 cells, then 22, then 1.
TEST(WordWrap, BreaksAtWhitespaceKeepsLongWordsAndCharacters) {
    struct Case {
        int width;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string thirty(30, 'x');
    const Case cases[] = {
        {30, thirty + thirty + "yy", {thirty, thirty, "yy"}},
        {30, "short", {"short"}},
        {30, "", {}},
        {25,
         "the quick brown fox jumps over the lazy dog",
         {"the quick brown fox jumps", "over the lazy dog"}},
        {22, "word " + std::string(40, 'z'), {"word " + std::string(17, 'z'), std::string(22, 'z'), "z"}},
        // Widths are cells: a two-byte character takes one, and a cut never falls inside it.
        {21, std::string(20, 'a') + "\xc3\xa9" + "b", {std::string(20, 'a') + "\xc3\xa9", "b"}},
    };
    for (const Case &c : cases) {
        int count = -1;
        char **lines = nullptr;
        wrap_text(c.width, c.text.c_str(), &count, &lines);
        std::vector<std::string> got;
        for (int i = 0; i < count; i++)
            got.emplace_back(lines[i]);
        // The array ends with a null pointer after its count lines. This check and the copies
        // above have to come before free_wrap.
        EXPECT_EQ(lines[count], nullptr);
        free_wrap(lines);
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

// errno is set right before each call, since key_read_retry looks at it when the key is ERR. The
// hang-up count is shared state and is put back at the end.
TEST(FailedRead, InterruptedReadsAreRetriedOtherFailuresWindDown) {
    int hangups = ui_flags.done_hup;
    errno = EINTR;
    EXPECT_TRUE(key_read_retry(ERR));
    EXPECT_EQ(ui_flags.done_hup, hangups);
    errno = EIO;
    EXPECT_FALSE(key_read_retry(ERR));
    EXPECT_EQ(ui_flags.done_hup, hangups + 1) << "a failed read counts as a hang-up";
    EXPECT_FALSE(key_read_retry('a'));
    ui_flags.done_hup = hangups;
}

// Every question reads its keys through one reader: interruptions are read again, a failure
// answers Escape. A failure that leaves errno alone must not pass for the interruption before it.
TEST(FailedRead, TheQuestionsKeyReaderRetriesOnlyInterruptions) {
    struct reads {
        const char *what;
        // An errno of -1 means the read leaves errno as it was.
        std::vector<std::pair<int, int>> keys; // the key read and the errno it leaves
        int answer;
        int reads_taken, hangups;
    };
    // In the last case EINTR is still in errno when the second read fails. Unless errno is cleared
    // before each read, that failure looks like an interruption and the third read answers 'y'.
    const reads cases[] = {
        {"a key", {{'y', 0}}, 'y', 1, 0},
        {"an interrupted read, then a key", {{ERR, EINTR}, {'y', 0}}, 'y', 2, 0},
        {"a failed read", {{ERR, EIO}}, KEY_ESCAPE, 1, 1},
        {"an interruption, then a failure without errno",
         {{ERR, EINTR}, {ERR, -1}, {'y', 0}},
         KEY_ESCAPE,
         2,
         1},
    };
    for (const reads &c : cases) {
        int hangups = ui_flags.done_hup;
        std::size_t taken = 0;
        int answer = prompt_key_from([&] {
            // A reader that asks for too many keys gets '!', which no case expects, instead of
            // running off the list. It is an int because both returns of the lambda must have the
            // same type.
            if (taken >= c.keys.size())
                return int{'!'};
            auto [key, error] = c.keys[taken++];
            if (error >= 0)
                errno = error;
            return key;
        });
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(taken, static_cast<std::size_t>(c.reads_taken)) << c.what;
        EXPECT_EQ(ui_flags.done_hup - hangups, c.hangups) << c.what;
        ui_flags.done_hup = hangups;
    }
}

} // namespace
