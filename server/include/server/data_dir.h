// The data folder a server serves: its layout, and --init that makes a new one.
#pragma once

#include <filesystem>
#include <string>

namespace server {

struct DataDir {
    std::filesystem::path root;
    std::filesystem::path config() const { return root / "server.conf"; }
    std::filesystem::path database() const { return root / "server.db"; }
    std::filesystem::path games() const { return root / "games"; }
    std::filesystem::path game_log(long long id) const { return games() / (std::to_string(id) + ".dvgame"); }
    // The engine's own folders: score list and its lock, level files it writes, dumps.
    std::filesystem::path engine() const { return root / "engine"; }
    std::filesystem::path tls() const { return root / "tls"; }
};

// Makes `dir` (mode 0700; it must not exist, or be empty) with the database, a TLS key and
// certificate and a commented server.conf. An error text, empty on success.
std::string init_data_dir(const std::filesystem::path &dir);

// Checks that `dir` is a data folder made by init_data_dir; an error text, empty when it is.
std::string check_data_dir(const std::filesystem::path &dir);

} // namespace server
