/*
 * Plays a game over a client connection the way a scripted user would, for tests that compare what
 * was drawn. After start() has sent the request, play(), drain() and leave() read messages against
 * a deadline and hand them to handle(). That keeps the final reply, holds back a command request,
 * and passes other events to a table of window functions that draw or give a fixed answer. These
 * functions carry no object, so the picture and the next command reach them through thread-local
 * variables set before each dispatch.
 */
#include "player.h"

#include "codec.h"
#include "events.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace servertest {

namespace {

// Set just around dispatch_event() and null at other times, so the drawing functions below may run
// only inside a dispatch.
thread_local Picture *current = nullptr;
thread_local std::string next_command;

// The zeroed struct sends the command without an argument. Its pointer refers to next_command,
// which must stay unchanged until the callback returns.
void p_request_command(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
    dv_cmd_and_arg c{};
    c.cmd = next_command.c_str();
    cb(&c, arg);
}
void p_update_screen(dv_dbuf_entry dbuf[ROWNO][COLNO], int, int) {
    // The size is taken from the destination, because an array parameter is really a pointer and
    // its sizeof would be too small.
    std::memcpy(current->screen, dbuf, sizeof current->screen);
    current->has_screen = true;
}
void p_update_status(dv_player_info *pi) {
    current->turn = pi->moves;
}
void p_print_message(int, msg_channel, const char *text) {
    current->messages.push_back(text);
}
void p_list_items(dv_objlist *ol, dv_bool) {
    std::free(ol->items);
}
// The item array is handed over to this function, which must free it. The callback then gets no
// selection and a count of -1, so no menu holds up a script.
void p_display_menu(dv_menulist *ml, const char *, int, int, void *arg, dv_menu_callback cb) {
    std::free(ml->items);
    cb(nullptr, -1, arg);
}
void p_display_objects(dv_objlist *ol, const char *, int, int, void *arg, dv_objmenu_callback cb) {
    std::free(ol->items);
    cb(nullptr, -1, arg);
}
void p_outrip(dv_menulist *ml, dv_bool, const char *, int, const char *, int, int) {
    std::free(ml->items);
}
dv_query_key_result p_query_key(const char *, dv_query_key_flags, dv_bool) {
    // 27 is the escape key.
    return {27, -1};
}
dv_getpos_result p_getpos(int, int, dv_bool, const char *) {
    dv_getpos_result r{};
    r.howclosed = DVCR_CLIENT_CANCEL;
    return r;
}
dv_direction p_getdir(const char *, dv_bool) {
    return DIR_NONE;
}
// Takes the question's default, or 'n' when it has none (def is 0).
char p_yn(const char *, const char *, char def) {
    return def ? def : 'n';
}
void p_getlin(const char *, void *arg, dv_getlin_callback cb) {
    cb("\033", arg);
}
void p_format(const char *, int, int, void *arg, dv_getlin_callback cb) {
    cb("", arg);
}
void p_nothing() {}
void p_pause(dv_pause_reason) {}
void p_text(const char *) {}
void p_display_buffer(const char *, dv_bool) {}
void p_int(int) {}

// Built once, on first use. The table starts zeroed, so a function not assigned here stays a null
// pointer.
const dv_window_procs &procs() {
    static const dv_window_procs p = [] {
        dv_window_procs t{};
        t.win_pause = p_pause;
        t.win_display_buffer = p_display_buffer;
        t.win_update_status = p_update_status;
        t.win_print_message = p_print_message;
        t.win_request_command = p_request_command;
        t.win_display_menu = p_display_menu;
        t.win_display_objects = p_display_objects;
        t.win_list_items = p_list_items;
        t.win_update_screen = p_update_screen;
        t.win_raw_print = p_text;
        t.win_query_key = p_query_key;
        t.win_getpos = p_getpos;
        t.win_getdir = p_getdir;
        t.win_yn_function = p_yn;
        t.win_getlin = p_getlin;
        t.win_format = p_format;
        t.win_delay = p_nothing;
        t.win_load_progress = p_int;
        t.win_level_changed = p_int;
        t.win_outrip = p_outrip;
        t.win_server_cancel = p_nothing;
        return t;
    }();
    return p;
}

} // namespace

