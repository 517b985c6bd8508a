// server.conf and --init's data folder: every setting read back, every bad line named.
#include "server/config.h"
#include "server/data_dir.h"
#include "server/storage.h"

#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <regex>
#include <sys/stat.h>

namespace {

using server::parse_config;

// With multiline set, ^ and $ match at line ends, so "# tls = on" becomes "tls = on". A prose
// comment stays a comment, because a single lower-case name must be followed directly by " = ".
std::string uncommented(const std::string &text) {
    return std::regex_replace(text, std::regex("^# ([a-z_]+ = .*)$", std::regex::multiline), "$1");
}

// The text is parsed twice, as written and with its commented settings switched on. A default
// quoted in such a line that differs from the built-in one therefore shows up in the second round.
TEST(Config, TheWrittenDefaultsReadBackAsTheDefaults) {
    std::string text = server::default_config_text();
    auto plain = parse_config(text, "server.conf");
    auto active = parse_config(uncommented(text), "server.conf");
    for (auto *r : {&plain, &active}) {
        ASSERT_TRUE(r->config) << r->error;
        EXPECT_EQ(r->config->tls, true);
        EXPECT_EQ(r->config->resume_grace_seconds, 40);
        EXPECT_EQ(r->config->login_failures, 10);
        EXPECT_TRUE(r->config->listen.empty());
        EXPECT_TRUE(r->config->database.empty());
    }
}

TEST(Config, GoodLinesSetTheirField) {
    // One input exercises several rules: a list split at the comma with its blank dropped, quotes
    // removed around a value that itself holds a space and "=", and blanks around a line ignored.
    // 19456 is the lower bound itself and must be accepted.
    auto r = parse_config("listen = 127.0.0.1:0, [::1]:7000\n"
                          "tls = off\n"
                          "database = \"host=/run/pg dbname=velmoor\"\n"
                          "  resume_grace = 5  \n"
                          "# a comment\n\n"
                          "password_memory_kib = 19456\n",
                          "server.conf");
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->listen, (std::vector<std::string>{"127.0.0.1:0", "[::1]:7000"}));
    EXPECT_FALSE(r.config->tls);
    EXPECT_EQ(r.config->database, "host=/run/pg dbname=velmoor");
    EXPECT_EQ(r.config->resume_grace_seconds, 5);
    EXPECT_EQ(r.config->password_memory_kib, 19456);
}

TEST(Config, BadLinesAreNamedWithTheirLine) {
    struct Case {
        const char *text, *error;
    } cases[] = {
        {"listen = nowhere", "server.conf:1: \"nowhere\" is not an address"},
        {"\nlisten = 1.2.3.4:65536", "server.conf:2: \"1.2.3.4:65536\" is not an address"},
        {"listen = ::1:80", "\"::1:80\" is not an address"},
        {"tls = maybe", "server.conf:1: tls must be on or off"},
        {"resume_grace = soon", "\"soon\" is not a whole number"},
        {"resume_grace = 99999", "resume_grace must lie between 0 and 3600"},
        {"password_memory_kib = 1024", "password_memory_kib must lie between 19456"},
        {"password_passes = 1", "password_passes must lie between 2"},
        {"colour = blue", "unknown setting \"colour\""},
        {"just words", "expected \"name = value\""},
        {"database = \"open", "badly quoted value"},
        {"tls_key = ", "tls_key must name a file"},
    };
    for (const Case &c : cases) {
        auto r = parse_config(c.text, "server.conf");
        EXPECT_FALSE(r.config) << c.text;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.text << " -> " << r.error;
    }
}

TEST(Config, AddressesWithPorts) {
    struct Case {
        const char *address;
        bool ok;
        const char *host;
        uint16_t port;
    } cases[] = {
        {"127.0.0.1:0", true, "127.0.0.1", 0},
        {"[::1]:7460", true, "::1", 7460},
        {"[::]:1", true, "::", 1},
        {"example.org:65535", true, "example.org", 65535},
        {"127.0.0.1", false, "", 0},
        {"[::1]", false, "", 0},
        {"[127.0.0.1]:80", false, "", 0},
        {":80", false, "", 0},
        {"host:-1", false, "", 0},
        {"host:080000", false, "", 0},
        {"host:", false, "", 0},
        {"[::1:80", false, "", 0},
    };
    for (const Case &c : cases) {
        std::string host;
        // No row expects port 99, so a successful split that leaves the port unset is noticed.
        // After a refusal the outputs are not looked at.
        uint16_t port = 99;
        EXPECT_EQ(server::split_address(c.address, host, port), c.ok) << c.address;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.address;
            EXPECT_EQ(port, c.port) << c.address;
        }
    }
}

// The mask keeps the permission bits and drops the file type. The struct starts zeroed, so a
// missing path gives 0, which matches neither 0700 nor 0600.
mode_t mode_of(const std::filesystem::path &p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(DataDir, InitMakesAPrivateFolderWithDatabaseIdentityAndSettings) {
    testsupport::TempDir tmp;
    auto dir = tmp / "srv";
    // An empty string means success; otherwise the returned text is the error.
    ASSERT_EQ(server::init_data_dir(dir), "");
    server::DataDir d{dir};
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / "tls" / "server.key"), 0600u);
    EXPECT_EQ(server::check_data_dir(dir), "");
    auto loaded = server::load_config(d.config());
    EXPECT_TRUE(loaded.config) << loaded.error;
    std::string error;
    auto db = server::open_sqlite(d.database(), error);
    ASSERT_TRUE(db) << error;
    // Creating an account shows that the new database already has its tables and accepts writes.
    EXPECT_EQ(db->create_account("first", "h", ""), server::CreateAccount::created);

    // the certificate is signed by the key beside it
    FILE *cf = fopen((dir / "tls" / "server.crt").c_str(), "r");
    FILE *kf = fopen((dir / "tls" / "server.key").c_str(), "r");
    ASSERT_TRUE(cf && kf);
    X509 *cert = PEM_read_X509(cf, nullptr, nullptr, nullptr);
    EVP_PKEY *key = PEM_read_PrivateKey(kf, nullptr, nullptr, nullptr);
    // Both files are closed before the next assertion, which leaves the function if a read failed.
    fclose(cf);
    fclose(kf);
    ASSERT_TRUE(cert && key);
    // OpenSSL returns 1 for a good signature, 0 for a bad one and a negative number on errors, so
    // the result is compared with 1 and not just tested for truth.
    EXPECT_EQ(X509_verify(cert, key), 1);
    EXPECT_EQ(X509_check_ip_asc(cert, "127.0.0.1", 0), 1);
    X509_free(cert);
    EVP_PKEY_free(key);
}

// The folder here exists and holds a foreign file. Init must refuse it and leave the file as it
// was, and the check must tell such a folder from one that does not exist.
TEST(DataDir, InitRefusesAFolderInUseAndServingRefusesAFolderNotMade) {
    testsupport::TempDir tmp;
    testsupport::write_file(tmp / "note", "mine");
    EXPECT_NE(server::init_data_dir(tmp.path()).find("already exists"), std::string::npos);
    EXPECT_EQ(testsupport::read_file(tmp / "note"), "mine");
    EXPECT_NE(server::check_data_dir(tmp.path()).find("not a data folder"), std::string::npos);
    EXPECT_NE(server::check_data_dir(tmp / "none").find("no such folder"), std::string::npos);
}

} // namespace
