/*
 * Exercises the option code from end to end: text is parsed into a value, the value is checked
 * against the limits of its type, stored in a descriptor, cloned with its list and written back as
 * text. Most tests build a descriptor with make_option, set the limits its type needs and then
 * compare what the dvlib_ calls return. Storing makes a deep copy, so a parsed rule list and the
 * copy in a descriptor are freed separately. Option lists and bool maps end at an entry whose name
 * is null.
 */
#include "common_options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Two entries share a caption, so a lookup by text shows which one it picks, while a lookup by id
// can still tell 1 from 7. No entry has the id 3, which serves as the unknown value below.
dv_listitem pagings[] = {{0, "by lines"}, {1, "by pages"}, {7, "by pages"}};

// Zeroing the whole descriptor makes its value start as 0 or null. The store tests depend on that
// when they ask whether a first copy counts as a change. The name is kept as a pointer, and a null
// name turns the result into the end marker of a list.
dv_option_desc make_option(const char *name, dv_opttype type) {
    dv_option_desc o;
    std::memset(&o, 0, sizeof o);
    o.name = name;
    o.type = type;
    return o;
}

// The text comes back as a malloc'ed string that the caller must free, so it is copied first and
// released here. A null result becomes "(null)", which keeps "no text" apart from an empty text.
std::string text_of(const dv_option_desc &o) {
    char *s = dvlib_optvalue_to_string(&o);
    std::string out = s ? s : "(null)";
    std::free(s);
    return out;
}

} // namespace

TEST(OptionText, ConversionsAndChecks) {
    dv_option_desc b = make_option("b", OPTTYPE_BOOL);
    for (const char *t : {"TRUE", "true", "1"})
        EXPECT_EQ(dvlib_string_to_optvalue(&b, t).b, 1) << t;
    for (const char *t : {"FALSE", "false", "0"})
        EXPECT_EQ(dvlib_string_to_optvalue(&b, t).b, 0) << t;
    // A word outside the accepted spellings still yields a value, but one that the check then
    // refuses.
    EXPECT_FALSE(dvlib_option_value_ok(&b, dvlib_string_to_optvalue(&b, "yes")));

    dv_option_desc i = make_option("i", OPTTYPE_INT);
    // Both limits belong to the range: 1 and 40 pass, while 0 and 41 fail.
    i.i.min = 1;
    i.i.max = 40;
    EXPECT_EQ(dvlib_string_to_optvalue(&i, "x").i, DVLIB_INVALID_OPTVALUE);
    for (int v : {0, 41})
        EXPECT_FALSE(dvlib_option_value_ok(&i, dv_optvalue{.i = v})) << v;
    for (int v : {1, 40})
        EXPECT_TRUE(dvlib_option_value_ok(&i, dv_optvalue{.i = v})) << v;

    dv_option_desc e = make_option("e", OPTTYPE_ENUM);
    e.e.choices = pagings;
    e.e.numchoices = 3;
    EXPECT_EQ(dvlib_string_to_optvalue(&e, "by pages").e, 7); // the last match wins
    // Captions are compared with regard to case, so the capital B finds no entry, and the value
    // that comes back is not a valid choice.
    EXPECT_FALSE(dvlib_option_value_ok(&e, dvlib_string_to_optvalue(&e, "By pages")));
    e.value.e = 1;
    EXPECT_EQ(text_of(e), "by pages");
    e.value.e = 3;
    EXPECT_EQ(text_of(e), "(invalid)");

    dv_option_desc s = make_option("s", OPTTYPE_STRING);
    s.s.maxlen = 256;
    // One character more than maxlen allows.
    std::string long_text(257, 'x');
    EXPECT_FALSE(dvlib_option_value_ok(&s, dvlib_string_to_optvalue(&s, long_text.c_str())));
    // Empty text turns into a null string, and a string option does not accept null as a value.
    EXPECT_FALSE(dvlib_option_value_ok(&s, dvlib_string_to_optvalue(&s, "")));
    // The checks above stored nothing, so the value is still null and prints as empty text.
    EXPECT_EQ(text_of(s), "");
}

