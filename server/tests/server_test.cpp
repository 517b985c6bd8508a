// The server as a program: its command line, and a real server on loopback refusing or cutting
// every connection that breaks the rules while it goes on serving the others.
#include "server_process.h"
#include "wire_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

namespace {

using servertest::json;
using servertest::ServerProcess;
using servertest::WireClient;
using testsupport::run;

std::string server_program() {
    return testsupport::build_program("durnvale-server").string();
}

// Each case pairs a command line with a piece of the reason expected on the error stream. tmp
// itself exists but was never set up with --init, hence "not a data folder", while tmp / "none" is
// not there at all. "::1:80" lacks the brackets an IPv6 address needs before a port.
TEST(ServerCommandLine, BadArgumentsAndFoldersEndWithStatusOneAndAReason) {
    testsupport::TempDir tmp;
    testsupport::write_file(tmp / "file", "x");
    struct Case {
        std::vector<std::string> args;
        const char *error;
    } cases[] = {
        {{}, "a data folder is needed"},
        {{"--init"}, "--init takes one folder"},
        {{(tmp / "a").string(), (tmp / "b").string()}, "one data folder at a time"},
        {{(tmp / "a").string(), "--listen"}, "--listen needs ADDRESS:PORT"},
        {{(tmp / "a").string(), "--listen", "::1:80"}, "is not an address"},
        {{(tmp / "a").string(), "--colour"}, "unknown option --colour"},
        {{(tmp / "none").string()}, "no such folder"},
        {{tmp.path().string()}, "not a data folder"},
        {{"--init", (tmp / "file").string()}, "already exists"},
    };
    for (const Case &c : cases) {
        // The arguments go to the program directly, without a shell, so the empty first case
        // really runs it with no argument.
        std::vector<std::string> argv = {server_program()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = run(argv);
        EXPECT_EQ(r.status, 1) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    auto help = run({server_program(), "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--listen ADDRESS:PORT"), std::string::npos);
    EXPECT_EQ(run({server_program(), "--version"}).status, 0);
}

TEST(ServerCommandLine, ABadSettingIsNamedWithItsLine) {
    testsupport::TempDir tmp;
    servertest::make_data_dir(tmp / "srv", {{"resume_grace", "40"}, {"tls", "perhaps"}});
    auto r = run({server_program(), (tmp / "srv").string(), "--listen", "127.0.0.1:0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("server.conf:2: tls must be on or off"), std::string::npos) << r.err;
}

// One server for the tests below that only connect: TLS, a login to lean on, tight limits.
class ServerRunning : public testing::Test {
  protected:
    // googletest makes a new fixture object for each test, so every test has its own folder,
    // server and accounts, and failed logins counted in one test cannot reach the next.
    void SetUp() override { start(servertest::quick_settings()); }
    // Derived fixtures call this with their own settings. A failed ASSERT returns only from this
    // function, but googletest then skips the test body, so tests may use server without a check.
    void start(std::map<std::string, std::string> settings) {
        servertest::make_data_dir(tmp / "srv", settings);
        server = std::make_unique<ServerProcess>(tmp / "srv");
        ASSERT_TRUE(server->running()) << server->output();
    }
    std::filesystem::path ca() const { return tmp / "srv" / "tls" / "server.crt"; }
    // Every call opens another connection. It counts towards the limit per address for as long as
    // the returned pointer lives.
    std::unique_ptr<WireClient> client() { return std::make_unique<WireClient>(server->port(), ca()); }
    // A further connection still gets a full service: the proof nothing else was harmed.
    void expect_served(const std::string &user = "Bystander") {
        auto c = client();
        ASSERT_TRUE(c->connected());
        auto r = c->open(user, "bystander-pw", true);
        // The last argument asks to register the name. If that brings an error, the login goes
        // over a new connection, so a test may call this repeatedly with one name.
        if (r && r->value("t", "") == "error") // registered before: log in instead
            r = client()->open(user, "bystander-pw");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->value("auth", 0), 3) << r->dump();
    }
    // Members are destroyed in reverse order, so the server process ends before its folder's
    // object goes. Keep tmp declared first.
    testsupport::TempDir tmp;
    std::unique_ptr<ServerProcess> server;
};

// The server was asked for port 0 and chose a free one. The constructor took port() out of this
// same line, so the check is on the address and the exact wording before it.
TEST_F(ServerRunning, PrintsTheAddressItListensOnAndSpeaksTlsWithItsOwnCertificate) {
    EXPECT_NE(server->line().find("listening on 127.0.0.1:" + std::to_string(server->port())),
              std::string::npos)
        << server->line();
    EXPECT_NE(server->line().find("(TLS)"), std::string::npos);
    auto c = client();
    ASSERT_TRUE(c->connected());
    ASSERT_TRUE(c->send({{"t", "hello"}, {"protocol", 1}, {"client", "test"}}));
    auto hello = c->receive();
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->value("t", ""), "hello");
    EXPECT_EQ((*hello)["encrypted"], true);
    EXPECT_EQ((*hello)["server"]["major"], 0);
    // a client without the certificate does not get through
    WireClient stranger(server->port(), tmp / "srv" / "server.conf");
    // server.conf stands where a certificate is expected and holds none, so the client has nothing
    // to verify the server against.
    EXPECT_FALSE(stranger.connected());
}

TEST_F(ServerRunning, RegisterLogInWrongPasswordAndUnknownUser) {
    auto reg = client()->open("Aldric", "correct horse", true);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->value("auth", 0), 3) << reg->dump();
    // In the replies below, auth is 3 for an accepted login, 2 for a wrong password and 1 for an
    // unknown name. A refused registration has no auth value but an error message, which is
    // matched by a part of its text.
    struct Case {
        const char *user, *password;
        bool register_account;
        int auth; // 0: an error message instead
        const char *error;
    } cases[] = {
        {"Aldric", "correct horse", false, 3, ""},
        {"aldric", "correct horse", false, 3, ""}, // names ignore case
        {"Aldric", "wrong horse", false, 2, ""},
        {"Nobody", "correct horse", false, 1, ""},
        {"ALDRIC", "another", true, 0, "is taken"},
        {"9lives", "pw", true, 0, "starts with a letter"},
        {"Bryn", "", true, 0, "password is empty"},
    };
    // Each case opens its own connection, so no outcome depends on the state an earlier one left.
    // Aldric was registered above, which is why "ALDRIC" is taken.
    for (const Case &c : cases) {
        auto r = client()->open(c.user, c.password, c.register_account);
        ASSERT_TRUE(r) << c.user;
        if (c.auth) {
            EXPECT_EQ(r->value("t", ""), "reply") << r->dump();
            EXPECT_EQ(r->value("auth", 0), c.auth) << c.user << " " << c.password;
        } else {
            EXPECT_EQ(r->value("t", ""), "error");
            EXPECT_NE(r->value("message", "").find(c.error), std::string::npos) << r->dump();
        }
    }
    // the password never travels back nor lands in the server's output
    EXPECT_EQ(server->output().find("correct horse"), std::string::npos);
    // The database file is searched as raw bytes, so the password would be found in whatever table
    // or column it stood.
    EXPECT_EQ(testsupport::read_file(tmp / "srv" / "server.db").find("correct horse"), std::string::npos);
}

// The ten wrong passwords are each still answered with auth 2. The eleventh attempt is turned away
// with an error before its correct password can count. The limit is the server's own, as
// quick_settings does not set login_failures.
TEST_F(ServerRunning, TenFailuresRefuseTheAccountEvenWithTheRightPassword) {
    ASSERT_EQ(client()->open("Cara", "right", true)->value("auth", 0), 3);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(client()->open("Cara", "wrong")->value("auth", 0), 2) << i;
    auto refused = client()->open("Cara", "right");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->value("t", ""), "error");
    EXPECT_NE(refused->value("message", "").find("Too many failed logins; try again in 15 minutes."),
              std::string::npos)
        << refused->dump();
}

// All clients here connect from the same loopback address. Ragna has no failed login of her own,
// so her refusal can only come from the ten failures counted against the address.
TEST_F(ServerRunning, TenFailuresFromOneAddressRefuseItsLogins) {
    ASSERT_EQ(client()->open("Ragna", "right", true)->value("auth", 0), 3);
    for (int i = 0; i < 10; i++) // guessing names: no account to count them on, but the address
        EXPECT_EQ(client()->open("Guess" + std::to_string(i), "pw")->value("auth", 0), 1) << i;
    auto refused = client()->open("Ragna", "right");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->value("t", ""), "error") << refused->dump();
    auto tested = client()->open("", ""); // a connection test still finds the server there
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->value("auth", 0), 1) << tested->dump();
}

