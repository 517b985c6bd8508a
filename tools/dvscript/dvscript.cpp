// A headless player: answers the engine's callbacks from a script and writes a readable trace.
#include "catalogue.h"
#include "common_options.h"
#include "datadir.h"
#include "durnvale.h"
#include "durnvale_client.h"
#include "menulist.h"
#include "safefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The callbacks and report functions all write here. run() points it at the --trace file and puts
// it back to stdout when that cannot be opened, so trace_written() finds a usable stream on every
// path through main().
FILE *trace = stdout;
bool dump_maps = false;
// Set by the first command request, which is answered with "welcome" instead of a script line.
// play() reads it afterwards to decide whether a local game got far enough to have a final map.
bool welcomed = false;
constexpr int MAX_REPEATS = 10000; // a multi-turn command that never ends is cut off
// Counts the "repeat" answers given since the script was last consulted; cb_request_command()
// clears it as soon as it turns to the script again.
int repeats_in_a_row = 0;
// Mismatches between script and game: a question with no fitting answer, or a line nobody used.
// The total is printed at the end of the trace and does not affect the exit status.
int failures = 0;
// A copy of the newest screen, kept because report_play() prints the map after the game call has
// returned.
dv_dbuf_entry last_map[ROWNO][COLNO];
int last_ux = 0, last_uy = 0;
// The counterpart of `welcomed` for server games: play_remote() prints a final map once a screen
// has arrived, whether or not a command was ever asked for.
bool saw_screen = false;
bool watching = false;         // following a game on a server
bool server_cancelled = false; // the server withdrew the question in hand

// 1 is for a run that went wrong, 2 for a command line that could not be accepted. parse_args()
// uses -1 for "go on", so no exit status may be negative.
constexpr int STATUS_FAILED = 1, STATUS_USAGE = 2;

