// Starting the engine, creating games, restoring them from their log and playing, watching or
// replaying them through the caller's callbacks.
#include "catalogue.h"
#include "common_options.h"
#include "engine.h"
#include "savelog.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dv {

// A Game owns its opt_rules. play_replay drops a whole Game on each step back, so without this
// release those rules would leak.
Game::~Game() {
    dvlib_free_autopickup_rules(opt_rules);
}

namespace {

// These values index both kits[].attrs and the columns of race_attr_bonus, so the three must keep
// the same order. A_COUNT is not an attribute but the size of those arrays.
enum Attribute { A_ST, A_DX, A_CO, A_IN, A_WI, A_CH, A_COUNT };

// What a role starts with. start_game picks the row by role number without a range check of its
// own, so kits needs one row for every role the engine offers.
struct StartKit {
    const char *items[3];
    int attrs[A_COUNT]; // before the race and the dice
    int hp;
};

// The attrs also serve as weights for the extra points in roll_attributes, so changing one number
// shifts the odds of all six. The first row adds up to 67, for instance.
const StartKit kits[] = {
    {{"long sword", "ring mail", "food ration"}, {16, 12, 15, 7, 8, 9}, 14},
    {{"dagger", "apple", "apple"}, {7, 11, 10, 16, 13, 10}, 10},
    {{"short sword", "leather armor", "carrot"}, {11, 16, 12, 10, 12, 8}, 12},
    {{"mace", "leather armor", "apple"}, {11, 13, 13, 15, 10, 10}, 12},
    {{"long sword", "ring mail", "food ration"}, {15, 12, 15, 8, 10, 9}, 14},
};

// human, elf, dwarf, gnome
const int race_attr_bonus[4][A_COUNT] = {
    {0, 0, 0, 0, 0, 1}, {-1, 2, -1, 1, 0, 0}, {1, -1, 2, 0, 0, -2}, {-1, 1, 0, 1, 1, -1}};

// Every attribute from the role's and race's values, one die of -1 to +1, and three more points
// where the role is strongest; strength 18 of the strong has its fraction.
void roll_attributes(Game &g, const StartKit &kit) {
    int a[A_COUNT];
    // These draws come from the game's own generator, and a restored game repeats them from the
    // seed. Adding, removing or reordering a draw here would change what follows in existing logs.
    for (int i = 0; i < A_COUNT; i++)
        a[i] = kit.attrs[i] + race_attr_bonus[g.u.race][i] + g.rng.rn(3) - 1;
    int total_weight = 0;
    for (int w : kit.attrs)
        total_weight += w;
    // A weighted pick: the drawn number is carried down the list until it falls inside an
    // attribute's share. With the first kit the total is 67; a draw of 20 passes the first share
    // of 16, leaves 4, and lands in the second share of 12. The draw is below the sum of the
    // weights, so the walk ends inside the array.
    for (int point = 0; point < 3; point++) {
        int pick = g.rng.rn(total_weight), i = 0;
        while (pick >= kit.attrs[i])
            pick -= kit.attrs[i++];
        a[i]++;
    }
    // Clamping comes last, so points above 18 are lost: 16 with a die of +1 and all three extra
    // points makes 20 and ends as 18.
    for (int &v : a)
        v = std::clamp(v, 3, 18);
    g.u.st = a[A_ST], g.u.dx = a[A_DX], g.u.co = a[A_CO], g.u.in = a[A_IN], g.u.wi = a[A_WI],
    g.u.ch = a[A_CH];
    // The 1 to 100 draw happens only at strength 18, so later draws shift with the strength
    // rolled. This must come after the clamp.
    g.u.st_extra = g.u.st == 18 ? g.rng.rnd(100) : 0;
}

// Random, never 0 (which old logs have), and no two games alike in practice.
uint64_t new_game_id() {
    uint64_t id = 0;
    if (getrandom(&id, sizeof id, 0) != static_cast<ssize_t>(sizeof id))
        id = (static_cast<uint64_t>(std::time(nullptr)) << 32) ^ static_cast<uint64_t>(getpid()) ^
             static_cast<uint64_t>(clock());
    return id ? id : 1;
}

// Folds the bytes in one at a time with an xor and a multiplication that wraps at 64 bits, so
// their order counts and the same text gives the same seed. Reading the bytes as unsigned keeps
// the result equal on platforms where char is signed. The header stores the resulting number, not
// the text.
uint64_t seed_from_text(const std::string &text) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ULL;
    return h;
}

