// The options menu and the autopickup-rule editor as a person uses them from the main menu: values
// of every kind changed through the menu, the files read back after it closed, and rules added,
// moved and deleted.
#include "testsupport/game.h"
#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::Screen;
using testsupport::words_of;
using testsupport::write_file;

std::string velmoor() {
    return testsupport::build_program("velmoor").string();
}

bool has(const std::string &text, const std::string &needle) {
    return text.find(needle) != std::string::npos;
}

// velmoor on a fresh user folder, at the options menu.
struct OptionsMenu {
    testsupport::TempDir user;
    std::unique_ptr<Screen> screen;

    explicit OptionsMenu(const std::string &game_file = "") {
        write_file(user / "curses.conf", "networkmotd=\"off\"\n");
        if (!game_file.empty())
            write_file(user / "Velmoor.conf", game_file);
        screen = std::make_unique<Screen>(std::vector<std::string>{velmoor(), "-U", user.path().string()});
        EXPECT_TRUE(screen->wait_for_text("n - new game")) << screen->text();
        screen->send_keys({"o"});
        EXPECT_TRUE(screen->wait_for_text("Set what options?")) << screen->text();
    }

    // The letter the menu gave the line of an option, after searching the menu for it.
    std::string letter_of(const std::string &name) {
        screen->send_keys({":"});
        EXPECT_TRUE(screen->wait_for_text("Search:")) << screen->text();
        screen->send_text(name);
        screen->send_keys({"Enter"});
        std::regex line("([A-Za-z]) - " + name + " ");
        std::smatch m;
        EXPECT_TRUE(screen->wait_until([&](const std::string &s) {
            return !has(s, "Search:") && std::regex_search(s, m, line);
        })) << screen->text();
        std::string text = screen->text();
        return std::regex_search(text, m, line) ? m[1].str() : "?";
    }

    void choose(const std::string &name, const std::string &then_wait_for) {
        screen->send_keys({letter_of(name)});
        ASSERT_TRUE(screen->wait_for_text(then_wait_for)) << screen->text();
    }

    // The line of an option shows this value.
    bool shows(const std::string &name, const std::string &value) {
        std::regex line(" - " + name + " +\\[" + value + "\\]");
        return screen->wait_until([&](const std::string &s) { return std::regex_search(s, line); });
    }

    void close() {
        screen->send_keys({"Escape"});
        ASSERT_TRUE(screen->wait_until([](const std::string &s) {
            return !has(s, "Set what options?") && has(s, "n - new game");
        })) << screen->text();
        screen->send_keys({"q"});
        EXPECT_EQ(screen->wait_for_exit(), 0);
    }

    std::string file(const char *name) { return read_file(user / name); }
};

// The turn on the status lines, or -1.
int turn_shown(const Screen &screen) {
    std::smatch m;
    std::string text = screen.text();
    return std::regex_search(text, m, std::regex(" T:([0-9]+)")) ? std::stoi(m[1].str()) : -1;
}

void answer(Screen &screen, const std::string &prompt, const std::string &text) {
    ASSERT_TRUE(screen.wait_for_text(prompt)) << screen.text();
    screen.send_text(text);
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) { return !has(s, prompt); })) << screen.text();
}

// Escape, and nothing more until it has closed what it was meant for (a key right after an Escape
// would be read as Alt and that key).
void escape_from(Screen &screen, const std::string &shown) {
    screen.send_keys({"Escape"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) { return !has(s, shown); })) << screen.text();
}

} // namespace

TEST(OptionsMenu, DescriptionsWrapBesideEvenALongValue) {
    SKIP_WITHOUT_TMUX();
    for (const std::string &game_file :
         {std::string(), std::string("name=\"Bartholomew the greatest of all\"\n")}) {
        SCOPED_TRACE(game_file);
        OptionsMenu menu(game_file);
        ASSERT_TRUE(menu.screen->wait_for_text("- mode")) << menu.screen->text();
        if (!game_file.empty()) {
            ASSERT_TRUE(has(menu.screen->text(), "[Bartholomew the greatest of all]")) << menu.screen->text();
        }
        std::string words = words_of(menu.screen->text());
        EXPECT_TRUE(has(words, "normal, explore, debug or set-seed play")) << menu.screen->text();
        EXPECT_TRUE(has(words, "start the game with a pet dog")) << menu.screen->text();
        menu.close();
    }
}

