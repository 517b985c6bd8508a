// The options menu's and the rule editor's pieces without a screen: option lines, menu ids that
// must still name their option, typed answers, rule lines from untrusted rules, and rule edits.
#include "dvcurses/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dvcurses/dialog.h"
#include "menulist.h"

namespace {

// paging() hands this array to its descriptor, so it has to outlive every descriptor made there;
// file scope takes care of that.
dv_listitem paging_choices[] = {{0, "by lines"}, {1, "by pages"}};
dv_listitem classes[] = {{'a', "any class"}, {'%', "food"}, {'$', "coins"}};
// The count must match the array above. The class ids are characters, and 'a' stands for no
// condition at all: a rule with that class gets no type part in its line.
const dv_autopick_option class_list{classes, 3};

// Zeroing first gives every field that is not set here a known value: number 0, false, or a null
// string. Only the text pointers are stored, so a caller that builds its text at run time must
// keep it alive as long as the descriptor.
dv_option_desc make_option(const char *name, const char *group, const char *help, dv_opttype type) {
    dv_option_desc o;
    std::memset(&o, 0, sizeof o);
    o.name = name;
    o.group = group;
    o.helptxt = help;
    o.type = type;
    return o;
}

dv_option_desc paging() {
    dv_option_desc o =
        make_option("menupaging", "Messages and Menus", "scrolling behaviour of menus", OPTTYPE_ENUM);
    // The current value stays at the zero left by make_option, which is the id of "by lines"; that
    // is why the lines expected below show [by lines].
    o.e = {paging_choices, 2};
    return o;
}

// The range 1 to 40 decides which typed answers are accepted in the OptionAnswer tests, and the
// value 8 is what the menu line shows.
dv_option_desc height() {
    dv_option_desc o = make_option("msgheight", "Screen Layout", "message window height", OPTTYPE_INT);
    o.i.min = 1;
    o.i.max = 40;
    o.value.i = 8;
    return o;
}

// State and action come in as plain ints so that a test can build rules with values outside the
// enums, such as 77 or 9. strncpy adds no end to a pattern that fills the field, so pass shorter
// ones; a test that wants an endless pattern overwrites the field itself.
dv_autopickup_rule rule(const char *pattern, int oclass, int buc, int action) {
    dv_autopickup_rule r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.pattern, pattern, sizeof r.pattern);
    r.oclass = oclass;
    r.buc = static_cast<dv_bucstatus>(buc);
    r.action = static_cast<autopickup_action>(action);
    return r;
}

// Looks at the last character only: counts the continuation bytes at the end, then compares them
// with what the byte before them calls for. The euro sign is E2 82 AC: whole, it gives back = 2
// and need = 2; cut after 82, back is 1 and the result is false.
bool valid_utf8_end(const std::string &s) {
    // a cut never leaves a lead or continuation byte without the rest of its character
    size_t i = s.size();
    size_t back = 0;
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80)
        i--, back++;
    // After an ASCII byte, or at the start of the text, no continuation byte may follow, so any
    // that were counted are strays.
    if (i == 0 || static_cast<unsigned char>(s[i - 1]) < 0x80)
        return back == 0;
    unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    // A lead byte that stands last has back = 0 and fails here, since need is at least 1.
    size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    return back == need;
}

} // namespace

// Tabs part the columns: two in the name and description styles, three in the full one. At 30
// columns the first column gets 9, which hold eight letters and the ellipsis.
TEST(OptionLine, EachStyleLaysOutNameValueAndHelp) {
    dv_option_desc o = paging();
    EXPECT_EQ(option_line_text(&o, OPTSTYLE_NAME, 80), "menupaging\t[by lines]");
    EXPECT_EQ(option_line_text(&o, OPTSTYLE_DESC, 80), "scrolling behaviour of menus\t[by lines]");
    EXPECT_EQ(option_line_text(&o, OPTSTYLE_FULL, 80),
              "menupaging\t[by lines]\tscrolling behaviour of menus");
    // the help text, the last column, is whole however narrow the screen: the menu wraps it
    EXPECT_EQ(option_line_text(&o, OPTSTYLE_FULL, 50),
              "menupaging\t[by lines]\tscrolling behaviour of menus");
    // the first column is cut to the columns left (30 - 21), visibly
    EXPECT_EQ(option_line_text(&o, OPTSTYLE_DESC, 30), "scrollin\u2026\t[by lines]");
    dv_option_desc rules = make_option("autopickup_rules", "Items", "x", OPTTYPE_AUTOPICKUP_RULES);
    // a help text of one character stands for none: the name is shown
    EXPECT_EQ(option_line_text(&rules, OPTSTYLE_DESC, 80), "autopickup_rules\t[submenu]");
}