// Sets up a new game from its header: the first level, the hero's kit and the pet.
void start_game(Game &g, const LogHeader &h) {
    g.seed = h.seed;
    g.id = h.game_id;
    g.birthdate = h.birthdate;
    g.rng.reseed(h.seed);
    g.mode = static_cast<dv_game_modes>(h.mode);
    g.u.role = h.role, g.u.race = h.race, g.u.gend = h.gend, g.u.align = h.align;
    std::snprintf(g.u.name, sizeof g.u.name, "%s", h.name.c_str());
    const StartKit &kit = kits[h.role];
    roll_attributes(g, kit);
    g.u.hp = g.u.hpmax = kit.hp + (h.race == 2 ? 2 : 0) + (g.u.co >= 17 ? 1 : 0);
    for (const char *name : kit.items) {
        int kind = itemkind_named(name);
        if (kind < 0 || itemkinds[kind].otyp < 0)
            continue;
        add_to_inv(g, make_obj(g, kind, 1));
        Obj &o = g.u.inv.back();
        if (itemkinds[kind].damage > 0 || itemkinds[kind].ac > 0)
            o.worn = o.worn || !std::any_of(g.u.inv.begin(), g.u.inv.end() - 1, [&](const Obj &x) {
                         return x.worn && (itemkinds[x.kind].damage > 0) == (itemkinds[kind].damage > 0);
                     });
    }
    make_level(g, 1);
    g.u.z = 1;
    g.u.x = g.lev().upx, g.u.y = g.lev().upy;
    g.lev().at(g.u.x, g.u.y).flags |= CF_STEPPED;
    note_event(g, "You entered the dungeon.");
}

// Kept apart from start_game because opt_pet is known only after the options record has been
// applied. The four straight neighbours are tried before the diagonals, and the first free square
// decides: if make_mon yields nothing there, or no square is free, the game goes on without a pet.
void add_pet(Game &g) {
    int kind = monkind_named("little dog");
    static const int dx[] = {1, -1, 0, 0, 1, -1, 1, -1}, dy[] = {0, 0, 1, -1, 1, 1, -1, -1};
    for (int d = 0; d < 8 && g.opt_pet; d++) {
        int x = g.u.x + dx[d], y = g.u.y + dy[d];
        if (is_passable(g.lev(), x, y) && !mon_at(g.lev(), x, y)) {
            if (Mon *m = make_mon(g, g.lev(), kind, x, y)) {
                m->tame = true;
                g.pet_id = m->id;
            }
            return;
        }
    }
}

// Carries out one logged record, for restore and for a step of play_replay. False means that the
// record cannot belong there, which makes restore give up. An options record is valid only as the
// first one, and restore handles that itself.
bool apply_record(Game &g, const LogRecord &r) {
    switch (r.type) {
    case REC_OPTIONS:
        return false;
    case REC_SETOPTION: {
        // A line without an equals sign is refused before text_to_options sees it.
        size_t eq = r.text.find('=');
        return eq != std::string::npos && text_to_options(g, r.text);
    }
    case REC_END:
        // restore stops as soon as the game is over, so it gets here only when the commands before
        // did not end the game, as after a quit.
        done(g, END_QUIT);
        return true;
    case REC_COMMAND:
        // The command is run again with the replies stored beside it. The pointer leads into the
        // record, so it must be cleared before the record can go away.
        S.answers_in = &r.answers;
        S.answers_pos = 0;
        run_command(g, r.cmd);
        S.answers_in = nullptr;
        return true;
    }
    return false;
}

