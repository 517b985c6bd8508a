/*
 * Keeps accounts, their options, games and game leases in one SQLite database. open_sqlite opens
 * the file, creates the tables and hands back a Storage whose statements have all been prepared.
 * After that an operation binds its values to its statement, steps it, and either collects rows
 * through a callback or asks the connection how many rows changed. All statements share that one
 * connection, which is opened without SQLite's own locking, so two threads must not use a storage
 * object at the same time.
 */
#include "server/storage.h"
#include "storage_sql.h"

#include <sqlite3.h>
#include <variant>

namespace server {

namespace {

// This text runs at each open, and IF NOT EXISTS leaves present tables alone, so a column added
// here does not reach a database that already has the table. AUTOINCREMENT keeps the id of a
// deleted row from being given out again.
const char *sqlite_schema = R"(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    name_key TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    email TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS games (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    owner_id BIGINT NOT NULL REFERENCES accounts(id),
    status INTEGER NOT NULL DEFAULT 0,
    playmode INTEGER NOT NULL DEFAULT 0,
    name TEXT NOT NULL DEFAULT '',
    plrole TEXT NOT NULL DEFAULT '',
    plrace TEXT NOT NULL DEFAULT '',
    plgend TEXT NOT NULL DEFAULT '',
    plalign TEXT NOT NULL DEFAULT '',
    game_state TEXT NOT NULL DEFAULT '',
    lease_holder TEXT NOT NULL DEFAULT '',
    lease_expiry BIGINT NOT NULL DEFAULT 0);
)";

using Value = std::variant<int64_t, std::string>;

// One prepared statement, bound, stepped and reset per use.
class Statement {
  public:
    // A text that fails to prepare leaves stmt_ null, which ok() reports; run needs a statement
    // that is ok.
    Statement(sqlite3 *db, const char *text) {
        sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool ok() const { return stmt_ != nullptr; }

    // Binds $1.. and runs; each row goes to `row`. False on any error.
    template <typename Row> bool run(std::initializer_list<Value> params, Row &&row) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        int n = 1;
        for (const Value &v : params) {
            // SQLite takes $1 as a name and numbers parameters in the order they first appear. In
            // "SET password_hash = $2 WHERE id = $1" the index of $2 is 1 and that of $1 is 2, so
            // binding by position would swap the two values.
            int index = sqlite3_bind_parameter_index(stmt_, ("$" + std::to_string(n++)).c_str());
            if (index == 0)
                return false;
            // The statement keeps its bindings after params is gone, so SQLITE_TRANSIENT has
            // SQLite copy the text.
            if (const int64_t *i = std::get_if<int64_t>(&v))
                sqlite3_bind_int64(stmt_, index, *i);
            else
                sqlite3_bind_text(stmt_, index, std::get<std::string>(v).c_str(), -1, SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW)
            row(stmt_);
        // Resetting at once ends the read the statement had open, instead of holding it until the
        // next use.
        sqlite3_reset(stmt_);
        return rc == SQLITE_DONE;
    }
    bool run(std::initializer_list<Value> params) {
        return run(params, [](sqlite3_stmt *) {});
    }

  private:
    sqlite3_stmt *stmt_ = nullptr;
};

// An SQL NULL comes back as a null pointer, from which no std::string may be built; it becomes the
// empty string.
std::string text_at(sqlite3_stmt *s, int col) {
    const unsigned char *t = sqlite3_column_text(s, col);
    return t ? reinterpret_cast<const char *>(t) : "";
}

// The indexes follow the column order of SERVER_GAME_COLUMNS, so a column added or moved there has
// to change here too. Column 2 is the owner's name from the joined accounts row.
GameRow game_at(sqlite3_stmt *s) {
    GameRow g;
    g.id = sqlite3_column_int64(s, 0);
    g.owner = sqlite3_column_int64(s, 1);
    g.owner_name = text_at(s, 2);
    g.status = sqlite3_column_int(s, 3);
    g.playmode = sqlite3_column_int(s, 4);
    g.name = text_at(s, 5);
    g.role = text_at(s, 6);
    g.race = text_at(s, 7);
    g.gender = text_at(s, 8);
    g.alignment = text_at(s, 9);
    g.state = text_at(s, 10);
    return g;
}

class SqliteStorage final : public Storage {
  public:
    // Preparing needs the tables to exist, so the schema must have been run on db before. The
    // object takes over the handle and closes it.
    explicit SqliteStorage(sqlite3 *db)
        : db_(db), create_account_(db, sql::create_account), find_account_(db, sql::find_account),
          set_password_hash_(db, sql::set_password_hash), set_email_(db, sql::set_email),
          options_(db, sql::options), set_option_(db, sql::set_option), create_game_(db, sql::create_game),
          update_game_(db, sql::update_game), delete_game_(db, sql::delete_game),
          find_game_(db, sql::find_game), list_games_(db, sql::list_games),
          acquire_lease_(db, sql::acquire_lease), renew_lease_(db, sql::renew_lease),
          renew_leases_(db, sql::renew_leases), release_lease_(db, sql::release_lease),
          take_over_lease_(db, sql::take_over_lease), lease_holder_(db, sql::lease_holder) {}
    // This body runs before the Statement members are destroyed. sqlite3_close_v2 allows that: the
    // connection lives on until its last statement is finalized, where sqlite3_close would refuse
    // with SQLITE_BUSY.
    ~SqliteStorage() override { sqlite3_close_v2(db_); }

