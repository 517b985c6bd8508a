// Token kinds and values of the scanner, including longest-match and map-block cases.
#include "lev_comp.h"
#include "lev_comp_parser.h"
#include "lev_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct token {
    int kind;
    int value = 0;              // for valued kinds
    // In tokens from scan() this is heap text the token owns until release() frees it. In the
    // expected tables it points to a literal, which must not go to release().
    const char *text = nullptr; // for STRING and MAP_ID
};

// Runs the scanner over the whole input and returns its tokens. The line counters are handed back
// only where the caller passes a pointer, and the caller must release() the result.
std::vector<token> scan(const std::string &input, int *lines = nullptr, int *colon_line = nullptr) {
    // Scanner and compiler state is global, so both resets are needed to keep one case's counters
    // and modes out of the next.
    reset_compiler_state();
    reset_scanner();
    std::string copy = input;
    // The stream reads straight from copy's buffer, so copy has to stay alive and unchanged until
    // fclose().
    FILE *in = fmemopen(copy.data(), copy.size(), "r");
    init_yyin(in);
    std::vector<token> tokens;
    std::vector<std::string> texts;
    for (int kind; (kind = yylex()) != 0;) {
        token t{kind};
        if (kind == STRING || kind == MAP_ID) {
            t.text = yylval.map;
        } else {
            // Stored for kinds without a value too, where it means nothing; has_value() tells the
            // tests when to compare it.
            t.value = yylval.i;
        }
        tokens.push_back(t);
    }
    if (lines)
        *lines = line_number;
    if (colon_line)
        *colon_line = colon_line_number;
    fclose(in);
    return tokens;
}

// The pointers are left dangling after this, so it must be the last use of the tokens.
void release(std::vector<token> &tokens) {
    for (token &t : tokens)
        if (t.text)
            free(const_cast<char *>(t.text));
}

// Lists the kinds whose number is compared. A kind left out is still checked by kind, but a wrong
// value for it would pass unnoticed.
bool has_value(int kind) {
    for (int valued : {CHAR,        INTEGER,       PERCENT,        BOOLEAN,       FILLING,     DOOR_STATE,
                       LIGHT_STATE, CURSE_TYPE,    ENGRAVING_TYPE, DIRECTION,     RANDOM_TYPE, NONE,
                       ALIGNMENT,   LEFT_OR_RIGHT, CENTER,         TOP_OR_BOT,    ALTAR_TYPE,  UP_OR_DOWN,
                       FLAG_TYPE,   MON_ATTITUDE,  MON_ALERTNESS,  MON_APPEARANCE})
        if (kind == valued)
            return true;
    return false;
}

struct scanner_case {
    const char *input;
    std::vector<token> expected;
};

TEST(LevScanner, TokenKindsAndValues) {
    // The longest match wins: "half-left" is one token with value 2, not a tail "left" with value
    // 1. "randomly" gives RANDOM_TYPE and then the letters l and y. In a map block "# note" is
    // dropped, yet "# # #" stays as map text, carriage returns vanish and blank lines are kept.
    const scanner_case cases[] = {
        {"MAZEWALK", {{MAZEWALK_ID}}},
        {"MAZE", {{MAZE_ID}}},
        {"half-left", {{LEFT_OR_RIGHT, 2}}},
        {"half-right right left", {{LEFT_OR_RIGHT, 4}, {LEFT_OR_RIGHT, 5}, {LEFT_OR_RIGHT, 1}}},
        {"randomly", {{RANDOM_TYPE, -1}, {'l'}, {'y'}}},
        {"Random", {{'R'}, {'a'}, {'n'}, {'d'}, {'o'}, {'m'}}},
        {"[ 50%]", {{PERCENT, 50}}},
        {"[50 %]", {{'['}, {INTEGER, 50}, {'%'}, {']'}}},
        {"-5 +5 7", {{INTEGER, -5}, {INTEGER, 5}, {INTEGER, 7}}},
        {"- 5", {{'-'}, {INTEGER, 5}}},
        {"'\\n' 'x' '''", {{CHAR, 'n'}, {CHAR, 'x'}, {CHAR, '\''}}},
        {"\"a b\"", {{STRING, 0, "a b"}}},
        {"none nodoor noncoaligned", {{NONE, -2}, {DOOR_STATE, 0}, {ALIGNMENT, 7}}},
        {"levregion LEVEL", {{LEV}, {LEVEL_ID}}},
        {"TELEPORT_REGION RANDOM_CORRIDORS CORRIDOR", {{TELEPRT_ID}, {RAND_CORRIDOR_ID}, {CORRIDOR_ID}}},
        {"contained object[", {{CONTAINED}, {O_REGISTER}, {'['}}},
        {"arboreal nommap lit unlit mineslight",
         {{FLAG_TYPE, 16}, {FLAG_TYPE, 4}, {LIGHT_STATE, 1}, {LIGHT_STATE, 0}, {LIGHT_STATE, 2}}},
        {"x#y", {{'x'}, {'#'}, {'y'}}},
        {"a\rb", {{'a'}, {'\r'}, {'b'}}},
        {"# a comment\nINIT_MAP", {{LEV_INIT_ID}}},
        {"MAP \n", {{'M'}, {'A'}, {'P'}}},
        {"MAP\n# # #\n# note\n..\r\n\nENDMAP", {{MAP_ID, 0, "# # #\n..\n\n"}}},
        {"MAP\n12-|\nENDMAP\n:", {{MAP_ID, 0, "12-|\n"}, {':'}}},
    };
    for (const scanner_case &c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<token> got = scan(c.input);
        // The loop indexes both vectors with i, so a difference in length must stop the test
        // first.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].kind, c.expected[i].kind) << "token " << i;
            if (c.expected[i].text) {
                ASSERT_NE(got[i].text, nullptr);
                EXPECT_STREQ(got[i].text, c.expected[i].text);
            } else if (has_value(got[i].kind)) {
                EXPECT_EQ(got[i].value, c.expected[i].value) << "token " << i;
            }
        }
        release(got);
    }
}

TEST(LevScanner, LineCounters) {
    struct line_case {
        const char *input;
        int lines, colon_line;
    } cases[] = {
        {"\"a\nb\nc\"\n:", 2, 2}, // line feeds inside a string are not counted
        {"# c\n# d\n:\n", 4, 3},
        {"MAP\n..\n:\n..\nENDMAP\n", 6, 3}, // ':' inside a map block still counts
        {"a\r\nb\r\n:", 3, 3},
    };
    for (const line_case &c : cases) {
        SCOPED_TRACE(c.input);
        int lines = 0, colon = 0;
        std::vector<token> got = scan(c.input, &lines, &colon);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(colon, c.colon_line);
        release(got);
    }
}

} // namespace