// Rebuilds the game from its log up to (not including) record `upto`.
std::unique_ptr<Game> restore(const LogContents &log, size_t upto, bool show_progress = false) {
    auto g = std::make_unique<Game>();
    bool was_silent = S.silent;
    Game *was_game = S.game;
    S.silent = true;
    S.game = g.get();
    start_game(*g, log.header);
    bool ok = text_to_options(*g, log.records[0].text);
    if (ok) {
        add_pet(*g);
        update_vision(*g);
    }
    g->messages.clear(); // what setting up said was never shown: the history starts with play
    // the greeting is no record of the log, yet the player read it first
    if (ok) {
        welcome(*g, true);
        stamp_messages(*g);
    }
    // a long log tells how far it has got, in hundredths of a percent, from 0 to 10000
    constexpr size_t LONG_LOG = 1000;
    size_t total = std::min(upto, log.records.size());
    bool progress = show_progress && total > LONG_LOG && S.procs && S.procs->win_load_progress;
    size_t next_report = 0;
    for (size_t i = 1; ok && i < total && !g->over; i++) {
        if (progress && i >= next_report) {
            S.procs->win_load_progress(static_cast<int>((i - 1) * 10000 / (total - 1)));
            next_report = i + total / 20;
        }
        ok = apply_record(*g, log.records[i]);
        stamp_messages(*g);
    }
    if (progress)
        S.procs->win_load_progress(10000);
    S.silent = was_silent;
    S.game = was_game;
    if (!ok)
        return nullptr;
    g->level_changed = true;
    return g;
}

// The line kept in the header, so that a list of saved games can show it without replaying the
// log. The buffer matches the COLNO - 1 characters that encode_header stores; longer text is cut.
std::string state_text(const Game &g) {
    char buf[COLNO];
    if (g.over)
        std::snprintf(buf, sizeof buf, "%s on dungeon level %d", g.killer.c_str(), g.u.z);
    else
        std::snprintf(buf, sizeof buf, "on dungeon level %d after %s", g.u.z,
                      plural(g.moves, "move", "moves").c_str());
    return buf;
}

struct Live {
    LogHeader header;
    bool writing = false;
    bool ended = false;               // the end record is on the disk: the log takes nothing more
    bool failed = false;              // a write failed: the player was told, and nothing more is written
    std::string saved_state;          // the state text of the game as far as the log holds it
    const Command *command = nullptr; // the command being carried out, not yet in the log
};
Live live;

// The first failed write ends the session: the player is told and play stops, as a game that
// went on without being kept would lose its moves.
void log_failed(int error) {
    if (live.failed)
        return;
    live.failed = true;
    std::string text = std::string("cannot save: ") + std::strerror(error);
    S.procs->win_raw_print(text.c_str());
    // what the log holds is what the header may say: never more moves than it can give back
    live.header.state = LOGSTATE_SAVED;
    live.header.game_state = live.saved_state;
    if (write_header(S.fd, live.header))
        sync_log(S.fd);
    S.exit_request = EXIT_SAVE;
}

// A part of a record is dropped at the next load anyway; cutting it off now frees its space, and
// a cut that fails changes nothing.
void cut_back(off_t size) {
    if (size >= 0 && ftruncate(S.fd, size) != 0) {
        // what stays is dropped at the next load
    }
}

bool log_records(Game &g, const std::vector<LogRecord> &records) {
    if (live.failed)
        return false;
    off_t end = lseek(S.fd, 0, SEEK_END);
    if (!append_records(S.fd, records)) {
        int error = errno;
        cut_back(end);
        log_failed(error);
        return false;
    }
    live.saved_state = state_text(g);
    return true;
}

bool sync_or_fail() {
    if (live.failed)
        return false;
    if (!sync_log(S.fd)) {
        log_failed(errno);
        return false;
    }
    return true;
}

// The records go to the disk before the header that tells of them.
bool save_header(Game &g, LogState state) {
    if (!live.writing || live.failed || live.ended)
        return false;
    if (!sync_or_fail())
        return false;
    live.header.state = state;
    live.header.game_state = state_text(g);
    if (!write_header(S.fd, live.header)) {
        log_failed(errno);
        return false;
    }
    return sync_or_fail();
}

LogRecord command_record(const Command &c) {
    LogRecord r;
    r.cmd = c;
    r.answers = S.answers_out;
    return r;
}

// Handed to win_request_command, which passes the player's choice back through it. The text is
// copied into the Command, so the caller may reuse its buffers afterwards. Without a command the
// name stays empty, which the play loops take as a cue to ask again.
void cmd_cb(const dv_cmd_and_arg *ca, void *arg) {
    auto *c = static_cast<Command *>(arg);
    if (!ca || !ca->cmd)
        return;
    c->name = ca->cmd;
    c->argtype = ca->arg.argtype;
    c->dir = ca->arg.dir;
    c->x = ca->arg.pos.x;
    c->y = ca->arg.pos.y;
    c->invlet = ca->arg.invlet;
    c->limit = ca->arg.limit;
    // The string is read only if argtype says there is one; otherwise it becomes empty.
    c->str = ca->arg.str && (ca->arg.argtype & ARG_STR) ? ca->arg.str : "";
}

