/*
 * Runs a scripted server in a thread of its own and makes the certificates it shows. FakeServer
 * accepts one connection per script, performs the TLS handshake if it has a certificate, and hands
 * the script a Peer that reads and writes protocol frames. Asynchronous operations are driven by
 * hand on one io_context, so that each can be given up at a deadline. An exception from a script
 * ends up in failure_, which finish returns after joining the thread.
 */
#include "fake_server.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using dvproto::json;

namespace {

// The limit for each single wait, such as an accept, a handshake, a read or a write, and not for a
// whole script.
constexpr auto WAIT = std::chrono::seconds(10);

// Works on a TLS stream or a bare socket through the same code. The TCP socket is passed
// separately because close acts on it directly; for plain TCP both references name the same
// object. All three referenced objects must outlive the peer.
template <typename Stream> class Peer : public FakePeer {
  public:
    Peer(asio::io_context &io, Stream &stream, tcp::socket &socket)
        : io_(io), stream_(stream), socket_(socket) {}

    json receive() override {
        std::string payload;
        // One read may bring part of a frame or several. The reader keeps what is left over, so a
        // later receive can return a message without touching the socket.
        while (reader_.next(payload) != dvproto::FrameReader::Status::frame) {
            if (!reader_.error().empty())
                throw std::runtime_error("bad frame from the client");
            read_some();
        }
        return dvproto::parse_payload(payload);
    }
    void send(const json &message) override { send_bytes(*dvproto::encode_frame(message)); }
    void send_bytes(const std::string &bytes) override {
        // would_block serves as the mark for "not finished": the handler overwrites it with the
        // real outcome, which is what the wait looks for.
        boost::system::error_code ec = asio::error::would_block;
        asio::async_write(stream_, asio::buffer(bytes), [&](auto e, std::size_t) { ec = e; });
        wait([&] { return ec != asio::error::would_block; });
        if (ec)
            throw std::runtime_error("send failed: " + ec.message());
    }
    void close() override {
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }
    bool closed_by_client() override {
        try {
            // One read decides. Arriving bytes give false; a failed read gives true only if the
            // reader holds no remainder of earlier data.
            read_some();
        } catch (const std::runtime_error &) {
            return reader_.buffered() == 0;
        }
        return false;
    }

  private:
    void read_some() {
        boost::system::error_code ec = asio::error::would_block;
        std::size_t n = 0;
        stream_.async_read_some(asio::buffer(chunk_), [&](auto e, std::size_t got) {
            ec = e;
            n = got;
        });
        wait([&] { return ec != asio::error::would_block; });
        if (ec)
            throw std::runtime_error("read failed: " + ec.message());
        reader_.feed(chunk_, n);
    }
    template <typename Done> void wait(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + WAIT;
        while (!done()) {
            // An io_context that ran out of work stays stopped, and run_one_until would return at
            // once without this restart.
            io_.restart();
            io_.run_one_until(deadline);
            if (!done() && std::chrono::steady_clock::now() >= deadline) {
                // Closing the socket aborts the pending operation, and the poll then runs its
                // handler. That must happen before the throw, because the handler writes to local
                // variables of the calling function.
                close();
                io_.restart();
                io_.poll();
                throw std::runtime_error("the client did not answer in time");
            }
        }
    }
    asio::io_context &io_;
    Stream &stream_;
    tcp::socket &socket_;
    dvproto::FrameReader reader_;
    char chunk_[65536];
};

} // namespace

