/*
 * Plays whole sessions between the dvnet_ calls and a scripted FakeServer, and checks what each
 * side saw. The script sends events from its own thread; the library turns them into calls on a
 * recording callback table, which notes them in the shared list calls and answers the prompts. The
 * test then compares that list, the returned status and the messages the script captured. Captured
 * messages are read only after server.finish() has joined the thread, and a script's own failure
 * shows up as the text finish returns.
 */
#include "durnvale_client.h"
#include "fake_server.h"
#include "menulist.h"
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using dvproto::json;

namespace {

// ---- a callback table that writes down what the server made it do ----

std::vector<std::string> calls;
// Set by the tests that want the direction prompt to keep handling the socket while it is open.
// When false, the prompt is answered at once.
bool watch_socket_in_getdir = false;

// The table's entries are plain function pointers, so the lambdas cannot capture anything; this is
// why calls and watch_socket_in_getdir live at namespace scope.
const dv_window_procs recording = [] {
    dv_window_procs p{};
    p.win_print_message = [](int, msg_channel, const char *text) {
        calls.push_back(std::string("message ") + text);
        if (watch_socket_in_getdir && std::string(text) == "meanwhile") {
            int count = 0;
            dvnet_get_commands(&count); // tells the server it was shown during the prompt
        }
    };
    p.win_update_status = [](dv_player_info *pi) { calls.push_back("status " + std::to_string(pi->hp)); };
    p.win_getdir = [](const char *query, dv_bool) {
        calls.push_back(std::string("getdir ") + query);
        // a prompt waits for the user and for the socket at once, as the client's key loop does;
        // what a request from inside it took in shows as well
        if (watch_socket_in_getdir) {
            int count = 0;
            dvnet_get_commands(&count);
        }
        // Waits for the server to withdraw the question, for at most 100 rounds of 100 ms, about
        // ten seconds. If the request above already brought the cancel in, the loop does not run
        // at all.
        for (int i = 0; watch_socket_in_getdir && i < 100 && calls.back() != "server_cancel"; i++) {
            pollfd fd{dvnet_get_socket_fd(), POLLIN, 0};
            // The descriptor is asked for anew in each round because it becomes -1 when the
            // connection is lost. poll ignores a negative one and would just sit out its timeout,
            // so the check is then made directly.
            if (fd.fd < 0 || poll(&fd, 1, 100) > 0)
                dvnet_check_socket_fd();
        }
        // The answer is the same whether or not the question was withdrawn, so a script may still
        // receive it after its cancel.
        return DIR_W;
    };
    p.win_display_menu = [](dv_menulist *menu, const char *, int, int, void *arg, dv_menu_callback cb) {
        int count = 0;
        dv_cmd_desc *commands = dvnet_get_commands(&count); // a request from inside a callback
        calls.push_back("menu " + std::to_string(menu->icount) + " commands " + std::to_string(count) + " " +
                        (count ? commands[0].name : ""));
        // The id is copied before the list is freed, and the callback gets a pointer to that copy.
        // Choosing the second item shows that an item's id travels back, not its position.
        const int pick = menu->items[1].id;
        dealloc_menulist(menu);
        cb(&pick, 1, arg);
    };
    p.win_pause = [](dv_pause_reason) {
        calls.push_back("pause");
        // a --More-- waits for a key and for the socket, as the client's does
        for (int i = 0; i < 50 && dvnet_get_socket_fd() >= 0; i++) {
            pollfd fd{dvnet_get_socket_fd(), POLLIN, 0};
            if (poll(&fd, 1, 100) > 0)
                dvnet_check_socket_fd();
        }
    };
    p.win_server_cancel = [] { calls.push_back("server_cancel"); };
    return p;
}();

class ServerMode : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir;
        server_cert = make_test_certificate(*dir, "server");
        other_cert = make_test_certificate(*dir, "other");
        authority = make_test_certificate(*dir, "authority", nullptr, "DNS:authority.example");
        signed_cert = make_test_certificate(*dir, "signed", &authority);
        misnamed_cert = make_test_certificate(*dir, "misnamed", &authority, "DNS:elsewhere.example");
    }
    static void TearDownTestSuite() { delete dir; }
    // Puts back everything a test may have changed: the record, the prompt flag, plain TCP and the
    // trust. Unless a test says otherwise, connections use TLS and trust server_cert.
    void SetUp() override {
        calls.clear();
        watch_socket_in_getdir = false;
        dvnet_lib_init(&recording);
        dvnet_set_plain_tcp(0);
        dvnet_set_tls_trust(server_cert.cert.c_str(), nullptr);
    }
    void TearDown() override {
        dvnet_lib_exit();
        dvnet_set_tls_trust(nullptr, nullptr);
    }
    int connect(FakeServer &server, const char *user = "aster") {
        return dvnet_connect("127.0.0.1", server.port(), user, "secret", nullptr, 0);
    }
    static testsupport::TempDir *dir;
    static TestCertificate server_cert, other_cert, authority, signed_cert, misnamed_cert;
};