// Shows what has happened so far, then asks for the next command. Showing can run the caller's
// callbacks, which may ask to leave, so that is tested before another question is put.
Command request_command(Game &g) {
    present();
    Command c;
    if (exiting())
        return c;
    S.procs->win_request_command(g.mode == MODE_WIZARD, !wants_repeat(g), g.interrupted, &c, cmd_cb);
    return c;
}

// Turns the pending request into the caller's result. Saving, and whatever has no case of its own,
// counts as detached.
dv_play_status exit_status() {
    switch (S.exit_request) {
    case EXIT_RESTART:
        return RESTART_PLAY;
    case EXIT_QUIT:
        return GAME_OVER;
    default:
        return GAME_DETACHED;
    }
}

// The messages a restore replayed go to the caller before the greeting, on the reminder channel:
// a message window lays those out as already seen, so they fill its history without a --More--.
void hand_over_history(const Game &g) {
    for (const ShownMessage &m : g.messages)
        S.procs->win_print_message(static_cast<int>(m.turn), msgc_reminder, m.text.c_str());
}

dv_play_status play_live(Game &g, const LogContents &log) {
    bool newgame = log.records.size() == 1;
    while (!exiting()) {
        Command c = request_command(g);
        if (exiting())
            break;
        if (c.name.empty() || c.name == "welcome") {
            if (c.name == "welcome") {
                if (!newgame)
                    hand_over_history(g);
                welcome(g, newgame);
            }
            continue;
        }
        S.answers_out.clear();
        int depth = g.u.z;
        live.command = command_known(c.name) ? &c : nullptr;
        run_command(g, c);
        live.command = nullptr;
        if (live.failed)
            return GAME_DETACHED;
        // the command that ended the game went out with the end, before the tombstone; a game
        // that ended stays ended, even when the caller leaves during the tombstone
        if (live.ended)
            return GAME_OVER;
        if (exiting())
            break;
        if (command_known(c.name)) {
            if (!log_records(g, {command_record(c)}))
                return GAME_DETACHED;
            newgame = false;
            if (g.u.z != depth && !sync_or_fail()) // a whole level's play is worth a sync
                return GAME_DETACHED;
        }
    }
    if (live.failed)
        return GAME_DETACHED;
    if (S.exit_request == EXIT_QUIT) {
        S.pending.clear();
        int how = S.exit_request;
        S.exit_request = -1;
        done(g, END_QUIT);
        if (live.failed)
            return GAME_DETACHED;
        S.exit_request = how;
        return GAME_OVER;
    }
    save_header(g, LOGSTATE_SAVED);
    return live.failed ? GAME_DETACHED : exit_status();
}

// A game stopped after its end was kept but before its score was written gets its entry when it
// is next opened or viewed; an entry the score file has already is not written again.
void enter_missing_score(const LogContents &log) {
    if (log.header.mode != MODE_NORMAL || log.header.game_id == 0)
        return;
    std::unique_ptr<Game> g = restore(log, log.records.size());
    if (g && g->over)
        write_score(*g);
}

// A direction with a westward part means one step back in a replay. The flag is tested first
// because dir means nothing without it.
bool steps_back(const Command &c) {
    return (c.argtype & ARG_DIRECTION) && (c.dir == DIR_W || c.dir == DIR_NW || c.dir == DIR_SW);
}

