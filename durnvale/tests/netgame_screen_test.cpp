// Velmoor on a real durnvale-server, started by each test on loopback: adding servers, making an
// account, logging in again from the list (with a keyring and without one), playing, saving,
// loading and finishing a game, the replay and score lists, the account settings, a server whose
// certificate changed, and connection-only mode.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvcurses/base64.h"
#include "dvcurses/keyring.h"
#include "keyringsession.h"
#include "server_process.h"
#include "testsupport/process.h"
#include "testsupport/screen.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Screen;
using testsupport::ScreenOptions;
using testsupport::TempDir;

// make_account dismisses this notice when there is no keyring. Two tests also check that it stays
// away: on a second login in the same run, and in connection-only mode.
const char *const keyring_notice = "Passwords cannot be saved";

// A loopback port that nothing listens on: bound, read and let go.
int unanswering_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind lets the kernel pick a free one. The socket never listens, so a
    // connection to that port is refused.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    // The chosen port is known only after bind, and it comes back in network byte order, hence the
    // ntohs below.
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// The SHA-256 fingerprint of the server's certificate, as velmoor records it.
std::string certificate_fingerprint(const fs::path &data) {
    auto r = testsupport::run({"/usr/bin/openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in",
                               (data / "tls/server.crt").string()});
    std::string hex;
    // openssl prints a label, an equals sign and colon-separated hex pairs. The label has to go
    // first because it holds letters that count as hex digits; then a value such as AB:0C becomes
    // ab0c, and the newline at the end is dropped as well.
    for (char c : r.out.substr(r.out.find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

// Compares raw bytes in regular files at any depth. The keyring test uses it to show that a
// password was written nowhere in plain form.
bool some_file_holds(const fs::path &folder, const std::string &text) {
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && testsupport::read_file(entry.path()).find(text) != std::string::npos)
            return true;
    return false;
}

// Takes a single look and does not wait. A check that something is absent therefore has to follow
// a wait for the screen it should be absent from, or it passes before that screen is drawn.
bool shows(const Screen &screen, const std::string &text) {
    return screen.text().find(text) != std::string::npos;
}

// Each test gets its own server, data directory and user directory. The server is declared after
// the directories and so is destroyed before them, while its data directory still exists.
struct NetgameScreen : testing::Test {
    TempDir data, user;
    std::unique_ptr<servertest::ServerProcess> server;
    std::string port;

    // The data directory must be filled before the server starts on it. The port is kept as text
    // because the tests type it at prompts and look for it in files and on the screen.
    void SetUp() override {
        servertest::make_data_dir(data.path(), servertest::quick_settings());
        server = std::make_unique<servertest::ServerProcess>(data.path());
        ASSERT_TRUE(server->running()) << server->output();
        port = std::to_string(server->port());
    }

    // Runs velmoor with the fixture's user directory, which is why tests can read servers.conf and
    // known_servers there afterwards, or write them beforehand. Further arguments such as -k go
    // after the directory.
    std::unique_ptr<Screen> start(std::vector<std::pair<std::string, std::string>> env = {},
                                  std::vector<std::string> args = {}) {
        ScreenOptions options;
        options.env = std::move(env);
        std::vector<std::string> argv = {testsupport::build_program("velmoor").string(), "-U",
                                         user.path().string() + "/"};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<Screen>(argv, options);
    }

    // The expected line of servers.conf, with host, port, base64 of the account name and an empty
    // last field, separated by tabs. For bob the third field is Ym9i.
    std::string server_line(const std::string &name) const {
        return "127.0.0.1\t" + port + "\t" + base64_encode(name) + "\t\n";
    }
};

// Leaves the screen at the main menu, where add_server and the key c of the tests start from.
void reach_main_menu(Screen &screen) {
    ASSERT_TRUE(screen.wait_for_text("Message of the Day")) << screen.text();
    screen.send_keys({"n"});
    ASSERT_TRUE(screen.wait_for_text("c - connect to server")) << screen.text();
}

// Waits for the question, types the text and Enter, then waits until the question is gone, so that
// the next key cannot land in the old prompt. An empty text sends Enter alone, which is also how
// the tests dismiss notices.
void answer(Screen &screen, const std::string &question, const std::string &text) {
    ASSERT_TRUE(screen.wait_for_text(question)) << screen.text();
    if (!text.empty())
        screen.send_text(text);
    screen.send_keys({"Enter"});
    ASSERT_TRUE(screen.wait_until([&](const std::string &s) {
        return s.find(question) == std::string::npos;
    })) << screen.text();
}

// Starts at the main menu and returns once the port question has closed, before the outcome is
// known. The caller goes on with either the failure notice or the account question.
void add_server(Screen &screen, const std::string &host, const std::string &port) {
    screen.send_keys({"c"});
    ASSERT_TRUE(screen.wait_for_text("Connect to which server?")) << screen.text();
    screen.send_keys({"!"});
    ASSERT_NO_FATAL_FAILURE(answer(screen, "Hostname or IP address:", host));
    ASSERT_NO_FATAL_FAILURE(answer(screen, "Port number (0 = use default):", port));
}

// From the account question to the server menu, through the new-account questions.
void make_account(Screen &screen, const std::string &name, const std::string &password, bool keyring) {
    ASSERT_NO_FATAL_FAILURE(answer(screen, "Username (new or existing account):", name));
    // The prompt must be on the screen before the single look below can say anything about its
    // wording.
    ASSERT_TRUE(screen.wait_for_text("Password:")) << screen.text();
    EXPECT_FALSE(shows(screen, "plain text")) << "the connection is encrypted\n" << screen.text();
    ASSERT_NO_FATAL_FAILURE(answer(screen, "Password:", password));
    ASSERT_NO_FATAL_FAILURE(answer(screen, "Confirm password:", password));
    // Enter alone accepts the creation of the account, and the next question is likewise passed
    // with no address given.
    ASSERT_NO_FATAL_FAILURE(answer(screen, "The account \"" + name + "\" will be created for you.", ""));
    ASSERT_NO_FATAL_FAILURE(
        answer(screen, "(Optional) You may give an email address for password resets:", ""));
    // With no keyring to hold the password, the notice stands between the last question and the
    // server menu and has to be dismissed first.
    if (!keyring) {
        ASSERT_NO_FATAL_FAILURE(answer(screen, keyring_notice, ""));
    }
    ASSERT_TRUE(screen.wait_for_text(name + " on 127.0.0.1:")) << screen.text();
}

void server_menu_shown(Screen &screen) {
    // Both entries must appear in the same look, so a menu that is only partly drawn does not
    // count.
    ASSERT_TRUE(screen.wait_until([](const std::string &s) {
        return s.find("a - account settings") != std::string::npos &&
               s.find("q - disconnect") != std::string::npos;
    })) << screen.text();
}

// Works only from the server menu, which it checks first, since q at the main menu would end the
// program instead.
void disconnect(Screen &screen) {
    ASSERT_NO_FATAL_FAILURE(server_menu_shown(screen));
    screen.send_keys({"q"});
    ASSERT_TRUE(screen.wait_for_text("c - connect to server")) << screen.text();
}

// The key pressed (Enter past a --More--) until the screen shows what is wanted.
void press_until(Screen &screen, const std::string &wanted, const std::string &key = "Enter") {
    // Makes at most 12 presses, and none if the text is already there. A --More-- always gets
    // Enter, so a key such as S is kept for the moment when the game can take it as a command.
    for (int i = 0; i < 12 && !shows(screen, wanted); i++) {
        // Taken before the key is sent, so that even an instant redraw counts as a change.
        std::string before = screen.text();
        screen.send_keys({before.find("--More--") != std::string::npos ? "Enter" : key});
        // The result is ignored on purpose: a key that changes nothing costs three seconds and the
        // loop goes on. The wait after the loop decides between success and failure.
        screen.wait_until([&](const std::string &s) { return s != before; }, std::chrono::milliseconds(3000));
    }
    ASSERT_TRUE(screen.wait_for_text(wanted)) << screen.text();
}

TEST_F(NetgameScreen, AddsAServerMakesTheAccountLogsInAgainWithTheKeyringsPasswordAndDeletesIt) {
    SKIP_WITHOUT_TMUX();
    KeyringSession keyring;
    ASSERT_FALSE(keyring.address().empty());
    // keyring_store and keyring_lookup run inside the test process, so it needs the session
    // address too; velmoor gets its own copy through start.
    setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
    // The keyring service may need a moment to answer, so a probe entry is stored again and again,
    // with up to 100 pauses of 100 ms, about ten seconds in all.
    bool ready = false;
    for (int i = 0; i < 100 && !(ready = keyring_store("probe", 1, "probe", "probe")); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(ready) << keyring_error();
    auto screen = start({{"DBUS_SESSION_BUS_ADDRESS", keyring.address()}});
    ASSERT_NO_FATAL_FAILURE(reach_main_menu(*screen));

    // The first attempt goes to a dead port, to show that a failed connection test leads back to
    // the host question with nothing saved for it.
    ASSERT_NO_FATAL_FAILURE(add_server(*screen, "127.0.0.1", std::to_string(unanswering_port())));
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Connection test failed", ""));
    press_until(*screen, "Hostname or IP address:"); // past the reason
    screen->send_text("127.0.0.1");
    screen->send_keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Port number (0 = use default):", port));
    ASSERT_NO_FATAL_FAILURE(make_account(*screen, "alice", "first-secret", true));
    ASSERT_NO_FATAL_FAILURE(server_menu_shown(*screen));
    std::vector<std::string> rows = screen->lines();
    // The next checks index rows 19 and 20 directly, so the row count must be certain first.
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_NE(rows[19].find("Client version: 4.3.0"), std::string::npos) << screen->text();
    EXPECT_NE(rows[20].find("Server version: "), std::string::npos) << screen->text();
    ASSERT_NO_FATAL_FAILURE(disconnect(*screen));

    // The whole file is compared, so this also shows that the failed attempt on the dead port left
    // no entry.
    EXPECT_EQ(testsupport::read_file(user.path() / "servers.conf"), server_line("alice"));
    std::string saved;
    EXPECT_TRUE(keyring_lookup("127.0.0.1", server->port(), "alice", saved));
    EXPECT_EQ(saved, "first-secret");
    // The password may live in the keyring only, so both the user directory and the home directory
    // of the screen are searched for it.
    EXPECT_FALSE(some_file_holds(user.path(), "first-secret"));
    EXPECT_FALSE(some_file_holds(screen->home(), "first-secret"));
    // The first connection to a server records the fingerprint of its certificate.
    EXPECT_NE(
        testsupport::read_file(user.path() / "known_servers").find(certificate_fingerprint(data.path())),
        std::string::npos);

    screen->send_keys({"c"});
    ASSERT_TRUE(screen->wait_for_text("alice on 127.0.0.1:" + port)) << screen->text();
    screen->send_keys({"a"});
    ASSERT_NO_FATAL_FAILURE(server_menu_shown(*screen)); // no password asked: the keyring had it
    ASSERT_NO_FATAL_FAILURE(disconnect(*screen));

    screen->send_keys({"c"});
    ASSERT_TRUE(screen->wait_for_text("Connect to which server?")) << screen->text();
    screen->send_keys({"#"});
    ASSERT_TRUE(screen->wait_for_text("Delete which server?")) << screen->text();
    screen->send_keys({"a"});
    // The title alone does not prove the deletion; the list must have come back without the alice
    // entry.
    ASSERT_TRUE(screen->wait_until([](const std::string &s) {
        return s.find("Connect to which server?") != std::string::npos &&
               s.find("alice on") == std::string::npos;
    })) << screen->text();
    screen->send_keys({"Escape"});
    ASSERT_TRUE(screen->wait_for_text("c - connect to server")) << screen->text();
    EXPECT_EQ(testsupport::read_file(user.path() / "servers.conf"), "");
    // Deleting the server must also remove its password from the keyring, not just its line from
    // servers.conf.
    EXPECT_FALSE(keyring_lookup("127.0.0.1", server->port(), "alice", saved)) << "nothing left behind";
    screen->send_keys({"q"});
    EXPECT_EQ(screen->wait_for_exit(), 0);
    // The variable belongs to the process and not to the fixture, so it would otherwise reach the
    // tests that run after this one.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(NetgameScreen, WithoutAKeyringTheWrongPasswordIsAskedAgainAndAChangedOneWorks) {
    SKIP_WITHOUT_TMUX();
    auto screen = start();
    ASSERT_NO_FATAL_FAILURE(reach_main_menu(*screen));
    ASSERT_NO_FATAL_FAILURE(add_server(*screen, "127.0.0.1", port));
    ASSERT_NO_FATAL_FAILURE(make_account(*screen, "bob", "old-secret", false));
    ASSERT_NO_FATAL_FAILURE(server_menu_shown(*screen));

    screen->send_keys({"a"});
    ASSERT_TRUE(screen->wait_for_text("Account settings:")) << screen->text();
    screen->send_keys({"p"});
    // A wrong current password ends the change, so p has to be pressed again for the second try.
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Current password:", "not-it"));
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Incorrect password.", ""));
    screen->send_keys({"p"});
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Current password:", "old-secret"));
    ASSERT_TRUE(screen->wait_for_text("New password:")) << screen->text();
    EXPECT_FALSE(shows(*screen, "plain text")) << screen->text();
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "New password:", "new-secret"));
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Confirm password:", "new-secret"));
    ASSERT_TRUE(screen->wait_for_text("Account settings:")) << screen->text();
    screen->send_keys({"e"});
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "What email address do you want to use?", "bob@example.org"));
    ASSERT_TRUE(screen->wait_for_text("Account settings:")) << screen->text();
    // An address was set just before, so an empty answer now asks whether to remove it.
    screen->send_keys({"e"});
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "What email address do you want to use?", ""));
    ASSERT_TRUE(screen->wait_for_text("Remove current email address?")) << screen->text();
    screen->send_keys({"y"});
    ASSERT_TRUE(screen->wait_for_text("Account settings:")) << screen->text();
    screen->send_keys({"x"});
    ASSERT_NO_FATAL_FAILURE(disconnect(*screen));
    // Neither the password change nor the email change may alter the saved entry.
    EXPECT_EQ(testsupport::read_file(user.path() / "servers.conf"), server_line("bob"));

    screen->send_keys({"c"});
    ASSERT_TRUE(screen->wait_for_text("bob on 127.0.0.1:" + port)) << screen->text();
    screen->send_keys({"a"});
    // Nothing is stored, so choosing the entry fails before any password is typed. The order is:
    // notice, old-secret, notice again, new-secret, server menu. The second notice proves that the
    // old password no longer works.
    for (const char *password : {"old-secret", "new-secret"}) {
        ASSERT_NO_FATAL_FAILURE(answer(*screen, "Authentication failed: Wrong password.", ""));
        ASSERT_NO_FATAL_FAILURE(answer(*screen, "Password:", password));
    }
    ASSERT_NO_FATAL_FAILURE(server_menu_shown(*screen));
    // make_account already dismissed the notice in this same run of velmoor, so the second login
    // must not show it.
    EXPECT_FALSE(shows(*screen, keyring_notice)) << "told once\n" << screen->text();
    ASSERT_NO_FATAL_FAILURE(disconnect(*screen));
    screen->send_keys({"q"});
    EXPECT_EQ(screen->wait_for_exit(), 0);
}