FakeServer::FakeServer(const std::string &cert, const std::string &key, std::vector<Script> scripts,
                       const std::string &address)
    : tls_(!cert.empty()), scripts_(std::move(scripts)) {
    if (tls_) {
        ctx_.use_certificate_chain_file(cert);
        ctx_.use_private_key_file(key, asio::ssl::context::pem);
    }
    // Port 0 lets the system choose a free port, which is read back below. The socket already
    // listens when the constructor returns, so a client can connect before the thread reaches its
    // accept.
    const tcp::endpoint endpoint(asio::ip::make_address(address), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    // Started last, because run uses the acceptor, the scripts and the TLS context set up above.
    thread_ = std::thread([this] { run(); });
}

FakeServer::~FakeServer() {
    finish();
}

std::string FakeServer::finish() {
    // The join makes failure_ readable without a lock, as the thread that writes it has ended. A
    // second call, such as the destructor's, skips the join and returns the same text.
    if (thread_.joinable())
        thread_.join();
    return failure_;
}

void FakeServer::run() {
    for (Script &script : scripts_) {
        tcp::socket socket(io_);
        boost::system::error_code ec = asio::error::would_block;
        acceptor_.async_accept(socket, [&](auto e) { ec = e; });
        io_.restart();
        io_.run_one_for(WAIT);
        if (ec) {
            failure_ = "no connection came";
            // Cancels the accept and lets its handler run while the socket and ec it refers to
            // still exist.
            acceptor_.close();
            io_.restart();
            io_.poll();
            return;
        }
        try {
            if (tls_) {
                asio::ssl::stream<tcp::socket &> stream(socket, ctx_);
                ec = asio::error::would_block;
                stream.async_handshake(asio::ssl::stream_base::server, [&](auto e) { ec = e; });
                const auto deadline = std::chrono::steady_clock::now() + WAIT;
                // A handshake takes several reads and writes, so single steps are repeated until
                // its handler replaces would_block or the time is up.
                while (ec == asio::error::would_block && std::chrono::steady_clock::now() < deadline) {
                    io_.restart();
                    io_.run_one_until(deadline);
                }
                if (ec == asio::error::would_block)
                    throw std::runtime_error("the TLS handshake did not finish");
                if (ec)
                    throw std::runtime_error("the TLS handshake failed: " + ec.message());
                Peer<asio::ssl::stream<tcp::socket &>> peer(io_, stream, socket);
                script(peer);
            } else {
                Peer<tcp::socket> peer(io_, socket, socket);
                script(peer);
            }
        } catch (const std::exception &e) {
            // Keeps the first failure, which later ones often merely follow from; the remaining
            // scripts still get their connections.
            if (failure_.empty())
                failure_ = e.what();
        }
        boost::system::error_code ignored;
        socket.close(ignored);
        io_.restart();
        io_.poll();
    }
}

void greet(FakePeer &peer, bool encrypted, int auth) {
    const json hello = peer.receive();
    if (hello.at("t") != "hello" || hello.at("protocol") != 1)
        throw std::runtime_error("no hello from the client");
    peer.send({{"t", "hello"},
               {"protocol", 1},
               {"server", {{"major", 2}, {"minor", 3}, {"patchlevel", 4}}},
               {"encrypted", encrypted}});
    const json login = peer.receive();
    if (login.at("t") != "login" && login.at("t") != "register")
        throw std::runtime_error("no login from the client");
    peer.send({{"t", "reply"}, {"id", login.at("id")}, {"auth", auth}});
}

namespace {

std::filesystem::path find_program(const std::string &name) {
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string dir; std::getline(path, dir, ':');)
        if (std::filesystem::exists(std::filesystem::path(dir) / name))
            return std::filesystem::path(dir) / name;
    throw std::runtime_error("the " + name + " command is needed");
}

} // namespace

TestCertificate make_test_certificate(const testsupport::TempDir &dir, const std::string &name,
                                      const TestCertificate *issuer, const std::string &san) {
    const std::string openssl = find_program("openssl").string();
    TestCertificate c{(dir / (name + ".pem")).string(), (dir / (name + ".key")).string(), ""};
    const std::string csr = (dir / (name + ".csr")).string();
    std::vector<std::string> req = {openssl,
                                    "req",
                                    "-newkey",
                                    "ec",
                                    "-pkeyopt",
                                    "ec_paramgen_curve:prime256v1",
                                    "-nodes",
                                    "-subj",
                                    "/CN=" + name,
                                    "-addext",
                                    "subjectAltName=" + san,
                                    "-keyout",
                                    c.key,
                                    "-out",
                                    issuer ? csr : c.cert};
    // Goes in right after "openssl req": with -x509 the command writes a self-signed certificate
    // at once instead of a signing request.
    if (!issuer)
        req.insert(req.begin() + 2, {"-x509", "-days", "2"});
    auto made = testsupport::run(req);
    // The subjectAltName sits in the request, and signing would drop it without -copy_extensions
    // copy.
    if (made.status == 0 && issuer)
        made =
            testsupport::run({openssl, "x509", "-req", "-in", csr, "-CA", issuer->cert, "-CAkey", issuer->key,
                              "-CAcreateserial", "-days", "2", "-copy_extensions", "copy", "-out", c.cert});
    if (made.status != 0)
        throw std::runtime_error("openssl made no certificate: " + made.err);
    const auto fp = testsupport::run({openssl, "x509", "-in", c.cert, "-noout", "-fingerprint", "-sha256"});
    // Takes the part after '=' and keeps only its hex digits in lower case, so "Fingerprint=AB:CD"
    // becomes "abcd".
    for (char ch : fp.out.substr(fp.out.find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(ch)))
            c.fingerprint += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return c;
}
