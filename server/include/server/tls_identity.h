// The server's own TLS identity: a fresh key and a self-signed certificate for a new data folder.
#pragma once

#include <filesystem>
#include <string>

namespace server {

// Writes an EC P-256 key (mode 0600) and a certificate valid for ten years naming `host`,
// localhost, 127.0.0.1 and ::1. An error text, empty on success.
std::string write_self_signed(const std::filesystem::path &key_file, const std::filesystem::path &cert_file,
                              const std::string &host);

} // namespace server