TEST(OptionsMenu, ValuesOfEveryKindAreChangedAndWrittenWhenItCloses) {
    SKIP_WITHOUT_TMUX();
    OptionsMenu menu;
    Screen &screen = *menu.screen;
    std::string shown = screen.text();
    // the sections in their order, the engine's first
    EXPECT_TRUE(has(shown, "Birth options:")) << shown;
    EXPECT_LT(shown.find("Birth options:"), shown.find("Game creation options:")) << shown;

    // a boolean through its own menu, which marks the current value
    menu.choose("invweight", "show item weights in the inventory");
    EXPECT_TRUE(has(screen.text(), "true (set)")) << screen.text();
    screen.send_keys({"f"});
    EXPECT_TRUE(menu.shows("invweight", "false")) << screen.text();

    // an integer: typed in hex, then out of range and no number (refused, saying why), then in
    // decimal
    menu.choose("msgheight", "New value for msgheight (number from 1 to 40)");
    answer(screen, "New value for msgheight", "0x10");
    EXPECT_TRUE(menu.shows("msgheight", "16")) << screen.text();
    for (std::string typed : {"50", "abc"}) {
        menu.choose("msgheight", "New value for msgheight");
        answer(screen, "New value for msgheight", typed);
        std::string why = "\"" + typed + "\" " + (typed == "50" ? "is out of range" : "is not a number") +
                          " for msgheight (it takes a number from 1 to 40).";
        ASSERT_TRUE(screen.wait_for_text(why)) << screen.text();
        screen.send_keys({"Enter"});
        EXPECT_TRUE(menu.shows("msgheight", "16")) << screen.text();
    }
    EXPECT_FALSE(has(screen.text(), "rejected")) << screen.text();
    menu.choose("scores_top", "New value for scores_top (number from 0 to 10000)");
    answer(screen, "New value for scores_top", "12");
    EXPECT_TRUE(menu.shows("scores_top", "12")) << screen.text();

    // an enum; menupaging closes and rebuilds the menu, which shows the new value
    menu.choose("menupaging", "scrolling behaviour of menus");
    EXPECT_TRUE(has(screen.text(), "by lines (set)")) << screen.text();
    screen.send_keys({"b"});
    ASSERT_TRUE(screen.wait_for_text("(1 of ")) << screen.text(); // paged now
    menu.letter_of("menupaging");
    EXPECT_TRUE(menu.shows("menupaging", "by pages")) << screen.text();

    // a string, and an engine option for the game file
    menu.choose("comment", "New value for comment (text)");
    answer(screen, "New value for comment", "proof of me");
    EXPECT_TRUE(menu.shows("comment", "proof of me")) << screen.text();
    menu.choose("pet", "start the game with a pet dog");
    screen.send_keys({"f"});
    EXPECT_TRUE(menu.shows("pet", "false")) << screen.text();

    menu.close();
    std::string ui = menu.file("curses.conf");
    for (const char *line : {"\ninvweight=false\n", "\nmsgheight=16\n", "\nscores_top=12\n",
                             "\nmenupaging=\"by pages\"\n", "\ncomment=\"proof of me\"\n"})
        EXPECT_TRUE(has(ui, line)) << line << "\n" << ui;
    std::string game = menu.file("Velmoor.conf");
    EXPECT_TRUE(has(game, "\npet=false\n")) << game;
}

