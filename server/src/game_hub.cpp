/*
 * Starts a worker process for one game and relays messages between it and the attached sessions.
 * What the worker sends is cut into frames, remembered for returning and late clients, then passed
 * to the player and, except for questions and cancels, to the spectators. What sessions send comes
 * in through from_session, which forwards it to the worker or answers it here. The hub must be
 * owned by a shared_ptr and launched before a session is attached. When the worker answers the
 * hub's own request, breaks the protocol or closes the socket, end stores the result and detaches
 * everyone, once.
 */
#include "server/game_hub.h"

#include "server/server.h"
#include "server/worker.h"

#include "codec.h"
#include "events.h"

#include <boost/asio/write.hpp>
#include <csignal>
#include <iostream>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

extern char **environ;

namespace server {

namespace asio = boost::asio;
using dvproto::json;
using dvproto::Kind;

namespace {

// A late joiner gets at most the last 40 messages; the 41st pushes out the oldest.
constexpr std::size_t picture_messages = 40;
// Besides its count, the resume buffer holds at most this many bytes, so a game's memory on the
// server stays small whatever its screens weigh.
constexpr std::size_t recent_bytes_limit = 256 * 1024;

// Encodes once so that the buffer and all receivers share the same bytes. A message that cannot be
// encoded gives an empty string, not a null pointer, so callers may read its size.
Frame frame_of(const json &message) {
    std::optional<std::string> frame = dvproto::encode_frame(message);
    return std::make_shared<const std::string>(frame ? std::move(*frame) : std::string());
}

// This is the late reply to a play or watch request: it carries that request's id and tells the
// client how its game ended.
json play_status(std::int64_t id, int status) {
    json reply = dvproto::make_message(Kind::reply, id);
    reply["status"] = status;
    return reply;
}

} // namespace

GameHub::GameHub(Server &server, Start start)
    : server_(server), start_(std::move(start)), socket_(server.io()), grace_(server.io()) {}

GameHub::~GameHub() {
    if (pid_ > 0 && !ended_)
        kill(pid_, SIGKILL); // only when the server itself is going away; an ended worker exits alone
}

// On false nothing is left running and finished is not called, so the caller undoes its own
// preparations. On true, finished is called once from end, with no value if the worker died.
bool GameHub::launch(Finished finished) {
    finished_ = std::move(finished);
    int fds[2];
    // Both ends close on exec, so workers do not inherit each other's sockets; the dup2 below
    // gives this worker its one open copy.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    const Config &c = server_.config();
    std::vector<std::string> args = {server_.program(),
                                     "--worker",
                                     server_.dir().root.string(),
                                     std::to_string(start_.game),
                                     std::to_string(c.worker_memory_mib),
                                     std::to_string(c.worker_cpu_seconds_per_command)};
    // The pointers lead into args, which must stay unchanged until the spawn is done; the null
    // ends the list.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], worker_socket_fd);
    int rc = posix_spawn(&pid_, server_.program().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The server must not keep the worker's end open: the read would then never see the end of the
    // stream when the worker dies.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        pid_ = -1;
        return false;
    }
    socket_.assign(asio::local::stream_protocol(), fds[0]);
    server_.worker_started(pid_, shared_from_this());
    json request =
        dvproto::make_message(start_.creating ? Kind::create_game : Kind::play_game, hub_request_id);
    if (start_.creating) {
        request["options"] = start_.options;
    } else {
        request["game"] = start_.game;
        request["mode"] = start_.mode;
    }
    // This request's reply is held back until the game is over, so its arrival is what ends the
    // hub.
    to_worker(request);
    read_worker();
    return true;
}

void GameHub::read_worker() {
    // The pending read holds the hub alive, even when no session or server list refers to it any
    // more. Closing the socket in end completes the read and lets go.
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(buffer_),
                            [this, self](const boost::system::error_code &ec, std::size_t n) {
                                if (ended_)
                                    return;
                                if (ec)
                                    return end(std::nullopt);
                                on_worker_bytes(n);
                                if (!ended_)
                                    read_worker();
                            });
}