    // A new statement member has to be added to this list too, or its failure to prepare goes
    // unnoticed here.
    bool prepared() const {
        for (const Statement *s :
             {&create_account_, &find_account_, &set_password_hash_, &set_email_, &options_, &set_option_,
              &create_game_, &update_game_, &delete_game_, &find_game_, &list_games_, &acquire_lease_,
              &renew_lease_, &renew_leases_, &release_lease_, &take_over_lease_, &lease_holder_})
            if (!s->ok())
                return false;
        return true;
    }

    CreateAccount create_account(const std::string &name, const std::string &hash,
                                 const std::string &email) override {
        // The insert returns a row only when it took place. A key that is already there gives no
        // row and no error, which tells name_taken apart from failed.
        bool created = false;
        if (!create_account_.run({name, name_key(name), hash, email},
                                 [&](sqlite3_stmt *) { created = true; }))
            return CreateAccount::failed;
        return created ? CreateAccount::created : CreateAccount::name_taken;
    }

    std::optional<Account> find_account(const std::string &name) override {
        std::optional<Account> found;
        find_account_.run({name_key(name)}, [&](sqlite3_stmt *s) {
            found = Account{sqlite3_column_int64(s, 0), text_at(s, 1), text_at(s, 2), text_at(s, 3)};
        });
        return found;
    }

    bool set_password_hash(int64_t account, const std::string &hash) override {
        // sqlite3_changes counts the rows of the latest write on the connection, so it is read
        // right after the run and only if that succeeded. 0 means no account has this id; writing
        // the same hash again still counts as 1.
        return set_password_hash_.run({account, hash}) && sqlite3_changes(db_) == 1;
    }
    bool set_email(int64_t account, const std::string &email) override {
        return set_email_.run({account, email}) && sqlite3_changes(db_) == 1;
    }

    std::vector<std::pair<std::string, std::string>> options(int64_t account) override {
        std::vector<std::pair<std::string, std::string>> list;
        options_.run({account}, [&](sqlite3_stmt *s) { list.emplace_back(text_at(s, 0), text_at(s, 1)); });
        return list;
    }
    bool set_option(int64_t account, const std::string &name, const std::string &value) override {
        return set_option_.run({account, name, value});
    }

