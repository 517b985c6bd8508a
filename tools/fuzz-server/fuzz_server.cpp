// The server's readers of outside input. The first byte chooses: the settings file (its text
// parsed, every address split), or a client's stream (frames, the parser's limits, then the
// fields the server reads from each kind of message, as the server reads them before it acts).
// Either every part is refused with a clear error or read into checked values; nothing else.
#include <cstdint>
#include <string>

#include "codec.h"
#include "common_options.h"
#include "fields.h"
#include "server/accounts.h"
#include "server/config.h"
#include "server/message_field.h"

namespace {

using dvproto::json;
using dvproto::Kind;

void settings(const std::string &text) {
    server::ConfigResult r = server::parse_config(text, "server.conf");
    if (r.config)
        for (const std::string &address : r.config->listen) {
            std::string host;
            uint16_t port = 0;
            if (!server::split_address(address, host, port))
                __builtin_trap(); // accepted addresses always split
        }
    else if (r.error.rfind("server.conf:", 0) != 0)
        __builtin_trap(); // every refusal names its line
}

// What the server reads of one message before anything acts on it.
void request(const json &m) {
    switch (dvproto::message_kind(m)) {
    case Kind::hello:
        dvproto::get_int(m, "protocol", 0, INT32_MAX);
        break;
    case Kind::login:
    case Kind::register_account: {
        dvproto::get_id(m);
        server::check_name(dvproto::get_text(m, "user", 256));
        server::check_password(dvproto::get_text(m, "password", server::max_password_length + 1));
        if (dvproto::has_field(m, "email"))
            server::check_email(dvproto::get_text(m, "email", server::max_email_length + 1));
        break;
    }
    case Kind::create_game:
        dvlib_free_optlist(dvproto::decode_options(server::required_field(m, "options")));
        break;
    case Kind::set_option:
        dvproto::get_text(m, "name", 64);
        for (dv_opttype type :
             {OPTTYPE_BOOL, OPTTYPE_INT, OPTTYPE_ENUM, OPTTYPE_STRING, OPTTYPE_AUTOPICKUP_RULES}) {
            try {
                dvproto::free_optvalue(type,
                                       dvproto::decode_optvalue(type, server::required_field(m, "value")));
            } catch (const dvproto::BadMessage &) {
            }
        }
        break;
    case Kind::play_game:
        dvproto::get_int(m, "game", 1, INT32_MAX);
        dvproto::get_int(m, "mode", FM_PLAY, FM_REPLAY);
        break;
    case Kind::resume:
        dvproto::get_int(m, "game", 1, INT32_MAX);
        dvproto::get_int(m, "seq", 0, INT64_MAX);
        break;
    case Kind::list_games:
        dvproto::get_int(m, "completed", 0, 1);
        dvproto::get_int(m, "show_all", 0, 1);
        break;
    case Kind::get_topten:
        if (dvproto::has_field(m, "player"))
            dvproto::get_text(m, "player", PL_NSIZ - 1);
        dvproto::get_int(m, "top", -1, 10000);
        dvproto::get_int(m, "around", -1, 10000);
        dvproto::get_bool(m, "own");
        break;
    case Kind::describe_pos:
        dvproto::get_int(m, "x", 0, COLNO - 1);
        dvproto::get_int(m, "y", 0, ROWNO - 1);
        dvproto::get_int(m, "is_curlevel", 0, 1);
        break;
    case Kind::change_email:
        server::check_email(dvproto::get_text(m, "email", 1024));
        break;
    default:
        break;
    }
}

void stream(const uint8_t *data, size_t size) {
    dvproto::FrameReader reader;
    size_t cut = size ? 1 + data[0] % 64 : 1; // the stream arrives in pieces of this size
    std::string payload;
    for (size_t at = 1; at < size; at += cut) {
        reader.feed(reinterpret_cast<const char *>(data + at), std::min(cut, size - at));
        for (auto s = reader.next(payload); s == dvproto::FrameReader::Status::frame;
             s = reader.next(payload)) {
            try {
                request(dvproto::parse_payload(payload));
            } catch (const dvproto::BadMessage &) {
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 0x80)
        settings(std::string(reinterpret_cast<const char *>(data + 1), size - 1));
    else
        stream(data, size);
    return 0;
}
