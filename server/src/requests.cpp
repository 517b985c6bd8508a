/*
 * Answers client requests that need no running game, and starts, resumes, watches or creates games
 * for those that do. answer_outside_game replies from the engine's tables and the account's stored
 * data. start_play joins a hub that already runs the game or launches a new one, while create_game
 * makes a row in storage, has a worker build the game under that id and deletes the row if this
 * fails. start_server_engine sets up the engine with callbacks that need no screen or player.
 */
#include "server/requests.h"

#include "server/accounts.h"
#include "server/game_hub.h"
#include "server/server.h"
#include "server/session.h"

#include "catalogue.h"
#include "codec.h"
#include "common_options.h"
#include "durnvale.h"
#include "fields.h"
#include "server/message_field.h"

#include <cstdlib>

#ifndef VELMOOR_VERSION
#define VELMOOR_VERSION "0.0.0"
#endif

namespace server {

using dvproto::json;
using dvproto::Kind;

namespace {

void quiet_raw_print(const char *) {}
// Nobody can answer a command request in the server process, so a game that asks for one is saved
// and left.
void quiet_request_command(dv_bool, dv_bool, dv_bool, void *, dv_cmd_callback) {
    dv_exit_game(EXIT_SAVE);
}

json reply_to(std::int64_t id) {
    return dvproto::make_message(Kind::reply, id);
}

json error_to(std::int64_t id, const std::string &text) {
    json error = dvproto::make_message(Kind::error, id);
    error["message"] = text;
    return error;
}

// New-game options as this account left them.
json account_options(Server &server, int64_t account) {
    dv_option_desc *list = dv_get_options();
    // A null value tells the client that there is no list.
    if (!list)
        return nullptr;
    for (const auto &[name, text] : server.storage().options(account)) {
        dv_option_desc *option = dvlib_find_option(list, name.c_str());
        // A stored name the engine does not know is passed over, and the rest still apply.
        if (!option)
            continue;
        try {
            dv_optvalue value = dvproto::decode_optvalue(option->type, json::parse(text));
            // A value is checked again on reading, as it may no longer be allowed; the option then
            // keeps its default.
            if (dvlib_option_value_ok(option, value))
                dvlib_copy_option_value(option, value);
            dvproto::free_optvalue(option->type, value);
        } catch (const std::exception &) { // a value an older server stored that no longer reads
        }
    }
    // Encoded before the list is freed, as the JSON is built from it.
    json encoded = dvproto::encode_options(list);
    dvlib_free_optlist(list);
    return encoded;
}

// Returns false for an unknown name, a value the option does not allow, or a failed write. The
// value is stored as JSON text, which account_options parses again.
bool store_option(Server &server, int64_t account, const json &message) {
    std::string name = dvproto::get_text(message, "name", 64);
    dv_option_desc *list = dv_get_options();
    dv_option_desc *option = list ? dvlib_find_option(list, name.c_str()) : nullptr;
    bool ok = false;
    if (option) {
        dv_optvalue value = dvproto::decode_optvalue(option->type, server::required_field(message, "value"));
        if (dvlib_option_value_ok(option, value))
            ok = server.storage().set_option(account, name,
                                             dvproto::encode_optvalue(option->type, value).dump());
        dvproto::free_optvalue(option->type, value);
    }
    dvlib_free_optlist(list);
    return ok;
}

json list_games(Server &server, int64_t account, const json &message) {
    bool completed = dvproto::get_int(message, "completed", 0, 1) != 0;
    bool show_all = dvproto::get_int(message, "show_all", 0, 1) != 0;
    // Account 0 asks for the games of all accounts.
    std::vector<GameRow> rows = server.storage().list_games(show_all ? 0 : account, completed);
    std::vector<dvnet_game> games;
    for (const GameRow &r : rows) {
        dvnet_game g{};
        g.gameid = static_cast<int>(r.id);
        // a game another server plays right now is in progress too
        bool playing = server.running(r.id) || (r.status != game_status_done &&
                                                !server.storage().lease_holder(r.id, now_seconds()).empty());
        g.status = playing ? LS_IN_PROGRESS : static_cast<dv_log_status>(r.status);
        g.i.playmode = static_cast<dv_game_modes>(r.playmode);
        auto put = [](char *dest, std::size_t size, const std::string &text) {
            // Cuts a text that is too long for the engine's fixed field and always ends it with a
            // zero.
            std::snprintf(dest, size, "%s", text.c_str());
        };
        put(g.i.name, sizeof g.i.name, r.name);
        put(g.i.plrole, sizeof g.i.plrole, r.role);
        put(g.i.plrace, sizeof g.i.plrace, r.race);
        put(g.i.plgend, sizeof g.i.plgend, r.gender);
        put(g.i.plalign, sizeof g.i.plalign, r.alignment);
        put(g.i.game_state, sizeof g.i.game_state, r.state);
        games.push_back(g);
    }
    return dvproto::encode_games(games.data(), static_cast<int>(games.size()));
}

json topten(const json &message, json &reply) {
    std::string player =
        dvproto::has_field(message, "player") ? dvproto::get_text(message, "player", PL_NSIZ - 1) : "";
    int top = static_cast<int>(dvproto::get_int(message, "top", -1, 10000));
    int around = static_cast<int>(dvproto::get_int(message, "around", -1, 10000));
    bool own = dvproto::get_bool(message, "own");
    int count = 0;
    char msg[BUFSZ] = "";
    dv_topten_entry *entries =
        dv_get_topten(&count, msg, player.empty() ? nullptr : player.c_str(), top, around, own);
    // count is used only when there are entries, so a null list is encoded as empty.
    reply["entries"] = dvproto::encode_topten(entries, entries ? count : 0);
    reply["message"] = msg;
    std::free(entries);
    return reply;
}

} // namespace

dvnet_server_version server_version() {
    dvnet_server_version v{0, 0, 0};
    // Parts missing from the version text stay 0: "1.2" gives 1, 2, 0.
    std::sscanf(VELMOOR_VERSION, "%d.%d.%d", &v.major, &v.minor, &v.patchlevel);
    return v;
}

void start_server_engine(const char *const *paths) {
    // Static, so the table stays valid after this function returns; callbacks not set here are
    // null.
    static dv_window_procs procs = [] {
        dv_window_procs p{};
        p.win_raw_print = quiet_raw_print;
        p.win_request_command = quiet_request_command;
        return p;
    }();
    dv_lib_init(&procs, paths);
}

void stop_server_engine() {
    dv_lib_exit();
}

// Returns no value for a kind that makes no sense outside a game, leaving the caller to deal with
// it.
std::optional<json> answer_outside_game(Server &server, int64_t account, const json &message, Kind kind,
                                        std::int64_t id) {
    json reply = reply_to(id);
    switch (kind) {
    case Kind::ping:
        return reply;
    case Kind::get_roles:
        reply["roles"] = dvproto::encode_roles(*dv_get_roles());
        return reply;
    case Kind::plselection_prompt: {
        char buf[128] = "";
        int args[4];
        const char *keys[4] = {"role", "race", "gend", "align"};
        for (int i = 0; i < 4; i++)
            args[i] = static_cast<int>(dvproto::get_int(message, keys[i], -1, 255));
        if (dvproto::get_bool(message, "root"))
            dv_root_plselection_prompt(buf, 127, args[0], args[1], args[2], args[3]);
        else
            dv_build_plselection_prompt(buf, 128, args[0], args[1], args[2], args[3]);
        reply["text"] = buf;
        return reply;
    }
    case Kind::get_options:
        reply["options"] = account_options(server, account);
        return reply;
    case Kind::set_option:
        reply["ok"] = store_option(server, account, message);
        return reply;
    case Kind::exit_game:
        reply["ok"] = false; // no game runs on this connection
        return reply;
    case Kind::list_games:
        reply["games"] = list_games(server, account, message);
        return reply;
    case Kind::get_topten:
        return topten(message, reply);
    case Kind::change_email: {
        std::string email = dvproto::get_text(message, "email", 1024);
        if (std::string error = check_email(email); !error.empty())
            return error_to(id, error);
        reply["ok"] = server.storage().set_email(account, email);
        return reply;
    }
    case Kind::get_commands:
    case Kind::get_object_commands: {
        int count = 0;
        // Object commands depend on the item letter in the message; the general list does not.
        dv_cmd_desc *list = kind == Kind::get_commands
                                ? dv_get_commands(&count)
                                : dv_get_object_commands(&count, dvproto::get_char(message, "invlet"));
        reply["commands"] = dvproto::encode_cmd_descs(list, list ? count : 0);
        return reply;
    }
    case Kind::get_drawing_info:
        reply["drawing"] = dvproto::encode_drawing_info(*dv_get_drawing_info());
        return reply;
    case Kind::describe_pos: {
        // The results are not used: the calls only hold x and y to the map's range.
        dvproto::get_int(message, "x", 0, COLNO - 1);
        dvproto::get_int(message, "y", 0, ROWNO - 1);
        dv_desc_buf desc{}; // outside a game every square is unknown
        reply["desc"] = dvproto::encode_desc(desc);
        return reply;
    }
    default:
        return std::nullopt;
    }
}

// The checks run in order: the game exists, the player owns it, a hub already runs it, it is not
// over, and no other server has it. Only then is a worker started.
void start_play(Server &server, const std::shared_ptr<Session> &session, const json &message, Kind kind,
                std::int64_t id) {
    int64_t game = dvproto::get_int(message, "game", 1, INT32_MAX);
    // Only a resume says which event the client saw last; 0 makes attach_player send the picture.
    std::uint64_t seq =
        kind == Kind::resume ? static_cast<std::uint64_t>(dvproto::get_int(message, "seq", 0, INT64_MAX)) : 0;
    int mode = kind == Kind::resume ? FM_PLAY
                                    : static_cast<int>(dvproto::get_int(message, "mode", FM_PLAY, FM_REPLAY));
    std::optional<GameRow> row = server.storage().find_game(game);
    if (!row)
        return void(session->send(error_to(id, "There is no game " + std::to_string(game) + ".")));
    // Only playing is kept to the owner; other accounts may watch or replay.
    if (mode == FM_PLAY && row->owner != session->account())
        return void(session->send(error_to(id, "That game belongs to " + row->owner_name + ".")));
    std::shared_ptr<GameHub> running = server.running(game);
    // Comes before the lease: a running game is joined, not started a second time.
    if (running && mode == FM_PLAY)
        return running->attach_player(session, id, seq);
    if (running && mode == FM_WATCH)
        return running->attach_spectator(session, id);
    if (mode == FM_PLAY && row->status == game_status_done) {
        json reply = reply_to(id);
        reply["status"] = GAME_ALREADY_OVER;
        return void(session->send(reply));
    }
    // Only play takes the lease, so watching or replaying does not block a player on another
    // server. From here on, a failed start has to give it back.
    if (mode == FM_PLAY && !server.take_lease(game))
        return void(session->send(error_to(id, "That game is being played on another server.")));
    auto hub = std::make_shared<GameHub>(server, GameHub::Start{game, row->owner, mode, false, nullptr});
    if (!hub->launch(nullptr)) {
        if (mode == FM_PLAY)
            server.storage().release_lease(game, server.holder());
        return void(session->send(error_to(id, "The game could not be started.")));
    }
    // A hub that is not live is not listed; its pending read keeps it alive.
    if (hub->live())
        server.game_started(hub);
    // The worker's messages arrive only once control is back in the event loop, so the session is
    // attached before the first one.
    hub->attach_player(session, id, 0);
}

// The client gets its reply only when the worker has finished, through the callback below; errors
// found earlier are sent at once.
void create_game(Server &server, const std::shared_ptr<Session> &session, const json &message,
                 std::int64_t id) {
    json options = server::required_field(message, "options");
    // the character carries the account's name, so the score list names who played; debug
    // play, which can change anything in the game, is not for a shared score list
    if (options.is_array())
        for (json &option : options) {
            if (!option.is_object())
                continue;
            if (option.value("name", "") == "name")
                option["value"] = session->user();
            if (option.value("name", "") == "mode" && option.contains("value") &&
                option["value"] == MODE_WIZARD)
                return void(session->send(error_to(id, "Debug mode is not offered on this server.")));
        }
    // The decoded list is thrown away; the worker gets the JSON.
    dvlib_free_optlist(dvproto::decode_options(options)); // refused here before any row is made
    // The row comes first, as its id is what the worker creates the game under.
    int64_t game = server.storage().create_game(session->account());
    if (game == 0)
        return void(session->send(error_to(id, "The game could not be stored.")));
    auto hub = std::make_shared<GameHub>(server, GameHub::Start{game, session->account(), 0, true, options});
    // The client may leave while the worker is busy; the callback then still settles the row and
    // only skips the reply.
    std::weak_ptr<Session> weak = session;
    bool launched = hub->launch([&server, weak, id, game](const std::optional<json> &reply) {
        // Counts as made only if the worker names the same id. A crash gives no reply and an error
        // names no game, so both delete the row.
        bool made = reply && reply->value("game", std::int64_t{-1}) == game;
        if (!made)
            server.storage().delete_game(game);
        else if (reply->contains("record")) {
            int count = 0;
            dvnet_game *games = dvproto::decode_games(json::array({(*reply)["record"]}), &count);
            if (games && count == 1) {
                const dv_game_info &i = games[0].i;
                server.storage().update_game({game, 0, "", games[0].status, i.playmode, i.name, i.plrole,
                                              i.plrace, i.plgend, i.plalign, i.game_state});
            }
            std::free(games);
        }
        if (auto s = weak.lock()) {
            json out = reply_to(id);
            out["game"] = made ? game : -1;
            s->send(out);
        }
    });
    if (!launched) {
        // The callback does not run when launch fails, so the row is removed here.
        server.storage().delete_game(game);
        session->send(error_to(id, "The game could not be created."));
    }
}

} // namespace server
