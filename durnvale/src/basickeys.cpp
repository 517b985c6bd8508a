// The few keys a game needs until the key table exists (see the header): every key it knows is
// turned into a real command for the engine, and nothing else is sent.
#include "dvcurses/basickeys.h"

#include <cstring>
#include <string>
#include <vector>

#include "durnvale_client.h"
#include "dvcurses/dialog.h"
#include "dvcurses/getline.h"
#include "dvcurses/messages.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"

// Reads keys until one completes a command, then answers the engine's callback exactly once per
// get_command call. Digits build up a count, movement keys become "move" or "run" with a
// direction, '#' asks for a command name, and other keys are looked up among the engine's default
// keys. The command list is fetched anew for each call. The count ends up either in the command's
// argument or in repeats_remaining, which outlives the call.
int repeats_remaining;

namespace {

// Highest count that can be typed. A digit that would pass it is dropped: after 6553, a 6 would
// make 65536, so the count stays 6553, while a 5 is accepted.
constexpr int MAX_COUNT = 65535;

struct direction_key {
    int key;
    dv_direction dir;
};

// Searched from the top by movement_key_direction. The letters are lower case only, because a
// capital is taken as the running form of its letter.
const direction_key direction_keys[] = {
    {'h', DIR_W},        {'j', DIR_S},      {'k', DIR_N},        {'l', DIR_E},       {'y', DIR_NW},
    {'u', DIR_NE},       {'b', DIR_SW},     {'n', DIR_SE},       {'<', DIR_UP},      {'>', DIR_DOWN},
    {KEY_LEFT, DIR_W},   {KEY_DOWN, DIR_S}, {KEY_UP, DIR_N},     {KEY_RIGHT, DIR_E}, {KEY_HOME, DIR_NW},
    {KEY_PPAGE, DIR_NE}, {KEY_END, DIR_SW}, {KEY_NPAGE, DIR_SE}, {KEY_A1, DIR_NW},   {KEY_A3, DIR_NE},
    {KEY_C1, DIR_SW},    {KEY_C3, DIR_SE},  {KEY_KP(8), DIR_N},  {KEY_KP(2), DIR_S}, {KEY_KP(4), DIR_W},
    {KEY_KP(6), DIR_E},
};

WINDOW *key_window() {
    return mapwin ? mapwin : basewin;
}

// The engine's command of that name, or null; debug commands only in debug mode.
const dv_cmd_desc *engine_command(const std::vector<dv_cmd_desc> &commands, const std::string &name,
                                  dv_bool include_debug) {
    // The name must end within its field before it is compared, because a full field without a
    // terminator would be read past its end. get_command relies on this check too when it uses
    // strcmp on the result.
    for (const dv_cmd_desc &c : commands)
        if (strnlen(c.name, sizeof c.name) < sizeof c.name && name == c.name &&
            (include_debug || !(c.flags & CMDPROP_DEBUG)))
            return &c;
    return nullptr;
}

const dv_cmd_desc *command_for_key(const std::vector<dv_cmd_desc> &commands, int key, dv_bool include_debug) {
    // Default keys are single bytes, so curses codes such as KEY_F(1) are turned away here.
    // Refusing 0 also keeps a command whose defkey is 0 from matching.
    if (key <= 0 || key > 0xff)
        return nullptr;
    for (const dv_cmd_desc &c : commands)
        if (c.defkey == key && (include_debug || !(c.flags & CMDPROP_DEBUG)) &&
            strnlen(c.name, sizeof c.name) < sizeof c.name)
            return &c;
    return nullptr;
}

// A null answer is stored as an escape character, so extended_command needs only one test for a
// cancelled prompt.
void keep_line(const char *text, void *arg) {
    *static_cast<std::string *>(arg) = text ? text : "\033";
}

// "#name": the command typed at the prompt, or null when cancelled or unknown.
const dv_cmd_desc *extended_command(const std::vector<dv_cmd_desc> &commands, dv_bool include_debug) {
    // Starts out as cancelled, so the result is still "no command" if the prompt ends without
    // calling keep_line.
    std::string text = "\033";
    curses_getline("#", &text, keep_line);
    if (text.empty() || text[0] == '\033' || text[0] == 28)
        return nullptr;
    return engine_command(commands, text, include_debug);
}

std::vector<dv_cmd_desc> engine_commands() {
    int count = 0;
    const dv_cmd_desc *list = dvnet_get_commands(&count);
    if (!list || count <= 0)
        return {};
    // A copy of the engine's array. The lookups return pointers into this vector, so it has to
    // stay alive and unchanged while such a pointer is in use.
    return {list, list + count};
}

// Hands one command to the engine. The record is a local, so its address is good only during the
// callback. The zero-time flag is set first so that it already describes this command while the
// callback runs.
void send(void *callbackarg, dv_cmd_callback callback, const char *name, const dv_cmd_arg &arg,
          bool no_time = true) {
    dv_cmd_and_arg cmd{};
    cmd.cmd = name;
    cmd.arg = arg;
    ui_flags.in_zero_time_command = no_time;
    callback(&cmd, callbackarg);
}

} // namespace

