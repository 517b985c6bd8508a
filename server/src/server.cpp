/*
 * Brings the server up and keeps it running: run() prepares settings, storage, TLS, the engine and
 * the listeners, then drives one io context whose handlers accept connections, collect ended
 * worker processes, renew game leases and prune the login throttles. An accepted socket becomes a
 * Session, which counts itself in and out here; running games are looked up by game id and workers
 * by pid. These maps and counters have no lock, because run() drives the io context on a single
 * thread. Stopping has two steps: begin_stop() tells games and sessions to end, and finish_stop()
 * allows a short time for the last frames once no worker remains.
 */
#include "server/server.h"

#include "server/game_hub.h"
#include "server/requests.h"
#include "server/session.h"

#include "protocol.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <openssl/ssl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace server {

namespace asio = boost::asio;
using asio::ip::tcp;

// Wall-clock time in whole seconds. Leases are compared between servers on different machines,
// which a steady clock with its own starting point on each machine could not serve.
int64_t now_seconds() {
    return static_cast<int64_t>(time(nullptr));
}

namespace {

// The array starts zeroed and its last byte is never offered to gethostname, so a name cut short
// still ends in a zero. A failed call leaves it empty and gives "localhost".
std::string host_name() {
    char buf[256] = "";
    gethostname(buf, sizeof buf - 1);
    return buf[0] ? buf : "localhost";
}

std::string endpoint_text(const tcp::endpoint &e) {
    std::string host = e.address().to_string();
    if (e.address().is_v6())
        host = "[" + host + "]";
    return host + ":" + std::to_string(e.port());
}

} // namespace

// The hashing pool gets a quarter of the hardware threads, held between 1 and 4: 2 threads give 0,
// raised to 1, and 64 give 16, cut to 4. The throttle limits here last only until run() has read
// the settings. The "host:pid" form of holder_ matters, as take_lease() takes such a string apart
// again.
Server::Server(ServeOptions options)
    : options_(std::move(options)), dir_{options_.dir}, tls_(asio::ssl::context::tls_server),
      signals_(io_, SIGTERM, SIGINT, SIGHUP), children_(io_, SIGCHLD), ticker_(io_), lease_timer_(io_),
      stop_deadline_(io_), hashing_(std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u)),
      account_throttle_(10, 300, 900), address_throttle_(10, 300, 900),
      holder_(host_name() + ":" + std::to_string(getpid())) {}

// Hashing jobs post their results to io_, so the pool is joined here while the members still
// exist. The engine is stopped only if run() got far enough to set engine_paths_.
Server::~Server() {
    games_.clear();
    hashing_.join();
    if (engine_paths_)
        stop_server_engine();
}

// Returns 1 with a message on standard error if any preparation fails, otherwise 0 once the io
// context has ended. Listeners open last among the steps that can fail, so no client is accepted
// before storage, certificate and engine are ready.
int Server::run() {
    auto fail = [](const std::string &error) {
        std::cerr << "durnvale-server: " << error << "\n";
        return 1;
    };
    if (std::string e = check_data_dir(dir_.root); !e.empty())
        return fail(e);
    ConfigResult loaded = load_config(dir_.config());
    if (!loaded.config)
        return fail(loaded.error);
    config_ = *loaded.config;
    // The option replaces the whole configured list instead of adding to it.
    if (options_.listen)
        config_.listen = {*options_.listen};
    account_throttle_.set_limits(config_.login_failures, config_.login_failure_window_seconds,
                                 config_.login_lockout_seconds);
    address_throttle_.set_limits(config_.login_failures, config_.login_failure_window_seconds,
                                 config_.login_lockout_seconds);
    std::string error;
    storage_ = config_.database.empty() ? open_sqlite(dir_.database(), error)
                                        : open_postgres(config_.database, error);
    if (!storage_)
        return fail(error);
    if (config_.tls) {
        boost::system::error_code ec;
        SSL_CTX_set_min_proto_version(tls_.native_handle(), TLS1_2_VERSION);
        // an idle connection gives its record buffers back: a thousand of them cost little
        SSL_CTX_set_mode(tls_.native_handle(), SSL_MODE_RELEASE_BUFFERS);
        // The key is loaded only if the certificate was, so ec still holds the first error when it
        // is reported below.
        tls_.use_certificate_chain_file((dir_.root / config_.tls_certificate).string(), ec);
        if (!ec)
            tls_.use_private_key_file((dir_.root / config_.tls_key).string(), asio::ssl::context::pem, ec);
        if (ec)
            return fail("TLS certificate or key in " + dir_.root.string() + ": " + ec.message());
    }
    engine_paths_.emplace(dir_);
    start_server_engine(engine_paths_->table());
    if (!open_listeners(error))
        return fail(error);
    watch_signals();
    watch_children();
    tick();
    renew_leases();
    io_.run();
    return 0;
}