dv_play_status play_replay(const LogContents &log, bool watch) {
    size_t pos = watch ? log.records.size() : 1;
    std::unique_ptr<Game> g = restore(log, pos, watch);
    if (!g)
        return ERR_RESTORE_FAILED;
    S.game = g.get();
    while (true) {
        Command c = request_command(*g);
        if (exiting())
            return exit_status();
        if (c.name.empty() || c.name == "welcome" || c.name == "redraw" || c.name == "servercancel" ||
            c.name == "interrupt") {
            if (c.name == "welcome" && watch)
                hand_over_history(*g);
            if (c.name == "welcome")
                msg(msgc_intro,
                    watch ? "You are watching %s's game." : "You are viewing a replay of %s's game.",
                    g->u.name);
            continue;
        }
        if (watch) {
            msg(msgc_cancelled, "You are only watching this game.");
            continue;
        }
        if (steps_back(c)) {
            if (pos > 1) {
                std::unique_ptr<Game> earlier = restore(log, pos - 1);
                if (!earlier)
                    return ERR_RESTORE_FAILED;
                pos--;
                g = std::move(earlier);
                S.game = g.get();
            }
            continue;
        }
        if (pos >= log.records.size())
            return REPLAY_FINISHED;
        S.replaying = true;
        apply_record(*g, log.records[pos++]);
        S.replaying = false;
        if (exiting())
            return exit_status();
    }
}

// An exclusive lock taken for the length of a call.
struct FileLock {
    explicit FileLock(int fd) : fd_(fd), held_(flock(fd, LOCK_EX | LOCK_NB) == 0) {}
    // Only a lock that was really obtained is given back. Copying is forbidden because the first
    // copy to go would unlock the file under the other.
    ~FileLock() {
        if (held_)
            flock(fd_, LOCK_UN);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool held() const { return held_; }

  private:
    int fd_;
    bool held_;
};

// Asks the descriptor itself how it was opened. A descriptor that cannot be queried counts as not
// writable.
bool opened_for_writing(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

struct PlayGuard {
    ~PlayGuard() {
        S.game = nullptr;
        S.fd = -1;
        S.silent = false;
        S.replaying = false;
        S.answers_in = nullptr;
        S.pending.clear();
        S.exit_request = -1;
        live = Live{};
    }
};

} // namespace

void record_option(Game &g, const std::string &line) {
    if (!live.writing || S.silent || S.replaying || !S.game || S.game != &g || line.empty())
        return;
    LogRecord r;
    r.type = REC_SETOPTION;
    r.text = line;
    log_records(g, {r});
}

// Before anything shows the end of a game, the command that ended it and the end record are on
// the disk with a header that says the game is over: a process killed at the tombstone leaves a
// finished game, not one that loads again. False when this session does not write the log or
// the end could not be kept.
bool keep_end_of_game(Game &g) {
    if (!live.writing || S.silent || S.replaying || S.game != &g || live.failed)
        return false;
    if (live.ended)
        return true;
    std::vector<LogRecord> records;
    if (live.command)
        records.push_back(command_record(*live.command));
    LogRecord end;
    end.type = REC_END;
    end.text = g.killer;
    records.push_back(end);
    if (!log_records(g, records) || !save_header(g, LOGSTATE_DONE))
        return false;
    live.ended = true;
    return true;
}

} // namespace dv

using namespace dv;

void dv_lib_init(const dv_window_procs *procs, const char *const *paths) {
    init_content();
    // The pointer is kept, not the table behind it, so the caller must keep the table alive until
    // dv_lib_exit.
    S.procs = procs;
    for (int i = 0; i < PREFIX_COUNT; i++) {
        // A missing path becomes empty. Only a closing backslash is turned round, and a path that
        // is a lone backslash is left alone.
        S.paths[i] = paths && paths[i] ? paths[i] : "";
        if (S.paths[i].size() > 1 && S.paths[i].back() == '\\') // a caller that ends folders the other way
            S.paths[i].back() = '/';
    }
}

void dv_lib_exit() {
    free_newgame_options();
    if (S.game) { // called from inside a callback, as on a hang-up: save, and unwind as callers return
        dv_exit_game(EXIT_SAVE);
        return;
    }
    // With no callbacks set, dv_play_game refuses to start until dv_lib_init is called again.
    S.procs = nullptr;
    for (std::string &p : S.paths)
        p.clear();
}

const char *const *dv_get_copyright_banner() {
    static const char *const banner[3] = {"Velmoor, a small game of rooms and corridors.",
                                          "Five levels deep; find the way down, and come back out alive.",
                                          "Every game follows from its seed."};
    return banner;
}