// Runs of blanks separate words and are lost, so an answer put together again by tail() has single
// spaces. A blank line gives an empty list, and no word in the list is ever empty.
std::vector<std::string> split(const std::string &line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// The script's lines, read one at a time as the game comes to them: a script may be far longer
// than memory would hold, or endless. A line that is too long or cannot be read ends the
// script there, as if it had run out, and the run fails.
class Script {
  public:
    // No lines at all for an empty path.
    bool open(const std::string &path) {
        // With no reader, fill() has nothing to loop over, so the script counts as run out from
        // the start and not as failed.
        if (path.empty())
            return true;
        path_ = path;
        in_ = fopen(path.c_str(), "r");
        if (!in_) {
            fprintf(stderr, "dvscript: cannot read script '%s': %s\n", path.c_str(), strerror(errno));
            return false;
        }
        reader_ = std::make_unique<capped_line_reader>(in_, MAX_LINE);
        return true;
    }
    ~Script() {
        // The reader works on in_, so it goes before the file is closed.
        reader_.reset();
        if (in_)
            fclose(in_);
    }
    // Asking reads ahead: fill() goes through the file until a directive is in hand, the script
    // ends or reading fails.
    bool empty() { return !fill(); }
    // The next directive's words (never empty); only when !empty().
    const std::vector<std::string> &front() {
        // Does nothing while a directive is held, so front() can be called again and again for the
        // same line. The reference is to next_, which the next read overwrites; callers copy the
        // words they still need before they move on.
        fill();
        return next_;
    }
    // Just marks the directive as used; the next line is read when empty() or front() asks for it.
    void pop_front() { have_next_ = false; }
    // Becomes true when reading reaches the bad line, not before. That is why run() asks after the
    // game has ended, and the creation of a game asks again after the options.
    bool failed() const { return failed_; }

  private:
    // Far beyond any directive (a text answer is at most 255 bytes).
    static constexpr size_t MAX_LINE = 65536;

    // Keeps at most one directive in memory. Returns whether there is one, after skipping blank
    // lines and comments.
    bool fill() {
        std::string line;
        while (!have_next_ && reader_) {
            line_status status = reader_->next(line);
            if (status == line_status::line) {
                next_ = split(line);
                // The test for an empty list has to come first, since a blank line has no
                // next_[0]. A first word starting with '#' makes the whole line a comment; a '#'
                // later in the line is ordinary text.
                have_next_ = !next_.empty() && next_[0][0] != '#';
                continue;
            }
            if (status == line_status::too_long)
                fprintf(stderr, "dvscript: %s: line %ld is longer than %zu bytes\n", path_.c_str(),
                        reader_->line_number(), MAX_LINE);
            else if (status == line_status::error)
                fprintf(stderr, "dvscript: cannot read script '%s': %s\n", path_.c_str(), strerror(errno));
            // Anything but a normal end of file is a failure. Dropping the reader makes the end
            // final: later calls find no reader and report an empty script.
            failed_ = status != line_status::end;
            reader_.reset();
        }
        return have_next_;
    }

    std::string path_;
    FILE *in_ = nullptr;
    std::unique_ptr<capped_line_reader> reader_;
    std::vector<std::string> next_;
    bool have_next_ = false, failed_ = false;
};
Script script;

// The rest of a script line after its first `skip` words.
std::string tail(const std::vector<std::string> &words, size_t skip) {
    // Words are joined with one space, so {"option", "name", "a", "b"} with skip 2 gives "a b". A
    // skip at or past the end gives an empty string.
    std::string out;
    for (size_t i = skip; i < words.size(); i++)
        out += (out.empty() ? "" : " ") + words[i];
    return out;
}

// The next script line if it answers `kind`; otherwise an empty list and a noted mismatch.
std::vector<std::string> next_answer(const char *kind) {
    // A line of another kind is left in place. If a yes/no question comes up while a "cmd" line is
    // next, the question is noted as a mismatch and cancelled by the caller, and the command still
    // waits for the next command request.
    if (script.empty() || script.front()[0] != kind) {
        fprintf(trace, "  !! script has no '%s' answer here (next: %s)\n", kind,
                script.empty() ? "end of script" : script.front()[0].c_str());
        failures++;
        return {};
    }
    std::vector<std::string> w = script.front();
    script.pop_front();
    return w;
}

// Picks the topmost thing known about a square: monster, then object, then trap, then background.
// Monster and object numbers are one-based with 0 for none, so obj 5 is const_objects[4]. A number
// past the end of its table falls through to the next layer.
char map_char(const dv_dbuf_entry &e) {
    if (e.mon > 0 && e.mon <= NUMMONS)
        return def_monsyms[static_cast<int>(mons[e.mon - 1].mlet)];
    if (e.obj > 0 && e.obj <= NUM_OBJECTS)
        return def_oc_syms[static_cast<int>(const_objects[e.obj - 1].oc_class)];
    if (e.trap > 0)
        return '^';
    if (e.bg >= 0 && e.bg < S_cmap_COUNT && defsyms[e.bg].ch)
        return defsyms[e.bg].ch;
    return ' ';
}

// Trailing blanks are cut from each row, while the '|' marks the left edge so that leading blanks
// and empty rows can still be seen.
void print_map(const dv_dbuf_entry map[ROWNO][COLNO]) {
    for (int y = 0; y < ROWNO; y++) {
        std::string row;
        for (int x = 0; x < COLNO; x++)
            row += map_char(map[y][x]);
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        fprintf(trace, "  |%s\n", row.c_str());
    }
}

// The table starts at direction -2, hence the offset: -2 is names[0] "servercancel", 4 is names[6]
// "e" and 10 is names[12] "self". The order of the names must follow the values of dv_direction.
const char *dir_name(int d) {
    static const char *const names[] = {"servercancel", "none", "w",  "nw", "n",    "ne",  "e",
                                        "se",           "s",    "sw", "up", "down", "self"};
    return d >= -2 && d <= 10 ? names[d + 2] : "?";
}

// The inverse of dir_name(), found by trying each value, so script and trace share one set of
// words. An unknown word gives DIR_NONE, the same as "none".
int parse_dir(const std::string &s) {
    for (int d = -2; d <= 10; d++)
        if (s == dir_name(d))
            return d;
    return DIR_NONE;
}

// ---- callbacks ----

void cb_pause(dv_pause_reason r) {
    fprintf(trace, "pause %d\n", r);
}
// The text may hold several lines; each is indented by two blanks so that it cannot be taken for a
// trace entry of its own.
void cb_display_buffer(const char *text, dv_bool trymove) {
    fprintf(trace, trymove ? "display_buffer trymove\n" : "display_buffer\n");
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        fprintf(trace, "  %s\n", line.c_str());
}
void cb_raw_print(const char *text) {
    fprintf(trace, "raw_print %s\n", text);
}
void cb_delay() {
    fprintf(trace, "delay\n");
}
void cb_load_progress(int p) {
    fprintf(trace, "load_progress %d\n", p);
}
void cb_level_changed(int mode) {
    fprintf(trace, "level_changed %d\n", mode);
}
// Besides the trace line, this raises the flag that ends follow_until_the_server_ends_it().
void cb_server_cancel() {
    fprintf(trace, "server_cancel\n");
    server_cancelled = true;
}

// A spectator whose script has run out sits at its command prompt as a person would, while the
// game it follows goes on, until the server ends the watch or the connection ends.
void follow_until_the_server_ends_it() {
    // Cleared first, because a cancel that came earlier in the game would otherwise end the wait
    // before it began.
    server_cancelled = false;
    while (!server_cancelled) {
        // The descriptor is fetched anew each round, so a connection that has gone in the meantime
        // shows as a negative number and ends the loop.
        pollfd fd{dvnet_get_socket_fd(), POLLIN, 0};
        if (fd.fd < 0)
            break;
        // The one-second limit just brings the loop round to look at the descriptor again.
        // dvnet_check_socket_fd() has to be called when data arrives: nothing else in the loop
        // could lead to cb_server_cancel().
        if (poll(&fd, 1, 1000) > 0)
            dvnet_check_socket_fd();
    }
    fprintf(trace, "  (watch ended)\n");
}

void cb_update_status(dv_player_info *pi) {
    fprintf(trace, "status %s the %s St:%d", pi->plname, pi->rank, pi->st);
    if (pi->st_extra)
        fprintf(trace, pi->st_extra == 100 ? "/**" : "/%02d", pi->st_extra);
    fprintf(
        trace,
        " Dx:%d Co:%d In:%d Wi:%d Ch:%d Al:%d %s $:%d HP:%d(%d) Pw:%d(%d) AC:%d Xp:%d/%d T:%d S:%d Wt:%d/%d "
        "Inv:%d Mon:%d/%d",
        pi->dx, pi->co, pi->in, pi->wi, pi->ch, pi->align, pi->level_desc, pi->gold, pi->hp, pi->hpmax,
        pi->en, pi->enmax, pi->ac, pi->level, pi->xp, pi->moves, pi->score, pi->wt, pi->wtcap, pi->invslots,
        pi->monnum, pi->cur_monnum);
    for (int i = 0; i < pi->nr_items; i++)
        fprintf(trace, " %s", pi->statusitems[i]);
    fprintf(trace, "\n");
}

void cb_print_message(int turn, msg_channel channel, const char *text) {
    fprintf(trace, "message T%d c%d %s\n", turn, channel, text);
}

void cb_update_screen(dv_dbuf_entry dbuf[ROWNO][COLNO], int ux, int uy) {
    // A fingerprint of the whole screen, so two traces can be compared without printing maps. It
    // runs over the raw bytes of each cell, so a change to the layout of dv_dbuf_entry changes the
    // numbers even when the picture is the same.
    unsigned long hash = 5381;
    int effects = 0;
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++) {
            const auto *b = reinterpret_cast<const unsigned char *>(&dbuf[y][x]);
            for (size_t i = 0; i < sizeof(dv_dbuf_entry); i++)
                hash = hash * 33 + b[i];
            effects += dbuf[y][x].effect != 0;
        }
    // Only the low 32 bits are printed. They depend on nothing but the low 32 bits of each step,
    // so the width of unsigned long makes no difference to the number.
    fprintf(trace, "screen @%d,%d #%08lx%s\n", ux, uy, hash & 0xffffffffUL,
            effects ? (" effects:" + std::to_string(effects)).c_str() : "");
    if (dump_maps)
        print_map(dbuf);
    // The size is taken from last_map because dbuf, being a parameter, is a pointer and sizeof
    // would give the size of that.
    std::memcpy(last_map, dbuf, sizeof last_map);
    last_ux = ux, last_uy = uy;
    saw_screen = true;
}

// The number in brackets is what an "objects" script line has to name. '-' stands in for a missing
// letter and '*' marks a worn thing.
void print_objlist(const dv_objlist *ol) {
    for (int i = 0; i < ol->icount; i++)
        fprintf(trace, "  %c [%d] %s%s\n", ol->items[i].accel ? ol->items[i].accel : '-', ol->items[i].id,
                ol->items[i].caption, ol->items[i].worn ? " *" : "");
}

void cb_list_items(dv_objlist *ol, dv_bool invent) {
    fprintf(trace, "list_items %s %d\n", invent ? "inventory" : "floor", ol->icount);
    print_objlist(ol);
    // The callbacks that are handed a list release it themselves, so everything needed from it has
    // to be printed before this call.
    dealloc_objmenulist(ol);
}

