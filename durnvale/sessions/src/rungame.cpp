// Local games from start to end. A game is one file that the engine writes as it goes; the client
// names it, finds it, opens it, moves it to the log folder when the game is over, and reports
// how each game ended. Files are created exclusively and moved without ever replacing another,
// so no game can be overwritten by a new one or by a finished one.
#include "dvcurses/rungame.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common_options.h"
#include "durnvale.h"
#include "durnvale_client.h"
#include "dvcurses/dialog.h"
#include "dvcurses/display.h"
#include "dvcurses/getline.h"
#include "dvcurses/keymap.h"
#include "dvcurses/map.h"
#include "dvcurses/menu.h"
#include "dvcurses/messages.h"
#include "dvcurses/netplay.h"
#include "dvcurses/options.h"
#include "dvcurses/playerselect.h"
#include "dvcurses/replaysteps.h"
#include "dvcurses/settings.h"
#include "dvcurses/status.h"
#include "dvcurses/topten.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"
#include "menulist.h"

// Carries a game from the menus to its end: new and loaded games both reach play_one_game, which
// owns the windows and the descriptor, lets playgame run the engine until a final status comes
// back, and hands that status to game_ended. While the engine runs, it asks for its input through
// curses_request_command, which chooses between a greeting, a replay step, a repeat and the
// player's next command. The two sides share replay_steps, ui_flags and this flag. The flag is
// cleared once before playgame's loop, so a restart or reconnect inside the loop sends no second
// "welcome".
int welcomed;

