/*
 * Opens a socket, optionally wraps it in TLS, and exchanges framed JSON messages over it with time
 * limits. Sending encodes a message and writes all its bytes; receiving feeds whatever arrives
 * into a frame reader until a whole message comes out. Requests carry a rising id, and messages
 * passed over while waiting for the matching answer collect in `events`. A failed connection or
 * handshake does not throw: the object just reports that it is not connected, and later calls fail
 * at once.
 */
#include "wire_client.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace servertest {

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// False covers both a timeout and a poll error. A closed or broken connection counts as ready, so
// the read or write that follows reports it.
bool wait_fd(int fd, short events, double seconds) {
    pollfd p{fd, events, 0};
    return poll(&p, 1, static_cast<int>(seconds * 1000)) > 0;
}

} // namespace

WireClient::WireClient(int port, const std::filesystem::path &ca, const std::string &host) {
    // `host` must be a numeric address, as inet_pton resolves no names; a colon occurs only in the
    // IPv6 form.
    bool v6 = host.find(':') != std::string::npos;
    fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int rc = -1;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
        rc = connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        rc = connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    if (rc != 0) {
        close();
        return;
    }
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (ca.empty())
        return;
    tls_ = true;
    ctx_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_load_verify_locations(ctx_, ca.c_str(), nullptr);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    SSL_set1_host(ssl_, host.c_str());
    // The socket is blocking, so this limit keeps a silent server from holding up the handshake
    // forever.
    timeval tv{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // With `tls_` set and `ssl_` null, connected() is false although the socket stays open until
    // close().
    if (SSL_connect(ssl_) != 1) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
}

WireClient::~WireClient() {
    close();
    if (ctx_)
        SSL_CTX_free(ctx_);
}

void WireClient::close() {
    // SSL_set_fd leaves the socket to its caller, so freeing `ssl_` does not close it. Resetting
    // both members makes a second call harmless, as when the destructor follows an explicit close.
    if (ssl_) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool WireClient::send_raw(const std::string &bytes) {
    if (!connected())
        return false;
    size_t done = 0;
    // One write may take only part of the bytes, so `done` marks where the next starts. The 5
    // seconds apply to each wait, not to the whole text.
    while (done < bytes.size()) {
        if (!wait_fd(fd_, POLLOUT, 5))
            return false;
        int n = tls_ ? SSL_write(ssl_, bytes.data() + done, static_cast<int>(bytes.size() - done))
                     : static_cast<int>(::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WireClient::send(const json &message) {
    auto frame = dvproto::encode_frame(message);
    return frame && send_raw(*frame);
}

// Returns the number of bytes read, 0 when nothing came in time, or -1 when the connection ended
// or failed.
int WireClient::read_some(char *buf, int size, double seconds) {
    if (!connected())
        return -1;
    // OpenSSL may hold decrypted bytes from an earlier read while the socket itself is empty;
    // polling then would wait for data that is already here.
    if (!(tls_ && SSL_pending(ssl_) > 0) && !wait_fd(fd_, POLLIN, seconds))
        return 0;
    int n =
        tls_ ? SSL_read(ssl_, buf, size) : static_cast<int>(::recv(fd_, buf, static_cast<size_t>(size), 0));
    return n > 0 ? n : -1;
}

std::optional<json> WireClient::receive(double seconds) {
    auto start = std::chrono::steady_clock::now();
    std::string payload;
    while (true) {
        // The reader is asked before the socket because one read can bring several frames, and the
        // later ones wait here for the next call.
        auto status = reader_.next(payload);
        if (status == dvproto::FrameReader::Status::frame) {
            try {
                return dvproto::parse_payload(payload);
            } catch (const dvproto::BadMessage &) {
                return std::nullopt;
            }
        }
        if (status == dvproto::FrameReader::Status::error)
            return std::nullopt;
        double left = seconds - seconds_since(start);
        if (left <= 0)
            return std::nullopt;
        char buf[65536];
        int n = read_some(buf, sizeof buf, left);
        if (n < 0)
            return std::nullopt;
        // After a timeout n is 0 and nothing is fed; the next pass then finds no time left.
        reader_.feed(buf, static_cast<size_t>(n));
    }
}

std::optional<json> WireClient::receive_until(const std::function<bool(const json &)> &match,
                                              double seconds) {
    auto start = std::chrono::steady_clock::now();
    while (true) {
        double left = seconds - seconds_since(start);
        if (left <= 0)
            return std::nullopt;
        std::optional<json> m = receive(left);
        if (!m)
            return std::nullopt;
        if (match(*m))
            return m;
        events.push_back(*m);
    }
}

bool WireClient::closed_within(double seconds) {
    auto start = std::chrono::steady_clock::now();
    char buf[65536];
    while (seconds_since(start) < seconds) {
        // Bytes still arriving are read and dropped, since the end of the stream shows only after
        // them.
        int n = read_some(buf, sizeof buf, seconds - seconds_since(start));
        if (n < 0)
            return true;
    }
    return false;
}

std::optional<json> WireClient::open(const std::string &user, const std::string &password,
                                     bool register_account) {
    if (!send({{"t", "hello"}, {"protocol", dvproto::PROTOCOL_VERSION}, {"client", "test"}}))
        return std::nullopt;
    auto hello = receive();
    // Anything but a hello, such as an error, goes back to the caller and no login is sent.
    if (!hello || hello->value("t", "") != "hello")
        return hello;
    json login = {{"t", register_account ? "register" : "login"}, {"user", user}, {"password", password}};
    if (register_account)
        login["email"] = "";
    return request(login);
}

std::optional<json> WireClient::request(json message, double seconds) {
    std::int64_t id = next_id_++;
    message["id"] = id;
    if (!send(message))
        return std::nullopt;
    return receive_until(
        [id](const json &m) {
            // An answer with another id does not match and lands in `events` like any other
            // message.
            std::string t = m.value("t", "");
            return (t == "reply" || t == "error") && m.value("id", std::int64_t{0}) == id;
        },
        seconds);
}

} // namespace servertest