// Changes an option of the running game, as the options menu does.
void set_game_option(const std::vector<std::string> &w) {
    // The list belongs to this function, and `o` points into it. An unknown or missing option name
    // leaves `o` null, and the change is traced as refused.
    dv_option_desc *list = dvnet_get_options();
    dv_option_desc *o = w.size() > 1 ? dvlib_find_option(list, w[1].c_str()) : nullptr;
    std::string value = tail(w, 2);
    bool ok = false;
    if (o) {
        dv_optvalue v = dvlib_string_to_optvalue(o, value.c_str());
        ok = dvnet_set_option(o->name, v);
        if (o->type == OPTTYPE_AUTOPICKUP_RULES)
            dvlib_free_autopickup_rules(v.ar);
    }
    // Starts with a line break because cb_request_command() has written the beginning of its line
    // and not ended it yet.
    fprintf(trace, "\n  set %s %s -> %s", w.size() > 1 ? w[1].c_str() : "", value.c_str(),
            ok ? "ok" : "refused");
    dvlib_free_optlist(list);
}

// Answers in a fixed order: "welcome" the first time, then "repeat" while a command is still
// running, and otherwise the next "cmd" line of the script. Lines standing before that one are
// carried out or reported on the way.
void cb_request_command(dv_bool debug, dv_bool completed, dv_bool interrupted, void *arg,
                        dv_cmd_callback cb) {
    fprintf(trace, "request_command debug=%d completed=%d interrupted=%d", debug, completed, interrupted);
    dv_cmd_and_arg ca;
    // Zeroed so that argtype starts with no bits set; each argument found below adds its own bit.
    std::memset(&ca, 0, sizeof ca);
    // Both strings live for the whole function because `ca` is given pointers into them, which
    // must still be good when cb() runs.
    std::string name, str;
    if (!welcomed) {
        welcomed = true;
        name = "welcome";
    } else if (!completed && !interrupted && !(!script.empty() && script.front()[0] == "interrupt") &&
               ++repeats_in_a_row <= MAX_REPEATS) {
        // The counter goes up only when the command is unfinished, uninterrupted and not about to
        // be interrupted by the script. With a limit of 10000, that many repeats are sent in a row
        // and the following request goes to the script.
        name = "repeat";
    } else {
        repeats_in_a_row = 0;
        // An "interrupt" line is used up here in either case: when it has just stopped a running
        // command, and when the command had already finished by itself. The second case is not
        // counted as a mismatch.
        if (!script.empty() && script.front()[0] == "interrupt")
            script.pop_front();
        // "set" lines take effect at once and the loop goes on, so several can stand before a
        // command. "save", "quitgame" and "restart" end the game without calling cb(). Any other
        // kind is an answer to a question that never came, and is counted and dropped.
        while (!script.empty() && script.front()[0] != "cmd") {
            const std::string kind = script.front()[0];
            if (kind == "set") {
                std::vector<std::string> w = script.front();
                script.pop_front();
                set_game_option(w);
                continue;
            }
            if (kind == "save" || kind == "quitgame" || kind == "restart") {
                script.pop_front();
                fprintf(trace, " -> exit %s\n", kind.c_str());
                dvnet_exit_game(kind == "save" ? EXIT_SAVE : kind == "quitgame" ? EXIT_QUIT : EXIT_RESTART);
                return;
            }
            fprintf(trace, "\n  !! unused script line '%s'", kind.c_str());
            failures++;
            script.pop_front();
        }
        // Must be tested before the ordinary end of the script below, which would leave the game
        // at once instead of staying to watch.
        if (script.empty() && watching) {
            fprintf(trace, " -> waiting\n");
            follow_until_the_server_ends_it();
            return;
        }
        // Running out of lines leaves the game by saving, so a script needs no "save" at its end.
        if (script.empty()) {
            fprintf(trace, " -> end of script\n");
            dvnet_exit_game(EXIT_SAVE);
            return;
        }
        std::vector<std::string> w = script.front();
        script.pop_front();
        name = w.size() > 1 ? w[1] : "";
        // The words after the command name are its arguments, in any order except that text= takes
        // the rest of the line. A word with none of the known prefixes is passed over.
        for (size_t i = 2; i < w.size(); i++) {
            const std::string &p = w[i];
            // rfind() with position 0 looks only at the start of the word, so this asks whether
            // the word begins with the prefix.
            if (p.rfind("dir=", 0) == 0) {
                ca.arg.argtype |= ARG_DIRECTION;
                ca.arg.dir = static_cast<dv_direction>(parse_dir(p.substr(4)));
            } else if (p.rfind("count=", 0) == 0) {
                ca.arg.argtype |= ARG_LIMIT;
                ca.arg.limit = std::atoi(p.c_str() + 6);
            } else if (p.rfind("item=", 0) == 0 && p.size() > 5) {
                ca.arg.argtype |= ARG_OBJECT;
                // One letter is taken: "item=abc" means item a. The size test above makes sure
                // that there is one.
                ca.arg.invlet = p[5];
            } else if (p.rfind("pos=", 0) == 0) {
                ca.arg.argtype |= ARG_POS;
                // Both start at 0 because sscanf() leaves alone what it cannot read: "pos=12"
                // gives 12,0.
                int x = 0, y = 0;
                std::sscanf(p.c_str() + 4, "%d,%d", &x, &y);
                ca.arg.pos = {static_cast<short>(x), static_cast<short>(y)};
            } else if (p.rfind("text=", 0) == 0) {
                ca.arg.argtype |= ARG_STR;
                // The text runs to the end of the line. "text=two more words" arrives as three
                // words; substr(5) gives "two" and tail() adds "more words". A "dir=" after it
                // would be part of the text, hence the break.
                str = p.substr(5) + (i + 1 < w.size() ? " " + tail(w, i + 1) : "");
                break;
            }
        }
    }
    // Set only now that both strings have their final contents, since assigning to a string can
    // move its characters.
    ca.cmd = name.c_str();
    ca.arg.str = str.empty() ? nullptr : str.c_str();
    fprintf(trace, " -> %s", name.c_str());
    if (ca.arg.argtype & ARG_DIRECTION)
        fprintf(trace, " dir=%s", dir_name(ca.arg.dir));
    if (ca.arg.argtype & ARG_LIMIT)
        fprintf(trace, " count=%d", ca.arg.limit);
    if (ca.arg.argtype & ARG_OBJECT)
        fprintf(trace, " item=%c", ca.arg.invlet);
    fprintf(trace, "\n");
    cb(&ca, arg);
}

