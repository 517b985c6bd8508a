// The server list file (see the header).
#include "dvcurses/serverlist.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "dvcurses/base64.h"
#include "dvcurses/dialog.h"
#include "dvcurses/keyring.h"
#include "dvcurses/userdirs.h"
#include "safefile.h"

namespace {

// A list of servers is a few lines; anything this long is not one.
constexpr std::size_t SERVER_FILE_MAX = 1 << 20;

bool server_list_path(std::string &path) {
    std::string folder;
    if (!get_gamedir(CONFIG_DIR, folder))
        return false;
    path = folder + "servers.conf";
    return true;
}

enum class file_read { absent, read, damaged };

// Collects the file in chunks until read returns zero. The size test comes before the append, so
// text stays within SERVER_FILE_MAX: a file of exactly 1048576 bytes is accepted, one more byte
// makes it damaged. After a failure text may hold a part of the file, which read_server_list
// discards.
file_read read_whole_file(const std::string &path, std::string &text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return file_read::absent;
    char buffer[65536];
    file_read result = file_read::read;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || text.size() + static_cast<std::size_t>(n) > SERVER_FILE_MAX) {
            result = file_read::damaged;
            break;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return result;
}

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos)
            break;
        std::size_t end = std::min(line.find_first_of(" \t", pos), line.size());
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

// Takes decimal digits only, no sign or blank. The limit of five characters keeps value at 99999
// or below, so the sum cannot overflow before the range test: "65535" passes, "65536" does not,
// and "00080" gives 80. On failure port is left as it was.
bool parse_port(std::string_view text, int &port) {
    if (text.empty() || text.size() > 5)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > 65535)
        return false;
    port = value;
    return true;
}

// A line holds host, port, base64 user name and an optional base64 password, separated by runs of
// spaces or tabs. The result is built in parsed and moved to out only at the end, so a bad line
// leaves out untouched.
bool parse_server_line(std::string_view line, server_line &out) {
    std::vector<std::string_view> f = fields_of(line);
    if (f.size() < 3 || f.size() > 4 || f[0].size() > SERVER_FIELD_MAX || f[2].size() > SERVER_FIELD_MAX)
        return false;
    server_line parsed;
    parsed.server.hostname = f[0];
    if (!storable_hostname(parsed.server.hostname) || !parse_port(f[1], parsed.server.port) ||
        !base64_decode(f[2], parsed.server.username) || parsed.server.username.empty())
        return false;
    if (f.size() == 4 && (f[3].size() > SERVER_FIELD_MAX || !base64_decode(f[3], parsed.old_password)))
        return false;
    out = std::move(parsed);
    return true;
}

} // namespace

// Keeps out what would break a line of blank-separated fields: control characters, space and DEL.
// The cast matters, because where char is signed the bytes from 128 up would compare as negative
// and be refused.
bool storable_hostname(std::string_view host) {
    if (host.empty() || host.size() > SERVER_FIELD_MAX)
        return false;
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == 127)
            return false;
    return true;
}

std::vector<server_line> parse_server_list(std::string_view text) {
    std::vector<server_line> servers;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        server_line parsed;
        if (!line.empty() && parse_server_line(line, parsed))
            servers.push_back(std::move(parsed));
        pos = end + 1;
    }
    return servers;
}

// Applies the limits of parse_server_line, so what is written can be read back; an entry outside
// them is left out. No password is written: the line ends in an empty fourth field, which
// fields_of does not report, so it parses as three fields.
std::string format_server_list(const std::vector<server_info> &servlist) {
    std::string text;
    for (const server_info &s : servlist) {
        std::string user = base64_encode(s.username);
        if (!storable_hostname(s.hostname) || s.username.empty() || user.size() > SERVER_FIELD_MAX ||
            s.port < 0 || s.port > 65535)
            continue;
        text += s.hostname + "\t" + std::to_string(s.port) + "\t" + user + "\t\n";
    }
    return text;
}

std::vector<server_info> read_server_list() {
    std::string path, text;
    if (!server_list_path(path))
        return {};
    file_read result = read_whole_file(path, text);
    if (result == file_read::damaged)
        curses_msgwin("warning: servers.conf is corrupted", krc_notification);
    if (result != file_read::read)
        return {};
    std::vector<server_info> servers;
    // One password the keyring did not take is enough to prevent the rewrite below, since
    // format_server_list drops the passwords of all entries.
    bool moved = false, kept_in_file = false;
    for (server_line &line : parse_server_list(text)) {
        if (!line.old_password.empty()) {
            line.server.password = line.old_password;
            if (keyring_store(line.server.hostname, line.server.port, line.server.username,
                              line.old_password))
                moved = true;
            else
                kept_in_file = true;
        }
        servers.push_back(std::move(line.server));
    }
    // Without a keyring the old file keeps what it had rather than lose the password.
    if (moved && !kept_in_file)
        write_server_list(servers);
    if (kept_in_file)
        tell_once_keyring_unavailable();
    return servers;
}

void write_server_list(const std::vector<server_info> &servlist) {
    std::string path;
    if (server_list_path(path))
        write_file_atomically(path, format_server_list(servlist), always_exactly(0600));
}

std::string server_caption(const server_info &server) {
    if (server.port == 0)
        return server.username + " on " + server.hostname;
    // A host with a colon in it, as an IPv6 address has, is put in brackets so that the port can
    // be told from the host's own last group.
    if (server.hostname.find(':') != std::string::npos)
        return server.username + " on [" + server.hostname + "]:" + std::to_string(server.port);
    return server.username + " on " + server.hostname + ":" + std::to_string(server.port);
}

void list_servers(const std::vector<server_info> &servlist, dv_menulist *menu) {
    // Identifiers are the index plus one, so the first server is item 1.
    for (std::size_t i = 0; i < servlist.size(); i++)
        add_menu_item(menu, static_cast<int>(i + 1), server_caption(servlist[i]).c_str(), 0, false);
}
