// The servers' first certificates (see the header).
#include "dvcurses/knownservers.h"

#include <fstream>
#include <sstream>

#include "dvcurses/userdirs.h"
#include "safefile.h"

namespace {

// Remembers server certificates by fingerprint in the text file known_servers, one line for each
// host and port. Looking one up reads the whole file and searches its text; adding one reads it,
// appends a line and writes everything back. A file that does not exist reads as empty text, so
// the first server needs no special case.
std::string read_known_servers(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string known_servers_path() {
    std::string folder;
    return get_gamedir(CONFIG_DIR, folder) ? folder + "known_servers" : std::string();
}

std::string known_server_line(const std::string &host, int port, const std::string &fingerprint) {
    return host + "\t" + std::to_string(port) + "\t" + fingerprint + "\n";
}

std::string find_fingerprint(std::string_view text, const std::string &host, int port) {
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string h, p, fingerprint, extra;
        // Exactly three fields make a valid line; others are passed over. The port is compared as
        // text, so "0443" does not match 443. The first match wins, even when a later line names
        // the same server.
        if (fields >> h >> p >> fingerprint && !(fields >> extra) && h == host && p == std::to_string(port))
            return fingerprint;
    }
    return {};
}

std::string known_fingerprint(const std::string &host, int port) {
    std::string path = known_servers_path();
    return path.empty() ? std::string() : find_fingerprint(read_known_servers(path), host, port);
}

bool remember_fingerprint(const std::string &host, int port, const std::string &fingerprint) {
    std::string path = known_servers_path();
    if (path.empty())
        return false;
    std::string text = read_known_servers(path);
    // Without this, a last line lacking its line feed would run together with the new entry.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += known_server_line(host, port, fingerprint);
    return write_file_atomically(path, text, always_exactly(0600));
}