// Opens one acceptor per address and starts accepting on each at once. The first address that
// cannot be used ends the attempt, with the reason in error.
bool Server::open_listeners(std::string &error) {
    std::vector<std::string> addresses = config_.listen;
    bool defaults = addresses.empty();
    if (defaults) // loopback and the network, both families, on one socket where the system allows
        addresses = {"[::]:" + std::to_string(dvproto::DEFAULT_PORT)};
    std::vector<std::string> names;
    for (const std::string &address : addresses) {
        std::string host;
        uint16_t port = 0;
        split_address(address, host, port);
        boost::system::error_code ec;
        asio::ip::address ip = asio::ip::make_address(host, ec);
        tcp::endpoint endpoint;
        if (ec) {
            tcp::resolver resolver(io_);
            auto results = resolver.resolve(host, std::to_string(port), ec);
            if (ec || results.empty()) {
                error = address + ": " + (ec ? ec.message() : "no such host");
                return false;
            }
            // A host name may resolve to several addresses; only the first is listened on.
            endpoint = *results.begin();
        } else {
            endpoint = tcp::endpoint(ip, port);
        }
        auto acceptor = std::make_unique<tcp::acceptor>(io_);
        acceptor->open(endpoint.protocol(), ec);
        if (!ec && endpoint.address().is_v6())
            acceptor->set_option(asio::ip::v6_only(!defaults), ec);
        if (!ec)
            acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec)
            acceptor->bind(endpoint, ec);
        if (!ec)
            acceptor->listen(asio::socket_base::max_listen_connections, ec);
        if (ec && defaults) { // a system without IPv6: the IPv4 wildcard instead
            defaults = false;
            addresses.push_back("0.0.0.0:" + std::to_string(dvproto::DEFAULT_PORT));
            continue;
        }
        if (ec) {
            error = address + ": " + ec.message();
            return false;
        }
        // The local endpoint is asked for because it shows the port really bound, which differs
        // from the configured one when that is 0.
        names.push_back(endpoint_text(acceptor->local_endpoint()));
        // The handler keeps a reference to the acceptor. It lives on the heap behind a unique_ptr,
        // so the reference stays good when acceptors_ grows or the pointer is moved into it.
        accept(*acceptor);
        acceptors_.push_back(std::move(acceptor));
    }
    std::string line = "durnvale-server: listening on ";
    for (size_t i = 0; i < names.size(); i++)
        line += (i ? ", " : "") + names[i];
    std::cout << line << (config_.tls ? " (TLS)" : " (plain TCP, not encrypted)") << std::endl;
    return true;
}

// Each completed accept starts the next one, after an error as well; the chain ends only when the
// server is stopping or the acceptor is closed. The new Session is kept alive by its own pending
// handlers, as sessions_ holds plain pointers.
void Server::accept(tcp::acceptor &acceptor) {
    acceptor.async_accept([this, &acceptor](const boost::system::error_code &ec, tcp::socket socket) {
        if (stopping_ || !acceptor.is_open())
            return;
        if (!ec) {
            boost::system::error_code ignored;
            std::string address = socket.remote_endpoint(ignored).address().to_string();
            socket.set_option(tcp::no_delay(true), ignored);
            if (connections_ >= config_.max_connections ||
                per_address_[address] >= config_.max_connections_per_address) {
                // refused before any byte is read or a handshake is paid for
                socket.close(ignored);
                // Looking the address up with [] above created an entry of 0 if there was none;
                // without this a refused address would stay in the map.
                if (per_address_[address] == 0)
                    per_address_.erase(address);
            } else {
                std::make_shared<Session>(*this, std::move(socket), config_.tls, address)->start();
            }
        }
        accept(acceptor);
    });
}