testsupport::TempDir *ServerMode::dir;
TestCertificate ServerMode::server_cert, ServerMode::other_cert, ServerMode::authority,
    ServerMode::signed_cert, ServerMode::misnamed_cert;

// Copies the request's id, which is how the client tells which of its open requests is answered.
// Replies may therefore be sent in another order than the requests came.
json reply(const json &request, json fields = json::object()) {
    fields["t"] = "reply";
    fields["id"] = request.at("id");
    return fields;
}

// Events carry a sequence number of their own instead of a request id. A client that reconnects
// names the last number it got.
json event(const char *kind, std::uint64_t seq, json fields = json::object()) {
    fields["t"] = kind;
    fields["seq"] = seq;
    return fields;
}

json message_event(std::uint64_t seq, const char *text) {
    return event("print_message", seq, {{"turn", 1}, {"channel", 0}, {"text", text}});
}

// A message of another kind throws, which ends the script and leaves the text, with the whole
// message, for finish to return.
json expect(FakePeer &peer, const char *kind) {
    json m = peer.receive();
    if (m.at("t") != kind)
        throw std::runtime_error(std::string("expected ") + kind + ", got " + m.dump());
    return m;
}

// Two entries with "search" first, which is what the menu callback writes down as "commands 2
// search".
const json two_commands = json::array(
    {json::array({"search", "look around", 's', 0, 0}), json::array({"wait", "rest", '.', 0, 0})});

} // namespace

