// Games on a real server: created, played, saved, listed, loaded, finished and scored; watched
// live; resumed after a cut connection; surviving a killed server; shared by two servers on one
// PostgreSQL database.
#include "events.h"
#include "player.h"
#include "postgres_fixture.h"
#include "server_process.h"
#include "wire_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <thread>

namespace {

using servertest::json;
using servertest::Player;
using servertest::ServerProcess;
using servertest::WireClient;

// These travel as "how" in exit_game. The play that ends this way reports status 0 after a save
// and 1 after a quit.
constexpr int EXIT_SAVE_ = 0, EXIT_QUIT_ = 1;
// A freshly started or loaded game is given "welcome" as its first command; the other three let
// game time pass, so the turn counter rises above 1.
const std::deque<std::string> a_few_turns = {"welcome", "search", "search", "wait"};

// Every test gets its own data folder and its own server process, so accounts, game numbers and
// scores start empty. Derived fixtures change the server by overriding settings().
class Games : public testing::Test {
  protected:
    // The settings are merged here and not in a constructor, where the virtual call would not
    // reach a derived fixture. A key given by settings() replaces the quick default, and the
    // folder must be complete before the server starts on it.
    void SetUp() override {
        auto all = servertest::quick_settings();
        for (const auto &[k, v] : settings())
            all[k] = v;
        servertest::make_data_dir(dir(), all);
        server = std::make_unique<ServerProcess>(dir());
        ASSERT_TRUE(server->running()) << server->output();
    }
    virtual std::map<std::string, std::string> settings() const { return {}; }
    std::filesystem::path dir() const { return tmp / "srv"; }
    // Tries to open the account as a new one first. If the server answers with an error, as it
    // does when the name is taken, a second connection logs in with the same derived password. The
    // same call thus serves a user's first and later logins; a null "on" means the fixture's
    // server.
    std::unique_ptr<WireClient> login(const std::string &user, ServerProcess *on = nullptr) {
        auto c = std::make_unique<WireClient>((on ? on : server.get())->port(), dir() / "tls" / "server.crt");
        auto r = c->open(user, "pw-" + user, true);
        if (r && r->value("t", "") == "error") {
            c = std::make_unique<WireClient>((on ? on : server.get())->port(), dir() / "tls" / "server.crt");
            r = c->open(user, "pw-" + user);
        }
        // A missing answer or a missing "auth" field counts as failure. The client is returned
        // even then, so callers can dereference it.
        EXPECT_TRUE(r && r->value("auth", 0) == 3) << (r ? r->dump() : "no answer");
        return c;
    }
    // A new game with the server's defaults and a fixed seed.
    int64_t new_game(WireClient &c) {
        // The server's own option list is edited and sent back whole, so the request holds every
        // option the server offers.
        auto options = c.request({{"t", "get_options"}});
        EXPECT_TRUE(options && options->contains("options")) << (options ? options->dump() : "");
        json list = (*options)["options"];
        for (json &o : list)
            if (o.value("name", "") == "seed")
                o["value"] = "server-tests";
        auto made = c.request({{"t", "create_game"}, {"options", list}});
        EXPECT_TRUE(made) << "no reply to create_game";
        // Both a missing reply and a reply without a game number give -1, so a caller's check for
        // a number above 0 covers both.
        return made ? made->value("game", std::int64_t{-1}) : -1;
    }
    // Each row is an array: the tests read the game number at index 0, its state at 1 (0 saved, 2
    // in progress) and the character's name at 3. With show_all set to 1 the list covers
    // everyone's games.
    std::vector<json> games(WireClient &c, int completed, int show_all = 0) {
        auto r = c.request({{"t", "list_games"}, {"completed", completed}, {"show_all", show_all}});
        EXPECT_TRUE(r && r->contains("games")) << (r ? r->dump() : "");
        return r ? (*r)["games"].get<std::vector<json>>() : std::vector<json>{};
    }
    // Mode 0 plays the game and mode 1 watches it.
    static json play_request(int64_t game, int mode = 0) {
        return {{"t", "play_game"}, {"game", game}, {"mode", mode}};
    }