TEST(OptionStore, CopiesAndReportsChanges) {
    dv_option_desc s = make_option("s", OPTTYPE_STRING);
    char value[] = "textunicode";
    EXPECT_TRUE(dvlib_copy_option_value(&s, dv_optvalue{.s = value}));
    EXPECT_NE(s.value.s, value);
    // The pointers differ, yet the contents equal the stored copy, so this is reported as no
    // change.
    EXPECT_FALSE(dvlib_copy_option_value(&s, dv_optvalue{.s = value}));
    // Plain struct assignment shares the string between s and list[0]. Only the clone has a string
    // of its own, which is why the string is released once through the clone and once through s.
    dv_option_desc list[2] = {s, make_option(nullptr, OPTTYPE_BOOL)};
    dv_option_desc *clone = dvlib_clone_optlist(list);
    EXPECT_NE(clone[0].value.s, s.value.s);
    EXPECT_STREQ(clone[0].value.s, "textunicode");
    EXPECT_EQ(clone[1].name, nullptr);
    dvlib_free_optlist(clone);
    std::free(s.value.s);
}

TEST(AutopickupRules, TextRoundTrip) {
    // The fields of a rule are pattern, object class, blessed/cursed state and action, and a
    // semicolon ends the rule. The second rule, with 2,3,1, therefore reads as class 2, B_CURSED
    // and AP_LEAVE.
    dv_autopickup_rules *rules = dvlib_parse_autopickup_rules("(\"gold\",1,4,0);(\"*\",2,3,1);");
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->num_rules, 2);
    EXPECT_STREQ(rules->rules[0].pattern, "gold");
    EXPECT_EQ(rules->rules[1].oclass, 2);
    EXPECT_EQ(rules->rules[1].buc, B_CURSED);
    EXPECT_EQ(rules->rules[1].action, AP_LEAVE);

    dv_option_desc o = make_option("autopickup_rules", OPTTYPE_AUTOPICKUP_RULES);
    EXPECT_TRUE(dvlib_copy_option_value(&o, dv_optvalue{.ar = rules}));
    // Rule lists are compared by content, so storing the same list again is no change although the
    // descriptor holds a copy.
    EXPECT_FALSE(dvlib_copy_option_value(&o, dv_optvalue{.ar = rules}));
    EXPECT_EQ(text_of(o), "(\"gold\",1,4,0);(\"*\",2,3,1);");

    // Editing the caller's list must not reach the stored copy, otherwise the next store would see
    // no difference. The new pattern holds a semicolon and a quote, which have a meaning in the
    // text form, so both are written as a question mark: a;b"c becomes a?b?c.
    std::strcpy(rules->rules[0].pattern, "a;b\"c");
    EXPECT_TRUE(dvlib_copy_option_value(&o, dv_optvalue{.ar = rules}));
    EXPECT_EQ(text_of(o), "(\"a?b?c\",1,4,0);(\"*\",2,3,1);");
    dvlib_free_autopickup_rules(rules);

    // The first text lacks the semicolon that ends a rule; the second has one, but what precedes
    // it is not a rule. Both give null, not an empty list.
    EXPECT_EQ(dvlib_parse_autopickup_rules("no separator"), nullptr);
    EXPECT_EQ(dvlib_parse_autopickup_rules("junk;"), nullptr);
    // Going from two rules to null is a change, and it leaves the descriptor with no list for the
    // test to free.
    EXPECT_TRUE(dvlib_copy_option_value(&o, dv_optvalue{.ar = nullptr}));
    EXPECT_EQ(o.value.ar, nullptr);
}

