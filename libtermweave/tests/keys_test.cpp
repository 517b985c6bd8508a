// Terminal bytes to key codes.
#include "internal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using termweave::detail::Decoded;
using termweave::detail::KeyDecoder;

// The span points into the string's own storage, so the string has to outlive its use. A temporary
// passed inside a decode() call lives until that full expression ends, which is long enough. The
// size comes from the string and not from a terminator, so NUL bytes count as input.
std::span<const unsigned char> bytes(const std::string &s) {
    return {reinterpret_cast<const unsigned char *>(s.data()), s.size()};
}

// One row of the decoder tables. The string is built from a literal, so a NUL in it would cut the
// input short.
struct KeyCase {
    const char *what;
    std::string in;
    // A key code in the first table and a Unicode code point in the table of characters above
    // Latin-1. The table of dropped input fills in 0 and its loop does not compare it.
    int code;
};

// The second argument of decode() is true throughout, meaning that no more bytes will follow. That
// is what turns a lone ESC into KEY_ESCAPE. With false, the same byte is need_more, as a later
// test checks.
TEST(KeyDecoder, TranslatesSequencesToCodes) {
    // The modifier parameter is one more than a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. In
    // "1;6D", 6 - 1 = 5 = 4 + 1 gives Ctrl-Shift-Left. In "27;7;97~", 7 - 1 = 6 = 4 + 2 is
    // Ctrl-Alt on 'a' (97), so Ctrl first makes it 1 and the result is KEY_ALT(1). When adding
    // rows, remember that a hex escape swallows every hex digit after it: ESC followed directly by
    // 'a' needs two adjacent literals.
    const KeyCase cases[] = {
        {"letter", "a", 'a'},
        {"Ctrl-A", "\x01", 1},
        {"Return", "\r", 13},
        {"Ctrl-J", "\n", 10},
        {"byte 8 stays 8", "\b", 8},
        {"DEL is Backspace", "\x7f", KEY_BACKSPACE},
        {"Latin-1 letter in UTF-8", "\xc3\xa9", 0xe9},
        {"Escape alone", "\x1b", KEY_ESCAPE},
        {"Alt-x", "\x1bx", KEY_ALT('x')},
        {"Alt-Escape", "\x1b\x1b", KEY_ALT(27)},
        {"Alt-Backspace", "\x1b\x7f", KEY_ALT_MOD | KEY_BACKSPACE},
        {"Alt with a UTF-8 letter", "\x1b\xc3\xa9", KEY_ALT(0xe9)},
        {"Alt-[ alone", "\x1b[", KEY_ALT('[')},
        {"Up", "\x1b[A", KEY_UP},
        {"Up, cursor application mode", "\x1bOA", KEY_UP},
        {"Left", "\x1b[D", KEY_LEFT},
        {"Home CSI H", "\x1b[H", KEY_HOME},
        {"Home SS3 H", "\x1bOH", KEY_HOME},
        {"Home CSI 1~", "\x1b[1~", KEY_HOME},
        {"Home CSI 7~", "\x1b[7~", KEY_HOME},
        {"End CSI F", "\x1b[F", KEY_END},
        {"End CSI 4~", "\x1b[4~", KEY_END},
        {"End CSI 8~", "\x1b[8~", KEY_END},
        {"Insert", "\x1b[2~", KEY_IC},
        {"Delete", "\x1b[3~", KEY_DC},
        {"PageUp", "\x1b[5~", KEY_PPAGE},
        {"PageDown", "\x1b[6~", KEY_NPAGE},
        {"F1 SS3", "\x1bOP", KEY_F(1)},
        {"F1 CSI 11~", "\x1b[11~", KEY_F(1)},
        {"F4 SS3", "\x1bOS", KEY_F(4)},
        {"F5", "\x1b[15~", KEY_F(5)},
        {"F6", "\x1b[17~", KEY_F(6)},
        {"F10", "\x1b[21~", KEY_F(10)},
        {"F11", "\x1b[23~", KEY_F(11)},
        {"F12", "\x1b[24~", KEY_F(12)},
        {"F15", "\x1b[28~", KEY_F(15)},
        {"F17", "\x1b[31~", KEY_F(17)},
        {"F20", "\x1b[34~", KEY_F(20)},
        {"console F1", "\x1b[[A", KEY_F(1)},
        {"console F5", "\x1b[[E", KEY_F(5)},
        {"Back-tab", "\x1b[Z", KEY_BTAB},
        {"Shift-Up", "\x1b[1;2A", KEY_SHIFT | KEY_UP},
        {"Alt-Up", "\x1b[1;3A", KEY_ALT_MOD | KEY_UP},
        {"Ctrl-Up", "\x1b[1;5A", KEY_CTRL | KEY_UP},
        {"Ctrl-Shift-Left", "\x1b[1;6D", KEY_CTRL | KEY_SHIFT | KEY_LEFT},
        {"Ctrl-Alt-Shift-Right", "\x1b[1;8C", KEY_CTRL | KEY_ALT_MOD | KEY_SHIFT | KEY_RIGHT},
        {"Meta counts as Alt", "\x1b[1;9B", KEY_ALT_MOD | KEY_DOWN},
        {"Ctrl-Delete", "\x1b[3;5~", KEY_CTRL | KEY_DC},
        {"Shift-F5", "\x1b[15;2~", KEY_SHIFT | KEY_F(5)},
        {"Ctrl-F1", "\x1b[1;5P", KEY_CTRL | KEY_F(1)},
        {"Ctrl-Home", "\x1b[1;5H", KEY_CTRL | KEY_HOME},
        {"Alt-Up as ESC prefix", "\x1b\x1b[A", KEY_ALT_MOD | KEY_UP},
        {"rxvt Shift-Up", "\x1b[a", KEY_SHIFT | KEY_UP},
        {"rxvt Ctrl-Left", "\x1bOd", KEY_CTRL | KEY_LEFT},
        {"rxvt Shift-Delete", "\x1b[3$", KEY_SHIFT | KEY_DC},
        {"rxvt Ctrl-PageUp", "\x1b[5^", KEY_CTRL | KEY_PPAGE},
        {"keypad 0", "\x1bOp", KEY_KP(0)},
        {"keypad 5", "\x1bOu", KEY_B2},
        {"keypad 9", "\x1bOy", KEY_KP(9)},
        {"keypad 5, cursor mode", "\x1b[E", KEY_B2},
        {"keypad Enter", "\x1bOM", KEY_ENTER},
        {"keypad *", "\x1bOj", KEY_KP_MULTIPLY},
        {"keypad +", "\x1bOk", KEY_KP_ADD},
        {"keypad -", "\x1bOm", KEY_KP_SUBTRACT},
        {"keypad .", "\x1bOn", KEY_KP_DECIMAL},
        {"keypad /", "\x1bOo", KEY_KP_DIVIDE},
        {"keypad =", "\x1bOX", KEY_KP_EQUAL},
        {"SS3 with modifier", "\x1bO5A", KEY_CTRL | KEY_UP},
        // Ordinary keys with modifiers, as xterm reports them when asked to.
        {"Alt-x, modified key form", "\x1b[27;3;120~", KEY_ALT('x')},
        {"Ctrl-a, modified key form", "\x1b[27;5;97~", 1},
        {"Ctrl-Alt-a, modified key form", "\x1b[27;7;97~", KEY_ALT(1)},
        {"Ctrl-Return keeps Return", "\x1b[27;5;13~", 13},
        {"Shift-Tab, modified key form", "\x1b[27;2;9~", KEY_BTAB},
        {"Alt-Backspace, modified key form", "\x1b[27;3;127~", KEY_ALT_MOD | KEY_BACKSPACE},
        {"Ctrl-Space, u form", "\x1b[32;5u", 0},
        {"Alt-Escape, u form, as ESC ESC gives it", "\x1b[27;3u", KEY_ALT(27)},
        {"plain letter, u form", "\x1b[113u", 'q'},
        {"Shift-a, u form", "\x1b[97;2u", 'A'},
        {"Alt-Shift-a, modified key form", "\x1b[27;4;97~", KEY_ALT('A')},
    };
    // One decoder serves the whole table, so anything a case left behind in it would show up in
    // the cases after it.
    KeyDecoder decoder;
    for (const auto &c : cases) {
        Decoded d = decoder.decode(bytes(c.in), true);
        EXPECT_EQ(d.kind, Decoded::key) << c.what;
        EXPECT_EQ(d.code, c.code) << c.what << ": got 0x" << std::hex << d.code;
        // The length must cover the whole sequence, because bytes left over would be read as
        // further keys.
        EXPECT_EQ(d.length, c.in.size()) << c.what;
    }
}