    int64_t create_game(int64_t owner) override {
        // Ids start at 1, so 0 is free to mean failure, such as an owner the foreign key does not
        // find.
        int64_t id = 0;
        create_game_.run({owner}, [&](sqlite3_stmt *s) { id = sqlite3_column_int64(s, 0); });
        return id;
    }
    bool update_game(const GameRow &g) override {
        return update_game_.run({g.id, int64_t{g.status}, int64_t{g.playmode}, g.name, g.role, g.race,
                                 g.gender, g.alignment, g.state}) &&
               sqlite3_changes(db_) == 1;
    }
    // Also true when the game does not exist, since the number of changed rows is not asked for.
    bool delete_game(int64_t game) override { return delete_game_.run({game}); }
    std::optional<GameRow> find_game(int64_t game) override {
        std::optional<GameRow> found;
        find_game_.run({game}, [&](sqlite3_stmt *s) { found = game_at(s); });
        return found;
    }
    std::vector<GameRow> list_games(int64_t owner, bool completed) override {
        std::vector<GameRow> list;
        list_games_.run({owner, int64_t{game_status_done}, int64_t{completed ? 1 : 0}},
                        [&](sqlite3_stmt *s) { list.push_back(game_at(s)); });
        return list;
    }

    // A lease taken at 1000 for 30 seconds expires at 1030. Its holder can still renew it at 1030,
    // and another can acquire it from 1031 on.
    bool acquire_lease(int64_t game, const std::string &holder, int64_t now, int seconds) override {
        return acquire_lease_.run({game, holder, now, now + seconds}) && sqlite3_changes(db_) == 1;
    }
    bool renew_lease(int64_t game, const std::string &holder, int64_t now, int seconds) override {
        return renew_lease_.run({game, holder, now, now + seconds}) && sqlite3_changes(db_) == 1;
    }
    int renew_leases(const std::string &holder, int64_t now, int seconds) override {
        return renew_leases_.run({holder, now, now + seconds}) ? sqlite3_changes(db_) : 0;
    }
    void release_lease(int64_t game, const std::string &holder) override {
        release_lease_.run({game, holder});
    }
    bool take_over_lease(int64_t game, const std::string &old_holder, const std::string &holder, int64_t now,
                         int seconds) override {
        return take_over_lease_.run({game, old_holder, holder, now + seconds}) && sqlite3_changes(db_) == 1;
    }
    std::string lease_holder(int64_t game, int64_t now) override {
        std::string holder;
        lease_holder_.run({game, now}, [&](sqlite3_stmt *s) { holder = text_at(s, 0); });
        return holder;
    }

  private:
    sqlite3 *db_;
    Statement create_account_, find_account_, set_password_hash_, set_email_, options_, set_option_,
        create_game_, update_game_, delete_game_, find_game_, list_games_, acquire_lease_, renew_lease_,
        renew_leases_, release_lease_, take_over_lease_, lease_holder_;
};

} // namespace

std::unique_ptr<Storage> open_sqlite(const std::filesystem::path &file, std::string &error) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it carries the message.
        // The text is copied before the close that ends its life.
        error = file.string() + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    // The schema is fixed text without parameters: the one place exec is used.
    std::string setup =
        std::string("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;") +
        sqlite_schema + sql::schema_tail;
    char *message = nullptr;
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = file.string() + ": " + (message ? message : "schema cannot be created");
        sqlite3_free(message);
        sqlite3_close_v2(db);
        return nullptr;
    }
    // From here the storage owns db, so the failure path below has no close of its own.
    auto storage = std::make_unique<SqliteStorage>(db);
    if (!storage->prepared()) {
        error = file.string() + ": " + sqlite3_errmsg(db);
        return nullptr;
    }
    return storage;
}

// Lowers ASCII letters only, whatever the locale: "Aldric" and "ALDRIC" both give "aldric", and
// other bytes stay as they are. Stored keys depend on this mapping, so changing it would cut
// accounts off from their names.
std::string name_key(const std::string &name) {
    std::string key = name;
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

} // namespace server