TEST_F(NetgameScreen, PlaysSavesLoadsAndFinishesAGameThenFindsItInTheLists) {
    SKIP_WITHOUT_TMUX();
    auto screen = start();
    ASSERT_NO_FATAL_FAILURE(reach_main_menu(*screen));
    ASSERT_NO_FATAL_FAILURE(add_server(*screen, "127.0.0.1", port));
    ASSERT_NO_FATAL_FAILURE(make_account(*screen, "carol", "carol-secret", false));
    ASSERT_NO_FATAL_FAILURE(server_menu_shown(*screen));

    screen->send_keys({"n"});
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Shall I pick a character for you?", ""));
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "What is your name", "carol"));
    ASSERT_NO_FATAL_FAILURE(press_until(*screen, "Dlvl:1"));
    // S is repeated until the question appears, because messages of the game may still be waiting
    // in front of the command prompt.
    ASSERT_NO_FATAL_FAILURE(press_until(*screen, "Do you want to stop playing?", "S"));
    // Answering y saves the game, which the load list below must then offer.
    screen->send_keys({"y"});
    ASSERT_NO_FATAL_FAILURE(server_menu_shown(*screen));

    screen->send_keys({"l"});
    ASSERT_TRUE(screen->wait_for_text("saved games")) << screen->text();
    ASSERT_TRUE(screen->wait_for_text("a - carol")) << screen->text();
    screen->send_keys({"a"});
    ASSERT_NO_FATAL_FAILURE(press_until(*screen, "Dlvl:1"));
    ASSERT_NO_FATAL_FAILURE(press_until(*screen, "Do you want to stop playing?", "S"));
    // At the same question ! gives up the game instead of saving it. The deletion needs a typed y
    // with Enter, and the closing screens are then passed until the server menu is back.
    screen->send_keys({"!"});
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Really delete the save file?", "y"));
    ASSERT_NO_FATAL_FAILURE(press_until(*screen, "a - account settings"));

    screen->send_keys({"v"});
    ASSERT_TRUE(screen->wait_for_text("Pick a current game to watch")) << screen->text();
    // The path through the view menu runs from current games with ! to the player's own completed
    // games, and from there with # to those of other players.
    screen->send_keys({"!"});
    ASSERT_TRUE(screen->wait_for_text("Your completed games")) << screen->text();
    EXPECT_TRUE(screen->wait_for_text("carol")) << screen->text();
    // In a completed list the ! entry leads back to the unfinished games, so its label has
    // changed.
    EXPECT_TRUE(shows(*screen, "! - Replay your unfinished games")) << screen->text();
    screen->send_keys({"#"});
    ASSERT_TRUE(screen->wait_for_text("Completed games by other players")) << screen->text();
    screen->send_keys({"Escape"});
    ASSERT_NO_FATAL_FAILURE(server_menu_shown(*screen));
    screen->send_keys({"s"});
    ASSERT_TRUE(screen->wait_for_text("carol")) << screen->text();
    // Enter leaves the score list, however many pages it takes.
    ASSERT_NO_FATAL_FAILURE(press_until(*screen, "a - account settings"));
    ASSERT_NO_FATAL_FAILURE(disconnect(*screen));
    screen->send_keys({"q"});
    EXPECT_EQ(screen->wait_for_exit(), 0);
}