TEST(KeyDecoder, DropsWhatIsNoKey) {
    // The malformed UTF-8 rows break one rule each. 0xc0 0xaf carries the bits of '/', 0x2f, in
    // two bytes where one is enough; 0xed 0xa0 0x80 would be U+D800, and 0xf4 0x90 0x80 0x80 would
    // be 0x110000. The Alt and modifier rows are well formed, but their character does not fit
    // below 0x100, where modifiers can be added to it.
    const KeyCase cases[] = {
        {"overlong form", "\xc0\xaf", 0},
        {"overlong three-byte form", "\xe0\x80\xaf", 0},
        {"surrogate", "\xed\xa0\x80", 0},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", 0},
        {"Alt with a character above 0xff", "\x1b\xe2\x82\xac", 0},
        {"stray continuation byte", "\x80", 0},
        {"unknown CSI final", "\x1b[200;9z", 0},
        {"unknown tilde number", "\x1b[99~", 0},
        {"modified character above 0xff", "\x1b[27;3;8364~", 0},
        {"u form above 0xff", "\x1b[8364;5u", 0},
        {"focus report", "\x1b[I", 0},
        {"private CSI", "\x1b[?1;2c", 0},
        {"unknown SS3", "\x1bO!", 0},
    };
    KeyDecoder decoder;
    for (const auto &c : cases) {
        Decoded d = decoder.decode(bytes(c.in), true);
        EXPECT_EQ(d.kind, Decoded::skip) << c.what;
        // Only the bounds are checked, not the exact count, so the decoder may drop a bad sequence
        // whole or a piece at a time.
        EXPECT_GE(d.length, 1u) << c.what << " must consume something";
        EXPECT_LE(d.length, c.in.size()) << c.what;
    }
}

