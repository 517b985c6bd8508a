// The requests a logged-in client makes: those the server answers itself (accounts, the game
// list, scores, options for new games, the engine's tables) and those that start a game.
#pragma once

#include "durnvale_types.h"
#include "frame.h"
#include "protocol.h"

#include <memory>
#include <optional>

namespace server {

class Server;
class Session;

dvnet_server_version server_version();

// The engine in the server process answers what needs no game: it never plays one.
void start_server_engine(const char *const *paths);
void stop_server_engine();

// The reply to a request that needs no game, or nullopt for a kind not served here.
std::optional<dvproto::json> answer_outside_game(Server &server, int64_t account,
                                                 const dvproto::json &message, dvproto::Kind kind,
                                                 std::int64_t id);

// play_game and resume: joins the running game or starts its worker.
void start_play(Server &server, const std::shared_ptr<Session> &session, const dvproto::json &message,
                dvproto::Kind kind, std::int64_t id);
// create_game: a database row, then a worker that writes the new log; the reply names the game.
void create_game(Server &server, const std::shared_ptr<Session> &session, const dvproto::json &message,
                 std::int64_t id);

} // namespace server