// An empty name with an empty password is a connection test and is answered like an unknown user,
// with auth 1. Were the twelve tests counted as failures, the login after them would be refused,
// as it is after ten guessed names.
TEST_F(ServerRunning, ConnectionTestsAreNoFailedLogins) {
    ASSERT_EQ(client()->open("Tamsin", "right", true)->value("auth", 0), 3);
    for (int i = 0; i < 12; i++) // more than the failures that refuse an address
        EXPECT_EQ(client()->open("", "")->value("auth", 0), 1) << i;
    auto r = client()->open("Tamsin", "right");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value("auth", 0), 3) << r->dump();
}

// A frame is a four-byte length, highest byte first, followed by that many bytes of JSON. Each
// case breaks one rule of the framing or of the message in it, on a connection of its own.
TEST_F(ServerRunning, BrokenFramesAreRefusedAndTheServerServesTheOthers) {
    auto c0 = client();
    ASSERT_TRUE(c0->open("Dov", "pw", true));
    // The byte strings give their size explicitly, because a std::string made from a plain literal
    // would end at the first zero byte. "\0\0\0\x05hello" is 4 + 5 = 9 bytes. The oversized length
    // 0x00100001 is 1048577, one more than 1 MiB, and no body follows it.
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"not JSON", std::string("\0\0\0\x05hello", 9)},
        {"no kind", std::string("\0\0\0\x02{}", 6)},
        {"an array", std::string("\0\0\0\x02[]", 6)},
        {"a zero length", std::string("\0\0\0\0", 4)},
        {"an oversized length", std::string("\x00\x10\x00\x01", 4)},
        {"nesting too deep",
         [] {
             // The document is 17 characters up to the value of x, 80 brackets and a closing
             // brace, 98 in all, so the header is 0, 0, 0, 98. The frame is well formed and only
             // its depth, 40 arrays inside an object, is at fault.
             std::string doc = "{\"t\":\"hello\",\"x\":" + std::string(40, '[') + std::string(40, ']') + "}";
             std::string header = {0, 0, static_cast<char>(doc.size() >> 8), static_cast<char>(doc.size())};
             return header + doc;
         }()},
        {"a request before hello", *dvproto::encode_frame({{"t", "list_games"}, {"id", 1}})},
    };
    for (const Case &c : cases) {
        auto bad = client();
        ASSERT_TRUE(bad->send_raw(c.bytes)) << c.what;
        // An answer is optional, since the server may close without one. If one comes it must be
        // an error, and the connection must end in either case.
        auto answer = bad->receive(5);
        if (answer) {
            EXPECT_EQ(answer->value("t", ""), "error") << c.what;
        }
        EXPECT_TRUE(bad->closed_within(5)) << c.what;
    }
    expect_served();
}

