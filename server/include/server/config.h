// The server's settings: what server.conf may say, its defaults, and the file that lists them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct Config {
    // Addresses to listen on, "HOST:PORT" or "[V6]:PORT"; empty means loopback and the network.
    std::vector<std::string> listen;
    bool tls = true;
    std::string tls_certificate = "tls/server.crt"; // relative to the data folder
    std::string tls_key = "tls/server.key";
    std::string database; // a PostgreSQL connection string; empty: SQLite in the data folder
    int max_connections_per_address = 32;
    int max_connections = 4096;
    int handshake_timeout_seconds = 10;
    int login_timeout_seconds = 30;
    int idle_timeout_seconds = 900;
    int resume_grace_seconds = 40;
    int resume_buffer_events = 256;
    int spectator_queue_frames = 512;
    int login_failures = 10;
    int login_failure_window_seconds = 300;
    int login_lockout_seconds = 900;
    int messages_per_second = 100; // per connection and message kind, with a burst of twice that
    int password_memory_kib = 65536;
    int password_passes = 2;
    int worker_memory_mib = 512;
    int worker_cpu_seconds_per_command = 10;
    int game_lease_seconds = 30;
};

// The smallest password hash the server accepts: memory-hard enough to matter.
inline constexpr int min_password_memory_kib = 19 * 1024;
inline constexpr int min_password_passes = 2;

struct ConfigResult {
    std::optional<Config> config;
    std::string error; // "server.conf:LINE: what is wrong" when config is empty
};

ConfigResult parse_config(const std::string &text, const std::string &file_name);
ConfigResult load_config(const std::filesystem::path &file);

// server.conf as --init writes it: every setting with its default, commented out.
std::string default_config_text();

// Splits "HOST:PORT" or "[V6]:PORT"; false for anything else (a port outside 0..65535 included).
bool split_address(const std::string &address, std::string &host, uint16_t &port);

} // namespace server