// Follows one game from login to the list of finished games. The script waits for each answer
// before its next step, so the order of the recorded calls is fixed.
TEST_F(ServerMode, AGameIsPlayedThroughTheCallbackTableAndItsAnswersGoBack) {
    json seen_login, dir_answer, menu_answer;
    FakeServer server(
        server_cert.cert, server_cert.key, {[&](FakePeer &peer) {
            const json hello = expect(peer, "hello");
            peer.send({{"t", "hello"},
                       {"protocol", 1},
                       {"server", {{"major", 2}, {"minor", 3}, {"patchlevel", 4}}},
                       {"encrypted", true}});
            seen_login = expect(peer, "login");
            peer.send(reply(seen_login, {{"auth", 3}}));
            const json play = expect(peer, "play_game");
            if (play.at("game") != 7 || play.at("mode") != FM_PLAY)
                throw std::runtime_error("wrong game asked for");
            // A batch carries several events in one message, and its own number is that of the
            // last one, here 2. The single event after it goes on with 3.
            peer.send(
                {{"t", "batch"},
                 {"seq", 2},
                 {"events",
                  {message_event(1, "Hello!"),
                   event(
                       "update_status", 2,
                       {{"status",
                         dvproto::json::parse(
                             R"({"plname":"Aster","x":1,"y":1,"z":1,"rank":"","rolename":"","gendername":"","racename":"","level_desc":"","statusitems":[],"score":0,"xp":0,"gold":0,"moves":0,"max_rank_sz":0,"st":0,"st_extra":0,"dx":0,"co":0,"in":0,"wi":0,"ch":0,"align":0,"hp":9,"hpmax":9,"en":0,"enmax":0,"ac":0,"level":1,"wt":0,"wtcap":0,"invslots":0,"coinsym":36,"monnum":0,"cur_monnum":0,"can_enhance":false})")}})}}});
            peer.send(
                event("getdir", 3, {{"id", 1}, {"query", "In what direction?"}, {"restricted", false}}));
            dir_answer = expect(peer, "answer");
            peer.send(
                event("display_menu", 4,
                      {{"id", 2},
                       {"menu", {{0, 2, 0, "Things", 0, 0, false}, {5, 1, 0, "a thing", 'a', 0, false}}},
                       {"title", "Pick"},
                       {"how", PICK_ONE},
                       {"placement", 0}}));
            // The menu is still unanswered and play_game is still open when this request arrives,
            // so its reply has to reach the nested call without ending either of them.
            const json commands = expect(peer, "get_commands"); // asked from inside the menu
            peer.send(reply(commands, {{"commands", two_commands}}));
            menu_answer = expect(peer, "answer");
            // Bears the id of the play request made before all the prompts; this reply is what
            // lets dvnet_play_game return.
            peer.send(reply(play, {{"status", GAME_OVER}}));
            const json games = expect(peer, "list_games");
            peer.send(
                reply(games, {{"games", {{7, LS_DONE, 0, "Aster", "Val", "Hum", "Fem", "Neu", "dead"}}}}));
        }});
    ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << dvnet_last_error();
    EXPECT_TRUE(dvnet_connected());
    EXPECT_TRUE(dvnet_connection_encrypted());
    EXPECT_EQ(std::string(dvnet_peer_fingerprint()), server_cert.fingerprint);
    EXPECT_EQ(dvnet_server_ver.major, 2);
    EXPECT_EQ(dvnet_server_ver.patchlevel, 4);
    EXPECT_GE(dvnet_get_socket_fd(), 0);

    EXPECT_EQ(dvnet_play_game(7, FM_PLAY), GAME_OVER) << dvnet_last_error();
    // "status 9" is the hp of the status sent above, and "menu 2" counts the two items of the
    // menu.
    EXPECT_EQ(calls, (std::vector<std::string>{"message Hello!", "status 9", "getdir In what direction?",
                                               "menu 2 commands 2 search"}));
    int count = 0;
    dvnet_game *games = dvnet_list_games(1, 0, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(games[0].gameid, 7);
    EXPECT_STREQ(games[0].i.game_state, "dead");
    // The list belongs to the caller, who releases it with free.
    std::free(games);
    dvnet_disconnect();
    EXPECT_EQ(server.finish(), "");
    EXPECT_EQ(seen_login.at("user"), "aster");
    EXPECT_EQ(seen_login.at("password"), "secret");
    EXPECT_EQ(dir_answer.at("id"), 1);
    EXPECT_EQ(dir_answer.at("dir"), DIR_W);
    // 5 is the id the script gave the second menu item, the one the callback picked.
    EXPECT_EQ(menu_answer.at("ids"), json::array({5}));
    EXPECT_FALSE(dvnet_connected());
}

// Uses three connections: one lost at a prompt, one resumed and lost again, and one where the
// server begins its numbering anew. The test calls dvnet_connect just once, so the second and
// third connections are made inside dvnet_play_game.
TEST_F(ServerMode, ADroppedConnectionIsANetworkErrorAndTheNextPlayResumesWhereItStood) {
    json resume, resume_again;
    FakeServer server(
        server_cert.cert, server_cert.key,
        {[&](FakePeer &peer) {
             greet(peer, true);
             expect(peer, "play_game");
             peer.send({{"t", "batch"},
                        {"seq", 2},
                        {"events", {message_event(1, "one"), message_event(2, "two")}}});
             peer.send(event("getdir", 3, {{"id", 1}, {"query", "Where?"}, {"restricted", false}}));
             peer.close(); // before the answer arrives
         },
         [&](FakePeer &peer) {
             greet(peer, true);
             resume = expect(peer, "resume");
             // the session went on: the open question again, then what follows
             peer.send(event("getdir", 3, {{"id", 1}, {"query", "Where again?"}, {"restricted", false}}));
             expect(peer, "answer");
             peer.send({{"t", "batch"}, {"seq", 4}, {"events", {message_event(4, "three")}}});
             peer.close();
         },
         [&](FakePeer &peer) {
             greet(peer, true);
             resume_again = expect(peer, "resume");
             // a server that could not keep the session starts the game afresh, numbering too
             peer.send({{"t", "batch"}, {"seq", 1}, {"events", {message_event(1, "afresh")}}});
             peer.send(reply(resume_again, {{"status", GAME_DETACHED}}));
         }});
    ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << dvnet_last_error();
    // The question is put to the user before the loss is noticed, which is why "getdir Where?" is
    // in the record although its answer reached nobody.
    EXPECT_EQ(dvnet_play_game(7, FM_PLAY), ERR_NETWORK_ERROR);
    EXPECT_NE(std::string(dvnet_last_error()), "");
    EXPECT_TRUE(dvnet_connected()); // the account stays: the retry reconnects
    EXPECT_EQ(dvnet_play_game(7, FM_PLAY), ERR_NETWORK_ERROR);
    EXPECT_EQ(dvnet_play_game(7, FM_PLAY), GAME_DETACHED) << dvnet_last_error();
    EXPECT_EQ(server.finish(), "");
    EXPECT_EQ(resume.at("game"), 7);
    // The question numbered 3 was the last event received, even though it was not answered. The
    // second connection adds event 4, so the next resume asks from there.
    EXPECT_EQ(resume.at("seq"), 3);
    EXPECT_EQ(resume_again.at("seq"), 4);
    EXPECT_EQ(calls, (std::vector<std::string>{"message one", "message two", "getdir Where?",
                                               "getdir Where again?", "message three", "message afresh"}));
}

// Only a player's game is kept for it on the server: a watch or a replay cut off starts again
// in its own mode (a resume would be a request to play the game).
TEST_F(ServerMode, AWatchOrReplayCutOffStartsAgainInItsOwnMode) {
    for (const dv_followmode mode : {FM_WATCH, FM_REPLAY}) {
        json again;
        FakeServer server(server_cert.cert, server_cert.key,
                          {[&](FakePeer &peer) {
                               greet(peer, true);
                               expect(peer, "play_game");
                               peer.send({{"t", "batch"}, {"seq", 1}, {"events", {message_event(1, "one")}}});
                               peer.close();
                           },
                           [&](FakePeer &peer) {
                               greet(peer, true);
                               // Taken with receive and not expect, so that a wrong kind of
                               // message is reported by the checks below together with its mode.
                               again = peer.receive();
                               peer.send(reply(again, {{"status", GAME_DETACHED}}));
                           }});
        ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << dvnet_last_error();
        EXPECT_EQ(dvnet_play_game(7, mode), ERR_NETWORK_ERROR);
        EXPECT_EQ(dvnet_play_game(7, mode), GAME_DETACHED) << dvnet_last_error();
        EXPECT_EQ(server.finish(), "");
        EXPECT_EQ(again.value("t", ""), "play_game") << mode << ": " << again.dump();
        EXPECT_EQ(again.value("mode", -1), mode) << again.dump();
        dvnet_disconnect();
    }
}

// The connection goes while the pause callback is waiting, so the loss is found by the socket
// check made inside that callback and not by the play loop.
TEST_F(ServerMode, AConnectionLostUnderAMoreIsANetworkError) {
    FakeServer server(server_cert.cert, server_cert.key, {[&](FakePeer &peer) {
                          greet(peer, true);
                          expect(peer, "play_game");
                          peer.send(event("pause", 1, {{"reason", P_MESSAGE}}));
                          peer.close();
                      }});
    ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << dvnet_last_error();
    EXPECT_EQ(dvnet_play_game(7, FM_PLAY), ERR_NETWORK_ERROR);
    EXPECT_TRUE(dvnet_connected()); // the retry reconnects
    // The script sends no cancel: the library itself calls win_server_cancel when the connection
    // is lost, so that an open prompt can be taken down.
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "server_cancel"}));
    EXPECT_EQ(server.finish(), "");
}

