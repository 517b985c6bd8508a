// Character selection on tables of our own: which combinations are valid, the lists and their
// names, the accelerators of the menus, repairs of impossible presets and random picks.
#include "dvcurses/playerselect.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A roles table built from a rule over the four values.
struct FakeRoles {
    // These strings own the text, the vectors below hold pointers into them, and ri points at
    // those vectors. The strings must not be added to or resized once built, and a copied object's
    // ri would still refer to the original.
    std::vector<std::string> roles, female, races, genders, aligns;
    std::vector<const char *> role_ptrs, female_ptrs, race_ptrs, gender_ptrs, align_ptrs;
    std::vector<dv_bool> matrix;
    dv_roles_info ri{};

    // The members receive their strings before the body runs, so the addresses taken there are
    // final. The loops go by reference, because c_str() of a loop copy would dangle after each
    // pass.
    template <typename Rule>
    FakeRoles(std::vector<std::string> r, std::vector<std::string> f, std::vector<std::string> ra,
              std::vector<std::string> g, std::vector<std::string> a, Rule allowed)
        : roles(std::move(r)), female(std::move(f)), races(std::move(ra)), genders(std::move(g)),
          aligns(std::move(a)) {
        for (auto &s : roles)
            role_ptrs.push_back(s.c_str());
        // An empty name becomes a null pointer, the table's way of saying that a role has no
        // separate female name.
        for (auto &s : female)
            female_ptrs.push_back(s.empty() ? nullptr : s.c_str());
        for (auto &s : races)
            race_ptrs.push_back(s.c_str());
        for (auto &s : genders)
            gender_ptrs.push_back(s.c_str());
        for (auto &s : aligns)
            align_ptrs.push_back(s.c_str());
        // The nesting fixes the matrix layout, with alignment changing fastest: index = ((role *
        // races + race) * genders + gender) * aligns + align. In the small table a female elven
        // chaotic Priest (1, 1, 1, 2) is at ((1 * 2 + 1) * 2 + 1) * 3 + 2 = 23.
        for (int r0 = 0; r0 < static_cast<int>(roles.size()); r0++)
            for (int r1 = 0; r1 < static_cast<int>(races.size()); r1++)
                for (int g = 0; g < static_cast<int>(genders.size()); g++)
                    for (int a = 0; a < static_cast<int>(aligns.size()); a++)
                        matrix.push_back(allowed(r0, r1, g, a) ? 1 : 0);
        // Set last, when the vectors have stopped growing, since a later push_back could move the
        // storage these pointers refer to.
        ri = {static_cast<int>(roles.size()),
              static_cast<int>(races.size()),
              static_cast<int>(genders.size()),
              static_cast<int>(aligns.size()),
              role_ptrs.data(),
              female_ptrs.data(),
              race_ptrs.data(),
              gender_ptrs.data(),
              align_ptrs.data(),
              matrix.data()};
    }
};

// Roles: 0 Knight (lawful only), 1 Priest/Priestess, 2 Kite (only female), 3 Lost (nothing).
FakeRoles small_table() {
    // Of the 48 combinations 19 are allowed: 4 for the Knight, 12 for the Priest and 3 for the
    // Kite.
    return FakeRoles({"Knight", "Priest", "Kite", "Lost"}, {"", "Priestess", "", ""}, {"human", "elf"},
                     {"male", "female"}, {"lawful", "neutral", "chaotic"},
                     [](int role, int race, int gend, int align) {
                         if (role == 0)
                             return align == 0;
                         // The Kite must be human as well as female, so a male elven one is wrong
                         // in two values at once. The preset repairs below depend on that.
                         if (role == 2)
                             return gend == 1 && race == 0;
                         if (role == 3)
                             return false;
                         return true;
                     });
}

// The callbacks are plain functions and cannot carry state of their own, so they record here. The
// fixture empties both vectors before each test.
std::vector<std::string> notices;
std::vector<int> menus_shown;

void fake_prompt(char *buf, int size, int, int, int, int) {
    std::snprintf(buf, static_cast<std::size_t>(size), "Shall I pick?");
}
void record_notice(const char *text) {
    notices.push_back(text);
}
// Declining the offer to pick leaves the open values to be settled by menus, which choose_first
// then answers.
char answer_no(const char *) {
    return 'n';
}
// Returns the id of the first entry without looking at the count, so it relies on a menu having at
// least one entry.
int choose_first(int which, const plselect_listitem *list, int, const char *) {
    menus_shown.push_back(which);
    return list[0].id;
}

// The source keeps a pointer to the table's ri, so the table must outlive it.
plselect_source source_for(const FakeRoles &table) {
    return {&table.ri, fake_prompt, fake_prompt, record_notice, answer_no, choose_first};
}

