// The dump of an ended game: written into the dump folder under a safe, new name, holding the
// character, the pack, the last messages, the map and the ending, and told to the player.
#include "engine_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A Sellsword who searches, looks around and quits, run by dvscript with `dumps` as its dump folder.
std::string play_and_quit(const enginetest::Sandbox &box, const std::string &name, const fs::path &dumps) {
    // The name is pasted into the script as it stands, so it must not hold a line break, which
    // would end the option line early. The last line, `yn y`, answers the question that `quit`
    // asks.
    std::string script = "option seed dumped\noption role Sellsword\noption race human\noption gender "
                         "male\noption align neutral\noption pet false\noption name " +
                         name + "\ncmd search count=2\ncmd lookhere\ncmd quit\nyn y\n";
    testsupport::write_file(box.dir / "script.txt", script);
    // Sandbox::dvscript has no place for `--dumps`, so the command line is put together here.
    // Unlike Sandbox::run, nothing removes an earlier game file first, and dvscript does not
    // overwrite one: call this once per sandbox.
    testsupport::RunResult r =
        testsupport::run({testsupport::build_program("dvscript").string(), "--data", box.dir.path().string(),
                          "--scores", box.dir.path().string(), "--dumps", dumps.string(), "--new",
                          box.game().string(), (box.dir / "script.txt").string()});
    return r.out + r.err;
}

std::vector<std::string> files_in(const fs::path &dir) {
    std::vector<std::string> names;
    // directory_iterator throws on a folder that is not there, so a missing folder gives the same
    // empty list as an empty one. The order of the names is unspecified.
    if (fs::exists(dir))
        for (const auto &entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
    return names;
}

// Local time `seconds` from now in the form the dump's file name uses: five past nine in the
// morning and 7 seconds gives a time part of 090507.
std::string stamp_in(int seconds) {
    std::time_t t = std::time(nullptr) + seconds;
    std::tm parts{};
    localtime_r(&t, &parts);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &parts);
    return buf;
}

} // namespace

TEST(Dump, AnEndedGameIsWrittenDownAndThePlayerToldWhere) {
    enginetest::Sandbox box;
    fs::path dumps = box.dir / "dumps";
    // The folder has to be there before the game runs, because the engine does not make it, as the
    // last test of this file shows.
    fs::create_directory(dumps);
    std::string trace = play_and_quit(box, "Hero", dumps);
    std::vector<std::string> names = files_in(dumps);
    // An ASSERT, because names[0] is read straight after.
    ASSERT_EQ(names.size(), 1u) << trace;
    // regex_match must cover the whole name, so a numbered name such as one ending in `-2.txt`
    // would fail here, where the folder was empty.
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(Hero-\d{8}-\d{6}\.txt)"))) << names[0];
    EXPECT_NE(trace.find("A record of this game was written to " + (dumps / names[0]).string() + "."),
              std::string::npos)
        << trace;
    std::string dump = testsupport::read_file(dumps / names[0]);
    for (const char *part :
         {"Hero the Recruit, a neutral male human Sellsword.", "\nStrength ", "charisma ",
          "\nHow it ended:\n  Quit on dungeon level 1 after ",
          "\nInventory:\n  a - a long sword (weapon in hand)\n", "  b - a suit of ring mail (being worn)\n",
          "\nThe last messages:\n", "  You see no objects here.\n", "\nThe final map (dungeon level 1):\n"})
        EXPECT_NE(dump.find(part), std::string::npos) << part << "\n" << dump;
    // Searching from the map's heading on matters for the '-', which the inventory lines hold as
    // well.
    std::string map = dump.substr(dump.find("The final map"));
    EXPECT_NE(map.find('@'), std::string::npos) << map;
    EXPECT_NE(map.find('-'), std::string::npos) << map; // the room's walls
}

TEST(Dump, ANameIsMadeSafeAndNoFileIsEverReplaced) {
    // In the first case `../` turns into three underscores, and the second slash and the space
    // into one each. In the third the two bytes of the u-umlaut stay, while the space, the
    // three-byte direction mark and the stray byte 0xff become one underscore each.
    struct Case {
        const char *player, *file_start;
        bool names_taken; // every name of the next seconds is there already
    } cases[] = {
        {"../up/x y", "___up_x_y-", false}, // stays in the dump folder, whatever the name says
        {"Hero", "Hero-", true},
        {"J\xc3\xbcrgen \xe2\x80\xae\xff", "J\xc3\xbcrgen___-", false}, // letters kept whole, no turned text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.player);
        enginetest::Sandbox box;
        fs::path dumps = box.dir / "dumps";
        fs::create_directory(dumps);
        std::vector<std::string> taken;
        // The test cannot know in which second the dump will be written, so it takes the names of
        // the current second and of those after it. Without names_taken the loop does not run and
        // the folder starts empty.
        for (int s = 0; c.names_taken && s < 20; s++) {
            taken.push_back(std::string(c.file_start) + stamp_in(s) + ".txt");
            testsupport::write_file(dumps / taken.back(), "kept\n");
        }
        play_and_quit(box, c.player, dumps);
        std::vector<std::string> names = files_in(dumps);
        // Exactly one more file: had the dump replaced a taken one, the count would not have
        // grown.
        ASSERT_EQ(names.size(), taken.size() + 1);
        for (const std::string &name : taken)
            EXPECT_EQ(testsupport::read_file(dumps / name), "kept\n") << name;
        for (const std::string &name : names) {
            EXPECT_EQ(name.rfind(c.file_start, 0), 0u) << name;
            // The one file that was not put there by the test is the dump, and with its plain name
            // taken it has to carry `-2` after the time.
            bool made = std::find(taken.begin(), taken.end(), name) == taken.end();
            if (c.names_taken && made) {
                EXPECT_TRUE(std::regex_match(name, std::regex(R"(Hero-\d{8}-\d{6}-2\.txt)"))) << name;
            }
        }
        // This is where `../up/` would lead from the dump folder if the name were used unchanged.
        EXPECT_TRUE(files_in(box.dir / "up").empty());
    }
}

// The dump folder is deliberately not created. The failure must be told to the player, must not
// keep the game from reaching GAME_OVER, and must not make the folder appear.
TEST(Dump, AFolderThatCannotTakeItIsSaidAndTheGameStillEnds) {
    enginetest::Sandbox box;
    std::string trace = play_and_quit(box, "Hero", box.dir / "no such folder");
    EXPECT_NE(trace.find("No record of this game could be written to "), std::string::npos) << trace;
    EXPECT_NE(trace.find("play_game -> GAME_OVER"), std::string::npos) << trace;
    EXPECT_FALSE(fs::exists(box.dir / "no such folder"));
}
