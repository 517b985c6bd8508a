// Line input key by key without a screen: editing, limits, cancels, completion and the menus of
// extended commands.
#include "dvcurses/dialog.h"
#include "dvcurses/getline.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The text being typed, owned like the popup owns it.
struct Line {
    // The braces matter: lengthen_getlin_buffer reads buf and buf_alloclen, so both must start as
    // null and zero, as in BufferGrowth. With max_len left alone the limit is the 254 characters
    // tested below.
    win_getline gl{};
    Line() {
        // Starts small on purpose of length 4, so that longer input in the tests has to grow the
        // buffer while keys are applied.
        lengthen_getlin_buffer(&gl.buf, &gl.buf_alloclen, 4);
        // text() reads buf as a C string, so it needs a terminator even when no key was accepted.
        gl.buf[0] = '\0';
    }
    // The buffer comes from the malloc family, hence free. A Line must stay where it is: a copy
    // would hold the same buf and free it a second time.
    ~Line() { std::free(gl.buf); }
    // Only the step of the last key is returned. Earlier steps are dropped and do not stop the
    // loop, and an empty list gives GETLINE_CONTINUE. Text and cursor carry over to the next call
    // on the same Line.
    getline_step type(const std::vector<int> &keys, getlin_hook_proc hook = nullptr, void *arg = nullptr) {
        getline_step last = GETLINE_CONTINUE;
        for (int key : keys)
            last = getline_apply_key(&gl, key, hook, arg);
        return last;
    }
    std::string text() const { return gl.buf; }
};

// Meant for ASCII text: where char is signed, a byte above 0x7f would become a negative key. The
// accented characters below are therefore given as numbers.
std::vector<int> keys_of(const std::string &text) {
    return std::vector<int>(text.begin(), text.end());
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LineInput, Editing) {
    struct Case {
        const char *what;
        std::vector<int> keys;
        std::string text;
        // The cursor as a byte offset into the text, not a count of characters.
        int pos;
        getline_step last;
    };
    // First case traced: after "abc" the cursor is at 3, two lefts take it to 1, and x goes in
    // there, giving "axbc" with the cursor at 2. A cancel replaces the whole text with one control
    // byte; a cursor at 3 then ends at 1, the new length, while one at 0 stays at 0.
    const Case cases[] = {
        {"insert in the middle", keys_of("abc") + std::vector<int>{KEY_LEFT, KEY_LEFT, 'x'}, "axbc", 2,
         GETLINE_CONTINUE},
        {"delete at the end changes nothing", keys_of("ab") + std::vector<int>{KEY_DC, KEY_END}, "ab", 2,
         GETLINE_CONTINUE},
        {"delete under the cursor", keys_of("abc") + std::vector<int>{KEY_HOME, KEY_DC}, "bc", 0,
         GETLINE_CONTINUE},
        {"backspace at the start does nothing", keys_of("ab") + std::vector<int>{KEY_HOME, KEY_BACKSPACE},
         "ab", 0, GETLINE_CONTINUE},
        {"backspace", keys_of("abc") + std::vector<int>{KEY_BACKSPACE}, "ab", 2, GETLINE_CONTINUE},
        {"control-H is backspace", keys_of("abc") + std::vector<int>{8}, "ab", 2, GETLINE_CONTINUE},
        {"the DEL byte is backspace, never a character", keys_of("abc") + std::vector<int>{127}, "ab", 2,
         GETLINE_CONTINUE},
        {"right stops at the end", keys_of("ab") + std::vector<int>{KEY_RIGHT, KEY_RIGHT}, "ab", 2,
         GETLINE_CONTINUE},
        {"left stops at the start", keys_of("a") + std::vector<int>{KEY_LEFT, KEY_LEFT}, "a", 0,
         GETLINE_CONTINUE},
        {"only printable characters", std::vector<int>{'\t', 0x01, 0xe9, KEY_F(2), 0x1061, 0x4000, 'z'}, "z",
         1, GETLINE_CONTINUE},
        {"return finishes", keys_of("ok") + std::vector<int>{'\r'}, "ok", 2, GETLINE_FINISHED},
        {"keypad enter finishes", keys_of("ok") + std::vector<int>{KEY_ENTER}, "ok", 2, GETLINE_FINISHED},
        {"line feed does not", keys_of("ok") + std::vector<int>{'\n'}, "ok", 2, GETLINE_CONTINUE},
        {"escape cancels typed text", keys_of("abc") + std::vector<int>{27}, "\033", 1, GETLINE_FINISHED},
        {"the escape key code cancels", std::vector<int>{KEY_ESCAPE}, "\033", 0, GETLINE_FINISHED},
        {"a server cancel", keys_of("abc") + std::vector<int>{KEY_SIGNAL}, "\034", 1, GETLINE_FINISHED},
    };
    for (const Case &c : cases) {
        // A new Line for each case, since text and cursor would otherwise carry over.
        Line line;
        EXPECT_EQ(line.type(c.keys), c.last) << c.what;
        EXPECT_EQ(line.text(), c.text) << c.what;
        EXPECT_EQ(line.gl.pos, c.pos) << c.what;
        // len is kept apart from the terminator, so it is checked against the text after every
        // kind of edit, cancels included.
        EXPECT_EQ(line.gl.len, static_cast<int>(c.text.size())) << c.what;
    }
}