TEST(OptionFind, ExactNamesAndBoolMirrors) {
    dv_option_desc list[3] = {make_option("alpha", OPTTYPE_BOOL), make_option("beta", OPTTYPE_INT),
                              make_option(nullptr, OPTTYPE_BOOL)};
    // The result points into the caller's list and is not a copy, so a change made through it is a
    // change to that entry.
    EXPECT_EQ(dvlib_find_option(list, "beta"), &list[1]);
    EXPECT_EQ(dvlib_find_option(list, "Beta"), nullptr);
    dv_bool flag = 0;
    dvlib_boolopt_map map[] = {{"flag", &flag}, {nullptr, nullptr}};
    // The map leads to the caller's own variable, and writing through the returned pointer would
    // set flag itself.
    EXPECT_EQ(dvlib_find_boolopt(map, "flag"), &flag);
    EXPECT_EQ(dvlib_find_boolopt(map, "other"), nullptr);
}

TEST(OptionText, ValuesToTextByType) {
    struct Case {
        dv_opttype type;
        dv_optvalue value;
        const char *text; // null: no text at all
    } cases[] = {
        {OPTTYPE_BOOL, {.b = 1}, "true"},
        {OPTTYPE_BOOL, {.b = 0}, "false"},
        {OPTTYPE_INT, {.i = -99999}, "-99999"},
        {OPTTYPE_INT, {.i = 2147483647}, "2147483647"}, // every int fits, none is cut
        {OPTTYPE_INT, {.i = INT_MIN}, "-2147483648"},
        {OPTTYPE_STRING, {.s = nullptr}, ""},
        {OPTTYPE_AUTOPICKUP_RULES, {.ar = nullptr}, ""},
        {static_cast<dv_opttype>(1000), {.i = 0}, nullptr},
        {static_cast<dv_opttype>(7), {.i = 0}, nullptr},
    };
    // The types 1000 and 7 have no text form, so the conversion returns null for them. That
    // differs from a null string or null rule list, which print as empty text.
    for (const Case &c : cases) {
        dv_option_desc o = make_option("o", c.type);
        o.value = c.value;
        EXPECT_EQ(text_of(o), c.text ? c.text : "(null)") << c.type;
    }
    // A list object without rules prints just like a null list.
    dv_autopickup_rules none{nullptr, 0};
    dv_option_desc empty = make_option("r", OPTTYPE_AUTOPICKUP_RULES);
    empty.value.ar = &none;
    EXPECT_EQ(text_of(empty), "");
}

TEST(OptionText, TextToValueEdges) {
    dv_option_desc i = make_option("i", OPTTYPE_INT);
    // The number must reach to the end of the text: "42abc" is refused as a whole and not read as
    // 42.
    EXPECT_EQ(dvlib_string_to_optvalue(&i, "42abc").i, DVLIB_INVALID_OPTVALUE);
    EXPECT_EQ(dvlib_string_to_optvalue(&i, "").i, DVLIB_INVALID_OPTVALUE);
    dv_option_desc s = make_option("s", OPTTYPE_STRING);
    const char *text = "abc";
    EXPECT_EQ(dvlib_string_to_optvalue(&s, text).s, text); // not a copy: the store copies
    EXPECT_EQ(dvlib_string_to_optvalue(&s, "").s, nullptr);
    dv_option_desc r = make_option("r", OPTTYPE_AUTOPICKUP_RULES);
    // For rules, empty text and a null pointer both mean that there are no rules.
    EXPECT_EQ(dvlib_string_to_optvalue(&r, "").ar, nullptr);
    EXPECT_EQ(dvlib_string_to_optvalue(&r, nullptr).ar, nullptr);
    // A type that the conversion does not handle yields the invalid marker, even for text that
    // would be a fine number.
    dv_option_desc k = make_option("keymap", static_cast<dv_opttype>(1000));
    EXPECT_EQ(dvlib_string_to_optvalue(&k, "1").i, DVLIB_INVALID_OPTVALUE);
    dv_option_desc e = make_option("e", OPTTYPE_ENUM); // no choices at all
    EXPECT_EQ(dvlib_string_to_optvalue(&e, "by pages").e, DVLIB_INVALID_OPTVALUE);
    // With no choices, even the id 0 is refused, so a zeroed value does not pass by accident.
    EXPECT_FALSE(dvlib_option_value_ok(&e, dv_optvalue{.e = 0}));
}

