// The user's servers with their account names: the file servers.conf in the configuration
// folder, one "host<TAB>port<TAB>base64 user<TAB>" line each. Passwords live in the keyring only;
// a password that an older file kept (in base64, as a fourth field) moves there when read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "menulist.h"

struct server_info {
    std::string hostname; // a host name or address as typed
    std::string username;
    std::string password; // in memory only; empty when none is known
    int port = 0;         // 0: the client library's default port
};

// The longest host name and base64 user name a line holds.
inline constexpr std::size_t SERVER_FIELD_MAX = 255;
// The longest user name whose base64 form fits its field.
inline constexpr std::size_t SERVER_USERNAME_MAX = SERVER_FIELD_MAX / 4 * 3;

// The list from the file (empty when there is none or it is damaged beyond reading); a password
// still in the file is moved into the keyring, and the file rewritten without it, when the
// keyring takes it.
std::vector<server_info> read_server_list();
// Writes the list (mode 0600, never half-written), every password field empty; quietly nothing
// when the folder cannot be had.
void write_server_list(const std::vector<server_info> &servlist);
// One item per server, id = its position from 1.
void list_servers(const std::vector<server_info> &servlist, dv_menulist *menu);
// "user on host", "user on host:port", or "user on [address]:port" for an IPv6 address.
std::string server_caption(const server_info &server);

// The pure pieces, for the file and its tests.

// A parsed line; `old_password` is the decoded fourth field of an older file, or empty.
struct server_line {
    server_info server;
    std::string old_password;
};
// The servers of a file's text: lines split at carriage returns and line feeds, blank lines
// skipped, a line without a host, a port (0 to 65535) and a base64 user name dropped.
std::vector<server_line> parse_server_list(std::string_view text);
// The file's text for the list; servers whose fields would not fit their line are left out.
std::string format_server_list(const std::vector<server_info> &servlist);
// Whether a host name can be stored: not empty, no blanks or control characters, short enough.
bool storable_hostname(std::string_view host);