TEST(OptionLine, SmallScreensAndMissingTextsStayBounded) {
    dv_option_desc o = paging();
    // below 21 (42) columns the width would be negative, which a printf precision reads as "all"
    EXPECT_EQ(option_line_text(&o, OPTSTYLE_DESC, 10), "\t[by lines]");
    EXPECT_EQ(option_line_text(&o, OPTSTYLE_NAME, 0), "\t[by lines]");
    // The full style does not shorten its name here: the line at 20 columns is the same as at 80.
    EXPECT_EQ(option_line_text(&o, OPTSTYLE_FULL, 20),
              "menupaging\t[by lines]\tscrolling behaviour of menus");

    // With a null name, help text and string value, each column comes out empty, but the tabs and
    // brackets stay, so the line keeps its shape.
    dv_option_desc nameless = make_option(nullptr, nullptr, nullptr, OPTTYPE_STRING);
    EXPECT_EQ(option_line_text(&nameless, OPTSTYLE_FULL, 80), "\t[]\t");
    EXPECT_EQ(option_line_text(&nameless, OPTSTYLE_DESC, 80), "\t[]");

    // a long value and help in wide characters: at most 255 bytes, cut between characters
    std::string help, value;
    // Two bytes for each character of the help and three for each of the value make 400 and 600
    // bytes, so either one alone is over the limit.
    for (int i = 0; i < 200; i++)
        help += "\u00e9", value += "\u20ac";
    // The pointers are taken only after the loop, because appending may move a string's buffer.
    dv_option_desc wide = make_option("comment", "Online", help.c_str(), OPTTYPE_STRING);
    wide.value.s = value.data();
    // A width of 1000 columns is more than the texts need, so it is the byte limit that cuts the
    // line and not the screen.
    for (int style : {OPTSTYLE_DESC, OPTSTYLE_NAME, OPTSTYLE_FULL}) {
        std::string line = option_line_text(&wide, style, 1000);
        EXPECT_LE(line.size(), OPTION_LINE_MAX) << style;
        EXPECT_TRUE(valid_utf8_end(line)) << style;
    }
    // One byte more than the limit, for the terminator.
    char buf[OPTION_LINE_MAX + 1];
    print_option_string(&wide, buf);
    EXPECT_LE(std::strlen(buf), OPTION_LINE_MAX);
}

TEST(OptionMenuId, CarriesListAndPositionAndRefusesOthers) {
    // Both start at -1, a value no expected result has, so a match must come from the decoding.
    int list = -1, pos = -1;
    ASSERT_TRUE(decode_option_menu_id(option_menu_id(GAME_OPTS, 5), &list, &pos));
    EXPECT_EQ(list, GAME_OPTS);
    EXPECT_EQ(pos, 5);
    ASSERT_TRUE(decode_option_menu_id(option_menu_id(UI_OPTS, 511), &list, &pos));
    EXPECT_EQ(pos, 511);
    // Refused are zero and negative ids, small numbers such as 97 (the code of 'a'), and larger
    // ones such as 1536 and 3048 that name no valid list and position together.
    for (int bad : {0, 1, -1, -2, 1023, 5 * 1024, 1024 + 512, 2 * 1024 + 1000, 97})
        EXPECT_FALSE(decode_option_menu_id(bad, &list, &pos)) << bad;
}

TEST(OptionMenuId, APositionIsUsedOnlyWhileItHoldsTheSameOption) {
    // The entry without a name ends the list. option_at gets no length, so this entry is what
    // bounds its search.
    dv_option_desc list[] = {paging(), height(), make_option(nullptr, nullptr, nullptr, OPTTYPE_BOOL)};
    EXPECT_EQ(option_at(list, 1, "msgheight"), &list[1]);
    // the list changed order, or shrank: the name finds the option
    EXPECT_EQ(option_at(list, 0, "msgheight"), &list[1]);
    // Positions 7 and 511 lie past the end of this array, so a position may not be used as an
    // index before it is checked against the list.
    EXPECT_EQ(option_at(list, 7, "menupaging"), &list[0]);
    EXPECT_EQ(option_at(list, 511, "menupaging"), &list[0]);
    // gone from the list: nothing, never the option that now stands at that position
    EXPECT_EQ(option_at(list, 1, "autopickup"), nullptr);
    // A negative position finds nothing even though the name is in the list; the search by name
    // does not make up for it.
    EXPECT_EQ(option_at(list, -1, "msgheight"), nullptr);
    EXPECT_EQ(option_at(nullptr, 0, "msgheight"), nullptr);
    EXPECT_EQ(option_at(list, 0, nullptr), nullptr);
}

