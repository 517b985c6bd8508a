/*
 * Carries a game's window callbacks over a message channel in both directions. On the server side,
 * the slots in remote_procs turn plain events into JSON and queue them in a shared batch, while
 * questions flush that batch, go out alone and wait for their answer. On the client side,
 * dispatch_event checks a message and calls the matching slot of a real window port, building an
 * answer when the message is a question. Both kinds draw numbers from one sequence counter, so
 * their order can be followed across batches. Answers are checked against what was offered, and a
 * failed check becomes a cancel or default instead of an exception reaching the engine.
 */
#include "events.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "codec.h"
#include "fields.h"
#include "menulist.h"

namespace dvproto {

namespace {

// Held as 64-bit values because the range arguments of int_field are 64-bit; a value checked
// against them can then be cast to int without loss.
constexpr std::int64_t INT_MIN_ = std::numeric_limits<int>::min();
constexpr std::int64_t INT_MAX_ = std::numeric_limits<int>::max();
// Whichever of the two batch limits is reached first triggers the flush in queue().
constexpr std::size_t BATCH_EVENTS = 512;
constexpr std::size_t BATCH_BYTES = MAX_PAYLOAD / 2; // a batch stays far below one frame
constexpr int KEY_MAX = 0x10ffff;                    // keys are characters or key codes below it
constexpr char ESC = 27;

// Cuts a text to `max` bytes without splitting a UTF-8 sequence.
std::string bounded(const char *text, std::size_t max) {
    if (!text)
        return "";
    // Looking one byte past the limit is enough to tell a text that fits from one that is too
    // long, without scanning all of a long one.
    std::size_t n = strnlen(text, max + 1);
    if (n > max) {
        n = max;
        // text[n] is the first byte to be dropped. While it is a continuation byte the cut lies
        // inside a character, so it moves back to that character's lead byte. With max 4 and "abc"
        // followed by a two-byte character, text[4] is a continuation byte, n becomes 3, and "abc"
        // is returned.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80)
            n--;
    }
    return std::string(text, n);
}

// ---- the server side: callbacks into messages ----

struct Outgoing {
    // Borrowed, not owned. While it is null, batches are dropped and questions get no answer,
    // though the counters still advance.
    EventSink *sink = nullptr;
    // Number of the newest event or question; it is raised before use, so counting from 0 gives
    // the first one 1.
    std::uint64_t seq = 0;
    std::int64_t question_id = 0;
    json batch = json::array();
    // Sum of the serialized sizes of the events in `batch`, kept so that the batch need not be
    // serialized again for each new event.
    std::size_t batch_bytes = 0;
};

// State shared by all server-side slots and the exported functions below. No lock guards it, so
// calls that touch it must not overlap.
Outgoing out;

// The batch carries the number of its last event, since out.seq has not moved since that event was
// queued. ask() and r_server_cancel keep this true by flushing before they take a new number.
void flush_batch() {
    if (out.batch.empty())
        return;
    json message = make_message(Kind::batch);
    message["seq"] = out.seq;
    message["events"] = std::move(out.batch);
    // The old array was moved into the message, so a fresh one is put in its place. This happens
    // before send, so a send that throws does not leave the same events to go out twice.
    out.batch = json::array();
    out.batch_bytes = 0;
    if (out.sink)
        out.sink->send(message);
}

json event(Kind kind) {
    return make_message(kind);
}

// The number is added before the size is measured, so it counts towards batch_bytes. The limits
// are tested after the event is appended, so a batch can pass BATCH_BYTES by up to the size of its
// last event.
void queue(json e) {
    e["seq"] = ++out.seq;
    out.batch_bytes += e.dump().size();
    out.batch.push_back(std::move(e));
    if (out.batch.size() >= BATCH_EVENTS || out.batch_bytes >= BATCH_BYTES)
        flush_batch();
}

// The answer to a question, or nullopt when none comes.
std::optional<json> ask(json question) {
    // Everything queued earlier must reach the client before the question does; otherwise the
    // player would be asked about a state not yet shown.
    flush_batch();
    // The id ties the answer to this question: the client copies it into its answer and
    // wait_answer looks for it.
    const std::int64_t id = ++out.question_id;
    question["id"] = id;
    question["seq"] = ++out.seq;
    if (!out.sink)
        return std::nullopt;
    out.sink->send(question);
    return out.sink->wait_answer(id);
}

// Runs `read` on the answer; an answer that is missing or fails its checks gives nullopt.
template <typename T, typename F> std::optional<T> checked(const std::optional<json> &answer, F read) {
    if (!answer)
        return std::nullopt;
    try {
        return read(*answer);
    } catch (const BadMessage &) {
        return std::nullopt;
    }
}

void r_pause(dv_pause_reason reason) {
    json e = event(Kind::pause);
    e["reason"] = static_cast<int>(reason);
    queue(std::move(e));
}

void r_display_buffer(const char *text, dv_bool trymove) {
    json e = event(Kind::display_buffer);
    e["text"] = bounded(text, MAX_TEXT);
    e["trymove"] = trymove != 0;
    queue(std::move(e));
}

// Without a player record there is nothing to encode, so no event is queued and no number is used.
void r_update_status(dv_player_info *pi) {
    if (!pi)
        return;
    json e = event(Kind::update_status);
    e["status"] = encode_player_info(*pi);
    queue(std::move(e));
}

void r_print_message(int turn, msg_channel channel, const char *text) {
    json e = event(Kind::print_message);
    e["turn"] = turn;
    e["channel"] = static_cast<int>(channel);
    e["text"] = bounded(text, MAX_TEXT);
    queue(std::move(e));
}

void r_request_command(dv_bool debug, dv_bool completed, dv_bool interrupted, void *arg, dv_cmd_callback cb) {
    json q = event(Kind::request_command);
    q["debug"] = debug != 0;
    q["completed"] = completed != 0;
    q["interrupted"] = interrupted != 0;
    const auto command = checked<Command>(
        ask(std::move(q)), [](const json &a) { return decode_command(get_object(a, "command")); });
    // Without an answer the engine gets no command; the sink has asked it to stop by then.
    if (command) {
        // The view is a local, so the callback gets a pointer that is valid only during the call.
        const dv_cmd_and_arg view = command->view();
        cb(&view, arg);
    }
}

// Picks among what was offered, as many as `how` allows.
bool pick_count_ok(int how, std::size_t n) {
    switch (how) {
    case PICK_NONE:
        return n == 0;
    case PICK_ONE:
    case PICK_LETTER:
        return n <= 1;
    default:
        return true;
    }
}

// A menu or an object list sent with its title, how many may be picked and where it goes.
std::optional<json> ask_to_pick(json question, const char *title, int how, int hint) {
    question["title"] = bounded(title, MAX_TEXT);
    question["how"] = how;
    question["placement"] = hint;
    return ask(std::move(question));
}

// Takes over the menu and frees it once encoded. The callback runs exactly once on each normal
// path: with the picks, with the client's own negative count, with -1 when the answer fails its
// checks, or with -2 when no answer came.
void r_display_menu(dv_menulist *menu, const char *title, int how, int hint, void *arg, dv_menu_callback cb) {
    json q = event(Kind::display_menu);
    std::set<int> offered;
    if (menu) {
        q["menu"] = encode_menulist(*menu);
        // The ids must be collected before the list is freed, because the answer is checked
        // against them later. Items of other roles are sent for display but cannot be picked.
        for (int i = 0; menu->items && i < menu->icount; i++)
            if (menu->items[i].role == MI_NORMAL)
                offered.insert(menu->items[i].id);
        dealloc_menulist(menu);
    } else {
        q["menu"] = json::array();
    }
    const auto answer = ask_to_pick(std::move(q), title, how, hint);
    if (!answer) {
        cb(nullptr, -2, arg);
        return;
    }
    struct Picks {
        int count;
        std::vector<int> ids;
    };
    const auto picks = checked<Picks>(answer, [&](const json &a) {
        // A negative count is a cancel code and is passed on as it is, without looking at the ids.
        Picks p{static_cast<int>(get_int(a, "count", -2, INT_MAX_)), {}};
        const json &list = get_array(a, "ids", offered.size());
        if (p.count < 0)
            return p;
        // The count must agree with the list it describes. A count of 2 with one id is refused,
        // and so are two ids under PICK_ONE.
        if (static_cast<std::size_t>(p.count) != list.size() || !pick_count_ok(how, list.size()))
            throw BadMessage("a menu answer of the wrong size");
        for (const json &id : list) {
            // get_int reads a named field, so the bare array element is wrapped in a small object
            // to get the same type and range checks.
            const int v = static_cast<int>(get_int(json{{"id", id}}, "id", INT_MIN_, INT_MAX_));
            // Repeats are refused too: with 1 and 2 offered, the ids 1, 1 fail and the callback
            // gets -1, so the engine never handles one entry twice.
            if (!offered.count(v) || std::find(p.ids.begin(), p.ids.end(), v) != p.ids.end())
                throw BadMessage("a menu answer picking what was not offered");
            p.ids.push_back(v);
        }
        return p;
    });
    if (!picks)
        cb(nullptr, -1, arg);
    else if (picks->count < 0)
        cb(nullptr, picks->count, arg);
    else
        cb(picks->ids.data(), picks->count, arg);
}

// Works like r_display_menu, including freeing the list, but each pick also carries how many of
// the stack to take.
void r_display_objects(dv_objlist *objects, const char *title, int how, int hint, void *arg,
                       dv_objmenu_callback cb) {
    json q = event(Kind::display_objects);
    // Pairs of id and stack size, copied out because the object list is freed before the answer
    // arrives.
    std::vector<std::pair<int, int>> offered;
    if (objects) {
        q["objects"] = encode_objlist(*objects);
        for (int i = 0; objects->items && i < objects->icount; i++)
            if (objects->items[i].role == MI_NORMAL)
                offered.emplace_back(objects->items[i].id, objects->items[i].count);
        dealloc_objmenulist(objects);
    } else {
        q["objects"] = json::array();
    }
    const auto answer = ask_to_pick(std::move(q), title, how, hint);
    if (!answer) {
        cb(nullptr, -2, arg);
        return;
    }
    // Set from inside the lambda, since the vector it returns has no place for a cancel code and
    // an empty one also means "nothing picked".
    std::int64_t cancelled = 0;
    const auto picks = checked<std::vector<dv_objresult>>(answer, [&](const json &a) {
        const auto count = get_int(a, "count", -2, INT_MAX_);
        const json &list = get_array(a, "picks", offered.size());
        std::vector<dv_objresult> picks;
        if (count < 0) {
            cancelled = count;
            return picks;
        }
        if (static_cast<std::size_t>(count) != list.size() || !pick_count_ok(how, list.size()))
            throw BadMessage("an object answer of the wrong size");
        std::set<int> seen;
        for (const json &p : list) {
            if (!p.is_array() || p.size() != 2)
                throw BadMessage("a malformed object pick");
            const json pick{{"id", p[0]}, {"count", p[1]}};
            const int id = static_cast<int>(get_int(pick, "id", INT_MIN_, INT_MAX_));
            // -1 is let through beside positive amounts, and 0 is refused below. For a stack of 5,
            // the amounts 3 and -1 pass while 0 and 6 fail.
            const int n = static_cast<int>(get_int(pick, "count", -1, INT_MAX_));
            auto stack =
                std::find_if(offered.begin(), offered.end(), [&](const auto &o) { return o.first == id; });
            // insert() runs only once the id is known to be offered, and reports false when the
            // same id was picked before.
            if (stack == offered.end() || !seen.insert(id).second)
                throw BadMessage("an object answer picking what was not offered");
            // A stack whose own count is not positive sets no upper bound on the amount.
            if (n == 0 || (stack->second > 0 && n > stack->second))
                throw BadMessage("an object answer taking more than the stack holds");
            picks.push_back({id, n});
        }
        return picks;
    });
    if (!picks)
        cb(nullptr, -1, arg);
    else if (cancelled < 0)
        cb(nullptr, static_cast<int>(cancelled), arg);
    else
        cb(picks->data(), static_cast<int>(picks->size()), arg);
}

// Shows a list without asking anything, so it can wait in the batch. The list is freed as soon as
// it has been encoded.
void r_list_items(dv_objlist *objects, dv_bool invent) {
    json e = event(Kind::list_items);
    if (objects) {
        e["objects"] = encode_objlist(*objects);
        dealloc_objmenulist(objects);
    } else {
        e["objects"] = json::array();
    }
    e["invent"] = invent != 0;
    queue(std::move(e));
}

void r_update_screen(dv_dbuf_entry dbuf[ROWNO][COLNO], int ux, int uy) {
    json e = event(Kind::update_screen);
    // As a parameter the array has decayed to a pointer to its first row. The cast restores the
    // full dimensions that encode_screen takes, so callers must pass all ROWNO rows.
    e["cells"] = encode_screen(*reinterpret_cast<dv_dbuf_entry(*)[ROWNO][COLNO]>(dbuf));
    e["ux"] = ux;
    e["uy"] = uy;
    queue(std::move(e));
}

void r_raw_print(const char *text) {
    json e = event(Kind::raw_print);
    e["text"] = bounded(text, MAX_TEXT);
    queue(std::move(e));
}

// A missing or refused answer reads as ESC with no count, the same values the client sends when it
// has no slot for this question.
dv_query_key_result r_query_key(const char *query, dv_query_key_flags flags, dv_bool allow_count) {
    json q = event(Kind::query_key);
    q["query"] = bounded(query, MAX_TEXT);
    q["flags"] = static_cast<int>(flags);
    q["allow_count"] = allow_count != 0;
    const auto r = checked<dv_query_key_result>(ask(std::move(q)), [&](const json &a) {
        dv_query_key_result r{static_cast<int>(get_int(a, "key", -1, KEY_MAX)),
                              static_cast<int>(get_int(a, "count", -1, INT_MAX_))};
        // Only a positive count is refused; 0 and -1 pass even when counts are not allowed.
        if (!allow_count && r.count > 0)
            throw BadMessage("a count where none was allowed");
        return r;
    });
    return r ? *r : dv_query_key_result{ESC, -1};
}

// The answer must lie on the map. On any failure the position passed in is returned, marked as a
// cancel by the client if it did answer or by the server if it did not.
dv_getpos_result r_getpos(int x, int y, dv_bool force, const char *goal) {
    json q = event(Kind::getpos);
    q["x"] = x;
    q["y"] = y;
    q["force"] = force != 0;
    q["goal"] = bounded(goal, MAX_TEXT);
    const auto answer = ask(std::move(q));
    const auto r = checked<dv_getpos_result>(answer, [](const json &a) {
        return dv_getpos_result{
            static_cast<dv_client_response>(get_int(a, "howclosed", DVCR_ACCEPTED, DVCR_SERVER_CANCEL)),
            static_cast<short>(get_int(a, "x", 0, COLNO - 1)),
            static_cast<short>(get_int(a, "y", 0, ROWNO - 1))};
    });
    if (r)
        return *r;
    return {answer ? DVCR_CLIENT_CANCEL : DVCR_SERVER_CANCEL, static_cast<short>(x), static_cast<short>(y)};
}

dv_direction r_getdir(const char *query, dv_bool restricted) {
    json q = event(Kind::getdir);
    q["query"] = bounded(query, MAX_TEXT);
    q["restricted"] = restricted != 0;
    const auto answer = ask(std::move(q));
    // The range check comes before the cast, so no number outside the enum's directions reaches
    // the engine.
    const auto d = checked<dv_direction>(answer, [](const json &a) {
        return static_cast<dv_direction>(get_int(a, "dir", DIR_SERVERCANCEL, DIR_SELF));
    });
    if (d)
        return *d;
    // A bad answer means no direction, while no answer at all is reported as a server cancel.
    return answer ? DIR_NONE : DIR_SERVERCANCEL;
}

// ESC and the default are accepted even when not among the responses, and an empty list of
// responses accepts any key. With responses "yn" and default 'n', the keys 'y', 'n' and ESC pass,
// while 'q' is refused and the default 'n' is returned.
char r_yn_function(const char *query, const char *responses, char def) {
    json q = event(Kind::yn_function);
    const std::string allowed = bounded(responses, BUFSZ - 1);
    q["query"] = bounded(query, MAX_TEXT);
    q["responses"] = allowed;
    // Sent as 0 to 255: where char is signed, a plain conversion would turn byte 0xe9 into -23
    // instead of 233.
    q["default"] = static_cast<unsigned char>(def);
    const auto key = checked<char>(ask(std::move(q)), [&](const json &a) {
        const char k = get_char(a, "key");
        if (k != ESC && k != def && !allowed.empty() && allowed.find(k) == std::string::npos)
            throw BadMessage("an answer that was not among the choices");
        return k;
    });
    // A zero default means there is none, so ESC stands in for it.
    return key ? *key : (def ? def : ESC);
}

void r_getlin(const char *query, void *arg, dv_getlin_callback cb) {
    json q = event(Kind::getlin);
    q["query"] = bounded(query, MAX_TEXT);
    const auto answer = ask(std::move(q));
    const auto text =
        checked<std::string>(answer, [](const json &a) { return get_text(a, "text", BUFSZ - 1); });
    // Two control characters keep the failures apart: \033 when the client answered with something
    // unusable, \034 when no answer came. The text lives only until the callback returns.
    cb(text ? text->c_str() : answer ? "\033" : "\034", arg);
}

// Unlike r_getlin, this does not tell a missing answer from a refused one; the callback gets the
// same fallback text for both.
void r_format(const char *format, int fmt_type, int param, void *arg, dv_getlin_callback cb) {
    json q = event(Kind::format);
    q["format"] = bounded(format, MAX_TEXT);
    q["fmt_type"] = fmt_type;
    q["param"] = param;
    const auto text =
        checked<std::string>(ask(std::move(q)), [](const json &a) { return get_text(a, "text", BUFSZ - 1); });
    cb(text ? text->c_str() : "", arg);
}

// Does not wait here. The delay is queued among the screen updates, so the client pauses at the
// right point between them.
void r_delay() {
    queue(event(Kind::delay));
}

void r_load_progress(int progress) {
    json e = event(Kind::load_progress);
    e["progress"] = progress;
    queue(std::move(e));
}

void r_level_changed(int mode) {
    json e = event(Kind::level_changed);
    e["mode"] = mode;
    queue(std::move(e));
}

void r_outrip(dv_menulist *menu, dv_bool tombstone, const char *name, int gold, const char *killer,
              int end_how, int year) {
    json e = event(Kind::outrip);
    if (menu) {
        e["menu"] = encode_menulist(*menu);
        dealloc_menulist(menu);
    } else {
        e["menu"] = json::array();
    }
    e["tombstone"] = tombstone != 0;
    // Name and killer are cut to the same limits that handle() reads them with, so a long text is
    // shortened here and not refused by the client.
    e["name"] = bounded(name, PL_NSIZ - 1);
    e["gold"] = gold;
    e["killer"] = bounded(killer, BUFSZ - 1);
    e["end_how"] = end_how;
    e["year"] = year;
    queue(std::move(e));
}

// Sent at once and not queued, since a cancel left in a batch would wait for the next flush.
// Pending events go first to keep the sequence in order.
void r_server_cancel() {
    flush_batch();
    json e = event(Kind::server_cancel);
    e["seq"] = ++out.seq;
    if (out.sink)
        out.sink->send(e);
}

// The initializers are positional and must follow the member order of dv_window_procs. Slots with
// equal signatures, such as r_load_progress and r_level_changed, would still compile if swapped.
const dv_window_procs remote_procs = {
    r_pause,           r_display_buffer, r_update_status, r_print_message, r_request_command, r_display_menu,
    r_display_objects, r_list_items,     r_update_screen, r_raw_print,     r_query_key,       r_getpos,
    r_getdir,          r_yn_function,    r_getlin,        r_format,        r_delay,           r_load_progress,
    r_level_changed,   r_outrip,         r_server_cancel,
};

// ---- the client side: messages into callbacks ----

// What the client's slot handed to the callback it was given, captured for the answer.
struct Captured {
    // Tells a callback that was never run from one that was run with a null or empty result.
    bool called = false;
    json value;
};

void capture_command(const dv_cmd_and_arg *command, void *arg) {
    auto *c = static_cast<Captured *>(arg);
    c->called = true;
    c->value = command ? encode_command(*command) : json(nullptr);
}

void capture_menu(const int *results, int n, void *arg) {
    auto *c = static_cast<Captured *>(arg);
    c->called = true;
    json ids = json::array();
    for (int i = 0; results && i < n; i++)
        ids.push_back(results[i]);
    // The count is taken from the collected ids, not from n, so the two agree as r_display_menu
    // demands. With n = 2 and null results it becomes 0; a negative n is kept as the cancel code.
    c->value = {{"count", n < 0 ? n : static_cast<int>(ids.size())}, {"ids", ids}};
}

// Each pick becomes a two-element array of id and count, the shape r_display_objects reads back.
void capture_objects(const dv_objresult *results, int n, void *arg) {
    auto *c = static_cast<Captured *>(arg);
    c->called = true;
    json picks = json::array();
    for (int i = 0; results && i < n; i++)
        picks.push_back({results[i].id, results[i].count});
    c->value = {{"count", n < 0 ? n : static_cast<int>(picks.size())}, {"picks", picks}};
}

void capture_text(const char *text, void *arg) {
    auto *c = static_cast<Captured *>(arg);
    c->called = true;
    // Cut to the length r_getlin and r_format accept, so a long line is shortened and not refused.
    c->value = bounded(text, BUFSZ - 1);
}

json answer_to(const json &question) {
    return make_message(Kind::answer, get_id(question));
}

std::string text_field(const json &e, const char *key) {
    return get_text(e, key, MAX_TEXT);
}

int int_field(const json &e, const char *key, std::int64_t min, std::int64_t max) {
    return static_cast<int>(get_int(e, key, min, max));
}

// A list field decoded to a heap list; freed unless handed to a slot, which consumes it.
template <typename List, List (*decode)(const json &), void (*dealloc)(List *)> struct Owned {
    List list;
    bool given = false;
    Owned(const json &e, const char *key) : list(decode(get_array(e, key, MAX_ARRAY))) {}
    // A copy would free the same items a second time.
    Owned(const Owned &) = delete;
    ~Owned() {
        if (!given)
            dealloc(&list);
    }
    // Call this only as the argument of a slot, because afterwards nothing here frees the items.
    // The list header itself stays inside this object, so the slot may use the pointer only while
    // it is running.
    List *give() {
        given = true;
        return &list;
    }
};

using OwnedMenu = Owned<dv_menulist, decode_menulist, dealloc_menulist>;
using OwnedObjects = Owned<dv_objlist, decode_objlist, dealloc_objmenulist>;

// A menu or an object list to pick from: the slot's picks, or a cancel when it never answers.
template <typename OwnedList, typename Slot, typename Capture>
json answer_picks(const json &e, bool run, const char *list_key, const char *picks_key, Slot slot,
                  Capture capture) {
    // All fields are read before the slot is called, so a malformed message never opens a menu.
    OwnedList list(e, list_key);
    const std::string title = text_field(e, "title");
    const int how = int_field(e, "how", PICK_NONE, PICK_ANY);
    const int hint = int_field(e, "placement", PLHINT_ANYWHERE, PLHINT_INVENTORY);
    json answer = answer_to(e);
    Captured c;
    if (run && slot)
        slot(list.give(), title.c_str(), how, hint, &c, capture);
    // Covers a missing slot as well as a slot that returned without running its callback; the
    // server receives -1 as a cancel.
    if (!c.called)
        c.value = {{"count", -1}, {picks_key, json::array()}};
    answer.update(c.value);
    return answer;
}

// Reused for every update_screen event, so a slot that needs the cells after it returns must copy
// them. The check pass of a batch also writes here, but each event is decoded again right before
// its own slot is called.
dv_dbuf_entry screen_buffer[ROWNO][COLNO];

// Checks one event in full and, when `run`, calls its slot; a question returns its answer.
std::optional<json> handle(const json &e, const dv_window_procs &p, bool run) {
    switch (message_kind(e)) {
    case Kind::pause: {
        const auto reason = static_cast<dv_pause_reason>(int_field(e, "reason", P_MESSAGE, P_MAP));
        if (run && p.win_pause)
            p.win_pause(reason);
        return std::nullopt;
    }
    case Kind::display_buffer: {
        const std::string text = text_field(e, "text");
        const bool trymove = get_bool(e, "trymove");
        if (run && p.win_display_buffer)
            p.win_display_buffer(text.c_str(), trymove);
        return std::nullopt;
    }
    case Kind::update_status: {
        dv_player_info info = decode_player_info(get_object(e, "status"));
        if (run && p.win_update_status)
            p.win_update_status(&info);
        return std::nullopt;
    }
    case Kind::print_message: {
        const int turn = get_int32(e, "turn");
        const auto channel = static_cast<msg_channel>(int_field(e, "channel", 0, msgc_count - 1));
        const std::string text = text_field(e, "text");
        if (run && p.win_print_message)
            p.win_print_message(turn, channel, text.c_str());
        return std::nullopt;
    }
    case Kind::request_command: {
        const bool debug = get_bool(e, "debug"), completed = get_bool(e, "completed");
        const bool interrupted = get_bool(e, "interrupted");
        json answer = answer_to(e);
        Captured c;
        if (run && p.win_request_command)
            p.win_request_command(debug, completed, interrupted, &c, capture_command);
        answer["command"] = c.called ? c.value : json(nullptr);
        return answer;
    }
    case Kind::display_menu:
        return answer_picks<OwnedMenu>(e, run, "menu", "ids", p.win_display_menu, capture_menu);
    case Kind::display_objects:
        return answer_picks<OwnedObjects>(e, run, "objects", "picks", p.win_display_objects, capture_objects);
    case Kind::list_items: {
        OwnedObjects objects(e, "objects");
        const bool invent = get_bool(e, "invent");
        if (run && p.win_list_items)
            p.win_list_items(objects.give(), invent);
        return std::nullopt;
    }
    case Kind::update_screen: {
        // -1 is accepted beside the map squares, so a position off the map can be sent.
        const int ux = int_field(e, "ux", -1, COLNO - 1), uy = int_field(e, "uy", -1, ROWNO - 1);
        decode_screen(get_array(e, "cells", std::size_t(ROWNO) * COLNO), screen_buffer);
        if (run && p.win_update_screen)
            p.win_update_screen(screen_buffer, ux, uy);
        return std::nullopt;
    }
    case Kind::raw_print: {
        const std::string text = text_field(e, "text");
        if (run && p.win_raw_print)
            p.win_raw_print(text.c_str());
        return std::nullopt;
    }
    case Kind::query_key: {
        const std::string query = text_field(e, "query");
        const auto flags = static_cast<dv_query_key_flags>(
            int_field(e, "flags", NQKF_INVENTORY_ITEM, NQKF_LETTER_REASSIGNMENT));
        const bool allow_count = get_bool(e, "allow_count");
        json answer = answer_to(e);
        dv_query_key_result r{ESC, -1};
        if (run && p.win_query_key)
            r = p.win_query_key(query.c_str(), flags, allow_count);
        answer["key"] = r.key;
        answer["count"] = r.count;
        return answer;
    }
    case Kind::getpos: {
        const int x = int_field(e, "x", -1, COLNO - 1), y = int_field(e, "y", -1, ROWNO - 1);
        const bool force = get_bool(e, "force");
        const std::string goal = text_field(e, "goal");
        json answer = answer_to(e);
        // Starts as a cancel at the given position. If that position is -1, the server's range
        // check refuses the answer, and r_getpos falls back to the same cancel with the same
        // position.
        dv_getpos_result r{DVCR_CLIENT_CANCEL, static_cast<short>(x), static_cast<short>(y)};
        if (run && p.win_getpos)
            r = p.win_getpos(x, y, force, goal.c_str());
        answer["howclosed"] = static_cast<int>(r.howclosed);
        answer["x"] = r.x;
        answer["y"] = r.y;
        return answer;
    }
    case Kind::getdir: {
        const std::string query = text_field(e, "query");
        const bool restricted = get_bool(e, "restricted");
        json answer = answer_to(e);
        dv_direction d = DIR_NONE;
        if (run && p.win_getdir)
            d = p.win_getdir(query.c_str(), restricted);
        answer["dir"] = static_cast<int>(d);
        return answer;
    }
    case Kind::yn_function: {
        const std::string query = text_field(e, "query");
        const std::string responses = get_text(e, "responses", BUFSZ - 1);
        const char def = get_char(e, "default");
        json answer = answer_to(e);
        char key = ESC;
        if (run && p.win_yn_function)
            key = p.win_yn_function(query.c_str(), responses.c_str(), def);
        // Widened through unsigned char for the same reason as the default key in r_yn_function.
        answer["key"] = static_cast<unsigned char>(key);
        return answer;
    }
    case Kind::getlin:
    case Kind::format: {
        // The two questions share one path because both return a text. They differ in the name of
        // the text field, in two extra numbers that only format carries, and in the fallback
        // answer.
        const bool line = message_kind(e) == Kind::getlin;
        const std::string text = text_field(e, line ? "query" : "format");
        const int fmt_type = line ? 0 : get_int32(e, "fmt_type");
        const int param = line ? 0 : get_int32(e, "param");
        json answer = answer_to(e);
        Captured c;
        if (run && line && p.win_getlin)
            p.win_getlin(text.c_str(), &c, capture_text);
        if (run && !line && p.win_format)
            p.win_format(text.c_str(), fmt_type, param, &c, capture_text);
        answer["text"] = c.called ? c.value : json(line ? "\033" : "");
        return answer;
    }
    case Kind::delay:
        if (run && p.win_delay)
            p.win_delay();
        return std::nullopt;
    case Kind::load_progress: {
        const int progress = get_int32(e, "progress");
        if (run && p.win_load_progress)
            p.win_load_progress(progress);
        return std::nullopt;
    }
    case Kind::level_changed: {
        const int mode = get_int32(e, "mode");
        if (run && p.win_level_changed)
            p.win_level_changed(mode);
        return std::nullopt;
    }
    case Kind::outrip: {
        // Decoded first and held by its owner, so the menu is freed if one of the later fields is
        // refused.
        OwnedMenu menu(e, "menu");
        const bool tombstone = get_bool(e, "tombstone");
        const std::string name = get_text(e, "name", PL_NSIZ - 1);
        const int gold = get_int32(e, "gold");
        const std::string killer = get_text(e, "killer", BUFSZ - 1);
        const int end_how = get_int32(e, "end_how"), year = get_int32(e, "year");
        if (run && p.win_outrip)
            p.win_outrip(menu.give(), tombstone, name.c_str(), gold, killer.c_str(), end_how, year);
        return std::nullopt;
    }
    case Kind::server_cancel:
        if (run && p.win_server_cancel)
            p.win_server_cancel();
        return std::nullopt;
    // Answers have no case here, and neither do batches: dispatch_event unpacks only the outermost
    // one.
    default:
        throw BadMessage("not an event: " + std::string(kind_name(message_kind(e))));
    }
}

} // namespace

const dv_window_procs *remote_window_procs() {
    return &remote_procs;
}

// The sink is not owned and must stay alive until it is replaced or set to null. Events still
// queued are not flushed by the change; they go to whichever sink is set at the next flush.
void set_event_sink(EventSink *sink) {
    out.sink = sink;
}

// Needed when the queue should go out before it is full and no question is about to flush it.
void flush_events() {
    flush_batch();
}

// Counts events that are still queued, so flush first if the number should cover only what was
// sent.
std::uint64_t last_event_seq() {
    return out.seq;
}

// The next event gets seq + 1. Flush before changing it, because a pending batch would take its
// own number from the new value while its events keep their old ones.
void set_last_event_seq(std::uint64_t seq) {
    out.seq = seq;
}

} // namespace dvproto

namespace dvproto {

// A batch is applied in two passes: the first checks every event without calling a slot, the
// second calls them in order. If the second of two events is malformed, the first pass throws and
// not even the first event is shown. Only a single, unbatched message can return an answer.
std::optional<json> dispatch_event(const json &message, const dv_window_procs &procs) {
    if (message_kind(message) != Kind::batch)
        return handle(message, procs, true);
    const json &events = get_array(message, "events", MAX_ARRAY);
    for (const json &e : events) {
        // A question inside a batch could not be answered, since the results of handle() are
        // dropped in both loops.
        if (!is_batched(message_kind(e)))
            throw BadMessage("a batch holding what cannot wait in one");
        handle(e, procs, false);
    }
    for (const json &e : events)
        handle(e, procs, true);
    return std::nullopt;
}

// Returns 0 for a message without a number, which stays apart from real ones as long as counting
// began at 0. For a batch this is the number of its last event.
std::uint64_t event_seq(const json &message) {
    if (!has_field(message, "seq"))
        return 0;
    return static_cast<std::uint64_t>(get_int(message, "seq", 0, std::numeric_limits<std::int64_t>::max()));
}

} // namespace dvproto
