// The statements both storage backends run: one text each, with $N parameters (bound by number
// in both backends).
#pragma once

namespace server::sql {

// The tables, after each backend's own way of numbering rows (the one difference).
inline constexpr const char *schema_tail = R"(
CREATE TABLE IF NOT EXISTS account_options (
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    name TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (account_id, name));
CREATE INDEX IF NOT EXISTS games_by_owner ON games(owner_id, status);
)";

// The conflict is judged on name_key, so "Bob" and "bob" clash, while name keeps the spelling that
// was given.
inline constexpr const char *create_account =
    "INSERT INTO accounts (name, name_key, password_hash, email) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (name_key) DO NOTHING RETURNING id";
inline constexpr const char *find_account =
    "SELECT id, name, password_hash, email FROM accounts WHERE name_key = $1";
inline constexpr const char *set_password_hash = "UPDATE accounts SET password_hash = $2 WHERE id = $1";
inline constexpr const char *set_email = "UPDATE accounts SET email = $2 WHERE id = $1";

inline constexpr const char *options =
    "SELECT name, value FROM account_options WHERE account_id = $1 ORDER BY name";
// The primary key is the pair of account and name, so a second write of an option replaces its
// value rather than adding a row.
inline constexpr const char *set_option =
    "INSERT INTO account_options (account_id, name, value) VALUES ($1, $2, $3) "
    "ON CONFLICT (account_id, name) DO UPDATE SET value = excluded.value";

inline constexpr const char *create_game = "INSERT INTO games (owner_id) VALUES ($1) RETURNING id";
inline constexpr const char *update_game =
    "UPDATE games SET status = $2, playmode = $3, name = $4, plrole = $5, plrace = $6, plgend = $7, "
    "plalign = $8, game_state = $9 WHERE id = $1";
inline constexpr const char *delete_game = "DELETE FROM games WHERE id = $1";
// A macro and not a constant, because only string literals are joined at compile time with the
// WHERE parts below.
#define SERVER_GAME_COLUMNS                                                                                  \
    "SELECT g.id, g.owner_id, a.name, g.status, g.playmode, g.name, g.plrole, g.plrace, g.plgend, "          \
    "g.plalign, "                                                                                            \
    "g.game_state FROM games g JOIN accounts a ON a.id = g.owner_id "
inline constexpr const char *find_game = SERVER_GAME_COLUMNS "WHERE g.id = $1";
// $2: the finished status; $3: 1 for finished games, 0 for the others; $1: the owner, 0 for all
inline constexpr const char *list_games =
    SERVER_GAME_COLUMNS "WHERE (g.owner_id = $1 OR $1 = 0) AND ((g.status = $2) = ($3 = 1)) ORDER BY g.id";
#undef SERVER_GAME_COLUMNS

// Matches a free game, one the same holder already has, and one whose lease ran out. Test and
// write are a single statement, so two holders racing for a game cannot both win.
inline constexpr const char *acquire_lease =
    "UPDATE games SET lease_holder = $2, lease_expiry = $4 "
    "WHERE id = $1 AND (lease_holder = '' OR lease_holder = $2 OR lease_expiry < $3)";
// A lease that ran out is not renewed even for its last holder, who has to acquire it again and
// may find it taken.
inline constexpr const char *renew_lease =
    "UPDATE games SET lease_expiry = $4 WHERE id = $1 AND lease_holder = $2 AND lease_expiry >= $3";
inline constexpr const char *renew_leases =
    "UPDATE games SET lease_expiry = $3 WHERE lease_holder = $1 AND lease_expiry >= $2";
inline constexpr const char *release_lease =
    "UPDATE games SET lease_holder = '', lease_expiry = 0 WHERE id = $1 AND lease_holder = $2";
// Unlike acquire_lease this also replaces a lease that is still running, but only while old_holder
// has it; if the holder changed in between, no row matches.
inline constexpr const char *take_over_lease =
    "UPDATE games SET lease_holder = $3, lease_expiry = $4 WHERE id = $1 AND lease_holder = $2";
// An expired lease gives no row, although the column still names its last holder.
inline constexpr const char *lease_holder =
    "SELECT lease_holder FROM games WHERE id = $1 AND lease_expiry >= $2";

} // namespace server::sql
