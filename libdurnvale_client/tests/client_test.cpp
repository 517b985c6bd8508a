/*
 * Checks the library's calls with no server connected, when they are answered by the engine in the
 * same process. The tests fetch the option and command lists and look up the names, types and
 * flags that a client relies on. Each option list is given back with dvlib_free_optlist, so a
 * changed option is read from a newly fetched list.
 */
#include "common_options.h"
#include "durnvale.h"
#include "durnvale_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(ClientLibrary, ForwardsToTheLocalEngine) {
    EXPECT_EQ(dvnet_get_roles(), dv_get_roles());
    EXPECT_EQ(dvnet_connected(), 0);
    EXPECT_EQ(dvnet_get_socket_fd(), -1);
    // The failed attempt comes before the checks that follow, so these also show that local calls
    // still work after a connection could not be made.
    EXPECT_EQ(dvnet_connect("localhost", 0, "", "", nullptr, 0), NO_CONNECTION);
    int count = 0;
    dvnet_game *games = dvnet_list_games(0, 0, &count);
    EXPECT_EQ(games, nullptr);
    EXPECT_EQ(count, 0);

    int ncmds = 0;
    dv_cmd_desc *cmds = dvnet_get_commands(&ncmds);
    std::set<std::string> names;
    for (int i = 0; i < ncmds; i++)
        names.insert(cmds[i].name);
    for (const char *required : {"welcome", "repeat", "interrupt", "redraw", "move", "run", "go", "wait",
                                 "search", "inventory", "servercancel", "find", "wizport"})
        EXPECT_TRUE(names.count(required)) << required;

    dv_option_desc *options = dvnet_get_options();
    ASSERT_NE(options, nullptr);
    for (const char *creation : {"seed", "polyinit", "role", "race", "align", "gender", "name", "mode"})
        EXPECT_NE(dvlib_find_option(options, creation), nullptr) << creation;
    dv_option_desc *name = dvlib_find_option(options, "name");
    EXPECT_EQ(name->s.maxlen, 31);
    dvlib_free_optlist(options);

    // Switches an option off and reads it back from a fresh list, since the earlier one is already
    // freed. An unknown name must be refused, not silently stored.
    dv_optvalue off;
    off.b = 0;
    EXPECT_TRUE(dvnet_set_option("autopickup", off));
    options = dvnet_get_options();
    EXPECT_EQ(dvlib_find_option(options, "autopickup")->value.b, 0);
    dvlib_free_optlist(options);
    EXPECT_FALSE(dvnet_set_option("no such option", off));
    // A negative game number comes back as an argument error, without any game being started.
    EXPECT_EQ(dvnet_play_game(-1, FM_PLAY), ERR_BAD_ARGS);
    EXPECT_NE(dvnet_get_drawing_info(), nullptr);
}

namespace {

// The client's own option names: an engine option of the same name would be unreachable.
const char *const client_option_names[] = {
    "alt_is_esc",    "animation",    "border",        "classic_status", "colorbuc",      "comment",
    "darkgray",      "draw_branch",  "draw_detected", "draw_piles",     "draw_rock",     "draw_stepped",
    "draw_tame",     "draw_terrain", "extmenu",       "extrawin",       "invweight",     "keymap",
    "menu_headings", "mouse",        "menupaging",    "msgcolor",       "msgfading",     "msgheight",
    "msghistory",    "msg_window",   "networkmotd",   "optstyle",       "palette",       "prompt_inline",
    "scores_own",    "scores_top",   "scores_around", "show_ac",        "show_uncursed", "sidebar",
    "status3",       "tileset"};

// Searches by exact name and returns a pointer into the caller's array, or nullptr when no entry
// matches. The result is valid only as long as that array is.
const dv_cmd_desc *command_named(const dv_cmd_desc *cmds, int n, const char *name) {
    for (int i = 0; i < n; i++)
        if (std::string(cmds[i].name) == name)
            return &cmds[i];
    return nullptr;
}

} // namespace

