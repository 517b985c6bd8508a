#include "remote.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codec.h"
#include "common_options.h"
#include "connection.h"
#include "durnvale.h"
#include "events.h"
#include "fields.h"
#include "wakeup.h"

using dvproto::json;
using dvproto::Kind;

namespace remote {

namespace {

// The server said no to a request; the connection stays.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr std::size_t MAX_WAITING = 64;             // messages held while a reply or an answer is pending
constexpr std::size_t MAX_TAKEN_AT_A_PROMPT = 4096; // messages one look at the socket shows

struct Account {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

// What the last dvnet_play_game left behind when the connection dropped under it.
struct Interrupted {
    int game = -1;
    dv_followmode mode = FM_PLAY;
    std::uint64_t seq = 0;
};

struct Session {
    std::unique_ptr<Connection> conn;
    Account account;
    bool logged_in = false;
    std::int64_t last_id = 0;
    std::deque<json> waiting;
    bool playing = false;
    std::int64_t play_id = 0;
    Interrupted interrupted;
    // answers that must stay valid after the call that fetched them
    std::unique_ptr<dvproto::Roles> roles;
    std::unique_ptr<dvproto::DrawingInfo> drawing;
    std::vector<dv_cmd_desc> commands, object_commands;
    std::map<std::string, dv_opttype> option_types;
};

Session session;
TlsTrust trust;
std::string fingerprint;
std::string error_text;
const dv_window_procs no_procs{};
const dv_window_procs *procs = &no_procs;

Wakeup &wakeup() {
    static Wakeup w;
    return w;
}

void drop_connection(const std::string &why) {
    error_text = why;
    session.conn.reset();
    session.waiting.clear();
    wakeup().watch(-1);
}

bool handled_at_a_prompt(const json &message) {
    const Kind kind = dvproto::message_kind(message);
    return kind == Kind::batch || kind == Kind::server_cancel || dvproto::is_batched(kind);
}

// Messages taken off the socket along with others wait here; the client is told to look.
void wake_if_waiting() {
    if (!session.playing || !session.conn)
        return;
    if ((!session.waiting.empty() && handled_at_a_prompt(session.waiting.front())) || session.conn->poll())
        wakeup().raise();
}

std::int64_t next_id() {
    return ++session.last_id;
}

bool reply_to(const json &message, std::int64_t id) {
    const Kind kind = dvproto::message_kind(message);
    return (kind == Kind::reply || kind == Kind::error) && message.contains("id") && message["id"] == id;
}

// Anything else the server did not announce: an error that answers nothing asked (the server
// closes the connection after it, and says why), or a message out of place.
[[noreturn]] void unexpected(const json &message) {
    const Kind kind = dvproto::message_kind(message);
    if (kind == Kind::error && dvproto::has_field(message, "message"))
        throw NetError("the server ended the connection: " +
                       dvproto::get_text(message, "message", dvproto::MAX_TEXT));
    throw dvproto::BadMessage("an unexpected " + std::string(dvproto::kind_name(kind)) + " message");
}

json await_reply(std::int64_t id) {
    const auto deadline = Connection::Clock::now() + Connection::REQUEST_TIMEOUT;
    for (;;) {
        json message = session.conn->receive(deadline);
        if (reply_to(message, id)) {
            if (dvproto::message_kind(message) == Kind::error)
                throw Refused(dvproto::get_text(message, "message", dvproto::MAX_TEXT));
            return message;
        }
        const Kind kind = dvproto::message_kind(message);
        // the end of play may overtake the answer (the game stopped on the server): it waits
        // for play to take it, behind the events before it
        const bool ends_play = session.playing && reply_to(message, session.play_id);
        if (session.playing && (dvproto::is_event(kind) || kind == Kind::batch || ends_play)) {
            if (session.waiting.size() >= MAX_WAITING)
                throw dvproto::BadMessage("too many events while a reply was awaited");
            session.waiting.push_back(std::move(message));
            continue;
        }
        unexpected(message);
    }
}

// Hello and login on a fresh connection; an authresult.
int open_session(const Account &account, const char *email, bool reg) {
    session.conn = std::make_unique<Connection>(account.host, account.port, trust, fingerprint);
    wakeup().watch(session.conn->fd());
    json hello = dvproto::make_message(Kind::hello);
    hello["protocol"] = dvproto::PROTOCOL_VERSION;
    hello["client"] = VELMOOR_VERSION;
    session.conn->send(hello);
    const json answer = session.conn->receive(Connection::Clock::now() + Connection::REQUEST_TIMEOUT);
    if (dvproto::message_kind(answer) == Kind::error)
        throw Refused(dvproto::get_text(answer, "message", dvproto::MAX_TEXT));
    if (dvproto::message_kind(answer) != Kind::hello)
        throw dvproto::BadMessage("the server did not greet");
    if (dvproto::get_int(answer, "protocol", 0, std::numeric_limits<int>::max()) != dvproto::PROTOCOL_VERSION)
        throw Refused("the server speaks another version of the protocol");
    if (dvproto::get_bool(answer, "encrypted") != session.conn->encrypted())
        throw dvproto::BadMessage("the server is wrong about the connection's encryption");
    dvnet_server_ver = dvproto::decode_server_version(dvproto::get_object(answer, "server"));

    const std::int64_t id = next_id();
    json login = dvproto::make_message(reg ? Kind::register_account : Kind::login, id);
    login["user"] = account.user;
    login["password"] = account.password;
    if (reg)
        login["email"] = email ? email : "";
    session.conn->send(login);
    const json reply = await_reply(id);
    return static_cast<int>(dvproto::get_int(reply, "auth", AUTH_FAILED_UNKNOWN_USER, AUTH_SUCCESS_NEW));
}

void ensure_connection() {
    if (session.conn)
        return;
    if (!session.logged_in)
        throw NetError("not connected");
    if (session.playing) // a game goes on only by a resume, which dvnet_play_game asks for
        throw NetError(error_text.empty() ? "the connection was lost" : error_text);
    if (open_session(session.account, nullptr, false) != AUTH_SUCCESS_NEW) {
        session.conn.reset();
        throw NetError("could not log in again");
    }
}

json request(json message) {
    ensure_connection();
    const std::int64_t id = next_id();
    message["id"] = id;
    session.conn->send(message);
    json reply = await_reply(id);
    wake_if_waiting(); // a request from inside a prompt may have taken in what the prompt shows
    return reply;
}

json request(Kind kind) {
    return request(dvproto::make_message(kind));
}

// Runs one exchange with the server; trouble gives `fallback` and, unless the server merely
// refused, ends the connection (the next call makes a new one).
template <typename F, typename T> T guarded(F exchange, T fallback) {
    try {
        error_text.clear();
        return exchange();
    } catch (const Refused &e) {
        error_text = e.what();
    } catch (const NetError &e) {
        drop_connection(e.what());
    } catch (const dvproto::BadMessage &e) {
        drop_connection(std::string("a malformed message from the server: ") + e.what());
    }
    return fallback;
}

// ---- the backend ----

const dv_roles_info *r_get_roles() {
    if (!session.roles)
        guarded(
            [] {
                session.roles = dvproto::decode_roles(dvproto::get_object(request(Kind::get_roles), "roles"));
                return 0;
            },
            0);
    return session.roles ? session.roles->info() : dv_get_roles();
}

void prompt(bool root, char *buf, int size, int role, int race, int gend, int align) {
    if (!buf || size <= 0)
        return;
    json m = dvproto::make_message(Kind::plselection_prompt);
    m["root"] = root;
    m["role"] = role, m["race"] = race, m["gend"] = gend, m["align"] = align;
    const std::string text =
        guarded([&] { return dvproto::get_text(request(m), "text", dvproto::MAX_TEXT); }, std::string());
    std::snprintf(buf, static_cast<std::size_t>(size), "%s", text.c_str());
}

void r_build_prompt(char *buf, int size, int role, int race, int gend, int align) {
    prompt(false, buf, size, role, race, gend, align);
}

void r_root_prompt(char *buf, int size, int role, int race, int gend, int align) {
    prompt(true, buf, size, role, race, gend, align);
}

dv_option_desc *r_get_options() {
    dv_option_desc *list = guarded(
        [] { return dvproto::decode_options(dvproto::get_field(request(Kind::get_options), "options")); },
        static_cast<dv_option_desc *>(nullptr));
    for (const dv_option_desc *o = list; o && o->name; o++)
        session.option_types[o->name] = o->type;
    return list;
}

dv_bool r_set_option(const char *name, dv_optvalue value) {
    if (!name)
        return 0;
    if (!session.option_types.count(name))
        dvlib_free_optlist(r_get_options()); // learns the option's type
    const auto type = session.option_types.find(name);
    if (type == session.option_types.end())
        return 0;
    json m = dvproto::make_message(Kind::set_option);
    m["name"] = name;
    m["value"] = dvproto::encode_optvalue(type->second, value);
    return guarded([&] { return static_cast<dv_bool>(dvproto::get_bool(request(m), "ok")); }, dv_bool(0));
}

int r_create_game(dv_option_desc *options) {
    json m = dvproto::make_message(Kind::create_game);
    m["options"] = options ? dvproto::encode_options(options) : json::array();
    return guarded(
        [&] {
            return static_cast<int>(
                dvproto::get_int(request(m), "game", -1, std::numeric_limits<int>::max()));
        },
        -1);
}

json next_play_message() {
    if (!session.waiting.empty()) {
        json message = std::move(session.waiting.front());
        session.waiting.pop_front();
        return message;
    }
    return session.conn->receive(std::nullopt);
}

// The number of the latest event, for a resume. It is not the highest ever seen: a server that
// could not keep the session starts the game afresh, and its numbering with it.
void note_seq(const json &message) {
    if (const std::uint64_t seq = dvproto::event_seq(message))
        session.interrupted.seq = seq;
}

// Whether a server_cancel came right behind the question in hand. Whatever arrived with the
// question waits in this process, where watching the socket would not see it, so it is taken in
// now; a question withdrawn before it was shown is not shown.
bool withdrawn_already() {
    while (session.conn->poll()) {
        if (session.waiting.size() >= MAX_WAITING)
            throw dvproto::BadMessage("too many events at once");
        session.waiting.push_back(session.conn->receive(Connection::Clock::now()));
    }
    for (const json &m : session.waiting)
        if (dvproto::message_kind(m) == Kind::server_cancel)
            return true;
    return false;
}

dv_play_status play(int game, dv_followmode mode) {
    Interrupted &at = session.interrupted;
    // the server keeps only a player's game through a cut; a watch or replay simply starts again
    const bool resume = mode == FM_PLAY && at.game == game && at.mode == mode && at.seq > 0;
    ensure_connection();
    const std::int64_t id = next_id();
    json m = dvproto::make_message(resume ? Kind::resume : Kind::play_game, id);
    m["game"] = game;
    if (resume)
        m["seq"] = at.seq;
    else
        m["mode"] = static_cast<int>(mode);
    if (!resume)
        at = {game, mode, 0};
    session.playing = true;
    session.play_id = id;
    session.conn->send(m);
    for (;;) {
        // a callback that watched the socket (a --More--, say) may have seen the connection go
        if (!session.conn)
            throw NetError(error_text.empty() ? "the connection was lost" : error_text);
        json message = next_play_message();
        const Kind kind = dvproto::message_kind(message);
        if (reply_to(message, id)) {
            at = {};
            if (kind == Kind::error)
                throw Refused(dvproto::get_text(message, "message", dvproto::MAX_TEXT));
            return static_cast<dv_play_status>(
                dvproto::get_int(message, "status", GAME_DETACHED, GAME_CREATED));
        }
        if (!dvproto::is_event(kind) && kind != Kind::batch)
            unexpected(message);
        if (dvproto::is_question(kind) && withdrawn_already())
            continue;
        if (dvproto::is_question(kind))
            wake_if_waiting();
        const auto answer = dvproto::dispatch_event(message, *procs);
        note_seq(message);
        if (answer && session.conn)
            session.conn->send(*answer);
    }
}

dv_play_status r_play_game(int game, dv_followmode mode) {
    dv_play_status status = ERR_NETWORK_ERROR;
    try {
        error_text.clear();
        status = play(game, mode);
    } catch (const Refused &e) {
        error_text = e.what();
        status = ERR_BAD_ARGS;
    } catch (const NetError &e) {
        drop_connection(e.what());
    } catch (const dvproto::BadMessage &e) {
        drop_connection(std::string("a malformed message from the server: ") + e.what());
    }
    session.playing = false;
    return status;
}

dv_bool r_exit_game(dv_exit_types how) {
    json m = dvproto::make_message(Kind::exit_game);
    m["how"] = static_cast<int>(how);
    return guarded([&] { return static_cast<dv_bool>(dvproto::get_bool(request(m), "ok")); }, dv_bool(0));
}

dvnet_game *r_list_games(int completed, int show_all, int *count) {
    if (count)
        *count = 0;
    json m = dvproto::make_message(Kind::list_games);
    m["completed"] = completed;
    m["show_all"] = show_all;
    return guarded([&] { return dvproto::decode_games(dvproto::get_field(request(m), "games"), count); },
                   static_cast<dvnet_game *>(nullptr));
}

dv_topten_entry *r_get_topten(int *count, char *msg, const char *player, int top, int around, dv_bool own) {
    if (count)
        *count = 0;
    if (msg)
        msg[0] = '\0';
    json m = dvproto::make_message(Kind::get_topten);
    m["player"] = player ? json(player) : json(nullptr);
    m["top"] = top, m["around"] = around, m["own"] = own != 0;
    return guarded(
        [&] {
            const json reply = request(m);
            const std::string text = dvproto::get_text(reply, "message", BUFSZ - 1);
            dv_topten_entry *entries = dvproto::decode_topten(dvproto::get_field(reply, "entries"), count);
            if (msg)
                std::snprintf(msg, BUFSZ, "%s", text.c_str());
            return entries;
        },
        static_cast<dv_topten_entry *>(nullptr));
}

dv_cmd_desc *command_list(json m, std::vector<dv_cmd_desc> &keep, int *count) {
    keep = guarded([&] { return dvproto::decode_cmd_descs(dvproto::get_field(request(m), "commands")); },
                   std::vector<dv_cmd_desc>());
    if (count)
        *count = static_cast<int>(keep.size());
    return keep.empty() ? nullptr : keep.data();
}

dv_cmd_desc *r_get_commands(int *count) {
    return command_list(dvproto::make_message(Kind::get_commands), session.commands, count);
}

dv_cmd_desc *r_get_object_commands(int *count, char invlet) {
    json m = dvproto::make_message(Kind::get_object_commands);
    m["invlet"] = static_cast<unsigned char>(invlet);
    return command_list(m, session.object_commands, count);
}

dv_drawing_info *r_get_drawing_info() {
    if (!session.drawing)
        guarded(
            [] {
                session.drawing = dvproto::decode_drawing_info(
                    dvproto::get_field(request(Kind::get_drawing_info), "drawing"));
                return 0;
            },
            0);
    return session.drawing ? session.drawing->info() : nullptr;
}

void r_describe_pos(int x, int y, dv_desc_buf *buf, int is_curlevel) {
    if (!buf)
        return;
    json m = dvproto::make_message(Kind::describe_pos);
    m["x"] = x, m["y"] = y, m["is_curlevel"] = is_curlevel;
    *buf =
        guarded([&] { return dvproto::decode_desc(dvproto::get_field(request(m), "desc")); }, dv_desc_buf{});
}

const dvnet_backend remote_backend = {
    r_get_roles,    r_build_prompt,        r_root_prompt,      r_get_options,  r_set_option,
    r_create_game,  r_play_game,           r_exit_game,        r_list_games,   r_get_topten,
    r_get_commands, r_get_object_commands, r_get_drawing_info, r_describe_pos,
};

void account_request(Kind kind, const char *field, const char *value) {
    if (!session.logged_in)
        return;
    json m = dvproto::make_message(kind);
    m[field] = value ? value : "";
    guarded(
        [&] {
            request(m);
            return 0;
        },
        0);
}

} // namespace

void set_procs(const dv_window_procs *p) {
    procs = p ? p : &no_procs;
}

void set_trust(const char *ca_file, const char *fp) {
    trust.ca_file = ca_file ? ca_file : "";
    trust.fingerprint = fp ? normalise_fingerprint(fp) : "";
    if (fp && *fp && trust.fingerprint.empty())
        trust.fingerprint = "not a fingerprint"; // matches no certificate: a typo never trusts all
}

void set_plain(bool plain) {
    trust.plain = plain;
}

int connect(const char *host, int port, const char *user, const char *password, const char *email, int reg) {
    disconnect();
    fingerprint.clear();
    if (!host || !*host || !user || !password || port < 0 || port > 65535) {
        error_text = "no server, user or password given";
        return NO_CONNECTION;
    }
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') // an IPv6 address as written in URLs
        name = name.substr(1, name.size() - 2);
    Account account{name, port ? port : dvproto::DEFAULT_PORT, user, password};
    const int result = guarded([&] { return open_session(account, email, reg != 0); }, int(NO_CONNECTION));
    if (result != AUTH_SUCCESS_NEW) {
        if (result != NO_CONNECTION && error_text.empty())
            error_text = result == AUTH_FAILED_UNKNOWN_USER ? "unknown user" : "wrong password";
        session.conn.reset();
        return result;
    }
    session.account = std::move(account);
    session.logged_in = true;
    return result;
}

void disconnect() {
    // A caller may still hold the tables it was given (the local engine's never go away): the
    // last ones stay alive.
    static std::unique_ptr<dvproto::Roles> last_roles;
    static std::unique_ptr<dvproto::DrawingInfo> last_drawing;
    if (session.roles)
        last_roles = std::move(session.roles);
    if (session.drawing)
        last_drawing = std::move(session.drawing);
    std::fill(session.account.password.begin(), session.account.password.end(), '\0');
    session = Session{};
}

bool connected() {
    return session.logged_in;
}

int socket_fd() {
    return session.conn ? wakeup().fd() : -1;
}

// The picture goes on while the user is at a prompt (a spectator's is there always); questions
// and replies wait their turn until the prompt is over.
void show_what_a_prompt_shows() {
    while (!session.waiting.empty() && handled_at_a_prompt(session.waiting.front())) {
        json message = std::move(session.waiting.front());
        session.waiting.pop_front();
        if (dvproto::message_kind(message) == Kind::server_cancel) {
            if (procs->win_server_cancel)
                procs->win_server_cancel();
        } else {
            dvproto::dispatch_event(message, *procs);
        }
        note_seq(message);
    }
}

void check_socket() {
    if (!session.conn)
        return;
    wakeup().clear();
    try {
        // Shown as they are taken in, so only what waits behind a question counts against the
        // bound: a spectator far behind catches up instead of being cut off. A stream that never
        // pauses is left for the next call, and the descriptor stays readable for it.
        for (std::size_t taken = 0; session.conn && session.conn->poll(); taken++) {
            if (taken == MAX_TAKEN_AT_A_PROMPT) {
                wakeup().raise();
                break;
            }
            if (session.waiting.size() >= MAX_WAITING)
                throw dvproto::BadMessage("too many messages at once");
            json message = session.conn->receive(Connection::Clock::now());
            const Kind kind = dvproto::message_kind(message);
            if ((!session.playing && kind != Kind::server_cancel) ||
                (kind == Kind::error && !reply_to(message, session.play_id)))
                unexpected(message);
            session.waiting.push_back(std::move(message));
            show_what_a_prompt_shows();
        }
        if (session.conn && !session.conn->broken().empty())
            throw NetError(session.conn->broken());
        show_what_a_prompt_shows();
    } catch (const NetError &e) {
        drop_connection(e.what());
    } catch (const dvproto::BadMessage &e) {
        drop_connection(std::string("a malformed message from the server: ") + e.what());
    }
    // a prompt waiting on a lost connection waits for nothing
    if (!session.conn && session.playing && procs->win_server_cancel)
        procs->win_server_cancel();
}

bool encrypted() {
    return session.conn && session.conn->encrypted();
}

const char *peer_fingerprint() {
    return fingerprint.c_str();
}

const char *last_error() {
    return error_text.c_str();
}

void change_password(const char *password) {
    account_request(Kind::change_password, "password", password);
    if (password && error_text.empty())
        session.account.password = password; // a reconnection logs in with the new one
}

void change_email(const char *address) {
    account_request(Kind::change_email, "email", address);
}

const dvnet_backend *backend() {
    return &remote_backend;
}

} // namespace remote