TEST(OptionChecks, LimitsByType) {
    dv_option_desc b = make_option("b", OPTTYPE_BOOL);
    // A bool is accepted only as 0 or 1; other nonzero numbers do not count as true.
    EXPECT_FALSE(dvlib_option_value_ok(&b, dv_optvalue{.b = 2}));
    EXPECT_FALSE(dvlib_option_value_ok(&b, dv_optvalue{.i = DVLIB_INVALID_OPTVALUE}));
    dv_option_desc i = make_option("i", OPTTYPE_INT);
    i.i.min = 20;
    i.i.max = 20000;
    // The marker is refused here because it lies outside 20 to 20000. An option with a range wide
    // enough to include it would accept it as an ordinary number.
    EXPECT_FALSE(dvlib_option_value_ok(&i, dv_optvalue{.i = DVLIB_INVALID_OPTVALUE}));
    dv_option_desc s = make_option("s", OPTTYPE_STRING);
    // The limit counts characters without the terminator: with 3, "abc" fits and "abcd" does not.
    s.s.maxlen = 3;
    char three[] = "abc", four[] = "abcd";
    EXPECT_TRUE(dvlib_option_value_ok(&s, dv_optvalue{.s = three}));
    EXPECT_FALSE(dvlib_option_value_ok(&s, dv_optvalue{.s = four}));
    EXPECT_FALSE(dvlib_option_value_ok(&s, dv_optvalue{.s = nullptr}));

    dv_option_desc r = make_option("r", OPTTYPE_AUTOPICKUP_RULES);
    // The vector zeroes its rules, which leaves them with empty patterns and valid states. Only
    // the count can then decide the outcome: 1000 rules pass and 1001 do not.
    std::vector<dv_autopickup_rule> many(1001);
    dv_autopickup_rules at_limit{many.data(), 1000}, over{many.data(), 1001};
    EXPECT_TRUE(dvlib_option_value_ok(&r, dv_optvalue{.ar = nullptr}));
    EXPECT_TRUE(dvlib_option_value_ok(&r, dv_optvalue{.ar = &at_limit}));
    EXPECT_FALSE(dvlib_option_value_ok(&r, dv_optvalue{.ar = &over}));
    dv_option_desc k = make_option("keymap", static_cast<dv_opttype>(1000));
    EXPECT_FALSE(dvlib_option_value_ok(&k, dv_optvalue{.i = 0}));
}