int dv_create_game(int fd, dv_option_desc *options) {
    init_content();
    if (fd < 0 || !options)
        return DVCREATE_FAIL;
    // a file that holds anything, or that someone holds, may be another game: never overwrite it
    FileLock lock(fd);
    struct stat st;
    if (!lock.held() || fstat(fd, &st) != 0 || st.st_size != 0)
        return DVCREATE_FAIL;
    const dv_roles_info *ri = dv_get_roles();
    auto find = [&](const char *name) { return dvlib_find_option(options, name); };
    dv_option_desc *seed = find("seed"), *role = find("role"), *race = find("race"), *gend = find("gender"),
                   *align = find("align"), *name = find("name"), *mode = find("mode");
    LogHeader h;
    std::string seed_text = seed && seed->type == OPTTYPE_STRING && seed->value.s ? seed->value.s : "";
    h.seed = seed_text.empty()
                 ? (static_cast<uint64_t>(std::time(nullptr)) << 20) ^ static_cast<uint64_t>(getpid()) ^
                       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&st))
                 : seed_from_text(seed_text);
    h.mode = mode && mode->type == OPTTYPE_ENUM ? mode->value.e : MODE_NORMAL;
    if (h.mode < MODE_NORMAL || h.mode > MODE_SETSEED)
        return DVCREATE_INVALID;
    int want[4] = {role ? role->value.e : -1, race ? race->value.e : -1, gend ? gend->value.e : -1,
                   align ? align->value.e : -1};
    int limits[4] = {ri->num_roles, ri->num_races, ri->num_genders, ri->num_aligns};
    for (int i = 0; i < 4; i++)
        if (want[i] >= limits[i] || want[i] < -2)
            return DVCREATE_INVALID;
    // open choices are made at random among the allowed combinations, from the game's own seed
    Rng pick(h.seed ^ 0x5eedULL);
    std::vector<std::array<int, 4>> fits;
    for (int r = 0; r < limits[0]; r++)
        for (int ra = 0; ra < limits[1]; ra++)
            for (int ge = 0; ge < limits[2]; ge++)
                for (int al = 0; al < limits[3]; al++) {
                    std::array<int, 4> c{r, ra, ge, al};
                    bool match = ri->matrix[((r * limits[1] + ra) * limits[2] + ge) * limits[3] + al];
                    for (int i = 0; i < 4; i++)
                        match = match && (want[i] < 0 || want[i] == c[i]);
                    if (match)
                        fits.push_back(c);
                }
    if (fits.empty())
        return DVCREATE_INVALID;
    std::array<int, 4> chosen = fits[static_cast<size_t>(pick.rn(static_cast<int>(fits.size())))];
    h.role = chosen[0], h.race = chosen[1], h.gend = chosen[2], h.align = chosen[3];
    h.name = name && name->type == OPTTYPE_STRING && name->value.s ? name->value.s : "";
    if (h.name.size() > PL_NSIZ - 1)
        return DVCREATE_INVALID;
    if (h.name.empty())
        h.name = h.mode == MODE_WIZARD ? "wizard" : "adventurer";
    Game g;
    apply_creation_options(g, options);
    h.game_state = "just created";
    h.birthdate = static_cast<uint32_t>(date_number());
    h.game_id = new_game_id();
    LogRecord opts;
    opts.type = REC_OPTIONS;
    opts.text = options_to_text(g);
    if (!write_new_log(fd, h, opts) || !sync_log(fd))
        return DVCREATE_FAIL;
    return DVCREATE_OK;
}

// A file damaged before its last record is no game that can be loaded, so it reads LS_INVALID.
dv_log_status dv_get_savegame_status(int fd, dv_game_info *info) {
    // A torn last record still counts as good here, because dv_play_game can resume such a log.
    LogContents log;
    if (fd < 0 || read_log(fd, log) != LOG_GOOD)
        return LS_INVALID;
    const LogHeader &h = log.header;
    if (info) {
        std::memset(info, 0, sizeof *info);
        const dv_roles_info *ri = dv_get_roles();
        info->playmode = static_cast<dv_game_modes>(h.mode);
        std::snprintf(info->name, sizeof info->name, "%s", h.name.c_str());
        const char *role =
            h.gend == 1 && ri->rolenames_f[h.role] ? ri->rolenames_f[h.role] : ri->rolenames_m[h.role];
        std::snprintf(info->plrole, sizeof info->plrole, "%s", role);
        std::snprintf(info->plrace, sizeof info->plrace, "%s", ri->racenames[h.race]);
        std::snprintf(info->plgend, sizeof info->plgend, "%s", ri->gendnames[h.gend]);
        std::snprintf(info->plalign, sizeof info->plalign, "%s", ri->alignnames[h.align]);
        std::snprintf(info->game_state, sizeof info->game_state, "%s", h.game_state.c_str());
    }
    // A finished game needs no look at the lock. For the others, failing to get even a shared lock
    // means that someone holds the file for play.
    if (h.state == LOGSTATE_DONE)
        return LS_DONE;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0)
        return LS_IN_PROGRESS;
    flock(fd, LOCK_UN);
    // The header says open only during play. If it still does while nobody holds the lock, the
    // process stopped without saving.
    return h.state == LOGSTATE_OPEN ? LS_CRASHED : LS_SAVED;
}