struct Selection : testing::Test {
    void SetUp() override {
        notices.clear();
        menus_shown.clear();
        // A fixed seed makes the random picks the same on each run, so a failure can be repeated.
        std::srand(1);
    }
};

// A negative value leaves that trait open, and a character is valid if at least one allowed
// combination fits the fixed values. A Knight with open race and gender passes as lawful and fails
// as neutral; the Lost role fails with everything open.
TEST(CharacterTable, ValidCombinationsAndTheirLists) {
    FakeRoles t = small_table();
    EXPECT_TRUE(is_valid_character(&t.ri, -1, -1, -1, -1));
    EXPECT_TRUE(is_valid_character(&t.ri, 0, -2, -1, 0));
    EXPECT_FALSE(is_valid_character(&t.ri, 0, -1, -1, 1));
    EXPECT_FALSE(is_valid_character(&t.ri, 3, -1, -1, -1));
    EXPECT_FALSE(is_valid_character(&t.ri, 9, -1, -1, -1)) << "out of range";

    plselect_listitem list[PLSELECT_MAX_ENTRIES];
    ASSERT_EQ(get_valid_roles(&t.ri, -1, -1, -1, list, PLSELECT_MAX_ENTRIES), 3);
    EXPECT_STREQ(list[1].caption, "Priest/Priestess") << "gender open: both names";
    ASSERT_EQ(get_valid_roles(&t.ri, -1, 1, -1, list, PLSELECT_MAX_ENTRIES), 3);
    EXPECT_STREQ(list[1].caption, "Priestess");
    // Male and neutral rules out the Knight, who is lawful only, and the Kite, who is female only.
    // With the gender fixed, the Priest gets just the male name.
    ASSERT_EQ(get_valid_roles(&t.ri, -1, 0, 1, list, PLSELECT_MAX_ENTRIES), 1);
    EXPECT_STREQ(list[0].caption, "Priest");
    EXPECT_EQ(get_valid_genders(&t.ri, 2, -1, -1, list, PLSELECT_MAX_ENTRIES), 1);
    // The id is the index in the gender table, not the place in the list: the single entry at
    // place 0 has id 1, female.
    EXPECT_EQ(list[0].id, 1);
    EXPECT_EQ(get_valid_aligns(&t.ri, 0, -1, -1, list, 1), 1);
    EXPECT_EQ(get_valid_races(&t.ri, 2, -1, -1, list, PLSELECT_MAX_ENTRIES), 1);
    // The return value counts the matches even where the list has room for fewer, so callers must
    // limit it before using it as an index.
    EXPECT_EQ(get_valid_races(&t.ri, 1, -1, -1, list, 1), 2) << "the count goes past the list";
}

TEST(CharacterTable, TheCopyHoldsEveryName) {
    FakeRoles t = small_table();
    roles_copy copy;
    ASSERT_TRUE(copy_roles_info(&t.ri, copy));
    // Changing the source after the copy shows that the copy has its own text and does not borrow
    // the table's pointers.
    t.roles[1] = "changed";
    t.role_ptrs[1] = t.roles[1].c_str();
    EXPECT_STREQ(copy.ri.rolenames_m[1], "Priest");
    EXPECT_STREQ(copy.ri.rolenames_f[1], "Priestess");
    EXPECT_EQ(copy.ri.rolenames_f[0], nullptr);
    EXPECT_STREQ(copy.ri.alignnames[2], "chaotic");
    EXPECT_TRUE(is_valid_character(&copy.ri, 2, 0, 1, 2));
    EXPECT_FALSE(copy_roles_info(nullptr, copy));

    char buffer[16];
    std::size_t offset = 0;
    // The texts are packed one behind the other with their closing zeros, and offset moves to the
    // next free byte: 3 after "ab", 7 after "cde". A null text gives null back, as needed for
    // roles without a female name.
    EXPECT_STREQ(fill_strcpy(buffer, &offset, "ab"), "ab");
    EXPECT_STREQ(fill_strcpy(buffer, &offset, "cde"), "cde");
    EXPECT_EQ(offset, 7u);
    EXPECT_EQ(fill_strcpy(buffer, &offset, nullptr), nullptr);
}