TEST(OptionStore, ChangesByType) {
    dv_option_desc b = make_option("b", OPTTYPE_BOOL);
    // The zeroed descriptor already holds 0, so storing 0 changes nothing.
    EXPECT_FALSE(dvlib_copy_option_value(&b, dv_optvalue{.b = 0}));
    EXPECT_TRUE(dvlib_copy_option_value(&b, dv_optvalue{.b = 1}));
    dv_option_desc k = make_option("keymap", static_cast<dv_opttype>(1000));
    EXPECT_TRUE(dvlib_copy_option_value(&k, dv_optvalue{.i = 5})); // nothing stored, still "changed"
    EXPECT_EQ(k.value.i, 0);

    dv_option_desc s = make_option("s", OPTTYPE_STRING);
    char text[] = "x";
    dvlib_copy_option_value(&s, dv_optvalue{.s = text});
    // Replacing a text with null is a change, while null over null, two lines further down, is
    // not.
    EXPECT_TRUE(dvlib_copy_option_value(&s, dv_optvalue{.s = nullptr}));
    EXPECT_EQ(s.value.s, nullptr);
    EXPECT_FALSE(dvlib_copy_option_value(&s, dv_optvalue{.s = nullptr}));

    dv_option_desc r = make_option("r", OPTTYPE_AUTOPICKUP_RULES);
    // This store reports a change although the descriptor holds null both before and after it.
    dv_autopickup_rules none{nullptr, 0};
    EXPECT_TRUE(dvlib_copy_option_value(&r, dv_optvalue{.ar = &none})); // a list with no rules
    EXPECT_EQ(r.value.ar, nullptr);                                     // is stored as null
    dv_autopickup_rule one{"gold", 36, B_DONT_CARE, AP_GRAB};
    dv_autopickup_rules list{&one, 1};
    EXPECT_TRUE(dvlib_copy_option_value(&r, dv_optvalue{.ar = &list}));
    ASSERT_NE(r.value.ar, nullptr);
    // The rule array is copied along with the list object, so the descriptor does not point at the
    // local variable.
    EXPECT_NE(r.value.ar->rules, &one);
    // A different action alone is enough to count as a change. The stored copy was taken before
    // this edit, so the comparison can see it.
    one.action = AP_LEAVE;
    EXPECT_TRUE(dvlib_copy_option_value(&r, dv_optvalue{.ar = &list}));
    EXPECT_EQ(r.value.ar->rules[0].action, AP_LEAVE);

    // The array entries share their pointers with r and s. The clone must differ at both levels,
    // the list object and its rule array, so that freeing it leaves the rules of r intact for the
    // release below.
    dv_option_desc optlist[3] = {r, s, make_option(nullptr, OPTTYPE_BOOL)};
    dv_option_desc *clone = dvlib_clone_optlist(optlist);
    ASSERT_NE(clone[0].value.ar, nullptr);
    EXPECT_NE(clone[0].value.ar, r.value.ar);
    EXPECT_NE(clone[0].value.ar->rules, r.value.ar->rules);
    EXPECT_STREQ(clone[0].value.ar->rules[0].pattern, "gold");
    dvlib_free_optlist(clone);
    dvlib_free_autopickup_rules(r.value.ar);
    // Both list functions accept null: freeing it does nothing and cloning it gives null.
    dvlib_free_optlist(nullptr);
    EXPECT_EQ(dvlib_clone_optlist(nullptr), nullptr);
}

