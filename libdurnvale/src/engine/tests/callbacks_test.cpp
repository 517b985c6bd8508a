// Ordinary play reaches every slot of the callback table with more than one of its values, and
// every status field changes: a few scripted games, their traces read back slot by slot.
#include "catalogue.h"
#include "engine_support.h"
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using enginetest::Sandbox;

namespace {

using Values = std::map<std::string, std::set<std::string>>;

std::string character(const std::string &seed, const std::string &role, const std::string &race,
                      const std::string &gender, const std::string &align, const std::string &name) {
    return "option seed " + seed + "\noption role " + role + "\noption race " + race + "\noption gender " +
           gender + "\noption align " + align + "\noption name " + name + "\n";
}

std::string repeated(const std::string &line, int times) {
    std::string out;
    for (int i = 0; i < times; i++)
        out += line + "\n";
    return out;
}

// The status line's "Key:value" fields; "a/b" values are two fields (St:18/90, Wt:524/500).
void read_status(const std::string &line, Values &v) {
    static const std::regex field("([A-Za-z$]+):(-?[0-9*]+)(/(-?[0-9*]+))?");
    static const std::map<std::string, std::string> second = {
        {"St", "St extra"}, {"Wt", "Wt cap"}, {"Xp", "Xp points"}};
    std::string conditions;
    size_t mon = line.find(" Mon:");
    std::string fields = line.substr(0, mon), rest = mon == std::string::npos ? "" : line.substr(mon + 5);
    for (std::sregex_iterator it(fields.begin(), fields.end(), field), end; it != end; ++it) {
        const std::smatch &m = *it;
        v[m[1]].insert(m[2]);
        if (second.count(m[1]))
            v[second.at(m[1])].insert(m[3].matched ? m[4].str() : "0");
    }
    std::istringstream words(rest);
    std::string word;
    words >> word; // the monster numbers
    v["Mon"].insert(word);
    while (words >> word)
        conditions += " " + word;
    v["conditions"].insert(conditions);
    std::istringstream each(conditions);
    while (each >> word)
        v["condition"].insert(word);
}

// What each callback was called with, out of one trace.
void read_trace(const std::string &trace, Values &v) {
    struct Pattern {
        const char *slot;
        std::regex re;
    };
    static const Pattern patterns[] = {
        {"pause", std::regex("^pause (\\d+)")},
        {"request_command debug", std::regex("^request_command debug=(\\d)")},
        {"request_command completed", std::regex("^request_command .* completed=(\\d)")},
        {"request_command interrupted", std::regex("^request_command .* interrupted=(\\d)")},
        {"menu", std::regex("^menu \".*\" how=(\\d)")},
        {"menu title", std::regex("^menu \"(.*)\" how=")},
        {"objects", std::regex("^objects \".*\" how=(\\d)")},
        {"list_items", std::regex("^list_items (\\w+)")},
        {"screen", std::regex("^screen @(\\d+,\\d+)")},
        {"raw_print", std::regex("^raw_print (.*)")},
        {"query_key flags", std::regex("^query_key .* flags=(\\d)")},
        {"query_key count", std::regex("^query_key .* count=(\\d)")},
        {"getpos", std::regex("^getpos .* -> (\\w+)")},
        {"getpos force", std::regex("^getpos .* force=(\\d)")},
        {"getdir", std::regex("^getdir .* -> (\\S+)")},
        {"getdir restricted", std::regex("^getdir .* restricted=(\\d)")},
        {"yn", std::regex("^yn .* \\[(\\w*)\\]")},
        {"getlin", std::regex("^getlin \"(.*)\"")},
        {"format", std::regex("^format .* param=(-?\\d+)")},
        {"delay", std::regex("^(delay)$")},
        {"load_progress", std::regex("^load_progress (\\d+)")},
        {"level_changed", std::regex("^level_changed (\\d+)")},
        {"outrip", std::regex("^outrip tombstone=(\\d) .* end_how=(\\d)")},
        {"message", std::regex("^message T\\d+ c(\\d+) ")},
    };
    std::istringstream in(trace);
    std::string line, last_request;
    std::map<std::string, std::set<std::string>> channels_per_turn;
    std::string buffer; // the text of a display_buffer call, line by line
    bool in_buffer = false;
    while (std::getline(in, line)) {
        if (in_buffer && line.rfind("  ", 0) == 0) {
            buffer += line + "\n";
            continue;
        }
        if (in_buffer)
            v["display_buffer"].insert(buffer);
        in_buffer = line.rfind("display_buffer", 0) == 0;
        if (in_buffer)
            v["display_buffer trymove"].insert(line);
        buffer.clear();
        if (line.rfind("status ", 0) == 0)
            read_status(line, v);
        std::smatch m;
        for (const Pattern &p : patterns)
            if (std::regex_search(line, m, p.re))
                v[p.slot].insert(m.size() > 2 && m[2].matched ? m[1].str() + "," + m[2].str() : m[1].str());
        if (line.rfind("request_command", 0) == 0)
            last_request = line + std::to_string(channels_per_turn.size());
        if (std::regex_search(line, m, std::regex("^message (T\\d+) c(\\d+) ")))
            channels_per_turn[last_request + m[1].str()].insert(m[2]);
        if (line.rfind("message ", 0) == 0 && line.size() > 100)
            v["long message"].insert(line);
    }
    for (const auto &[turn, channels] : channels_per_turn)
        if (channels.size() > 1)
            v["several channels in one turn"].insert(turn);
}

std::filesystem::path shipped_levels() {
    return testsupport::build_program("..") / "share" / "velmoor";
}

std::string yard_level() {
    return testsupport::read_file(std::filesystem::path(ENGINE_TEST_LEVELS) / "yard.lev");
}

// A Hedge Witch in the yard: the pet, the trap, the pile, the fountain, and every kind of question.
std::string witch_script() {
    return character("witch", "Hedge Mage", "human", "female", "neutral", "Wren") +
           "cmd chat dir=e\nmenu 1\ncmd chat dir=e\nmenu 2\n" // by letter
           "cmd move dir=se\ncmd search count=40\n"           // the magic trap blinds
           "cmd move dir=ne\ncmd move dir=e\ncmd move dir=e\n"
           "cmd pickup\nobjects 8:-1 6:1 5:-1\n" // one suit of the two
           "cmd pickup\nyn y\n"                  // the second is heavy
           "cmd multidrop\nmenu 36 91\nobjects 0:10 12:1\n"
           "cmd drop\nkey b 1\n"    // one apple of three
           "cmd eat\nkey ,\nyn y\n" // from the floor
           "cmd wield\nkey -\n"     // bare hands
           "cmd wield\nkey ?\nobjects 1:-1\n"
           "cmd pray\nmenu 3\n"
           "cmd move dir=sw\ncmd move dir=sw\n" +
           repeated("cmd drink", 6) +
           "cmd look\npos 2 1\ncmd travel\npos\ncmd engrave\nline Elbereth\ncmd quit\nyn n\n"
           "cmd attributes\ncmd inventory\ncmd wear item=c\ncmd takeoff item=c\ncmd history\n"
           "cmd adjust\nkey b\nkey z\ncmd whatis\nkey {\n";
}

// A strong dwarf in debug mode: a map pause, a stun, a full belly, every level's drawing mode and
// message, and at last a death by kicking walls.
std::string strongman_script() {
    return character("strong", "Sellsword", "dwarf", "male", "lawful", "Brand") + "option mode debug\n" +
           "cmd wizmap\ncmd wizport\npos 3 2\ncmd move\ndir nw\n" + repeated("cmd kick dir=w", 4) +
           "cmd eat item=c\n" +
           "cmd wizlevel\nline 2\ncmd wizlevel\nline 3\ncmd wizlevel\nline 4\ncmd wizlevel\nline 5\n"
           "cmd history\ncmd overview\ncmd wizlevel\nline 1\n" +
           repeated("cmd kick dir=w", 30);
}

// A gnome on a generated level that leaves at once through the way in.
std::string escape_script() {
    return character("hungry", "Tinker", "gnome", "female", "chaotic", "Pim") + "option pet false\n" +
           "cmd open\ndir n\ncmd close\ndir self\ncmd move dir=up\nyn y\n";
}

// A thousand turns of searching on a warding word: hunger comes, a meal sends it away.
std::string sitter_script() {
    return character("patient", "Sellsword", "human", "male", "neutral", "Sitter") + "option pet false\n" +
           "cmd elbereth\n" + repeated("cmd search", 780) + "cmd eat item=c\n" + repeated("cmd search", 300);
}

} // namespace