namespace {

constexpr const char *GAME_EXTENSION = ".dvgame";
// Shorter files cannot hold a game's header.
constexpr off_t MIN_GAME_FILE = 64;
// Counts attempts in a row, the first one included: the counter is lowered before it is compared
// with 0, so the third network error without a server connection ends the game loop.
constexpr int NETWORK_RETRIES = 3;
// Suffixes tried before giving up on a free file name.
constexpr int MAX_NAME_SUFFIX = 1000;

void raw_print(const char *text) {
    curses_raw_print(text);
}

// The size is compared first because the subtraction is unsigned: a text shorter than the tail
// would otherwise give a huge start position.
bool ends_with(const std::string &text, const char *tail) {
    std::size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string file_name_part(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the trailing slash, so the result can be joined directly with a file name and compared
// with a folder from get_gamedir. A bare file name gives "".
std::string folder_part(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// "stem.dvgame" -> "stem-<n>.dvgame" (n >= 2); n 1 is the name itself.
std::string with_suffix(const std::string &file, int n) {
    if (n <= 1)
        return file;
    // The number goes before the extension, since list_gamefiles finds games by their ending:
    // "7_Ann.dvgame" with n 2 becomes "7_Ann-2.dvgame". A name without the extension just gets
    // "-2" at its end.
    std::string stem =
        ends_with(file, GAME_EXTENSION) ? file.substr(0, file.size() - std::strlen(GAME_EXTENSION)) : file;
    return stem + "-" + std::to_string(n) + (ends_with(file, GAME_EXTENSION) ? GAME_EXTENSION : "");
}

// True while the path still names the very file that is open, by device and inode. lstat looks at
// a symbolic link itself, so a link to the open file does not match.
bool same_file(int fd, const std::string &path) {
    struct stat by_fd, by_path;
    return fstat(fd, &by_fd) == 0 && lstat(path.c_str(), &by_path) == 0 && by_fd.st_dev == by_path.st_dev &&
           by_fd.st_ino == by_path.st_ino;
}

bool write_all(int fd, const char *data, std::size_t size) {
    // write may take only part of the data, so the loop moves on by what was accepted. An
    // interrupted call is repeated; a result of 0 counts as failure, or the loop might never end.
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies src into a new file dst (which must not exist) and syncs it; the new file is removed
// again on failure. -1 with errno EEXIST when dst exists.
int copy_new_file(const std::string &src, const std::string &dst) {
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return -1;
    // O_EXCL makes an existing dst fail here, before the clean-up further down, so the unlink
    // there can only hit a file this call created.
    int out = open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        // close may change errno, and callers need the reason from open: EEXIST makes
        // move_game_file try the next name.
        int saved = errno;
        close(in);
        errno = saved;
        return -1;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!write_all(out, buffer, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    int saved = errno;
    // The data must be on disk before success is returned, because move_no_replace then deletes
    // the source.
    ok = ok && fsync(out) == 0;
    saved = ok ? 0 : (errno ? errno : saved);
    // close comes first in the expression so that it runs even after an earlier failure. If it is
    // the only step that fails, saved is still 0 and the caller sees EIO.
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok) {
        unlink(dst.c_str());
        errno = saved ? saved : EIO;
        return -1;
    }
    return 0;
}

// Syncing a folder makes a new or removed name in it last through a crash. This is best effort: a
// folder that cannot be opened is passed over, as the move itself has already happened.
void sync_folder(const std::string &folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// One attempt to put src at dst without replacing anything: 0, or -1 with errno.
int move_no_replace(const std::string &src, const std::string &dst) {
    // Three ways are tried in turn: a rename that refuses to replace, a hard link followed by
    // unlink, and a full copy. Each fails with EEXIST when dst is taken, which move_game_file
    // relies on.
    if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only errors that mean "not possible this way here" lead on to the next method. Others,
    // EEXIST above all, go straight back to the caller. EXDEV skips the link too, since a hard
    // link cannot cross file systems.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EXDEV)
        return -1;
    if (errno != EXDEV) {
        // A file system without the no-replace rename: a hard link cannot replace either.
        if (link(src.c_str(), dst.c_str()) == 0)
            return unlink(src.c_str()) == 0 || errno == ENOENT ? 0 : -1;
        if (errno != EXDEV && errno != EPERM && errno != ENOTSUP)
            return -1;
    }
    if (copy_new_file(src, dst) != 0)
        return -1;
    if (unlink(src.c_str()) != 0) {
        int saved = errno;
        unlink(dst.c_str()); // one copy of the game, where it was
        errno = saved;
        return -1;
    }
    return 0;
}

// Engine texts are bounded here: a record from a server need not be terminated.
std::string bounded(const char *text, std::size_t size) {
    return std::string(text, strnlen(text, size));
}

// ---- new games ----

struct creation_options {
    dv_option_desc *seed, *polyinit, *role, *race, *align, *gender, *name, *mode;
};

// Fills all eight pointers and is true only when none is null; run_new_game and its helpers then
// use them without further checks.
bool find_creation_options(dv_option_desc *list, creation_options &o) {
    o.seed = dvlib_find_option(list, "seed");
    o.polyinit = dvlib_find_option(list, "polyinit");
    o.role = dvlib_find_option(list, "role");
    o.race = dvlib_find_option(list, "race");
    o.align = dvlib_find_option(list, "align");
    o.gender = dvlib_find_option(list, "gender");
    o.name = dvlib_find_option(list, "name");
    o.mode = dvlib_find_option(list, "mode");
    return o.seed && o.polyinit && o.role && o.race && o.align && o.gender && o.name && o.mode;
}

// Never null: an option of another type or without a value reads as "", so callers can look at the
// first character at once.
const char *option_text(const dv_option_desc *o) {
    return o->type == OPTTYPE_STRING && o->value.s ? o->value.s : "";
}

// The word of the high-score question, or null when the game counts for the score list.
const char *unscored_mode_word(int mode, const creation_options &o) {
    // The playing mode is judged before seed and polyinit, so an explore game with a set seed is
    // called "explore". A polyinit value of -1 stands for none. With both a seed and polyinit in
    // normal mode the word is "set seed".
    bool seeded = option_text(o.seed)[0] != '\0';
    bool polyinit = o.polyinit->value.i != -1;
    if (mode == MODE_EXPLORE)
        return "explore";
    if (mode == MODE_WIZARD)
        return "debug";
    if (mode == MODE_NORMAL && !seeded && !polyinit)
        return nullptr;
    return seeded ? "set seed" : polyinit ? "polyinit" : "[unknown]";
}

// True means go on. An eligible game passes without a question; for the others only an answer of
// 'y' continues.
bool ask_high_score_question(int mode, const creation_options &o) {
    const char *word = unscored_mode_word(mode, o);
    if (!word)
        return true;
    char question[BUFSZ];
    std::snprintf(question, sizeof question,
                  "This game is not eligible for the high score table due to starting in %s mode. Continue?",
                  word);
    return curses_yn_function_internal(question, "yn", 'y') == 'y';
}

// Counts the genders valid for this role, race and alignment. With fewer than two there is no
// choice to report, and name_prompt leaves the gender word out.
bool both_genders_allowed(const dv_roles_info *ri, int role, int race, int align) {
    int allowed = 0;
    for (int g = 0; g < ri->num_genders; g++)
        allowed += is_valid_character(ri, role, race, g, align) ? 1 : 0;
    return allowed >= 2;
}

std::string name_prompt(int role, int race, int gend, int align) {
    roles_copy copy;
    // The four values index the role tables below, so a negative or too large one falls back to
    // the plain question.
    if (!copy_roles_info(dvnet_get_roles(), copy) || role < 0 || race < 0 || gend < 0 || align < 0 ||
        role >= copy.ri.num_roles || race >= copy.ri.num_races || gend >= copy.ri.num_genders ||
        align >= copy.ri.num_aligns)
        return "What is your name?";
    const dv_roles_info *ri = &copy.ri;
    // A role with its own female name already shows the gender, so the gender word is added only
    // when there is no such name and both genders are possible. Gender 0 always takes the male
    // role name.
    const char *female = ri->rolenames_f[role];
    std::string prompt = std::string("You are a ") + ri->alignnames[align];
    if (!female && both_genders_allowed(ri, role, race, align))
        prompt += std::string(" ") + ri->gendnames[gend];
    char rest[BUFSZ * 2];
    std::snprintf(rest, sizeof rest, " %s %s. What is your name [max %d characters]?", ri->racenames[race],
                  gend != 0 && female ? female : ri->rolenames_m[role], PLAYER_NAME_MAX);
    return prompt + rest;
}

// The name typed at the prompt; false when the player cancelled.
bool ask_player_name(const std::string &prompt, std::string &name) {
    // An empty name without cancelling means that the line was blank or that plname_handler
    // refused it as too long; the question is then put again. A hangup ends the loop, as no answer
    // can come any more.
    for (;;) {
        name_answer answer;
        curses_getline_max(prompt.c_str(), PLAYER_NAME_MAX, &answer, plname_handler);
        if (answer.cancelled || ui_flags.done_hup)
            return false;
        if (!answer.name.empty()) {
            name = answer.name;
            return true;
        }
    }
}

void start_new_game(dv_bool net, dv_option_desc *options, const std::string &name) {
    if (net) {
        // A server game has no local file: fd -1 and a null path tell play_one_game to close
        // nothing and game_ended to move nothing.
        play_one_game([&] { return dvnet_create_game(options); }, FM_PLAY, -1, nullptr, net);
        return;
    }
    std::string savedir, path;
    if (!get_gamedir(SAVE_DIR, savedir)) {
        raw_print("Could not find where to put the logfile for a new game.");
        return;
    }
    int fd =
        create_game_file(savedir, static_cast<long>(static_cast<int32_t>(std::time(nullptr))), name, path);
    if (fd < 0) {
        raw_print("Could not create the logfile.");
        return;
    }
    // The engine writes the new game only when play_one_game calls this, after the game windows
    // exist. On failure the -1 becomes ERR_CREATE_FAILED, and play_one_game still closes fd.
    play_one_game([&] { return create_local_game(fd, path, options) ? fd : -1; }, FM_PLAY, fd, path.c_str(),
                  net);
}

// The player's name as the options, the command line and the prompt give it; false to stop.
bool choose_name(const creation_options &o, int mode, int role, int race, int gend, int align,
                 std::string &name) {
    // Taken from the option, where run_new_game has already put a name from the command line. A
    // name that is too long is dropped, which leads to the prompt.
    name = option_text(o.name);
    if (name.size() > static_cast<std::size_t>(PLAYER_NAME_MAX)) {
        curses_msgwin("That name is too long.", krc_notification);
        name.clear();
    }
    // Debug mode may go on with an empty name; other modes ask until there is one or the player
    // cancels.
    if (!name.empty() || mode == MODE_WIZARD)
        return true;
    return ask_player_name(name_prompt(role, race, gend, align), name);
}

void run_new_game(dv_bool net, dv_option_desc *options) {
    creation_options o;
    if (!find_creation_options(options, o)) {
        raw_print("Creation options not available?");
        return;
    }
    // A command line value of 0 or more wins over the option; a negative one means it was not
    // given.
    int role = cmdline_role >= 0 ? cmdline_role : o.role->value.e;
    int race = cmdline_race >= 0 ? cmdline_race : o.race->value.e;
    int gend = cmdline_gend >= 0 ? cmdline_gend : o.gender->value.e;
    int align = cmdline_align >= 0 ? cmdline_align : o.align->value.e;
    if (!cmdline_name.empty()) {
        dv_optvalue value{};
        value.s = const_cast<char *>(cmdline_name.c_str());
        dvlib_copy_option_value(o.name, value);
    }
    int mode = command_line.playmode != MODE_NORMAL ? command_line.playmode : o.mode->value.e;
    std::string savedir;
    // Looked up before the first question, so a missing folder stops the game before the player
    // has answered anything. start_new_game looks it up again for its own use.
    if (!net && !get_gamedir(SAVE_DIR, savedir)) {
        raw_print("Could not find where to put the logfile for a new game.");
        return;
    }
    if (!ask_high_score_question(mode, o))
        return;
    // The choices come back through the pointers, so the name prompt and the options below see the
    // final values. Cancelling here or at the name leaves no file behind, as none has been created
    // yet.
    if (!player_selection(&role, &race, &gend, &align, random_player))
        return;
    std::string name;
    if (!choose_name(o, mode, role, race, gend, align, name))
        return;
    dv_optvalue value{};
    value.s = const_cast<char *>(name.c_str());
    dvlib_copy_option_value(o.name, value);
    o.role->value.e = role;
    o.race->value.e = race;
    o.align->value.e = align;
    o.gender->value.e = gend;
    o.mode->value.e = mode;
    start_new_game(net, options, name);
}

// ---- loading ----

} // namespace

// Keeps the order of the given files, newest first when they come from list_gamefiles. A file that
// can no longer be opened or has become invalid since it was listed is left out, so the result may
// be shorter than the input.
std::vector<save_entry> read_save_entries(const std::vector<std::string> &files) {
    std::vector<save_entry> entries;
    for (const std::string &path : files) {
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        save_entry e{path, LS_INVALID, {}};
        e.status = dv_get_savegame_status(fd, &e.info);
        close(fd);
        if (e.status != LS_INVALID)
            entries.push_back(e);
    }
    return entries;
}

namespace {

// The chosen entry's index, or -1.
int pick_saved_game(const std::vector<save_entry> &entries) {
    dv_menulist menu;
    init_menulist(&menu);
    for (std::size_t i = 0; i < entries.size(); i++) {
        char line[DESCRIBE_GAME_SIZE];
        describe_game(line, entries[i].status, &entries[i].info);
        // Ids are the index plus one, which leaves 0 for a game that is in progress: it is shown
        // but cannot be chosen, as 0 is refused below. The third entry has id 3 and comes back as
        // index 2.
        int id = entries[i].status == LS_IN_PROGRESS ? 0 : static_cast<int>(i) + 1;
        add_menu_item(&menu, id, line, 0, false);
    }
    int result = CURSES_MENU_CANCELLED;
    curses_display_menu(&menu, "saved games", PICK_ONE, PLHINT_ANYWHERE, &result, curses_menu_callback);
    if (result == CURSES_MENU_CANCELLED || result <= 0 || result > static_cast<int>(entries.size()))
        return -1;
    return result - 1;
}

// ---- the command request ----

void default_get_command(void *callbackarg, dv_cmd_callback callback, dv_bool include_debug) {
    get_command(callbackarg, callback, include_debug);
}

int wait_for_interrupting_key() {
    return get_map_key(true, true, krc_interrupt_long_action);
}

void send_fixed_command(const char *name, void *callbackarg, dv_cmd_callback callback) {
    dv_cmd_and_arg cmd{};
    cmd.cmd = name;
    callback(&cmd, callbackarg);
}

// ---- replays ----

struct replay_answer {
    // The engine's callback and its argument, kept while note_replay_answer stands in for them.
    void *callbackarg;
    dv_cmd_callback callback;
};

void note_replay_answer(const dv_cmd_and_arg *cmd, void *arg) {
    auto *answer = static_cast<replay_answer *>(arg);
    // Only real steps are remembered, for send_replay_step to repeat. A null or empty name counts
    // as 0, so it is never assigned to step; "redraw" and the like leave the earlier step in
    // place.
    if (replay_step_of(cmd->cmd, cmd->arg) != 0) {
        replay_steps.step = cmd->cmd;
        replay_steps.step_arg = cmd->arg;
        replay_steps.step_arg.str = nullptr; // a step carries no text
    }
    // The position is counted before the command is passed on, because the engine may already act
    // on it inside the callback.
    note_replay_command(cmd->cmd, cmd->arg);
    answer->callback(cmd, answer->callbackarg);
}

// The first key of a command in the key table, or "?" when it has none.
std::string first_key_of(const char *command) {
    std::string keys = command_key_text(find_command(command));
    // The key text separates keys by spaces, so "a b" gives "a". Without a space find returns npos
    // and the whole text is kept.
    keys = keys.substr(0, keys.find(' '));
    return keys.empty() ? "?" : keys;
}

// Without the hint window, the message line tells how to step.
void show_replay_keys() {
    if (extrawin || !msgwin || ui_flags.gameload_message) // a notice comes first
        return;
    // Short, so that it fits beside most messages.
    std::string text = "Replay: " + first_key_of("west") + " back, " + first_key_of("east") + " on, " +
                       first_key_of("save") + " leaves";
    // The hint is shown wherever there is room. Once it has been told, lack of room is simply
    // accepted; only while it has not is the message line cleared for it below.
    if (curses_temp_message_if_room(text.c_str()) || replay_steps.keys_told) {
        replay_steps.keys_told = true;
        return;
    }
    // The first screen of a replay says how to step even where the greeting leaves no room beside
    // it: the greeting is read first.
    fresh_message_line();
    replay_steps.keys_told = curses_temp_message_if_room(text.c_str());
}

void get_replay_command(void *callbackarg, dv_cmd_callback callback, dv_bool debug) {
    // This lives on the stack, so the command source has to call back before it returns.
    replay_answer answer{callbackarg, callback};
    show_replay_keys();
    command_sources.get_command(&answer, note_replay_answer, debug);
    curses_clear_temp_messages();
    // The steps of a count run on without waiting at every message.
    skip_message_waits(repeats_remaining > 0);
}

// A count in a replay repeats the step itself (a step back too), not the engine's "repeat".
void send_replay_step(void *callbackarg, dv_cmd_callback callback) {
    // With no step remembered there is nothing to repeat, so the engine's own "repeat" is sent. It
    // is counted as one step on, which keeps the mirrored position in line.
    if (replay_steps.step.empty()) {
        note_replay_command("repeat", {});
        send_fixed_command("repeat", callbackarg, callback);
        return;
    }
    dv_cmd_and_arg cmd{};
    cmd.cmd = replay_steps.step.c_str();
    cmd.arg = replay_steps.step_arg;
    note_replay_command(cmd.cmd, cmd.arg);
    callback(&cmd, callbackarg);
}

} // namespace

// Live play, replays and the wait during long actions all take their input through this table, so
// replacing an entry changes the source for all of them.
command_request_sources command_sources = {default_get_command, wait_for_interrupting_key};

// ---- files ----

std::string clean_file_name(const std::string &name) {
    // The limit is in bytes, not characters.
    std::string out = name.substr(0, std::min<std::size_t>(name.size(), PLAYER_NAME_MAX));
    // never end inside a UTF-8 character
    if (out.size() < name.size()) {
        // name[end] is the first byte cut off. If it continues a character, the end moves back to
        // that character's first byte, which is then cut as well. A two-byte character lying
        // across the limit is thus dropped whole.
        std::size_t end = out.size();
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0) == 0x80)
            end--;
        out.resize(end);
    }
    for (char &c : out) {
        // As a signed char, the bytes of a UTF-8 character would be negative and so below 0x20;
        // unsigned, they pass unchanged.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
            c = '_';
    }
    if (!out.empty() && out[0] == '.')
        out[0] = '_';
    return out;
}

// The folder must end in a slash, as the name is appended directly. Seconds 500 and name "Ann"
// give "500_Ann.dvgame", then "500_Ann-2.dvgame" if that is taken, up to "-1000". Path is set only
// on success, and the caller owns the descriptor.
int create_game_file(const std::string &dir, long seconds, const std::string &name, std::string &path) {
    std::string file = std::to_string(seconds) + "_" + clean_file_name(name) + GAME_EXTENSION;
    for (int n = 1; n <= MAX_NAME_SUFFIX; n++) {
        std::string candidate = dir + with_suffix(file, n);
        int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        // Only a taken name is worth another suffix; a full disk or a missing right would fail for
        // each of them.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool create_local_game(int fd, const std::string &path, dv_option_desc *options) {
    if (dv_create_game(fd, options) == DVCREATE_OK)
        return true;
    // The engine refused: the file we made is empty and nobody else's.
    struct stat st;
    // Removed only if nothing was written and the path still leads to this same file. The
    // descriptor stays open for the caller.
    if (fstat(fd, &st) == 0 && st.st_size == 0 && same_file(fd, path))
        unlink(path.c_str());
    return false;
}

bool move_game_file(const std::string &path, const std::string &logdir, std::string &moved_to,
                    std::string &error) {
    // The name is kept in the log folder unless it is taken there; then "-2", "-3" and so on are
    // tried. moved_to is set only on success, error only on failure.
    std::string file = file_name_part(path);
    for (int n = 1; n <= MAX_NAME_SUFFIX; n++) {
        std::string target = logdir + with_suffix(file, n);
        if (move_no_replace(path, target) == 0) {
            sync_folder(logdir);
            sync_folder(folder_part(path));
            moved_to = target;
            return true;
        }
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return false;
        }
    }
    error = std::strerror(EEXIST);
    return false;
}

// Newest first, with nanoseconds deciding within a second. The path breaks exact ties, so the
// order of the menu does not depend on the order readdir gives.
bool compare_filetime(const gamefile &a, const gamefile &b) {
    if (a.mtime.tv_sec != b.mtime.tv_sec)
        return a.mtime.tv_sec > b.mtime.tv_sec;
    if (a.mtime.tv_nsec != b.mtime.tv_nsec)
        return a.mtime.tv_nsec > b.mtime.tv_nsec;
    return a.path < b.path;
}

// The folder must end in a slash. The result holds full paths, while unreadable gets bare names
// and may be null. A folder that cannot be opened gives an empty list.
std::vector<std::string> list_gamefiles(const std::string &dir, std::vector<std::string> *unreadable) {
    std::vector<gamefile> found;
    auto refuse = [&](const std::string &name) {
        if (unreadable)
            unreadable->push_back(name);
    };
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *entry = readdir(d)) {
            std::string name = entry->d_name;
            if (!ends_with(name, GAME_EXTENSION))
                continue;
            std::string path = dir + name;
            struct stat st;
            // only plain files: a pipe or a device would block or lie
            if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < MIN_GAME_FILE) {
                refuse(name);
                continue;
            }
            // The file may have been exchanged since lstat: O_NOFOLLOW refuses a link and
            // O_NONBLOCK keeps a pipe from holding up the menu.
            int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0) {
                refuse(name);
                continue;
            }
            dv_log_status status = dv_get_savegame_status(fd, nullptr);
            close(fd);
            if (status != LS_INVALID)
                found.push_back({path, st.st_mtim});
            else
                refuse(name);
        }
        closedir(d);
    }
    std::sort(found.begin(), found.end(), compare_filetime);
    if (unreadable)
        std::sort(unreadable->begin(), unreadable->end());
    std::vector<std::string> paths;
    for (gamefile &f : found)
        paths.push_back(std::move(f.path));
    return paths;
}