TEST_F(ServerMode, AMalformedMessageEndsPlayWithANetworkError) {
    // Valid when sent alone, so in the batch case only its place inside a batch can be the reason
    // for the refusal.
    const json good_question = event("getdir", 1, {{"id", 1}, {"query", "?"}, {"restricted", false}});
    // Messages that can be built beforehand are stored as bytes. Empty bytes mark the status case,
    // whose reply needs the id of the play request and so is made inside the script.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"an oversized frame", std::string("\x7f\xff\xff\xff", 4)},
        {"not JSON", *dvproto::encode_frame("x") + "\x00\x00\x00\x03{{{"},
        {"a field out of range", *dvproto::encode_frame(event("pause", 1, {{"reason", 7}}))},
        {"an unknown message", *dvproto::encode_frame({{"t", "teleport"}})},
        {"a reply to nothing asked", *dvproto::encode_frame({{"t", "reply"}, {"id", 99}})},
        {"a question inside a batch", *dvproto::encode_frame({{"t", "batch"}, {"events", {good_question}}})},
        {"a status out of range", ""},
    };
    for (const Case &c : cases) {
        calls.clear();
        FakeServer server(server_cert.cert, server_cert.key, {[&](FakePeer &peer) {
                              greet(peer, true);
                              const json play = expect(peer, "play_game");
                              if (c.bytes.empty())
                                  peer.send(reply(play, {{"status", 14}}));
                              else
                                  peer.send_bytes(c.bytes);
                              // Keeps the server's side open until the client acts. Were the
                              // script to end here, the network error could come from the server's
                              // own close and would prove nothing about the message.
                              peer.closed_by_client();
                          }});
        ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << c.name << ": " << dvnet_last_error();
        EXPECT_EQ(dvnet_play_game(1, FM_WATCH), ERR_NETWORK_ERROR) << c.name;
        // Not even a cancel may be recorded: the message is rejected before any callback is made
        // for it.
        EXPECT_TRUE(calls.empty()) << c.name;
        dvnet_disconnect();
        EXPECT_EQ(server.finish(), "") << c.name;
    }
}

