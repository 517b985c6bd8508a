// A test's end of a connection to the server: TLS (trusting the data folder's own certificate)
// or plain TCP on loopback, messages through the protocol's frames, raw bytes when a test wants
// to send what no client would. Every wait is bounded.
#pragma once

#include "frame.h"

#include <filesystem>
#include <functional>
#include <openssl/ssl.h>
#include <optional>
#include <string>

namespace servertest {

using dvproto::json;

class WireClient {
  public:
    // Connects to 127.0.0.1:port (or `host`); with `ca` empty the connection is plain TCP.
    WireClient(int port, const std::filesystem::path &ca, const std::string &host = "127.0.0.1");
    ~WireClient();
    WireClient(const WireClient &) = delete;
    WireClient &operator=(const WireClient &) = delete;

    bool connected() const { return fd_ >= 0 && (!tls_ || ssl_); }
    bool send(const json &message);
    bool send_raw(const std::string &bytes);
    // The next message within `seconds`, or nullopt (closed, timed out, unreadable).
    std::optional<json> receive(double seconds = 10);
    // Messages until one for which `match` holds (returned), within `seconds` in all.
    std::optional<json> receive_until(const std::function<bool(const json &)> &match, double seconds = 10);
    // True when the server closes the connection within `seconds`.
    bool closed_within(double seconds);
    void close();
    int fd() const { return fd_; }

    // hello, then login (or register) as `user`; the reply or error message.
    std::optional<json> open(const std::string &user, const std::string &password,
                             bool register_account = false);
    // A request with the next id; its reply or error (events met on the way are kept in `events`).
    std::optional<json> request(json message, double seconds = 20);
    std::vector<json> events;

  private:
    int read_some(char *buf, int size, double seconds);
    int fd_ = -1;
    bool tls_ = false;
    SSL_CTX *ctx_ = nullptr;
    SSL *ssl_ = nullptr;
    dvproto::FrameReader reader_;
    std::int64_t next_id_ = 1;
};

} // namespace servertest
