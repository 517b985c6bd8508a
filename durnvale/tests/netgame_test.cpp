// The server dialogue's pure pieces: the port question's answer, the password questions over
// encrypted and plain connections, and the four lists of the view menu with their switches.
#include "dvcurses/netgame.h"

#include <string>

#include <gtest/gtest.h>

#include "dvcurses/netplay.h"

namespace {

TEST(PortAnswer, ReadsNumbersAsCDoesAndNegativesAsTheDefault) {
    // Prefixes count as in C, so 0x10 is 16 and 010 is octal 8. No answer gives -1. Trailing
    // letters and numbers too large both give 65536, one past the highest port, so they stay
    // distinct from any real port.
    const struct {
        const char *text;
        int port;
    } cases[] = {{"53421", 53421}, {"0x10", 16}, {"010", 8},   {"0", 0},        {"-5", 0},
                 {"", -1},         {"\x1b", -1}, {"\x1c", -1}, {"12ab", 65536}, {"99999999999", 65536}};
    for (const auto &c : cases) {
        // No case expects 12345, so a callback that leaves the port untouched fails.
        int port = 12345;
        getlin_positive_int_callback(c.text, &port);
        EXPECT_EQ(port, c.port) << c.text;
    }
}

TEST(TextAnswer, EscapeServerCancelAndEmptyAreNoAnswer) {
    for (const char *none : {"", "\x1b", "\x1c"}) {
        // Starts filled, so the callback must actively clear an earlier answer and not merely
        // leave it alone.
        std::optional<std::string> answer = "stale";
        getlin_strdup_callback(none, &answer);
        EXPECT_FALSE(answer) << static_cast<int>(none[0]);
    }
    std::optional<std::string> answer;
    getlin_strdup_callback("alice", &answer);
    EXPECT_EQ(answer, "alice");
}

TEST(PasswordPrompts, WarnOfPlainTextOnlyOverPlainConnections) {
    // The two warnings differ in the capital letter of beware, and the comparison is exact.
    EXPECT_STREQ(password_prompt(false), "Password: (beware - it is transmitted in plain text)");
    EXPECT_STREQ(new_password_prompt(false), "New password: (Beware - it is transmitted in plain text)");
    for (const char *prompt : {password_prompt(true), new_password_prompt(true)})
        EXPECT_EQ(std::string(prompt).find("plain text"), std::string::npos) << prompt;
}

TEST(ReplayLists, FourListsAndTheirSwitches) {
    // Item -2 only flips show_all. Item -1 flips completed and keeps show_all, except from the
    // current games, where it leads to the player's own completed games. Pressing -1 twice from
    // there thus ends at the saved games and not back at the start.
    const struct {
        bool completed, show_all;
        const char *title;
        // where item -1 and item -2 lead
        const char *after_completed_switch, *after_show_all_switch;
    } cases[] = {
        {false, true, "Pick a current game to watch", "Your completed games", "Replay your saved games"},
        {false, false, "Replay your saved games", "Your completed games", "Pick a current game to watch"},
        {true, false, "Your completed games", "Replay your saved games", "Completed games by other players"},
        {true, true, "Completed games by other players", "Pick a current game to watch",
         "Your completed games"},
    };
    for (const auto &c : cases) {
        replay_list list = replay_list_for(c.completed, c.show_all);
        EXPECT_STREQ(list.title, c.title);
        EXPECT_STREQ(next_replay_list(list, -1).title, c.after_completed_switch) << c.title;
        EXPECT_STREQ(next_replay_list(list, -2).title, c.after_show_all_switch) << c.title;
    }
}

} // namespace