TEST(OptionMenu, SectionsAreSortedGroupedIndentedAndSkipOtherBirthClasses) {
    // The style and the screen width are not arguments of menu_add_options; it takes them from
    // these globals, so they must be set before the call.
    settings.optstyle = OPTSTYLE_NAME;
    int cols = COLS;
    COLS = 80; // the lines are as wide as the screen
    dv_option_desc list[] = {height(), make_option("zoom", "Messages and Menus", "", OPTTYPE_BOOL), paging(),
                             make_option("pet", "Rules", "", OPTTYPE_BOOL),
                             make_option(nullptr, nullptr, nullptr, OPTTYPE_BOOL)};
    // The menu below is built for dv_birth_ingame, so this option drops out, and its heading
    // "Rules" with it. The other entries keep a zero birth_option and are listed.
    list[3].birth_option = dv_birth_lasting;
    for (bool read_only : {false, true}) {
        dv_menulist ml;
        init_menulist(&ml);
        EXPECT_EQ(menu_add_options(&ml, GAME_OPTS, list, dv_birth_ingame, read_only), 4);
        std::vector<std::string> captions;
        for (int i = 0; i < ml.icount; i++)
            captions.push_back(ml.items[i].caption);
        // Headings are in alphabetical order, and so are the options under each: menupaging comes
        // before zoom although the list has them the other way round. One blank line closes the
        // whole.
        EXPECT_EQ(captions,
                  (std::vector<std::string>{"Messages and Menus", "menupaging\t[by lines]", "zoom\t[false]",
                                            "Screen Layout", "msgheight\t[8]", ""}));
        EXPECT_EQ(ml.items[1].role, read_only ? MI_TEXT : MI_NORMAL);
        // The id carries the option's position in the list, 2 for menupaging, not its line in the
        // menu, which is 1. A read-only line gets id 0, which decode_option_menu_id refuses.
        EXPECT_EQ(ml.items[1].id, read_only ? 0 : option_menu_id(GAME_OPTS, 2));
        EXPECT_EQ(ml.items[1].level, 1u);
        EXPECT_EQ(ml.items[0].level, 0u);
        EXPECT_EQ(ml.items[4].id, read_only ? 0 : option_menu_id(GAME_OPTS, 0));
        dealloc_menulist(&ml);
    }
    // COLS is shared by the whole program, so the tests that run later get the old width back.
    COLS = cols;
}

// The prefix picks the base, so "010" is octal 8, and text after a number is ignored, so "16
// lines" gives 16. A number too big for the type is refused, neither wrapped nor clamped to 40.
TEST(OptionAnswer, NumbersInAnyBaseWithinTheRangeElseCancel) {
    dv_option_desc o = height();
    struct {
        const char *text;
        bool accepted;
        int value;
    } const cases[] = {
        {"12", true, 12},   {"0x10", true, 16},
        {"010", true, 8},   {"16 lines", true, 16},
        {"40", true, 40},   {"1", true, 1},
        {"0", false, 0},    {"50", false, 0},
        {"-3", false, 0},   {"", false, 0},
        {"abc", false, 0},  {"\033", false, 0},
        {"\034", false, 0}, {"99999999999999999999", false, 0},
        {"0x", false, 0}, // "0" read, "x" trailing: 0 is out of range
    };
    for (const auto &c : cases) {
        std::string storage;
        dv_optvalue v;
        bool accepted = option_answer_value(&o, c.text, storage, &v);
        EXPECT_EQ(accepted, c.accepted) << c.text;
        // v has no initial value and is read only after an accepted answer; a refused one need not
        // fill it.
        if (accepted) {
            EXPECT_EQ(v.i, c.value) << c.text;
        }
    }
}

TEST(OptionAnswer, ARefusedNumberSaysWhy) {
    dv_option_desc o = height();
    struct {
        const char *text;
        std::string refusal;
    } const cases[] = {
        {"abc", "\"abc\" is not a number for " + std::string(o.name) + " (it takes a number from 1 to 40)."},
        {"50", "\"50\" is out of range for " + std::string(o.name) + " (it takes a number from 1 to 40)."},
        {"99999999999999999999", "\"99999999999999999999\" is out of range for " + std::string(o.name) +
                                     " (it takes a number from 1 to 40)."},
        {"", ""},
        {"\033", ""},
        {"12", ""},
    };
    for (const auto &c : cases) {
        // Starting from "stale" shows that the text is cleared when there is nothing to say: for
        // an accepted number, an empty answer and a cancel.
        std::string storage, refusal = "stale";
        dv_optvalue v;
        option_answer_value(&o, c.text, storage, &v, &refusal);
        EXPECT_EQ(refusal, c.refusal) << c.text;
    }
}