// What the fuzzer once found, sent to a real server as a client's stream (its first byte only
// chose the harness's mode): the server answers what it can and goes on serving.
TEST_F(ServerRunning, FuzzFindingsLeaveTheServerServing) {
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(SERVER_FUZZ_REGRESSIONS)) {
        std::string bytes = testsupport::read_file(entry.path());
        if (bytes.empty() || (bytes[0] & 0x80))
            continue; // a settings file: the config tests read those
        auto c = client();
        ASSERT_TRUE(c->send_raw(bytes.substr(1))) << entry.path().filename();
        // Reads until nothing more comes, so the server has had time to work through the whole
        // stream before it is asked to serve someone else.
        while (c->receive(2)) {
        }
        files++;
        // The number makes a new name for each file, so every round goes through a full
        // registration.
        expect_served("Finder" + std::to_string(files));
    }
    // An empty folder would let the loop pass without testing anything.
    EXPECT_GT(files, 0);
}

// The same kind of mistake has two outcomes. Before login, a request that needs one is refused and
// the connection closed. After login, unknown kinds, stray answers and bad fields leave it open,
// which the shared connection c shows by carrying every later request.
TEST_F(ServerRunning, OutOfOrderAndUnknownMessages) {
    auto early = client();
    early->send({{"t", "hello"}, {"protocol", 1}});
    early->receive();
    early->send({{"t", "list_games"}, {"id", 1}, {"completed", 0}, {"show_all", 0}});
    auto refused = early->receive();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->value("message", ""), "Log in first.");
    EXPECT_TRUE(early->closed_within(5));

    auto c = client();
    ASSERT_EQ(c->open("Esk", "pw", true)->value("auth", 0), 3);
    auto unknown = c->request({{"t", "teleport"}});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->value("message", ""), "Unknown message kind.");
    c->send({{"t", "answer"}, {"id", 999}, {"key", 65}}); // answers no question: ignored
    auto listed = c->request({{"t", "list_games"}, {"completed", 0}, {"show_all", 0}});
    ASSERT_TRUE(listed) << "an unknown message and a stray answer leave the connection open";
    EXPECT_EQ(listed->value("t", ""), "reply");
    // fields missing or of the wrong type: an error each, and the connection stays
    for (json request : {json{{"t", "list_games"}, {"completed", "yes"}, {"show_all", 0}},
                         json{{"t", "set_option"}, {"name", "hp_warning"}}, json{{"t", "create_game"}},
                         json{{"t", "create_game"}, {"options", 7}},
                         json{{"t", "play_game"}, {"game", "one"}}, json{{"t", "get_topten"}, {"top", 1}}}) {
        auto r = c->request(request);
        ASSERT_TRUE(r) << request.dump();
        EXPECT_EQ(r->value("t", ""), "error") << request.dump();
    }
    // A last ping shows the connection outlived all six bad requests.
    EXPECT_EQ(c->request({{"t", "ping"}})->value("t", ""), "reply");
}