TEST(OptionsMenu, AnEmptyAnswerEmptiesAStringAndEscapeKeepsIt) {
    SKIP_WITHOUT_TMUX();
    OptionsMenu menu;
    Screen &screen = *menu.screen;
    menu.choose("comment", "New value for comment (text)");
    answer(screen, "New value for comment", "kept");
    menu.choose("comment", "New value for comment (text)");
    escape_from(screen, "New value for comment");
    EXPECT_TRUE(menu.shows("comment", "kept")) << screen.text();
    menu.choose("seed", "New value for seed (text)");
    answer(screen, "New value for seed", "abc");
    menu.choose("seed", "New value for seed (text)");
    answer(screen, "New value for seed", "");
    EXPECT_TRUE(menu.shows("seed", "")) << screen.text();
    menu.close();
    EXPECT_TRUE(has(menu.file("curses.conf"), "\ncomment=\"kept\"\n")) << menu.file("curses.conf");
    EXPECT_TRUE(has(menu.file("Velmoor.conf"), "\nseed=\"\"\n")) << menu.file("Velmoor.conf");
}

TEST(AutopickupRules, AddedMovedAndDeletedThroughTheEditor) {
    SKIP_WITHOUT_TMUX();
    OptionsMenu menu;
    Screen &screen = *menu.screen;
    menu.choose("autopickup_rules", "Autopickup rules:");
    screen.send_keys({"?"});
    ASSERT_TRUE(screen.wait_for_text("Autopickup rules help:")) << screen.text();
    EXPECT_TRUE(has(screen.text(), "The autopickup rules are only active if autopickup is on."))
        << screen.text();
    EXPECT_TRUE(has(screen.text(), "necessary; its purpose here is")) << screen.text();
    escape_from(screen, "Autopickup rules help:");

    // a rule for corpses, left lying
    screen.send_keys({"!"});
    ASSERT_TRUE(screen.wait_for_text("Edit rule:")) << screen.text();
    EXPECT_TRUE(has(screen.text(), "[any class]")) << screen.text();
    screen.send_keys({"b"});
    answer(screen, "New name pattern (empty matches everything):", "*corpse*");
    ASSERT_TRUE(screen.wait_for_text("[*corpse*]")) << screen.text();
    screen.send_keys({"e"});
    ASSERT_TRUE(screen.wait_for_text("[LEAVE]")) << screen.text();
    escape_from(screen, "Edit rule:");
    ASSERT_TRUE(screen.wait_for_text("IF name matches \"*corpse*\":")) << screen.text();
    EXPECT_TRUE(has(screen.text(), "LEAVE >")) << screen.text();

    // a rule for food, then moved before the first
    screen.send_keys({"!"});
    ASSERT_TRUE(screen.wait_for_text("Edit rule:")) << screen.text();
    screen.send_keys({"c"});
    ASSERT_TRUE(screen.wait_for_text("Object class match:")) << screen.text();
    screen.send_keys({"%"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) { return !has(s, "Object class match:"); }));
    ASSERT_TRUE(screen.wait_for_text("[food]")) << screen.text();
    screen.send_keys({"a"});
    answer(screen, "New rule position: (1 - 2), currently: 2", "3");
    ASSERT_TRUE(screen.wait_for_text("Invalid rule position.")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("Edit rule:")) << screen.text();
    screen.send_keys({"a"});
    answer(screen, "New rule position: (1 - 2), currently: 2", "1");
    ASSERT_TRUE(screen.wait_for_text("Autopickup rules:")) << screen.text();
    std::string list = screen.text();
    ASSERT_TRUE(has(list, " 1.") && has(list, "IF type is \"food\":")) << list;
    EXPECT_LT(list.find("IF type is \"food\""), list.find("*corpse*")) << list;

    // the corpse rule, now second, deleted
    screen.send_keys({"b"});
    ASSERT_TRUE(screen.wait_for_text("delete this rule")) << screen.text();
    EXPECT_TRUE(has(screen.text(), "[*corpse*]")) << screen.text();
    screen.send_keys({"x"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) { return !has(s, "*corpse*"); })) << screen.text();
    escape_from(screen, "Autopickup rules:");
    menu.close();
    EXPECT_TRUE(has(menu.file("Velmoor.conf"), "\nautopickup_rules=(\"\",37,4,0);\n"))
        << menu.file("Velmoor.conf");
}