// A name first tries its own initial in both cases, then the first free letter from 'a' on. In the
// first row "Scout" finds 's' taken and gets 'S', and "Shieldmaiden" finds both taken and gets
// 'a'. Lower case 'q' is reserved, so "Quester" gets 'Q' and "quiet" falls through to 'a'.
TEST(CharacterTable, AcceleratorsAreUniqueAndNeverQuitOrRandom) {
    struct Case {
        std::vector<std::string> names;
        bool lower_first;
        std::string accels;
    } cases[] = {
        {{"Sellsword", "Hedge Mage", "Scout", "Tinker", "Shieldmaiden"}, true, "shSta"},
        {{"Quester", "quiet", "*star", "a", "A"}, true, "QabAc"},
        {{"human", "hobbit", "halfling"}, false, "hHa"},
        {{"", "\xc3\xa9lan"}, false, "ab"},
    };
    for (const Case &c : cases) {
        std::vector<char> got = selection_accelerators(c.names, c.lower_first);
        EXPECT_EQ(std::string(got.begin(), got.end()), c.accels) << c.names[0];
    }
    // more names than letters: the rest get none rather than a taken one
    std::vector<std::string> many(60, "x");
    std::vector<char> got = selection_accelerators(many, false);
    // There are 52 letters in both cases, 51 without 'q', so the last 9 of the 60 names have no
    // accelerator. Those zeros are cut off before the search.
    std::string letters(got.begin(), got.end() - 9);
    EXPECT_EQ(letters.find('q'), std::string::npos);
    EXPECT_EQ(got.back(), 0);
}

TEST_F(Selection, AnImpossiblePresetIsRepaired) {
    FakeRoles t = small_table();
    // The first three rows have one wrong value, and the notice names it. In the fourth no single
    // change helps, because both race and gender clash with the Kite, so the general notice is
    // expected.
    struct Case {
        int role, race, gend, align;
        const char *notice;
    } cases[] = {
        {0, 1, 0, 2, "Incompatible alignment!"}, // a chaotic Knight
        {2, 0, 0, -1, "Incompatible gender!"},   // a male Kite
        {2, 1, 1, -1, "Incompatible race!"},     // an elven Kite
        {2, 1, 0, -1, "Incompatible character presets!"},
        // a role nothing allows is given up as well, and the rest chosen anew
        {3, 0, 0, 0, "Incompatible character presets!"},
    };
    for (const Case &c : cases) {
        notices.clear();
        int role = c.role, race = c.race, gend = c.gend, align = c.align;
        ASSERT_TRUE(player_selection_from(source_for(t), &role, &race, &gend, &align, true));
        // Stops the test on a wrong count, because the next line reads notices[0].
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], c.notice);
        // Checked separately, because is_valid_character accepts open values and would pass a
        // selection that left one at -1.
        EXPECT_TRUE(role >= 0 && race >= 0 && gend >= 0 && align >= 0);
        EXPECT_TRUE(is_valid_character(&t.ri, role, race, gend, align)) << role << race << gend << align;
    }
}

TEST_F(Selection, SingleAnswersNeedNoMenu) {
    FakeRoles t = small_table();
    // A lawful Kite leaves one race and one gender possible, so both are filled in without a
    // question.
    int role = 2, race = -1, gend = -1, align = 0;
    ASSERT_TRUE(player_selection_from(source_for(t), &role, &race, &gend, &align, false));
    EXPECT_EQ(race, 0);
    EXPECT_EQ(gend, 1);
    EXPECT_TRUE(menus_shown.empty());

    // The Priest allows each race, gender and alignment, so each of the three is asked for in that
    // order. The role is preset and brings no menu.
    role = 1, race = -1, gend = -1, align = -1;
    ASSERT_TRUE(player_selection_from(source_for(t), &role, &race, &gend, &align, false));
    EXPECT_EQ(menus_shown, (std::vector<int>{1, 2, 3}));
}

TEST_F(Selection, ANoRoleTableIsNoSelection) {
    // The only combination is forbidden, so there is nothing to choose from, and the call must
    // fail instead of looking for a valid pick.
    FakeRoles t({"Lost"}, {""}, {"human"}, {"male"}, {"lawful"}, [](int, int, int, int) { return false; });
    int role = -1, race = -1, gend = -1, align = -1;
    EXPECT_FALSE(player_selection_from(source_for(t), &role, &race, &gend, &align, true));
    EXPECT_EQ(role, -1) << "the caller's values stay";
}

TEST_F(Selection, RandomPicksComeFromTheListedEntriesOnly) {
    // 40 roles, all allowed: more than a menu lists
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++)
        names.push_back("Role" + std::to_string(i));
    FakeRoles t(names, std::vector<std::string>(40), {"human"}, {"male"}, {"lawful"},
                [](int, int, int, int) { return true; });
    // The count of valid roles can exceed the entries written to the list, so a draw over the full
    // count would read beyond it. Many repeats make such a draw likely to show up.
    for (int i = 0; i < 300; i++) {
        // The values are set anew on each pass because the call overwrites them. Role -2 asks for
        // a random pick, and the other traits have one possible value each.
        int role = -2, race = -1, gend = -1, align = -1;
        ASSERT_TRUE(player_selection_from(source_for(t), &role, &race, &gend, &align, false));
        ASSERT_GE(role, 0);
        ASSERT_LT(role, PLSELECT_MAX_ENTRIES);
    }
}

} // namespace