TEST_F(NetgameScreen, AChangedCertificateIsRefusedNamingBothFingerprints) {
    SKIP_WITHOUT_TMUX();
    // 64 characters, the length of a SHA-256 in hex (32 bytes, two digits each), so the entry has
    // the form of a real fingerprint but differs from that of the server.
    const std::string recorded(64, 'a');
    testsupport::write_file(user.path() / "servers.conf", server_line("dave"));
    // Both files are written before velmoor starts, so it finds a known server whose recorded
    // certificate does not match.
    testsupport::write_file(user.path() / "known_servers", "127.0.0.1\t" + port + "\t" + recorded + "\n");
    auto screen = start();
    ASSERT_NO_FATAL_FAILURE(reach_main_menu(*screen));
    screen->send_keys({"c"});
    ASSERT_TRUE(screen->wait_for_text("dave on 127.0.0.1:" + port)) << screen->text();
    screen->send_keys({"a"});
    ASSERT_NO_FATAL_FAILURE(answer(*screen, keyring_notice, ""));
    ASSERT_TRUE(screen->wait_for_text("different certificate")) << screen->text();
    std::string text = screen->text();
    // Each fingerprint is searched for as one unbroken run, so a message that split it over two
    // lines would fail here.
    EXPECT_NE(text.find(recorded), std::string::npos) << text;
    EXPECT_NE(text.find(certificate_fingerprint(data.path())), std::string::npos) << text;
    EXPECT_NE(text.find("known_servers"), std::string::npos) << text;
    press_until(*screen, "c - connect to server");
    // The refusal must leave the old record alone; replacing it would let the next connection
    // through without a word.
    EXPECT_EQ(testsupport::read_file(user.path() / "known_servers"),
              "127.0.0.1\t" + port + "\t" + recorded + "\n");
    screen->send_keys({"q"});
    EXPECT_EQ(screen->wait_for_exit(), 0);
}

