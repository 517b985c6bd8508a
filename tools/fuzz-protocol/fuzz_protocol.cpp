// Arbitrary bytes as a connection's stream: whatever arrives is either refused as a bad message
// or decoded into records that are safe to use; nothing else may happen (no other exception, no
// crash, no leak). The first byte cuts the stream into reads of a chosen size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codec.h"
#include "common_options.h"
#include "events.h"
#include "fields.h"
#include "menulist.h"

namespace {

using dvproto::json;

// Slots that use what they get as the client's do: read it, free what they own, call back.
const dv_window_procs consuming = [] {
    dv_window_procs p{};
    p.win_display_menu = [](dv_menulist *m, const char *, int, int, void *arg, dv_menu_callback cb) {
        const int first = m->icount ? m->items[m->icount - 1].id : 0;
        dealloc_menulist(m);
        cb(&first, 1, arg);
    };
    p.win_display_objects = [](dv_objlist *o, const char *, int, int, void *arg, dv_objmenu_callback cb) {
        const dv_objresult pick{o->icount ? o->items[0].id : 0, 1};
        dealloc_objmenulist(o);
        cb(&pick, 1, arg);
    };
    p.win_list_items = [](dv_objlist *o, dv_bool) { dealloc_objmenulist(o); };
    p.win_outrip = [](dv_menulist *m, dv_bool, const char *, int, const char *, int, int) {
        dealloc_menulist(m);
    };
    p.win_getlin = [](const char *query, void *arg, dv_getlin_callback cb) { cb(query, arg); };
    p.win_format = [](const char *format, int, int, void *arg, dv_getlin_callback cb) { cb(format, arg); };
    p.win_request_command = [](dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
        const dv_cmd_and_arg c{"wait", {}};
        cb(&c, arg);
    };
    p.win_update_screen = [](dv_dbuf_entry dbuf[ROWNO][COLNO], int ux, int uy) {
        if (ux >= 0 && uy >= 0 && dbuf[uy][ux].mon < 0)
            std::abort(); // never: the map is a plain array
    };
    return p;
}();

template <typename F> void attempt(F decode) {
    try {
        decode();
    } catch (const dvproto::BadMessage &) {
    }
}

// Every decoder on the message's fields, as a server or client would use each reply.
void decode_everything(const json &m) {
    attempt([&] { (void)dvproto::dispatch_event(m, consuming); });
    attempt([&] { dvlib_free_optlist(dvproto::decode_options(dvproto::get_field(m, "options"))); });
    attempt([&] {
        int n = 0;
        std::free(dvproto::decode_games(dvproto::get_field(m, "games"), &n));
    });
    attempt([&] {
        int n = 0;
        std::free(dvproto::decode_topten(dvproto::get_field(m, "entries"), &n));
    });
    attempt([&] { (void)dvproto::decode_roles(dvproto::get_field(m, "roles")); });
    attempt([&] { (void)dvproto::decode_drawing_info(dvproto::get_field(m, "drawing")); });
    attempt([&] { (void)dvproto::decode_cmd_descs(dvproto::get_field(m, "commands")); });
    attempt([&] { (void)dvproto::decode_desc(dvproto::get_field(m, "desc")); });
    attempt([&] { (void)dvproto::decode_server_version(dvproto::get_field(m, "server")); });
    attempt([&] { (void)dvproto::decode_command(dvproto::get_field(m, "command")); });
    attempt([&] { (void)dvproto::decode_player_info(dvproto::get_field(m, "status")); });
    for (int type = OPTTYPE_BOOL; type <= OPTTYPE_AUTOPICKUP_RULES; type++)
        attempt([&] {
            const auto t = static_cast<dv_opttype>(type);
            dvproto::free_optvalue(t, dvproto::decode_optvalue(t, dvproto::get_field(m, "value")));
        });
}

void payload(const std::string &bytes) {
    try {
        decode_everything(dvproto::parse_payload(bytes));
    } catch (const dvproto::BadMessage &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] % 64 + 1;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const std::size_t length = size - 1;
    // the bytes as they come off a connection
    dvproto::FrameReader reader;
    std::string frame;
    for (std::size_t at = 0; at < length; at += chunk) {
        reader.feed(bytes + at, std::min(chunk, length - at));
        dvproto::FrameReader::Status status;
        while ((status = reader.next(frame)) == dvproto::FrameReader::Status::frame)
            payload(frame);
        if (status == dvproto::FrameReader::Status::error)
            break;
    }
    // and as one payload, so the parser is reached without a header in front
    payload(std::string(bytes, length));
    return 0;
}