// quick_settings gives the handshake 3 s and the login 10 s. The bound of 8 s lies between them,
// so a connection cut only by the login timeout would fail here.
TEST_F(ServerRunning, AHandshakeThatNeverFinishesIsCut) {
    WireClient silent(server->port(), ""); // plain TCP to a TLS server: no handshake comes
    ASSERT_TRUE(silent.connected());
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(silent.closed_within(10));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    expect_served();
}

// quick_settings allows 1000 messages a second and one flood holds 3000 pings, so the first round
// is already over the limit. Up to 20 rounds follow, 60000 pings in all.
TEST_F(ServerRunning, AClientThatSendsForeverIsCut) {
    auto c = client();
    ASSERT_EQ(c->open("Fen", "pw", true)->value("auth", 0), 3);
    std::string ping = *dvproto::encode_frame({{"t", "ping"}, {"id", 1}});
    std::string flood;
    for (int i = 0; i < 3000; i++)
        flood += ping;
    bool cut = false;
    // The cut shows in one of two ways: a send fails because the connection is gone, or the close
    // is seen within the 50 ms pause.
    for (int round = 0; round < 20 && !cut; round++)
        cut = !c->send_raw(flood) || c->closed_within(0.05);
    EXPECT_TRUE(cut || c->closed_within(5));
    expect_served();
}

// The fixture with three connections per address at most.
class ServerFewConnections : public ServerRunning {
  protected:
    // This replaces the base SetUp and does not call it, so the server starts just once, with the
    // changed settings.
    void SetUp() override {
        auto settings = servertest::quick_settings();
        settings["max_connections_per_address"] = "3";
        start(settings);
    }
};

TEST_F(ServerFewConnections, AtMostNConnectionsPerAddress) {
    // Keeps the clients alive and so their connections open; a temporary client would free its
    // place at once.
    std::vector<std::unique_ptr<WireClient>> held;
    for (int i = 0; i < 3; i++) {
        held.push_back(client());
        ASSERT_TRUE(held.back()->connected()) << i;
    }
    auto fourth = client();
    EXPECT_FALSE(fourth->connected()) << "refused before the handshake";
    held.pop_back();
    // Destroying the third client closes its connection, but the server needs a moment to notice
    // and free the place that expect_served then takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    expect_served();
}

// Both limits are 1 s here, so tests can wait for them.
class ServerQuickTimeouts : public ServerRunning {
  protected:
    void SetUp() override {
        auto settings = servertest::quick_settings();
        settings["idle_timeout"] = "1";
        settings["login_timeout"] = "1";
        start(settings);
    }
};