void GameHub::on_worker_bytes(std::size_t n) {
    // One read may hold several frames or only part of one. The reader keeps the remainder, and
    // the loop takes whole frames until it needs more or a message has ended the hub.
    reader_.feed(buffer_.data(), n);
    std::string payload;
    while (!ended_) {
        auto status = reader_.next(payload);
        if (status == dvproto::FrameReader::Status::need_more)
            return;
        json message;
        try {
            if (status == dvproto::FrameReader::Status::error)
                throw dvproto::BadMessage(reader_.error());
            message = dvproto::parse_payload(payload);
        } catch (const dvproto::BadMessage &) {
            // a worker that writes garbage is as good as crashed
            if (pid_ > 0)
                kill(pid_, SIGKILL);
            // end closes the socket but does not stop the process, which is why the kill comes
            // first.
            return end(std::nullopt);
        }
        try {
            on_worker_message(message);
        } catch (const std::exception &) { // a worker taken over by its game would be cut off the same way
            if (pid_ > 0)
                kill(pid_, SIGKILL);
            return end(std::nullopt);
        }
    }
}

// Replies go back to the one session that asked, while events go to everyone watching. Any other
// kind is ignored.
void GameHub::on_worker_message(const json &message) {
    Kind kind = dvproto::message_kind(message);
    if (kind == Kind::reply || kind == Kind::error) {
        std::int64_t id = message.value("id", std::int64_t{0});
        if (id == hub_request_id)
            return end(message);
        // Undoes the renumbering of from_session: if a client's request 5 went out as 12, reply 12
        // is sent back as 5. An asker that has gone is skipped, but its entry is still erased.
        auto it = forwarded_.find(id);
        if (it == forwarded_.end())
            return;
        if (auto session = it->second.session.lock()) {
            json copy = message;
            copy["id"] = it->second.client_id;
            session->send(copy);
        }
        forwarded_.erase(it);
        return;
    }
    if (kind != Kind::batch && !dvproto::is_event(kind))
        return;
    Frame frame = frame_of(message);
    // Remembered before it is sent, so the event is there for a player who is away or whose
    // connection breaks during the send.
    remember(message, frame);
    // Kept until it is answered, so that a player who reconnects can be asked again.
    if (dvproto::is_question(kind))
        open_question_ = message;
    if (auto player = player_.lock())
        player->send_frame(frame);
    if (dvproto::is_question(kind) || kind == Kind::server_cancel)
        return; // spectators have questions of their own
    // a spectator dropped here leaves the list through session_lost, hence the copy
    std::vector<std::shared_ptr<Session>> watching;
    for (const Spectator &s : spectators_)
        if (auto session = s.session.lock())
            watching.push_back(session);
    for (const auto &session : watching)
        if (!session->send_frame(frame))
            std::cerr << "durnvale-server: game " << start_.game << ": dropped a spectator at "
                      << session->address() << " that stopped reading\n";
}

// Keeps the event for a returning player and folds it into the picture for late joiners.
void GameHub::remember(const json &message, const Frame &frame) {
    std::uint64_t seq = dvproto::event_seq(message);
    if (seq > last_seq_)
        last_seq_ = seq;
    recent_.emplace_back(seq, frame);
    recent_bytes_ += frame->size();
    // Drops the oldest events until both limits hold. The byte limit spares the newest frame: one
    // of 300 KiB stays although the limit is 256 KiB, and goes when the next event arrives.
    while (recent_.size() > static_cast<std::size_t>(server_.config().resume_buffer_events) ||
           (recent_bytes_ > recent_bytes_limit && recent_.size() > 1)) {
        recent_bytes_ -= recent_.front().second->size();
        recent_.pop_front();
    }
    // The newest event of each of these four kinds replaces the one before, while messages pile up
    // in order. Other kinds add nothing to the picture.
    auto fold = [this](const json &event) {
        std::string t = event.value("t", "");
        if (t == "update_screen" || t == "update_status" || t == "level_changed" || t == "list_items") {
            picture_[t] = event;
        } else if (t == "print_message") {
            messages_.push_back(event);
            if (messages_.size() > picture_messages)
                messages_.pop_front();
        }
    };
    // A batch is opened up, as the events inside it are what the picture is made of; the resume
    // buffer keeps it whole under its single seq.
    if (message.value("t", "") == "batch" && message.contains("events") && message["events"].is_array()) {
        for (const json &event : message["events"])
            fold(event);
    } else {
        fold(message);
    }
}

