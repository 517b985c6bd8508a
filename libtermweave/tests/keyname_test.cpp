/*
 * Checks the readable names given to key codes. A table runs plain characters, control characters,
 * function keys, modified keys and mouse codes through friendly_keyname and compares the text. A
 * second test holds several results at once, because callers may keep more than one pointer.
 */
#include "tw.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FriendlyKeyname, NamesEveryKindOfKey) {
    // Modifier prefixes come out in the order Ctrl, Alt, Shift. A code without a name falls back
    // to hex with its modifier bits left in the number: 0x1ff with KEY_SHIFT gives "Key-0x9ff".
    const std::pair<int, const char *> cases[] = {
        {'a', "a"},
        {'~', "~"},
        {1, "^A"},
        {8, "^H"},
        {9, "Tab"},
        {10, "^J"},
        {13, "Return"},
        {27, "Esc"},
        {31, "^_"},
        {0, "^@"},
        {' ', "Space"},
        {0xe9, "\xc3\xa9"},
        {KEY_ESCAPE, "Esc"},
        {KEY_HOME, "Home"},
        {KEY_END, "End"},
        {KEY_PPAGE, "PgUp"},
        {KEY_NPAGE, "PgDn"},
        {KEY_IC, "Ins"},
        {KEY_DC, "Del"},
        {KEY_UP, "Up"},
        {KEY_LEFT, "Left"},
        {KEY_ENTER, "Enter"},
        {KEY_BACKSPACE, "Backspace"},
        {KEY_BTAB, "BackTab"},
        {KEY_F(1), "F1"},
        {KEY_F(5), "F5"},
        {KEY_F(20), "F20"},
        {KEY_KP(0), "KP0"},
        {KEY_B2, "KP5"},
        {KEY_KP_MULTIPLY, "KP*"},
        {KEY_SHIFT | KEY_LEFT, "Shift-Left"},
        {KEY_CTRL | KEY_UP, "Ctrl-Up"},
        {KEY_CTRL | KEY_ALT_MOD | KEY_SHIFT | KEY_F(12), "Ctrl-Alt-Shift-F12"},
        {KEY_ALT_MOD | KEY_BACKSPACE, "Alt-Backspace"},
        {KEY_ALT('x'), "M-x"},
        {KEY_ALT(1), "M-^A"},
        {KEY_ALT(27), "M-Esc"},
        {KEY_UNHOVER, "Unhover"},
        {KEY_RESIZE, "Resize"},
        {KEY_HANGUP, "Hangup"},
        {KEY_SIGNAL, "Signal"},
        {KEY_OTHERFD, "OtherFD"},
        {0x4000, "Mouse-0x4000"},
        {0x3e61, "Mouse-0x3e61"},
        {0x1ff, "Key-0x1ff"},
        {KEY_SHIFT | 0x1ff, "Key-0x9ff"},
        {-1, "None"},
    };
    for (const auto &[key, name] : cases)
        EXPECT_EQ(std::string(friendly_keyname(key)), name) << "key 0x" << std::hex << key;
}

TEST(FriendlyKeyname, SeveralNamesStayValidTogether) {
    // The three results are compared after the last call, so one static buffer rewritten by every
    // call would fail here.
    const char *a = friendly_keyname('a');
    const char *b = friendly_keyname(KEY_F(5));
    const char *c = friendly_keyname(KEY_SHIFT | KEY_LEFT);
    EXPECT_STREQ(a, "a");
    EXPECT_STREQ(b, "F5");
    EXPECT_STREQ(c, "Shift-Left");
}

} // namespace
