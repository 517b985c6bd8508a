// The key table and the dispatcher without a screen: the default bindings over the engine's real
// command list, directions and variants, and get_command driven by a script of keys.
#include "dvcurses/commandnames.h"
#include "dvcurses/keymap.h"
#include "dvcurses/main.h"
#include "dvcurses/map.h"
#include "testsupport/process.h"
#include "userfolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Keeps the low five bits, as a terminal does for Ctrl with a letter: 'L' is 0x4c and gives 12,
// and a lower-case 'l' gives the same.
constexpr int ctrl(char c) {
    return c & 0x1f;
}

// Squares are numbered row by row from the first code of a range, so column 10 of row 5 is first +
// 5 * COLNO + 10. Neither coordinate is checked against the map.
int square_code(int first, int x, int y) {
    return first + y * COLNO + x;
}

TEST(ExtendedCommandNames, AMistypedNameNamesWhatItCouldMean) {
    const std::vector<const char *> offered = {"pray", "pickup", "pay", "kick", "travel", "wizmap", "?"};
    using names = std::vector<std::string>;
    struct Case {
        const char *typed;
        names candidates;
        std::string notice;
    } cases[] = {
        {"p", {"pray", "pickup", "pay"}, "p could mean pray, pickup or pay."},
        {"PI", {"pickup"}, "PI could mean pickup."},
        {"ick", {"pickup", "kick"}, "ick could mean pickup or kick."}, // held within the names
        {"pary", {"pray", "pay"}, "pary could mean pray or pay."},     // swapped, or one too many
        {"travle", {"travel"}, "travle could mean travel."},
        {"xyzzy", {}, "xyzzy: unknown extended command."},
        {"?x", {}, "?x: unknown extended command."},
        {"", {}, ": unknown extended command."},
    };
    for (const Case &c : cases) {
        names found = commands_it_could_mean(c.typed, offered);
        EXPECT_EQ(found, c.candidates) << c.typed;
        EXPECT_EQ(unknown_command_text(c.typed, found), c.notice) << c.typed;
    }
    std::vector<const char *> many(20, "same");
    EXPECT_EQ(commands_it_could_mean("s", many).size(), 6u);
}

// Turns a missing binding into "" so that it can be compared as a string. That is not the same as
// "(nothing)", which is the name of a command a key can really be bound to.
const char *bound_name(int key) {
    const dv_cmd_desc *cmd = keymap_binding(key);
    return cmd ? cmd->name : "";
}

// An empty user folder of its own, so a keymap file of whoever runs the tests cannot change the table.
class KeyTable : public ::testing::Test {
  protected:
    void SetUp() override { load_keymap(); }
    void TearDown() override { free_keymap(); }
    ScratchUserFolder user_;
};

