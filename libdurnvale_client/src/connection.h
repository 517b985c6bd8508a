// One connection to a game server: TCP, by default inside TLS, carrying frames. Every wait has a
// deadline except the wait for the next event of a game in play; a connection that fails once is
// closed for good (a new one is made to go on).
#pragma once

#include <utility> // before Asio 1.74, whose coroutine header needs std::exchange

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "frame.h"

// Trouble on the connection: it is closed when this is thrown.
struct NetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TlsTrust {
    bool plain = false;      // plain TCP: only when the server is configured so
    std::string ca_file;     // empty: the system's certificate authorities
    std::string fingerprint; // SHA-256 of the server certificate, lower-case hex without colons
};

class Connection {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds CONNECT_TIMEOUT{15};
    static constexpr std::chrono::seconds REQUEST_TIMEOUT{30};

    // Connects, shakes hands and checks the certificate; throws NetError. `fingerprint` receives
    // the server certificate's fingerprint as soon as it is seen, also when it is refused.
    Connection(const std::string &host, int port, const TlsTrust &trust, std::string &fingerprint);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void send(const dvproto::json &message);
    // The next message; nullopt deadline waits as long as the connection lives.
    dvproto::json receive(std::optional<Clock::time_point> deadline);
    // Takes in what has arrived without waiting; true when a whole message is waiting.
    bool poll();
    // Why the connection can carry nothing more ("" while it can); messages that arrived
    // before its end can still be received.
    const std::string &broken() const { return read_error_; }

    bool encrypted() const { return tls_ != nullptr; }
    int fd();

  private:
    void start_reading();
    template <typename Done>
    void run_until(Done done, std::optional<Clock::time_point> deadline, const char *what);
    std::optional<dvproto::json> take_frame();
    [[noreturn]] void fail(const std::string &why);

    boost::asio::io_context io_;
    boost::asio::ssl::context ctx_{boost::asio::ssl::context::tls_client};
    boost::asio::ip::tcp::socket socket_{io_};
    std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket &>> tls_;
    dvproto::FrameReader reader_;
    char chunk_[65536];
    bool reading_ = false;
    std::string read_error_; // set once the reading side has ended
};

// The SHA-256 fingerprint in the form compared: lower-case hex, colons and spaces dropped; empty
// when the text is not 64 hex digits.
std::string normalise_fingerprint(const std::string &text);