void Server::session_opened(Session &session) {
    connections_++;
    per_address_[session.address()]++;
    sessions_.insert(&session);
}

// Called from the Session destructor, so a connection counts against both limits until its last
// handler has let go of it, not just until its socket closes.
void Server::session_closed(Session &session) {
    connections_--;
    if (--per_address_[session.address()] <= 0)
        per_address_.erase(session.address());
    sessions_.erase(&session);
    if (stopping_ && sessions_.empty() && workers_.empty())
        stop_deadline_.cancel(); // nothing left to wait for
}

// A hub that has ended can still be in the map for a while; it is treated as no game.
std::shared_ptr<GameHub> Server::running(int64_t game) {
    auto it = games_.find(game);
    return it == games_.end() || it->second->ended() ? nullptr : it->second;
}

void Server::game_started(const std::shared_ptr<GameHub> &hub) {
    games_[hub->game()] = hub;
}

void Server::worker_started(pid_t pid, const std::shared_ptr<GameHub> &hub) {
    workers_[pid] = hub;
}

// The entry may already belong to a newer hub for the same game, so it is erased only if it points
// to this very hub.
void Server::game_ended(GameHub &hub) {
    auto it = games_.find(hub.game());
    if (it != games_.end() && it->second.get() == &hub)
        games_.erase(it);
}

// Returns true only if this server now holds the lease. When another holder has it, the lease is
// taken over only if that holder names this host and its process no longer exists.
bool Server::take_lease(int64_t game) {
    int64_t now = now_seconds();
    int seconds = config_.game_lease_seconds;
    if (storage_->acquire_lease(game, holder_, now, seconds))
        return true;
    // "host:pid": a holder on this machine whose process is gone (killed) left the lease behind
    std::string holder = storage_->lease_holder(game, now);
    std::string prefix = host_name() + ":";
    if (holder.rfind(prefix, 0) != 0)
        return false;
    pid_t pid = static_cast<pid_t>(std::atoll(holder.c_str() + prefix.size()));
    // Signal 0 delivers nothing and only tests for the process. Just ESRCH proves it gone: EPERM,
    // for example, means it exists under another user. A pid of 0 or below, which unreadable
    // digits also give, is ruled out first because kill() would address process groups.
    if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH)
        return false;
    return storage_->take_over_lease(game, holder, holder_, now, seconds);
}

void Server::watch_signals() {
    signals_.async_wait([this](const boost::system::error_code &ec, int signal) {
        if (ec)
            return;
        if (signal == SIGHUP) {
            reload();
            watch_signals();
        } else {
            begin_stop();
        }
    });
}

void Server::watch_children() {
    children_.async_wait([this](const boost::system::error_code &ec, int) {
        if (ec)
            return;
        reap_workers();
        if (!(stopping_ && workers_.empty())) // the last one gone while stopping: nothing to wait for
            watch_children();
    });
}

// Several exits can arrive as one SIGCHLD, so it loops until waitpid has no more to give. A hub
// that is already gone is skipped, but its pid is still removed, since the last removal during a
// stop leads to finish_stop().
void Server::reap_workers() {
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        auto it = workers_.find(pid);
        if (it == workers_.end())
            continue;
        if (auto hub = it->second.lock())
            hub->worker_exited(status);
        workers_.erase(it);
    }
    if (stopping_ && workers_.empty())
        finish_stop();
}