std::string unreadable_games_text(bool any_game, const std::string &dir,
                                  const std::vector<std::string> &names) {
    constexpr std::size_t named_at_most = 5;
    std::string text = any_game ? "" : "No saved games found. ";
    // With games to show and nothing unreadable the text is empty, and loadgame then shows no
    // notice.
    if (names.empty())
        return any_game ? "" : "No saved games found.";
    text += names.size() == 1 ? "1 game file" : std::to_string(names.size()) + " game files";
    text += " in " + dir + " could not be read and " +
            (names.size() == 1 ? "was left as it is: " : "were left as they are: ");
    // At most five names are listed: seven unreadable files give five names and " and 2 more".
    for (std::size_t i = 0; i < names.size() && i < named_at_most; i++)
        text += (i ? ", " : "") + names[i];
    if (names.size() > named_at_most)
        text += " and " + std::to_string(names.size() - named_at_most) + " more";
    return text + ".";
}

void describe_game(char buf[DESCRIBE_GAME_SIZE], dv_log_status status, const dv_game_info *gi) {
    // For these two states a fixed text replaces the game's own description, and game_state is not
    // read.
    const char *state_override = status == LS_CRASHED       ? "(crashed)"
                                 : status == LS_IN_PROGRESS ? "(status unavailable)"
                                                            : nullptr;
    std::string state = state_override ? state_override : bounded(gi->game_state, sizeof gi->game_state);
    const char *mode = "\t[unknown game mode]";
    switch (gi->playmode) {
    case MODE_NORMAL:
        mode = "";
        break;
    case MODE_EXPLORE:
        mode = "\t[explore]";
        break;
    case MODE_WIZARD:
        mode = "\t[wizard]";
        break;
    case MODE_SETSEED:
        mode = "\t[set seed]";
        break;
    }
    // Tabs separate the menu columns. "%3.3s" both pads and cuts to three characters, so the four
    // short fields line up. The strings made by bounded live until the call is over, and snprintf
    // cuts a line that is too long for buf.
    std::snprintf(buf, DESCRIBE_GAME_SIZE, "%s\t%3.3s-%3.3s-%3.3s-%3.3s\t%s%s",
                  bounded(gi->name, sizeof gi->name).c_str(), bounded(gi->plrole, sizeof gi->plrole).c_str(),
                  bounded(gi->plrace, sizeof gi->plrace).c_str(),
                  bounded(gi->plgend, sizeof gi->plgend).c_str(),
                  bounded(gi->plalign, sizeof gi->plalign).c_str(), state.c_str(), mode);
}