TEST_F(ServerQuickTimeouts, SilentConnectionsAreClosedWithAReason) {
    // idle has logged in and runs into idle_timeout; never stops after its hello and runs into
    // login_timeout. Both clocks run side by side, so the message for the second may already be
    // waiting when the loop gets to it.
    auto idle = client();
    ASSERT_EQ(idle->open("Kit", "pw", true)->value("auth", 0), 3);
    auto never = client();
    never->send({{"t", "hello"}, {"protocol", 1}});
    never->receive();
    for (auto *c : {idle.get(), never.get()}) {
        auto told = c->receive(5);
        ASSERT_TRUE(told);
        EXPECT_EQ(told->value("t", ""), "error");
        EXPECT_TRUE(c->closed_within(5));
    }
    auto busy = client();
    ASSERT_EQ(busy->open("Lou", "pw", true)->value("auth", 0), 3);
    // Six pauses of 400 ms make 2.4 s, well past the limit of 1 s, while no single silence reaches
    // it.
    for (int i = 0; i < 6; i++) { // talking keeps it open
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_TRUE(busy->request({{"t", "ping"}})) << i;
    }
}

TEST_F(ServerRunning, SigtermStopsCleanlyAndTellsTheClients) {
    auto c = client();
    ASSERT_EQ(c->open("Hal", "pw", true)->value("auth", 0), 3);
    // Status 0 means the server handled the signal and exited; death by SIGTERM would give 143.
    // stop returns only after the process has ended, so the message read next was sent before the
    // exit and waited in the socket.
    EXPECT_EQ(server->stop(SIGTERM), 0);
    auto told = c->receive(5);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->value("message", ""), "The server is stopping.");
}

TEST_F(ServerRunning, SighupRereadsTheSettings) {
    auto settings = servertest::quick_settings();
    settings["login_failures"] = "2";
    std::string text;
    for (const auto &[k, v] : settings)
        text += k + " = " + v + "\n";
    testsupport::write_file(tmp / "srv" / "server.conf", text);
    server->signal(SIGHUP);
    // The signal is handled in the server's own time. Logging in before "settings reread" appears
    // could still meet the old limit, so this waits up to 5 s for that line.
    for (int i = 0; i < 50 && server->output().find("settings reread") == std::string::npos; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(client()->open("Ivo", "right", true)->value("auth", 0), 3);
    client()->open("Ivo", "wrong");
    client()->open("Ivo", "wrong");
    EXPECT_EQ(client()->open("Ivo", "right")->value("t", ""), "error") << "two failures are the limit now";
}

TEST(ServerListening, OnIpv6Loopback) {
    testsupport::TempDir tmp;
    servertest::make_data_dir(tmp / "srv", servertest::quick_settings());
    ServerProcess server(tmp / "srv", "[::1]:0");
    // A server that never listened has been stopped by its constructor, but its error file can
    // still be read. Only the failure to assign the address skips the test; another reason fails
    // it below.
    if (!server.running() && server.output().find("Cannot assign") != std::string::npos)
        GTEST_SKIP() << "no IPv6 loopback here";
    ASSERT_TRUE(server.running()) << server.output();
    EXPECT_NE(server.line().find("[::1]:"), std::string::npos) << server.line();
    WireClient c(server.port(), tmp / "srv" / "tls" / "server.crt", "::1");
    ASSERT_TRUE(c.connected());
    EXPECT_EQ(c.open("Jan", "pw", true)->value("auth", 0), 3);
}

// The other tests leave tls at its default and get a certificate connection. Here it is off, so
// the client gets an empty certificate path, which means plain TCP, and the hello must report
// encrypted as false.
TEST(ServerListening, PlainTcpOnlyWhenTheSettingsSaySo) {
    testsupport::TempDir tmp;
    auto settings = servertest::quick_settings();
    settings["tls"] = "off";
    servertest::make_data_dir(tmp / "srv", settings);
    ServerProcess server(tmp / "srv");
    ASSERT_TRUE(server.running()) << server.output();
    EXPECT_NE(server.line().find("plain TCP"), std::string::npos);
    WireClient c(server.port(), "");
    c.send({{"t", "hello"}, {"protocol", 1}});
    auto hello = c.receive();
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["encrypted"], false);
}

} // namespace
