/*
 * Drives Asio's asynchronous operations from blocking calls on the caller's own thread: each
 * operation writes its outcome to a variable, and the io_context is run until that variable
 * changes or a deadline passes. The constructor looks up, connects and, unless plain TCP was asked
 * for, shakes hands and checks the certificate before the first read starts. From then on one
 * background read feeds the frame reader whenever the io_context runs, be it in send, receive or
 * poll, and take_frame turns the collected bytes into messages. Trouble goes through fail, which
 * closes the socket, lets aborted handlers finish, records the reason and throws.
 */
#include "connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using dvproto::json;

namespace {

// Reading pauses while this much has arrived unread, so a flooding peer costs bounded memory.
constexpr std::size_t READ_AHEAD = 4 * dvproto::MAX_PAYLOAD;
// Stands for "not finished yet" in the ec variables below. An asynchronous operation waits instead
// of completing with would_block, so a real result cannot be mistaken for it.
const boost::system::error_code pending = asio::error::would_block;

struct CertFree {
    void operator()(X509 *cert) const { X509_free(cert); }
};
using Cert = std::unique_ptr<X509, CertFree>;

// Two lower-case digits per byte, so 32 bytes give 64 characters: 0xa7 becomes "a7". This is the
// form normalise_fingerprint produces, so the two compare as plain strings. Empty if the digest
// fails.
std::string hex_sha256(X509 *cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!X509_digest(cert, EVP_sha256(), md, &n))
        return "";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; i++) {
        out += digits[md[i] >> 4];
        out += digits[md[i] & 15];
    }
    return out;
}

// Decides both whether a server name is sent in the handshake and how the certificate is matched.
// An IPv6 address must come without brackets; remote::connect strips them.
bool is_address(const std::string &host) {
    boost::system::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

// A CA file that holds the server's own certificate pins it: no name on it needs to match.
bool file_holds_certificate(const std::string &path, const std::string &fingerprint) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    bool found = false;
    while (X509 *cert = PEM_read_X509(f, nullptr, nullptr, nullptr)) {
        found = found || hex_sha256(cert) == fingerprint;
        X509_free(cert);
    }
    std::fclose(f);
    // The loop ends when PEM_read_X509 fails, normally at the end of the file, and that leaves an
    // entry in OpenSSL's error queue. It is cleared so that a later TLS call does not find a stale
    // error.
    ERR_clear_error();
    return found;
}

// Addresses and DNS names are separate kinds of entry in a certificate, hence two checks. Both
// functions return 1 for a match, 0 for none and a negative value for an error, so only 1 is
// accepted.
bool name_matches(X509 *cert, const std::string &host) {
    if (is_address(host))
        return X509_check_ip_asc(cert, host.c_str(), 0) == 1;
    return X509_check_host(cert, host.c_str(), host.size(), 0, nullptr) == 1;
}

void keep_alive(int fd) {
    // a server that vanished without a word is noticed within about a minute
    const int on = 1, idle = 30, interval = 10, count = 3;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

std::string normalise_fingerprint(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == ':' || c == ' ')
            continue;
        // The cast matters: a negative char passed to isxdigit or tolower is undefined behaviour.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return "";
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out.size() == 64 ? out : "";
}