void plname_handler(const char *str, void *arg) {
    auto *answer = static_cast<name_answer *>(arg);
    answer->name.clear();
    // A null text, an escape or the server's cancel character at the start all count as
    // cancelling. A name that is too long does not: it is left empty, so that ask_player_name asks
    // again.
    if (!str || str[0] == '\033' || str[0] == SERVERCANCEL_CHAR) {
        answer->cancelled = true;
        return;
    }
    if (std::strlen(str) > static_cast<std::size_t>(PLAYER_NAME_MAX)) {
        curses_msgwin("That name is too long.", krc_notification);
        return;
    }
    answer->name = str;
}

// ---- sessions ----

void rungame(dv_bool net) {
    dv_option_desc *engine_list = curses_get_dv_opts();
    // The player's choices are written into this clone, not into the engine's list. It is freed
    // only after run_new_game returns, since creating the game inside play_one_game still reads
    // it.
    dv_option_desc *options = dvlib_clone_optlist(engine_list);
    curses_free_dv_opts(engine_list);
    if (!options) {
        raw_print("Creation options not available?");
        return;
    }
    run_new_game(net, options);
    dvlib_free_optlist(options);
}

// True once a game was opened and played, however it ended; false when nothing was played.
dv_bool loadgame() {
    std::string savedir;
    if (!get_gamedir(SAVE_DIR, savedir)) {
        raw_print("Could not find or create the save directory.");
        return false;
    }
    std::vector<std::string> unreadable;
    std::vector<save_entry> entries = read_save_entries(list_gamefiles(savedir, &unreadable));
    // Told before the menu and also when no game is left to choose, so the player learns why a
    // game is absent from the list.
    std::string problem = unreadable_games_text(!entries.empty(), savedir, unreadable);
    if (!problem.empty())
        curses_msgwin(problem.c_str(), krc_notification);
    if (entries.empty())
        return false;
    int chosen = pick_saved_game(entries);
    if (chosen < 0)
        return false;
    const std::string path = entries[static_cast<std::size_t>(chosen)].path;
    // read_save_entries has closed its descriptors, so the chosen file is opened anew; it may have
    // gone in the meantime.
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        game_ended(ERR_BAD_ARGS, path.c_str(), false);
        return false;
    }
    play_one_game([fd] { return fd; }, FM_PLAY, fd, path.c_str(), false);
    return true;
}

