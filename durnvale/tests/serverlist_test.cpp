// The server list file without a screen or a keyring: base64, the lines as they are read and
// written, the menu captions, and the first-certificate file.
#include "dvcurses/serverlist.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "dvcurses/base64.h"
#include "dvcurses/knownservers.h"
#include "testsupport/process.h"
#include "userfolder.h"

namespace {

TEST(Base64, StandardVectorsAndEveryByte) {
    // Lengths of one to six bytes cover both kinds of padding and none. The last case has bits
    // that give the value 63 three times, so it checks the slash of the standard alphabet.
    const struct {
        const char *plain, *encoded;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"},
                 {"\xff\xfe?", "//4/"}};
    for (const auto &c : cases) {
        EXPECT_EQ(base64_encode(c.plain), c.encoded) << c.plain;
        std::string back;
        ASSERT_TRUE(base64_decode(c.encoded, back)) << c.encoded;
        EXPECT_EQ(back, c.plain);
    }
    // All byte values include zero, so neither direction may treat the data as a C string. 256
    // leaves a remainder of 1 when divided by 3, so the text also ends in two padding signs.
    std::string all;
    for (int b = 0; b < 256; b++)
        all += static_cast<char>(b);
    std::string back;
    ASSERT_TRUE(base64_decode(base64_encode(all), back));
    EXPECT_EQ(back, all);
}

TEST(Base64, RefusesWhatIsNotBase64) {
    // These cover a length that is not a multiple of four, a single digit whose 6 bits cannot make
    // a byte, a foreign character, padding at the front, data after padding, and a blank, which is
    // not skipped.
    for (const char *bad : {"Zg=", "Zg===", "Z===", "Zm9v!A==", "=Zg=", "Zg==Zg==", "Zm 9v"}) {
        // The output is filled beforehand to show that a refused text leaves it untouched, without
        // a half-decoded result.
        std::string out = "kept";
        EXPECT_FALSE(base64_decode(bad, out)) << bad;
        EXPECT_EQ(out, "kept") << bad;
    }
}

TEST(ServerList, ReadsTheLinesItCanAndDropsTheRest) {
    // A line holds host, port, user and an optional fourth field, split at tabs or runs of blanks
    // and ended by a line feed with or without a carriage return. A bad line costs only itself:
    // the good last line is still read after eight dropped ones.
    const std::string text = "example.org\t0\t" + base64_encode("alice") + "\t\n" + // port 0
                             "\r\n\n" +                                             // blank lines
                             "::1\t4000\t" + base64_encode("bob") + "\t\r\n" +      // IPv6 with a port
                             "old.example\t7\t" + base64_encode("carol") + "\t" + base64_encode("s3cret") +
                             "\n" +                                              // an old password
                             "host  12  " + base64_encode("dave") + "\n" +       // blanks, no 4th field
                             "nouser\t5\n" +                                     // too few fields
                             "badport\tx5\t" + base64_encode("eve") + "\n" +     // port not a number
                             "bigport\t65536\t" + base64_encode("eve") + "\n" +  // port out of range
                             "badname\t5\tnot*base64\n" +                        // user not base64
                             "badpass\t5\t" + base64_encode("eve") + "\t%%%\n" + // password not base64
                             "extra\t5\t" + base64_encode("eve") + "\t\tmore\tfields\n" +
                             std::string(300, 'h') + "\t5\t" + base64_encode("eve") + "\n" + // host too long
                             "last\t9\t" + base64_encode("frank"); // no line feed at the end
    std::vector<server_line> lines = parse_server_list(text);
    ASSERT_EQ(lines.size(), 5u);
    const struct {
        const char *host, *user, *old_password;
        int port;
    } want[] = {{"example.org", "alice", "", 0},
                {"::1", "bob", "", 4000},
                {"old.example", "carol", "s3cret", 7},
                {"host", "dave", "", 12},
                {"last", "frank", "", 9}};
    // The good lines keep the order they have in the file, so they can be compared by index.
    for (std::size_t i = 0; i < lines.size(); i++) {
        EXPECT_EQ(lines[i].server.hostname, want[i].host);
        EXPECT_EQ(lines[i].server.username, want[i].user);
        EXPECT_EQ(lines[i].server.port, want[i].port);
        EXPECT_EQ(lines[i].old_password, want[i].old_password);
        EXPECT_EQ(lines[i].server.password, "") << "a password is never taken from the file as it stands";
    }
}

TEST(ServerList, WritesNamesOfEveryLengthBackUnchangedAndNoPassword) {
    std::vector<server_info> servers;
    // Names of one to four bytes give each kind of padding. The last one contains blanks and a
    // tab, the very characters that separate fields, and survives because it is encoded.
    for (const char *user : {"a", "ab", "abc", "abcd", "name with spaces\t"})
        servers.push_back({"host.example", user, "secret", 1234});
    std::string text = format_server_list(servers);
    EXPECT_EQ(text.find("secret"), std::string::npos);
    // YQ== is "a" in base64. The tab and line feed right after it show that the password field is
    // written but empty.
    EXPECT_NE(text.find("host.example\t1234\tYQ==\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("host.example\t1234\tYWI=\t\n"), std::string::npos) << text;
    std::vector<server_line> back = parse_server_list(text);
    ASSERT_EQ(back.size(), servers.size());
    for (std::size_t i = 0; i < back.size(); i++)
        EXPECT_EQ(back[i].server.username, servers[i].username);
}

TEST(ServerList, LeavesOutWhatALineCannotHold) {
    // A blank in the host would split it into two fields, an empty host or user would leave a
    // field missing, and a user one byte over the limit is dropped whole, not cut. Only the last
    // entry, exactly at the limit, is written.
    std::vector<server_info> servers = {{"two words", "u", "", 0},
                                        {"", "u", "", 0},
                                        {"h", "", "", 0},
                                        {"h", std::string(SERVER_USERNAME_MAX + 1, 'u'), "", 0},
                                        {"h", std::string(SERVER_USERNAME_MAX, 'u'), "", 0}};
    std::vector<server_line> back = parse_server_list(format_server_list(servers));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].server.username.size(), SERVER_USERNAME_MAX);
}

TEST(ServerList, CaptionsShowThePortOnlyWhenThereIsOne) {
    // Port 0 means that none was given. An IPv6 address gets brackets only when a port follows,
    // since its own colons would otherwise run into the one before the port.
    const struct {
        server_info server;
        const char *caption;
    } cases[] = {{{"example.org", "alice", "", 0}, "alice on example.org"},
                 {{"example.org", "alice", "", 53421}, "alice on example.org:53421"},
                 {{"::1", "bob", "", 4000}, "bob on [::1]:4000"},
                 {{"fe80::1", "bob", "", 0}, "bob on fe80::1"}};
    for (const auto &c : cases)
        EXPECT_EQ(server_caption(c.server), c.caption);
}

struct ServerFile : testing::Test {
    // As a member, the scratch folder is ready before SetUp runs and lasts until the test is over,
    // so each test starts with a folder of its own.
    ScratchUserFolder user;
    std::filesystem::path file() const { return user / "servers.conf"; }
    void SetUp() override {
        // no keyring for these: what happens without one
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // With the address unset, a D-Bus client may still look for the session bus socket in the
        // runtime folder, so that is pointed at the scratch folder, which has none.
        setenv("XDG_RUNTIME_DIR", user.path().c_str(), 1);
    }
};

TEST_F(ServerFile, WrittenPrivateAndReadBack) {
    // The first entry has a password although no keyring can take it; it must then be lost rather
    // than written to the file.
    write_server_list({{"example.org", "alice", "pw", 0}, {"::1", "bob", "", 4000}});
    struct stat st;
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<server_info> back = read_server_list();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].hostname, "::1");
    EXPECT_EQ(back[1].port, 4000);
    EXPECT_EQ(testsupport::read_file(file()).find("pw"), std::string::npos);
}

