// Everything the server keeps in a database: accounts, per-account options, the game list and the
// leases that let one server at a time play a game. One interface, two backends with one schema.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct Account {
    int64_t id = 0;
    std::string name; // as registered; lookups ignore case
    std::string password_hash;
    std::string email;
};

struct GameRow {
    int64_t id = 0;
    int64_t owner = 0;
    std::string owner_name;
    int status = 0; // dv_log_status
    int playmode = 0;
    std::string name, role, race, gender, alignment, state;
};

enum class CreateAccount { created, name_taken, failed };

class Storage {
  public:
    virtual ~Storage() = default;

    virtual CreateAccount create_account(const std::string &name, const std::string &password_hash,
                                         const std::string &email) = 0;
    virtual std::optional<Account> find_account(const std::string &name) = 0;
    virtual bool set_password_hash(int64_t account, const std::string &hash) = 0;
    virtual bool set_email(int64_t account, const std::string &email) = 0;

    // Option values as the options menu writes them, one text per option name.
    virtual std::vector<std::pair<std::string, std::string>> options(int64_t account) = 0;
    virtual bool set_option(int64_t account, const std::string &name, const std::string &value) = 0;

    // A new row for a game the account is about to create; 0 on failure.
    virtual int64_t create_game(int64_t owner) = 0;
    virtual bool update_game(const GameRow &game) = 0;
    virtual bool delete_game(int64_t game) = 0;
    virtual std::optional<GameRow> find_game(int64_t game) = 0;
    // owner 0: everyone's; completed: finished games, else those still to be played.
    virtual std::vector<GameRow> list_games(int64_t owner, bool completed) = 0;

    // A game is played by whoever holds its lease: taken when free or expired, renewed by its
    // holder, released at the end. Times are seconds since the epoch, given by the caller.
    virtual bool acquire_lease(int64_t game, const std::string &holder, int64_t now, int seconds) = 0;
    virtual bool renew_lease(int64_t game, const std::string &holder, int64_t now, int seconds) = 0;
    // Renews every lease `holder` still has, in one statement; how many those were.
    virtual int renew_leases(const std::string &holder, int64_t now, int seconds) = 0;
    virtual void release_lease(int64_t game, const std::string &holder) = 0;
    // Hands the lease from `old_holder` (known to be gone) to `holder`; false when it moved on.
    virtual bool take_over_lease(int64_t game, const std::string &old_holder, const std::string &holder,
                                 int64_t now, int seconds) = 0;
    // The game's current holder, empty when free or expired.
    virtual std::string lease_holder(int64_t game, int64_t now) = 0;
};

// A finished game's status (dv_log_status LS_DONE): the line between current and completed.
inline constexpr int game_status_done = 1;

// SQLite in `file` (created with the schema when missing), or null with `error` set.
std::unique_ptr<Storage> open_sqlite(const std::filesystem::path &file, std::string &error);
// PostgreSQL at `conninfo` (the schema created when missing), or null with `error` set.
std::unique_ptr<Storage> open_postgres(const std::string &conninfo, std::string &error);

// Names unique without regard to case are compared by this key.
std::string name_key(const std::string &name);

} // namespace server
