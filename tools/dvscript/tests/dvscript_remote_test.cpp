// dvscript against a game server: the fake one of the client library's tests, on loopback.
#include "fake_server.h"
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using dvproto::json;

namespace {

// Runs the dvscript program as a child process and plays the server's side of the conversation
// from a lambda. Each lambda takes the client's messages in a fixed order with expect(), which
// throws on another kind, and answers requests through reply(), which carries the request's id
// back. What a lambda captures is checked after dvscript() has returned, along with the exit
// status, the output and the server's failure text gathered in Outcome. The temporary directory
// and the certificate are shared by the whole suite.
struct Outcome {
    testsupport::RunResult result;
    std::string server_failure;
};

// The directory and certificate are static, so they are made once before the first test, while
// each dvscript() call gets a server and port of its own. A test must not count on script.txt from
// an earlier call, since the next script text replaces it.
class DvscriptRemote : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir;
        cert = make_test_certificate(*dir, "server");
    }
    static void TearDownTestSuite() { delete dir; }

    // dvscript with the password in its environment, against one scripted connection.
    Outcome dvscript(std::vector<std::string> args, FakeServer::Script script,
                     const std::string &script_text = "", const char *password = "secret") {
        const std::string program = testsupport::build_program("dvscript").string();
        // A null password leaves this list empty, but the server is still created because its port
        // is needed for the --connect argument.
        std::vector<FakeServer::Script> scripts; // without a password no connection is made
        if (password)
            scripts.push_back(std::move(script));
        FakeServer server(cert.cert, cert.key, std::move(scripts));
        std::vector<std::string> argv = {program, "--connect", "127.0.0.1:" + std::to_string(server.port())};
        argv.insert(argv.end(), args.begin(), args.end());
        // An empty text means no script argument at all; otherwise the path goes last, after the
        // options.
        if (!script_text.empty()) {
            testsupport::write_file(*dir / "script.txt", script_text);
            argv.push_back((*dir / "script.txt").string());
        }
        // The child inherits this environment, so the variable has to be set or removed before the
        // run. The null case removes it explicitly, so that a value from the developer's own shell
        // cannot get in.
        if (password)
            setenv("DVSCRIPT_PASSWORD", password, 1);
        else
            unsetenv("DVSCRIPT_PASSWORD");
        // Blocks until the program has ended. The server's verdict is collected after that, and
        // the variable is cleared in between so that it does not carry over to a later child.
        Outcome run{testsupport::run(argv), ""};
        unsetenv("DVSCRIPT_PASSWORD");
        run.server_failure = server.finish();
        return run;
    }
    static testsupport::TempDir *dir;
    static TestCertificate cert;
};

// Null until SetUpTestSuite runs; the certificate below is likewise default-constructed until
// then.
testsupport::TempDir *DvscriptRemote::dir;
TestCertificate DvscriptRemote::cert;

// Returns the whole message, so that the caller can read its fields or pass it to reply() for the
// id. The exception text includes the message that came instead.
json expect(FakePeer &peer, const char *kind) {
    json m = peer.receive();
    if (m.at("t") != kind)
        throw std::runtime_error(std::string("expected ") + kind + ", got " + m.dump());
    return m;
}

// Takes the fields by value and sets "t" and "id" last, so these two win over anything the caller
// put under the same names.
json reply(const json &request, json fields) {
    fields["t"] = "reply";
    fields["id"] = request.at("id");
    return fields;
}