TEST_F(ServerMode, TheCertificateIsCheckedBeforeAnythingIsSent) {
    // Puts a colon between each pair of digits, turning "abcd" into "ab:cd", the form in which
    // openssl prints a fingerprint.
    std::string with_colons;
    for (std::size_t i = 0; i < server_cert.fingerprint.size(); i += 2)
        with_colons += (i ? ":" : "") + server_cert.fingerprint.substr(i, 2);
    // Each case sets what the client trusts against the certificate the server shows. The rows
    // with both an authority and a fingerprint require both to match: a good authority does not
    // make up for a wrong fingerprint.
    struct Case {
        const char *name;
        const char *ca;
        std::string fingerprint;
        const TestCertificate &shown;
        bool accepted;
    } cases[] = {
        {"its own certificate as the authority", server_cert.cert.c_str(), "", server_cert, true},
        {"the pinned fingerprint", nullptr, server_cert.fingerprint, server_cert, true},
        {"the fingerprint written with colons", nullptr, with_colons, server_cert, true},
        {"another certificate than the authority's", server_cert.cert.c_str(), "", other_cert, false},
        {"a wrong fingerprint", nullptr, other_cert.fingerprint, server_cert, false},
        {"a wrong fingerprint beside a good authority", server_cert.cert.c_str(), other_cert.fingerprint,
         server_cert, false},
        {"no trust given: the system's authorities", nullptr, "", server_cert, false},
        {"signed by the authority, for this host", authority.cert.c_str(), "", signed_cert, true},
        {"signed by the authority, for another host", authority.cert.c_str(), "", misnamed_cert, false},
        {"a fingerprint that is no fingerprint", nullptr, "12:34", server_cert, false},
    };
    for (const Case &c : cases) {
        // An empty fingerprint is passed as a null pointer, meaning none is given. A null
        // authority file together with it leaves just the system's authorities.
        dvnet_set_tls_trust(c.ca, c.fingerprint.empty() ? nullptr : c.fingerprint.c_str());
        bool silent = false;
        FakeServer server(c.shown.cert, c.shown.key, {[&](FakePeer &peer) {
                              // For a refused certificate the script sends no greeting; it only
                              // notes whether the client hung up without a byte of its protocol
                              // having arrived.
                              if (c.accepted)
                                  greet(peer, true);
                              else
                                  silent = peer.closed_by_client();
                          }});
        EXPECT_EQ(connect(server), c.accepted ? AUTH_SUCCESS_NEW : NO_CONNECTION) << c.name;
        if (!c.accepted) {
            EXPECT_NE(std::string(dvnet_last_error()).find("certificate"), std::string::npos)
                << c.name << ": " << dvnet_last_error();
            // The fingerprint remains available after a refusal, so a client can show which
            // certificate it was offered.
            EXPECT_EQ(std::string(dvnet_peer_fingerprint()), c.shown.fingerprint) << c.name;
        }
        dvnet_disconnect();
        EXPECT_EQ(server.finish(), "") << c.name;
        // silent is written by the server's thread, so it is compared only after finish has joined
        // it.
        EXPECT_EQ(silent, !c.accepted) << c.name << ": the password must not leave";
    }
}