    // Members are destroyed in reverse order, so the server goes before the folder it works in.
    // Swapping these two would remove the files under a running server.
    testsupport::TempDir tmp;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(Games, PlayedSavedListedLoadedFinishedAndScored) {
    auto c = login("Aldric");
    int64_t game = new_game(*c);
    ASSERT_GT(game, 0);
    Player p(*c);
    ASSERT_TRUE(p.start(play_request(game)));
    // play() returns true once the commands are used up and the next command request is open, so
    // the picture is settled when it is read below.
    ASSERT_TRUE(p.play(a_few_turns)) << "no command request came";
    EXPECT_TRUE(p.picture.has_screen);
    int turn = p.picture.turn;
    EXPECT_GT(turn, 1);
    // leave() returns the late reply to play_game, not the one to exit_game, so the status tells
    // how the play ended.
    auto saved = p.leave(EXIT_SAVE_);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value("status", -1), 0) << saved->dump(); // GAME_DETACHED

    auto current = games(*c, 0);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0][0], game);
    EXPECT_EQ(current[0][1], 0) << "saved";
    EXPECT_EQ(current[0][3], "Aldric") << "the character carries the account's name";
    EXPECT_TRUE(games(*c, 1).empty());

    // A new Player starts with its own picture, so the turn compared below can come only from the
    // loaded game.
    Player again(*c);
    ASSERT_TRUE(again.start(play_request(game)));
    ASSERT_TRUE(again.play({"welcome", "search"}));
    EXPECT_GT(again.picture.turn, turn) << "the game went on from where it was saved";
    auto over = again.leave(EXIT_QUIT_);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->value("status", -1), 1) << over->dump(); // GAME_OVER

    EXPECT_TRUE(games(*c, 0).empty());
    ASSERT_EQ(games(*c, 1).size(), 1u);
    auto scores =
        c->request({{"t", "get_topten"}, {"player", nullptr}, {"top", 10}, {"around", 2}, {"own", false}});
    ASSERT_TRUE(scores && scores->contains("entries")) << (scores ? scores->dump() : "");
    ASSERT_FALSE((*scores)["entries"].empty());
    // This is the one game finished on a fresh server, so it must be the first entry.
    EXPECT_EQ((*scores)["entries"][0]["name"], "Aldric");
    // someone else sees it among everyone's games, not among their own
    auto other = login("Bryn");
    EXPECT_TRUE(games(*other, 1).empty());
    EXPECT_EQ(games(*other, 1, 1).size(), 1u);
    // Bryn asks to play a game that is over and belongs to Aldric.
    auto refused = other->request(play_request(game));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->value("t", ""), "error");
}

// Each case spoils one option and expects no game. An unknown mode value has a fixed message,
// while for the others either an error or a reply with game -1 is accepted.
TEST_F(Games, CreationOptionsAreCheckedAndNothingIsLeftOfARefusedGame) {
    auto c = login("Bea");
    auto options = (*c->request({{"t", "get_options"}}))["options"];
    struct Case {
        const char *option;
        json value;
        const char *error; // "" for a game the engine refuses (game -1)
    } cases[] = {
        {"mode", 2, "Debug mode is not offered on this server."},
        {"role", 99, ""},
        {"hp_warning", "many", ""},
    };
    for (const Case &k : cases) {
        // The copy is taken anew for each case, so a bad value from one round does not spoil the
        // next.
        json list = options;
        for (json &o : list)
            if (o.value("name", "") == k.option)
                o["value"] = k.value;
        auto r = c->request({{"t", "create_game"}, {"options", list}});
        ASSERT_TRUE(r) << k.option;
        if (*k.error)
            EXPECT_EQ(r->value("message", ""), k.error) << r->dump();
        else
            EXPECT_TRUE(r->value("t", "") == "error" || r->value("game", 0) == -1)
                << k.option << " " << r->dump();
    }
    // A refused game must leave neither a row in the account's list nor a file in the games
    // folder.
    EXPECT_TRUE(games(*c, 0).empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir() / "games"));
}