TEST(AutopickupRules, ARuleBeyondOneThousandIsRefusedWithANotice) {
    SKIP_WITHOUT_TMUX();
    std::string rules;
    for (int i = 0; i < 1000; i++)
        rules += "(\"r" + std::to_string(i) + "\",97,4,0);";
    OptionsMenu menu("autopickup_rules=" + rules + "\n");
    Screen &screen = *menu.screen;
    menu.choose("autopickup_rules", "Autopickup rules:");
    screen.send_keys({"!"});
    ASSERT_TRUE(screen.wait_for_text("There can be no more than 1000 autopickup rules.")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until([](const std::string &s) { return !has(s, "no more than"); }));
    ASSERT_TRUE(screen.wait_for_text("Autopickup rules:")) << screen.text();
    escape_from(screen, "Autopickup rules:");
    menu.close();
    std::string game = menu.file("Velmoor.conf");
    EXPECT_TRUE(has(game, "\nautopickup_rules=" + rules + "\n")) << game.substr(0, 400);
}

// A rule as a damaged list or a server may hold it (a class the list lacks, a state and an action
// out of range, a pattern without an end) is shown without reading past anything, and a list the
// option refuses is reported rather than silently dropped.
TEST(AutopickupRules, DamagedRulesAreShownSafelyAndARefusedListIsReported) {
    SKIP_WITHOUT_TMUX();
    testsupport::ScreenOptions wide;
    wide.cols = 160; // the whole rule on one line
    Screen screen({testsupport::test_program("velmoor-popups").string(), "rules"}, wide);
    ASSERT_TRUE(screen.wait_for_text("Autopickup rules:")) << screen.text();
    std::string pattern(39, 'x');
    EXPECT_TRUE(has(screen.text(), "IF name matches \"" + pattern +
                                       "\" AND type is \"(unknown class)\" AND beatitude is (invalid)"))
        << screen.text();
    screen.send_keys({"a"});
    ASSERT_TRUE(screen.wait_for_text("Edit rule:")) << screen.text();
    std::string edit = screen.text();
    for (const char *shown : {"[(unknown class)]", "[(invalid)]"})
        EXPECT_TRUE(has(edit, shown)) << shown << "\n" << edit;
    escape_from(screen, "Edit rule:");
    escape_from(screen, "Autopickup rules:");
    ASSERT_TRUE(screen.wait_for_text("new value for autopickup_rules rejected")) << screen.text();
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_for_text("result: editor closed")) << screen.text();
    screen.send_keys({"q"});
    EXPECT_EQ(screen.wait_for_exit(), 0);
}