// Runs through the results a login can have: success, the two rejections by the server's auth
// code, and a refusal that comes as an error message.
TEST_F(ServerMode, LoginOutcomesAndPlainTcpAreReported) {
    struct Case {
        const char *name;
        int auth; // 0: the server refuses with a message
        bool plain;
        int expected;
    } cases[] = {
        {"logged in over plain TCP", 3, true, AUTH_SUCCESS_NEW},
        {"unknown user", 1, false, AUTH_FAILED_UNKNOWN_USER},
        {"wrong password", 2, false, AUTH_FAILED_BAD_PASSWORD},
        {"throttled", 0, false, NO_CONNECTION},
    };
    for (const Case &c : cases) {
        dvnet_set_plain_tcp(c.plain);
        // Empty file names make the fake server speak plain TCP, which must agree with the
        // client's setting made just before.
        FakeServer server(c.plain ? "" : server_cert.cert, c.plain ? "" : server_cert.key,
                          {[&](FakePeer &peer) {
                              if (c.auth) {
                                  greet(peer, !c.plain, c.auth);
                                  return;
                              }
                              // greet always ends in a reply with an auth code, so the refusal
                              // spells out the opening itself. The error bears the login's id,
                              // which ties it to that request.
                              expect(peer, "hello");
                              peer.send({{"t", "hello"},
                                         {"protocol", 1},
                                         {"server", {{"major", 1}, {"minor", 0}, {"patchlevel", 0}}},
                                         {"encrypted", true}});
                              const json login = expect(peer, "login");
                              peer.send({{"t", "error"},
                                         {"id", login.at("id")},
                                         {"message", "Too many failed logins; try again later."}});
                          }});
        EXPECT_EQ(connect(server), c.expected) << c.name;
        if (c.expected == AUTH_SUCCESS_NEW) {
            // The one successful case is the plain TCP one, so it has to be reported as not
            // encrypted.
            EXPECT_FALSE(dvnet_connection_encrypted()) << c.name;
        } else {
            EXPECT_FALSE(dvnet_connected()) << c.name;
        }
        if (!c.auth) {
            EXPECT_STREQ(dvnet_last_error(), "Too many failed logins; try again later.");
        }
        dvnet_disconnect();
        EXPECT_EQ(server.finish(), "") << c.name;
    }
}

TEST_F(ServerMode, WhatArrivesDuringAPromptIsShownThroughTheSocket) {
    dvnet_set_plain_tcp(1); // what is written at once arrives in one read
    FakeServer server(
        "", "", {[&](FakePeer &peer) {
            greet(peer, false);
            const json play = expect(peer, "play_game");
            peer.send(event("getdir", 1, {{"id", 1}, {"query", "Where?"}, {"restricted", false}}));
            const json commands = expect(peer, "get_commands");
            // in one write with the reply: only the library knows they are there
            peer.send_bytes(*dvproto::encode_frame(reply(commands, {{"commands", two_commands}})) +
                            *dvproto::encode_frame(message_event(2, "meanwhile")));
            // Holds the cancel back until the client has shown the message. Sent earlier, it could
            // end the prompt first, and the test would not prove that the waiting message was
            // noticed.
            const json shown = expect(peer, "get_commands"); // asked when "meanwhile" was shown
            peer.send(reply(shown, {{"commands", two_commands}}));
            // Ends the loop in the prompt callback, which then returns its direction; hence the
            // answer expected next.
            peer.send(event("server_cancel", 3));
            expect(peer, "answer");
            peer.send(reply(play, {{"status", GAME_DETACHED}}));
        }});
    ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << dvnet_last_error();
    watch_socket_in_getdir = true;
    EXPECT_EQ(dvnet_play_game(3, FM_WATCH), GAME_DETACHED) << dvnet_last_error();
    // The message stands between the question and the cancel, so it was shown while the prompt was
    // open and not after it.
    EXPECT_EQ(calls, (std::vector<std::string>{"getdir Where?", "message meanwhile", "server_cancel"}));
    EXPECT_EQ(server.finish(), "");
}