TEST(LineInput, GrowsTo254CharactersAndRefusesMore) {
    Line line;
    EXPECT_EQ(line.type(keys_of(std::string(254, 'a'))), GETLINE_CONTINUE);
    EXPECT_EQ(line.text().size(), 254u);
    EXPECT_EQ(line.type({'b'}), GETLINE_REFUSED);
    // The HOME is still carried out; only the c is refused. The cursor stays at 0 for the KEY_DC
    // step below.
    EXPECT_EQ(line.type({KEY_HOME, 'c'}), GETLINE_REFUSED) << "not further left either";
    EXPECT_EQ(line.text(), std::string(254, 'a'));
    // 254 characters and the terminator need at least 255 bytes.
    EXPECT_GT(line.gl.buf_alloclen, 254u);
    // Deleting at 0 leaves 253 characters, so there is room for one more and c becomes the first.
    EXPECT_EQ(line.type({KEY_DC, 'c'}), GETLINE_CONTINUE);
    EXPECT_EQ(line.text(), "c" + std::string(253, 'a'));
}

// "Jürgen was hére" typed in a UTF-8 locale: whole characters, stored as UTF-8.
TEST(LineInput, EveryPrintableCharacterOfAUtf8LocaleWhole) {
    const std::string u = "\xc3\xbc", e = "\xc3\xa9"; // ü and é
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    // Leaving the test here needs no restore: a setlocale that fails leaves the locale as it was.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    struct Case {
        const char *what;
        std::vector<int> keys;
        std::string text;
        int pos;
    };
    // Positions count bytes: the name has 15 characters, two of them two bytes long, so the cursor
    // ends at 17. In the last case 0x85 and 0x9b are dropped, while 0xa0, the no-break space, is
    // kept as two bytes.
    const Case cases[] = {
        {"a name with accents",
         keys_of("J") + std::vector<int>{0xfc} + keys_of("rgen was h") + std::vector<int>{0xe9} +
             keys_of("re"),
         "J" + u + "rgen was h" + e + "re", 17},
        {"left steps over a whole character", std::vector<int>{'a', 0xe9, KEY_LEFT, 'x'}, "ax" + e, 2},
        {"right too", std::vector<int>{0xe9, 'a', KEY_HOME, KEY_RIGHT, 'x'}, e + "xa", 3},
        {"backspace takes the whole character", std::vector<int>{'a', 0xfc, KEY_BACKSPACE}, "a", 1},
        {"delete too", std::vector<int>{0xfc, 'b', KEY_HOME, KEY_DC}, "b", 0},
        {"no control characters of the upper half", std::vector<int>{0x85, 0x9b, 0xa0, 'z'}, "\xc2\xa0z", 3},
    };
    for (const Case &c : cases) {
        Line line;
        line.type(c.keys);
        EXPECT_EQ(line.text(), c.text) << c.what;
        EXPECT_EQ(line.gl.pos, c.pos) << c.what;
    }
    // The limit counts bytes, and a character that would not fit whole is refused.
    Line limited;
    // One é takes two bytes and a second would make four, so it is refused whole; the one-byte a
    // then fills the limit of three exactly.
    limited.gl.max_len = 3;
    EXPECT_EQ(limited.type({0xe9, 0xe9}), GETLINE_REFUSED);
    EXPECT_EQ(limited.type({'a'}), GETLINE_CONTINUE);
    EXPECT_EQ(limited.text(), e + "a");
    // The field scrolls by characters: 80 of two bytes each, 75 cells wide.
    Line wide;
    for (int i = 0; i < 80; i++)
        wide.type({0xe9});
    // The result is a byte offset into the text: 80 cells less 75 leaves five characters to skip,
    // at two bytes each.
    EXPECT_EQ(getline_scroll(&wide.gl, 75), 10) << "five characters, ten bytes";
    // The locale belongs to the whole process. Left at UTF-8, it would make the Editing case that
    // expects 0xe9 to be dropped fail.
    std::setlocale(LC_ALL, saved.c_str());
}