TEST(AutopickupRules, PiecesThatDoNotMatchAndFullLengthPatterns) {
    // A semicolon ends a piece even inside quotes, and a damaged piece is dropped without harming
    // its neighbours. In ("junk;("ok",3,2,0); the first piece is ("junk, which has no closing
    // quote, so only the rule for ok remains. When no piece survives, the result is null and not
    // an empty list.
    struct Case {
        const char *text;
        int rules; // 0: no list at all
        const char *first_pattern;
        int first_class;
    } cases[] = {
        {"(\"gold\",1);", 0, "", 0},                         // too few fields: dropped, not an empty pattern
        {"(\"a,b\",1,4,0);", 1, "a,b", 1},                   // the pattern runs to its closing quote
        {"(\"#1\",1,4,0);", 1, "#1", 1},                     //
        {"(\"\",97,4,0);", 1, "", 97},                       // the empty pattern written as one is a pattern
        {"(\"x\",5,2,1);trailing", 1, "x", 5},               // text after the last ';' is no rule
        {";;", 0, "", 0},                                    //
        {"(\"dart\",2,1,0)(\"gem\",3,2,0);", 0, "", 0},      // text after the ')' damages the piece
        {"(\"junk;(\"ok\",3,2,0);", 1, "ok", 3},             // only the damaged piece goes
        {"(\"x\",1,5,0);(\"y\",2,4,0);", 1, "y", 2},         // no such blessed/cursed state
        {"(\"x\",1,4,2);", 0, "", 0},                        // no such action
        {"(\"x\",99999999999,4,0);", 0, "", 0},              // the class overflows an int
        {"(\"x\",-3,4,0);", 1, "x", -3},                     //
        {"(\"x\",1,4,-0x1);", 0, "", 0},                     //
        {"( \"a\" , 1 ,4, 0 ) ; (\"b\",2,3,1);", 2, "a", 1}, // blanks between the fields
    };
    for (const Case &c : cases) {
        dv_autopickup_rules *r = dvlib_parse_autopickup_rules(c.text);
        if (c.rules == 0) {
            EXPECT_EQ(r, nullptr) << c.text;
            // Normally this frees null, which is allowed; it matters when the expectation above
            // fails and a list did come back.
            dvlib_free_autopickup_rules(r);
            continue;
        }
        ASSERT_NE(r, nullptr) << c.text;
        EXPECT_EQ(r->num_rules, c.rules) << c.text;
        EXPECT_STREQ(r->rules[0].pattern, c.first_pattern) << c.text;
        EXPECT_EQ(r->rules[0].oclass, c.first_class) << c.text;
        dvlib_free_autopickup_rules(r);
    }

    // A pattern of the full 39 characters, written out and read back, stays whole.
    dv_autopickup_rule full{};
    // The braces above zeroed the rule, so the byte after the 39 letters is still the terminator.
    std::memset(full.pattern, 'p', 39);
    full.oclass = 97;
    full.buc = B_CURSED;
    full.action = AP_LEAVE;
    dv_autopickup_rules list{&full, 1};
    dv_option_desc o = make_option("r", OPTTYPE_AUTOPICKUP_RULES);
    // The descriptor borrows a list on the stack here, bypassing the store, so it must not be
    // freed through o.
    o.value.ar = &list;
    std::string text = text_of(o);
    EXPECT_EQ(text, "(\"" + std::string(39, 'p') + "\",97,3,1);");
    dv_autopickup_rules *back = dvlib_parse_autopickup_rules(text.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->rules[0].pattern, full.pattern);
    EXPECT_EQ(back->rules[0].buc, B_CURSED);
    dvlib_free_autopickup_rules(back);
    std::string forty = "(\"" + std::string(40, 'p') + "\",97,3,1);"; // longer than a pattern can be
    EXPECT_EQ(dvlib_parse_autopickup_rules(forty.c_str()), nullptr);
}

// Whether text is a value is told apart from the value itself: -99999 may be a valid number.
TEST(OptionText, ParsingReportsSuccessApartFromTheValue) {
    dv_option_desc i = make_option("i", OPTTYPE_INT);
    // Parsing does not apply this range: 2147483647 parses although it is above the maximum of
    // 100000. Checking the limits is a separate step, done by dvlib_option_value_ok.
    i.i.min = -100000;
    i.i.max = 100000;
    // The text must be a plain decimal int with an optional sign. Blanks on either side, a
    // hexadecimal prefix and numbers one past INT_MAX or INT_MIN are all refused.
    struct Case {
        const char *text;
        bool ok;
        int value;
    } ints[] = {
        {"42", true, 42},
        {"-99999", true, -99999},
        {"+7", true, 7},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"junk", false, 0},
        {"42abc", false, 0},
        {" 4", false, 0},
        {"4 ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"0x10", false, 0},
    };
    for (const Case &c : ints) {
        dv_optvalue v{};
        EXPECT_EQ(dvlib_parse_optvalue(&i, c.text, &v), c.ok) << c.text;
        // Only a successful parse promises a value, so the number is not compared otherwise.
        if (c.ok) {
            EXPECT_EQ(v.i, c.value) << c.text;
        }
    }
    // the old marker is a valid value of this option, and still "junk" is no value
    dv_optvalue junk{};
    EXPECT_FALSE(dvlib_parse_optvalue(&i, "junk", &junk));
    EXPECT_TRUE(dvlib_option_value_ok(&i, junk));

    // One choice has the invalid marker as its real id. Its caption must parse while an unknown
    // caption must not, which only a separate success result can tell apart.
    dv_listitem odd[] = {{DVLIB_INVALID_OPTVALUE, "marker"}, {1, "one"}};
    dv_option_desc e = make_option("e", OPTTYPE_ENUM);
    e.e.choices = odd;
    e.e.numchoices = 2;
    dv_optvalue v{};
    EXPECT_FALSE(dvlib_parse_optvalue(&e, "two", &v));
    EXPECT_TRUE(dvlib_parse_optvalue(&e, "marker", &v));

    dv_option_desc b = make_option("b", OPTTYPE_BOOL);
    EXPECT_FALSE(dvlib_parse_optvalue(&b, "yes", &v));
    EXPECT_TRUE(dvlib_parse_optvalue(&b, "0", &v));
    EXPECT_EQ(v.b, 0);

    dv_option_desc r = make_option("r", OPTTYPE_AUTOPICKUP_RULES);
    EXPECT_TRUE(dvlib_parse_optvalue(&r, "", &v)); // no rules, on purpose
    EXPECT_EQ(v.ar, nullptr);
    EXPECT_FALSE(dvlib_parse_optvalue(&r, "(\"a\",1);", &v)); // damage, which must not clear the rules
    EXPECT_TRUE(dvlib_parse_optvalue(&r, "(\"a\",1,4,0);", &v));
    // Only the last parse produced a list; the empty text before it gave null.
    dvlib_free_autopickup_rules(v.ar);
}