// Lists just the cells that hold something, row by row: bg 12 alone at x 5, y 3 gives "5,3:12/0/0
// ". Two pictures can thus be compared as text, and a failed test prints readable differences.
std::string Picture::map_text() const {
    std::ostringstream out;
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++) {
            const dv_dbuf_entry &e = screen[y][x];
            if (e.bg || e.mon || e.obj || e.trap)
                out << x << "," << y << ":" << e.bg << "/" << e.mon << "/" << e.obj << " ";
        }
    return out.str();
}

// Clears what an earlier game left behind, since an old final reply would end play() before it
// read anything. The fresh id is how handle() later recognises this request's reply.
bool Player::start(const json &request) {
    json message = request;
    play_id = next_id_++;
    message["id"] = play_id;
    final.reset();
    open_question.reset();
    return client_.send(message);
}

// One message of the game: display events drawn, a question answered by the table above (the
// command requests are left to play()).
bool Player::handle(const json &message) {
    std::string t = message.value("t", "");
    if (t == "reply" || t == "error") {
        // Replies to other requests are swallowed and count as success; only the one to play_game
        // or resume ends the game.
        if (message.value("id", std::int64_t{0}) == play_id)
            final = message;
        return true;
    }
    // Taking the maximum keeps an event sent again after a resume from lowering the number.
    seq = std::max(seq, dvproto::event_seq(message));
    if (t == "request_command") {
        open_question = message;
        return true;
    }
    current = &picture;
    std::optional<json> reply = dvproto::dispatch_event(message, procs());
    current = nullptr;
    return !reply || client_.send(*reply);
}

// True means that the game has ended or that a command request is open with no commands left;
// callers look at "final" to tell which. False means that time ran out or the connection failed.
// The limit covers the whole call, not each message.
bool Player::play(std::deque<std::string> commands, double seconds) {
    auto start = std::chrono::steady_clock::now();
    while (!final) {
        if (open_question) {
            if (commands.empty())
                return true;
            if (!answer(commands.front()))
                return false;
            commands.pop_front();
        }
        double left =
            seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::optional<json> message = left > 0 ? client_.receive(left) : std::nullopt;
        if (!message || !handle(*message))
            return false;
    }
    return true;
}

// Reads until the time is up or a message fails. Command requests are kept but not answered, so
// the game does not advance from this side.
void Player::drain(double seconds) {
    auto start = std::chrono::steady_clock::now();
    while (true) {
        double left =
            seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::optional<json> message = left > 0 ? client_.receive(left) : std::nullopt;
        if (!message || !handle(*message))
            return;
    }
}

// Dispatches the stored request, so that the table's command function puts the given text into the
// reply. The question is cleared even if sending fails, and so is never answered twice.
bool Player::answer(const std::string &command) {
    if (!open_question)
        return false;
    next_command = command;
    current = &picture;
    std::optional<json> reply = dvproto::dispatch_event(*open_question, procs());
    current = nullptr;
    open_question.reset();
    return reply && client_.send(*reply);
}

std::optional<json> Player::leave(int how, double seconds) {
    std::int64_t id = next_id_++;
    if (!client_.send({{"t", "exit_game"}, {"id", id}, {"how", how}}))
        return std::nullopt;
    auto start = std::chrono::steady_clock::now();
    bool answered = false;
    while (!final) {
        // A command request still open is answered with "redraw", once per request, while the
        // final reply is awaited.
        if (open_question && !answered) {
            answered = true;
            if (!answer("redraw"))
                return std::nullopt;
        }
        double left =
            seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::optional<json> message = left > 0 ? client_.receive(left) : std::nullopt;
        if (!message)
            return std::nullopt;
        // The answer to exit_game itself comes separately from the end of play, so it is skipped
        // and the wait goes on.
        if (message->value("t", "") == "reply" && message->value("id", std::int64_t{0}) == id)
            continue;
        if (message->value("t", "") == "request_command") {
            open_question = *message;
            // A new request needs its own answer, so the flag is lowered again.
            answered = false;
            continue;
        }
        if (!handle(*message))
            return std::nullopt;
    }
    return final;
}

} // namespace servertest
