// One client connection: its transport (TLS or plain TCP), frames in and out through the
// protocol library, the opening and login, every limit on what the client may send, and the
// requests it makes outside and inside a game.
#pragma once

#include "frame.h"
#include "protocol.h"
#include "server/throttle.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace server {

class Server;
class GameHub;

using Frame = std::shared_ptr<const std::string>;

class Session : public std::enable_shared_from_this<Session> {
  public:
    using Socket = boost::asio::ip::tcp::socket;
    Session(Server &server, Socket socket, bool tls, std::string address);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void start();
    // Queues a message; false (and the connection closes) when the queue is full.
    bool send(const dvproto::json &message);
    bool send_frame(const Frame &frame);
    // Sends what is queued, then closes.
    void close_after_sending();
    void close();
    bool open() const { return !closed_; }

    const std::string &address() const { return address_; }
    int64_t account() const { return account_; }
    const std::string &user() const { return user_; }

    // The game this connection plays or watches, set and cleared by the game's hub.
    void join_game(const std::shared_ptr<GameHub> &hub, bool spectator);
    void leave_game();
    // Tells the client the server is stopping (a connection outside a game is closed at once).
    void server_stopping();

  private:
    void handshake();
    void read();
    void on_bytes(std::size_t n);
    void on_message(const dvproto::json &message);
    void on_request(const dvproto::json &message, dvproto::Kind kind);
    void on_outside_request(const dvproto::json &message, dvproto::Kind kind, std::int64_t id);
    void on_hello(const dvproto::json &message);
    void on_login(const dvproto::json &message, bool registering);
    void login_done(std::int64_t id, const std::string &user, int auth, const std::string &error);
    void refuse(const std::string &text); // an error without id, then the connection ends
    void reply_error(std::int64_t id, const std::string &text);
    void write_next();
    void arm_timer(int seconds, const char *why);
    bool rate_ok(dvproto::Kind kind);

    enum class State { handshake, hello, login, ready };

    Server &server_;
    boost::asio::ssl::stream<Socket> stream_;
    bool tls_;
    std::string address_;
    State state_ = State::handshake;
    bool closed_ = false;
    bool closing_ = false;
    bool login_busy_ = false;
    dvproto::FrameReader reader_;
    std::array<char, 16384> buffer_{}; // one TLS record; a thousand idle connections hold one each
    std::deque<Frame> queue_;
    bool writing_ = false;
    boost::asio::steady_timer timer_;
    std::map<dvproto::Kind, RateLimit> rates_;
    int64_t account_ = 0;
    std::string user_;
    std::weak_ptr<GameHub> game_;
    bool spectator_ = false;
};

} // namespace server
