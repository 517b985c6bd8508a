// A headless player: answers the engine's callbacks from a script and writes a readable trace.
#include "catalogue.h"
#include "common_options.h"
#include "datadir.h"
#include "durnvale.h"
#include "durnvale_client.h"
#include "menulist.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

FILE *trace = stdout;
bool dump_maps = false;
bool welcomed = false;
constexpr int MAX_REPEATS = 10000; // a multi-turn command that never ends is cut off
int repeats_in_a_row = 0;
int failures = 0;
std::deque<std::vector<std::string>> script;
dv_dbuf_entry last_map[ROWNO][COLNO];
int last_ux = 0, last_uy = 0;

std::vector<std::string> split(const std::string &line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// The rest of a script line after its first `skip` words.
std::string tail(const std::vector<std::string> &words, size_t skip) {
    std::string out;
    for (size_t i = skip; i < words.size(); i++)
        out += (out.empty() ? "" : " ") + words[i];
    return out;
}

// The next script line if it answers `kind`; otherwise an empty list and a noted mismatch.
std::vector<std::string> next_answer(const char *kind) {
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

const char *dir_name(int d) {
    static const char *const names[] = {"servercancel", "none", "w",  "nw", "n",    "ne",  "e",
                                        "se",           "s",    "sw", "up", "down", "self"};
    return d >= -2 && d <= 10 ? names[d + 2] : "?";
}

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
void cb_display_buffer(const char *text, dv_bool) {
    fprintf(trace, "display_buffer\n");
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
void cb_server_cancel() {
    fprintf(trace, "server_cancel\n");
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
    unsigned long hash = 5381;
    int effects = 0;
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++) {
            const auto *b = reinterpret_cast<const unsigned char *>(&dbuf[y][x]);
            for (size_t i = 0; i < sizeof(dv_dbuf_entry); i++)
                hash = hash * 33 + b[i];
            effects += dbuf[y][x].effect != 0;
        }
    fprintf(trace, "screen @%d,%d #%08lx%s\n", ux, uy, hash & 0xffffffffUL,
            effects ? (" effects:" + std::to_string(effects)).c_str() : "");
    if (dump_maps)
        print_map(dbuf);
    std::memcpy(last_map, dbuf, sizeof last_map);
    last_ux = ux, last_uy = uy;
}

void print_objlist(const dv_objlist *ol) {
    for (int i = 0; i < ol->icount; i++)
        fprintf(trace, "  %c [%d] %s%s\n", ol->items[i].accel ? ol->items[i].accel : '-', ol->items[i].id,
                ol->items[i].caption, ol->items[i].worn ? " *" : "");
}

void cb_list_items(dv_objlist *ol, dv_bool invent) {
    fprintf(trace, "list_items %s %d\n", invent ? "inventory" : "floor", ol->icount);
    print_objlist(ol);
    dealloc_objmenulist(ol);
}

// Changes an option of the running game, as the options menu does.
void set_game_option(const std::vector<std::string> &w) {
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
    fprintf(trace, "\n  set %s %s -> %s", w.size() > 1 ? w[1].c_str() : "", value.c_str(),
            ok ? "ok" : "refused");
    dvlib_free_optlist(list);
}

void cb_request_command(dv_bool debug, dv_bool completed, dv_bool interrupted, void *arg,
                        dv_cmd_callback cb) {
    fprintf(trace, "request_command debug=%d completed=%d interrupted=%d", debug, completed, interrupted);
    dv_cmd_and_arg ca;
    std::memset(&ca, 0, sizeof ca);
    std::string name, str;
    if (!welcomed) {
        welcomed = true;
        name = "welcome";
    } else if (!completed && !interrupted && !(!script.empty() && script.front()[0] == "interrupt") &&
               ++repeats_in_a_row <= MAX_REPEATS) {
        name = "repeat";
    } else {
        repeats_in_a_row = 0;
        if (!script.empty() && script.front()[0] == "interrupt")
            script.pop_front();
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
        if (script.empty()) {
            fprintf(trace, " -> end of script\n");
            dvnet_exit_game(EXIT_SAVE);
            return;
        }
        std::vector<std::string> w = script.front();
        script.pop_front();
        name = w.size() > 1 ? w[1] : "";
        for (size_t i = 2; i < w.size(); i++) {
            const std::string &p = w[i];
            if (p.rfind("dir=", 0) == 0) {
                ca.arg.argtype |= ARG_DIRECTION;
                ca.arg.dir = static_cast<dv_direction>(parse_dir(p.substr(4)));
            } else if (p.rfind("count=", 0) == 0) {
                ca.arg.argtype |= ARG_LIMIT;
                ca.arg.limit = std::atoi(p.c_str() + 6);
            } else if (p.rfind("item=", 0) == 0 && p.size() > 5) {
                ca.arg.argtype |= ARG_OBJECT;
                ca.arg.invlet = p[5];
            } else if (p.rfind("pos=", 0) == 0) {
                ca.arg.argtype |= ARG_POS;
                int x = 0, y = 0;
                std::sscanf(p.c_str() + 4, "%d,%d", &x, &y);
                ca.arg.pos = {static_cast<short>(x), static_cast<short>(y)};
            } else if (p.rfind("text=", 0) == 0) {
                ca.arg.argtype |= ARG_STR;
                str = p.substr(5) + (i + 1 < w.size() ? " " + tail(w, i + 1) : "");
                break;
            }
        }
    }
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
    dealloc_menulist(ml);
    std::vector<int> ids;
    int count = 0;
    if (how != PICK_NONE) {
        std::vector<std::string> w = next_answer("menu");
        if (w.size() < 2 || w[1] == "cancel")
            count = -1;
        else
            for (size_t i = 1; i < w.size(); i++)
                ids.push_back(std::atoi(w[i].c_str()));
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
    dv_query_key_result r{27, 0};
    if (w.size() > 1)
        r.key = static_cast<unsigned char>(w[1][0]);
    if (w.size() > 2 && allow_count)
        r.count = std::atoi(w[2].c_str());
    fprintf(trace, "query_key \"%s\" flags=%d -> %c\n", query, flags, r.key == 27 ? '?' : r.key);
    return r;
}

dv_getpos_result cb_getpos(int x, int y, dv_bool, const char *goal) {
    std::vector<std::string> w = next_answer("pos");
    dv_getpos_result r{DVCR_CLIENT_CANCEL, static_cast<short>(x), static_cast<short>(y)};
    if (w.size() == 3) {
        r.howclosed = DVCR_ACCEPTED;
        r.x = static_cast<short>(std::atoi(w[1].c_str()));
        r.y = static_cast<short>(std::atoi(w[2].c_str()));
    }
    fprintf(trace, "getpos %d,%d \"%s\" -> %s %d,%d\n", x, y, goal, r.howclosed ? "cancel" : "ok", r.x, r.y);
    return r;
}

dv_direction cb_getdir(const char *query, dv_bool) {
    std::vector<std::string> w = next_answer("dir");
    dv_direction d = w.size() > 1 ? static_cast<dv_direction>(parse_dir(w[1])) : DIR_NONE;
    fprintf(trace, "getdir \"%s\" -> %s\n", query, dir_name(d));
    return d;
}

char cb_yn(const char *query, const char *resp, char def) {
    std::vector<std::string> w = next_answer("yn");
    char c = w.size() > 1 ? w[1][0] : '\033';
    fprintf(trace, "yn \"%s\" [%s] def=%c -> %c\n", query, resp ? resp : "", def ? def : '-',
            c == '\033' ? '?' : c);
    return c;
}

void cb_getlin(const char *query, void *arg, dv_getlin_callback cb) {
    std::vector<std::string> w = next_answer("line");
    std::string text = w.empty() ? "\033" : tail(w, 1);
    fprintf(trace, "getlin \"%s\" -> %s\n", query, text == "\033" ? "(cancel)" : text.c_str());
    cb(text.c_str(), arg);
}

// Words the armour class as "AC" and fills in the first %s and %d, as a client would.
void cb_format(const char *fmt, int fmt_type, int param, void *arg, dv_getlin_callback cb) {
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

const char *status_name(int s) {
    static const char *const names[] = {"GAME_DETACHED",      "GAME_OVER",           "GAME_ALREADY_OVER",
                                        "RESTART_PLAY",       "CLIENT_RESTART",      "REPLAY_FINISHED",
                                        "ERR_BAD_ARGS",       "ERR_BAD_FILE",        "ERR_IN_PROGRESS",
                                        "ERR_RESTORE_FAILED", "ERR_RECOVER_REFUSED", "ERR_NETWORK_ERROR",
                                        "ERR_CREATE_FAILED",  "GAME_CREATED"};
    return s >= 0 && s <= GAME_CREATED ? names[s] : "?";
}

const char *log_status_name(dv_log_status s) {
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

int usage() {
    fprintf(stderr, "usage: dvscript [--data DIR] [--scores DIR] [--maps] [--trace FILE]\n"
                    "                (--new FILE | --load FILE | --replay FILE | --status FILE) [SCRIPT]\n");
    return 1;
}

bool read_script(const char *path) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> w = split(line);
        if (!w.empty() && w[0][0] != '#')
            script.push_back(w);
    }
    return true;
}

bool set_creation_options(dv_option_desc *list) {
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

} // namespace

int main(int argc, char **argv) {
    std::string data = velmoor_data_dir(), scores = ".", file, mode, script_path, trace_path;
    if (data.empty())
        data = ".";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--data")
            data = value();
        else if (a == "--scores")
            scores = value();
        else if (a == "--maps")
            dump_maps = true;
        else if (a == "--trace")
            trace_path = value();
        else if (a == "--new" || a == "--load" || a == "--replay" || a == "--status")
            mode = a, file = value();
        else if (script_path.empty() && a[0] != '-')
            script_path = a;
        else
            return usage();
    }
    if (mode.empty() || file.empty())
        return usage();
    if (!script_path.empty() && !read_script(script_path.c_str())) {
        fprintf(stderr, "dvscript: cannot read script '%s'\n", script_path.c_str());
        return 1;
    }
    if (!trace_path.empty() && !(trace = fopen(trace_path.c_str(), "w"))) {
        fprintf(stderr, "dvscript: cannot write '%s'\n", trace_path.c_str());
        return 1;
    }
    const char *paths[PREFIX_COUNT] = {scores.c_str(), data.c_str(),   scores.c_str(),
                                       scores.c_str(), scores.c_str(), scores.c_str()};
    dv_lib_init(&procs, paths);
    // looking at a game never changes it; a new game never replaces a file
    int flags = mode == "--new" ? O_RDWR | O_CREAT | O_EXCL : mode == "--load" ? O_RDWR : O_RDONLY;
    int fd = open(file.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) {
        fprintf(stderr, "dvscript: cannot open '%s': %s\n", file.c_str(), strerror(errno));
        return 1;
    }
    if (mode == "--status") {
        dv_game_info gi;
        dv_log_status s = dv_get_savegame_status(fd, &gi);
        fprintf(trace, "%s", log_status_name(s));
        if (s != LS_INVALID)
            fprintf(trace, " %s %s %s %s %s mode=%d \"%s\"", gi.name, gi.plrole, gi.plrace, gi.plgend,
                    gi.plalign, gi.playmode, gi.game_state);
        fprintf(trace, "\n");
        close(fd);
        dv_lib_exit();
        return 0;
    }
    if (mode == "--new") {
        dv_option_desc *options = dvnet_get_options();
        bool ok = set_creation_options(options);
        int created = ok ? dv_create_game(fd, options) : DVCREATE_INVALID;
        dvlib_free_optlist(options);
        fprintf(trace, "create_game -> %d\n", created);
        if (created != DVCREATE_OK) {
            close(fd);
            dv_lib_exit();
            return ok ? 0 : 1;
        }
    }
    dv_followmode fm = mode == "--replay" ? FM_REPLAY : FM_PLAY;
    dv_play_status status;
    while ((status = dvnet_play_game(fd, fm)) == RESTART_PLAY)
        fprintf(trace, "play_game -> RESTART_PLAY\n");
    fprintf(trace, "play_game -> %s\n", status_name(status));
    if (welcomed && status != ERR_BAD_FILE) {
        fprintf(trace, "final map @%d,%d\n", last_ux, last_uy);
        print_map(last_map);
    }
    for (const auto &w : script)
        if (w[0] != "cmd") {
            fprintf(trace, "  !! unused script line '%s'\n", w[0].c_str());
            failures++;
        }
    fprintf(trace, "script mismatches: %d\n", failures);
    close(fd);
    dv_lib_exit();
    if (trace != stdout)
        fclose(trace);
    return 0;
}