// Replaces a history that is too long or already dropped with one batch: the level, the recent
// messages, then the latest screen, status and item list. Nothing is sent while there is no
// picture.
void GameHub::send_picture(Session &session) {
    json events = json::array();
    for (const char *t : {"level_changed"})
        if (picture_.count(t))
            events.push_back(picture_[t]);
    for (const json &m : messages_)
        events.push_back(m);
    for (const char *t : {"update_screen", "update_status", "list_items"})
        if (picture_.count(t))
            events.push_back(picture_[t]);
    if (events.empty())
        return;
    json batch = dvproto::make_message(Kind::batch);
    // The batch stands for everything up to last_seq_, so a client that resumes later can count
    // from there.
    batch["seq"] = last_seq_;
    batch["events"] = events;
    session.send(batch);
}

// seq is the last event the client has seen, or 0 if it has none. The player gets either the
// missed events or the picture, and then any question still open.
void GameHub::attach_player(const std::shared_ptr<Session> &session, std::int64_t request_id,
                            std::uint64_t seq) {
    auto old = player_.lock();
    // While player_ still names the old session, a session_lost from it would start the grace
    // period or stop the game.
    if (old && old.get() != session.get()) {
        // the same player from a new connection: the old one is given up
        old->leave_game();
        old->close();
    }
    player_ = session;
    player_play_id_ = request_id;
    session->join_game(shared_from_this(), false);
    grace_.cancel();
    if (last_seq_ == 0)
        return; // nothing happened yet: the stream starts now
    // The buffer is enough only if no event between is gone. After seq 7, a buffer starting at 8
    // fills the gap; one starting at 9 has lost event 8, so the picture is sent instead.
    bool in_buffer = seq > 0 && seq <= last_seq_ && !recent_.empty() && recent_.front().first <= seq + 1;
    if (!in_buffer) {
        send_picture(*session);
        if (open_question_)
            session->send(*open_question_);
        return;
    }
    for (const auto &[s, frame] : recent_)
        if (s > seq)
            session->send_frame(frame);
    // a question the client saw but whose answer was lost with the connection is asked again
    if (open_question_ && dvproto::event_seq(*open_question_) <= seq)
        session->send(*open_question_);
}

// Joins the list before anything is sent, as ask_spectator finds the session there.
void GameHub::attach_spectator(const std::shared_ptr<Session> &session, std::int64_t request_id) {
    session->join_game(shared_from_this(), true);
    spectators_.push_back({session, request_id, 0});
    send_picture(*session);
    ask_spectator(*session);
}

// A spectator's client waits in a command request, as when it watches a log: each command it
// answers is only asked again, leaving is its exit_game.
void GameHub::ask_spectator(Session &session) {
    auto it = std::find_if(spectators_.begin(), spectators_.end(),
                           [&](const Spectator &s) { return s.session.lock().get() == &session; });
    if (it == spectators_.end())
        return;
    // Each question gets a new id, so a late answer to an earlier one no longer matches and is
    // ignored.
    it->question_id = next_forward_id_++;
    json question = dvproto::make_message(Kind::request_command, it->question_id);
    question["seq"] = last_seq_;
    question["debug"] = false;
    question["completed"] = true;
    question["interrupted"] = false;
    session.send(question); // last: a full queue drops the spectator from the list
}