void play_one_game(const std::function<int()> &start, dv_followmode followmode, int fd, const char *path,
                   dv_bool net) {
    // start runs after this because it may already need the windows. It returns a descriptor or a
    // server's game number; a negative value means that no game came about.
    create_game_windows();
    int game = start();
    dv_play_status status = game >= 0 ? playgame(game, followmode) : ERR_CREATE_FAILED;
    // Closed here for each outcome, so callers must not close it. It comes before game_ended,
    // which opens the file by its path and may move it.
    if (fd >= 0)
        close(fd);
    destroy_game_windows();
    discard_message_history(0);
    game_ended(status, path, net);
}

dv_play_status playgame(int fd_or_gameno, dv_followmode followmode) {
    welcomed = 0;
    forget_replay_steps();
    set_gameload_message(nullptr);
    set_followmodes(followmode, followmode);
    int retries = NETWORK_RETRIES, reconnects = 0;
    dv_play_status status;
    for (;;) {
        set_zero_time_command(false);
        // The engine starts a replay from its beginning on each pass, so the mirrored position
        // goes back to 0. catch_up is left alone and still says how far to step.
        if (ui_flags.current_followmode == FM_REPLAY)
            replay_restarted();
        status = dvnet_play_game(fd_or_gameno, ui_flags.current_followmode);
        delete_all_gamewins();
        if (status == ERR_NETWORK_ERROR) {
            // A server keeps the game a while for its player: tried again for as long.
            bool again = ui_flags.connected_to_server ? wait_to_reconnect(++reconnects) : --retries > 0;
            if (!again)
                break;
            continue;
        }
        retries = NETWORK_RETRIES;
        reconnects = 0;
        if (status == RESTART_PLAY || status == CLIENT_RESTART)
            continue;
        if (status == REPLAY_FINISHED) {
            if (ui_flags.current_followmode != FM_REPLAY) {
                raw_print("Error: We reached the end of a replay, but weren't replaying?");
                status = GAME_DETACHED;
                break;
            }
            // There is no live game to go on with, so the replay is run again. At position 51
            // catch_up becomes 50, the next pass sets the position to 0, and
            // curses_request_command sends 50 steps. replay_passed_end must therefore come before
            // the loop's restart, which clears the position.
            if (ui_flags.available_followmode == FM_REPLAY) {
                // The engine can only begin again: the client steps back to the end by itself.
                set_gameload_message("That was the end of the replay.");
                forget_repeats();
                replay_passed_end();
                continue;
            }
            set_followmodes(ui_flags.available_followmode, ui_flags.available_followmode);
            set_gameload_message(ui_flags.current_followmode == FM_PLAY
                                     ? "The replay has caught up to the current situation of the "
                                       "game.  You are now playing live."
                                     : "The replay has caught up to the current situation of the "
                                       "game.  You are now watching live.");
            continue;
        }
        // Leaving a replay or a watched view of a game that offers another mode goes on in that
        // mode; once both modes are equal, detaching ends the session.
        if (status == GAME_DETACHED && ui_flags.current_followmode != ui_flags.available_followmode) {
            set_followmodes(ui_flags.available_followmode, ui_flags.available_followmode);
            continue;
        }
        break;
    }
    // The step state and the skipped waits belong to this session and must not reach the next
    // game.
    forget_replay_steps();
    skip_message_waits(false);
    return status;
}

