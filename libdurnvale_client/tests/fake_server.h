// A game server made of the protocol library alone, on loopback in a thread of the test: it
// accepts connections and plays a script against each. Every wait is bounded.
#pragma once

#include <utility> // before Asio 1.74, whose coroutine header needs std::exchange

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "frame.h"
#include "testsupport/process.h"

class FakePeer {
  public:
    virtual ~FakePeer() = default;
    // The next message; throws std::runtime_error when none comes within the wait.
    virtual dvproto::json receive() = 0;
    virtual void send(const dvproto::json &message) = 0;
    virtual void send_bytes(const std::string &bytes) = 0;
    virtual void close() = 0;
    // True when the client closes the connection before sending anything more.
    virtual bool closed_by_client() = 0;
};

class FakeServer {
  public:
    using Script = std::function<void(FakePeer &)>;
    // TLS with the certificate and key files, or plain TCP when both are empty. Each of the
    // `connections` accepted in turn plays the script's next step.
    FakeServer(const std::string &cert, const std::string &key, std::vector<Script> scripts,
               const std::string &address = "127.0.0.1");
    ~FakeServer();
    int port() const { return port_; }
    // What went wrong on the server's side ("" when every script ran through).
    std::string finish();

  private:
    void run();
    boost::asio::io_context io_;
    boost::asio::ssl::context ctx_{boost::asio::ssl::context::tls_server};
    boost::asio::ip::tcp::acceptor acceptor_{io_};
    bool tls_;
    std::vector<Script> scripts_;
    int port_ = 0;
    std::string failure_;
    std::thread thread_;
};

// The usual opening from the server's side: hello, then a login (or registration) answered with
// `auth`.
void greet(FakePeer &peer, bool encrypted, int auth = 3);

// A certificate made with the openssl command, with its SHA-256 fingerprint in lower-case hex:
// self-signed, or signed by `issuer`, for the names of `san` (localhost and 127.0.0.1 by default).
struct TestCertificate {
    std::string cert, key, fingerprint;
};
TestCertificate make_test_certificate(const testsupport::TempDir &dir, const std::string &name,
                                      const TestCertificate *issuer = nullptr,
                                      const std::string &san = "DNS:localhost,IP:127.0.0.1");