TEST_F(NetgameScreen, ConnectionOnlyModeLogsInOnThisMachinesServerAndEndsWithTheMenu) {
    SKIP_WITHOUT_TMUX();
    // The default port on the IPv6 loopback address, as connection-only mode connects.
    servertest::ServerProcess local(data.path(), "[::1]:53421");
    // This port is fixed by the mode under test, so a machine where it is in use skips the test
    // and does not fail it.
    if (!local.running())
        GTEST_SKIP() << "the default port on [::1] is taken: " << local.output();
    // With -k there is no main menu: the account question comes first, and q at the server menu
    // ends the program.
    auto screen = start({}, {"-k"});
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Username (new or existing account):", "erin"));
    ASSERT_TRUE(screen->wait_for_text("Password:")) << screen->text();
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Password:", "erin-secret"));
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "Confirm password:", "erin-secret"));
    ASSERT_NO_FATAL_FAILURE(answer(*screen, "The account \"erin\" will be created for you.", ""));
    ASSERT_NO_FATAL_FAILURE(
        answer(*screen, "(Optional) You may give an email address for password resets:", ""));
    ASSERT_TRUE(screen->wait_for_text("Logged in as erin:")) << screen->text();
    EXPECT_FALSE(shows(*screen, keyring_notice)) << "nothing is saved in this mode\n" << screen->text();
    screen->send_keys({"q"});
    EXPECT_EQ(screen->wait_for_exit(), 0);
    EXPECT_FALSE(fs::exists(user.path() / "servers.conf"));
}

