// The compiler end to end: description files in a scratch folder, level files and reports out.
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Runs the built program as a new process with the scratch folder as its working directory, so
// file names in args and in the reports stay short, such as "m.des". input goes to its standard
// input and is empty unless a test supplies it.
testsupport::RunResult mapwright(const TempDir &dir, const std::vector<std::string> &args,
                                 const std::string &input = {}) {
    std::vector<std::string> argv{testsupport::build_program("mapwright").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, input, dir.path());
}

// Turns pairs of hex digits into bytes; spaces and line breaks may group the fields freely. Zero
// bytes are kept, because a std::string carries its own length. A pair must not be split by a
// blank, and text that starts no hex number makes std::stoi throw, which fails the test.
std::string hex(const char *text) {
    std::string bytes;
    for (const char *p = text; *p;) {
        if (*p == ' ' || *p == '\n') {
            p++;
            continue;
        }
        bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
        p += 2;
    }
    return bytes;
}

// The 13 bytes a maze level starts with. The last one differs by level kind: 02 here and 01 for
// the room levels below, which is why those tests spell their header out.
const char *const header_maze_plain = "00 00 03 04 00 00 00 00 7f 61 1b 21 02";
// Two length bytes, for the MESSAGE and the HALLUMSG text. Text follows its length, as in
// RoomLevelBytes, where two MESSAGE lines give 04 61 62 0a 63: "ab", a line feed and "c".
const char *const no_messages = "00 00";
// Counts of every list of a map part after the map, all empty.
const char *const empty_part_lists = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// Whatever the order of statements, a part's lists are written in a fixed order, each led by a
// count: level regions, object, place and monster registers, regions, doors, drawbridges,
// mazewalks, non-diggable and non-passwall areas, ladders, stairs, altars, fountains, traps,
// monsters, objects, gold, engravings. That makes the 19 zeros of empty_part_lists, which must
// change along with this order.
TEST(LevCompile, MazeLevelBytes) {
    TempDir dir;
    write_file(dir / "m.des", "MAZE: \"mz\", random\n"
                              "FLAGS: noteleport, arboreal\n"
                              "GEOMETRY: left, top\n"
                              "MAP\n"
                              "+.\n"
                              "ENDMAP\n"
                              "RANDOM_PLACES: (1,0), place[0]\n"
                              "REGION: (1,0,1,0), lit, \"ordinary\", unfilled, true\n"
                              "DOOR: locked, (0,0)\n"
                              "TRAP: \"pit\", (1,0)\n"
                              "STAIR: levregion(1,2,3,4), (0,0,1,0), up\n"
                              "ENGRAVING: (1,0), burn, \"hi\"\n");
    auto r = mapwright(dir, {"m.des"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote 'mz.lev'.\n");
    EXPECT_EQ(r.err, "");
    // After the header come 8 bytes for INIT_MAP, zero without one, and 4 bytes of flags:
    // noteleport 01 and arboreal 10 give 11. Then ff is the random filling, 01 the number of
    // parts, 01 01 02 01 alignment and size, and 16 18 the cells of "+.". The region's type 19 is
    // 25 in decimal: 0 for ordinary plus 25 for unfilled. In the trap, 64 is the chance of 100
    // used when none is given, and 0b is 11, the value of "pit".
    std::string expected = hex(header_maze_plain) + hex("00 00 00 00 00 00 00 00  11 00 00 00") +
                           hex(no_messages) +
                           hex("ff 01  01 01 02 01  16 18"
                               " 01 01 02 03 04 00 00 01 00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00"
                               " 00  02 01 ff 00 ff  00"
                               " 01 01 00 01 00 19 01 01"
                               " 01 00 00 08"
                               " 00 00 00 00 00 00 00 00"
                               " 01 01 00 64 0b"
                               " 00 00 00"
                               " 01 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00"
                               " 68 69");
    EXPECT_EQ(read_file(dir / "mz.lev"), expected);
}

// A room's door is stored as wall, position, secret and state, although the statement gives secret
// and state first. So "true, open, west, random" becomes 08 ff 01 02, with ff for the random
// position.
TEST(LevCompile, RoomLevelBytes) {
    TempDir dir;
    write_file(dir / "r.des", "LEVEL: \"rm\"\n"
                              "MESSAGE: \"ab\"\n"
                              "MESSAGE: \"c\"\n"
                              "RANDOM_MONSTERS: 'a', 'b', 'c'\n"
                              "ROOM: \"ordinary\", lit, (1,1), (left,top), (3,2)\n"
                              "NAME: \"main\"\n"
                              "MONSTER: 'd', \"jackal\", (1,1), \"Rex\", asleep\n"
                              "OBJECT: '%', \"corpse\", (0,0), uncursed, \"jackal\", 3, \"Fido\"\n"
                              "SUBROOM: \"shop\", unlit, (1,1), (2,2), \"main\", false\n"
                              "CHANCE: 50\n"
                              "DOOR: true, open, west, random\n"
                              "CORRIDOR: (0, east, 1), (1, west, random)\n"
                              "CORRIDOR: (1, south, 0), 3\n");
    auto r = mapwright(dir, {"r.des"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A fixed record holds the lengths of its texts, and the texts follow it. The jackal takes 32
    // bytes: 8 for the name length 3, 8 for a second length, id 0c 00, f4 for no alignment given,
    // (1,1), chance 64, 'd', which is also 64, three settings and padding; then "Rex". Monster
    // registers are written last first, so 'a', 'b', 'c' reads 63 62 61. The corridor that ends in
    // a bare 3 has ff as its second room and 03 as the wall.
    std::string expected =
        hex("00 00 03 04 00 00 00 00 7f 61 1b 21 01  00 00 00 00 00 00 00 00  00 00 00 00") +
        hex("04 61 62 0a 63 00") + hex("00  03 63 62 61  02") +
        // room 0: name, no parent, placement, then its lists
        hex("04 00 6d 61 69 6e 00 00  01 01 03 02 01 01 00 00 01 01  00 00 00 00 00 00 00") +
        hex("01 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0c 00 f4 01 01 64 64 00 ff 01"
            " 00 00 00 00 00 00 52 65 78") +
        hex("01 04 00 00 00 00 00 00 00 0c 00 00 00 f2 00 03 00 00 00 64 25 00 02 00 00 46 69 64 6f") +
        hex("00 00") +
        // room 1: a subroom with a chance and a door
        hex("00 00 04 00 6d 61 69 6e  01 01 02 02 ff ff 0e 32 00 00  01 08 ff 01 02"
            " 00 00 00 00 00 00 00 00 00 00") +
        hex("02 00 04 01 01 08 ff  01 02 00 ff 03 00");
    EXPECT_EQ(read_file(dir / "rm.lev"), expected);
}

// A moated fort with every kind of maze statement, its bytes worked out field by field.
TEST(LevCompile, FortMazeLevelBytes) {
    // Coordinates count from 0 at the map's top left and must fit the drawing: the door at (5,3)
    // is the '+', and the drawbridge at (3,0) facing south finds the wall it needs at (3,1).
    // Moving a row means moving these too.
    const std::string source = "# A small water fort\n"
                               "MAZE: \"fort\", ' '\n"
                               "FLAGS: noteleport, hardfloor\n"
                               "MESSAGE: \"You hear the splashing of water.\"\n"
                               "HALLUMSG: \"Glub.\"\n"
                               "GEOMETRY: center, center\n"
                               "MAP\n"
                               "}}}}}}}\n"
                               "}-----}\n"
                               "}|...|}\n"
                               "}|.{.+}\n"
                               "}-----}\n"
                               "}}}}}}}\n"
                               "ENDMAP\n"
                               "RANDOM_PLACES: (2,2), (4,2)\n"
                               "RANDOM_MONSTERS: 'T', ';'\n"
                               "RANDOM_OBJECTS: '[', ')', '!'\n"
                               "TELEPORT_REGION: levregion(1,1,10,20), (0,0,6,5), down\n"
                               "PORTAL: (2,2,2,2), levregion(), \"water\"\n"
                               "BRANCH: levregion(70,0,78,20), (1,1,5,4)\n"
                               "STAIR: levregion(1,0,5,20), (0,0,6,5), up\n"
                               "REGION: (2,2,4,3), lit, \"throne\", unfilled\n"
                               "DOOR: locked, (5,3)\n"
                               "DRAWBRIDGE: (3,0), south, closed\n"
                               "MAZEWALK: (0,0), east\n"
                               "NON_DIGGABLE: (0,0,6,5)\n"
                               "NON_PASSWALL: (1,1,5,4)\n"
                               "LADDER: (2,3), down\n"
                               "STAIR: (4,2), up\n"
                               "ALTAR: (2,2), align[1], shrine\n"
                               "FOUNTAIN: (3,3)\n"
                               "TRAP: \"magic portal\", (4,3)\n"
                               "TRAP[25%]: random, place[1]\n"
                               "MONSTER: ';', \"giant eel\", (0,0), asleep\n"
                               "MONSTER[50%]: 'T', random, place[0], \"Grok\", m_object \"boulder\", chaos, "
                               "peaceful\n"
                               "MONSTER: monster[1], random, random, hostile, awake, align[2], m_feature "
                               "\"fountain\"\n"
                               "OBJECT: '(', \"chest\", (3,2)\n"
                               "CONTAINER: '(', \"large box\", (2,3), blessed, 2, \"Box\"\n"
                               "OBJECT: '!', random, contained\n"
                               "OBJECT[10%]: object[2], random, place[1], cursed, -3\n"
                               "OBJECT: '%', \"corpse\", (4,2), \"jackal\", random, none\n"
                               "GOLD: 250, (4,2)\n"
                               "GOLD: random, random\n"
                               "ENGRAVING: (3,2), engrave, \"Elbereth\"\n"
                               "WALLIFY\n";
    // A register is stored as -1 minus its index: place[0] is ff, place[1] is fe and object[2] is
    // fd. Ten registers use -1 to -10, and a random coordinate is -11, or f5. A percentage
    // replaces the usual chance, so TRAP[25%] holds 19. An object whose number is left out or
    // random holds 81 ff, which is -127. levregion() without numbers becomes 4f 15 4f 15, and the
    // two bytes after the areas tell which of them was written as a levregion.
    const std::string expected =
        hex(header_maze_plain) + hex("00 00 00 00 00 00 00 00  03 00 00 00") + "\x20" +
        "You hear the splashing of water." + "\x05" + "Glub." +
        // filling, one part, centred, 7 by 6; the walls leave no stone to wall
        hex("00 01  03 03 07 06") +
        hex("11 11 11 11 11 11 11  11 02 02 02 02 02 11  11 01 18 18 18 01 11"
            " 11 01 18 1b 18 16 11  11 02 02 02 02 02 11  11 11 11 11 11 11 11") +
        // level regions: teleport down, portal, branch, stairs up
        hex("04  01 01 0a 14 00 00 06 05 01 00 06 00 00 00 00 00 00 00 00 00 00 00 00 00") +
        hex("02 02 02 02 4f 15 4f 15 00 01 02 00 00 00 00 00 05 00 00 00 00 00 00 00") + "water" +
        hex("46 00 4e 14 01 01 05 04 01 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00") +
        hex("01 00 05 14 00 00 06 05 01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00") +
        // registers: objects last first, places as x values then y values, monsters last first
        "\x03!)[" + hex("02  02 04  02 02") + "\x02;T" +
        hex("01  02 02 04 03 1b 01 00") +         // region: throne plus 25 for unfilled
        hex("01  05 03 08") +                     // door
        hex("01  03 00 01 00") +                  // drawbridge: south, closed
        hex("01  00 00 04") +                     // mazewalk east
        hex("01  00 00 06 05  01  01 01 05 04") + // non-diggable, non-passwall
        hex("01  02 03 00  01  04 02 01") +       // ladder down, stair up
        hex("01  02 02 fe 01") +                  // altar: register 1, shrine
        hex("01  03 03") +                        // fountain
        hex("02  04 03 64 12  fe fe 19 ff") +     // traps
        hex("03") +
        hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3d 01 f4 00 00 64 3b 00 ff 01 00 00 00 00 00 "
            "00") +
        hex("04 00 00 00 00 00 00 00 07 00 00 00 00 00 00 00 ff ff 01 ff ff 32 54 02 01 ff 00 00 00 00 00 "
            "00") +
        "Grokboulder" +
        hex("00 00 00 00 00 00 00 00 08 00 00 00 00 00 00 00 ff ff fd f5 f5 64 fe 01 00 00 00 00 00 00 00 "
            "00") +
        "fountain" + hex("05") +
        hex("00 00 00 00 00 00 00 00 ff ff ff ff c0 00 81 ff 03 02 64 28 00 ff 00 00") +
        hex("03 00 00 00 00 00 00 00 ff ff ff ff bf 00 02 00 02 03 64 28 02 01 00 00") + "Box" +
        hex("00 00 00 00 00 00 00 00 ff ff ff ff ff ff 81 ff f5 f5 64 21 01 ff 00 00") +
        hex("00 00 00 00 00 00 00 00 ff ff ff ff ff ff fd ff fe fe 0a fd 00 03 00 00") +
        hex("00 00 00 00 00 00 00 00 0c 00 00 00 f2 00 81 ff 04 02 64 25 00 ff 00 00") +
        hex("02  04 02 00 00 fa 00 00 00  f5 f5 00 00 ff ff ff ff") +
        hex("01  03 02 00 00 00 00 00 00 08 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00") + "Elbereth";
    // With carriage returns before the line feeds (comment, map rows and all) the level is the same.
    for (const char *line_end : {"\n", "\r\n"}) {
        SCOPED_TRACE(line_end);
        std::string text;
        for (char c : source)
            text += c == '\n' ? std::string(line_end) : std::string(1, c);
        // A new folder for each line ending, so the second run cannot pass on the level file left
        // by the first.
        TempDir dir;
        write_file(dir / "fort.des", text);
        // -w turns on the region warnings, so the empty error output also shows that the throne
        // region raises none.
        auto r = mapwright(dir, {"-w", "fort.des"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "Wrote 'fort.lev'.\n");
        EXPECT_EQ(read_file(dir / "fort.lev"), expected);
    }
}

// A town square with a temple and a shop inside it, a room of random shape and two corridors.
TEST(LevCompile, TownRoomLevelBytes) {
    // CORRIDOR counts rooms in source order, subrooms included: 0 is the square, 1 the temple, 2
    // the candle shop and 3 the last room. Adding a room in between changes what the corridors
    // join.
    TempDir dir;
    write_file(dir / "town.des", "LEVEL: \"town\"\n"
                                 "FLAGS: shortsighted\n"
                                 "INIT_MAP: '.', ' ', true, true, unlit, false\n"
                                 "MESSAGE: \"Welcome\"\n"
                                 "RANDOM_OBJECTS: '%', '?'\n"
                                 "RANDOM_MONSTERS: '@'\n"
                                 "ROOM: \"ordinary\", lit, (3,3), (center,center), (11,9)\n"
                                 "NAME: \"square\"\n"
                                 "FOUNTAIN: (5,4)\n"
                                 "SINK: (1,1)\n"
                                 "POOL: (9,7)\n"
                                 "MONSTER: '@', \"watchman\", random, peaceful\n"
                                 "ENGRAVING: random, dust, \"Keep out\"\n"
                                 "SUBROOM: \"temple\", lit, (1,1), (3,3), \"square\"\n"
                                 "ALTAR: (1,1), coaligned, shrine\n"
                                 "DOOR: false, closed, south, 1\n"
                                 "SUBROOM: \"candle shop\", random, (6,1), (3,2), \"square\", false\n"
                                 "CHANCE: 90\n"
                                 "OBJECT: '(', \"wax candle\", (0,0)\n"
                                 "DOOR: random, random, random, random\n"
                                 "ROOM: random, random, random, random, random\n"
                                 "STAIR: random, up\n"
                                 "TRAP: \"rust\", (0,1)\n"
                                 "GOLD: 17, (1,0)\n"
                                 "CORRIDOR: (0, north, random), (1, west, 0)\n"
                                 "CORRIDOR: (2, east, 3), 5\n");
    auto r = mapwright(dir, {"town.des"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Room types are the values of get_room_type: the temple's 0a is 10 and the candle shop's 18
    // is 24. Door walls are single bits, north 01, south 02, east 04 and west 08, so the temple's
    // door 02 01 00 04 means south, position 1, not secret, closed. A subroom has ff ff where a
    // room has its alignments. The 00 00 before a parent's length is an absent name. In the last
    // room ff stands for random, while the chance stays 00 and the filled byte is 01 because the
    // statement leaves it out.
    const std::string expected =
        hex("00 00 03 04 00 00 00 00 7f 61 1b 21 01  01 00 18 00 01 01 00 00  08 00 00 00") + "\x07" +
        "Welcome" + hex("00") + "\x02?%" + "\x01@" + hex("04") +
        // the square: named, centred, lit; fountain, sink, pool, a watchman and an engraving
        hex("06 00") + "square" + hex("00 00  03 03 0b 09 03 03 00 00 01 01") +
        hex("00 00 00  01 05 04  01 01 01  01 09 07  00") +
        hex("01  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1a 01 f4 f5 f5 64 40 00 01 ff 00 00 00 00 "
            "00 00") +
        hex("00 00") + hex("01  f5 f5 00 00 00 00 00 00 08 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00") +
        "Keep out" +
        // the temple: a subroom of the square with an altar and a door
        hex("00 00 06 00") + "square" + hex("01 01 03 03 ff ff 0a 00 01 01") +
        hex("01  02 01 00 04  00  01  01 01 03 01  00 00 00 00 00 00 00 00") +
        // the candle shop: chance 90, random light, not filled, a random door and a candle
        hex("00 00 06 00") + "square" + hex("06 01 03 02 ff ff 18 5a ff 00") +
        hex("01  ff ff ff ff  00 00 00 00 00 00 00") +
        hex("01  00 00 00 00 00 00 00 00 ff ff ff ff ca 00 81 ff 00 00 64 28 00 ff 00 00") + hex("00 00") +
        // a room of random kind, place and size with stairs, a trap and gold
        hex("00 00 00 00  ff ff ff ff ff ff ff 00 ff 01") +
        hex("00  01 f5 f5 01  00 00 00 00  01 00 01 64 09  00 00  01 01 00 00 00 11 00 00 00  00") +
        // corridors: room to room, and room to a wall number
        hex("02  00 01 ff 01 08 00  02 04 03 ff 05 00");
    EXPECT_EQ(read_file(dir / "town.lev"), expected);
}

// A cave filler over INIT_MAP: map-less parts write no rows, walling changes the chamber's cells
// and the checks after it see the walls; places outside the map are fine with INIT_MAP.
TEST(LevCompile, GrottoInitMapLevelBytes) {
    // The part with a map stands between two NOMAP parts, so a map block carried from one part
    // into the next would change the bytes of the third.
    TempDir dir;
    write_file(dir / "grotto.des", "# A flooded grotto: a cave filler with a walled pool chamber\n"
                                   "MAZE: \"grotto\", random\n"
                                   "INIT_MAP: '.', ' ', true, true, random, true\n"
                                   "MESSAGE: \"Damp air.\"\n"
                                   "MESSAGE: \"Drip.\"\n"
                                   "NOMAP\n"
                                   "RANDOM_MONSTERS: 'S', 'x'\n"
                                   "MONSTER: monster[0], random, random\n"
                                   "MONSTER: 'x', \"grid bug\", (40,10), awake\n"
                                   "OBJECT: '*', random, random\n"
                                   "TRAP: random, random\n"
                                   "GEOMETRY: left, bottom\n"
                                   "MAP\n"
                                   " ... \n"
                                   " .{. \n"
                                   " ... \n"
                                   "ENDMAP\n"
                                   "WALLIFY\n"
                                   "FOUNTAIN: (2,1)\n"
                                   "DRAWBRIDGE: (0,1), north, open\n"
                                   "MONSTER: 'F', \"lichen\", (0,0)\n"
                                   "OBJECT: '*', \"rock\", (9,9)\n"
                                   "NOMAP\n"
                                   "GOLD: 5, (60,15)\n");
    auto r = mapwright(dir, {"-w", "grotto.des"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "grotto.des: line 21 : WARNING : Monster placed in wall at (00,00)?!\n");
    // Cell (0,0) becomes 01, a vertical wall, because its room neighbour is in the same row; (0,1)
    // becomes 02 because the row above is searched first and (1,0) is room. The message length 0f
    // is 15: 9 characters, a line feed and 5 more. "\x0f" must stay apart from "Damp air.", or the
    // D and the a would be read as further hex digits. Zero bytes go through hex(), since a plain
    // literal would end at the first one when appended.
    const std::string expected =
        hex(header_maze_plain) + hex("01 00 18 00 01 01 ff 01  00 00 00 00") + "\x0f" + "Damp air.\nDrip." +
        hex("00  ff 03") +
        // part 0: no map, monster registers, a random trap, two monsters and an object
        hex("01 01 01 01  00 00 00") + "\x02xS" + hex("00 00 00 00 00 00 00 00 00 00") +
        hex("01  f5 f5 64 ff") + hex("02") +
        hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ff ff f4 f5 f5 64 ff 00 ff ff 00 00 00 00 00 "
            "00") +
        hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 73 00 f4 28 0a 64 78 00 ff 00 00 00 00 00 00 "
            "00") +
        hex("01  00 00 00 00 00 00 00 00 ff ff ff ff ff ff 81 ff f5 f5 64 2a 00 ff 00 00") + hex("00 00") +
        // part 1: the chamber after walling; the drawbridge finds the new wall north of it
        hex("01 05 05 03  01 18 18 18 01  02 18 1b 18 02  02 18 18 18 02") + hex("00 00 00 00  00 00") +
        hex("01  00 01 00 01") + hex("00 00 00 00 00 00") + hex("01  02 01") + hex("00") +
        hex("01  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 9d 00 f4 00 00 64 46 00 ff ff 00 00 00 00 "
            "00 00") +
        hex("01  00 00 00 00 00 00 00 00 ff ff ff ff af 01 81 ff 09 09 64 2a 00 ff 00 00") + hex("00 00") +
        // part 2: no map, gold far outside any map block
        hex("01 01 01 01  00 00 00 00") + hex("00 00 00 00 00 00 00 00 00 00 00 00 00") +
        hex("01  3c 0f 00 00 05 00 00 00  00");
    EXPECT_EQ(read_file(dir / "grotto.lev"), expected);
}

// Both files go through one run, so the INIT_MAP of the first must not reach the second. A part
// without a map has size 1 by 1. Without INIT_MAP that one cell is written as 00 after the size;
// with it the lists follow at once.
TEST(LevCompile, InitMapPartWithoutMapWritesNoRows) {
    TempDir dir;
    write_file(dir / "a.des", "MAZE: \"im\", ' '\n"
                              "INIT_MAP: '.', ' ', true, true, lit, random\n"
                              "NOMAP\n");
    write_file(dir / "b.des", "MAZE: \"nm\", ' '\nNOMAP\n");
    auto r = mapwright(dir, {"a.des", "b.des"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "im.lev"), hex(header_maze_plain) +
                                             hex("01 00 18 00 01 01 01 ff  00 00 00 00") + hex(no_messages) +
                                             hex("00 01  01 01 01 01") + hex(empty_part_lists));
    EXPECT_EQ(read_file(dir / "nm.lev"), hex(header_maze_plain) +
                                             hex("00 00 00 00 00 00 00 00  00 00 00 00") + hex(no_messages) +
                                             hex("00 01  01 01 01 01 00") + hex(empty_part_lists));
}

TEST(LevCompile, MapReadingAndWalling) {
    TempDir dir;
    // Short rows are padded with stone, digits are dropped, and walling works row by row.
    write_file(dir / "w.des", "MAZE: \"w\", ' '\n"
                              "GEOMETRY: center, center\n"
                              "MAP\n"
                              "...1\n"
                              "\n"
                              "1234\n"
                              "ENDMAP\n"
                              "WALLIFY\n");
    auto r = mapwright(dir, {"w.des"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string bytes = read_file(dir / "w.lev");
    ASSERT_GE(bytes.size(), 30u);
    // Offset 31 is the width: before it come 13 header bytes, 8 for INIT_MAP, 4 of flags, 2
    // message lengths, the filling, the part count and 2 alignments. "1234" is all digits, so the
    // map is one row of room above two empty rows. Row 1 touches the room and becomes 02; row 2
    // touches nothing but the new walls and stays stone.
    EXPECT_EQ(bytes.substr(31, 2 + 9), hex("03 03  18 18 18  02 02 02  00 00 00"));

    write_file(dir / "v.des", "MAZE: \"v\", ' '\n"
                              "GEOMETRY: center, center\n"
                              "MAP\n"
                              "... \n"
                              "    \n"
                              "ENDMAP\n"
                              "WALLIFY\n");
    r = mapwright(dir, {"v.des"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The blank at (3,0) has room beside it and becomes a vertical wall, 01. Below it, (3,1) has
    // the same room cell diagonally above and becomes 02.
    EXPECT_EQ(read_file(dir / "v.lev").substr(31, 2 + 8), hex("04 02  18 18 18 01  02 02 02 02"));
}

// One description and what a run on it must show. err is the complete error output, not an
// extract. written names the .lev files left in the folder, in sorted order; an empty list demands
// that no level was made.
struct report_case {
    const char *name;
    std::string source;
    const char *err;
    int status;
    std::vector<const char *> written;
};

// A 3 by 3 block with one room cell at (1,1) inside walls, so coordinates 0 to 2 are in range and
// (0,0) is a wall.
const char *const small_map = "GEOMETRY: center, center\nMAP\n---\n|.|\n---\nENDMAP\n";

std::string repeated(const std::string &line, int times) {
    std::string text;
    for (int i = 0; i < times; i++)
        text += line;
    return text;
}

// Errors set status 1 and withhold the level; warnings do neither. Checking goes on after most
// errors, so one run can give several reports and then a total. A missing parent and a syntax
// error end without that total, and m.lev, complete before its syntax error, is still written.
TEST(LevCompile, ErrorsAndWarnings) {
    // The MAZE line and the six lines of small_map come first; a change to either shifts the line
    // numbers in many reports below.
    const std::string maze = std::string("MAZE: \"t\", ' '\n") + small_map; // statements from line 8
    const report_case cases[] = {
        {"eight-character name", "MAZE: \"abcdefgh\", ' '\nNOMAP\n", "", 0, {"abcdefgh.lev"}},
        {"long name",
         "MAZE: \"abcdefghi\", ' '\nNOMAP\n",
         "t.des: line 1 : Level names limited to 8 characters.\n"
         "t.des : 1 errors detected. No output created!\n",
         1,
         {}},
        {"dot in name",
         "LEVEL: \"a.b\"\n",
         "t.des: line 1 : Invalid dot ('.') in level name.\nt.des : 1 errors detected. No output created!\n",
         1,
         {}},
        {"bad fill is a warning",
         "MAZE: \"f\", 'x'\nNOMAP\n",
         "t.des: line 1 : WARNING : Invalid fill character in MAZE declaration\n",
         0,
         {"f.lev"}},
        {"placed in wall",
         (maze + "OBJECT: random, random, (0,0)\nGOLD: 5, (1,1)\n"),
         "t.des: line 8 : WARNING : Object placed in wall at (00,00)?!\n",
         0,
         {"t.lev"}},
        {"out of map range and unknown trap",
         (maze + "TRAP: \"nosuch\",\n (3,0)\n"),
         "t.des: line 8 : Unknown trap type!\nt.des: line 8 : Coordinates out of map range!\n"
         "t.des : 2 errors detected. No output created!\n",
         1,
         {}},
        {"register overflow and door mismatch",
         (maze + "DOOR: open, place[10]\nDOOR: open, (1,1)\n"),
         "t.des: line 8 : Register Index overflow!\nt.des: line 9 : Door decl doesn't match the map\n"
         "t.des : 2 errors detected. No output created!\n",
         1,
         {}},
        {"drawbridge checks",
         (maze + "DRAWBRIDGE: (1,1), east, random\n"),
         "t.des: line 8 : A drawbridge can only be open or closed!\n"
         "t.des : 1 errors detected. No output created!\n",
         1,
         {}},
        {"coordinates at the ends of the number range",
         (maze + "DRAWBRIDGE: (2147483647,0), east, open\nREGION: (-5,0,2147483647,1), lit, \"vault\"\n"),
         "t.des: line 8 : Coordinates out of map range!\nt.des: line 9 : Region out of map range!\n"
         "t.des: line 9 : Vaults must be exactly 2x2!\nt.des : 3 errors detected. No output created!\n",
         1,
         {}},
        {"drawbridge needs a wall",
         (maze + "DRAWBRIDGE: (1,0), south, open\n"),
         "t.des: line 8 : Wall needed for drawbridge (01, 00)\nt.des : 1 errors detected. No output "
         "created!\n",
         1,
         {}},
        {"region checks",
         (maze + "REGION: (1,1,0,1), lit, \"vault\"\nREGION: (0,0,0,0), lit, \"zoo\", filled, true\n"),
         "t.des: line 8 : Region start > end!\nt.des: line 8 : Vaults must be exactly 2x2!\n"
         "t.des: line 9 : Rock in irregular room (00,00)?!\nt.des : 3 errors detected. No output created!\n",
         1,
         {}},
        {"unknown room type and names",
         (maze + "MONSTER: 'G', \"nosuch\", (1,1)\n"
                 "OBJECT: '[', \"corpse\", (1,1)\n"
                 "REGION: (1,1,1,1), lit, \"nosuch\"\n"),
         "t.des: line 8 : WARNING : Invalid monster name!  Making random monster.\n"
         "t.des: line 9 : WARNING : Illegal object name!  Making random object.\n"
         "t.des: line 10 : WARNING : Unknown room type!  Making ordinary room...\n",
         0,
         {"t.lev"}},
        // A CHANCE that fails a check sets nothing: the next one reports only its own errors.
        {"chance rules",
         "LEVEL: \"c\"\nROOM: \"ordinary\", lit, (1,1), (left,top), (2,2)\nCHANCE: 50\nCHANCE: 60\n"
         "ROOM: \"zoo\", lit, (6,1), (left,top), (2,2)\nCHANCE: 100\nCHANCE: 20\nCHANCE: 30\n",
         "t.des: line 3 : Only typed rooms can have a chance!\n"
         "t.des: line 4 : Only typed rooms can have a chance!\n"
         "t.des: line 5 : Room position should be between 1 & 5!\n"
         "t.des: line 6 : The chance is supposed to be percentile.\n"
         "t.des: line 8 : This room already assigned a chance!\n"
         "t.des : 5 errors detected. No output created!\n",
         1,
         {}},
        {"percent of 100 is fine", maze + "MONSTER[100%]: 'G', random, (1,1)\n", "", 0, {"t.lev"}},
        {"room checks",
         "LEVEL: \"r\"\nROOM: \"ordinary\", lit, (1,1), (left,top), (2,2)\nNAME: \"a\"\nNAME: \"b\"\n"
         "DOOR: false, open, random, 2\nCORRIDOR: (0, north, 0), (1, south, 0)\n",
         "t.des: line 4 : This room already has a name!\n"
         "t.des: line 5 : If the door wall is random, so must be its pos!\n"
         "t.des: line 6 : Wrong room number!\nt.des : 3 errors detected. No output created!\n",
         1,
         {}},
        {"missing parent",
         "LEVEL: \"s\"\nSUBROOM: \"ordinary\", lit, (1,1), (2,2), \"nobody\"\n",
         "t.des: line 2 : Subroom error : parent room 'nobody' not found!\n",
         1,
         {}},
        {"statement over several lines",
         "MAZE: \"m\", ' '\nNOMAP\nOBJECT\n:\n'?',\n\"nosuch\",\n(1,1)\n",
         "t.des: line 4 : WARNING : Illegal object name!  Making random object.\n",
         0,
         {"m.lev"}},
        {"syntax error names the current line",
         "MAZE: \"m\", ' '\nNOMAP\n\n\nbogus\n",
         "t.des: line 5 : syntax error\n",
         1,
         {"m.lev"}},
        {"part registers",
         maze + "RANDOM_OBJECTS: 'x'\nRANDOM_PLACES: (1,1)\nRANDOM_PLACES: (1,1)\n",
         "t.des: line 8 : Unknown char class!\nt.des: line 10 : Location registers already initialized!\n"
         "t.des : 2 errors detected. No output created!\n",
         1,
         {}},
        {"register lists checked",
         "LEVEL: \"r\"\nRANDOM_OBJECTS: 'I'\nRANDOM_OBJECTS: '['\nRANDOM_MONSTERS: 'I'\n",
         "t.des: line 2 : Unknown char class!\nt.des: line 3 : Object registers already initialized!\n"
         "t.des: line 4 : Unknown monster class!\nt.des : 3 errors detected. No output created!\n",
         1,
         {}},
        {"long message",
         (std::string("LEVEL: \"l\"\nMESSAGE: \"") + std::string(254, 'a') + "\"\nMESSAGE: \"b\"\n"),
         "t.des: line 3 : Message string too long (>256 characters)\nt.des : 1 errors detected. No output "
         "created!\n",
         1,
         {}},
        {"map block over the buffer",
         "MAZE: \"b\", ' '\nGEOMETRY: center, center\nMAP\n." + std::string(4100, '1') + "\nENDMAP\n",
         "t.des: line 2 : Map block too long! (max 4095 characters)\nt.des : 1 errors detected. No output "
         "created!\n",
         1,
         {}},
        {"lists at their limits",
         "MAZE: \"f\", ' '\nNOMAP\n" + repeated("MONSTER: 'a', random, (1,1)\n", 127) +
             repeated("NON_PASSWALL: (0,0,1,1)\n", 31),
         "",
         0,
         {"f.lev"}},
        {"lists over their limits",
         "MAZE: \"f\", ' '\nNOMAP\n" + repeated("MONSTER: 'a', random, (1,1)\n", 128) +
             repeated("NON_PASSWALL: (0,0,1,1)\n", 32),
         "t.des: line 130 : Too many monsters in room or mazepart!\n"
         "t.des: line 162 : Too many passwalls in mazepart!\nt.des : 2 errors detected. No output created!\n",
         1,
         {}},
        {"register lists over ten",
         "MAZE: \"f\", ' '\nNOMAP\nRANDOM_PLACES: " + repeated("(1,1), ", 10) +
             "(1,1)\nRANDOM_MONSTERS: " + repeated("'a', ", 10) + "'a'\n",
         "t.des: line 3 : Location list too long!\nt.des: line 4 : Monster list too long!\n"
         "t.des : 2 errors detected. No output created!\n",
         1,
         {}},
        {"thirteen map parts",
         "MAZE: \"f\", ' '\n" + repeated("NOMAP\n", 13),
         "t.des: line 1 : Too many map parts in maze level! (max 12)\nt.des : 1 errors detected. No output "
         "created!\n",
         1,
         {}},
        {"map too large",
         (std::string("MAZE: \"b\", ' '\nGEOMETRY: center, center\nMAP\n") + std::string(77, '.') +
          "\nENDMAP\n"),
         "t.des: line 2 : Map too large! (max 76 x 21)\nt.des : 1 errors detected. No output created!\n",
         1,
         {}},
        {"largest map",
         "MAZE: \"b\", ' '\nGEOMETRY: center, center\nMAP\n" + repeated(std::string(76, '.') + "\n", 21) +
             "ENDMAP\n",
         "",
         0,
         {"b.lev"}},
        {"map of 22 rows",
         "MAZE: \"b\", ' '\nGEOMETRY: center, center\nMAP\n" + repeated(".\n", 22) + "ENDMAP\n",
         "t.des: line 2 : Map too large! (max 76 x 21)\nt.des : 1 errors detected. No output created!\n",
         1,
         {}},
    };
    for (const report_case &c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that a level file from one is not counted for another.
        TempDir dir;
        write_file(dir / "t.des", c.source);
        auto r = mapwright(dir, {"t.des"});
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        std::vector<std::string> files;
        for (const auto &entry : fs::directory_iterator(dir.path()))
            if (entry.path().extension() == ".lev")
                files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, std::vector<std::string>(c.written.begin(), c.written.end()));
    }
}

// The '|' at (1,1) is the rock inside the region, and the cells around the region are room where
// rock is wanted. Several edge cells fail that test, yet the warning comes once for the whole
// region. The warnings leave the status at 0.
TEST(LevCompile, RegionWarningsOnlyWithW) {
    TempDir dir;
    write_file(dir / "g.des",
               "MAZE: \"g\", ' '\nGEOMETRY: center, center\nMAP\n.....\n.|...\n.....\n.....\nENDMAP\n"
               "REGION: (1,1,2,2), lit, \"ordinary\"\n");
    auto plain = mapwright(dir, {"g.des"});
    EXPECT_EQ(plain.err, "");
    auto warned = mapwright(dir, {"-w", "g.des"});
    EXPECT_EQ(warned.err, "g.des: line 9 : WARNING : Rock in room (01,01,02,02)?!\n"
                          "g.des: line 9 : WARNING : NonRock edge in room (01,01,02,02)?!\n");
    EXPECT_EQ(warned.status, 0);
}

TEST(LevCompile, LevelsOfOneFile) {
    TempDir dir;
    const char *ok = "MAZE: \"%s\", ' '\nNOMAP\n";
    // Fills the level name into the %s of ok. Each level made this way is two lines long, and the
    // line numbers expected below rest on that.
    auto level = [&](const char *name) {
        char buf[64];
        snprintf(buf, sizeof buf, ok, name);
        return std::string(buf);
    };
    // An error in the first level withholds every later level of the file.
    write_file(dir / "e.des", "MAZE: \"one.x\", ' '\nNOMAP\n" + level("two"));
    auto r = mapwright(dir, {"e.des"});
    EXPECT_EQ(r.status, 1);
    // The total is printed once for each level, and the second still says 1: the error count runs
    // on through the file, so "two" is withheld without an error of its own.
    EXPECT_EQ(r.err, "e.des: line 1 : Invalid dot ('.') in level name.\n"
                     "e.des : 1 errors detected. No output created!\n"
                     "e.des : 1 errors detected. No output created!\n");
    EXPECT_FALSE(fs::exists(dir / "two.lev"));

    // A syntax error in the third level leaves the first two written.
    write_file(dir / "s.des", level("l1") + level("l2") + "MAZE: \"l3\" ' '\nNOMAP\n");
    r = mapwright(dir, {"s.des"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Wrote 'l1.lev'.\nWrote 'l2.lev'.\n");
    EXPECT_EQ(r.err, "s.des: line 5 : syntax error\n");

    // The 26th error ends the program, before the next file.
    std::string many = "MAZE: \"x\", ' '\nNOMAP\n";
    for (int i = 0; i < 30; i++)
        many += "DOOR: open, place[10]\n";
    write_file(dir / "many.des", many);
    write_file(dir / "after.des", level("after"));
    r = mapwright(dir, {"many.des", "after.des"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("many.des: line 28 : Register Index overflow!\nToo many errors, good bye!\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("errors detected"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "after.lev"));
}

TEST(LevCompile, CommandLine) {
    TempDir dir;
    // The prefix is joined to the level name as plain text, so the folder must exist beforehand
    // and the slash belongs to the prefix. Further down, "out/p" gives out/px.lev.
    fs::create_directory(dir / "out");
    write_file(dir / "a.des", "MAZE: \"x\", ' '\nNOMAP\n");
    auto r = mapwright(dir, {"-o", "out/", "a.des"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote 'out/x.lev'.\n");
    struct stat st {};
    ASSERT_EQ(stat((dir / "out/x.lev").c_str(), &st), 0);
    // The mask leaves the nine permission bits: read and write for owner and group, nothing for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    // With two arguments "-o" is a file name like any other.
    r = mapwright(dir, {"-o", "a.des"});
    // An input that can't be opened sets status 1 but does not end the run: a.des is still
    // compiled after it.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Can't open \"-o\" for input.\n-o: No such file or directory\n");
    EXPECT_EQ(r.out, "Wrote 'x.lev'.\n");

    // A trailing blank of the prefix is dropped; standard input without arguments.
    r = mapwright(dir, {"-o", "out/p ", "a.des"});
    EXPECT_EQ(r.out, "Wrote 'out/px.lev'.\n");
    // A level that cannot be written ends the program; a folder is skipped like a missing file.
    r = mapwright(dir, {"-o", "missing/", "a.des", "a.des"});
    EXPECT_EQ(r.status, 1);
    // a.des is given twice but reported once, because the run ends at the first failed write.
    EXPECT_EQ(r.err, "a.des: line 1 : Can't write output file!!\n");
    EXPECT_EQ(r.out, "");
    r = mapwright(dir, {"out", "a.des"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Can't open \"out\" for input.\nout: Is a directory\n");
    EXPECT_EQ(r.out, "Wrote 'x.lev'.\n");

    // Input that opens but cannot be read ends the program at once, with status 2.
    if (FILE *probe = fopen("/proc/self/mem", "r")) {
        // The probe only finds out whether this system has such a file. It opens, but a read from
        // its start fails because nothing is mapped at address 0.
        fclose(probe);
        r = mapwright(dir, {"a.des", "/proc/self/mem", "a.des"});
        // Status 2 sets a failed read apart from the 1 used for bad descriptions. The second a.des
        // is not reached, hence the single "Wrote" line.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "Wrote 'x.lev'.\n");
        EXPECT_EQ(r.err, "mapwright: cannot read \"/proc/self/mem\"\n");
    }

    r = mapwright(dir, {}, "MAZE: \"in\", ' '\nNOMAP\nbad");
    EXPECT_EQ(r.out, "Wrote 'in.lev'.\n");
    EXPECT_EQ(r.err, "(stdin): line 3 : syntax error\n");
    EXPECT_EQ(r.status, 1);
}

// A level file is replaced whole: it keeps its mode, and a write that fails part-way (here the
// file size limit) leaves the old file and no temporary one.
TEST(LevCompile, LevelFilesAreReplacedWhole) {
    TempDir dir;
    std::string big = "MAZE: \"big\", ' '\nNOMAP\n";
    for (int i = 0; i < 40; i++)
        big += "ENGRAVING: (" + std::to_string(i % 10) + "," + std::to_string(i / 10) + "), burn, \"" +
               std::string(60, 'x') + "\"\n";
    write_file(dir / "big.des", big);
    write_file(dir / "big.lev", "old");
    // 0604 differs from the 0660 of a new level file, so finding it again after the second run
    // shows that the mode came from the old file.
    ASSERT_EQ(chmod((dir / "big.lev").c_str(), 0604), 0);
    // An ignored XFSZ stays ignored across exec, so a write past the limit returns an error;
    // without the trap the signal would kill the program before it could report or tidy up. ulimit
    // -f 1 allows one block, 512 or 1024 bytes depending on the shell. The program path arrives as
    // $0 and "big.des" in $@, so neither has to be quoted into the script.
    testsupport::RunResult r =
        testsupport::run({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"",
                          testsupport::build_program("mapwright").string(), "big.des"},
                         {}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "big.des: line 42 : Can't write output file!!\n");
    EXPECT_EQ(read_file(dir / "big.lev"), "old");
    // Lists every name and not just .lev files, so a leftover temporary file would show whatever
    // it is called.
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.des", "big.lev"}));

    r = mapwright(dir, {"big.des"});
    ASSERT_EQ(r.status, 0) << r.err;
    // More than 1024 bytes proves that the first run really had to cross the limit.
    EXPECT_GT(read_file(dir / "big.lev").size(), 1024u);
    struct stat st {};
    ASSERT_EQ(stat((dir / "big.lev").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
}

// A file that fails half-way must leave nothing behind for the next file: not its map block,
// map mode, messages, parts, rooms or line counters.
TEST(LevCompile, EveryFileStartsClean) {
    TempDir dir;
    const std::string good = "MAZE: \"g\", ' '\nGEOMETRY: center, center\nMAP\n..\nENDMAP\n";
    write_file(dir / "good.des", good);
    // The level made from good.des alone is the reference for the runs below. It is removed again
    // so that they must write it themselves.
    ASSERT_EQ(mapwright(dir, {"good.des"}).status, 0);
    const std::string alone = read_file(dir / "g.lev");
    fs::remove(dir / "g.lev");

    // The third text breaks off after NAME with a room still open. The fourth completes level "b"
    // and then has an unknown trap in level "c", so state from two levels could be left behind.
    const char *broken[] = {
        "MAZE: \"b\", ' '\nGEOMETRY: center, center\nMAP\n---\n",            // ends inside a map block
        "MAZE: \"b\", ' '\nMESSAGE: \"stale\"\nNOMAP\nOBJECT: 'x', random,", // message, part, open statement
        "LEVEL: \"b\"\nMESSAGE: \"stale\"\nROOM: \"ordinary\", lit, (1,1), (left,top), (2,2)\nNAME\n",
        "MAZE: \"b\", ' '\nNOMAP\nMAZE: \"c\", ' '\nMESSAGE: \"stale\"\nNOMAP\nGEOMETRY: center, center\n"
        "MAP\n..\nENDMAP\nTRAP: \"x\", (0,0)\n",
    };
    for (const char *b : broken) {
        SCOPED_TRACE(b);
        write_file(dir / "bad.des", b);
        // Both files share one process, so state such as lc would carry over unless it is reset
        // between them. The status 1 comes from bad.des.
        auto r = mapwright(dir, {"bad.des", "good.des"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(dir / "g.lev"), alone);
        // An error count carried over would print a total under the name of good.des and withhold
        // its level.
        EXPECT_EQ(r.err.find("good.des"), std::string::npos) << r.err;
        // Without this, the next turn could pass on the level file from this one.
        fs::remove(dir / "g.lev");
    }
    // Line numbers start again at 1 in the next file.
    write_file(dir / "bad.des", "\n\n\nLEVEL: \"q\"\n");
    write_file(dir / "late.des", "MAZE: \"h\", ' '\nNOMAP\nDOOR: open, place[10]\n");
    auto r = mapwright(dir, {"bad.des", "late.des"});
    EXPECT_EQ(r.err, "late.des: line 3 : Register Index overflow!\n"
                     "late.des : 1 errors detected. No output created!\n");
}

} // namespace