TEST_F(Games, SigtermSavesTheGamesAndTellsThePlayers) {
    auto c = login("Ugo");
    int64_t game = new_game(*c);
    Player p(*c);
    ASSERT_TRUE(p.start(play_request(game)));
    ASSERT_TRUE(p.play(a_few_turns));
    int turn = p.picture.turn;
    server->signal(SIGTERM);
    // With the question still set, play() would find no commands left and return true at once,
    // without reading the final reply.
    p.open_question.reset(); // withdrawn by the server
    ASSERT_TRUE(p.play({}, 20));
    // play() also returns true when another command request arrives, so the end of play has to be
    // checked on its own.
    ASSERT_TRUE(p.final);
    EXPECT_EQ(p.final->value("status", -1), 0) << p.final->dump(); // detached: saved
    // The notice belongs to the connection and not to the game, so it is read straight from the
    // client after the game's final reply.
    auto told = c->receive(5);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->value("message", ""), "The server is stopping.");
    // The signal has already been sent; this checks that the process ends with status 0. It must
    // be gone before a new server is started on the same folder.
    EXPECT_EQ(server->stop(SIGTERM), 0);
    server = std::make_unique<ServerProcess>(dir());
    auto again = login("Ugo");
    auto listed = games(*again, 0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0][1], 0);
    Player loaded(*again);
    ASSERT_TRUE(loaded.start(play_request(game)));
    ASSERT_TRUE(loaded.play({"welcome"}));
    EXPECT_GE(loaded.picture.turn, turn);
    EXPECT_TRUE(loaded.leave(EXIT_SAVE_));
}

TEST_F(Games, OptionsAreKeptPerAccountAndCheckedAsTheEngineChecksThem) {
    auto c = login("Cara");
    // Gives false for a missing reply, an error or "ok" being false, so a refusal passes
    // EXPECT_FALSE in whichever form it comes.
    auto set = [&](const std::string &name, json value) {
        auto r = c->request({{"t", "set_option"}, {"name", name}, {"value", value}});
        return r && r->value("ok", false);
    };
    EXPECT_TRUE(set("hp_warning", 25));
    EXPECT_FALSE(set("hp_warning", 1000)) << "out of range";
    EXPECT_FALSE(set("no_such_option", 1));
    auto r = c->request({{"t", "set_option"}, {"name", "hunger"}, {"value", "yes"}});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->value("ok", false)) << "a text for a boolean";
    auto value_of = [](WireClient &w, const std::string &name) {
        auto options = w.request({{"t", "get_options"}});
        for (const json &o : (*options)["options"])
            if (o.value("name", "") == name)
                return o["value"];
        return json();
    };
    EXPECT_EQ(value_of(*c, "hp_warning"), 25);
    // The temporary client lives until the end of the whole expression, so its connection is still
    // open while value_of asks.
    EXPECT_NE(value_of(*login("Dov"), "hp_warning"), 25) << "another account keeps the defaults";
    EXPECT_EQ(value_of(*login("Cara"), "hp_warning"), 25) << "kept across connections";
}

// The watcher joins after several turns, so its map can match the player's only if the server
// sends the present state and not just the changes from then on.
TEST_F(Games, ASpectatorJoiningLateSeesTheSameMapAndFollows) {
    auto c = login("Esk");
    int64_t game = new_game(*c);
    Player p(*c);
    ASSERT_TRUE(p.start(play_request(game)));
    ASSERT_TRUE(p.play(a_few_turns));
    auto w = login("Fen");
    Player watcher(*w);
    ASSERT_TRUE(watcher.start(play_request(game, 1)));
    ASSERT_TRUE(watcher.play({}, 10)); // the picture, then its own command request
    ASSERT_TRUE(watcher.picture.has_screen);
    EXPECT_EQ(watcher.picture.map_text(), p.picture.map_text());
    EXPECT_EQ(watcher.picture.turn, p.picture.turn);

    ASSERT_TRUE(p.play({"search", "search"}));
    // The watcher still has an open command request, so play() would return at once. drain() keeps
    // reading for the full second instead.
    watcher.drain(1); // the stream: the watcher's copy follows the player's
    EXPECT_EQ(watcher.picture.turn, p.picture.turn);
    EXPECT_EQ(watcher.picture.map_text(), p.picture.map_text());
    EXPECT_TRUE(p.leave(EXIT_SAVE_));
}