// The one number serves as both id and sequence number, so a test that sends further messages
// continues from it: after ask_command(2) the next seq is 3.
json ask_command(int id) {
    return {{"t", "request_command"}, {"id", id},          {"seq", id},
            {"debug", false},         {"completed", true}, {"interrupted", false}};
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(DvscriptRemote, RegistersCreatesAGameAndPlaysTheScriptOnTheServer) {
    // Filled in by the lambda through its reference capture and read once dvscript() has returned.
    json registration, created, commands;
    const Outcome run = dvscript(
        {"--user", "aster", "--register", "--ca", cert.cert, "--new"},
        [&](FakePeer &peer) {
            expect(peer, "hello");
            peer.send({{"t", "hello"},
                       {"protocol", 1},
                       {"server", {{"major", 2}, {"minor", 3}, {"patchlevel", 4}}},
                       {"encrypted", true}});
            registration = expect(peer, "register");
            peer.send(reply(registration, {{"auth", 3}}));
            const json options = expect(peer, "get_options");
            // The option arrives with an empty value. The script's "option name Aster" line has to
            // fill it in, which the check on create_game's options[0] confirms.
            peer.send(reply(options, {{"options",
                                       {{{"name", "name"},
                                         {"group", "Birth"},
                                         {"helptxt", ""},
                                         {"birth", 2},
                                         {"type", 3},
                                         {"value", ""},
                                         {"limits", {{"maxlen", 31}}}}}}}));
            created = expect(peer, "create_game");
            peer.send(reply(created, {{"game", 12}}));
            // This request stays unanswered while the game runs; its reply is the last message of
            // the lambda and ends the play.
            const json play = expect(peer, "play_game");
            if (play.at("game") != 12)
                throw std::runtime_error("another game played");
            // The first request is answered with the welcome and the second with the script's
            // search, whose count=3 arrives as limit 3.
            for (int id = 1; id <= 2; id++) {
                peer.send(ask_command(id));
                commands.push_back(expect(peer, "answer").at("command"));
            }
            peer.send(ask_command(3)); // the script has run out: dvscript saves
            // The exit request comes while command request 3 is still open. It has to be answered
            // first; then the client closes request 3 with a null command, stored as commands[2].
            const json exit = expect(peer, "exit_game");
            peer.send(reply(exit, {{"ok", true}}));
            commands.push_back(expect(peer, "answer").at("command"));
            peer.send(reply(play, {{"status", 0}}));
        },
        "option name Aster\ncmd search count=3\n");
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.server_failure, "");
    EXPECT_TRUE(contains(run.result.out, "connect -> logged in as aster, server 2.3.4, encrypted"))
        << run.result.out;
    EXPECT_TRUE(contains(run.result.out, "create_game -> 12"));
    EXPECT_TRUE(contains(run.result.out, "play_game -> GAME_DETACHED"));
    EXPECT_EQ(registration.at("password"), "secret");
    EXPECT_EQ(created.at("options")[0].at("value"), "Aster");
    // An ASSERT rather than an EXPECT, because the lines below index the array and must not run if
    // it is short.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].at("cmd"), "welcome");
    EXPECT_EQ(commands[1].at("cmd"), "search");
    EXPECT_EQ(commands[1].at("limit"), 3);
    EXPECT_TRUE(commands[2].is_null());
}

TEST_F(DvscriptRemote, ListsGamesAndScores) {
    const Outcome games =
        dvscript({"--user", "aster", "--ca", cert.cert, "--list", "all-completed"}, [](FakePeer &peer) {
            greet(peer, true);
            const json list = expect(peer, "list_games");
            // The single word all-completed has to set both flags.
            if (list.at("completed") != 1 || list.at("show_all") != 1)
                throw std::runtime_error("the wrong list asked for");
            // A game is sent as an array without keys, so the position of each value matters. The
            // inner braces make one row, the outer ones the list of rows.
            peer.send(reply(
                list,
                {{"games", {{3, 1, 0, "Aster", "Scout", "Human", "Male", "Neutral", "died on level 2"}}}}));
        });
    EXPECT_EQ(games.result.status, 0) << games.result.err;
    EXPECT_TRUE(contains(games.result.out,
                         "game 3 LS_DONE Aster Scout Human Male Neutral mode=0 \"died on level 2\""))
        << games.result.out;

    const Outcome scores = dvscript({"--user", "aster", "--ca", cert.cert, "--topten"}, [](FakePeer &peer) {
        greet(peer, true);
        const json topten = expect(peer, "get_topten");
        // The expected line draws on the rank, points, name, the four short role words and the
        // death text. The other fields are sent but not compared.
        json entry = {{"rank", 1},
                      {"points", 420},
                      {"maxlvl", 2},
                      {"hp", 0},
                      {"maxhp", 12},
                      {"deaths", 1},
                      {"ver_major", 0},
                      {"ver_minor", 1},
                      {"patchlevel", 0},
                      {"deathdate", 0},
                      {"birthdate", 0},
                      {"moves", 300},
                      {"end_how", 0},
                      {"plrole", "Sco"},
                      {"plrace", "Hum"},
                      {"plgend", "Mal"},
                      {"plalign", "Neu"},
                      {"name", "Aster"},
                      {"death", "killed by a newt"},
                      {"entrytxt", ""},
                      {"highlight", false}};
        peer.send(reply(topten, {{"entries", {entry}}, {"message", ""}}));
    });
    EXPECT_EQ(scores.result.status, 0) << scores.result.err;
    EXPECT_TRUE(contains(scores.result.out, "score 1 420 Aster Sco Hum Mal Neu \"killed by a newt\""))
        << scores.result.out;

    // An error message takes the place of the reply, under the same request id. Its text has to
    // reach the user on standard error, with exit status 1.
    const Outcome refused =
        dvscript({"--user", "aster", "--ca", cert.cert, "--list", "mine"}, [](FakePeer &peer) {
            greet(peer, true);
            const json list = expect(peer, "list_games");
            peer.send({{"t", "error"}, {"id", list.at("id")}, {"message", "Too many requests; slow down."}});
        });
    EXPECT_EQ(refused.result.status, 1);
    EXPECT_TRUE(contains(refused.result.err, "Too many requests; slow down.")) << refused.result.err;
}