// The player's requests go to the worker. A spectator's answers, exit and option changes are
// handled here, and only its other requests are forwarded.
void GameHub::from_session(Session &session, const json &message, Kind kind) {
    bool is_player = player_.lock().get() == &session;
    std::int64_t id = message.value("id", std::int64_t{0});
    if (!is_player) {
        auto it = std::find_if(spectators_.begin(), spectators_.end(),
                               [&](const Spectator &s) { return s.session.lock().get() == &session; });
        if (it == spectators_.end())
            return;
        if (kind == Kind::answer) {
            if (id == it->question_id)
                ask_spectator(session);
            return;
        }
        if (kind == Kind::exit_game || kind == Kind::set_option) {
            // a spectator changes nothing of the game; leaving ends its watch (the list is left
            // before anything is sent, as a full queue would leave it too)
            json reply = dvproto::make_message(Kind::reply, id);
            reply["ok"] = kind == Kind::exit_game;
            if (kind == Kind::set_option)
                return void(session.send(reply));
            // Read before the erase, which makes the iterator invalid.
            std::int64_t play_id = it->play_id;
            spectators_.erase(it);
            session.leave_game();
            json cancel = dvproto::make_message(Kind::server_cancel);
            cancel["seq"] = last_seq_;
            session.send(reply);
            session.send(cancel);
            session.send(play_status(play_id, GAME_DETACHED));
            return;
        }
    } else if (kind == Kind::answer) {
        if (!open_question_ || open_question_->value("id", std::int64_t{0}) != id)
            return; // a question already withdrawn or never asked
        // Cleared before forwarding, so a second answer with the same id is dropped.
        open_question_.reset();
        return to_worker(message);
    }
    // an in-game request: the worker answers it under an id of the hub's, then the asker gets it
    std::int64_t forward_id = next_forward_id_++;
    forwarded_[forward_id] = {session.weak_from_this(), id};
    json copy = message;
    copy["id"] = forward_id;
    to_worker(copy);
}

void GameHub::session_lost(Session &session) {
    if (auto player = player_.lock(); player && player.get() == &session) {
        player_.reset();
        if (ended_)
            return;
        // Only a game that can be resumed waits for its player; otherwise, or when the server is
        // stopping, the worker is told to finish now.
        if (live() && !stopping_ && !server_.stopping())
            start_grace();
        else
            stop();
        return;
    }
    spectators_.erase(std::remove_if(spectators_.begin(), spectators_.end(),
                                     [&](const Spectator &s) {
                                         auto p = s.session.lock();
                                         return !p || p.get() == &session;
                                     }),
                      spectators_.end());
}

void GameHub::start_grace() {
    int seconds = server_.config().resume_grace_seconds;
    // Zero seconds means no waiting: the game stops as soon as its player is gone.
    if (seconds == 0)
        return stop();
    grace_.expires_after(std::chrono::seconds(seconds));
    // A weak pointer, so a waiting timer does not keep a finished hub alive.
    std::weak_ptr<GameHub> weak = shared_from_this();
    grace_.async_wait([weak](const boost::system::error_code &ec) {
        auto self = weak.lock();
        // Cancelling cannot call back a handler that is already queued, so a player who returned
        // in that moment is checked for here.
        if (!ec && self && !self->has_player())
            self->stop();
    });
}

void GameHub::stop() {
    if (stopping_ || ended_)
        return;
    stopping_ = true;
    to_worker(dvproto::make_message(Kind::server_cancel));
    // a worker that does not end on its own in time is ended
    grace_.expires_after(std::chrono::seconds(15));
    std::weak_ptr<GameHub> weak = shared_from_this();
    grace_.async_wait([weak](const boost::system::error_code &ec) {
        auto self = weak.lock();
        if (!ec && self && !self->ended_ && self->pid_ > 0)
            kill(self->pid_, SIGKILL);
    });
}

// Forgets the pid, which the system may give to another process, so no later kill can hit a
// stranger. The hub itself ends through the socket, where last messages may still be waiting.
void GameHub::worker_exited(int) {
    pid_ = -1;
}

