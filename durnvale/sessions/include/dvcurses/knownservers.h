// Trust on first use: the file known_servers in the configuration folder keeps the certificate
// fingerprint a server showed the first time, one "host<TAB>port<TAB>fingerprint" line each, so a
// later, different certificate is refused instead of believed.
#pragma once

#include <string>
#include <string_view>

// The fingerprint recorded for the server, or empty when there is none (or no file).
std::string known_fingerprint(const std::string &host, int port);
// Records a first fingerprint (mode 0600, never half-written); false when it cannot be written.
bool remember_fingerprint(const std::string &host, int port, const std::string &fingerprint);
// Where the file is, to tell the user; empty when the folder cannot be had.
std::string known_servers_path();

// The pure pieces, for the file and its tests.
std::string find_fingerprint(std::string_view text, const std::string &host, int port);
std::string known_server_line(const std::string &host, int port, const std::string &fingerprint);