// A spectator that fell behind (its terminal was slow, its machine slept) finds a long stream
// waiting at its prompt: all of it is shown, none of it ends the connection.
TEST_F(ServerMode, ALongStreamWaitingAtAPromptIsShownWhole) {
    dvnet_set_plain_tcp(1); // what is written at once arrives in one read
    constexpr int behind = 300;
    FakeServer server(
        "", "", {[&](FakePeer &peer) {
            greet(peer, false);
            const json play = expect(peer, "play_game");
            peer.send(event("getdir", 1, {{"id", 1}, {"query", "Where?"}, {"restricted", false}}));
            peer.send(reply(expect(peer, "get_commands"), {{"commands", two_commands}}));
            // Builds everything as one string and sends it in a single write. With 300 messages
            // the numbers run from 2 to 301, and the cancel that closes the prompt gets 302.
            std::string stream;
            for (int i = 0; i < behind; i++)
                stream += *dvproto::encode_frame(message_event(2 + i, "a turn"));
            stream += *dvproto::encode_frame(event("server_cancel", 2 + behind));
            peer.send_bytes(stream);
            expect(peer, "answer");
            peer.send(reply(play, {{"status", GAME_DETACHED}}));
        }});
    ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << dvnet_last_error();
    watch_socket_in_getdir = true;
    EXPECT_EQ(dvnet_play_game(3, FM_WATCH), GAME_DETACHED) << dvnet_last_error();
    // An exact count catches lost messages as well as repeated ones, and the cancel coming last
    // shows that none was put off until after it.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "message a turn"), behind);
    EXPECT_EQ(calls.back(), "server_cancel");
    EXPECT_EQ(server.finish(), "");
}

// The game may end (stopped on the server) while the user asks something from a prompt: its end
// overtakes the answer, and play ends with the game's status rather than as a lost connection.
TEST_F(ServerMode, TheEndOfPlayArrivingBeforeAnAnswerEndsPlay) {
    FakeServer server(
        server_cert.cert, server_cert.key, {[&](FakePeer &peer) {
            greet(peer, true);
            const json play = expect(peer, "play_game");
            peer.send(event("getdir", 1, {{"id", 1}, {"query", "Where?"}, {"restricted", false}}));
            const json commands = expect(peer, "get_commands");
            // The order is the point: the cancel and the end of play go out before the reply the
            // client is waiting for. The library has to remember that play ended, go on to its own
            // reply, and return the status once the callback is done.
            peer.send(event("server_cancel", 2));
            peer.send(reply(play, {{"status", GAME_DETACHED}}));
            peer.send(reply(commands, {{"commands", two_commands}}));
            expect(peer, "answer"); // to the withdrawn question, which the server ignores
        }});
    ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << dvnet_last_error();
    watch_socket_in_getdir = true;
    EXPECT_EQ(dvnet_play_game(3, FM_PLAY), GAME_DETACHED) << dvnet_last_error();
    EXPECT_EQ(calls, (std::vector<std::string>{"getdir Where?", "server_cancel"}));
    // The end of play is no fault of the connection, so the session stays usable.
    EXPECT_TRUE(dvnet_connected());
    EXPECT_EQ(server.finish(), "");
}

