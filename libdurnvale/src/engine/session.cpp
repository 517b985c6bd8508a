// Talking to the caller: messages, the per-turn display and questions that the save log records.
#include "engine.h"
#include "menulist.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace dv {

// Carries messages, screen updates and questions between the running game and the caller's window
// callbacks, with S as the shared state. Messages and errors are queued until present() hands them
// over, so what the player sees is brought up to date before a question. The ask functions share
// one path: present, stop if an exit is requested, take the next recorded answer if a replay is
// running, otherwise call the window and record the reply. The order of questions must therefore
// be the same in replay as in play, since answers are matched by position and kind.
Session S;

// An empty directory yields the bare file name. Both "dir" and "dir/" with "record" give
// "dir/record".
std::string data_path(dv_path_prefix prefix, const std::string &file) {
    const std::string &dir = S.paths[prefix];
    if (dir.empty())
        return file;
    return dir.back() == '/' ? dir + file : dir + "/" + file;
}

void msg(msg_channel channel, const char *fmt, ...) {
    // While silent, a message is still kept in the game's history but not queued for display; with
    // no game either, it has nowhere to go.
    if (S.silent && !S.game)
        return;
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // every sentence starts with a capital; "a - a dagger." names an inventory letter instead
    bool names_a_letter = buf[0] && std::strncmp(buf + 1, " - ", 3) == 0;
    if (!names_a_letter)
        buf[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(buf[0])));
    if (S.game) {
        std::deque<ShownMessage> &kept = S.game->messages;
        // Turn -1 marks the message as not yet stamped; stamp_messages() fills in the turn later.
        kept.push_back({-1, channel, buf});
        if (kept.size() > KEPT_MESSAGES)
            kept.pop_front();
    }
    if (!S.silent)
        S.pending.push_back({channel, buf});
}

bool exiting() {
    // Negative means no request, so an exit request of 0 counts.
    return S.exit_request >= 0;
}

void note_event(Game &g, const char *fmt, ...) {
    char buf[BUFSZ];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g.history.push_back(buf);
}

namespace {
void keep_text(const char *text, void *arg) {
    *static_cast<std::string *>(arg) = text ? text : "";
}
} // namespace

std::string client_format(const char *format, int fmt_type, int param) {
    std::string out;
    if (S.silent || !S.procs)
        return out;
    // keep_text writes through the address of the local string, so the callback has to run before
    // win_format returns. The result is not recorded as an answer.
    S.procs->win_format(format, fmt_type, param, &out, keep_text);
    return out;
}

namespace {
// The caller hears of a new level before the first map of it.
void announce_level_change(Game &g) {
    if (g.level_changed) {
        // Cleared before the call, so present() and show_effect() announce a change once between
        // them.
        g.level_changed = false;
        S.procs->win_level_changed(g.lev().display_mode);
    }
}
} // namespace

void stamp_messages(Game &g) {
    // Unstamped messages are always the newest, so walking back can stop at the first one that has
    // a turn.
    for (auto it = g.messages.rbegin(); it != g.messages.rend() && it->turn < 0; ++it)
        it->turn = g.moves;
}

void report_engine_error(Game &g, const std::string &text) {
    g.errors.push_back(text);
}

void present() {
    if (S.silent || !S.game || !S.procs)
        return;
    Game &g = *S.game;
    std::vector<std::string> errors;
    // Swapping the list out first means an error reported during a callback lands in the emptied
    // list and waits for the next present(), instead of disturbing this loop.
    errors.swap(g.errors);
    for (const std::string &e : errors)
        S.procs->win_raw_print(e.c_str());
    announce_level_change(g);
    static dv_dbuf_entry dbuf[ROWNO][COLNO];
    build_dbuf(g, dbuf);
    S.procs->win_update_screen(dbuf, g.u.x, g.u.y);
    dv_player_info pi;
    fill_status(g, &pi);
    S.procs->win_update_status(&pi);
    stamp_messages(g);
    std::vector<Message> out;
    out.swap(S.pending);
    for (const Message &m : out)
        S.procs->win_print_message(static_cast<int>(g.moves), m.channel, m.text.c_str());
    list_items(g);
}