void cb_display_menu(dv_menulist *ml, const char *title, int how, int hint, void *arg, dv_menu_callback cb) {
    fprintf(trace, "menu \"%s\" how=%d hint=%d\n", title ? title : "", how, hint);
    for (int i = 0; i < ml->icount; i++)
        fprintf(trace, "  %s[%d] %s\n", ml->items[i].role == MI_HEADING ? "# " : "", ml->items[i].id,
                ml->items[i].caption);
    // Released before the script is asked; from here on only the numbers in `ids` matter.
    dealloc_menulist(ml);
    std::vector<int> ids;
    int count = 0;
    // A menu that is only shown takes no script line and reports 0. For the others, "menu 3 7"
    // picks the ids 3 and 7 and reports 2, while "menu cancel", a bare "menu" and a missing answer
    // all report -1.
    if (how != PICK_NONE) {
        std::vector<std::string> w = next_answer("menu");
        if (w.size() < 2 || w[1] == "cancel")
            count = -1;
        else
            for (size_t i = 1; i < w.size(); i++)
                ids.push_back(std::atoi(w[i].c_str()));
        // Still 0 means not cancelled; the -1 of a cancelled menu must not be replaced by the
        // number of ids.
        if (count == 0)
            count = static_cast<int>(ids.size());
    }
    fprintf(trace, "  -> %d\n", count);
    cb(ids.data(), count, arg);
}

void cb_display_objects(dv_objlist *ol, const char *title, int how, int hint, void *arg,
                        dv_objmenu_callback cb) {
    fprintf(trace, "objects \"%s\" how=%d hint=%d\n", title ? title : "", how, hint);
    print_objlist(ol);
    dealloc_objmenulist(ol);
    std::vector<dv_objresult> picks;
    int count = 0;
    if (how != PICK_NONE) {
        std::vector<std::string> w = next_answer("objects");
        if (w.size() < 2 || w[1] == "cancel")
            count = -1;
        else
            for (size_t i = 1; i < w.size(); i++) {
                // The count stays -1 unless the word gives one: "5:3" becomes id 5 with count 3,
                // while for "5" sscanf() stops at the missing colon and leaves -1 alone.
                dv_objresult r{0, -1};
                std::sscanf(w[i].c_str(), "%d:%d", &r.id, &r.count);
                picks.push_back(r);
            }
        if (count == 0)
            count = static_cast<int>(picks.size());
    }
    fprintf(trace, "  -> %d\n", count);
    cb(picks.data(), count, arg);
}

dv_query_key_result cb_query_key(const char *query, dv_query_key_flags flags, dv_bool allow_count) {
    std::vector<std::string> w = next_answer("key");
    // Escape without a count, which is also the answer when the script has none. "key d 3" gives d
    // with count 3, but the count is dropped when the question does not allow one.
    dv_query_key_result r{27, -1};
    if (w.size() > 1)
        r.key = static_cast<unsigned char>(w[1][0]);
    if (w.size() > 2 && allow_count)
        r.count = std::atoi(w[2].c_str());
    // Escape is shown as '?' so that no control character gets into the trace.
    fprintf(trace, "query_key \"%s\" flags=%d count=%d -> %c", query, flags, allow_count,
            r.key == 27 ? '?' : r.key);
    if (allow_count && r.count > 0)
        fprintf(trace, " %d", r.count);
    fprintf(trace, "\n");
    return r;
}

dv_getpos_result cb_getpos(int x, int y, dv_bool force, const char *goal) {
    std::vector<std::string> w = next_answer("pos");
    // The default is a cancel at the position the question started from. It is replaced only by a
    // "pos" line with exactly two coordinates.
    dv_getpos_result r{DVCR_CLIENT_CANCEL, static_cast<short>(x), static_cast<short>(y)};
    if (w.size() == 3) {
        r.howclosed = DVCR_ACCEPTED;
        r.x = static_cast<short>(std::atoi(w[1].c_str()));
        r.y = static_cast<short>(std::atoi(w[2].c_str()));
    }
    // Any howclosed other than 0 is shown as "cancel", which relies on DVCR_ACCEPTED being 0.
    fprintf(trace, "getpos %d,%d \"%s\" force=%d -> %s %d,%d\n", x, y, goal, force,
            r.howclosed ? "cancel" : "ok", r.x, r.y);
    return r;
}

dv_direction cb_getdir(const char *query, dv_bool restricted) {
    std::vector<std::string> w = next_answer("dir");
    dv_direction d = w.size() > 1 ? static_cast<dv_direction>(parse_dir(w[1])) : DIR_NONE;
    fprintf(trace, "getdir \"%s\" restricted=%d -> %s\n", query, restricted, dir_name(d));
    return d;
}

char cb_yn(const char *query, const char *resp, char def) {
    std::vector<std::string> w = next_answer("yn");
    // Takes the first character of the answer as it stands; it is not compared with the allowed
    // replies in `resp`, nor is `def` used when there is no answer.
    char c = w.size() > 1 ? w[1][0] : '\033';
    fprintf(trace, "yn \"%s\" [%s] def=%c -> %c\n", query, resp ? resp : "", def ? def : '-',
            c == '\033' ? '?' : c);
    return c;
}

void cb_getlin(const char *query, void *arg, dv_getlin_callback cb) {
    std::vector<std::string> w = next_answer("line");
    // A missing answer is sent as a lone escape, which stands for cancelling. A bare "line" in the
    // script is something else: it answers with an empty text.
    std::string text = w.empty() ? "\033" : tail(w, 1);
    fprintf(trace, "getlin \"%s\" -> %s\n", query, text == "\033" ? "(cancel)" : text.c_str());
    cb(text.c_str(), arg);
}

// Words the armour class as "AC" and fills in the first %s and %d, as a client would.
void cb_format(const char *fmt, int fmt_type, int param, void *arg, dv_getlin_callback cb) {
    // For type 1 and param 7, "%s %d" becomes "AC 7". For other types the word is empty, so %s
    // just disappears. The text is filled in by hand and fmt is never used as a printf format.
    std::string text = fmt, word = fmt_type == 1 ? "AC" : "", number = std::to_string(param);
    if (size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, word);
    if (size_t at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, number);
    fprintf(trace, "format \"%s\" type=%d param=%d -> %s\n", fmt, fmt_type, param, text.c_str());
    cb(text.c_str(), arg);
}