TEST_F(KeyTable, DefaultBindings) {
    struct Case {
        int key;
        const char *command;
    };
    // An empty command means that the key has no binding at all. So '0' is free while '1' and '9'
    // begin a count, and Enter and Space are bound, but to "(nothing)".
    const Case cases[] = {
        {'l', "east"},
        {'k', "north"},
        {'y', "north_west"},
        {'<', "up"},
        {'>', "down"},
        {'L', "run_east"},
        {'B', "run_south_west"},
        {ctrl('L'), "go_east"},
        {ctrl('H'), "go_west"},
        {ctrl('J'), "go_south"},
        {'#', "extcommand"},
        {'?', "help"},
        {'!', "mainmenu"},
        {ctrl('C'), "mainmenu"}, // the alternative key
        {'O', "options"},
        {ctrl('P'), "prevmsg"},
        {'S', "save"},
        {ctrl('Z'), "stop"},
        {'@', "togglepickup"},
        {'&', "whatdoes"},
        {KEY_UP, "north"},
        {KEY_LEFT, "west"},
        {KEY_KP(9), "north_east"},
        {KEY_KP(5), "go"},
        {KEY_KP(0), "inventory"},
        {KEY_HOME, "north_west"},
        {KEY_NPAGE, "south_east"},
        {'\r', "(nothing)"},
        {' ', "(nothing)"},
        {'1', "repeatcount"},
        {'9', "repeatcount"},
        {'0', ""},
        {'s', "search"}, // the engine's own keys
        {'.', "wait"},
        {'i', "inventory"},
        {ctrl('A'), "repeat"},
        {ctrl('F'), "wizport"},
        {'x', ""},
        {KEY_ALT('l'), ""},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(bound_name(c.key), c.command) << friendly_keyname(c.key);
}

TEST_F(KeyTable, PrecedenceOfEngineAndClientKeys) {
    const dv_cmd_desc engine[] = {
        {"first", "an earlier command", 'q', 0, 0},
        {"second", "a later one on the same key", 'q', 0, 0},
        {"steal", "wants the client's key", 'l', 0, 0},
        {"spare", "an alternative on a taken key", 0, 'k', 0},
        {"free", "an alternative on a free key", 0, 'x', 0},
        {"blank", "takes a fixed binding", ' ', 0, 0},
        {"high", "on an 8-bit character", 0xe1, 0, 0},
        {"help", "the engine's own help", 0, 0, 0},
    };
    // Replaces the engine commands loaded by SetUp(), and init_keymap() then builds the bindings
    // from the new list. The count must match the array, here 8.
    copy_command_list(engine, 8);
    init_keymap();
    EXPECT_STREQ(bound_name('q'), "second") << "a later command overwrites an earlier one";
    EXPECT_STREQ(bound_name('l'), "east") << "the client command wins its default key";
    EXPECT_STREQ(bound_name('k'), "north") << "an alternative key never displaces a binding";
    EXPECT_STREQ(bound_name('x'), "free");
    EXPECT_STREQ(bound_name(' '), "blank");
    // 0xe1 is 128 + 0x61, and 0x61 is 'a'.
    EXPECT_STREQ(bound_name(KEY_ALT('a')), "high") << "Alt with c reaches the command on 128 + c";
    // The keypad 5 is bound to "go" by default, but this engine list has no such command.
    EXPECT_STREQ(bound_name(KEY_KP(5)), "") << "a fixed binding to a missing command stays empty";
    ASSERT_NE(find_command("help"), nullptr);
    EXPECT_STREQ(find_command("help")->desc, "the engine's own help") << "engine commands hide client ones";
    EXPECT_STREQ(bound_name('?'), "help");
    // Two commands are called help here. A search by name finds the engine's, while the binding of
    // '?' holds the client's, so the name alone does not tell which one a key runs.
    EXPECT_TRUE(keymap_binding('?')->flags & CLIENT_CMD) << "the key still reaches the client's help";
    EXPECT_EQ(find_command("Help"), nullptr);
}

TEST_F(KeyTable, EngineNamesAreTerminatedAndClientBitsCleared) {
    dv_cmd_desc raw;
    // Fills name and desc to the last byte, so neither has a terminator until the copy puts one
    // there. The lengths below are therefore one less than the arrays.
    std::memset(&raw, 'x', sizeof raw);
    raw.defkey = 'x';
    raw.altkey = 0;
    raw.flags = CLIENT_CMD | CLIENT_CMD_MOVE | CMDPROP_EXTENDED | DIR_E;
    copy_command_list(&raw, 1);
    init_keymap();
    ASSERT_EQ(cmdcount, 1);
    EXPECT_EQ(std::strlen(commandlist[0].name), sizeof raw.name - 1);
    EXPECT_EQ(std::strlen(commandlist[0].desc), sizeof raw.desc - 1);
    EXPECT_EQ(commandlist[0].flags, CMDPROP_EXTENDED | DIR_E) << "a server cannot make a client command";
    EXPECT_EQ(find_command(std::string(19, 'x').c_str()), &commandlist[0]);
    // The command sits on 'x' and still carries DIR_E, but with the client bits cleared that does
    // not make its key a direction.
    EXPECT_EQ(key_to_dir('x', nullptr), DIR_NONE);
}

TEST_F(KeyTable, FreeingTwiceIsHarmless) {
    free_keymap();
    free_keymap();
    EXPECT_EQ(commandlist, nullptr);
    EXPECT_EQ(cmdcount, 0);
    // Starts at 1 because 0 is not a key.
    for (int key = 1; key <= KEY_MAX_BINDABLE; key++)
        ASSERT_EQ(keymap_binding(key), nullptr) << key;
    // The engine's commands go with the freed list, while the client's own are in builtin_commands
    // and can still be found by name.
    EXPECT_EQ(find_command("search"), nullptr);
    EXPECT_EQ(find_command("east"), &builtin_commands[0]);
    load_keymap();
    EXPECT_STREQ(bound_name('s'), "search");
}

TEST_F(KeyTable, CodesOutsideTheTableAreNoKeys) {
    const int codes[] = {INT_MIN, -1, 0, KEY_MAX_BINDABLE + 1, 0x3e7f, KEY_MAP_CLICK_FIRST, 0x4bf5, INT_MAX};
    for (int code : codes) {
        int range = 99;
        EXPECT_EQ(keymap_binding(code), nullptr) << code;
        EXPECT_EQ(key_to_dir(code, nullptr), DIR_NONE) << code;
        EXPECT_EQ(key_to_dir(code, &range), DIR_NONE) << code;
        // Binding a code outside the table must be ignored; a write without that check would land
        // outside the array.
        set_keymap_binding(code, &builtin_commands[0]);
        EXPECT_EQ(keymap_binding(code), nullptr) << code;
    }
    set_keymap_binding(KEY_MAX_BINDABLE, &builtin_commands[0]);
    EXPECT_EQ(key_to_dir(KEY_MAX_BINDABLE, nullptr), DIR_E) << "the highest code is a key";
}

// Without a range pointer only single steps count as directions. With one, running and going count
// too, with ranges 8 and 4, and the commands on '.' and 's' mean the hero's own square with range
// 0.
TEST_F(KeyTable, KeysToDirections) {
    struct Case {
        int key;
        dv_direction plain;
        dv_direction ranged;
        int range;
    };
    const Case cases[] = {
        {'l', DIR_E, DIR_E, 1},          {'y', DIR_NW, DIR_NW, 1},      {KEY_DOWN, DIR_S, DIR_S, 1},
        {'<', DIR_UP, DIR_UP, 1},        {'>', DIR_DOWN, DIR_DOWN, 1},  {'L', DIR_NONE, DIR_E, 8},
        {ctrl('K'), DIR_NONE, DIR_N, 4}, {'.', DIR_NONE, DIR_SELF, 0},  {'s', DIR_NONE, DIR_SELF, 0},
        {'i', DIR_NONE, DIR_NONE, -7},   {'?', DIR_NONE, DIR_NONE, -7}, {'x', DIR_NONE, DIR_NONE, -7},
    };
    for (const Case &c : cases) {
        // Set again for each key to a value that no command yields. Rows that expect -7 thus prove
        // that the range is left untouched when there is no direction.
        int range = -7;
        EXPECT_EQ(key_to_dir(c.key, nullptr), c.plain) << friendly_keyname(c.key);
        EXPECT_EQ(key_to_dir(c.key, &range), c.ranged) << friendly_keyname(c.key);
        EXPECT_EQ(range, c.range) << friendly_keyname(c.key);
    }
}

TEST_F(KeyTable, KeyTextsListTheKeysAndCutWithDots) {
    dv_cmd_desc *north = find_command("north");
    EXPECT_EQ(command_key_text(north), "k Up KP8");
    EXPECT_EQ(command_key_text(find_command("repeatcount")), "1 2 3 4 5 6 7 8 9");
    EXPECT_EQ(command_key_text(find_command("servercancel")), "");
    // North ends up on thirteen letters besides Up and KP8. Keys are listed in order of their
    // codes, so ten letters are shown and t, v, w and the two special keys give way to the dots.
    for (char c : std::string("abcdefgqrtvw"))
        set_keymap_binding(c, north);
    EXPECT_EQ(command_key_text(north), "a b c d e f g k q r ...");
    EXPECT_LE(command_key_text(north).size(), KEY_TEXT_MAX);
}

TEST(KeyVariants, CtrlAndShift) {
    struct Case {
        int key, ctrl_variant, shift_variant;
    };
    // Letters have both variants, a control code is its own Ctrl variant and has no Shift variant,
    // and 0 stands for no variant. Special keys get a modifier bit added instead, as the KEY_LEFT
    // row spells out.
    const Case cases[] = {
        {'a', 1, 'A'},
        {'z', 26, 'Z'},
        {'K', 11, 'K'},
        {5, 5, 0},
        {'1', 0, 0},
        {'<', 0, 0},
        {0, 0, 0},
        {200, 0, 0},
        {KEY_LEFT, KEY_LEFT | KEY_CTRL, KEY_LEFT | KEY_SHIFT},
        {KEY_HOME, 0x2101, 0x901},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(guess_ctrl_key(c.key), c.ctrl_variant) << c.key;
        EXPECT_EQ(guess_shift_key(c.key), c.shift_variant) << c.key;
    }
}

TEST(Count, DigitsBackspaceAndTheCap) {
    struct Case {
        int count, key, after;
    };
    const Case cases[] = {
        {0, '1', 1},         {12, '3', 123},           {6553, '5', 65535},    {6553, '6', 6553},
        {65535, '0', 65535}, {123, KEY_BACKSPACE, 12}, {0, KEY_BACKSPACE, 0}, {5, 'x', 5},
        {7, 27, 7},          {5, KEY_KP(1), 5}, // the keypad's 1 is a direction until bound to the count
    };
    for (const Case &c : cases)
        EXPECT_EQ(count_after_key(c.count, c.key), c.after) << c.count << " " << c.key;
}

// ---- get_command with a script of keys ----

struct Script {
    std::deque<int> keys;
    std::vector<int> counts_shown;
    std::vector<std::string> messages;
    // Counts reads after the script has run out. dispatch() expects it to stay 0, so a command
    // that asks for one key too many fails the test instead of hanging it.
    int reads_past_end = 0;
};
Script script;

int next_key() {
    if (script.keys.empty()) {
        script.reads_past_end++;
        return KEY_SIGNAL; // ends any dispatch that reads too far
    }
    int key = script.keys.front();
    script.keys.pop_front();
    return key;
}
int script_count_key(int count) {
    // Noted before the key is read, so the list holds one entry for each key read while a count
    // was being typed.
    script.counts_shown.push_back(count);
    return next_key();
}
void script_message(const char *text) {
    script.messages.push_back(text);
}

struct Answer {
    int calls = 0;
    std::string name;
    dv_cmd_arg arg{};
    std::string str;
};

void keep_answer(const dv_cmd_and_arg *cmd, void *arg) {
    auto *answer = static_cast<Answer *>(arg);
    answer->calls++;
    answer->name = cmd->cmd;
    answer->arg = cmd->arg;
    // A null text and an empty one both end up as "", so a test cannot tell them apart by str.
    answer->str = cmd->arg.str ? cmd->arg.str : "";
}

class Dispatch : public KeyTable {
  protected:
    void SetUp() override {
        KeyTable::SetUp();
        script = Script{};
        keymap_io = {next_key, script_count_key, next_key, script_message};
        repeats_remaining = 0;
    }
    void TearDown() override {
        keymap_io = screen_dispatch_io;
        command_line.playmode = MODE_NORMAL;
        KeyTable::TearDown();
    }
    Answer dispatch(std::vector<int> keys, dv_bool include_debug = false) {
        script.keys.assign(keys.begin(), keys.end());
        Answer answer;
        get_command(&answer, keep_answer, include_debug);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(script.reads_past_end, 0) << "the dispatcher read more keys than were typed";
        EXPECT_TRUE(script.keys.empty()) << "keys were left over";
        return answer;
    }
};

TEST_F(Dispatch, KeysCountsAndDirections) {
    struct Case {
        std::vector<int> keys;
        const char *command;
        unsigned int argtype;
        dv_direction dir;
        int limit;
        int repeats;
        std::vector<int> counts_shown;
        std::vector<std::string> messages;
    };
    const std::string bad_m = "Bad command: 'm'.";
    // A count goes to a command that takes a limit, so 123s searches with limit 123 and no
    // repeats; for others it becomes repeats, so 3 and a comma leave 3. Esc or deleting the last
    // digit drops the count. After m, a key that is no plain direction is reported and reading
    // starts afresh, which is why those rows need a final l.
    const Case cases[] = {
        {{'l'}, "move", ARG_DIRECTION, DIR_E, 0, 0, {}, {}},
        {{KEY_KP(7)}, "move", ARG_DIRECTION, DIR_NW, 0, 0, {}, {}},
        {{'L'}, "run", ARG_DIRECTION, DIR_E, 0, 0, {}, {}},
        {{ctrl('J')}, "go", ARG_DIRECTION, DIR_S, 0, 0, {}, {}},
        {{'>'}, "move", ARG_DIRECTION, DIR_DOWN, 0, 0, {}, {}},
        {{'1', '2', '3', 's'}, "search", ARG_LIMIT, DIR_NONE, 123, 0, {1, 12, 123}, {}},
        {{'3', ','}, "pickup", 0, DIR_NONE, 0, 3, {3}, {}},
        {{'2', 'l'}, "move", ARG_DIRECTION, DIR_E, 0, 2, {2}, {}},
        {{'6', '5', '5', '3', '6', 's'},
         "search",
         ARG_LIMIT,
         DIR_NONE,
         6553,
         0,
         {6, 65, 655, 6553, 6553},
         {}},
        {{'1', '2', KEY_BACKSPACE, 's'}, "search", ARG_LIMIT, DIR_NONE, 1, 0, {1, 12, 1}, {}},
        {{'1', KEY_BACKSPACE, 's'}, "search", 0, DIR_NONE, 0, 0, {1, 0}, {}},
        {{'4', 27, 'l'}, "move", ARG_DIRECTION, DIR_E, 0, 0, {4}, {}},
        {{'m', 'l'}, "moveonly", ARG_DIRECTION, DIR_E, 0, 0, {}, {}},
        {{'F', KEY_LEFT}, "fight", ARG_DIRECTION, DIR_W, 0, 0, {}, {}},
        {{'m', 27}, "moveonly", 0, DIR_NONE, 0, 0, {}, {}},
        {{'m', 'L', 'l'}, "move", ARG_DIRECTION, DIR_E, 0, 0, {}, {bad_m}},
        {{'m', 's', 'l'}, "move", ARG_DIRECTION, DIR_E, 0, 0, {}, {bad_m}},
        {{'m', KEY_SIGNAL}, "servercancel", 0, DIR_NONE, 0, 0, {}, {}},
        {{'x', 'l'}, "move", ARG_DIRECTION, DIR_E, 0, 0, {}, {"Bad command: 'x'."}},
        {{' ', '\r', 27, KEY_ESCAPE, 'k'}, "move", ARG_DIRECTION, DIR_N, 0, 0, {}, {}},
        {{KEY_SIGNAL}, "servercancel", 0, DIR_NONE, 0, 0, {}, {}},
        {{-1, 0, 'k'}, "move", ARG_DIRECTION, DIR_N, 0, 0, {}, {}},
        {{MAP_HOVER_FIRST + 5, MAP_HOVER_FIRST + MAP_SQUARES + 9, 'k'},
         "move",
         ARG_DIRECTION,
         DIR_N,
         0,
         0,
         {},
         {}},
        {{0x3e80, 'k'}, "move", ARG_DIRECTION, DIR_N, 0, 0, {}, {"Bad command: 'Mouse-0x3e80'."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(friendly_keyname(c.keys[0]));
        // Clears the counts and messages of the previous row. repeats_remaining is left alone on
        // purpose: the row after 2l expects 0 although 2l left 2, so get_command() itself has to
        // clear it.
        script = Script{};
        Answer a = dispatch(c.keys);
        EXPECT_EQ(a.name, c.command);
        EXPECT_EQ(a.arg.argtype, c.argtype);
        // The direction and the limit are compared only when argtype says that the command carries
        // them.
        if (c.argtype & ARG_DIRECTION) {
            EXPECT_EQ(a.arg.dir, c.dir);
        }
        if (c.argtype & ARG_LIMIT) {
            EXPECT_EQ(a.arg.limit, c.limit);
        }
        EXPECT_EQ(repeats_remaining, c.repeats);
        EXPECT_EQ(script.counts_shown, c.counts_shown);
        EXPECT_EQ(script.messages, c.messages);
    }
}

// Only the repeat command may leave the remaining repeats as they are; a new command typed without
// a count sets them to 0.
TEST_F(Dispatch, RepeatKeepsTheCountOfTheRepeatedCommand) {
    repeats_remaining = 5;
    EXPECT_EQ(dispatch({ctrl('A')}).name, "repeat");
    EXPECT_EQ(repeats_remaining, 5);
    repeats_remaining = 5;
    EXPECT_EQ(dispatch({'s'}).name, "search");
    EXPECT_EQ(repeats_remaining, 0);
}

TEST_F(Dispatch, DebugCommandsFollowTheGamesDebugFlag) {
    // The mode wished for new games says nothing about the game that runs.
    command_line.playmode = MODE_WIZARD;
    EXPECT_EQ(dispatch({ctrl('F')}, false).name, "find");
    command_line.playmode = MODE_NORMAL;
    EXPECT_EQ(dispatch({ctrl('F')}, true).name, "wizport");
}

TEST_F(Dispatch, RepeatcountIsNeverSentToTheEngine) {
    // Puts the command on a key that is not a digit, so a count can begin at 0. Pressed again
    // within the count it changes nothing: x4x2s makes 4, keeps it, and then makes 42.
    set_keymap_binding('x', find_command("repeatcount"));
    Answer twice = dispatch({'x', 'x', 's'});
    EXPECT_EQ(twice.name, "search");
    EXPECT_EQ(script.counts_shown, (std::vector<int>{0, 0}));
    script = Script{};
    Answer counted = dispatch({'x', '4', 'x', '2', 's'});
    EXPECT_EQ(counted.name, "search");
    EXPECT_EQ(counted.arg.limit, 42);
    dv_cmd_desc *cmd = find_command("repeatcount");
    dv_cmd_arg arg{};
    // Called directly, the handler clears the command pointer, which tells its caller that nothing
    // is left to send.
    handle_internal_cmd(&cmd, &arg, false);
    EXPECT_EQ(cmd, nullptr);
}

TEST_F(Dispatch, KeypadDigitsCountOnceBoundToTheCount) {
    struct Case {
        std::vector<int> keys;
        int limit;
        std::vector<int> counts_shown;
    };
    const Case cases[] = {
        {{KEY_KP(1), KEY_KP(2), 's'}, 12, {1, 12}},
        {{KEY_KP(1), '5', 's'}, 15, {1, 15}},
        {{'2', KEY_KP(0), 's'}, 20, {2, 20}},
        {{KEY_KP(3), KEY_BACKSPACE, KEY_KP(4), 's'}, 4, {3, 0, 4}},
    };
    for (int digit = 0; digit <= 9; digit++)
        set_keymap_binding(KEY_KP(digit), find_command("repeatcount"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        script = Script{};
        Answer a = dispatch(c.keys);
        EXPECT_EQ(a.name, "search");
        EXPECT_EQ(a.arg.limit, c.limit);
        EXPECT_EQ(script.counts_shown, c.counts_shown);
    }
    // Unbound again, a keypad digit is the command that ends the count.
    set_keymap_binding(KEY_KP(6), find_command("east"));
    script = Script{};
    Answer moved = dispatch({'3', KEY_KP(6)});
    EXPECT_EQ(moved.name, "move");
    EXPECT_EQ(repeats_remaining, 3);
}

// The code of a click holds both the button, by its range, and the square, which must come back as
// the same x and y that square_code() put in.
TEST_F(Dispatch, ClicksOnTheMapTravelAndLook) {
    Answer travel = dispatch({square_code(MAP_CLICK_FIRST, 10, 5)});
    EXPECT_EQ(travel.name, "travel");
    EXPECT_EQ(travel.arg.argtype, ARG_POS);
    EXPECT_EQ(travel.arg.pos.x, 10);
    EXPECT_EQ(travel.arg.pos.y, 5);
    Answer look = dispatch({square_code(MAP_OTHER_CLICK_FIRST, 78, 20)});
    EXPECT_EQ(look.name, "look");
    EXPECT_EQ(look.arg.argtype, ARG_POS);
    EXPECT_EQ(look.arg.pos.x, 78);
    EXPECT_EQ(look.arg.pos.y, 20);
    // Without an engine command that takes a square, a click is silently nothing.
    const dv_cmd_desc engine[] = {{"move", "move", 0, 0, ARG_DIRECTION | CMDPROP_MOVEMENT},
                                  {"travel", "no square", 0, 0, 0}};
    copy_command_list(engine, 2);
    init_keymap();
    EXPECT_EQ(dispatch({square_code(MAP_CLICK_FIRST, 1, 1), 'l'}).name, "move");
    // Messages have been collected since the start of the test, so this covers all three clicks.
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(Dispatch, AGoneTerminalIsNotReadAgain) {
    // The script is empty, so the check in dispatch() that nothing was read past its end is what
    // proves the terminal was left alone. TearDown() does not reset this flag, so the test does.
    ui_flags.done_hup = 1;
    EXPECT_EQ(dispatch({}).name, "interrupt");
    ui_flags.done_hup = 0;
}

TEST_F(Dispatch, TheKeyGoesWithCommandsThatTakeIt) {
    // The flag ARG_KEY asks for the key itself, which lets one command on several keys know which
    // was pressed.
    const dv_cmd_desc engine[] = {{"shout", "says the key", 'x', 0, ARG_KEY}};
    copy_command_list(engine, 1);
    init_keymap();
    Answer a = dispatch({'x'});
    EXPECT_EQ(a.name, "shout");
    EXPECT_EQ(a.arg.argtype, ARG_KEY);
    EXPECT_EQ(a.arg.key, 'x');
}

TEST_F(Dispatch, AQueuedCommandIsDeliveredOnceAndCopied) {
    std::string name(40, 'n');
    char *text = strdup("Elbereth");
    dv_cmd_arg arg{};
    arg.argtype = ARG_OBJECT | ARG_STR;
    arg.invlet = 'a';
    arg.str = text;
    set_next_command(name.c_str(), &arg);
    // Overwritten before it is freed, so that a queue which kept the pointer instead of a copy
    // would show eight z's or be caught reading freed memory.
    std::memset(text, 'z', 8);
    std::free(text);
    Answer queued = dispatch({});
    EXPECT_EQ(queued.name, std::string(31, 'n')) << "cut to 31 bytes and terminated";
    EXPECT_EQ(queued.arg.argtype, ARG_OBJECT | ARG_STR);
    EXPECT_EQ(queued.arg.invlet, 'a');
    EXPECT_EQ(queued.str, "Elbereth");
    EXPECT_EQ(dispatch({'s'}).name, "search") << "the next call reads keys again";

    arg.str = "kept";
    set_next_command("drop", &arg);
    // The argument type still promises a text while the pointer is null. The queue has to accept
    // that, and the first text, "kept", must not show up in the second command.
    arg.str = nullptr;
    set_next_command("wield", &arg); // queueing again replaces the first, and frees its text
    Answer replaced = dispatch({});
    EXPECT_EQ(replaced.name, "wield");
    EXPECT_EQ(replaced.str, "");
}

} // namespace