void show_effect(int x, int y, int effect) {
    if (S.silent || !S.game || !S.procs || exiting())
        return;
    announce_level_change(*S.game);
    static dv_dbuf_entry dbuf[ROWNO][COLNO];
    build_dbuf(*S.game, dbuf);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            // Cells of the 3x3 blast beyond the map edge are skipped, since writing them would run
            // outside dbuf.
            int cx = x + dx, cy = y + dy;
            if (cx >= 0 && cx < COLNO && cy >= 0 && cy < ROWNO)
                dbuf[cy][cx].effect = (E_EXPLOSION << 16) | (effect * 9 + (dy + 1) * 3 + (dx + 1) + 1);
        }
    S.procs->win_update_screen(dbuf, S.game->u.x, S.game->u.y);
    S.procs->win_delay();
}

namespace {

// The next recorded answer while restoring, or null when answers come from the player.
const Answer *recorded(char kind) {
    // Null sends the caller on to the window. During a replay the result is never null: a missing
    // answer or one of another kind gives `none`, which the ask functions treat as a cancel.
    if (!S.answers_in)
        return nullptr;
    static const Answer none{0, {}, {}};
    if (S.answers_pos >= S.answers_in->size())
        return &none;
    // The position advances even when the kind does not match, so a mismatched answer is used up.
    const Answer &a = (*S.answers_in)[S.answers_pos++];
    return a.kind == kind ? &a : &none;
}

void record(Answer a) {
    if (!S.answers_in)
        S.answers_out.push_back(std::move(a));
}

struct MenuResult {
    std::vector<int> ids;
    // Stays -1 if the window never calls back, which is then returned and recorded as the count.
    int count = -1;
};

void menu_cb(const int *results, int nresults, void *arg) {
    auto *r = static_cast<MenuResult *>(arg);
    r->count = nresults;
    for (int i = 0; i < nresults; i++)
        r->ids.push_back(results[i]);
}

struct ObjResult {
    std::vector<dv_objresult> items;
    int count = -1;
};

void obj_cb(const dv_objresult *results, int nresults, void *arg) {
    auto *r = static_cast<ObjResult *>(arg);
    r->count = nresults;
    for (int i = 0; i < nresults; i++)
        r->items.push_back(results[i]);
}

void line_cb(const char *text, void *arg) {
    *static_cast<std::string *>(arg) = text ? text : "\033";
}

} // namespace

char ask_yn(const char *query, const char *choices, char def) {
    present();
    if (exiting())
        return '\033';
    if (const Answer *a = recorded('y'))
        return a->ints.empty() ? '\033' : static_cast<char>(a->ints[0]);
    char c = S.procs->win_yn_function(query, choices, def);
    // An exit raised during the question discards the reply unrecorded.
    if (exiting())
        return '\033';
    record({'y', {c}, {}});
    return c;
}

int ask_dir(const char *query, bool restricted) {
    present();
    if (exiting())
        return DIR_NONE;
    if (const Answer *a = recorded('d'))
        return a->ints.empty() ? DIR_NONE : a->ints[0];
    int d = S.procs->win_getdir(query, restricted);
    if (exiting())
        return DIR_NONE;
    // Out-of-range directions are replaced before recording, so replay returns what play returned.
    if (d < DIR_SERVERCANCEL || d > DIR_SELF)
        d = DIR_NONE;
    record({'d', {d}, {}});
    return d;
}

