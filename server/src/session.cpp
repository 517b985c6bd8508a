/*
 * Handles one client connection from handshake to close. Bytes read are cut into frames and
 * parsed, and each message is checked against a rate limit and the current state, which moves from
 * handshake through hello and login to ready. In ready, messages go to the game hub the connection
 * has joined or are answered as requests outside a game. Replies pass through one queue that is
 * written a frame at a time. Pending reads and writes hold a shared pointer to the session, timers
 * only a weak one, so after close() it is destroyed when the last of those operations finishes.
 */
#include "server/session.h"

#include "server/accounts.h"
#include "server/game_hub.h"
#include "server/requests.h"
#include "server/server.h"

#include "codec.h"
#include "durnvale_client.h"
#include "fields.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

namespace server {

namespace asio = boost::asio;
using dvproto::json;
using dvproto::Kind;

namespace {

// Frames queued for a connection before it counts as not reading; spectators have their own,
// smaller bound from the settings.
constexpr std::size_t player_queue_frames = 8192;

// Steady clock for the rate limits: a change to the system time can neither grant nor take away
// allowance.
double now_precise() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Rounds up, so the text never promises too short a wait: 60 seconds give 1 minute, 61 give 2.
std::string wait_text(int64_t seconds) {
    int64_t minutes = (seconds + 59) / 60;
    return "Too many failed logins; try again in " + std::to_string(minutes) +
           (minutes == 1 ? " minute." : " minutes.");
}

} // namespace

Session::Session(Server &server, Socket socket, bool tls, std::string address)
    : server_(server), stream_(std::move(socket), server.tls()), tls_(tls), address_(std::move(address)),
      timer_(server.io()) {
    // Comes after all members are set, because the server reads address() to count the connection.
    server_.session_opened(*this);
}

Session::~Session() {
    server_.session_closed(*this);
}

// Must be called after the session is owned by a shared_ptr, as shared_from_this() needs that, and
// so not from the constructor. One deadline covers both the TLS handshake and the wait for hello,
// since the timer is not set again before on_hello().
void Session::start() {
    arm_timer(server_.config().handshake_timeout_seconds, "handshake");
    if (!tls_) {
        state_ = State::hello;
        read();
        return;
    }
    auto self = shared_from_this();
    stream_.async_handshake(asio::ssl::stream_base::server,
                            [this, self](const boost::system::error_code &ec) {
                                if (ec || closed_)
                                    return close();
                                state_ = State::hello;
                                read();
                            });
}

// There is one timer, and setting it cancels the wait before, so a new deadline always replaces
// the old. A handshake that runs out is closed without a word; a missing login or an idle
// connection is told why.
void Session::arm_timer(int seconds, const char *why) {
    timer_.expires_after(std::chrono::seconds(seconds));
    std::weak_ptr<Session> weak = shared_from_this();
    std::string reason = why;
    timer_.async_wait([weak, reason](const boost::system::error_code &ec) {
        auto self = weak.lock();
        if (ec || !self || self->closed_)
            return;
        // The timer is not set again here; leave_game() does that when the game is over.
        if (reason == "idle" && !self->game_.expired())
            return; // a game in progress is never idle: the player may be thinking
        if (reason == "handshake" || self->state_ == Session::State::handshake)
            return self->close();
        self->refuse(reason == "idle" ? "Closed after too long without a message."
                                      : "Closed: no login in time.");
    });
}

// One read is pending at a time, and the next is asked for only after the bytes of the last have
// been handled. Holding self in the handler is what keeps the session alive between messages.
void Session::read() {
    if (closed_)
        return;
    auto self = shared_from_this();
    auto done = [this, self](const boost::system::error_code &ec, std::size_t n) {
        if (ec || closed_)
            return close();
        on_bytes(n);
        read();
    };
    if (tls_)
        stream_.async_read_some(asio::buffer(buffer_), done);
    else
        stream_.next_layer().async_read_some(asio::buffer(buffer_), done);
}

// A read may bring several frames or only part of one; the reader keeps the remainder for the next
// call. The loop looks at both flags each time because a message can end the connection, and
// frames behind it must not be acted on.
void Session::on_bytes(std::size_t n) {
    reader_.feed(buffer_.data(), n);
    std::string payload;
    while (!closed_ && !closing_) {
        auto status = reader_.next(payload);
        if (status == dvproto::FrameReader::Status::need_more)
            return;
        if (status == dvproto::FrameReader::Status::error)
            return refuse("Refused: " + reader_.error());
        json message;
        try {
            message = dvproto::parse_payload(payload);
        } catch (const dvproto::BadMessage &e) {
            return refuse(std::string("Refused: ") + e.what());
        }
        try {
            on_message(message);
        } catch (const std::exception &e) { // a decoder's refusal, or anything it did not foresee
            std::int64_t id = message.contains("id") && message["id"].is_number_integer()
                                  ? message["id"].get<std::int64_t>()
                                  : 0;
            // With a positive id the error answers that one request and the connection goes on.
            // Without one the client could not tell what failed, so the connection is refused.
            if (id > 0)
                reply_error(id, e.what());
            else
                refuse(std::string("Refused: ") + e.what());
        }
    }
}

// Each kind has its own limit, so a burst of one does not use up another's. It is built on the
// first message of the kind, from the setting at that time: at 20 per second the two values are 20
// and 40. A reload therefore reaches only kinds this connection has not yet sent.
bool Session::rate_ok(Kind kind) {
    auto it = rates_.find(kind);
    if (it == rates_.end()) {
        double rate = server_.config().messages_per_second;
        it = rates_.emplace(kind, RateLimit(rate, rate * 2)).first;
    }
    return it->second.take(now_precise());
}

// The rate is checked before the state, so messages sent before login count as well. Anything out
// of turn ends the connection, whereas an unknown kind after login gets an error and the
// connection stays, leaving a newer client able to go on.
void Session::on_message(const json &message) {
    Kind kind = dvproto::message_kind(message);
    if (!rate_ok(kind))
        return refuse("Closed: too many messages of one kind.");
    switch (state_) {
    case State::handshake:
        return;
    case State::hello:
        if (kind != Kind::hello)
            return refuse("The connection opens with hello.");
        return on_hello(message);
    case State::login:
        if (kind != Kind::login && kind != Kind::register_account)
            return refuse("Log in first.");
        if (login_busy_)
            return refuse("One login at a time.");
        return on_login(message, kind == Kind::register_account);
    case State::ready:
        break;
    }
    // Each message outside a game starts the idle time afresh. Inside a game this is skipped, as
    // the timer has no effect there.
    if (game_.expired())
        arm_timer(server_.config().idle_timeout_seconds, "idle");
    if (kind == Kind::unknown) {
        json error = dvproto::make_message(Kind::error);
        if (message.contains("id") && message["id"].is_number_integer())
            error["id"] = message["id"];
        error["message"] = "Unknown message kind.";
        send(error);
        return;
    }
    if (kind == Kind::answer) {
        if (auto hub = game_.lock())
            hub->from_session(*this, message, kind);
        return; // an answer outside a game answers nothing
    }
    if (!dvproto::is_request(kind))
        return refuse("That message is not for the server.");
    on_request(message, kind);
}

void Session::on_hello(const json &message) {
    std::int64_t version = dvproto::get_int(message, "protocol", 0, INT32_MAX);
    if (version != dvproto::PROTOCOL_VERSION)
        return refuse("This server speaks protocol version " + std::to_string(dvproto::PROTOCOL_VERSION) +
                      ".");
    json hello = dvproto::make_message(Kind::hello);
    hello["protocol"] = dvproto::PROTOCOL_VERSION;
    hello["server"] = dvproto::encode_server_version(server_version());
    hello["encrypted"] = tls_;
    send(hello);
    state_ = State::login;
    // Failed logins do not set this timer again, so all attempts on a connection share one time
    // limit.
    arm_timer(server_.config().login_timeout_seconds, "login");
}

// Checks what is cheap first, then hashes in the pool and finishes on the io context, where
// storage and the throttles are used. Whatever the outcome, it is reported through login_done().
void Session::on_login(const json &message, bool registering) {
    std::int64_t id = dvproto::get_id(message);
    std::string user = dvproto::get_text(message, "user", 256);
    std::string password = dvproto::get_text(message, "password", max_password_length + 1);
    std::string email = registering && dvproto::has_field(message, "email")
                            ? dvproto::get_text(message, "email", max_email_length + 1)
                            : "";
    // the client's connection test logs in without a name: no account can be guessed that way, and
    // it answers even while the address waits out a lockout: the server is there
    if (!registering && user.empty())
        return login_done(id, "", AUTH_FAILED_UNKNOWN_USER, "");
    int64_t now = now_seconds();
    std::string account_key = "account:" + name_key(user);
    std::string address_key = "address:" + address_;
    // The longer of the two waits counts: with 40 seconds for the account and 300 for the address,
    // the client is told 5 minutes.
    int64_t wait = std::max(server_.account_throttle().refused_for(account_key, now),
                            server_.address_throttle().refused_for(address_key, now));
    if (wait > 0)
        return login_done(id, "", 0, wait_text(wait));
    if (registering) {
        for (const std::string &error : {check_name(user), check_password(password), check_email(email)})
            if (!error.empty())
                return login_done(id, "", 0, error);
        // Spares the cost of a hash for a name already known to be taken. It does not settle the
        // matter, since the same name can be registered while the hash is running;
        // create_account() decides.
        if (server_.storage().find_account(user))
            return login_done(id, "", 0, "The name " + user + " is taken.");
    }
    std::optional<Account> account;
    if (!registering) {
        account = server_.storage().find_account(user);
        if (!account) {
            // There is no account to charge the failure to, so only the address is counted.
            server_.address_throttle().failed(address_key, now);
            return login_done(id, "", AUTH_FAILED_UNKNOWN_USER, "");
        }
    }
    // The hash is memory-hard on purpose: it runs beside the connections, never in their way.
    login_busy_ = true;
    HashCost cost{server_.config().password_memory_kib, server_.config().password_passes};
    std::weak_ptr<Session> weak = shared_from_this();
    asio::post(server_.hashing(), [this, weak, id, user, password, email, account, cost, registering,
                                   account_key, address_key]() {
        std::string hash;
        bool ok = false;
        if (registering) {
            hash = hash_password(password, cost);
            ok = !hash.empty();
        } else {
            // The plain password is at hand only now, so this is the moment to hash it again when
            // the configured cost has changed. In a login, a non-empty hash later means that a
            // replacement is to be stored; if hashing fails, the old one stays in use.
            ok = verify_password(account->password_hash, password);
            if (ok && needs_rehash(account->password_hash, cost))
                hash = hash_password(password, cost);
        }
        asio::post(server_.io(), [this, weak, id, user, email, account, hash, ok, registering, account_key,
                                  address_key]() {
            auto self = weak.lock();
            if (!self || closed_)
                return;
            login_busy_ = false;
            int64_t now = now_seconds();
            if (registering) {
                if (!ok)
                    return login_done(id, "", 0, "The server cannot register accounts right now.");
                CreateAccount made = server_.storage().create_account(user, hash, email);
                if (made != CreateAccount::created)
                    return login_done(id, "", 0,
                                      made == CreateAccount::name_taken ? "The name " + user + " is taken."
                                                                        : "The account could not be stored.");
                account_ = server_.storage().find_account(user)->id;
                return login_done(id, user, AUTH_SUCCESS_NEW, "");
            }
            if (!ok) {
                server_.account_throttle().failed(account_key, now);
                server_.address_throttle().failed(address_key, now);
                return login_done(id, "", AUTH_FAILED_BAD_PASSWORD, "");
            }
            // Only the account's throttle is told of the success. Failures counted against the
            // address stay, so one good login does not wipe out those made on other names.
            server_.account_throttle().succeeded(account_key);
            if (!hash.empty())
                server_.storage().set_password_hash(account->id, hash);
            account_ = account->id;
            login_done(id, account->name, AUTH_SUCCESS_NEW, "");
        });
    });
}

// The only way into the ready state. An error text or another auth code leaves the session in
// login, where the client may try again until the login timer ends it. On success user_ takes the
// name as stored in the account, which can differ from what was typed at login.
void Session::login_done(std::int64_t id, const std::string &user, int auth, const std::string &error) {
    if (!error.empty())
        return reply_error(id, error);
    json reply = dvproto::make_message(Kind::reply, id);
    reply["auth"] = auth;
    send(reply);
    if (auth != AUTH_SUCCESS_NEW)
        return;
    user_ = user;
    state_ = State::ready;
    arm_timer(server_.config().idle_timeout_seconds, "idle");
}

// During a game, the listed requests go to its hub and a second game is turned down. Other kinds,
// such as a password change, are answered just as they are outside a game.
void Session::on_request(const json &message, Kind kind) {
    std::int64_t id = dvproto::get_id(message);
    if (auto hub = game_.lock()) {
        switch (kind) {
        case Kind::get_commands:
        case Kind::get_object_commands:
        case Kind::get_drawing_info:
        case Kind::describe_pos:
        case Kind::get_options:
        case Kind::set_option:
        case Kind::exit_game:
            return hub->from_session(*this, message, kind);
        case Kind::play_game:
        case Kind::resume:
        case Kind::create_game:
            return reply_error(id, "A game is already running on this connection.");
        default:
            break;
        }
    }
    on_outside_request(message, kind, id);
}

void Session::on_outside_request(const json &message, Kind kind, std::int64_t id) {
    if (kind == Kind::play_game || kind == Kind::resume)
        return start_play(server_, shared_from_this(), message, kind, id);
    if (kind == Kind::create_game)
        return create_game(server_, shared_from_this(), message, id);
    if (kind == Kind::change_password) {
        std::string password = dvproto::get_text(message, "password", max_password_length + 1);
        if (std::string error = check_password(password); !error.empty())
            return reply_error(id, error);
        HashCost cost{server_.config().password_memory_kib, server_.config().password_passes};
        std::weak_ptr<Session> weak = shared_from_this();
        int64_t account = account_;
        asio::post(server_.hashing(), [this, weak, id, password, cost, account]() {
            std::string hash = hash_password(password, cost);
            asio::post(server_.io(), [this, weak, id, hash, account]() {
                if (!weak.lock() || closed_)
                    return;
                json reply = dvproto::make_message(Kind::reply, id);
                // An empty hash means hashing failed; the && then skips the storage call, so the
                // old password stays and the client gets false.
                reply["ok"] = !hash.empty() && server_.storage().set_password_hash(account, hash);
                send(reply);
            });
        });
        return;
    }
    std::optional<json> reply = answer_outside_game(server_, account_, message, kind, id);
    if (reply)
        send(*reply);
    else
        reply_error(id, "That request is not served here.");
}

// game_ does not keep the hub alive: once the hub is gone, game_.expired() is true and the session
// counts as outside a game. Setting spectator_ also switches send_frame() to the smaller queue
// bound.
void Session::join_game(const std::shared_ptr<GameHub> &hub, bool spectator) {
    game_ = hub;
    spectator_ = spectator;
    if (spectator) {
        // what a spectator has not read waits in its queue, where the bound applies, rather than
        // in a kernel buffer that can grow to megabytes
        boost::system::error_code ignored;
        stream_.next_layer().set_option(asio::socket_base::send_buffer_size(64 * 1024), ignored);
    }
}

void Session::leave_game() {
    game_.reset();
    spectator_ = false;
    // the worker's exit may have been seen before its last words: the stop is told here then
    if (server_.stopping())
        return refuse("The server is stopping.");
    if (!closed_ && !closing_ && state_ == State::ready)
        arm_timer(server_.config().idle_timeout_seconds, "idle");
}

// Can be called twice in one stop. A session in a game is passed over the first time and reached
// again from finish_stop(); for one already closing, refuse() does nothing.
void Session::server_stopping() {
    if (!game_.expired())
        return; // the game's hub tells its player and spectators as the game ends
    refuse("The server is stopping.");
}

// For errors that end the connection: the message carries no id and the close waits until it has
// been sent. reply_error() is for a single failed request and keeps the connection open.
void Session::refuse(const std::string &text) {
    if (closed_ || closing_)
        return;
    json error = dvproto::make_message(Kind::error);
    error["message"] = text;
    send(error);
    close_after_sending();
}

void Session::reply_error(std::int64_t id, const std::string &text) {
    json error = dvproto::make_message(Kind::error, id);
    error["message"] = text;
    send(error);
}

bool Session::send(const json &message) {
    std::optional<std::string> frame = dvproto::encode_frame(message);
    if (!frame)
        return false;
    return send_frame(std::make_shared<const std::string>(std::move(*frame)));
}

// Returns false if the frame was not queued. The frame is shared and constant, so the same encoded
// bytes can wait in several sessions' queues without being copied. The frame being written still
// counts towards the limit, as it leaves the queue only when its write is done.
bool Session::send_frame(const Frame &frame) {
    if (closed_)
        return false;
    std::size_t limit =
        spectator_ ? static_cast<std::size_t>(server_.config().spectator_queue_frames) : player_queue_frames;
    if (queue_.size() >= limit) {
        close(); // a peer that stops reading is dropped, never waited for
        return false;
    }
    queue_.push_back(frame);
    write_next();
    return true;
}

// Keeps a single write in progress, since two overlapping async_write calls on one stream could
// mix their bytes. Called after each queued frame and each finished write. When the queue runs dry
// while closing_ is set, this is where the connection is closed.
void Session::write_next() {
    if (writing_ || closed_ || queue_.empty()) {
        if (!writing_ && closing_ && queue_.empty())
            close();
        return;
    }
    writing_ = true;
    auto self = shared_from_this();
    // This copy goes into the handler and keeps the bytes alive during the write, even if close()
    // empties the queue meanwhile. For the same reason the handler checks for an empty queue
    // before it pops.
    Frame frame = queue_.front();
    auto done = [this, self, frame](const boost::system::error_code &ec, std::size_t) {
        writing_ = false;
        if (ec)
            return close();
        if (!queue_.empty())
            queue_.pop_front();
        write_next();
    };
    if (tls_)
        asio::async_write(stream_, asio::buffer(*frame), done);
    else
        asio::async_write(stream_.next_layer(), asio::buffer(*frame), done);
}

void Session::close_after_sending() {
    closing_ = true;
    if (!writing_ && queue_.empty())
        close();
    // a peer that never reads would keep it open: the timer ends it regardless
    std::weak_ptr<Session> weak = shared_from_this();
    // Replaces whatever deadline was set before, so a refused connection lasts 5 seconds at most.
    timer_.expires_after(std::chrono::seconds(5));
    timer_.async_wait([weak](const boost::system::error_code &ec) {
        if (auto self = weak.lock(); self && !ec)
            self->close();
    });
}

// May be called repeatedly and from any handler; only the first call acts. closed_ is set before
// anything else, so a send or close that comes back from the hub returns at once. Closing the
// socket makes pending operations finish with an error, which releases their hold on the session.
void Session::close() {
    if (closed_)
        return;
    closed_ = true;
    queue_.clear();
    boost::system::error_code ignored;
    timer_.cancel();
    stream_.next_layer().shutdown(Socket::shutdown_both, ignored);
    stream_.next_layer().close(ignored);
    // The hub is told while game_ still refers to it, and only then is the link dropped.
    if (auto hub = game_.lock())
        hub->session_lost(*this);
    game_.reset();
}

} // namespace server