// The kind is what separates a code point from a key code, since both travel in the same integer
// field. For 0xc5 0x82 the value is (0x05 << 6) + 0x02 = 0x142. The last two rows show that an
// escape form without modifiers yields a character as well, while the same character with a
// modifier is skipped.
TEST(KeyDecoder, CharactersAboveLatin1AreNoKeyCodes) {
    const KeyCase cases[] = {
        {"two bytes", "\xc5\x82", 0x142},
        {"three bytes", "\xe2\x82\xac", 0x20ac},
        {"four bytes", "\xf0\x9f\x98\x80", 0x1f600},
        {"highest code point", "\xf4\x8f\xbf\xbf", 0x10ffff},
        {"u form", "\x1b[8364u", 0x20ac},
        {"modified key form without modifiers", "\x1b[27;1;8364~", 0x20ac},
    };
    KeyDecoder decoder;
    for (const auto &c : cases) {
        Decoded d = decoder.decode(bytes(c.in), true);
        EXPECT_EQ(d.kind, Decoded::character) << c.what;
        EXPECT_EQ(d.code, c.code) << c.what << ": got 0x" << std::hex << d.code;
        EXPECT_EQ(d.length, c.in.size()) << c.what;
    }
    // With false the decoder takes 0xc5 as a complete character and leaves 0x82 for the next call.
    EXPECT_EQ(KeyDecoder(false).decode(bytes("\xc5\x82"), true).code, 0xc5)
        << "not UTF-8: bytes are characters";
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
    KeyDecoder decoder;
    // Each prefix stops at a different stage: after ESC, after the CSI or SS3 introducer, among
    // the parameters, after a UTF-8 lead byte, and inside an SGR or X10 mouse report.
    for (const std::string partial :
         {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\xc3", "\x1b[<0;10", "\x1b[M!"}) {
        // The label leaves out the first byte, which is not printable. For the one-byte prefixes
        // substr(1) is an empty string; on an empty prefix it would throw.
        EXPECT_EQ(decoder.decode(bytes(partial), false).kind, Decoded::need_more) << partial.substr(1);
    }
    // Two keys in one read: the first is taken alone.
    Decoded first = decoder.decode(bytes("\x1b[Aq"), false);
    // Four bytes went in and three are used, so 'q' stays for the next call. A complete sequence
    // is decided at once, even though more input may come.
    EXPECT_EQ(first.code, KEY_UP);
    EXPECT_EQ(first.length, 3u);
    // An incomplete sequence that stays so is dropped, not turned into stray characters.
    Decoded stale = decoder.decode(bytes("\x1b[1;5"), true);
    EXPECT_EQ(stale.kind, Decoded::skip);
    EXPECT_EQ(stale.length, 5u);
}

TEST(KeyDecoder, AlwaysMakesProgressOnWhatComesLast) {
    // A result that consumes nothing would stall the key reader for ever.
    KeyDecoder decoder;
    // The count-and-character constructor is needed because a literal of NULs would give an empty
    // string.
    std::string in(3, '\0');
    // ESC and the lead bytes of two-, three- and four-byte UTF-8 are the bytes that can make the
    // decoder wait. 0xf0 needs three more bytes, so with at most three in all it is unfinished in
    // every round.
    for (int lead : {0x1b, 0xc3, 0xe2, 0xf0}) {
        for (int a = 0; a < 256; a++) {
            for (int b = 0; b < 256; b++) {
                in[0] = static_cast<char>(lead);
                in[1] = static_cast<char>(a);
                in[2] = static_cast<char>(b);
                for (std::size_t n = 1; n <= 3; n++) {
                    Decoded d = decoder.decode(bytes(in.substr(0, n)), true);
                    // ASSERT ends the test at the first failure; with several hundred thousand
                    // calls, EXPECT could flood the log.
                    ASSERT_NE(d.kind, Decoded::need_more) << std::hex << lead << " " << a << " " << b;
                    ASSERT_GE(d.length, 1u);
                    // A length above n would make the caller discard bytes it has not received.
                    ASSERT_LE(d.length, n);
                }
            }
        }
    }
}

TEST(KeyDecoder, ParsesMouseReports) {
    struct MouseCase {
        const char *what;
        std::string in;
        // Buttons are 0 left, 1 middle, 2 right, 3 wheel up, 4 wheel down and -1 for none. Rows
        // and columns count from 0, although the terminal counts from 1 and sends the column
        // first.
        int button, row, col;
        bool release, motion;
    };
    // SGR button values add 16 for Ctrl and 32 for motion: 17 is middle with Ctrl, and 35 = 32 + 3
    // is motion with no button. X10 adds 32 to every value: '%' is 37, so column 5 becomes 4, and
    // '"' is 34, so row 2 becomes 1. A byte therefore ends at 255 - 32 = 223, which is why the
    // 300-column case exists only in SGR.
    const MouseCase cases[] = {
        {"SGR left press", "\x1b[<0;5;3M", 0, 2, 4, false, false},
        {"SGR left release", "\x1b[<0;5;3m", 0, 2, 4, true, false},
        {"SGR right press", "\x1b[<2;1;1M", 2, 0, 0, false, false},
        {"SGR middle with Ctrl", "\x1b[<17;80;24M", 1, 23, 79, false, false},
        {"SGR wheel up", "\x1b[<64;10;10M", 3, 9, 9, false, false},
        {"SGR wheel down", "\x1b[<65;10;10M", 4, 9, 9, false, false},
        {"SGR motion, no button", "\x1b[<35;7;2M", -1, 1, 6, false, true},
        {"SGR drag with left", "\x1b[<32;7;2M", 0, 1, 6, false, true},
        {"SGR beyond 223 columns", "\x1b[<0;300;2M", 0, 1, 299, false, false},
        {"X10 left press", "\x1b[M %\"", 0, 1, 4, false, false},
        {"X10 release", "\x1b[M#%\"", -1, 1, 4, true, false},
    };
    KeyDecoder decoder;
    for (const auto &c : cases) {
        Decoded d = decoder.decode(bytes(c.in), false);
        // The report is only looked at once the kind is known to be mouse.
        ASSERT_EQ(d.kind, Decoded::mouse) << c.what;
        EXPECT_EQ(d.length, c.in.size()) << c.what;
        EXPECT_EQ(d.report.button, c.button) << c.what;
        EXPECT_EQ(d.report.row, c.row) << c.what;
        EXPECT_EQ(d.report.col, c.col) << c.what;
        EXPECT_EQ(d.report.release, c.release) << c.what;
        EXPECT_EQ(d.report.motion, c.motion) << c.what;
    }
}

TEST(KeyDecoder, TerminalSequencesFillOnlyTheGaps) {
    KeyDecoder decoder;
    // All additions are made before the first lookup, so the checks below see the built-in
    // meanings and the added ones competing in one decoder.
    decoder.add_sequence("\x1b[Xz", KEY_F(13));
    decoder.add_sequence("\x1b[A", KEY_F(14)); // a known form keeps its meaning
    decoder.add_sequence("\x7f", KEY_DC);      // single bytes keep theirs too
    decoder.add_sequence("\b", KEY_BACKSPACE);
    EXPECT_EQ(decoder.decode(bytes("\x1b[Xz"), true).code, KEY_F(13));
    EXPECT_EQ(decoder.decode(bytes("\x1b[A"), true).code, KEY_UP);
    EXPECT_EQ(decoder.decode(bytes("\x7f"), true).code, KEY_BACKSPACE);
    EXPECT_EQ(decoder.decode(bytes("\b"), true).code, 8);
}

TEST(KeyDecoder, EightBitTerminalsDeliverBytes) {
    // In UTF-8 the byte 0xe9 would open a three-byte character. Here it is a key by itself, with
    // the same code that 0xc3 0xa9 gives in UTF-8 mode.
    KeyDecoder decoder(false);
    Decoded d = decoder.decode(bytes("\xe9"), true);
    EXPECT_EQ(d.kind, Decoded::key);
    EXPECT_EQ(d.code, 0xe9);
}

TEST(KeyCapabilities, MapTerminalKeyNamesToOurCodes) {
    // emplace() refuses a name that is already there, so the loop also proves that no capability
    // is listed twice.
    std::map<std::string, int> table;
    for (const auto &cap : termweave::detail::key_capabilities())
        EXPECT_TRUE(table.emplace(cap.name, cap.code).second) << "twice: " << cap.name;
    const std::pair<const char *, int> expected[] = {
        {"kcuu1", KEY_UP},   {"kcub1", KEY_LEFT}, {"khome", KEY_HOME},
        {"kend", KEY_END},   {"kpp", KEY_PPAGE},  {"knp", KEY_NPAGE},
        {"kdch1", KEY_DC},   {"kich1", KEY_IC},   {"kent", KEY_ENTER},
        {"kb2", KEY_B2},     {"kcbt", KEY_BTAB},  {"kf1", KEY_F(1)},
        {"kf12", KEY_F(12)}, {"kf20", KEY_F(20)}, {"kLFT", KEY_SHIFT | KEY_LEFT},
    };
    // A name missing from the table is inserted by operator[] with code 0, which none of the
    // expected codes equals, so it fails like a wrong code.
    for (const auto &[name, code] : expected)
        EXPECT_EQ(table[name], code) << name;
}

} // namespace
