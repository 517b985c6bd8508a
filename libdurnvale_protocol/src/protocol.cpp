/*
 * Maps message kinds to their names on the wire and back, and sorts kinds into requests, events,
 * questions and batched events. Both lookups scan one table, so the two directions cannot
 * disagree. Requests and events are recognised by their position in the enum, while questions are
 * listed by hand, and the batching rule is derived from both.
 */
#include "protocol.h"

#include <array>
#include <utility>

namespace dvproto {

namespace {

// The wire name can differ from the enumerator, as with "register". The array size must follow the
// entries: too small fails to compile, too large leaves filler entries with empty names.
constexpr std::array<std::pair<Kind, std::string_view>, 45> names{{
    {Kind::hello, "hello"},
    {Kind::login, "login"},
    {Kind::register_account, "register"},
    {Kind::reply, "reply"},
    {Kind::error, "error"},
    {Kind::get_roles, "get_roles"},
    {Kind::plselection_prompt, "plselection_prompt"},
    {Kind::get_options, "get_options"},
    {Kind::set_option, "set_option"},
    {Kind::create_game, "create_game"},
    {Kind::play_game, "play_game"},
    {Kind::resume, "resume"},
    {Kind::exit_game, "exit_game"},
    {Kind::list_games, "list_games"},
    {Kind::get_topten, "get_topten"},
    {Kind::change_password, "change_password"},
    {Kind::change_email, "change_email"},
    {Kind::get_commands, "get_commands"},
    {Kind::get_object_commands, "get_object_commands"},
    {Kind::get_drawing_info, "get_drawing_info"},
    {Kind::describe_pos, "describe_pos"},
    {Kind::ping, "ping"},
    {Kind::batch, "batch"},
    {Kind::pause, "pause"},
    {Kind::display_buffer, "display_buffer"},
    {Kind::update_status, "update_status"},
    {Kind::print_message, "print_message"},
    {Kind::request_command, "request_command"},
    {Kind::display_menu, "display_menu"},
    {Kind::display_objects, "display_objects"},
    {Kind::list_items, "list_items"},
    {Kind::update_screen, "update_screen"},
    {Kind::raw_print, "raw_print"},
    {Kind::query_key, "query_key"},
    {Kind::getpos, "getpos"},
    {Kind::getdir, "getdir"},
    {Kind::yn_function, "yn_function"},
    {Kind::getlin, "getlin"},
    {Kind::format, "format"},
    {Kind::delay, "delay"},
    {Kind::load_progress, "load_progress"},
    {Kind::level_changed, "level_changed"},
    {Kind::outrip, "outrip"},
    {Kind::server_cancel, "server_cancel"},
    {Kind::answer, "answer"},
}};

// Both ends are included. The order of enumerators therefore carries meaning: moving one across a
// boundary, or inserting one inside a range, changes its class.
bool between(Kind kind, Kind first, Kind last) {
    return static_cast<int>(kind) >= static_cast<int>(first) &&
           static_cast<int>(kind) <= static_cast<int>(last);
}

} // namespace

std::string_view kind_name(Kind kind) {
    for (const auto &[k, name] : names)
        if (k == kind)
            return name;
    // A kind without a table entry, such as Kind::unknown, yields an empty name.
    return "";
}

Kind kind_from_name(std::string_view name) {
    // An empty name must not reach the scan, where it would match any entry whose name is empty.
    if (name.empty())
        return Kind::unknown;
    for (const auto &[k, n] : names)
        if (n == name)
            return k;
    return Kind::unknown;
}

bool is_request(Kind kind) {
    return between(kind, Kind::get_roles, Kind::ping);
}

bool is_event(Kind kind) {
    return between(kind, Kind::pause, Kind::server_cancel);
}

// A new question has to be added here by hand; left out, an event in the range would count as
// batched.
bool is_question(Kind kind) {
    switch (kind) {
    case Kind::request_command:
    case Kind::display_menu:
    case Kind::display_objects:
    case Kind::query_key:
    case Kind::getpos:
    case Kind::getdir:
    case Kind::yn_function:
    case Kind::getlin:
    case Kind::format:
        return true;
    default:
        return false;
    }
}

bool is_batched(Kind kind) {
    // For example, pause qualifies, while getlin is excluded as a question and server_cancel by
    // name, although it closes the event range.
    return is_event(kind) && !is_question(kind) && kind != Kind::server_cancel;
}

} // namespace dvproto