void game_ended(dv_play_status status, const char *filename, dv_bool net) {
    switch (status) {
    case GAME_DETACHED:
    case ERR_RECOVER_REFUSED:
        return;
    case GAME_ALREADY_OVER:
        // A local game still in the save folder ended, but the client was stopped before the
        // game was moved away: it is finished here as at its end, or the load menu would offer
        // it forever and it would never reach the finished games.
        if (net || !filename)
            return;
        raw_print("That game is already over.");
        break;
    case GAME_OVER:
        break;
    case ERR_BAD_ARGS:
        raw_print("Error: Could not find the save file.");
        return;
    case ERR_BAD_FILE:
        raw_print("Error: This does not look like a Velmoor save file.");
        return;
    case ERR_IN_PROGRESS:
        raw_print("Error: Could not attach to the game file.");
        raw_print("(Maybe someone else is playing it, or a server restarted?)");
        return;
    case ERR_RESTORE_FAILED:
        raw_print("Error: This game requires manual recovery.");
        raw_print(net ? "Please contact the server administrator."
                      : "If you cannot recover it yourself, contact the Velmoor developers for advice.");
        return;
    case ERR_NETWORK_ERROR:
        raw_print("Error: Could not re-establish connection to server.");
        return;
    case ERR_CREATE_FAILED:
        raw_print("Error: Could not create the save file.");
        return;
    default:
        curses_impossible("Game ended in an impossible way?");
        return;
    }
    std::string player;
    if (!net && filename) {
        // The name is read while the file is still at this path, before the move below. If it
        // cannot be read, the score list is shown without a player.
        if (int fd = open(filename, O_RDONLY | O_CLOEXEC); fd >= 0) {
            dv_game_info info{};
            if (dv_get_savegame_status(fd, &info) != LS_INVALID)
                player = bounded(info.name, sizeof info.name);
            close(fd);
        }
    }
    show_topten(player.empty() ? nullptr : player.c_str(), settings.end_top, settings.end_around,
                settings.end_own);
    std::string savedir, logdir, moved_to, error;
    // Only a game directly in the save folder is moved. A finished game replayed from the log
    // folder stays where it is, and so does a file opened from elsewhere.
    if (net || !filename || !get_gamedir(SAVE_DIR, savedir) || folder_part(filename) != savedir)
        return;
    if (!get_gamedir(LOG_DIR, logdir))
        error = "there is no log folder";
    else if (move_game_file(filename, logdir, moved_to, error))
        return;
    char text[BUFSZ * 4];
    std::snprintf(text, sizeof text,
                  "Could not move the finished game to the log folder (%s); it stays at %s.", error.c_str(),
                  filename);
    raw_print(text);
}

