// Plays a fixed script of engine callbacks into the real message window and status lines, for
// their screen tests: messages on channels, status records, command reads as a game makes them.
//
//     velmoor-gamedisplay [OPTION=VALUE ...] STEP ...
//
// Options: msgheight=N, status3=0|1, classic=0|1, fading=fade|blank|keep, prevmsg=single|
// combination|full|reverse, msgcolor=full|gray|white. Steps:
//   msg:CHANNEL:TEXT    a message (CHANNEL a number; \n in TEXT is a newline)
//   status:K=V,...      a status record changed from the last one (hp, hpmax, en, enmax, moves,
//                       items=Word/Word, plname, ...)
//   key                 a command read: the screen waits for a key; ^P is the history command
//                       (read again), anything else goes on
//   notice:TEXT         a notice box, as the game's own popups open; the answer is remembered
//   getline:TEXT        a line-input question; the answer is remembered
// After the last step the screen shows "result: done" (and the keys read) until a key.
#include "datadir.h"
#include "dvcurses/dialog.h"
#include "dvcurses/getline.h"
#include "dvcurses/hooks.h"
#include "dvcurses/main.h"
#include "dvcurses/messages.h"
#include "dvcurses/options.h"
#include "dvcurses/settings.h"
#include "dvcurses/status.h"
#include "dvcurses/windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Feeds scripted callbacks to the message window and status lines and shows at the end which keys
// were read. main applies the leading options, opens the screen and builds the game windows, then
// passes each later argument to run_step in order. A message goes straight to
// curses_print_message, a status step edits a copy of the global player record, and a key step
// blocks in key_step. The global settings carry the options to the display code, so they are set
// before the windows are created. keys_read gathers the key that ends each key step.
std::string keys_read;

// An unknown name is ignored. An unknown value falls to the last choice of its chain: fade, full
// colour or the full history window. The two switches are on for exactly "1" and off for anything
// else.
void set_option(const std::string &name, const std::string &value) {
    if (name == "msgheight")
        settings.msgheight = std::atoi(value.c_str());
    else if (name == "status3")
        settings.status3 = value == "1";
    else if (name == "classic")
        settings.classic_status = value == "1";
    else if (name == "fading")
        settings.msgfading = value == "blank" ? MF_BLANK : value == "keep" ? MF_DONTCHANGE : MF_FADE;
    else if (name == "msgcolor")
        settings.msgcolor = value == "gray" ? MC_GRAY : value == "white" ? MC_WHITE : MC_FULL;
    else if (name == "prevmsg")
        settings.msg_window = value == "single"        ? PREVMSG_SINGLE
                              : value == "combination" ? PREVMSG_COMBINATION
                              : value == "reverse"     ? PREVMSG_REVERSE
                                                       : PREVMSG_FULL;
}

// snprintf cuts the value to size - 1 bytes and ends it with a zero, so size has to be that of the
// whole array. The "%s" keeps percent signs in a value literal.
void copy_field(char *field, size_t size, const std::string &value) {
    std::snprintf(field, size, "%s", value.c_str());
}

void set_status_field(dv_player_info &pi, const std::string &name, const std::string &value) {
    int n = std::atoi(value.c_str());
    struct number {
        const char *name;
        int *field;
    };
    // The table holds addresses inside pi, so a match writes into the caller's record. It is built
    // anew on each call because every call may bring another record.
    const number numbers[] = {{"hp", &pi.hp},       {"hpmax", &pi.hpmax}, {"en", &pi.en},
                              {"enmax", &pi.enmax}, {"moves", &pi.moves}, {"level", &pi.level},
                              {"xp", &pi.xp},       {"gold", &pi.gold},   {"ac", &pi.ac},
                              {"st", &pi.st},       {"x", &pi.x},         {"y", &pi.y},
                              {"score", &pi.score}, {"align", &pi.align}, {"st_extra", &pi.st_extra}};
    for (const number &f : numbers)
        if (name == f.name)
            *f.field = n;
    if (name == "plname")
        copy_field(pi.plname, sizeof pi.plname, value);
    else if (name == "rank")
        copy_field(pi.rank, sizeof pi.rank, value);
    else if (name == "level_desc")
        copy_field(pi.level_desc, sizeof pi.level_desc, value);
    else if (name == "items") {
        // A new list replaces the copied one instead of adding to it, and an empty value leaves no
        // items. "Hungry/Blind" gives the words at 0 and 7, so nr_items ends at 2. Words after the
        // 24th are dropped.
        pi.nr_items = 0;
        size_t start = 0;
        while (start < value.size() && pi.nr_items < 24) {
            size_t slash = value.find('/', start);
            std::string word =
                value.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            copy_field(pi.statusitems[pi.nr_items++], sizeof pi.statusitems[0], word);
            // Moving start to the end of the value stops the loop after the last word. A closing
            // slash does the same, so it adds no empty item, while "A//B" does give an empty one
            // in the middle.
            start = slash == std::string::npos ? value.size() : slash + 1;
        }
    }
}