Connection::Connection(const std::string &host, int port, const TlsTrust &trust, std::string &fingerprint) {
    // One deadline covers lookup, connection and handshake together: a lookup that takes 6 of the
    // 15 seconds leaves 9 for the rest.
    const auto deadline = Clock::now() + CONNECT_TIMEOUT;
    tcp::resolver resolver(io_);
    tcp::resolver::results_type endpoints;
    boost::system::error_code ec = pending;
    resolver.async_resolve(host, std::to_string(port), [&](const boost::system::error_code &e, auto results) {
        ec = e;
        endpoints = std::move(results);
    });
    run_until([&] { return ec != pending; }, deadline, "looking up the server");
    if (ec)
        fail("cannot find the server " + host + ": " + ec.message());
    ec = pending;
    asio::async_connect(socket_, endpoints,
                        [&](const boost::system::error_code &e, const tcp::endpoint &) { ec = e; });
    run_until([&] { return ec != pending; }, deadline, "connecting");
    if (ec)
        fail("cannot connect to " + host + " port " + std::to_string(port) + ": " + ec.message());
    keep_alive(socket_.native_handle());
    if (trust.plain) {
        start_reading();
        return;
    }

    SSL_CTX *ctx = ctx_.native_handle();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // With a fingerprint and no CA file, the matching fingerprint alone decides, and chain and
    // name are not looked at. With both given, the fingerprint must match and the chain must
    // verify too.
    const bool pinned_only = !trust.fingerprint.empty() && trust.ca_file.empty();
    if (!trust.ca_file.empty()) {
        ctx_.load_verify_file(trust.ca_file, ec);
        if (ec)
            fail("cannot read the certificate file " + trust.ca_file + ": " + ec.message());
        // Lets a certificate in the file end the chain even if it is not self-signed; without
        // this, a file holding just an intermediate or the server's own CA-issued certificate
        // would fail verification.
        X509_STORE_set_flags(SSL_CTX_get_cert_store(ctx), X509_V_FLAG_PARTIAL_CHAIN);
    } else if (!pinned_only) {
        ctx_.set_default_verify_paths();
    }
    // The handshake always completes so the certificate can be looked at (and its fingerprint
    // shown); nothing is sent before the checks below have passed.
    ctx_.set_verify_mode(asio::ssl::verify_none);
    // The stream only refers to socket_, so closing socket_ ends the TLS connection as well.
    tls_ = std::make_unique<asio::ssl::stream<tcp::socket &>>(socket_, ctx_);
    SSL *ssl = tls_->native_handle();
    // The server name extension carries DNS names only, not literal addresses.
    if (!is_address(host))
        SSL_set_tlsext_host_name(ssl, host.c_str());
    ec = pending;
    tls_->async_handshake(asio::ssl::stream_base::client,
                          [&](const boost::system::error_code &e) { ec = e; });
    run_until([&] { return ec != pending; }, deadline, "during the TLS handshake");
    if (ec)
        fail("the TLS handshake with " + host + " failed: " + ec.message());

    Cert cert(SSL_get1_peer_certificate(ssl));
    if (!cert)
        fail("the server showed no certificate");
    // Handed to the caller before the checks that may throw, so a refused certificate can still be
    // shown.
    fingerprint = hex_sha256(cert.get());
    if (!trust.fingerprint.empty() && fingerprint != trust.fingerprint)
        fail("the server's certificate (SHA-256 " + fingerprint + ") is not the one expected");
    if (pinned_only) {
        start_reading();
        return;
    }
    // OpenSSL records the chain's result even under verify_none. It also reports X509_V_OK when
    // there was no certificate, so the test for a missing one has to come first.
    const long verified = SSL_get_verify_result(ssl);
    if (verified != X509_V_OK)
        fail(std::string("the server's certificate is not trusted: ") +
             X509_verify_cert_error_string(verified));
    const bool pinned_by_file = !trust.ca_file.empty() && file_holds_certificate(trust.ca_file, fingerprint);
    if (!pinned_by_file && !name_matches(cert.get(), host))
        fail("the server's certificate is not made out to " + host);
    start_reading();
}

// The outstanding read refers to this object and its buffer, so it is aborted and its handler run
// while the members still exist.
Connection::~Connection() {
    boost::system::error_code ignored;
    socket_.close(ignored);
    io_.restart();
    io_.poll();
}

int Connection::fd() {
    return socket_.is_open() ? socket_.native_handle() : -1;
}

void Connection::fail(const std::string &why) {
    boost::system::error_code ignored;
    socket_.close(ignored);
    io_.restart();
    // Handlers hold references to locals of the calling function, such as ec and the frame being
    // sent, which the throw below destroys.
    while (io_.poll() > 0) // let aborted operations finish while what they refer to still lives
        io_.restart();
    // Set after the draining, so the real reason replaces the "operation aborted" text the read
    // handler may have left.
    read_error_ = why;
    throw NetError(why);
}