void curses_request_command(dv_bool debug, dv_bool completed, dv_bool interrupted, void *callbackarg,
                            dv_cmd_callback callback) {
    if (!welcomed) {
        welcomed = 1;
        send_fixed_command("welcome", callbackarg, callback);
        return;
    }
    bool replaying = ui_flags.current_followmode == FM_REPLAY;
    // After the end of a replay this brings the game back to the last position without asking the
    // player. Each request uses up one step and skips the message waits; the first request after
    // the last step clears catching_up.
    if (replaying && replay_steps.catch_up > 0) {
        replay_steps.catch_up--;
        replay_steps.catching_up = true;
        skip_message_waits(true);
        note_replay_command("repeat", {});
        send_fixed_command("repeat", callbackarg, callback);
        return;
    }
    replay_steps.catching_up = false;
    bool continue_action, counted = false;
    // An interruption comes first, even with repeats left. A running count comes next, and without
    // one an unfinished action simply goes on.
    if (interrupted) {
        continue_action = false;
    } else if (repeats_remaining) {
        continue_action = counted = take_one_repeat();
    } else {
        continue_action = !completed;
    }
    if (!continue_action) {
        skip_message_waits(false);
        if (replaying)
            get_replay_command(callbackarg, callback, debug);
        else
            command_sources.get_command(callbackarg, callback, debug);
        return;
    }
    // The player's count repeats the remembered step, which may lead backwards; the engine's
    // "repeat" below would not.
    if (counted && replaying) {
        send_replay_step(callbackarg, callback);
        return;
    }
    if (settings.animation == ANIM_INSTANT) {
        send_fixed_command("repeat", callbackarg, callback);
        return;
    }
    // ERR means that no key came, so the action goes on. A key other than the signal stops it and
    // leads to asking for a new command.
    int key = command_sources.wait_for_key();
    if (key == ERR) {
        send_fixed_command("repeat", callbackarg, callback);
        return;
    }
    // A server that already has the command cancels the wait: say so, rather than lose the key.
    if (key == KEY_SIGNAL) {
        send_fixed_command("servercancel", callbackarg, callback);
        return;
    }
    command_sources.get_command(callbackarg, callback, debug);
}
