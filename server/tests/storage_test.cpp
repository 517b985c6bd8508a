// Both storage backends pass the same tests: SQLite in a scratch folder, and a real PostgreSQL
// server that the test starts.
#include "postgres_fixture.h"
#include "server/storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using server::CreateAccount;
using server::GameRow;
using server::Storage;

// One row of the parameter table. `open` is a plain function pointer, which works because the
// lambdas below capture nothing; whatever must last from a first open to a second one lives in
// `dir` or in `pg_conninfo`.
struct Backend {
    const char *name;
    // Opens a second handle on the same database when `again` (as another server would).
    std::unique_ptr<Storage> (*open)(testsupport::TempDir &dir, std::string &error, bool again);
};

// gtest finds this through argument-dependent lookup and prints the backend's name in its messages
// instead of the bytes of the struct.
void PrintTo(const Backend &b, std::ostream *os) {
    *os << b.name;
}

// Set by the postgres row on a first open and reused when `again` is true, so both handles reach
// one database. A first open must therefore come before any second one, which SetUp ensures for
// each test.
std::string pg_conninfo;

const Backend backends[] = {
    {"sqlite", [](testsupport::TempDir &dir, std::string &error,
                  bool) { return server::open_sqlite(dir / "server.db", error); }},
    {"postgres",
     [](testsupport::TempDir &, std::string &error, bool again) -> std::unique_ptr<Storage> {
         servertest::PostgresServer &pg = servertest::postgres();
         if (!again)
             pg_conninfo = pg.new_database("velmoor");
         // Asked only after new_database, so an error recorded by then ends the open with null and
         // its text reaches the assertion in SetUp.
         if (!pg.error().empty()) {
             error = pg.error();
             return nullptr;
         }
         return server::open_postgres(pg_conninfo, error);
     }},
};

// gtest builds a new fixture object for each test, so no test sees the accounts or games of
// another.
class StorageTest : public testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        std::string error;
        db = GetParam().open(dir, error, false);
        // A fatal failure in SetUp keeps gtest from running the test body, so the bodies use `db`
        // without checking it.
        ASSERT_TRUE(db) << error;
    }
    // The check here is not fatal and null can come back, so callers assert on the result before
    // using it.
    std::unique_ptr<Storage> second() {
        std::string error;
        auto other = GetParam().open(dir, error, true);
        EXPECT_TRUE(other) << error;
        return other;
    }
    // create_account reports only an outcome, so the id comes from a lookup by name. A name works
    // once per test, since a second creation would answer name_taken.
    int64_t account(const std::string &name) {
        EXPECT_EQ(db->create_account(name, "hash-of-" + name, ""), CreateAccount::created);
        return db->find_account(name)->id;
    }
    // Declared before `db` and so destroyed after it: the storage handle is gone before its folder
    // is removed.
    testsupport::TempDir dir;
    std::unique_ptr<Storage> db;
};

TEST_P(StorageTest, NamesAreUniqueWithoutRegardToCaseAndKeepTheirSpelling) {
    ASSERT_EQ(db->create_account("Aldric", "h1", "a@example.org"), CreateAccount::created);
    // The refused attempts carry "h2"; finding "h1" below shows that they did not overwrite the
    // first account.
    for (const char *same : {"Aldric", "aldric", "ALDRIC", "aLdRiC"})
        EXPECT_EQ(db->create_account(same, "h2", ""), CreateAccount::name_taken) << same;
    auto found = db->find_account("ALDRIC");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Aldric");
    EXPECT_EQ(found->password_hash, "h1");
    EXPECT_EQ(found->email, "a@example.org");
    // One letter short: a lookup must match the whole name, not a prefix.
    EXPECT_FALSE(db->find_account("Aldri"));
}