TEST_F(DvscriptRemote, RefusalsEndWithAClearMessageAndStatusOne) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        int auth; // what the server answers a login; 0: the client must not get that far
        const char *password;
        // Text that standard error must contain. The fingerprint row points into the static
        // certificate's own string, which outlives this table; a pointer into a temporary string
        // would not do.
        const char *says;
    } cases[] = {
        {"wrong password", {"--ca", cert.cert}, 2, "secret", "wrong password for 'aster'"},
        {"unknown user", {"--ca", cert.cert}, 1, "secret", "the server knows no user 'aster'"},
        {"untrusted certificate", {}, 0, "secret", "certificate"},
        {"wrong fingerprint", {"--fingerprint", std::string(64, 'a')}, 0, "secret", cert.fingerprint.c_str()},
        {"no password", {"--ca", cert.cert}, 0, nullptr, "DVSCRIPT_PASSWORD"},
    };
    for (const Case &c : cases) {
        // Asks to load a game in every case, yet no lambda expects play_game: each case has to
        // stop at or before the login.
        std::vector<std::string> args = {"--user", "aster", "--load", "4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        bool silent = false;
        const Outcome run = dvscript(
            args,
            [&](FakePeer &peer) {
                // A nonzero code is passed on as the login's answer, 2 for a wrong password and 1
                // for an unknown user. With 0 the lambda sends no greeting and records whether the
                // client hung up.
                if (c.auth)
                    greet(peer, true, c.auth);
                else
                    silent = peer.closed_by_client();
            },
            "", c.password);
        EXPECT_EQ(run.result.status, 1) << c.name;
        EXPECT_TRUE(contains(run.result.err, c.says)) << c.name << ": " << run.result.err;
        // Without a password no script was queued, so the lambda never ran and silent says nothing
        // about that case.
        if (!c.auth && c.password) {
            EXPECT_TRUE(silent) << c.name << ": nothing may be sent to an untrusted server";
        }
    }
}

TEST_F(DvscriptRemote, ASpectatorFollowsTheGameUntilTheServerEndsTheWatch) {
    json play;
    const Outcome run = dvscript({"--user", "bob", "--ca", cert.cert, "--watch", "7"}, [&](FakePeer &peer) {
        greet(peer, true);
        // Kept until the end of the watch, because the closing reply needs its id.
        play = expect(peer, "play_game");
        peer.send(ask_command(1));
        expect(peer, "answer"); // the welcome
        // Left open on purpose: the batch and the cancel that follow arrive while this prompt is
        // waiting.
        peer.send(ask_command(2));
        // the player plays on while the spectator sits at its prompt
        peer.send({{"t", "batch"},
                   {"seq", 3},
                   {"events",
                    {{{"t", "print_message"},
                      {"seq", 3},
                      {"turn", 5},
                      {"channel", 0},
                      {"text", "The player moves."}}}}});
        // Ends the open prompt from the server's side; the client must still answer it, with a
        // null command.
        peer.send({{"t", "server_cancel"}, {"seq", 4}});
        if (!expect(peer, "answer").at("command").is_null())
            throw std::runtime_error("a spectator's prompt ended by the server gives no command");
        peer.send(reply(play, {{"status", 0}}));
    });
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.server_failure, "");
    EXPECT_EQ(play.at("game"), 7);
    EXPECT_EQ(play.at("mode"), 1);
    const std::string &trace = run.result.out;
    // The four positions must rise in the order of events. A text that is missing gives npos, the
    // largest value, so a missing earlier text fails its own comparison. A missing last one would
    // pass as larger than the rest, hence the separate test of detached.
    const auto waiting = trace.find("-> waiting"), moved = trace.find("The player moves."),
               ended = trace.find("(watch ended)"), detached = trace.find("play_game -> GAME_DETACHED");
    EXPECT_TRUE(waiting < moved && moved < ended && ended < detached && detached != std::string::npos)
        << trace;
}
