// A running game on the server side: its worker process and the socket to it, the player who
// plays it (or none during the grace after a dropped connection), its spectators, the recent
// events kept for a player who comes back, and the current picture for a late joiner.
#pragma once

#include "frame.h"
#include "server/session.h"

#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace server {

class Server;

class GameHub : public std::enable_shared_from_this<GameHub> {
  public:
    // What the worker is asked to do. A live game (FM_PLAY) holds the game's lease and outlives
    // its player's connection for the grace; replays and watched logs end with their viewer.
    struct Start {
        int64_t game = 0;
        int64_t owner = 0;
        int mode = 0;          // dv_followmode; ignored when creating
        bool creating = false; // create the game (with `options`) instead of playing it
        dvproto::json options;
    };
    // Called once with the worker's final reply (or nullopt when the worker died first).
    using Finished = std::function<void(const std::optional<dvproto::json> &reply)>;

    GameHub(Server &server, Start start);
    ~GameHub();
    GameHub(const GameHub &) = delete;
    GameHub &operator=(const GameHub &) = delete;

    bool launch(Finished finished);
    int64_t game() const { return start_.game; }
    int64_t owner() const { return start_.owner; }
    bool live() const { return !start_.creating && start_.mode == 0; }
    bool has_player() const { return !player_.expired(); }
    bool ended() const { return ended_; }
    pid_t pid() const { return pid_; }

    // The player's play_game (seq 0) or resume (seq: the last event it saw) with its request id.
    void attach_player(const std::shared_ptr<Session> &session, std::int64_t request_id, std::uint64_t seq);
    void attach_spectator(const std::shared_ptr<Session> &session, std::int64_t request_id);
    // A message of a session in this game: answers, in-game requests, leaving.
    void from_session(Session &session, const dvproto::json &message, dvproto::Kind kind);
    void session_lost(Session &session);
    // Asks the worker to save and end (SIGTERM, the grace ran out, the lease was lost).
    void stop();
    void worker_exited(int status);

  private:
    void read_worker();
    void on_worker_bytes(std::size_t n);
    void on_worker_message(const dvproto::json &message);
    void on_final(const dvproto::json &reply);
    void to_worker(const dvproto::json &message);
    void write_worker();
    void remember(const dvproto::json &message, const Frame &frame);
    void send_picture(Session &session);
    void ask_spectator(Session &session);
    void end(const std::optional<dvproto::json> &reply);
    void start_grace();

    struct Spectator {
        std::weak_ptr<Session> session;
        std::int64_t play_id;
        std::int64_t question_id;
    };
    struct Forwarded {
        std::weak_ptr<Session> session;
        std::int64_t client_id;
    };

    Server &server_;
    Start start_;
    Finished finished_;
    pid_t pid_ = -1;
    boost::asio::local::stream_protocol::socket socket_;
    dvproto::FrameReader reader_;
    std::array<char, 65536> buffer_{};
    std::deque<std::string> out_;
    bool writing_ = false;
    bool ended_ = false;
    bool stopping_ = false;
    std::optional<dvproto::json> final_;

    std::weak_ptr<Session> player_;
    std::int64_t player_play_id_ = 0;
    std::vector<Spectator> spectators_;
    std::map<std::int64_t, Forwarded> forwarded_;
    std::int64_t next_forward_id_ = 2;

    // Events kept for a player who reconnects: whole messages by their last seq.
    std::deque<std::pair<std::uint64_t, Frame>> recent_;
    std::size_t recent_bytes_ = 0;
    std::uint64_t last_seq_ = 0;
    std::optional<dvproto::json> open_question_;
    // The current picture: the last map, status, drawing mode, inventory and recent messages.
    std::map<std::string, dvproto::json> picture_;
    std::deque<dvproto::json> messages_;

    boost::asio::steady_timer grace_;
};

// The id the hub gives its own play_game or create_game request to the worker.
inline constexpr std::int64_t hub_request_id = 1;

} // namespace server