void cb_outrip(dv_menulist *ml, dv_bool tombstone, const char *name, int gold, const char *killer,
               int end_how, int) {
    fprintf(trace, "outrip tombstone=%d name=%s gold=%d killer=\"%s\" end_how=%d\n", tombstone, name, gold,
            killer, end_how);
    for (int i = 0; i < ml->icount; i++)
        fprintf(trace, "  %s\n", ml->items[i].caption);
    dealloc_menulist(ml);
}

// Filled by position, so the order has to be that of the members of dv_window_procs. The compiler
// would not notice some mix-ups: cb_load_progress and cb_level_changed have the same type, as do
// cb_delay and cb_server_cancel.
const dv_window_procs procs = {
    cb_pause,           cb_display_buffer,
    cb_update_status,   cb_print_message,
    cb_request_command, cb_display_menu,
    cb_display_objects, cb_list_items,
    cb_update_screen,   cb_raw_print,
    cb_query_key,       cb_getpos,
    cb_getdir,          cb_yn,
    cb_getlin,          cb_format,
    cb_delay,           cb_load_progress,
    cb_level_changed,   cb_outrip,
    cb_server_cancel,
};

// Indexed by the value of the status, with GAME_CREATED as the last. A status added to the enum
// needs its name at the same place here.
const char *status_name(int s) {
    static const char *const names[] = {"GAME_DETACHED",      "GAME_OVER",           "GAME_ALREADY_OVER",
                                        "RESTART_PLAY",       "CLIENT_RESTART",      "REPLAY_FINISHED",
                                        "ERR_BAD_ARGS",       "ERR_BAD_FILE",        "ERR_IN_PROGRESS",
                                        "ERR_RESTORE_FAILED", "ERR_RECOVER_REFUSED", "ERR_NETWORK_ERROR",
                                        "ERR_CREATE_FAILED",  "GAME_CREATED"};
    return s >= 0 && s <= GAME_CREATED ? names[s] : "?";
}

const char *log_status_name(dv_log_status s) {
    // Without a default label, a compiler can warn when dv_log_status gains a value that has no
    // name here.
    switch (s) {
    case LS_CRASHED:
        return "LS_CRASHED";
    case LS_INVALID:
        return "LS_INVALID";
    case LS_SAVED:
        return "LS_SAVED";
    case LS_DONE:
        return "LS_DONE";
    case LS_IN_PROGRESS:
        return "LS_IN_PROGRESS";
    }
    return "?";
}

const char *const usage_text =
    "usage: dvscript [--data DIR] [--scores DIR] [--dumps DIR] [--maps] [--trace FILE]\n"
    "                (--new FILE | --load FILE | --replay FILE | --status FILE) [SCRIPT]\n"
    "       dvscript --connect HOST[:PORT] --user NAME [--register] [--email ADDRESS]\n"
    "                [--ca CERT] [--fingerprint SHA256] [--plain] [--maps] [--trace FILE]\n"
    "                (--new | --load ID | --watch ID | --replay ID | --list WHICH | --topten) [SCRIPT]\n"
    "       dvscript --help | --version\n";

void print_help() {
    fputs(usage_text, stdout);
    fputs("\n"
          "  --new FILE     create a new game in FILE, which must not exist yet, and play it\n"
          "  --load FILE    play on a saved game\n"
          "  --replay FILE  step through a game's log (the file is only read)\n"
          "  --status FILE  print what the engine says about the file (only read)\n"
          "  --data DIR     where level files are looked for (default: the shipped data)\n"
          "  --scores DIR   where the score file and its lock live (default: the score and\n"
          "                 lock folders of the per-user data folder, as the game has them)\n"
          "  --dumps DIR    where the dump of an ended game is written (default: none is)\n"
          "  --maps         add a picture of the map to every screen update\n"
          "  --trace FILE   write the trace there instead of to standard output\n"
          "\n"
          "Against a game server (the password comes from DVSCRIPT_PASSWORD):\n"
          "  --connect HOST[:PORT]  the server ([::1]:PORT for an IPv6 address; no port: the\n"
          "                 default one)\n"
          "  --user NAME    the account; --register creates it (with --email ADDRESS)\n"
          "  --ca CERT      trust the certificates this file holds, such as the server's own\n"
          "  --fingerprint SHA256  accept only the certificate with this fingerprint\n"
          "  --plain        plain TCP, for a server configured without TLS\n"
          "  --new          create a game on the server and play it\n"
          "  --load ID      play a game of the account; --watch ID follows anyone's game live;\n"
          "                 --replay ID steps through a finished one\n"
          "  --list WHICH   print a game list: mine, mine-completed, all or all-completed\n"
          "  --topten       print the server's score list\n",
          stdout);
}

// Returns the status so that parse_args() can report and end in a single statement.
int usage_error(const std::string &why) {
    fprintf(stderr, "dvscript: %s\n%s", why.c_str(), usage_text);
    return STATUS_USAGE;
}

struct Args {
    // `mode` is the option as typed, such as "--load", and empty until a game is chosen. `file` is
    // the value that came with it: a path for a local game, a game number or the name of a list on
    // a server.
    std::string data, scores, dumps, file, mode, script_path, trace_path;
    // against a server
    std::string connect, host, user, email, ca, fingerprint, list;
    int port = 0;
    bool reg = false, plain = false;
};

// HOST, HOST:PORT, [IPV6] or [IPV6]:PORT; a bare IPv6 address has no port.
bool split_address(const std::string &address, std::string &host, int &port) {
    std::string port_text;
    if (!address.empty() && address[0] == '[') {
        // For "[::1]:4000" the bracket closes at 4, so the host is the three characters "::1" and
        // the port text starts at 6. After the bracket there may be nothing or a colon; "[::1]x"
        // is refused.
        const size_t close = address.find(']');
        if (close == std::string::npos || (close + 1 < address.size() && address[close + 1] != ':'))
            return false;
        host = address.substr(1, close - 1);
        if (close + 1 < address.size())
            port_text = address.substr(close + 2);
    } else if (std::count(address.begin(), address.end(), ':') == 1) {
        host = address.substr(0, address.find(':'));
        port_text = address.substr(address.find(':') + 1);
    } else {
        // Reached with no colon, or with two or more outside brackets, which is how a bare IPv6
        // address is told from HOST:PORT.
        host = address;
    }
    if (host.empty())
        return false;
    port = 0;
    // An empty port text counts as "no port given", so "host:" would otherwise be accepted as if
    // the colon were not there.
    if (address.find(':') != std::string::npos && address.back() == ':')
        return false;
    // The limit is checked after each digit, so the number cannot overflow however long the text:
    // "65536" is refused at its last digit, and a longer one no later.
    for (char c : port_text)
        if (c < '0' || c > '9' || (port = port * 10 + (c - '0')) > 65535)
            return false;
    return true;
}

