#include "common_options.h"
#include "durnvale.h"
#include "durnvale_client.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(ClientLibrary, ForwardsToTheLocalEngine) {
    EXPECT_EQ(dvnet_get_roles(), dv_get_roles());
    EXPECT_EQ(dvnet_connected(), 0);
    EXPECT_EQ(dvnet_get_socket_fd(), -1);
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

    dv_optvalue off;
    off.b = 0;
    EXPECT_TRUE(dvnet_set_option("autopickup", off));
    options = dvnet_get_options();
    EXPECT_EQ(dvlib_find_option(options, "autopickup")->value.b, 0);
    dvlib_free_optlist(options);
    EXPECT_FALSE(dvnet_set_option("no such option", off));
    EXPECT_EQ(dvnet_play_game(-1, FM_PLAY), ERR_BAD_ARGS);
    EXPECT_NE(dvnet_get_drawing_info(), nullptr);
}