// Pins down the option list's shape: no name that the client uses itself, the creation options
// with their types, and the item classes that the autopickup rules offer.
TEST(ClientLibrary, OptionListKeepsTheClientsContract) {
    dv_option_desc *options = dvnet_get_options();
    ASSERT_NE(options, nullptr);
    int count = 0;
    // The list has no separate length: an entry with a null name ends it. Each name is compared
    // with the whole client table, and the same pass counts the entries.
    for (dv_option_desc *o = options; o->name; o++, count++)
        for (const char *client : client_option_names)
            EXPECT_STRNE(o->name, client);
    EXPECT_LE(count, 512);
    struct Expected {
        const char *name;
        dv_opttype type;
    } creation[] = {{"seed", OPTTYPE_STRING}, {"polyinit", OPTTYPE_INT}, {"role", OPTTYPE_ENUM},
                    {"race", OPTTYPE_ENUM},   {"align", OPTTYPE_ENUM},   {"gender", OPTTYPE_ENUM},
                    {"name", OPTTYPE_STRING}, {"mode", OPTTYPE_ENUM}};
    for (const Expected &e : creation) {
        const dv_option_desc *o = dvlib_find_option(options, e.name);
        ASSERT_NE(o, nullptr) << e.name;
        EXPECT_EQ(o->type, e.type) << e.name;
        // Finding the option is not enough: it must also be marked as belonging to game creation.
        EXPECT_EQ(o->birth_option, dv_birth_creation) << e.name;
    }
    EXPECT_EQ(dvlib_find_option(options, "polyinit")->value.i, -1);
    const dv_option_desc *autopickup = dvlib_find_option(options, "autopickup");
    ASSERT_NE(autopickup, nullptr);
    EXPECT_EQ(autopickup->type, OPTTYPE_BOOL);
    const dv_option_desc *rules = dvlib_find_option(options, "autopickup_rules");
    ASSERT_NE(rules, nullptr);
    // Collects the class ids in a set, so that both presence and absence can be tested whatever
    // the order of the list.
    std::set<int> classes;
    for (int i = 0; i < rules->a.numclasses; i++)
        classes.insert(rules->a.classes[i].id);
    EXPECT_TRUE(classes.count(97)); // any class
    // the classes of the things this game has (weapons, armour, food, coins), and no others
    for (char symbol : std::string(")[%$"))
        EXPECT_TRUE(classes.count(symbol)) << symbol;
    // A symbol is looked up by its character code, so ']' stands for id 93. An extra class in the
    // list fails here just as a missing one fails above.
    for (char symbol : std::string("]=\"!?+/*`0_."))
        EXPECT_FALSE(classes.count(symbol)) << symbol;
    dvlib_free_optlist(options);
}

TEST(ClientLibrary, CommandListNamesWhatTheClientLooksUp) {
    int n = 0;
    dv_cmd_desc *cmds = dvnet_get_commands(&n);
    ASSERT_GT(n, 0);
    std::set<std::string> names;
    for (int i = 0; i < n; i++) {
        // The name is an array inside the struct, so its length must stay below the array's size
        // to leave room for the terminating zero.
        EXPECT_LT(std::strlen(cmds[i].name), sizeof cmds[i].name);
        // insert reports false in second when the name is already there, which makes a duplicate
        // command fail under its own name.
        EXPECT_TRUE(names.insert(cmds[i].name).second) << cmds[i].name;
        EXPECT_EQ(cmds[i].flags & (CLIENT_CMD | CLIENT_CMD_MOVE | CLIENT_CMD_RUN | CLIENT_CMD_GO), 0u)
            << cmds[i].name;
    }
    for (const char *movement : {"move", "run", "go"}) {
        const dv_cmd_desc *c = command_named(cmds, n, movement);
        ASSERT_NE(c, nullptr) << movement;
        // Masking first means that both bits must be set while other flags are left open; a plain
        // truth test would pass with just one of them.
        EXPECT_EQ(c->flags & (ARG_DIRECTION | CMDPROP_MOVEMENT), ARG_DIRECTION | CMDPROP_MOVEMENT);
    }
    EXPECT_TRUE(command_named(cmds, n, "wizport")->flags & CMDPROP_DEBUG);
    EXPECT_FALSE(command_named(cmds, n, "find")->flags & CMDPROP_DEBUG);
    EXPECT_TRUE(command_named(cmds, n, "servercancel")->flags & CMDPROP_INTERNAL);
    // the hint window's names for what this game has: doors, traps, fountains, thrones of sorts
    for (const char *hint :
         {"inventory", "search", "drink", "sit", "eat", "chat", "idtrap", "untrap", "kick", "open",
          "lookhere", "pray", "moveonly", "fight", "elbereth", "overview", "attributes", "history"})
        EXPECT_NE(command_named(cmds, n, hint), nullptr) << hint;
}