// When the player leaves, the watch ends at once: the spectator is told and released, and the
// player's own leaving does not wait for it.
TEST_F(Games, SpectatorsAreReleasedWhenThePlayerSavesOrEndsTheGame) {
    struct Case {
        int how;
        int watcher_status;
    };
    // Both rounds use the same names. In the second one login() finds them taken and falls back to
    // an ordinary login.
    for (Case k : {Case{EXIT_SAVE_, 0}, Case{EXIT_QUIT_, 1}}) { // GAME_DETACHED, GAME_OVER
        SCOPED_TRACE(k.how);
        auto c = login("Lorn");
        int64_t game = new_game(*c);
        Player p(*c);
        ASSERT_TRUE(p.start(play_request(game)));
        ASSERT_TRUE(p.play(a_few_turns));
        auto w = login("Mira");
        Player watcher(*w);
        ASSERT_TRUE(watcher.start(play_request(game, 1)));
        ASSERT_TRUE(watcher.play({}, 10));
        ASSERT_TRUE(watcher.open_question) << "the spectator sits at its prompt";

        // The time runs only over the player's leaving, while the watcher's prompt is deliberately
        // left unanswered. A server that waited for that answer would exceed the three seconds.
        auto before = std::chrono::steady_clock::now();
        auto left = p.leave(k.how);
        ASSERT_TRUE(left);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3))
            << "the player's leaving waited for the spectator";
        // Forgetting the unanswered question makes play() read on until the final reply arrives.
        watcher.open_question.reset();
        ASSERT_TRUE(watcher.play({}, 5));
        ASSERT_TRUE(watcher.final) << "the spectator was never released";
        EXPECT_EQ(watcher.final->value("status", -1), k.watcher_status) << watcher.final->dump();
    }
}

// The same through the client library: a headless spectator at its prompt ends its watch and
// exits once the player has saved.
TEST_F(Games, ADvscriptSpectatorExitsWhenThePlayerSaves) {
    auto c = login("Nell");
    int64_t game = new_game(*c);
    Player p(*c);
    ASSERT_TRUE(p.start(play_request(game)));
    ASSERT_TRUE(p.play(a_few_turns));
    // The returned client is dropped at once; the call is here to create the account, with the
    // password that the child process gets below.
    login("Olaf");
    const auto trace = tmp / "watch-trace";
    testsupport::write_file(tmp / "empty-script", "");
    // Set before the thread starts and removed after it is joined, so the environment does not
    // change while the child is being started.
    setenv("DVSCRIPT_PASSWORD", "pw-Olaf", 1);
    testsupport::RunResult watch;
    // bounded by timeout(1), so a watch that never ends fails the test instead of hanging it
    std::thread watcher([&] {
        watch =
            testsupport::run({"/usr/bin/timeout", "20", testsupport::build_program("dvscript").string(),
                              "--connect", "127.0.0.1:" + std::to_string(server->port()), "--user", "Olaf",
                              "--ca", (dir() / "tls" / "server.crt").string(), "--trace", trace.string(),
                              "--watch", std::to_string(game), (tmp / "empty-script").string()});
    });
    bool waiting = false;
    // Waits up to 200 times 50 ms, that is 10 seconds, for the trace to show the prompt. Leaving
    // earlier would not test a spectator that is already waiting.
    for (int i = 0; i < 200 && !waiting; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        waiting = std::filesystem::exists(trace) &&
                  testsupport::read_file(trace).find("-> waiting") != std::string::npos;
    }
    // These checks must not be ASSERTs: returning before the join would destroy a running
    // std::thread and end the whole test program.
    EXPECT_TRUE(waiting) << "the spectator never reached its prompt";
    auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.leave(EXIT_SAVE_));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    // "watch" is written by the thread, so it may be read only after this join.
    watcher.join();
    unsetenv("DVSCRIPT_PASSWORD");
    // timeout(1) exits with 124 when its limit is reached, so a watch that had to be cut off fails
    // here.
    EXPECT_EQ(watch.status, 0) << watch.err;
    EXPECT_NE(testsupport::read_file(trace).find("(watch ended)"), std::string::npos);
}

class GamesWithShortSpectatorQueues : public Games {
    std::map<std::string, std::string> settings() const override { return {{"spectator_queue", "8"}}; }
};