// -1 to go on; otherwise the status to end with at once (help, version, a usage error).
int parse_args(int argc, char **argv, Args &args) {
    bool remote = false; // --connect anywhere changes what --new and the game options take
    // The whole line is searched first because --new may stand before --connect, and whether it
    // takes a file has to be known by then.
    for (int i = 1; i < argc; i++)
        remote = remote || std::string(argv[i]) == "--connect";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help") {
            print_help();
            return 0;
        }
        if (a == "--version") {
            printf("dvscript (Velmoor) %s\n", VELMOOR_VERSION);
            return 0;
        }
        // Options that choose a game and take a value. --watch and --list count only with
        // --connect; without it they end up as unexpected arguments.
        bool names_game = (a == "--new" && !remote) || a == "--load" || a == "--replay" || a == "--status" ||
                          (remote && (a == "--watch" || a == "--list"));
        const bool takes_value = a == "--data" || a == "--scores" || a == "--dumps" || a == "--trace" ||
                                 a == "--connect" || a == "--user" || a == "--email" || a == "--ca" ||
                                 a == "--fingerprint";
        // Checked once for every option with a value, so that each argv[++i] below has something
        // to read. A new option that takes a value has to be added to one of the two conditions
        // above.
        if ((names_game || takes_value) && i + 1 == argc)
            return usage_error("'" + a + "' needs a value");
        // On a server these two choose what to do without a value, so they are handled before
        // names_game and leave `file` empty.
        if (remote && (a == "--new" || a == "--topten")) {
            if (!args.mode.empty())
                return usage_error("one game at a time: '" + args.mode + "' and '" + a + "'");
            args.mode = a;
        } else if (a == "--connect") {
            args.connect = argv[++i];
            if (!split_address(args.connect, args.host, args.port))
                return usage_error("'" + args.connect + "' is no HOST[:PORT]");
        } else if (a == "--user") {
            args.user = argv[++i];
        } else if (a == "--email") {
            args.email = argv[++i];
        } else if (a == "--ca") {
            args.ca = argv[++i];
        } else if (a == "--fingerprint") {
            args.fingerprint = argv[++i];
        } else if (a == "--register") {
            args.reg = true;
        } else if (a == "--plain") {
            args.plain = true;
        } else if (a == "--data") {
            args.data = argv[++i];
        } else if (a == "--scores") {
            args.scores = argv[++i];
        } else if (a == "--dumps") {
            args.dumps = argv[++i];
        } else if (a == "--maps") {
            dump_maps = true;
        } else if (a == "--trace") {
            args.trace_path = argv[++i];
        } else if (names_game) {
            if (!args.mode.empty())
                return usage_error("one game at a time: '" + args.mode + "' and '" + a + "'");
            args.mode = a;
            args.file = argv[++i];
        } else if (args.script_path.empty() && !a.empty() && a[0] != '-') {
            // One plain word is accepted as the script; a second one, or an unknown option, is an
            // error.
            args.script_path = a;
        } else {
            return usage_error("unexpected argument '" + a + "'");
        }
    }
    if (args.mode.empty())
        return usage_error(remote ? "no game given (--new, --load, --watch, --replay, --list or --topten)"
                                  : "no game file given");
    if (remote && args.mode == "--status")
        return usage_error("'--status' reads a local file");
    if (!remote && !args.user.empty())
        return usage_error("'--user' belongs with '--connect'");
    if (remote && args.user.empty())
        return usage_error("'--connect' needs '--user NAME'");
    if (remote && args.mode == "--list" && args.file != "mine" && args.file != "mine-completed" &&
        args.file != "all" && args.file != "all-completed")
        return usage_error("'--list' takes mine, mine-completed, all or all-completed");
    if (remote && (args.mode == "--load" || args.mode == "--watch" || args.mode == "--replay")) {
        char *end = nullptr;
        // `end` has to reach the end of the text, so "12x" is refused. The upper limit keeps the
        // number within int, which is what run_remote_game() reads it as.
        const long id = std::strtol(args.file.c_str(), &end, 10);
        if (args.file.empty() || *end || id < 0 || id > 2147483647)
            return usage_error("'" + args.mode + "' takes a game number");
    }
    return -1;
}

// Scores and their lock go where --scores says, or where the game itself keeps them (the score
// and lock folders of the per-user data folder), never into the current folder.
bool score_folders(const Args &args, bool plays, std::string &scores, std::string &locks) {
    if (!args.scores.empty()) {
        // With --scores one folder serves for both, and it is not created here.
        scores = locks = args.scores;
        return true;
    }
    std::string base = velmoor_user_data_dir();
    if (base.empty()) {
        fprintf(stderr, "dvscript: no home folder to keep scores in; give --scores DIR\n");
        return false;
    }
    scores = base + "/score";
    locks = base + "/lock";
    // Folders are made only when a game is going to be played; a replay or a status query gets the
    // names and leaves the disk as it is.
    for (const std::string &folder : {scores, locks})
        if (plays && !make_private_folders(folder)) {
            fprintf(stderr, "dvscript: cannot make the folder '%s': %s\n", folder.c_str(), strerror(errno));
            return false;
        }
    return true;
}

bool set_creation_options(dv_option_desc *list) {
    // Takes the "option" lines at the head of the script and stops at the first line of another
    // kind. An option further down is no longer a setting for the new game and is reported as
    // unused.
    while (!script.empty() && script.front()[0] == "option") {
        std::vector<std::string> w = script.front();
        script.pop_front();
        dv_option_desc *o = w.size() > 1 ? dvlib_find_option(list, w[1].c_str()) : nullptr;
        std::string value = tail(w, 2);
        if (!o) {
            fprintf(stderr, "dvscript: unknown option '%s'\n", w.size() > 1 ? w[1].c_str() : "");
            return false;
        }
        dv_optvalue v = dvlib_string_to_optvalue(o, value.c_str());
        if (!dvlib_option_value_ok(o, v)) {
            fprintf(stderr, "dvscript: bad value '%s' for option '%s'\n", value.c_str(), o->name);
            return false;
        }
        dvlib_copy_option_value(o, v);
        if (o->type == OPTTYPE_AUTOPICKUP_RULES)
            dvlib_free_autopickup_rules(v.ar);
    }
    return true;
}