// Messages are queued in order. One that cannot be encoded, or that comes after the end, is
// dropped.
void GameHub::to_worker(const json &message) {
    std::optional<std::string> frame = dvproto::encode_frame(message);
    if (!frame || ended_)
        return;
    out_.push_back(std::move(*frame));
    write_worker();
}

// Only one write runs at a time, as overlapping writes could mix the bytes of two frames.
void GameHub::write_worker() {
    if (writing_ || out_.empty() || ended_)
        return;
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(out_.front()),
                      [this, self](const boost::system::error_code &ec, std::size_t) {
                          writing_ = false;
                          if (ec)
                              return; // the worker is gone: its end arrives through the reader
                          // The write uses this string's memory, so it may leave the queue only
                          // now.
                          out_.pop_front();
                          write_worker();
                      });
}

// reply is the worker's answer to the hub's request, or empty if it crashed or broke the protocol.
void GameHub::end(const std::optional<json> &reply) {
    if (ended_)
        return;
    // Set first: it turns away repeated calls, the aborted read, new writes and a session_lost
    // caused by the sends below.
    ended_ = true;
    grace_.cancel();
    boost::system::error_code ignored;
    socket_.close(ignored);
    // For a new game the finished callback stores the record instead. A record that does not
    // decode, or is marked invalid, leaves the stored row as it was.
    if (!start_.creating && reply && reply->contains("record")) {
        int count = 0;
        dvnet_game *games = nullptr;
        try {
            games = dvproto::decode_games(json::array({(*reply)["record"]}), &count);
        } catch (const dvproto::BadMessage &) {
        }
        if (games && count == 1 && games[0].status != LS_INVALID) {
            const dv_game_info &i = games[0].i;
            server_.storage().update_game({start_.game, start_.owner, "", games[0].status, i.playmode, i.name,
                                           i.plrole, i.plrace, i.plgend, i.plalign, i.game_state});
        }
        free(games);
    }
    // Released after the row is written, so whoever takes the lease next finds this game's result.
    if (live())
        server_.storage().release_lease(start_.game, server_.holder());

    auto player = player_.lock();
    if (player && !start_.creating) {
        // An error reply is treated like a crash: the player gets a notice and a detached status
        // in place of a result.
        if (!reply || reply->value("t", "") != "reply") {
            if (open_question_) {
                json cancel = dvproto::make_message(Kind::server_cancel);
                // The hub's own events continue the worker's numbering, so the client sees seq
                // rise without repeats.
                cancel["seq"] = ++last_seq_;
                player->send(cancel);
            }
            json notice = dvproto::make_message(Kind::raw_print);
            notice["seq"] = ++last_seq_;
            notice["text"] = "The game stopped unexpectedly; it is kept as it was at its last command.";
            player->send(notice);
            player->send(play_status(player_play_id_, GAME_DETACHED));
        } else {
            json copy = *reply;
            // The record is for the server's storage; the player gets the rest under the id of its
            // play request.
            copy.erase("record");
            copy["id"] = player_play_id_;
            player->send(copy);
        }
        player->leave_game();
    }
    int final_status = reply ? reply->value("status", int{GAME_DETACHED}) : int{GAME_DETACHED};
    std::vector<Spectator> leaving;
    // Emptied first, as a failed send may change spectators_ through session_lost during the loop.
    leaving.swap(spectators_);
    for (const Spectator &s : leaving) {
        if (auto session = s.session.lock()) {
            json cancel = dvproto::make_message(Kind::server_cancel);
            cancel["seq"] = last_seq_;
            session->send(cancel);
            // Spectators learn only whether the game is over; any other outcome, such as a crash,
            // just ends their watch.
            session->send(play_status(s.play_id, final_status == GAME_OVER ? GAME_OVER : GAME_DETACHED));
            session->leave_game();
        }
    }
    if (finished_)
        finished_(reply);
    // The read handler that led here still holds the hub, so it survives this call even if the
    // server drops its own reference.
    server_.game_ended(*this);
}

} // namespace server