TEST(Callbacks, OrdinaryPlayUsesEverySlotAndStatusFieldWithSeveralValues) {
    Values seen;
    {
        Sandbox box;
        testsupport::write_file(box.dir / "dlvl1.lev", yard_level());
        std::string trace = box.run("--new", "game.dvgame", witch_script());
        EXPECT_NE(trace.find("script mismatches: 0"), std::string::npos) << trace;
        EXPECT_NE(trace.find("You drop 10 gold pieces."), std::string::npos); // a count from an object menu
        EXPECT_NE(trace.find("You drop an apple."), std::string::npos);       // a count from a key query
        EXPECT_NE(trace.find("z - 2 apples."), std::string::npos);
        EXPECT_NE(trace.find("The symbol { stands for: fountain."), std::string::npos);
        read_trace(trace, seen);
    }
    {
        Sandbox box;
        testsupport::write_file(box.dir / "dlvl1.lev", yard_level());
        for (const char *name : {"caverns.lev", "keep.lev", "warrens.lev"})
            std::filesystem::copy_file(shipped_levels() / name, box.dir / name);
        testsupport::write_file(box.dir / "dlvl5.lev", yard_level().substr(0, 40)); // damaged
        std::string trace = box.run("--new", "game.dvgame", strongman_script());
        EXPECT_NE(trace.find("play_game -> GAME_OVER"), std::string::npos);
        read_trace(trace, seen);
    }
    {
        Sandbox box;
        testsupport::write_file(box.dir / "dlvl1.lev", yard_level().substr(0, 120)); // damaged
        std::string trace = box.run("--new", "game.dvgame", escape_script());
        EXPECT_NE(trace.find("killer=\"escaped the dungeon\""), std::string::npos);
        read_trace(trace, seen);
    }
    {
        Sandbox box;
        read_trace(box.run("--new", "game.dvgame", sitter_script()), seen);
        read_trace(box.run("--load", "game.dvgame", "cmd search\n"), seen);
    }

    for (const char *slot : {"pause",
                             "display_buffer",
                             "display_buffer trymove",
                             "message",
                             "request_command debug",
                             "request_command completed",
                             "request_command interrupted",
                             "menu",
                             "menu title",
                             "objects",
                             "list_items",
                             "screen",
                             "raw_print",
                             "query_key flags",
                             "query_key count",
                             "getpos",
                             "getpos force",
                             "getdir",
                             "getdir restricted",
                             "yn",
                             "getlin",
                             "format",
                             "load_progress",
                             "level_changed",
                             "outrip"})
        EXPECT_GE(seen[slot].size(), 2u) << slot;
    EXPECT_EQ(seen["delay"].size(), 1u); // called, with nothing to vary
    auto has = [&](const std::string &slot, std::set<std::string> values) {
        for (const std::string &value : values)
            EXPECT_TRUE(seen[slot].count(value)) << slot << " never had " << value;
    };
    has("pause", {"0", "1"});
    has("menu", {"0", "1", "2", "3"}); // pick none, one, by letter, any
    has("objects", {"0", "1", "3"});
    // inventory, inventory or nothing, inventory or floor, a symbol, a new letter
    has("query_key flags", {"0", "1", "2", "3", "4"});
    has("yn", {"yn", "ynq"});
    has("level_changed", {"0", "1", "3", "6"});
    has("load_progress", {"0", "10000"});
    has("message", {"5", "7"}); // the channels that stop for --Tab!-- and for --More--
    EXPECT_FALSE(seen["several channels in one turn"].empty());
    EXPECT_FALSE(seen["long message"].empty());
    has("outrip", {"1,0", "0,3"}); // a death under a stone, an escape without one

    for (const char *field : {"St", "St extra", "Dx", "Co", "In", "Wi", "Ch", "Al", "Dlvl", "$", "HP", "AC",
                              "T", "S", "Wt", "Wt cap", "Inv", "Mon", "conditions"})
        EXPECT_GE(seen[field].size(), 2u) << field;
    has("condition", {"Hungry", "Satiated", "Burdened", "Blind", "Conf", "Stun"});
    // a dwarf, a gnome and humans of three roles: every hero is drawn as its role's '@'
    EXPECT_GE(seen["Mon"].size(), 3u);
    for (const std::string &numbers : seen["Mon"]) {
        int own = std::stoi(numbers);
        ASSERT_TRUE(own >= 0 && own < NUMMONS) << numbers;
        EXPECT_EQ(mons[own].mlet, MONCLASS_HUMAN) << numbers;
    }
}