int show_status(int fd) {
    dv_game_info gi;
    // `gi` is printed only for a file the engine recognises; for LS_INVALID the name of the status
    // stands alone.
    dv_log_status s = dv_get_savegame_status(fd, &gi);
    fprintf(trace, "%s", log_status_name(s));
    if (s != LS_INVALID)
        fprintf(trace, " %s %s %s %s %s mode=%d \"%s\"", gi.name, gi.plrole, gi.plrace, gi.plgend, gi.plalign,
                gi.playmode, gi.game_state);
    fprintf(trace, "\n");
    return s == LS_INVALID ? STATUS_FAILED : 0;
}

// The end of a played game in the trace: its status, the last map seen and what the script left.
int report_play(dv_play_status status, bool show_map) {
    fprintf(trace, "play_game -> %s\n", status_name(status));
    if (show_map) {
        fprintf(trace, "final map @%d,%d\n", last_ux, last_uy);
        print_map(last_map);
    }
    // Commands left over are no mismatch, since a game may end early, but other lines are. Going
    // through the rest also reads the script to its end, so a bad line there still makes the run
    // fail.
    for (; !script.empty(); script.pop_front())
        if (script.front()[0] != "cmd") {
            fprintf(trace, "  !! unused script line '%s'\n", script.front()[0].c_str());
            failures++;
        }
    fprintf(trace, "script mismatches: %d\n", failures);
    // Relies on the errors standing together in dv_play_status, from ERR_BAD_ARGS to
    // ERR_CREATE_FAILED, in the order status_name() lists them.
    return status >= ERR_BAD_ARGS && status <= ERR_CREATE_FAILED ? STATUS_FAILED : 0;
}

int play(int fd, dv_followmode fm) {
    dv_play_status status;
    // RESTART_PLAY asks for the same game to be entered again; any other status is final.
    while ((status = dvnet_play_game(fd, fm)) == RESTART_PLAY)
        fprintf(trace, "play_game -> RESTART_PLAY\n");
    return report_play(status, welcomed && status != ERR_BAD_FILE);
}

// Looking at a game never changes its file, and a new game never replaces one: a new game's
// options come from the script before the file is made, and a game that cannot be made in it
// leaves no empty file behind.
int run_game(const Args &args) {
    bool is_new = args.mode == "--new";
    dv_option_desc *options = is_new ? dvnet_get_options() : nullptr;
    // An unreadable line looks to set_creation_options() like the end of the script. Without the
    // second test a game would be made with only part of its options.
    if (is_new && (!set_creation_options(options) || script.failed())) {
        dvlib_free_optlist(options);
        return STATUS_FAILED;
    }
    // O_EXCL makes the open fail if the file exists, which is what keeps --new from touching an
    // old game. A replay and a status query open the file read-only.
    int flags = is_new ? O_RDWR | O_CREAT | O_EXCL : args.mode == "--load" ? O_RDWR : O_RDONLY;
    int fd = open(args.file.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) {
        fprintf(stderr, "dvscript: cannot open '%s': %s\n", args.file.c_str(), strerror(errno));
        dvlib_free_optlist(options);
        return STATUS_FAILED;
    }
    int status = 0;
    if (is_new) {
        int created = dv_create_game(fd, options);
        dvlib_free_optlist(options);
        fprintf(trace, "create_game -> %d\n", created);
        if (created != DVCREATE_OK)
            fprintf(stderr, "dvscript: the engine made no game in '%s' (%s)\n", args.file.c_str(),
                    created == DVCREATE_INVALID ? "options refused" : "the file is in use or not empty");
        struct stat st;
        // The file was made by the open above, so it is removed if the engine wrote nothing to it.
        // One that has contents is kept.
        if (created != DVCREATE_OK && fstat(fd, &st) == 0 && st.st_size == 0)
            unlink(args.file.c_str());
        status = created == DVCREATE_OK ? play(fd, FM_PLAY) : STATUS_FAILED;
    } else if (args.mode == "--status") {
        status = show_status(fd);
    } else {
        status = play(fd, args.mode == "--replay" ? FM_REPLAY : FM_PLAY);
    }
    close(fd);
    return status;
}

int run_remote(const Args &args);

int run(const Args &args) {
    // The script is opened before the trace, so a mistyped script name does not empty a trace file
    // from an earlier run.
    if (!script.open(args.script_path))
        return STATUS_FAILED;
    // fopen() overwrites `trace` with null on failure, so it has to be set back before anything
    // uses it.
    if (!args.trace_path.empty() && !(trace = fopen(args.trace_path.c_str(), "w"))) {
        trace = stdout;
        fprintf(stderr, "dvscript: cannot write the trace '%s': %s\n", args.trace_path.c_str(),
                strerror(errno));
        return STATUS_FAILED;
    }
    if (!args.connect.empty()) {
        setvbuf(trace, nullptr, _IOLBF, 0); // a spectator or player cut off still leaves its trace
        const int status = run_remote(args);
        return script.failed() ? STATUS_FAILED : status;
    }
    std::string scores, locks;
    if (!score_folders(args, args.mode == "--new" || args.mode == "--load", scores, locks))
        return STATUS_FAILED;
    // Filled by position, in the order of the engine's path prefixes. The entries point into
    // `scores`, `locks` and `args`, which therefore stay alive until after dv_lib_exit().
    const char *paths[PREFIX_COUNT] = {scores.c_str(), args.data.c_str(), scores.c_str(),
                                       locks.c_str(),  scores.c_str(),    args.dumps.c_str()};
    dv_lib_init(&procs, paths);
    int status = run_game(args);
    dv_lib_exit();
    // A script that broke off fails the run even if the game itself ended well.
    return script.failed() ? STATUS_FAILED : status;
}

// ---- against a server ----

// A null list is an empty one, unless the server failed to give it: then the run fails.
bool list_failed(const char *what) {
    // The error text decides: if it is empty, the null list simply meant no entries.
    if (!*dvnet_last_error())
        return false;
    fprintf(stderr, "dvscript: no %s from the server: %s\n", what, dvnet_last_error());
    return true;
}

int print_games(const std::string &which) {
    int count = 0;
    const bool completed = which.find("completed") != std::string::npos;
    // The name of the list gives both arguments: "mine-completed" asks for finished games of this
    // account, "all" for running games of everyone.
    dvnet_game *games = dvnet_list_games(completed, which.rfind("all", 0) == 0, &count);
    if (!games && list_failed("game list"))
        return STATUS_FAILED;
    fprintf(trace, "list_games %s -> %d\n", which.c_str(), games ? count : 0);
    for (int i = 0; games && i < count; i++) {
        const dvnet_game &g = games[i];
        fprintf(trace, "  game %d %s %s %s %s %s %s mode=%d \"%s\"\n", g.gameid, log_status_name(g.status),
                g.i.name, g.i.plrole, g.i.plrace, g.i.plgend, g.i.plalign, g.i.playmode, g.i.game_state);
    }
    std::free(games);
    return 0;
}