// Capitals are tried first as running keys: 'H' becomes 'h', giving DIR_W with *run set. Other
// keys are looked up as they are, with *run false; an unknown key gives DIR_NONE.
dv_direction movement_key_direction(int key, bool *run) {
    *run = false;
    if (key >= 'A' && key <= 'Z') {
        int lower = key - 'A' + 'a';
        for (const direction_key &d : direction_keys)
            if (d.key == lower && d.dir <= DIR_SW) {
                *run = true;
                return d.dir;
            }
    }
    for (const direction_key &d : direction_keys)
        if (d.key == key)
            return d.dir;
    return DIR_NONE;
}

int wait_for_interrupting_key() {
    WINDOW *win = key_window();
    draw_messages_prekey(true);
    // Waits at most 100 ms with slow animation, otherwise 20 ms, so a long action goes on when no
    // key comes. The -1 below makes reads on this window block again; without it later prompts
    // would time out.
    wtimeout(win, settings.animation == ANIM_SLOW ? 100 : 20);
    int key = dv_wgetch(win, krc_interrupt_long_action);
    wtimeout(win, -1);
    return key;
}

void get_command(void *callbackarg, dv_cmd_callback callback, dv_bool include_debug) {
    // The old count is kept only for the "repeat" command; for other commands the call starts from
    // zero.
    int saved_repeats = repeats_remaining;
    repeats_remaining = 0;
    std::vector<dv_cmd_desc> commands = engine_commands();
    int count = 0;
    for (;;) {
        // once the terminal is gone (or cannot be read), the game is saved and left
        draw_messages_prekey(false);
        int key = ui_flags.done_hup ? 'S' : dv_wgetch(key_window(), krc_get_command);
        draw_messages_postkey();
        // Made anew on each pass, so a direction set for a key that led to no command cannot leak
        // into the next one.
        dv_cmd_arg arg{};
        if (key == KEY_SIGNAL) {
            send(callbackarg, callback, "servercancel", arg);
            return;
        }
        if (key >= '0' && key <= '9') {
            count = count * 10 + (key - '0');
            if (count > MAX_COUNT)
                count /= 10;
            continue;
        }
        if (key == ERR && key_read_retry(key))
            continue;
        if (key == 27 || key == KEY_ESCAPE) {
            count = 0;
            continue;
        }
        if (key == 'S' || key == ERR) {
            // Closing the game: the engine stops asking, and this answer is the last one.
            dvnet_exit_game(EXIT_SAVE);
            send(callbackarg, callback, "interrupt", arg);
            return;
        }
        bool run = false;
        // Movement is tested before the engine's default keys, so a command whose default key is,
        // say, 'h' can be reached only by name through '#'.
        dv_direction dir = movement_key_direction(key, &run);
        const dv_cmd_desc *command = nullptr;
        if (dir != DIR_NONE) {
            command = engine_command(commands, run ? "run" : "move", include_debug);
            arg.argtype |= ARG_DIRECTION;
            arg.dir = dir;
        } else if (key == '#') {
            command = extended_command(commands, include_debug);
        } else {
            command = command_for_key(commands, key, include_debug);
        }
        // A cancelled '#' prompt also ends here, so it beeps and drops the typed count just like
        // an unknown key.
        if (!command) {
            beep();
            count = 0;
            continue;
        }
        // A typed 20 becomes the limit argument for a command that accepts one, and
        // repeats_remaining stays 0. For another command it goes into repeats_remaining instead.
        if (count && (command->flags & ARG_LIMIT)) {
            arg.argtype |= ARG_LIMIT;
            arg.limit = count;
        } else {
            repeats_remaining = count;
        }
        if (std::strcmp(command->name, "repeat") == 0)
            repeats_remaining = saved_repeats;
        // Static, so the name passed to the engine stays readable after the local command list is
        // gone, until the next command overwrites it.
        static char name[sizeof command->name];
        std::memcpy(name, command->name, sizeof name);
        send(callbackarg, callback, name, arg, (command->flags & CMDPROP_NO_TIME) != 0);
        return;
    }
}