// A player that dvscript drives through a script written as the test goes (a pipe).
class ScriptedPlayer {
  public:
    ScriptedPlayer(const fs::path &data, int port, const fs::path &dir) {
        fs::path fifo = dir / "script";
        // The pipe must exist before the fork, as both the child's program and the parent open it
        // by name.
        mkfifo(fifo.c_str(), 0600);
        pid_ = fork();
        if (pid_ == 0) {
            setenv("DVSCRIPT_PASSWORD", "frank-secret", 1);
            // Everything dvscript prints goes to the trace file, which the test adds to its
            // failure messages.
            int out = open((dir / "trace").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            std::string program = testsupport::build_program("dvscript").string();
            std::string server = "127.0.0.1:" + std::to_string(port);
            std::string ca = (data / "tls/server.crt").string();
            execl(program.c_str(), program.c_str(), "--connect", server.c_str(), "--user", "frank",
                  "--register", "--ca", ca.c_str(), "--new", fifo.c_str(), static_cast<char *>(nullptr));
            // Reached only if execl fails. _exit leaves without running the exit handlers or
            // flushing the buffers copied from the test process.
            _exit(127);
        }
        // Close-on-exec keeps this end out of programs started later, such as velmoor. A copy held
        // there would stop dvscript from seeing the end of its script when the destructor closes
        // the pipe.
        script_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC); // never blocks, whoever reads
    }
    ~ScriptedPlayer() {
        if (script_ >= 0)
            close(script_); // the script runs out: the game is saved
        int status;
        // Gives the player up to about ten seconds to end by itself; after that it is killed, and
        // the blocking waitpid collects it so that no zombie stays behind.
        for (int i = 0; i < 100; i++) {
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    ScriptedPlayer(const ScriptedPlayer &) = delete;
    ScriptedPlayer &operator=(const ScriptedPlayer &) = delete;
    // The text goes into the pipe as it is, so callers supply the newline that ends each command.
    void say(const std::string &lines) {
        if (write(script_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
            ADD_FAILURE() << "the script pipe took less";
    }

  private:
    pid_t pid_ = -1;
    int script_ = -1;
};

// The turn counter of the status lines, or -1.
int shown_turn(const std::string &screen) {
    // T:12 gives 12. With no digits after T: the result is -1, so any turn shown later counts as
    // progress in the comparisons of the tests.
    std::smatch m;
    return std::regex_search(screen, m, std::regex("T:([0-9]+)")) ? std::stoi(m[1]) : -1;
}

TEST_F(NetgameScreen, AWatchersScreenFollowsAGameThatAScriptPlays) {
    SKIP_WITHOUT_TMUX();
    // Declared before the player and so destroyed after it: the pipe and the trace outlive the
    // process that uses them.
    TempDir player_dir;
    ScriptedPlayer player(data.path(), server->port(), player_dir.path());
    // The pipe buffers this line, so it does not matter whether dvscript has opened its end yet.
    player.say("cmd search count=3\n");
    auto screen = start();
    ASSERT_NO_FATAL_FAILURE(reach_main_menu(*screen));
    ASSERT_NO_FATAL_FAILURE(add_server(*screen, "127.0.0.1", port));
    ASSERT_NO_FATAL_FAILURE(make_account(*screen, "gina", "gina-secret", false));
    ASSERT_NO_FATAL_FAILURE(server_menu_shown(*screen));
    screen->send_keys({"v"});
    ASSERT_TRUE(screen->wait_for_text("Pick a current game to watch")) << screen->text();
    ASSERT_TRUE(screen->wait_for_text("frank"))
        << screen->text() << testsupport::read_file(player_dir / "trace");
    screen->send_keys({"a"});
    ASSERT_NO_FATAL_FAILURE(press_until(*screen, "T:"));
    ASSERT_NO_FATAL_FAILURE(press_until(*screen, "T:", "Escape")); // past any --More--
    int before = shown_turn(screen->text());
    // The watcher presses nothing after this, so a higher turn on its screen can only come from
    // the moves of the script.
    player.say("cmd search count=5\n");
    ASSERT_TRUE(screen->wait_until([&](const std::string &s) { return shown_turn(s) > before; }))
        << before << "\n"
        << screen->text() << testsupport::read_file(player_dir / "trace");
    ASSERT_NO_FATAL_FAILURE(press_until(*screen, "a - account settings", "S")); // a watcher stops watching
    ASSERT_NO_FATAL_FAILURE(disconnect(*screen));
    screen->send_keys({"q"});
    EXPECT_EQ(screen->wait_for_exit(), 0);
}

TEST_F(NetgameScreen, AConnectionCutMidGameIsResumedAndTheGameGoesOn) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        const char *where;
        bool at_more;
    } cases[] = {{"at the command request", false}, {"while a --More-- waits", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        // Only the user directory is cleared. The server keeps its accounts and games from the
        // first case, which is why the second case uses another name.
        for (const auto &entry : fs::directory_iterator(user.path())) // each case from a fresh start
            fs::remove_all(entry.path());
        auto screen = start();
        ASSERT_NO_FATAL_FAILURE(reach_main_menu(*screen));
        ASSERT_NO_FATAL_FAILURE(add_server(*screen, "127.0.0.1", port));
        const std::string name = c.at_more ? "ines" : "hugo";
        ASSERT_NO_FATAL_FAILURE(make_account(*screen, name, name + "-secret", false));
        ASSERT_NO_FATAL_FAILURE(server_menu_shown(*screen));
        screen->send_keys({"n"});
        ASSERT_NO_FATAL_FAILURE(answer(*screen, "Shall I pick a character for you?", ""));
        ASSERT_NO_FATAL_FAILURE(answer(*screen, "What is your name", name));
        // A new game opens with a --More--, where the second case stops; the first case waits for
        // the status line and then clears what is left.
        ASSERT_TRUE(screen->wait_for_text(c.at_more ? "--More--" : "T:")) << screen->text();
        // one Escape a --More--, each awaited: two read together would be one Alt key
        for (int i = 0; !c.at_more && i < 10 && shows(*screen, "--More--"); i++) {
            std::string before = screen->text();
            screen->send_keys({"Escape"});
            ASSERT_TRUE(screen->wait_until([&](const std::string &s) { return s != before; }))
                << screen->text();
        }
        // The cut must hit the intended state, or the two cases would test the same thing.
        ASSERT_EQ(shows(*screen, "--More--"), c.at_more) << screen->text();
        // The kernel ends the client's end of the connection, as a network that drops it would.
        auto cut = testsupport::run({"/usr/bin/ss", "-K", "dst", "127.0.0.1", "dport", "=", port});
        // ss lists the sockets it ended, so output without the port means that nothing was cut,
        // even with a zero status.
        if (cut.status != 0 || cut.out.find(port) == std::string::npos)
            GTEST_SKIP() << "this kernel cannot end a connection from outside: " << cut.err;
        // the reconnecting box may come and go before a look at the screen: the game going on tells
        ASSERT_NO_FATAL_FAILURE(press_until(*screen, "T:", "Escape"));
        int before = shown_turn(screen->text());
        // One search takes a turn. The counter can rise only if the key reached the server and the
        // reply came back, so this proves the resumed connection in both directions.
        screen->send_keys({"s"});
        ASSERT_TRUE(screen->wait_until([&](const std::string &s) { return shown_turn(s) > before; }))
            << before << "\n"
            << screen->text() << server->output();
        EXPECT_FALSE(shows(*screen, "The connection to the server was lost.")) << screen->text();
        ASSERT_NO_FATAL_FAILURE(press_until(*screen, "Do you want to stop playing?", "S"));
        screen->send_keys({"y"});
        ASSERT_NO_FATAL_FAILURE(disconnect(*screen));
        screen->send_keys({"q"});
        EXPECT_EQ(screen->wait_for_exit(), 0);
    }
}

} // namespace
