// The engine's side of the object lists: every list it hands to the client keeps the contract of
// durnvale_types.h (the client's side is tested with the client), and every kind of thing carried
// has its item actions, coins included.
#include "durnvale.h"
#include "engine_support.h"
#include "enginetest/quiet_procs.h"
#include "menulist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using enginetest::Sandbox;

namespace {

// The fixed choices leave the seed as the one thing that differs between characters, and no pet
// can interfere. The text ends in a newline, so callers append their commands directly.
std::string character(const std::string &seed) {
    return "option seed " + seed +
           "\noption role Sellsword\noption race human\noption gender male\n"
           "option align neutral\noption name Holder\noption pet false\n";
}

// The window procedures are plain function pointers without an object, so all they note is static.
// It outlives a game: call reset() before each one, or counts and commands of the last test leak
// into the next.
struct Recorder {
    static inline int lists = 0, malformed = 0, unterminated = 0, menus = 0, requests = 0;
    static inline std::vector<std::string> script;
    static inline std::vector<dv_objitem> last_inventory;
    static inline std::map<char, std::set<std::string>> commands; // by inventory letter

    static void reset(std::vector<std::string> cmds) {
        lists = malformed = unterminated = menus = requests = 0;
        script = std::move(cmds);
        last_inventory.clear();
        commands.clear();
    }
    // What a client must be able to rely on, then the release the contract asks of it.
    static void check(dv_objlist *ol) {
        lists++;
        // The negated result adds one for a bad list and nothing for a good one.
        malformed += !objlist_is_well_formed(ol);
        // strnlen answers BUFSZ only when there is no terminating null within the caption's BUFSZ
        // bytes.
        for (int i = 0; i < ol->icount; i++)
            unterminated += strnlen(ol->items[i].caption, BUFSZ) == BUFSZ;
    }
    // An inventory list is copied before it is released, since request() still needs its items
    // afterwards.
    static void items(dv_objlist *ol, dv_bool invent) {
        check(ol);
        if (invent)
            last_inventory.assign(ol->items, ol->items + ol->icount);
        dealloc_objmenulist(ol);
    }
    // The list is released before the callback answers with no items and a count of -1, so a menu
    // never leads to an action here.
    static void objects(dv_objlist *ol, const char *, int, int, void *arg, dv_objmenu_callback cb) {
        menus++;
        check(ol);
        dealloc_objmenulist(ol);
        cb(nullptr, -1, arg);
    }
    // Item actions are asked for here because a game is running at this point. The last inventory
    // received is used, and the names add up over all requests. With the script {"search"}, the
    // first request gives the command and the second asks once more, then saves and leaves.
    static void request(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
        for (const dv_objitem &item : last_inventory) {
            int n = 0;
            dv_cmd_desc *list = dv_get_object_commands(&n, item.accel);
            for (int i = 0; i < n; i++)
                commands[item.accel].insert(list[i].name);
        }
        if (static_cast<size_t>(requests) >= script.size()) {
            dv_exit_game(EXIT_SAVE);
            return;
        }
        dv_cmd_and_arg ca = {};
        // ca.cmd points into the script's own string, which stays in place until the next reset().
        ca.cmd = script[static_cast<size_t>(requests++)].c_str();
        cb(&ca, arg);
    }
};

// Plays the sandbox's existing game inside the test program, so that the lists come straight from
// the engine to the recorder. The second path is the sandbox folder, where the tests below put
// dlvl1.lev.
dv_play_status play_with_recorder(const Sandbox &box) {
    dv_window_procs procs = enginetest::quiet_procs();
    procs.win_list_items = Recorder::items;
    procs.win_display_objects = Recorder::objects;
    procs.win_request_command = Recorder::request;
    const char *paths[PREFIX_COUNT] = {"", box.dir.path().c_str(), "", "", "", ""};
    dv_lib_init(&procs, paths);
    int fd = open(box.game().c_str(), O_RDWR);
    dv_play_status status = dv_play_game(fd, FM_PLAY);
    close(fd);
    dv_lib_exit();
    return status;
}

// The steps fit locked.lev as the first level together with the seed "view"; change one of them
// and the walk must be worked out anew.
std::string walk_to_the_gold() {
    std::string s;
    for (int i = 0; i < 6; i++)
        s += "cmd fight dir=e\n";
    for (const char *dir : {"e", "e", "e", "se", "e", "e"})
        s += std::string("cmd move dir=") + dir + "\n";
    return s;
}

} // namespace

TEST(ObjectLists, EveryListHandedToTheClientKeepsTheContract) {
    Sandbox box;
    box.run("--new", "game.dvgame", character("lists") + "cmd search\n");
    Recorder::reset({"inventory", "search", "inventory", "search"});
    EXPECT_EQ(play_with_recorder(box), GAME_DETACHED);
    // Two of the lists are the menus counted below, so more than four means that at least three
    // came through win_list_items.
    EXPECT_GT(Recorder::lists, 4);
    EXPECT_EQ(Recorder::menus, 2) << "the inventory is shown as an object menu";
    EXPECT_EQ(Recorder::malformed, 0);
    EXPECT_EQ(Recorder::unterminated, 0);
    // Under the sanitizers, an engine that read or freed a list after handing it over fails here.
}

TEST(ObjectCommands, EveryKindOfThingCarriedHasItsActions) {
    Sandbox box;
    testsupport::write_file(box.dir / "dlvl1.lev",
                            testsupport::read_file(std::filesystem::path(ENGINE_TEST_LEVELS) / "locked.lev"));
    box.run("--new", "game.dvgame", character("view") + walk_to_the_gold());
    Recorder::reset({"search"});
    EXPECT_EQ(play_with_recorder(box), GAME_DETACHED);
    // Should two items share a group letter, the later one's actions replace the earlier one's.
    std::map<char, std::set<std::string>> by_class; // by the group letter of the kind
    for (const dv_objitem &item : Recorder::last_inventory)
        by_class[item.group_accel] = Recorder::commands[item.accel];
    ASSERT_EQ(by_class.size(), 4u) << "coins, a weapon, armour and food are carried";
    for (const auto &[cls, names] : by_class)
        EXPECT_TRUE(names.count("drop")) << cls;
    EXPECT_TRUE(by_class[')'].count("wield"));
    // Armour offers one or the other, depending on whether it is being worn.
    EXPECT_TRUE(by_class['['].count("wear") || by_class['['].count("takeoff"));
    EXPECT_TRUE(by_class['%'].count("eat"));
    EXPECT_EQ(by_class['$'], std::set<std::string>{"drop"});
    // Starting from -1 shows that the call itself sets the count to 0.
    int n = -1;
    dv_get_object_commands(&n, 'q');
    EXPECT_EQ(n, 0) << "no game, no letter: nothing to offer";
}

TEST(ObjectCommands, DroppingCoinsByTheirLetter) {
    Sandbox box;
    testsupport::write_file(box.dir / "dlvl1.lev",
                            testsupport::read_file(std::filesystem::path(ENGINE_TEST_LEVELS) / "locked.lev"));
    std::string trace =
        box.run("--new", "game.dvgame", character("view") + walk_to_the_gold() + "cmd drop item=$\n");
    EXPECT_NE(trace.find("You drop 25 gold pieces."), std::string::npos) << trace;
    // The trace may hold several such lines; the last one shows the state after the drop.
    std::vector<std::string> floor = enginetest::lines_with(trace, "  - [");
    ASSERT_FALSE(floor.empty());
    EXPECT_NE(floor.back().find("25 gold pieces"), std::string::npos) << "the coins lie on the floor";
}
