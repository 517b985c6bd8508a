// The server process: listeners, the sessions and running games, the storage, the engine used
// for what needs no game (roles, new-game options, scores), signals and the settings.
#pragma once

#include "server/config.h"
#include "server/data_dir.h"
#include "server/engine_paths.h"
#include "server/storage.h"
#include "server/throttle.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace server {

class GameHub;
class Session;

struct ServeOptions {
    std::filesystem::path dir;
    std::optional<std::string> listen; // --listen, over the configured addresses
    std::string program;               // this program, started again as each game's worker
};

class Server {
  public:
    explicit Server(ServeOptions options);
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Opens everything and runs until SIGTERM; the exit status (1 with a message on the error
    // stream when the data folder, the settings, the database or an address is unusable).
    int run();

    boost::asio::io_context &io() { return io_; }
    boost::asio::ssl::context &tls() { return tls_; }
    const Config &config() const { return config_; }
    Storage &storage() { return *storage_; }
    const DataDir &dir() const { return dir_; }
    LoginThrottle &account_throttle() { return account_throttle_; }
    LoginThrottle &address_throttle() { return address_throttle_; }
    boost::asio::thread_pool &hashing() { return hashing_; }
    const std::string &holder() const { return holder_; }
    const std::string &program() const { return options_.program; }
    bool stopping() const { return stopping_; }

    // Connections: counted per address while they last.
    void session_opened(Session &session);
    void session_closed(Session &session);

    // Running live games by id; a game that is not here may be started (when its lease is free).
    std::shared_ptr<GameHub> running(int64_t game);
    void game_started(const std::shared_ptr<GameHub> &hub);
    void game_ended(GameHub &hub);
    void worker_started(pid_t pid, const std::shared_ptr<GameHub> &hub);

    // Takes the lease of `game` for this server; a lease left by a server on this machine that
    // is no longer running is taken over.
    bool take_lease(int64_t game);

  private:
    bool open_listeners(std::string &error);
    void accept(boost::asio::ip::tcp::acceptor &acceptor);
    void watch_signals();
    void watch_children();
    void finish_stop();
    void reap_workers();
    void reload();
    void begin_stop();
    void tick();
    void renew_leases();

    ServeOptions options_;
    DataDir dir_;
    Config config_;
    boost::asio::io_context io_;
    boost::asio::ssl::context tls_;
    std::unique_ptr<Storage> storage_;
    std::optional<EnginePaths> engine_paths_;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::acceptor>> acceptors_;
    boost::asio::signal_set signals_;
    boost::asio::signal_set children_;
    boost::asio::steady_timer ticker_;
    boost::asio::steady_timer lease_timer_;
    boost::asio::steady_timer stop_deadline_;
    // argon2id hashes run here: a quarter of the cores at most, so a wave of logins (each one
    // memory-hard on purpose) never starves the games being played
    boost::asio::thread_pool hashing_;
    LoginThrottle account_throttle_;
    LoginThrottle address_throttle_;
    std::map<std::string, int> per_address_;
    int connections_ = 0;
    std::set<Session *> sessions_;
    std::map<int64_t, std::shared_ptr<GameHub>> games_;
    std::map<pid_t, std::weak_ptr<GameHub>> workers_;
    std::string holder_;
    bool stopping_ = false;
};

int64_t now_seconds();

} // namespace server