TEST_F(ServerMode, AReplyWithoutItsFieldIsAFailureNotACrash) {
    FakeServer server(server_cert.cert, server_cert.key, {[&](FakePeer &peer) {
                          greet(peer, true);
                          // The reply has the right id but lacks its "games" list, so it reaches
                          // the waiting call and fails only when its content is read.
                          peer.send(reply(expect(peer, "list_games")));
                          peer.closed_by_client();
                      }});
    ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << dvnet_last_error();
    // Starts at -1 so that the 0 checked below must have been written by the failing call.
    int count = -1;
    EXPECT_EQ(dvnet_list_games(0, 0, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_NE(std::string(dvnet_last_error()).find("games"), std::string::npos) << dvnet_last_error();
    EXPECT_EQ(dvnet_get_socket_fd(), -1); // a server that says such things is not talked to further
    dvnet_disconnect();
    EXPECT_EQ(server.finish(), "");
}

TEST_F(ServerMode, AQuestionWithdrawnInTheSameBreathIsNeverShown) {
    FakeServer server(
        server_cert.cert, server_cert.key, {[&](FakePeer &peer) {
            greet(peer, true);
            const json play = expect(peer, "play_game");
            // one write: the cancel sits behind the question, not on the socket
            peer.send_bytes(*dvproto::encode_frame(
                                event("getdir", 1, {{"id", 1}, {"query", "Where?"}, {"restricted", false}})) +
                            *dvproto::encode_frame(event("server_cancel", 2)) +
                            *dvproto::encode_frame(reply(play, {{"status", GAME_DETACHED}})));
        }});
    ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << dvnet_last_error();
    EXPECT_EQ(dvnet_play_game(3, FM_PLAY), GAME_DETACHED) << dvnet_last_error();
    // The question is missing from the record: the library looked at what had already arrived
    // behind it before calling the prompt. Hence the script expects no answer.
    EXPECT_EQ(calls, std::vector<std::string>{"server_cancel"});
    EXPECT_EQ(server.finish(), "");
}

// Covers both moments at which a server may say goodbye: while a request waits for its reply, and
// while the client is idle and learns of it only through the socket.
TEST_F(ServerMode, TheServersPartingWordsAreKept) {
    // Has no id, unlike the refusal of a login, since it answers no request.
    const json parting = {{"t", "error"}, {"message", "Closed after 300 s without a word."}};
    for (const bool while_asking : {false, true}) {
        FakeServer server(server_cert.cert, server_cert.key, {[&](FakePeer &peer) {
                              greet(peer, true);
                              if (while_asking)
                                  expect(peer, "list_games");
                              peer.send(parting);
                              peer.close();
                          }});
        ASSERT_EQ(connect(server), AUTH_SUCCESS_NEW) << dvnet_last_error();
        if (while_asking) {
            int count = 0;
            EXPECT_EQ(dvnet_list_games(0, 0, &count), nullptr);
        } else {
            pollfd fd{dvnet_get_socket_fd(), POLLIN, 0};
            // Goes on until the library drops the socket, for at most 50 rounds of 100 ms, about
            // five seconds. The message and the close may arrive separately, so one check need not
            // be enough.
            for (int i = 0; i < 50 && dvnet_get_socket_fd() >= 0; i++)
                if (poll(&fd, 1, 100) > 0)
                    dvnet_check_socket_fd();
        }
        EXPECT_EQ(dvnet_get_socket_fd(), -1) << while_asking;
        // The closing of the connection must not replace the server's own explanation with a
        // general network error.
        EXPECT_NE(std::string(dvnet_last_error()).find("Closed after 300 s without a word."),
                  std::string::npos)
            << while_asking << ": " << dvnet_last_error();
        dvnet_disconnect();
        EXPECT_EQ(server.finish(), "");
    }
}

// Brackets are accepted around the address, as in a host and port written together, and must be
// gone before it is used. The server listens on ::1 here instead of the default 127.0.0.1.
TEST_F(ServerMode, AnIpv6AddressIsReachedWithOrWithoutBrackets) {
    for (const char *host : {"::1", "[::1]"}) {
        FakeServer server(server_cert.cert, server_cert.key, {[&](FakePeer &peer) { greet(peer, true); }},
                          "::1");
        EXPECT_EQ(dvnet_connect(host, server.port(), "aster", "secret", nullptr, 0), AUTH_SUCCESS_NEW)
            << host << ": " << dvnet_last_error();
        dvnet_disconnect();
        EXPECT_EQ(server.finish(), "") << host;
    }
}