// What the wide read hands over: a key code, or a character (any code point).
struct Input {
    int code;
    // Needed because the two ranges overlap: curses key codes lie above 0xff, where code points go
    // on too, so the number alone does not tell which it is.
    bool character;
};

// A char32_t string holds one element per code point, so each character becomes exactly one input.
std::vector<Input> chars(const std::u32string &text) {
    std::vector<Input> out;
    for (char32_t c : text)
        out.push_back({static_cast<int>(c), true});
    return out;
}

std::vector<Input> keys(std::initializer_list<int> codes) {
    std::vector<Input> out;
    for (int k : codes)
        out.push_back({k, false});
    return out;
}

std::vector<Input> operator+(std::vector<Input> a, const std::vector<Input> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sends each input to the function for its kind, without a completion hook. As with Line::type,
// only the last step is returned and a finished or refused one does not end the loop.
getline_step type_input(win_getline *gl, const std::vector<Input> &input) {
    getline_step last = GETLINE_CONTINUE;
    for (const Input &in : input)
        last = in.character ? getline_apply_character(gl, in.code, nullptr, nullptr)
                            : getline_apply_key(gl, in.code, nullptr, nullptr);
    return last;
}

// "Łódź €5 日本": characters above U+00FF come from the wide read, edited whole, stored as UTF-8.
TEST(LineInput, CharactersOfTheWideRead) {
    // The literal is split before the d because a hex escape takes every hex digit that follows,
    // and d is one.
    const std::string lodz = "\xc5\x81\xc3\xb3"
                             "d\xc5\xba",
                      euro = "\xe2\x82\xac", ni = "\xe6\x97\xa5", hon = "\xe6\x9c\xac";
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    struct Case {
        const char *what;
        std::vector<Input> input;
        std::string text;
        int pos;
    };
    // Bytes of the first case: 7 for the word, 1 for the space, 3 for the euro sign, 1 for the 5,
    // 1 for the space and 6 for the last two characters, 19 in all. The surrogate and 0x110000 are
    // given as plain numbers because a U"" literal cannot contain them.
    const Case cases[] = {
        {"a line of three scripts", chars(U"\u0141\u00f3d\u017a \u20ac5 \u65e5\u672c"),
         lodz + " " + euro + "5 " + ni + hon, 19},
        {"backspace takes a whole character", chars(U"\u65e5\u672c") + keys({KEY_BACKSPACE}), ni, 3},
        {"left steps over it", chars(U"\u65e5\u672c") + keys({KEY_LEFT}) + chars(U"x"), ni + "x" + hon, 4},
        {"delete takes it", chars(U"\u20ac5") + keys({KEY_HOME, KEY_DC}), "5", 0},
        {"no line separator, surrogate or beyond U+10FFFF",
         chars(U"a\u2028") + std::vector<Input>{{0xd800, true}, {0x110000, true}}, "a", 1},
    };
    for (const Case &c : cases) {
        Line line;
        type_input(&line.gl, c.input);
        EXPECT_EQ(line.text(), c.text) << c.what;
        EXPECT_EQ(line.gl.pos, c.pos) << c.what;
    }
    // The limit counts bytes.
    Line limited;
    // The first character takes three bytes and the second would make six, so it is refused; the a
    // then brings the line to four.
    limited.gl.max_len = 4;
    EXPECT_EQ(type_input(&limited.gl, chars(U"\u65e5\u672c")), GETLINE_REFUSED);
    EXPECT_EQ(type_input(&limited.gl, chars(U"a")), GETLINE_CONTINUE);
    EXPECT_EQ(limited.text(), ni + "a");
    // Double-width characters take two cells: 40 of them, 75 cells wide.
    Line wide;
    type_input(&wide.gl, chars(std::u32string(40, U'\u65e5')));
    // The text is 80 cells wide, five too many. Skipping two characters frees only four cells, so
    // a third has to go.
    EXPECT_EQ(getline_scroll(&wide.gl, 75), 9) << "three characters, six cells, nine bytes";
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(LineInput, BufferGrowth) {
    char *buf = nullptr;
    size_t alloclen = 0;
    lengthen_getlin_buffer(&buf, &alloclen, 10);
    // Room for ten characters and the terminator.
    EXPECT_EQ(alloclen, 11u);
    lengthen_getlin_buffer(&buf, &alloclen, 10);
    EXPECT_EQ(alloclen, 11u) << "room already";
    // Eleven characters need 12 bytes; the buffer grows to 23, beyond the need, so that typing on
    // does not reallocate at every key.
    lengthen_getlin_buffer(&buf, &alloclen, 11);
    EXPECT_EQ(alloclen, 23u);
    std::free(buf);
}

TEST(LineInput, FieldScrollsOncePastItsWidth) {
    Line line;
    line.type(keys_of(std::string(75, 'a')));
    // A cursor just behind the 75th character does not scroll the field yet.
    EXPECT_EQ(getline_scroll(&line.gl, 75), 0);
    line.type({'b'});
    EXPECT_EQ(getline_scroll(&line.gl, 75), 1);
    line.type({KEY_HOME});
    // The scroll follows the cursor, not the length: the line still has 76 characters.
    EXPECT_EQ(getline_scroll(&line.gl, 75), 0);
}

// Parallel to descs, and the index into both is what extcmd_menu_groups reports for a single
// match. Three names share the first letter and part at the second, which the completion and menu
// cases rely on.
const char *const names[] = {"apply", "attack", "annotate", "pray"};
const char *const descs[] = {"use a tool", "fight", "name a level", "pray to your god"};

TEST(ExtendedCommands, CompletionOfAUniquePrefix) {
    extcmd_hook_args args{names, descs, 4};
    struct Case {
        std::string typed, text;
        int pos;
    };
    // The cursor stays behind what was typed: "ap" becomes "apply" with the cursor at 2. "a" fits
    // three names and stays as it is. In "apx" the first two keys complete to "apply", then x
    // drops the tail and nothing matches any more.
    const Case cases[] = {
        {"ap", "apply", 2}, {"a", "a", 1},         {"AP", "apply", 2}, {"apx", "apx", 3},
        {"pr", "pray", 2},  {"an", "annotate", 2}, {"zz", "zz", 2},
    };
    for (const Case &c : cases) {
        Line line;
        line.type(keys_of(c.typed), ext_cmd_getlin_hook, &args);
        EXPECT_EQ(line.text(), c.text) << c.typed;
        EXPECT_EQ(line.gl.pos, c.pos) << c.typed;
    }
    Line line;
    line.type(keys_of("an"), ext_cmd_getlin_hook, &args);
    EXPECT_TRUE(line.gl.completed);
    // The cursor is at 2 in "annotate", so the completed "notate" goes before x is added.
    line.type({'x'}, ext_cmd_getlin_hook, &args);
    EXPECT_EQ(line.text(), "anx") << "typing replaces the completed tail";
    EXPECT_FALSE(line.gl.completed);
}

std::vector<std::string> texts(const std::vector<extcmd_group> &groups) {
    std::vector<std::string> out;
    for (const extcmd_group &g : groups) {
        std::string t = g.text;
        // For a text of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so everything
        // is erased.
        t.erase(t.find_last_not_of(' ') + 1);
        out.push_back(std::string(1, g.key) + ":" + t);
    }
    return out;
}

TEST(ExtendedCommands, MenuLinesGroupByTheNextLetterOnlyForLongLists) {
    // -2 is neither an index nor the -1 for no single match, so the check below shows that the
    // call sets it. width is read as well as written and has to start at 0.
    int width = 0, only = -2;
    auto groups = extcmd_menu_groups(names, descs, 4, "", &width, &only);
    EXPECT_EQ(only, -1);
    // The longest description, "pray to your god", has 16 characters.
    EXPECT_EQ(width, 16);
    EXPECT_EQ(texts(groups),
              (std::vector<std::string>{"a:apply [use a tool]", "a:attack [fight]",
                                        "a:annotate [name a level]", "p:pray [pray to your god]"}));
    EXPECT_EQ(groups[0].text.size(), 31u) << "padded to the description width + 15";

    // The keys are now the letters after the prefix: p, t and n.
    groups = extcmd_menu_groups(names, descs, 4, "a", &width, &only);
    EXPECT_EQ(texts(groups), (std::vector<std::string>{"p:apply [use a tool]", "t:attack [fight]",
                                                       "n:annotate [name a level]"}));
    // The longest description in this list has only 12 characters.
    EXPECT_EQ(width, 16) << "the width seen so far is kept";

    groups = extcmd_menu_groups(names, descs, 4, "at", &width, &only);
    EXPECT_TRUE(groups.empty());
    // The index of "attack". No lines together with an index mean that the prefix already names
    // one command.
    EXPECT_EQ(only, 1);

    // Owns the strings whose pointers go into manynames. The pointers are taken only once the list
    // is complete, since growing it could move the strings.
    std::vector<std::string> many;
    for (const char *n :
         {"ab", "ac", "ad", "b1", "b2", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"})
        many.push_back(n);
    std::vector<const char *> manynames, manydescs;
    // By reference: c_str() of a loop copy would dangle after each round.
    for (const std::string &n : many) {
        manynames.push_back(n.c_str());
        manydescs.push_back("x");
    }
    // Without this the 16 from the lists above would be kept.
    width = 0;
    groups = extcmd_menu_groups(manynames.data(), manydescs.data(), 18, "", &width, &only);
    // 18 names with 15 different first letters: three start with a, two with b. A letter shared by
    // several names gets one line without descriptions, a single name keeps its own.
    ASSERT_EQ(groups.size(), 15u);
    EXPECT_EQ(texts(groups)[0], "a:ab or ac or ad");
    EXPECT_EQ(texts(groups)[1], "b:b1 or b2");
    EXPECT_EQ(texts(groups)[2], "c:c [x]");

    groups = extcmd_menu_groups(names, descs, 0, "", &width, &only);
    EXPECT_TRUE(groups.empty());
    // Also no lines, but -1 tells an empty list from a single match.
    EXPECT_EQ(only, -1);
}

} // namespace