TEST_F(GamesWithShortSpectatorQueues, AStalledSpectatorIsDroppedWhileThePlayerPlaysOn) {
    auto c = login("Gil");
    int64_t game = new_game(*c);
    Player p(*c);
    ASSERT_TRUE(p.start(play_request(game)));
    ASSERT_TRUE(p.play({"welcome"}));
    auto w = login("Hal");
    int small = 4096;
    // A small receive buffer lets the kernel hold less for this client, so the server's queue of 8
    // fills sooner. It is set before the watch is requested and the stream begins.
    setsockopt(w->fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Sent without a Player, whose play() would read the stream and so keep the spectator from
    // stalling.
    ASSERT_TRUE(w->send({{"t", "play_game"}, {"id", 77}, {"game", game}, {"mode", 1}}));
    // the spectator reads nothing from here on; every turn of the player still comes at once.
    // How many turns the kernel's buffers hold before the queue fills depends on how the writes
    // were packed, so the player plays until the server says it dropped the spectator.
    const char *dropped = "dropped a spectator";
    auto start_time = std::chrono::steady_clock::now();
    // The loop ends when the server reports the drop, after 3000 turns, or after 120 seconds. The
    // check below it tells the first case from the other two.
    for (int i = 0; i < 3000 && server->output().find(dropped) == std::string::npos; i++) {
        auto before = std::chrono::steady_clock::now();
        ASSERT_TRUE(p.play({"search"}, 10)) << "turn " << i;
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5)) << "turn " << i;
        if (std::chrono::steady_clock::now() - start_time > std::chrono::seconds(120))
            break;
    }
    EXPECT_NE(server->output().find(dropped), std::string::npos) << server->output();
    // what the spectator finds when it reads again: the end of its connection
    EXPECT_TRUE(w->closed_within(10));
    EXPECT_TRUE(p.leave(EXIT_SAVE_));
}

class GamesWithAShortGrace : public Games {
    std::map<std::string, std::string> settings() const override { return {{"resume_grace", "3"}}; }
};

TEST_F(GamesWithAShortGrace, ACutConnectionResumesWithinTheGraceAndLoadsAfterIt) {
    auto c = login("Ivo");
    int64_t game = new_game(*c);
    Player p(*c);
    ASSERT_TRUE(p.start(play_request(game)));
    ASSERT_TRUE(p.play(a_few_turns));
    int turn = p.picture.turn;
    // The last event read was the open command request, so this is that request's number.
    std::uint64_t seen = p.seq;
    c->close(); // as if the client were killed mid-game

    auto back = login("Ivo");
    Player resumed(*back);
    // Claiming one event less than was seen makes the server repeat the command request: with 40
    // as the last number, resuming from 39 brings 40 again.
    ASSERT_TRUE(resumed.start({{"t", "resume"}, {"game", game}, {"seq", seen - 1}}));
    ASSERT_TRUE(resumed.play({}, 10)) << "the open command request comes again";
    ASSERT_TRUE(resumed.open_question);
    // Closed with the question unanswered, so the game is left waiting on the same request for the
    // next resume.
    back->close();
    // a client that saw the question (its answer lost with the connection) is asked it again
    back = login("Ivo");
    Player again(*back);
    ASSERT_TRUE(again.start({{"t", "resume"}, {"game", game}, {"seq", seen}}));
    ASSERT_TRUE(again.play({}, 10)) << server->output();
    ASSERT_TRUE(again.open_question);
    EXPECT_EQ(dvproto::event_seq(*again.open_question), seen);
    ASSERT_TRUE(again.play({"search"}));
    EXPECT_GT(again.picture.turn, turn) << "the same game went on";
    int resumed_turn = again.picture.turn;
    back->close();

    // Five seconds against a grace of three leaves the server two more to save and close the game.
    std::this_thread::sleep_for(std::chrono::seconds(5)); // past the grace: the game was closed
    auto later = login("Ivo");
    auto listed = games(*later, 0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0][1], 0) << "saved, not in progress";
    Player loaded(*later);
    ASSERT_TRUE(loaded.start(play_request(game)));
    ASSERT_TRUE(loaded.play({"welcome"}));
    EXPECT_GE(loaded.picture.turn, resumed_turn) << "nothing lost";
    EXPECT_TRUE(loaded.leave(EXIT_SAVE_));
}

class GamesWithASmallResumeBuffer : public Games {
    std::map<std::string, std::string> settings() const override { return {{"resume_buffer", "16"}}; }
};