TEST_F(ServerFile, AnOldPasswordStaysInTheFileWhenNoKeyringTakesIt) {
    const std::string old = "example.org\t0\t" + base64_encode("alice") + "\t" + base64_encode("pw") + "\n";
    testsupport::write_file(file(), old);
    std::vector<server_info> servers = read_server_list();
    // The password comes from the fourth field of the old line. Since no keyring accepted it,
    // reading must not rewrite the file without it, or the only copy would be gone.
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].password, "pw") << "usable for this run";
    EXPECT_EQ(testsupport::read_file(file()), old) << "not thrown away for want of a keyring";
}

TEST_F(ServerFile, NoFileIsAnEmptyList) {
    // On a first start there is no file yet, which counts as having no servers and not as an
    // error.
    EXPECT_TRUE(read_server_list().empty());
}

TEST(KnownServers, FindsTheFingerprintOfThatHostAndPortOnly) {
    // Host and port together form the key: example.org has one fingerprint for port 0 and another
    // for 4000, and ::1 without its port finds nothing. The damaged line neither stops the search
    // of the lines after it nor matches as a host.
    std::string text = known_server_line("example.org", 0, "aa11") + known_server_line("::1", 4000, "bb22") +
                       "damaged line\n" + known_server_line("example.org", 4000, "cc33");
    const struct {
        const char *host;
        int port;
        const char *fingerprint;
    } cases[] = {{"example.org", 0, "aa11"},
                 {"::1", 4000, "bb22"},
                 {"example.org", 4000, "cc33"},
                 {"::1", 0, ""},
                 {"damaged", 0, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(find_fingerprint(text, c.host, c.port), c.fingerprint) << c.host << " " << c.port;
}

TEST(KnownServers, RemembersPrivately) {
    ScratchUserFolder user;
    // An empty string means that the server is not known yet, also when the file does not exist.
    EXPECT_EQ(known_fingerprint("example.org", 0), "");
    ASSERT_TRUE(remember_fingerprint("example.org", 0, "aa11"));
    // The second entry must be added to the file without losing the first, so both are looked up
    // afterwards.
    ASSERT_TRUE(remember_fingerprint("::1", 7, "bb22"));
    EXPECT_EQ(known_fingerprint("example.org", 0), "aa11");
    EXPECT_EQ(known_fingerprint("::1", 7), "bb22");
    struct stat st;
    ASSERT_EQ(stat((user / "known_servers").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