dv_play_status dv_play_game(int fd, dv_followmode followmode) {
    if (fd < 0 || !S.procs || S.game || followmode < FM_PLAY || followmode > FM_RECOVERQUIT)
        return ERR_BAD_ARGS;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return ERR_BAD_ARGS;
    bool writes = followmode == FM_PLAY || followmode == FM_RECOVERQUIT;
    if (writes && !opened_for_writing(fd)) { // the game would go on, and none of it be kept
        S.procs->win_raw_print("The save file is open for reading only.");
        return ERR_BAD_ARGS;
    }
    std::optional<FileLock> lock;
    if (writes && !lock.emplace(fd).held())
        return ERR_IN_PROGRESS;
    PlayGuard guard;
    LogContents log;
    LogCheck check = read_log(fd, log);
    if (check == LOG_NO_GAME)
        return ERR_BAD_FILE;
    if (check == LOG_DAMAGED) {
        S.procs->win_raw_print("The save file is damaged before its last record; it was left as it is.");
        return ERR_RESTORE_FAILED;
    }
    S.fd = fd;
    if (followmode == FM_REPLAY || followmode == FM_WATCH) {
        // a finished game leaves the save folder at its end, so a score its end could not write
        // is made up when the game is viewed
        if (log.header.state == LOGSTATE_DONE)
            enter_missing_score(log);
        return play_replay(log, followmode == FM_WATCH);
    }
    if (log.header.state == LOGSTATE_DONE) {
        enter_missing_score(log);
        return GAME_ALREADY_OVER;
    }
    if (log.torn && ftruncate(fd, static_cast<off_t>(log.valid_size)) != 0)
        return ERR_RESTORE_FAILED;
    std::unique_ptr<Game> g = restore(log, log.records.size(), true);
    if (!g) {
        S.procs->win_raw_print("The saved game could not be rebuilt from its log.");
        return ERR_RESTORE_FAILED;
    }
    S.game = g.get();
    live.header = log.header;
    live.writing = true;
    live.saved_state = log.header.game_state;
    if (g->over) { // the game ended, but the process stopped before the log said so
        if (!keep_end_of_game(*g))
            return GAME_DETACHED;
        write_score(*g);
        return GAME_ALREADY_OVER;
    }
    if (followmode == FM_RECOVERQUIT) {
        S.exit_request = EXIT_QUIT;
        return play_live(*g, log);
    }
    if (!save_header(*g, LOGSTATE_OPEN))
        return GAME_DETACHED;
    return play_live(*g, log);
}

dv_bool dv_exit_game(dv_exit_types exit_type) {
    if (!S.game || exit_type < EXIT_SAVE || exit_type > EXIT_RESTART)
        return 0;
    // a replay or a watched game is only left: quitting it would end a game nobody is playing
    if (exit_type == EXIT_QUIT && !live.writing)
        exit_type = EXIT_SAVE;
    // This only leaves a request; the play loops act on it once the callback has returned.
    S.exit_request = exit_type;
    // Saving and restarting write the header at once, in case the callback never returns. For
    // quitting, play_live writes it after the end record.
    if (exit_type != EXIT_QUIT)
        save_header(*S.game, LOGSTATE_SAVED);
    return 1;
}

void dv_describe_pos(int x, int y, dv_desc_buf *buf, int) {
    if (!buf)
        return;
    if (!S.game) {
        // Without a game the buffer is zeroed, so the caller does not read leftovers.
        std::memset(buf, 0, sizeof *buf);
        return;
    }
    describe_square(*S.game, x, y, buf);
}