// Thirty-one commands are answered, and each is followed by another command request, so a resume
// from 1 asks for far more than a buffer of 16 covers.
TEST_F(GamesWithASmallResumeBuffer, AWholePictureWhenTheGapIsTooLarge) {
    auto c = login("Jan");
    int64_t game = new_game(*c);
    Player p(*c);
    ASSERT_TRUE(p.start(play_request(game)));
    std::deque<std::string> many(30, "search");
    many.push_front("welcome");
    ASSERT_TRUE(p.play(many));
    c->close();
    auto back = login("Jan");
    Player resumed(*back);
    ASSERT_TRUE(resumed.start({{"t", "resume"}, {"game", game}, {"seq", 1}}));
    ASSERT_TRUE(resumed.play({}, 10));
    ASSERT_TRUE(resumed.open_question);
    // The resuming Player starts with an empty picture, so an equal map shows that the whole
    // screen was sent again.
    EXPECT_EQ(resumed.picture.map_text(), p.picture.map_text());
    EXPECT_EQ(resumed.picture.turn, p.picture.turn);
    EXPECT_TRUE(resumed.leave(EXIT_SAVE_));
}

TEST_F(Games, AServerKilledMidGameLosesNoGame) {
    std::vector<int64_t> ids;
    // The players go on using the clients they were given. Held by pointer, a client keeps its
    // address when the vector grows, and the players, declared later, are destroyed first.
    std::vector<std::unique_ptr<WireClient>> clients;
    std::vector<std::unique_ptr<Player>> players;
    std::vector<int> turns;
    for (const char *user : {"Kai", "Lea", "Mo"}) {
        clients.push_back(login(user));
        ids.push_back(new_game(*clients.back()));
        players.push_back(std::make_unique<Player>(*clients.back()));
        ASSERT_TRUE(players.back()->start(play_request(ids.back())));
        ASSERT_TRUE(players.back()->play(a_few_turns));
        turns.push_back(players.back()->picture.turn);
    }
    // A process ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    // SIGKILL cannot be caught, so the server gets no chance to save anything on its way out.
    EXPECT_EQ(server->stop(SIGKILL), 128 + SIGKILL);
    server = std::make_unique<ServerProcess>(dir());
    ASSERT_TRUE(server->running()) << server->output();
    for (size_t i = 0; i < ids.size(); i++) {
        auto c = login(std::vector<std::string>{"Kai", "Lea", "Mo"}[i]);
        Player p(*c);
        ASSERT_TRUE(p.start(play_request(ids[i])));
        ASSERT_TRUE(p.play({"welcome"}, 30)) << "game " << ids[i] << " loads";
        // Every turn the player had seen before the kill must still be there after loading.
        EXPECT_GE(p.picture.turn, turns[i]);
        EXPECT_TRUE(p.leave(EXIT_SAVE_));
    }
}

TEST_F(Games, ACrashedWorkerEndsOnlyItsGame) {
    auto a = login("Ned");
    auto b = login("Ola");
    int64_t ga = new_game(*a), gb = new_game(*b);
    Player pa(*a), pb(*b);
    ASSERT_TRUE(pa.start(play_request(ga)));
    ASSERT_TRUE(pa.play(a_few_turns));
    // b's game has to start after a's, because the worker to kill is picked below as the server's
    // newest child.
    ASSERT_TRUE(pb.start(play_request(gb)));
    ASSERT_TRUE(pb.play(a_few_turns));
    // the newest worker of the server is b's
    auto r = testsupport::run({"/usr/bin/pgrep", "-n", "-P", std::to_string(server->pid())});
    ASSERT_EQ(r.status, 0);
    // stoi stops at the newline that follows the number in pgrep's output.
    kill(std::stoi(r.out), SIGKILL);
    pb.open_question.reset(); // withdrawn by the server, then the end of play
    ASSERT_TRUE(pb.play({}, 10));
    ASSERT_TRUE(pb.final) << "b's play ends";
    // a's command request has been open all this time, so an answer to it shows that its worker is
    // still alive.
    ASSERT_TRUE(pa.play({"search"})) << "a plays on";
    EXPECT_TRUE(pa.leave(EXIT_SAVE_));
    Player again(*b);
    ASSERT_TRUE(again.start(play_request(gb)));
    ASSERT_TRUE(again.play({"welcome"})) << "the crashed game still loads";
    EXPECT_TRUE(again.leave(EXIT_SAVE_));
}