template <typename Done>
void Connection::run_until(Done done, std::optional<Clock::time_point> deadline, const char *what) {
    while (!done()) {
        // An io_context that runs out of work stops, and would then return at once from later runs
        // until restarted.
        io_.restart();
        const std::size_t ran = deadline ? io_.run_one_until(*deadline) : io_.run_one();
        // Checked before the clock, so an operation that completes right at the deadline still
        // counts.
        if (done())
            return;
        if (deadline && Clock::now() >= *deadline)
            fail(std::string("no answer from the server in time (") + what + ")");
        if (ran == 0 && !deadline)
            fail(std::string("the connection ended (") + what + ")");
    }
}

// Keeps at most one read outstanding, since there is a single chunk_ to read into. Does nothing
// once the reading side has ended.
void Connection::start_reading() {
    if (reading_ || !read_error_.empty())
        return;
    reading_ = true;
    auto done = [this](const boost::system::error_code &ec, std::size_t n) {
        // Cleared first, or the start_reading call below would return without doing anything.
        reading_ = false;
        if (ec) {
            // The first reason stays. A TLS peer that drops TCP without a closing alert gives
            // stream_truncated, reported like an ordinary end.
            if (read_error_.empty())
                read_error_ = ec == asio::error::eof || ec == asio::ssl::error::stream_truncated
                                  ? "the server closed the connection"
                                  : "the connection failed: " + ec.message();
            return;
        }
        // The bytes must be handed over before the next read overwrites chunk_.
        reader_.feed(chunk_, n);
        if (reader_.buffered() < READ_AHEAD)
            start_reading();
    };
    if (tls_)
        tls_->async_read_some(asio::buffer(chunk_), done);
    else
        socket_.async_read_some(asio::buffer(chunk_), done);
}

std::optional<json> Connection::take_frame() {
    std::string payload;
    switch (reader_.next(payload)) {
    case dvproto::FrameReader::Status::need_more:
        return std::nullopt;
    case dvproto::FrameReader::Status::error:
        fail("a bad frame from the server: " + reader_.error());
    case dvproto::FrameReader::Status::frame:
        break;
    }
    // Taking a frame out may bring the buffer below the limit, so a paused reading resumes here.
    if (reader_.buffered() < READ_AHEAD)
        start_reading();
    try {
        return dvproto::parse_payload(payload);
    } catch (const dvproto::BadMessage &e) {
        fail(std::string("a malformed message from the server: ") + e.what());
    }
}

void Connection::send(const json &message) {
    if (!socket_.is_open())
        throw NetError(read_error_.empty() ? "not connected" : read_error_);
    const auto frame = dvproto::encode_frame(message);
    if (!frame)
        throw NetError("a message too large to send");
    boost::system::error_code ec = pending;
    auto done = [&](const boost::system::error_code &e, std::size_t) { ec = e; };
    if (tls_)
        asio::async_write(*tls_, asio::buffer(*frame), done);
    else
        asio::async_write(socket_, asio::buffer(*frame), done);
    // The background read goes on while this waits, so the server can keep sending while it takes
    // in a long message. The frame and ec are locals, which is why send does not return before the
    // write has ended.
    run_until([&] { return ec != pending; }, Clock::now() + REQUEST_TIMEOUT, "sending");
    if (ec)
        fail("cannot send to the server: " + ec.message());
}

json Connection::receive(std::optional<Clock::time_point> deadline) {
    for (;;) {
        // Frames come before errors, so messages that arrived ahead of the connection's end are
        // still delivered.
        if (auto message = take_frame())
            return *message;
        if (!read_error_.empty() || !socket_.is_open())
            fail(read_error_.empty() ? "not connected" : read_error_);
        start_reading();
        io_.restart();
        const std::size_t ran = deadline ? io_.run_one_until(*deadline) : io_.run_one();
        // A handler that ran may have completed a frame, so the loop looks again before giving up,
        // even if the deadline has passed meanwhile.
        if (ran == 0 && (!deadline || Clock::now() >= *deadline))
            fail(deadline ? "no answer from the server in time" : "the connection ended");
    }
}

bool Connection::poll() {
    if (socket_.is_open()) {
        io_.restart();
        io_.poll();
    }
    // Also answers after the socket has closed, as a whole frame may still be buffered. When true,
    // receive returns or fails without waiting.
    return reader_.buffered() > 0 && reader_.missing() == 0;
}