// Texts that would break a statement pasted together are stored as they are.
TEST_P(StorageTest, TextsTravelAsParametersNeverAsStatementText) {
    std::string hostile = "x'); DROP TABLE accounts; --";
    int64_t id = account("Quoter");
    EXPECT_TRUE(db->set_email(id, hostile));
    EXPECT_TRUE(db->set_option(id, hostile, "it's \"quoted\"\n\\"));
    EXPECT_EQ(db->find_account("quoter")->email, hostile);
    auto options = db->options(id);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].second, "it's \"quoted\"\n\\");
    EXPECT_FALSE(db->find_account(hostile));
}

TEST_P(StorageTest, PasswordHashAndOptionsChangeInPlace) {
    int64_t id = account("Bryn");
    EXPECT_TRUE(db->set_password_hash(id, "new"));
    EXPECT_EQ(db->find_account("bryn")->password_hash, "new");
    // No account has this id, so an update that changes no row must answer false.
    EXPECT_FALSE(db->set_password_hash(id + 1000, "nobody"));
    db->set_option(id, "autopickup", "true");
    // The second value for the same key replaces the first, so the list below holds one autopickup
    // entry.
    db->set_option(id, "autopickup", "false");
    db->set_option(id, "menustyle", "full");
    using Options = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(db->options(id), (Options{{"autopickup", "false"}, {"menustyle", "full"}}));
    EXPECT_TRUE(db->options(account("Other")).empty());
}

TEST_P(StorageTest, GamesListedByOwnerAndByWhetherTheyAreFinished) {
    int64_t a = account("Cara"), b = account("Dov");
    int64_t g1 = db->create_game(a), g2 = db->create_game(a), g3 = db->create_game(b);
    ASSERT_TRUE(g1 && g2 && g3);
    GameRow done{g2,       a,         "",    server::game_status_done, 0, "Cara", "Scout", "human",
                 "female", "neutral", "died"};
    ASSERT_TRUE(db->update_game(done));
    auto ids = [](const std::vector<GameRow> &rows) {
        std::vector<int64_t> out;
        for (const GameRow &r : rows)
            out.push_back(r.id);
        return out;
    };
    // Owner 0 stands for all owners: unfinished games then are g1 of Cara and g3 of Dov. The
    // vectors are compared in order, so the listing order matters too.
    struct Case {
        int64_t owner;
        bool completed;
        std::vector<int64_t> expected;
    } cases[] = {{a, false, {g1}}, {a, true, {g2}}, {b, false, {g3}}, {0, false, {g1, g3}}, {0, true, {g2}}};
    for (const Case &c : cases)
        EXPECT_EQ(ids(db->list_games(c.owner, c.completed)), c.expected) << c.owner << " " << c.completed;
    auto found = db->find_game(g2);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->owner_name, "Cara");
    EXPECT_EQ(found->role, "Scout");
    EXPECT_EQ(found->state, "died");
    EXPECT_TRUE(db->delete_game(g1));
    EXPECT_FALSE(db->find_game(g1));
}

TEST_P(StorageTest, ALeaseHasOneHolderUntilReleasedOrExpired) {
    int64_t game = db->create_game(account("Esk"));
    auto other = second();
    ASSERT_TRUE(other);
    // The time is an argument, so expiry is tested without sleeping. Taken at 1000 for 30, the
    // lease runs to 1030 and the rival's try at 1010 fails.
    EXPECT_TRUE(db->acquire_lease(game, "server-a", 1000, 30));
    EXPECT_FALSE(other->acquire_lease(game, "server-b", 1010, 30));
    EXPECT_EQ(other->lease_holder(game, 1010), "server-a");
    // A renewal counts from the moment given, 1020 + 30 = 1050, not from the old end, which would
    // give 1060 and make the takeover at 1051 fail.
    EXPECT_TRUE(db->renew_lease(game, "server-a", 1020, 30));
    EXPECT_FALSE(other->acquire_lease(game, "server-b", 1045, 30)); // renewed until 1050
    EXPECT_FALSE(other->renew_lease(game, "server-b", 1045, 30));
    EXPECT_TRUE(other->acquire_lease(game, "server-b", 1051, 30)); // expired: taken over
    EXPECT_FALSE(db->renew_lease(game, "server-a", 1052, 30));
    db->release_lease(game, "server-a"); // not the holder: changes nothing
    EXPECT_EQ(db->lease_holder(game, 1052), "server-b");
    other->release_lease(game, "server-b");
    EXPECT_EQ(db->lease_holder(game, 1052), "");
    // Without the release, server-b's lease would have run to 1051 + 30 = 1081 and blocked this.
    EXPECT_TRUE(db->acquire_lease(game, "server-a", 1053, 30));
    // a holder known to be gone hands over at once; a stale name hands over nothing
    EXPECT_FALSE(other->take_over_lease(game, "server-b", "server-c", 1054, 30));
    // server-a's lease still runs to 1083, so a plain acquire would be refused; naming the current
    // holder is what permits the change.
    EXPECT_TRUE(other->take_over_lease(game, "server-a", "server-c", 1054, 30));
    EXPECT_EQ(db->lease_holder(game, 1054), "server-c");
}