// The headless client the load test uses: the same scripts as against the local engine.
TEST_F(Games, DvscriptPlaysCreatesListsAndLoadsOverTheNetwork) {
    // Runs one dvscript process as Quin: connection arguments first, then the given ones, then the
    // script file. The script is rewritten on each call, and the games live on between calls
    // because the server keeps them.
    auto dvscript = [&](std::vector<std::string> args, const std::string &script) {
        std::vector<std::string> argv = {testsupport::build_program("dvscript").string(),
                                         "--connect",
                                         "127.0.0.1:" + std::to_string(server->port()),
                                         "--user",
                                         "Quin",
                                         "--ca",
                                         (dir() / "tls" / "server.crt").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::write_file(tmp / "script", script);
        argv.push_back((tmp / "script").string());
        setenv("DVSCRIPT_PASSWORD", "quin-pw", 1);
        return testsupport::run(argv);
    };
    auto made = dvscript({"--register", "--new"}, "option seed dv\ncmd search\ncmd search\n");
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    EXPECT_NE(made.out.find("script mismatches: 0"), std::string::npos);
    auto listed = dvscript({"--list", "mine"}, "");
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The database is new, so the game made by the first call has number 1, which is also what
    // --load is given below.
    EXPECT_NE(listed.out.find("game 1 LS_SAVED Quin"), std::string::npos) << listed.out;
    auto loaded = dvscript({"--load", "1"}, "cmd search\n");
    EXPECT_EQ(loaded.status, 0) << loaded.out << loaded.err;
    EXPECT_NE(loaded.out.find("script mismatches: 0"), std::string::npos);
    // The last run is started without the variable, so it must fail although the account exists.
    unsetenv("DVSCRIPT_PASSWORD");
    auto wrong = testsupport::run({testsupport::build_program("dvscript").string(), "--connect",
                                   "127.0.0.1:" + std::to_string(server->port()), "--user", "Quin", "--ca",
                                   (dir() / "tls" / "server.crt").string(), "--list", "mine"});
    EXPECT_NE(wrong.status, 0) << "no password, no login";
}

TEST(TwoServers, OnePostgresDatabaseAndOneDataFolder) {
    servertest::PostgresServer &pg = servertest::postgres();
    std::string conninfo = pg.new_database("shared");
    ASSERT_EQ(pg.error(), "");
    testsupport::TempDir tmp;
    auto settings = servertest::quick_settings();
    // The connection string holds several "name=value" parts, so it is quoted to reach the server
    // as a single value.
    settings["database"] = "\"" + conninfo + "\"";
    settings["game_lease"] = "5";
    servertest::make_data_dir(tmp / "srv", settings);
    // Both processes use the same folder and database, and each has its own port. They are
    // declared after the folder and so end before it is removed.
    ServerProcess one(tmp / "srv"), two(tmp / "srv");
    ASSERT_TRUE(one.running() && two.running()) << one.output() << two.output();
    auto ca = tmp / "srv" / "tls" / "server.crt";
    WireClient on_one(one.port(), ca);
    ASSERT_EQ(on_one.open("Pia", "pw", true)->value("auth", 0), 3);
    WireClient on_two(two.port(), ca);
    // The name differs in case from the one created on the first server, yet must lead to the same
    // account.
    ASSERT_EQ(on_two.open("pia", "pw")->value("auth", 0), 3) << "one account table";

    auto options = on_one.request({{"t", "get_options"}});
    auto made = on_one.request({{"t", "create_game"}, {"options", (*options)["options"]}});
    int64_t game = made->value("game", std::int64_t{-1});
    ASSERT_GT(game, 0);
    Player first(on_one);
    ASSERT_TRUE(first.start({{"t", "play_game"}, {"game", game}, {"mode", 0}}));
    ASSERT_TRUE(first.play(a_few_turns));
    int turn = first.picture.turn;
    // while it runs on one, the other refuses it, also after the lease's first term: it is renewed
    std::this_thread::sleep_for(std::chrono::seconds(6));
    auto refused = on_two.request({{"t", "play_game"}, {"game", game}, {"mode", 0}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->value("message", ""), "That game is being played on another server.");
    auto listed = on_two.request({{"t", "list_games"}, {"completed", 0}, {"show_all", 0}});
    ASSERT_TRUE(listed);
    EXPECT_EQ((*listed)["games"][0][1], 2) << "LS_IN_PROGRESS on the other server too";
    ASSERT_TRUE(first.leave(EXIT_SAVE_));
    // left on one, it loads on the other
    Player second(on_two);
    ASSERT_TRUE(second.start({{"t", "play_game"}, {"game", game}, {"mode", 0}}));
    ASSERT_TRUE(second.play({"welcome", "search"}));
    EXPECT_GT(second.picture.turn, turn);
    EXPECT_TRUE(second.leave(EXIT_SAVE_));
}

} // namespace
