// The wire protocol's constants and message kinds; PROTOCOL.md beside this folder describes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dvproto {

inline constexpr int PROTOCOL_VERSION = 1;
inline constexpr int DEFAULT_PORT = 53421;

inline constexpr std::size_t FRAME_HEADER = 4;
inline constexpr std::size_t MAX_PAYLOAD = 1048576;
inline constexpr int MAX_DEPTH = 32;
inline constexpr std::size_t MAX_STRING = 65536; // bytes of any one string, key or value
inline constexpr std::size_t MAX_ARRAY = 16384;  // elements of any one array
inline constexpr std::size_t MAX_TEXT = 65535;   // a free text: a query, a shown buffer, a message

enum class Kind {
    unknown,
    // opening and replies
    hello,
    login,
    register_account, // "register"
    reply,
    error,
    // requests
    get_roles,
    plselection_prompt,
    get_options,
    set_option,
    create_game,
    play_game,
    resume,
    exit_game,
    list_games,
    get_topten,
    change_password,
    change_email,
    get_commands,
    get_object_commands,
    get_drawing_info,
    describe_pos,
    ping,
    // play, server to client: one per callback slot, and the batch holding display events
    batch,
    pause,
    display_buffer,
    update_status,
    print_message,
    request_command,
    display_menu,
    display_objects,
    list_items,
    update_screen,
    raw_print,
    query_key,
    getpos,
    getdir,
    yn_function,
    getlin,
    format,
    delay,
    load_progress,
    level_changed,
    outrip,
    server_cancel,
    // play, client to server
    answer,
};

std::string_view kind_name(Kind kind);
Kind kind_from_name(std::string_view name); // Kind::unknown for a name not listed

bool is_request(Kind kind);  // sent by a logged-in client with an id, answered by reply or error
bool is_event(Kind kind);    // a callback of the engine travelling to the client
bool is_question(Kind kind); // an event the client answers
bool is_batched(Kind kind);  // an event that waits in a batch for the next question

// Thrown by every decoder for a message that does not hold what its kind promises.
struct BadMessage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace dvproto
