/*
 * Reads the settings file into a Config and writes the commented file a new data folder starts
 * with. Text passes from load_config to parse_config, which cuts it into lines, unquotes each
 * value and hands name and value to apply. Whole-number settings live in one table that both apply
 * and default_config_text walk, while the others are handled by name. The first bad line ends the
 * parse with an error and no Config, so a caller never gets a half-applied one.
 */
#include "server/config.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>

namespace server {

namespace {

// One whole-number setting: its name in the file, the Config member it fills, its inclusive bounds
// and the help text printed above it.
struct IntSetting {
    const char *name;
    int Config::*field;
    int min, max;
    const char *help;
};

// A new row here is enough for a setting to be parsed, range-checked and listed in the default
// file; its default is the member's initial value in Config.
const IntSetting int_settings[] = {
    {"max_connections_per_address", &Config::max_connections_per_address, 1, 100000,
     "connections one address may hold open at once"},
    {"max_connections", &Config::max_connections, 1, 1000000, "connections the server holds open at once"},
    {"handshake_timeout", &Config::handshake_timeout_seconds, 1, 600,
     "seconds a new connection has to finish its TLS handshake and greeting"},
    {"login_timeout", &Config::login_timeout_seconds, 1, 3600,
     "seconds a connection may stay without logging in"},
    {"idle_timeout", &Config::idle_timeout_seconds, 1, 86400,
     "seconds a logged-in connection may stay silent outside a game"},
    {"resume_grace", &Config::resume_grace_seconds, 0, 3600,
     "seconds a game waits for its player after the connection dropped"},
    {"resume_buffer", &Config::resume_buffer_events, 16, 1000000,
     "events kept per game for a player who reconnects"},
    {"spectator_queue", &Config::spectator_queue_frames, 8, 1000000,
     "frames queued for one spectator before it is dropped"},
    {"login_failures", &Config::login_failures, 1, 1000,
     "failed logins per account or per address before logins are refused"},
    {"login_failure_window", &Config::login_failure_window_seconds, 1, 86400,
     "seconds over which failed logins are counted"},
    {"login_lockout", &Config::login_lockout_seconds, 1, 86400, "seconds logins stay refused after that"},
    {"messages_per_second", &Config::messages_per_second, 1, 100000,
     "messages of one kind a connection may send per second (bursts of twice that)"},
    {"password_memory_kib", &Config::password_memory_kib, min_password_memory_kib, 4 * 1024 * 1024,
     "memory of one password hash in KiB (stored hashes are renewed at login when this grows)"},
    {"password_passes", &Config::password_passes, min_password_passes, 100, "passes of one password hash"},
    {"worker_memory_mib", &Config::worker_memory_mib, 32, 65536, "address space of one game's worker in MiB"},
    {"worker_cpu_seconds_per_command", &Config::worker_cpu_seconds_per_command, 1, 3600,
     "processor seconds a game may spend on one command before it is stopped"},
    {"game_lease", &Config::game_lease_seconds, 5, 3600,
     "seconds a server's claim on a running game lasts without renewal"},
};

// The carriage return is included so that files with Windows line ends parse the same.
std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A value in double quotes keeps its spaces; \" and \\ stand for themselves.
bool unquote(const std::string &raw, std::string &out) {
    // Without surrounding quotes the text is taken as it stands, backslashes too, but a stray
    // quote such as a"b is refused.
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') {
        out = raw;
        return raw.find('"') == std::string::npos;
    }
    out.clear();
    // Runs over the text between the outer quotes only.
    for (size_t i = 1; i + 1 < raw.size(); i++) {
        char c = raw[i];
        if (c == '\\') {
            // The backslash is the last character inside, so it escapes the closing quote: in
            // "ab\" it sits at index 3 of 5, and the value never ends.
            if (i + 2 >= raw.size())
                return false;
            // Any character may follow the backslash and is kept as it is, so \n gives the letter
            // n, not a line break.
            c = raw[++i];
        } else if (c == '"') {
            // A bare quote inside would end the value early, with text left after it.
            return false;
        }
        out.push_back(c);
    }
    return true;
}

bool parse_int(const std::string &s, int &value) {
    // from_chars takes no leading blanks or plus sign and reports overflow through ec. Comparing
    // the end refuses leftovers, as in "10s".
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

bool parse_bool(const std::string &s, bool &value) {
    // Case matters: "On" is neither true nor false here and gives an error.
    if (s == "on" || s == "yes" || s == "true") {
        value = true;
        return true;
    }
    if (s == "off" || s == "no" || s == "false") {
        value = false;
        return true;
    }
    return false;
}

// The reverse of unquote, so a default printed this way reads back unchanged.
std::string in_quotes(const std::string &s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// Applies one "name = value" line; an error text when the name or value is not acceptable.
std::string apply(Config &config, const std::string &name, const std::string &value) {
    for (const IntSetting &s : int_settings) {
        if (name != s.name)
            continue;
        int v = 0;
        if (!parse_int(value, v))
            return "\"" + value + "\" is not a whole number";
        // Both ends are allowed. The member is written only after this test, so a refused value
        // never reaches the Config.
        if (v < s.min || v > s.max)
            return name + " must lie between " + std::to_string(s.min) + " and " + std::to_string(s.max);
        config.*s.field = v;
        return {};
    }
    if (name == "listen") {
        // The line replaces the whole list, so the built-in addresses go and a second listen line
        // wins over the first.
        config.listen.clear();
        std::istringstream in(value);
        // An empty piece between commas fails in split_address, but a single trailing comma yields
        // no extra piece. An empty value leaves the list empty.
        for (std::string address; std::getline(in, address, ',');) {
            address = trim(address);
            std::string host;
            uint16_t port = 0;
            if (!split_address(address, host, port))
                return "\"" + address + "\" is not an address like 127.0.0.1:PORT or [::1]:PORT";
            config.listen.push_back(address);
        }
        return {};
    }
    if (name == "tls")
        return parse_bool(value, config.tls) ? std::string() : "tls must be on or off";
    if (name == "tls_certificate" || name == "tls_key") {
        if (value.empty())
            return name + " must name a file";
        (name == "tls_key" ? config.tls_key : config.tls_certificate) = value;
        return {};
    }
    if (name == "database") {
        // Unlike the TLS file names, an empty value is accepted.
        config.database = value;
        return {};
    }
    return "unknown setting \"" + name + "\"";
}

} // namespace

// Splits "host:port" without looking up the host. On false, host may already have been
// overwritten, while port is set only on success.
bool split_address(const std::string &address, std::string &host, uint16_t &port) {
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8080"
    // gives "[::1]" and "8080".
    size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    host = address.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return false;
        // The brackets go, leaving "::1". What remains must hold a colon, so "[localhost]:8080" is
        // refused.
        host = host.substr(1, host.size() - 2);
        if (host.find(':') == std::string::npos)
            return false;
    } else if (host.find(':') != std::string::npos || host.find(']') != std::string::npos) {
        // An IPv6 address without brackets ends here: in "::1:8080" nothing shows whether 8080 is
        // the port or part of the address.
        return false;
    }
    // At most five characters, so "65535" passes and "65536" fails the range test. "-1" parses as
    // a number and is stopped by p < 0. Port 0 is accepted.
    std::string digits = address.substr(colon + 1);
    int p = 0;
    if (digits.empty() || digits.size() > 5 || !parse_int(digits, p) || p < 0 || p > 65535)
        return false;
    port = static_cast<uint16_t>(p);
    return true;
}

// Starts from the defaults, so the text need only name what differs. A setting given twice keeps
// its last value.
ConfigResult parse_config(const std::string &text, const std::string &file_name) {
    Config config;
    std::istringstream in(text);
    int line_no = 0;
    for (std::string line; std::getline(in, line);) {
        line_no++;
        line = trim(line);
        // A '#' opens a comment only at the start of a line; after a value it is part of that
        // value, so "tls = on # x" is an error.
        if (line.empty() || line[0] == '#')
            continue;
        // Reads line_no when called, giving messages like "server.conf:12: badly quoted value".
        auto fail = [&](const std::string &what) {
            return ConfigResult{std::nullopt, file_name + ":" + std::to_string(line_no) + ": " + what};
        };
        // Cut at the first '=', so values may hold more of them: "database = host=db dbname=x"
        // gives the value "host=db dbname=x".
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            return fail("expected \"name = value\"");
        std::string name = trim(line.substr(0, eq));
        std::string value;
        if (!unquote(trim(line.substr(eq + 1)), value))
            return fail("badly quoted value");
        if (std::string error = apply(config, name, value); !error.empty())
            return fail(error);
    }
    return {config, {}};
}

ConfigResult load_config(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {std::nullopt, file.string() + ": cannot be read"};
    std::ostringstream text;
    // An empty file adds nothing here and parses to the defaults.
    text << in.rdbuf();
    return parse_config(text.str(), file.filename().string());
}

// Every setting line starts with '#', so parsing this text unedited yields the defaults. The
// values come from a fresh Config, which keeps the text in step with the program.
std::string default_config_text() {
    Config d;
    std::ostringstream out;
    out << "# durnvale-server settings. Every line shows a setting at its default; remove the '#' to change\n"
           "# it. The server rereads this file on SIGHUP (addresses, TLS files and the database only at\n"
           "# start).\n\n"
           "# addresses to listen on, separated by commas, like 127.0.0.1:PORT or [::1]:PORT; unset:\n"
           "# loopback and the network on the default port\n"
           "# listen = \n\n"
           "# on: TLS 1.2 or later; off: plain TCP, readable by anyone on the way\n"
           "# tls = on\n\n"
           "# the certificate and its private key, relative to the data folder\n"
           "# tls_certificate = "
        << in_quotes(d.tls_certificate) << "\n# tls_key = " << in_quotes(d.tls_key)
        << "\n\n"
           "# a PostgreSQL connection string (\"host=db dbname=velmoor user=velmoor\"); unset: SQLite in "
           "the\n"
           "# data folder. Several servers may share one PostgreSQL database and one data folder.\n"
           "# database = \n";
    for (const IntSetting &s : int_settings)
        out << "\n# " << s.help << "\n# " << s.name << " = " << d.*s.field << "\n";
    return out.str();
}

} // namespace server