TEST(OptionChecks, StringsWithControlCharactersAreRefused) {
    dv_option_desc s = make_option("s", OPTTYPE_STRING);
    s.s.maxlen = 256;
    // Control characters and DEL (0x7f) are refused, while UTF-8 bytes must pass. Those bytes are
    // negative where char is signed, so a plain comparison with the space character would wrongly
    // reject them.
    char newline[] = "a\nmsgheight=1", tab[] = "a\tb", escape[] = "\x1b[2J", del[] = "a\x7f",
         utf8[] = "caf\xc3\xa9 \xe2\x80\x94 ok", hash[] = "a#b\"c";
    for (char *bad : {newline, tab, escape, del})
        EXPECT_FALSE(dvlib_option_value_ok(&s, dv_optvalue{.s = bad})) << bad;
    for (char *good : {utf8, hash})
        EXPECT_TRUE(dvlib_option_value_ok(&s, dv_optvalue{.s = good})) << good;
}

// A rule is accepted only as something its text form can carry back.
TEST(OptionChecks, RulesThatTheTextCannotCarryAreRefused) {
    dv_option_desc r = make_option("r", OPTTYPE_AUTOPICKUP_RULES);
    // Wraps one rule in a list for the check. The list points at the lambda's own parameter, so it
    // is valid only during the call.
    auto accepts = [&](dv_autopickup_rule rule) {
        dv_autopickup_rules list{&rule, 1};
        return static_cast<bool>(dvlib_option_value_ok(&r, dv_optvalue{.ar = &list}));
    };
    EXPECT_TRUE(accepts({"gold", 36, B_DONT_CARE, AP_GRAB}));
    EXPECT_TRUE(accepts({"", 36, B_UNKNOWN, AP_LEAVE}));
    EXPECT_FALSE(accepts({"a\nb", 36, B_CURSED, AP_GRAB}));
    // The states end at 4 and the actions at 1, so 5 and 2 are the first numbers that the text
    // form would not read back.
    EXPECT_FALSE(accepts({"gold", 36, static_cast<dv_bucstatus>(5), AP_GRAB}));
    EXPECT_FALSE(accepts({"gold", 36, B_CURSED, static_cast<autopickup_action>(2)}));
    dv_autopickup_rule unended{};
    std::memset(unended.pattern, 'p', sizeof unended.pattern); // would lose its last byte
    EXPECT_FALSE(accepts(unended));
    // A count without an array must be refused before any rule is read.
    dv_autopickup_rules missing{nullptr, 2};
    EXPECT_FALSE(dvlib_option_value_ok(&r, dv_optvalue{.ar = &missing}));
}