// An empty answer is a valid text here, whereas for a number it counts as a refusal.
TEST(OptionAnswer, ATextIsTakenAsItIsButACancelIsNoText) {
    dv_option_desc o = make_option("comment", "Online", "", OPTTYPE_STRING);
    o.s.maxlen = 256;
    std::string storage;
    dv_optvalue v;
    ASSERT_TRUE(option_answer_value(&o, "", storage, &v));
    EXPECT_STREQ(v.s, "");
    ASSERT_TRUE(option_answer_value(&o, "my id", storage, &v));
    EXPECT_STREQ(v.s, "my id");
    // Escape, or a question a server cancelled, never becomes the option's value
    EXPECT_FALSE(option_answer_value(&o, "\033", storage, &v));
    // The terminator makes the single character a string, the form in which an answer arrives.
    const char server_cancel[] = {SERVERCANCEL_CHAR, '\0'};
    EXPECT_FALSE(option_answer_value(&o, server_cancel, storage, &v));
    EXPECT_FALSE(option_answer_value(&o, nullptr, storage, &v));
    // two characters are text
    ASSERT_TRUE(option_answer_value(&o, "\034x", storage, &v));
}

TEST(RuleEditorPrompts, CancelledQuestionsChangeNothing) {
    const char server_cancel[] = {SERVERCANCEL_CHAR, '\0'};
    for (const char *cancel : {"\033", server_cancel, ""}) {
        rule_position_answer pos;
        // Set to false first, so that true can only come from the callback.
        pos.cancelled = false;
        rule_position_callback(cancel, &pos);
        EXPECT_TRUE(pos.cancelled);
    }
    rule_position_answer pos;
    rule_position_callback("3", &pos);
    EXPECT_FALSE(pos.cancelled);
    EXPECT_EQ(pos.value, 3);
    // pos still holds 3 from the answer before, so the 0 shows that the callback overwrites it.
    rule_position_callback("three", &pos);
    EXPECT_FALSE(pos.cancelled); // answered, but no position: "Invalid rule position."
    EXPECT_EQ(pos.value, 0);

    // The empty answer is missing from this list on purpose: it cancels a position but is a real
    // answer for a pattern.
    for (const char *cancel : {"\033", server_cancel}) {
        rule_pattern_answer pat;
        pat.cancelled = false;
        rule_pattern_callback(cancel, &pat);
        EXPECT_TRUE(pat.cancelled) << static_cast<int>(cancel[0]);
    }
    rule_pattern_answer pat;
    rule_pattern_callback("", &pat);
    EXPECT_FALSE(pat.cancelled); // an empty pattern matches everything
    rule_pattern_callback("*corpse*", &pat);
    EXPECT_EQ(pat.text, "*corpse*");
}