bool ask_pos(int &x, int &y, const char *goal, bool force) {
    present();
    if (exiting())
        return false;
    if (const Answer *a = recorded('p')) {
        if (a->ints.size() != 3 || a->ints[0] != DVCR_ACCEPTED)
            return false;
        x = a->ints[1];
        y = a->ints[2];
        return true;
    }
    dv_getpos_result r = S.procs->win_getpos(x, y, force, goal);
    if (exiting())
        return false;
    // Both accepting ways of closing are recorded as DVCR_ACCEPTED, the one value replay checks
    // for; a position off the map counts as cancelled and leaves x and y alone.
    bool ok = (r.howclosed == DVCR_ACCEPTED || r.howclosed == DVCR_CONTINUE) && r.x >= 0 && r.x < COLNO &&
              r.y >= 0 && r.y < ROWNO;
    record({'p', {ok ? DVCR_ACCEPTED : DVCR_CLIENT_CANCEL, r.x, r.y}, {}});
    if (ok) {
        x = r.x;
        y = r.y;
    }
    return ok;
}

bool ask_line(const char *query, std::string &out) {
    present();
    if (exiting())
        return false;
    if (const Answer *a = recorded('l')) {
        out = a->text;
        return a->kind && !out.empty() && out[0] != '\033' && out[0] != 28;
    }
    // Starts as an escape, so a window that never calls back reads as a cancel.
    std::string text = "\033";
    S.procs->win_getlin(query, &text, line_cb);
    if (exiting())
        return false;
    // Cut before recording, so the game and the log hold the same text.
    if (text.size() > 255)
        text.resize(255);
    record({'l', {}, text});
    out = text;
    return !out.empty() && out[0] != '\033' && out[0] != 28;
}

int ask_menu(dv_menulist *ml, const char *title, dv_pick_type how, int hint, std::vector<int> &out) {
    out.clear();
    present();
    if (exiting()) {
        // The list is freed here on the paths that never hand it to the window.
        dealloc_menulist(ml);
        return -1;
    }
    if (const Answer *a = recorded('m')) {
        dealloc_menulist(ml);
        if (a->ints.empty())
            return -1;
        out.assign(a->ints.begin() + 1, a->ints.end());
        return a->ints[0];
    }
    MenuResult r;
    S.procs->win_display_menu(ml, title, how, hint, &r, menu_cb);
    if (exiting())
        return -1;
    // The count goes first, then the ids: picking 36 and 91 records {2, 36, 91}.
    Answer a{'m', {r.count}, {}};
    for (int id : r.ids)
        a.ints.push_back(id);
    record(a);
    out = r.ids;
    return r.count;
}

int ask_objects(dv_objlist *ol, const char *title, dv_pick_type how, int hint,
                std::vector<dv_objresult> &out) {
    out.clear();
    present();
    if (exiting()) {
        dealloc_objmenulist(ol);
        return -1;
    }
    if (const Answer *a = recorded('o')) {
        dealloc_objmenulist(ol);
        if (a->ints.empty())
            return -1;
        // After the leading count come id and count pairs: {2, 8, -1, 6, 1} yields (8, -1) and (6,
        // 1). A trailing id without its count is ignored.
        for (size_t i = 1; i + 1 < a->ints.size(); i += 2)
            out.push_back({a->ints[i], a->ints[i + 1]});
        return a->ints[0];
    }
    ObjResult r;
    S.procs->win_display_objects(ol, title, how, hint, &r, obj_cb);
    if (exiting())
        return -1;
    Answer a{'o', {r.count}, {}};
    for (const dv_objresult &o : r.items) {
        a.ints.push_back(o.id);
        a.ints.push_back(o.count);
    }
    record(a);
    out = r.items;
    return r.count;
}

int ask_key(const char *query, dv_query_key_flags flags, int *count) {
    present();
    if (exiting())
        return 27;
    if (const Answer *a = recorded('k')) {
        if (a->ints.size() != 2)
            return 27;
        if (count)
            *count = a->ints[1];
        return a->ints[0];
    }
    dv_query_key_result r = S.procs->win_query_key(query, flags, count != nullptr);
    if (exiting())
        return 27;
    // The count is recorded even when the caller passes no pointer, because replay accepts exactly
    // two numbers.
    record({'k', {r.key, r.count}, {}});
    if (count)
        *count = r.count;
    return r.key;
}

} // namespace dv