void status_step(const std::string &fields) {
    // Starting from a copy of player keeps the current value of each field the step doesn't name.
    dv_player_info pi = player;
    size_t start = 0;
    while (start < fields.size()) {
        size_t comma = fields.find(',', start);
        std::string item =
            fields.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The first '=' divides name and value, so a value may hold more of them, but a comma
        // always starts the next field. A piece without '=' is skipped.
        size_t eq = item.find('=');
        if (eq != std::string::npos)
            set_status_field(pi, item.substr(0, eq), item.substr(eq + 1));
        start = comma == std::string::npos ? fields.size() : comma + 1;
    }
    // The record is handed over once, after all fields are set, so "hp=5,hpmax=10" arrives as one
    // change and not as two.
    curses_update_status(&pi);
}

std::string unescape(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

void key_step() {
    for (;;) {
        draw_messages_prekey(false);
        int key = dv_wgetch(mapwin, krc_get_command);
        draw_messages_postkey();
        if (key == 16) { // ^P
            doprev_message();
            continue;
        }
        // Any key but ^P ends the look back through the history, so the next ^P starts with no
        // lines skipped.
        ui_flags.msghistory_yskip = 0;
        // The mask folds a key code above 127 into seven bits so that it fits a char; 'a' (97)
        // stays as it is.
        keys_read += static_cast<char>(key & 0x7f);
        return;
    }
}

void run_step(const std::string &step) {
    if (step.rfind("msg:", 0) == 0) {
        size_t colon = step.find(':', 4);
        int channel = std::atoi(step.substr(4, colon - 4).c_str());
        curses_print_message(player.moves, static_cast<msg_channel>(channel),
                             unescape(step.substr(colon + 1)).c_str());
    } else if (step.rfind("status:", 0) == 0) {
        status_step(step.substr(7));
    } else if (step == "key") {
        key_step();
    } else if (step.rfind("notice:", 0) == 0) {
        std::string text = unescape(step.substr(7));
        keys_read += " notice " + std::to_string(curses_msgwin(text.c_str(), krc_notification));
    } else if (step.rfind("getline:", 0) == 0) {
        std::string text = unescape(step.substr(8));
        curses_getline(text.c_str(), &keys_read, [](const char *answer, void *arg) {
            *static_cast<std::string *>(arg) += std::string(" line [") + answer + "]";
        });
    }
}

} // namespace

int main(int argc, char **argv) {
    install_hooks_without_hints();
    initialize_termweave(&argc, argv);
    init_options();
    int first = 1;
    for (; first < argc && std::strchr(argv[first], '=') && !std::strchr(argv[first], ':'); first++) {
        std::string opt = argv[first];
        set_option(opt.substr(0, opt.find('=')), opt.substr(opt.find('=') + 1));
    }
    init_curses_ui((velmoor_data_dir() + "/").c_str());
    options_screen_opened();
    player.x = player.y = 1;
    player.monnum = player.cur_monnum = 1;
    player.coinsym = '$';
    create_game_windows();
    for (int i = first; i < argc; i++)
        run_step(argv[i]);
    draw_messages_prekey(false);
    mvwaddstr(mapwin, 10, 10, ("result: done " + keys_read).c_str());
    wnoutrefresh(mapwin);
    dv_wgetch(mapwin, krc_get_command);
    destroy_game_windows();
    discard_message_history(0);
    exit_curses_ui();
    return 0;
}