// In play the options command opens the menu with the game's own values: the birth options can
// only be read, a rule added here goes to the engine and picks up what it names, and closing the
// menu leaves the game file as it was outside the game.
TEST(OptionsMenu, InPlayARuleActsAtOnceAndTheGameFileStays) {
    SKIP_WITHOUT_TMUX();
    testsupport::TempDir user;
    write_file(user / "curses.conf", "networkmotd=\"off\"\n");
    const std::string game_file = "pet=false\n"; // nothing in the way of the steps
    write_file(user / "Velmoor.conf", game_file);
    testsupport::ClosetLevel closet;
    Screen screen({velmoor(), "-U", user.path().string()}, closet.options(132, 50));
    ASSERT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("Shall I pick a character for you?")) << screen.text();
    screen.send_keys({"n"});
    for (auto [step, key] : {std::pair{"Pick a role", "h"},
                             {"Pick the race", "h"},
                             {"Pick the gender", "m"},
                             {"Pick the alignment", "n"}}) {
        ASSERT_TRUE(screen.wait_for_text(step)) << screen.text();
        screen.send_keys({key});
    }
    ASSERT_TRUE(screen.wait_for_text("What is your name")) << screen.text();
    screen.send_text("Holder");
    screen.send_keys({"Enter"});
    ASSERT_TRUE(testsupport::past_more(screen)) << screen.text();
    ASSERT_TRUE(screen.wait_for_text("b - 2 apples")) << screen.text();

    // the apples on the floor, the hero a step away
    screen.send_keys({"d"});
    ASSERT_TRUE(screen.wait_for_text("What do you want to drop?")) << screen.text();
    screen.send_keys({"b"});
    ASSERT_TRUE(screen.wait_for_text("Things that are here:")) << screen.text();
    std::string dropped = screen.text();
    ASSERT_FALSE(has(dropped.substr(0, dropped.find("Things that are here:")), "b - 2 apples")) << dropped;
    // east of the closet's stairs is floor, so every step there takes a turn: it moves the hero,
    // or fights a monster that came in the way (the status lines, drawn below the map, show the
    // turn once the map shows either)
    int apples = testsupport::hero_column(screen);
    for (int i = 0; i < 5 && testsupport::hero_column(screen) == apples; i++) {
        int turn = turn_shown(screen);
        screen.send_keys({"l"});
        ASSERT_TRUE(screen.wait_until([&](const std::string &) {
            return testsupport::hero_column(screen) == apples + 1 || turn_shown(screen) > turn;
        })) << screen.text();
        ASSERT_TRUE(testsupport::past_more(screen)) << screen.text();
    }
    ASSERT_EQ(testsupport::hero_column(screen), apples + 1) << screen.text();
    ASSERT_FALSE(has(screen.text(), "2 apples {4}")) << screen.text();

    // the plain listing, from the help menu
    screen.send_keys({"?"});
    ASSERT_TRUE(screen.wait_for_text("Help topics:")) << screen.text();
    screen.send_keys({"c"});
    ASSERT_TRUE(screen.wait_for_text("Available options:")) << screen.text();
    std::string listing = screen.text();
    EXPECT_TRUE(has(listing, "Birth options:")) << listing;
    EXPECT_TRUE(std::regex_search(listing, std::regex("hunger +whether you need to eat"))) << listing;
    escape_from(screen, "Available options:");

    // the options, in play
    screen.send_keys({"O"});
    ASSERT_TRUE(screen.wait_for_text("Set what options?")) << screen.text();
    std::string shown = screen.text();
    EXPECT_TRUE(has(shown, "Game options:")) << shown;
    EXPECT_FALSE(has(shown, "Game creation options:")) << shown;
    EXPECT_LT(shown.find("Game options:"), shown.find("Birth options for this game:")) << shown;
    EXPECT_TRUE(std::regex_search(shown, std::regex("\\n[^\\n]*   pet +\\[false\\]"))) << "plain text\n"
                                                                                       << shown;
    EXPECT_FALSE(std::regex_search(shown, std::regex("[A-Za-z] - pet "))) << shown;

    screen.send_keys({"b"}); // autopickup_rules: the game options come first, sorted
    ASSERT_TRUE(screen.wait_for_text("Autopickup rules:")) << screen.text();
    screen.send_keys({"!"});
    ASSERT_TRUE(screen.wait_for_text("Edit rule:")) << screen.text();
    screen.send_keys({"c"});
    ASSERT_TRUE(screen.wait_for_text("Object class match:")) << screen.text();
    screen.send_keys({"%"});
    ASSERT_TRUE(screen.wait_for_text("[food]")) << screen.text();
    escape_from(screen, "Edit rule:");
    escape_from(screen, "Autopickup rules:");
    escape_from(screen, "Set what options?");

    // back onto the apples: the rule takes them
    screen.send_keys({"h"});
    ASSERT_TRUE(screen.wait_for_text("b - 2 apples")) << screen.text();
    EXPECT_EQ(read_file(user / "Velmoor.conf"), game_file);
    EXPECT_TRUE(has(read_file(user / "curses.conf"), "# note: this file is rewritten"))
        << read_file(user / "curses.conf");
}