TEST_P(StorageTest, AllOfAHoldersLeasesRenewInOneGo) {
    int64_t owner = account("Hedda");
    int64_t a = db->create_game(owner), b = db->create_game(owner), c = db->create_game(owner);
    ASSERT_TRUE(db->acquire_lease(a, "me", 100, 30) && db->acquire_lease(b, "me", 100, 30));
    ASSERT_TRUE(db->acquire_lease(c, "other", 100, 30));
    // The count covers a and b but not c, which "other" holds. Both now end at 150, so the try at
    // 140 fails although the first term ended at 130.
    EXPECT_EQ(db->renew_leases("me", 120, 30), 2);
    EXPECT_FALSE(db->acquire_lease(a, "other", 140, 30)) << "renewed until 150";
    EXPECT_EQ(db->renew_leases("me", 151, 30), 0) << "expired leases are not revived";
    EXPECT_TRUE(db->acquire_lease(b, "other", 151, 30));
}

// Two servers racing for one game: exactly one wins each round.
TEST_P(StorageTest, RacingHoldersNeverBothWin) {
    int64_t owner = account("Fen");
    auto other = second();
    ASSERT_TRUE(other);
    for (int round = 0; round < 20; round++) {
        int64_t game = db->create_game(owner);
        std::atomic<int> wins = 0;
        // Each thread has its own handle, so the race is settled in the database. Both use time
        // 5000, so neither can find the other's lease expired.
        std::thread a([&] { wins += db->acquire_lease(game, "a", 5000, 30); });
        std::thread b([&] { wins += other->acquire_lease(game, "b", 5000, 30); });
        a.join();
        b.join();
        EXPECT_EQ(wins, 1) << "round " << round;
    }
}

TEST_P(StorageTest, ReopenedDatabaseKeepsEverything) {
    int64_t id = account("Gil");
    int64_t game = db->create_game(id);
    // The first handle is closed before the next one opens, so what is read below comes from the
    // stored database.
    db.reset();
    auto again = second();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->find_account("gil")->id, id);
    EXPECT_TRUE(again->find_game(game));
    EXPECT_EQ(again->create_account("GIL", "h", ""), CreateAccount::name_taken);
}

// Runs each TEST_P once per row of `backends`. The row's name becomes the test name's suffix, so
// it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, testing::ValuesIn(backends),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(info.param.name);
                         });

TEST(SqliteStorage, RefusesAFileItCannotCreate) {
    testsupport::TempDir dir;
    std::string error;
    // The parent folder does not exist, so the file cannot be created; the error must mention the
    // path.
    EXPECT_FALSE(server::open_sqlite(dir / "missing" / "server.db", error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(PostgresStorage, RefusesADatabaseItCannotReach) {
    testsupport::TempDir dir;
    std::string error;
    // libpq takes a host that starts with a slash as a socket folder. This one does not exist, so
    // the test needs no running server.
    EXPECT_FALSE(server::open_postgres("host=" + (dir / "nosocket").string() + " connect_timeout=2", error));
    EXPECT_NE(error.find("database"), std::string::npos) << error;
}

} // namespace
