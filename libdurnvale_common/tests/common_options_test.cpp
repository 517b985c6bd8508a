#include "common_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

dv_listitem pagings[] = {{0, "by lines"}, {1, "by pages"}, {7, "by pages"}};

dv_option_desc make_option(const char *name, dv_opttype type) {
    dv_option_desc o;
    std::memset(&o, 0, sizeof o);
    o.name = name;
    o.type = type;
    return o;
}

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
    EXPECT_FALSE(dvlib_option_value_ok(&b, dvlib_string_to_optvalue(&b, "yes")));

    dv_option_desc i = make_option("i", OPTTYPE_INT);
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
    EXPECT_FALSE(dvlib_option_value_ok(&e, dvlib_string_to_optvalue(&e, "By pages")));
    e.value.e = 1;
    EXPECT_EQ(text_of(e), "by pages");
    e.value.e = 3;
    EXPECT_EQ(text_of(e), "(invalid)");

    dv_option_desc s = make_option("s", OPTTYPE_STRING);
    s.s.maxlen = 256;
    std::string long_text(257, 'x');
    EXPECT_FALSE(dvlib_option_value_ok(&s, dvlib_string_to_optvalue(&s, long_text.c_str())));
    EXPECT_FALSE(dvlib_option_value_ok(&s, dvlib_string_to_optvalue(&s, "")));
    EXPECT_EQ(text_of(s), "");
}

TEST(OptionStore, CopiesAndReportsChanges) {
    dv_option_desc s = make_option("s", OPTTYPE_STRING);
    char value[] = "textunicode";
    EXPECT_TRUE(dvlib_copy_option_value(&s, dv_optvalue{.s = value}));
    EXPECT_NE(s.value.s, value);
    EXPECT_FALSE(dvlib_copy_option_value(&s, dv_optvalue{.s = value}));
    dv_option_desc list[2] = {s, make_option(nullptr, OPTTYPE_BOOL)};
    dv_option_desc *clone = dvlib_clone_optlist(list);
    EXPECT_NE(clone[0].value.s, s.value.s);
    EXPECT_STREQ(clone[0].value.s, "textunicode");
    EXPECT_EQ(clone[1].name, nullptr);
    dvlib_free_optlist(clone);
    std::free(s.value.s);
}

TEST(AutopickupRules, TextRoundTrip) {
    dv_autopickup_rules *rules = dvlib_parse_autopickup_rules("(\"gold\",1,4,0);(\"*\",2,3,1);");
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->num_rules, 2);
    EXPECT_STREQ(rules->rules[0].pattern, "gold");
    EXPECT_EQ(rules->rules[1].oclass, 2);
    EXPECT_EQ(rules->rules[1].buc, B_CURSED);
    EXPECT_EQ(rules->rules[1].action, AP_LEAVE);

    dv_option_desc o = make_option("autopickup_rules", OPTTYPE_AUTOPICKUP_RULES);
    EXPECT_TRUE(dvlib_copy_option_value(&o, dv_optvalue{.ar = rules}));
    EXPECT_FALSE(dvlib_copy_option_value(&o, dv_optvalue{.ar = rules}));
    EXPECT_EQ(text_of(o), "(\"gold\",1,4,0);(\"*\",2,3,1);");

    std::strcpy(rules->rules[0].pattern, "a;b\"c");
    EXPECT_TRUE(dvlib_copy_option_value(&o, dv_optvalue{.ar = rules}));
    EXPECT_EQ(text_of(o), "(\"a?b?c\",1,4,0);(\"*\",2,3,1);");
    dvlib_free_autopickup_rules(rules);

    EXPECT_EQ(dvlib_parse_autopickup_rules("no separator"), nullptr);
    dv_autopickup_rules *bad = dvlib_parse_autopickup_rules("junk;");
    ASSERT_NE(bad, nullptr);
    EXPECT_STREQ(bad->rules[0].pattern, "");
    dvlib_free_autopickup_rules(bad);
    EXPECT_TRUE(dvlib_copy_option_value(&o, dv_optvalue{.ar = nullptr}));
    EXPECT_EQ(o.value.ar, nullptr);
}

TEST(OptionFind, ExactNamesAndBoolMirrors) {
    dv_option_desc list[3] = {make_option("alpha", OPTTYPE_BOOL), make_option("beta", OPTTYPE_INT),
                              make_option(nullptr, OPTTYPE_BOOL)};
    EXPECT_EQ(dvlib_find_option(list, "beta"), &list[1]);
    EXPECT_EQ(dvlib_find_option(list, "Beta"), nullptr);
    dv_bool flag = 0;
    dvlib_boolopt_map map[] = {{"flag", &flag}, {nullptr, nullptr}};
    EXPECT_EQ(dvlib_find_boolopt(map, "flag"), &flag);
    EXPECT_EQ(dvlib_find_boolopt(map, "other"), nullptr);
}