int print_topten() {
    int count = 0;
    char msg[BUFSZ] = "";
    dv_topten_entry *entries = dvnet_get_topten(&count, msg, nullptr, 10, 2, 0);
    if (!entries && list_failed("score list"))
        return STATUS_FAILED;
    fprintf(trace, "topten -> %d%s%s\n", entries ? count : 0, *msg ? " " : "", msg);
    for (int i = 0; entries && i < count; i++) {
        const dv_topten_entry &e = entries[i];
        fprintf(trace, "  score %d %d %s %s %s %s %s \"%s\"\n", e.rank, e.points, e.name, e.plrole, e.plrace,
                e.plgend, e.plalign, e.death);
    }
    std::free(entries);
    return 0;
}

// As the client does: a lost connection is tried again, three times in a row at most.
int play_remote(int game, dv_followmode fm) {
    // Has to be set before the game is entered, because cb_request_command() reads it when the
    // script runs out.
    watching = fm == FM_WATCH;
    dv_play_status status;
    // Only a network error brings the loop round again. The first two are traced and tried again;
    // the third is kept as the final status.
    for (int tries = 1;; tries++) {
        while ((status = dvnet_play_game(game, fm)) == RESTART_PLAY)
            fprintf(trace, "play_game -> RESTART_PLAY\n");
        if (status != ERR_NETWORK_ERROR || tries == 3)
            break;
        fprintf(trace, "play_game -> ERR_NETWORK_ERROR (%s), again\n", dvnet_last_error());
    }
    if (status >= ERR_BAD_ARGS && status <= ERR_CREATE_FAILED && *dvnet_last_error())
        fprintf(stderr, "dvscript: %s\n", dvnet_last_error());
    return report_play(status, saw_screen);
}

int run_remote_game(const Args &args) {
    if (args.mode == "--list")
        return print_games(args.file);
    if (args.mode == "--topten")
        return print_topten();
    if (args.mode != "--new") {
        const int game = std::atoi(args.file.c_str());
        return play_remote(game, args.mode == "--watch"    ? FM_WATCH
                                 : args.mode == "--replay" ? FM_REPLAY
                                                           : FM_PLAY);
    }
    dv_option_desc *options = dvnet_get_options();
    if (!options) {
        fprintf(stderr, "dvscript: the server sent no options for a new game: %s\n", dvnet_last_error());
        return STATUS_FAILED;
    }
    // As for a local game, a script that could not be read stops the creation. The options are
    // released on both paths before the result is looked at.
    const bool ok = set_creation_options(options) && !script.failed();
    const int game = ok ? dvnet_create_game(options) : -1;
    dvlib_free_optlist(options);
    if (!ok)
        return STATUS_FAILED;
    fprintf(trace, "create_game -> %d\n", game);
    // A game number of 0 or more is a success, and play_remote() goes on with that number.
    if (game < 0) {
        fprintf(stderr, "dvscript: the server made no game%s%s\n", *dvnet_last_error() ? ": " : "",
                dvnet_last_error());
        return STATUS_FAILED;
    }
    return play_remote(game, FM_PLAY);
}

int run_remote(const Args &args) {
    const char *password = std::getenv("DVSCRIPT_PASSWORD");
    // Looked at before the library is started, so this return has nothing to shut down.
    if (!password || !*password) {
        fprintf(stderr, "dvscript: set DVSCRIPT_PASSWORD to the account's password\n");
        return STATUS_FAILED;
    }
    dvnet_lib_init(&procs);
    // The kind of connection and the certificates to accept have to be set before dvnet_connect(),
    // which uses them.
    dvnet_set_plain_tcp(args.plain);
    dvnet_set_tls_trust(args.ca.empty() ? nullptr : args.ca.c_str(),
                        args.fingerprint.empty() ? nullptr : args.fingerprint.c_str());
    const int auth = dvnet_connect(args.host.c_str(), args.port, args.user.c_str(), password,
                                   args.email.empty() ? nullptr : args.email.c_str(), args.reg);
    // Stays a failure unless the login succeeds. The other branches just print why, and all of
    // them reach dvnet_lib_exit().
    int status = STATUS_FAILED;
    if (auth == AUTH_SUCCESS_NEW) {
        fprintf(trace, "connect -> logged in as %s, server %d.%d.%d, %s\n", args.user.c_str(),
                dvnet_server_ver.major, dvnet_server_ver.minor, dvnet_server_ver.patchlevel,
                dvnet_connection_encrypted() ? "encrypted" : "NOT encrypted");
        status = run_remote_game(args);
    } else if (auth == AUTH_FAILED_UNKNOWN_USER) {
        fprintf(stderr, "dvscript: the server knows no user '%s'\n", args.user.c_str());
    } else if (auth == AUTH_FAILED_BAD_PASSWORD) {
        fprintf(stderr, "dvscript: wrong password for '%s'\n", args.user.c_str());
    } else {
        fprintf(stderr, "dvscript: cannot %s %s: %s\n", args.reg ? "register at" : "log in to",
                args.connect.c_str(), dvnet_last_error());
        if (*dvnet_peer_fingerprint())
            fprintf(stderr, "dvscript: the server's certificate has the SHA-256 fingerprint %s\n",
                    dvnet_peer_fingerprint());
    }
    dvnet_lib_exit();
    return status;
}

// Whatever went wrong while writing the trace shows when it is flushed.
bool trace_written(const Args &args) {
    // fflush() reports trouble with what was still buffered; ferror() remembers a write that
    // failed earlier in the run.
    bool ok = fflush(trace) == 0 && !ferror(trace);
    if (trace != stdout)
        ok = fclose(trace) == 0 && ok;
    if (!ok)
        fprintf(stderr, "dvscript: cannot write the trace '%s': %s\n",
                args.trace_path.empty() ? "(standard output)" : args.trace_path.c_str(), strerror(errno));
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    Args args;
    // The default is set before the arguments are read, so that --data replaces it. If there is no
    // shipped data folder, the current one is used.
    args.data = velmoor_data_dir();
    if (args.data.empty())
        args.data = ".";
    // 0 after --help or --version and 2 after a usage error both end here; -1 goes on.
    if (int status = parse_args(argc, argv, args); status >= 0)
        return status;
    int status = run(args);
    // Called whatever run() returned, so the trace is always flushed. A trace that could not be
    // written turns a good run into a failed one.
    return trace_written(args) ? status : STATUS_FAILED;
}