// An empty pattern, class 'a' and B_DONT_CARE each leave out their condition; the rest are joined
// by AND, and with none left the line says "everything". Positions are padded to two places, so "
// 1." and "12." line up.
TEST(RuleLine, ShowsConditionsAndActionAndBoundsWhatItWasSent) {
    struct {
        dv_autopickup_rule rule;
        int pos;
        const char *text;
    } const cases[] = {
        {rule("*lizard*", '%', B_DONT_CARE, AP_GRAB), 1,
         " 1.\tIF name matches \"*lizard*\" AND type is \"food\":\t< GRAB"},
        {rule("", 'a', B_DONT_CARE, AP_GRAB), 2, " 2.\teverything:\t< GRAB"},
        {rule("", '$', B_CURSED, AP_LEAVE), 12,
         "12.\tIF type is \"coins\" AND beatitude is cursed:\t  LEAVE >"},
        {rule("gold", 'a', B_UNKNOWN, AP_GRAB), 3,
         " 3.\tIF name matches \"gold\" AND beatitude is unknown:\t< GRAB"},
        // from a damaged file or a server: a class the list lacks, states and actions out of range
        {rule("", 7, B_DONT_CARE, AP_GRAB), 1, " 1.\tIF type is \"(unknown class)\":\t< GRAB"},
        {rule("", 'a', 77, AP_GRAB), 1, " 1.\tIF beatitude is (invalid):\t< GRAB"},
        {rule("", 'a', -5, 9), 1, " 1.\tIF beatitude is (invalid):\t(invalid)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(autopickup_rule_text(c.rule, c.pos, class_list), c.text);

    // a pattern that fills its field without an end is read to 39 characters
    dv_autopickup_rule full = rule("", 'a', B_DONT_CARE, AP_GRAB);
    // Overwrites the terminator too, so only the size of the field can stop the reading.
    std::memset(full.pattern, 'x', sizeof full.pattern);
    EXPECT_EQ(autopickup_rule_text(full, 1, class_list),
              " 1.\tIF name matches \"" + std::string(39, 'x') + "\":\t< GRAB");
    // A null class array with a count of 5 must not be walked; the line comes out the same as with
    // the full list.
    EXPECT_EQ(autopickup_rule_text(full, 1, dv_autopick_option{nullptr, 5}),
              " 1.\tIF name matches \"" + std::string(39, 'x') + "\":\t< GRAB");
    EXPECT_STREQ(autopickup_buc_name(B_DONT_CARE), "all");
    // B_DONT_CARE is the last valid state, so the next value is already out of range.
    EXPECT_STREQ(autopickup_buc_name(B_DONT_CARE + 1), "(invalid)");
}

TEST(RuleEdits, AddMoveAndTheLimitOfOneThousand) {
    std::vector<dv_autopickup_rule> rules;
    ASSERT_TRUE(add_autopickup_rule(rules));
    // A new rule starts without any condition and grabs.
    EXPECT_EQ(autopickup_rule_text(rules[0], 1, class_list), " 1.\teverything:\t< GRAB");
    rules = {rule("a", 'a', B_DONT_CARE, AP_GRAB), rule("b", 'a', B_DONT_CARE, AP_GRAB),
             rule("c", 'a', B_DONT_CARE, AP_GRAB)};
    // The rule is taken out and put in at the new index while the others shift, giving "cab"; a
    // swap would give "cba".
    ASSERT_TRUE(move_autopickup_rule(rules, 2, 0));
    EXPECT_EQ(std::string(rules[0].pattern) + rules[1].pattern + rules[2].pattern, "cab");
    ASSERT_TRUE(move_autopickup_rule(rules, 0, 2));
    EXPECT_EQ(std::string(rules[0].pattern) + rules[1].pattern + rules[2].pattern, "abc");
    // Both indexes count from 0 and must name an existing rule, so 3 is refused with three rules,
    // even as a target just past the end.
    for (auto [from, to] : {std::pair{0, 3}, {-1, 0}, {3, 0}, {0, -1}})
        EXPECT_FALSE(move_autopickup_rule(rules, from, to)) << from << " " << to;
    EXPECT_EQ(std::string(rules[0].pattern) + rules[1].pattern + rules[2].pattern, "abc");

    // One below the limit: the first add fills the list, the second is refused and leaves the size
    // alone.
    rules.assign(DVLIB_MAX_AUTOPICKUP_RULES - 1, rule("x", 'a', B_DONT_CARE, AP_GRAB));
    EXPECT_TRUE(add_autopickup_rule(rules));
    EXPECT_FALSE(add_autopickup_rule(rules));
    EXPECT_EQ(rules.size(), static_cast<size_t>(DVLIB_MAX_AUTOPICKUP_RULES));
}

TEST(RuleEdits, TheWorkingCopyHoldsNoMoreThanAnOptionMay) {
    std::vector<dv_autopickup_rule> sent(DVLIB_MAX_AUTOPICKUP_RULES + 5,
                                         rule("x", 'a', B_DONT_CARE, AP_GRAB));
    // This pattern has no end in what was sent. The copy must add one, or the strlen below would
    // run out of the field.
    std::memset(sent[0].pattern, 'y', sizeof sent[0].pattern);
    dv_autopickup_rules list{sent.data(), static_cast<int>(sent.size())};
    std::vector<dv_autopickup_rule> copy = autopickup_working_copy(&list);
    EXPECT_EQ(copy.size(), static_cast<size_t>(DVLIB_MAX_AUTOPICKUP_RULES));
    EXPECT_EQ(std::strlen(copy[0].pattern), 39u);
    // A null array with a count, or a negative count, gives an empty copy, so both must be checked
    // before anything is read or the count is turned into a size.
    dv_autopickup_rules broken{nullptr, 4};
    EXPECT_TRUE(autopickup_working_copy(&broken).empty());
    dv_autopickup_rules negative{sent.data(), -3};
    EXPECT_TRUE(autopickup_working_copy(&negative).empty());
    EXPECT_TRUE(autopickup_working_copy(nullptr).empty());
}