// The settings that can change while connections last; addresses, TLS and the database stay.
void Server::reload() {
    ConfigResult loaded = load_config(dir_.config());
    if (!loaded.config) {
        std::cerr << "durnvale-server: " << loaded.error << " (settings kept as they were)\n";
        return;
    }
    Config next = *loaded.config;
    next.listen = config_.listen;
    next.tls = config_.tls;
    next.tls_certificate = config_.tls_certificate;
    next.tls_key = config_.tls_key;
    next.database = config_.database;
    config_ = next;
    account_throttle_.set_limits(config_.login_failures, config_.login_failure_window_seconds,
                                 config_.login_lockout_seconds);
    address_throttle_.set_limits(config_.login_failures, config_.login_failure_window_seconds,
                                 config_.login_lockout_seconds);
    std::cerr << "durnvale-server: settings reread\n";
}

// Runs once; later calls return at the flag. children_ is left waiting on purpose, because the
// exits of the workers are what move the stop forward.
void Server::begin_stop() {
    if (stopping_)
        return;
    stopping_ = true;
    boost::system::error_code ignored;
    for (auto &acceptor : acceptors_)
        acceptor->close(ignored);
    signals_.cancel();
    ticker_.cancel();
    lease_timer_.cancel();
    // Works on a copy, since a session that closes removes itself from sessions_. The games are
    // copied below for the same reason.
    std::vector<Session *> open(sessions_.begin(), sessions_.end());
    for (Session *s : open)
        s->server_stopping();
    std::vector<std::shared_ptr<GameHub>> games;
    for (auto &[id, hub] : games_)
        games.push_back(hub);
    for (auto &hub : games)
        hub->stop();
    // Covers hubs that have left games_ while their worker is still running.
    for (auto &[pid, weak] : workers_)
        if (auto hub = weak.lock())
            hub->stop();
    // Upper bound for workers to end. finish_stop() sets the same timer again, which cancels this
    // wait, so its handler then sees an error and does not stop the context.
    stop_deadline_.expires_after(std::chrono::seconds(20));
    stop_deadline_.async_wait([this](const boost::system::error_code &ec) {
        if (!ec)
            io_.stop();
    });
    if (workers_.empty())
        finish_stop();
}

// Every worker has saved and ended: what is still queued for the clients goes out, then the end.
void Server::finish_stop() {
    // A wait still pending here would keep io_.run() from returning after the last session is
    // gone.
    children_.cancel();
    std::vector<Session *> open(sessions_.begin(), sessions_.end());
    for (Session *s : open)
        s->server_stopping();
    stop_deadline_.expires_after(std::chrono::seconds(2));
    stop_deadline_.async_wait([this](const boost::system::error_code &ec) {
        if (!ec)
            io_.stop();
    });
}

// Every lease of this server in one statement; a game whose lease went to another server (this
// one was stalled past the expiry) must not write on.
void Server::renew_leases() {
    int seconds = config_.game_lease_seconds;
    // Renewing at a third of the lease time leaves room for a late round: a 30 second lease is
    // renewed every 10 seconds. The max keeps very short leases from giving a delay of 0.
    lease_timer_.expires_after(std::chrono::seconds(std::max(1, seconds / 3)));
    lease_timer_.async_wait([this, seconds](const boost::system::error_code &ec) {
        if (ec)
            return;
        int64_t now = now_seconds();
        int renewed = storage_->renew_leases(holder_, now, seconds);
        // A smaller count only says that some lease is missing, so each game is then checked by
        // its holder. With 5 games and 4 renewed, the one held elsewhere is stopped.
        if (renewed < static_cast<int>(games_.size())) {
            std::vector<std::shared_ptr<GameHub>> lost;
            for (auto &[id, hub] : games_)
                if (storage_->lease_holder(id, now) != holder_)
                    lost.push_back(hub);
            for (auto &hub : lost)
                hub->stop();
        }
        renew_leases();
    });
}

void Server::tick() {
    ticker_.expires_after(std::chrono::seconds(60));
    ticker_.async_wait([this](const boost::system::error_code &ec) {
        if (ec)
            return;
        int64_t now = now_seconds();
        account_throttle_.prune(now);
        address_throttle_.prune(now);
        tick();
    });
}

} // namespace server
