// Saved passwords in a real keyring: a session bus and a keyring daemon of their own, with an
// unlocked login keyring in a scratch folder, started here and stopped by process group.
#include "dvcurses/keyring.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dvcurses/base64.h"
#include "dvcurses/serverlist.h"
#include "keyringsession.h"
#include "testsupport/process.h"
#include "userfolder.h"

namespace {

namespace fs = std::filesystem;

// Whether any file under the folder holds the text.
bool some_file_holds(const fs::path &folder, const std::string &text) {
    // Compares the plain bytes of each file, so a text stored in an encoded form is not found;
    // callers search for the encoded form separately.
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && testsupport::read_file(entry.path()).find(text) != std::string::npos)
            return true;
    return false;
}

// One bus and one daemon serve all tests of the suite, while the user folder is new for each test.
// Passwords therefore stay in the keyring from one test to the next, and a test should use names
// of its own or forget what it stored.
struct RealKeyring : testing::Test {
    static inline KeyringSession *session = nullptr;
    ScratchUserFolder user;

    static void SetUpTestSuite() { session = new KeyringSession; }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(session->address().empty()) << "no session bus came up";
        setenv("DBUS_SESSION_BUS_ADDRESS", session->address().c_str(), 1);
        // The daemon takes a moment to claim its name on the bus.
        bool ready = false;
        // Storing a probe shows that the bus, the daemon and the unlocked keyring all work. At
        // most 100 tries with pauses of 100 ms add up to about ten seconds of waiting, plus the
        // time of the calls themselves.
        for (int i = 0; i < 100 && !ready; i++) {
            ready = keyring_store("probe", 1, "probe", "probe");
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(ready) << keyring_error() << "\n" << session->log();
        // The probe has served its purpose and must not stay among the passwords the tests look
        // at.
        keyring_forget("probe", 1, "probe");
    }
    // Later tests set up their own surroundings and must not reach this bus by way of the
    // environment.
    void TearDown() override { unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
};

TEST_F(RealKeyring, KeepsEachPasswordUnderHostPortAndUser) {
    // The three entries differ from one another in port, user or both, so a key that left out
    // either part would overwrite one password with another.
    ASSERT_TRUE(keyring_store("example.org", 0, "alice", "first secret"));
    ASSERT_TRUE(keyring_store("example.org", 4000, "alice", "second secret"));
    ASSERT_TRUE(keyring_store("example.org", 0, "bob", "third secret"));
    const struct {
        const char *host;
        int port;
        const char *user, *password;
    } cases[] = {{"example.org", 0, "alice", "first secret"},
                 {"example.org", 4000, "alice", "second secret"},
                 {"example.org", 0, "bob", "third secret"}};
    for (const auto &c : cases) {
        std::string found;
        EXPECT_TRUE(keyring_lookup(c.host, c.port, c.user, found));
        EXPECT_EQ(found, c.password);
    }
    // Filled beforehand to show that a lookup without a result empties the string, so a caller
    // cannot take an older password for the answer.
    std::string found = "stale";
    EXPECT_FALSE(keyring_lookup("other.org", 0, "alice", found));
    EXPECT_EQ(found, "");
    keyring_forget("example.org", 0, "alice");
    EXPECT_FALSE(keyring_lookup("example.org", 0, "alice", found));
    EXPECT_TRUE(keyring_lookup("example.org", 4000, "alice", found)) << "only that one went";
}

TEST_F(RealKeyring, AnOldPasswordMovesIntoTheKeyringAndOutOfTheFile) {
    const std::string password = "old-file-password";
    // The fields are host, port, user and password, parted by tabs, the last two in base64.
    testsupport::write_file(user / "servers.conf", "example.org\t0\t" + base64_encode("carol") + "\t" +
                                                       base64_encode(password) + "\n");
    // Reading the list is what moves the password. The caller still gets it in the returned
    // record, while the keyring now holds it and the file is rewritten with an empty last field;
    // the tab before that field stays.
    std::vector<server_info> servers = read_server_list();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].password, password);
    std::string found;
    EXPECT_TRUE(keyring_lookup("example.org", 0, "carol", found));
    EXPECT_EQ(found, password);
    EXPECT_EQ(testsupport::read_file(user / "servers.conf"),
              "example.org\t0\t" + base64_encode("carol") + "\t\n");
    // Searches the whole folder and not just servers.conf, so a backup or temporary copy would be
    // found too, first as plain text and then in base64.
    EXPECT_FALSE(some_file_holds(user.path(), password));
    EXPECT_FALSE(some_file_holds(user.path(), base64_encode(password)));
    EXPECT_FALSE(some_file_holds(session->path(), password)) << "the keyring's own file is encrypted";
}

TEST(NoKeyring, ALockedKeyringSavesNothingAndSaysWhyAtOnce) {
    // This session has its own bus and a daemon that was given no password to unlock with,
    // separate from the one the suite above shares.
    KeyringSession locked(false);
    ASSERT_FALSE(locked.address().empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", locked.address().c_str(), 1);
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(keyring_store("example.org", 0, "alice", "pw"));
    EXPECT_FALSE(keyring_error().empty());
    std::string found;
    EXPECT_FALSE(keyring_lookup("example.org", 0, "alice", found));
    // The limit covers the store and the lookup together. A call that waited for somebody to
    // answer a password prompt would run past it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "no prompt waited for";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(NoKeyring, WithoutASessionBusNothingIsSavedOrStarted) {
    testsupport::TempDir run;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // D-Bus clients may also look for a socket in the runtime folder when no address is set. An
    // empty folder keeps the test away from the bus of the person running it.
    setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
    EXPECT_FALSE(keyring_reachable());
    EXPECT_FALSE(keyring_store("example.org", 0, "alice", "pw"));
    std::string found;
    EXPECT_FALSE(keyring_lookup("example.org", 0, "alice", found));
    EXPECT_FALSE(keyring_error().empty());
}

} // namespace
