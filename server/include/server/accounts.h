// Account names and passwords: what a name may look like, and how a password is kept.
#pragma once

#include <optional>
#include <string>

namespace server {

inline constexpr size_t max_name_length = 31; // what a player name holds in the engine's records
inline constexpr size_t max_password_length = 1024;
inline constexpr size_t max_email_length = 254;

// An error text for a name that cannot be an account's, empty when it can: 1 to 31 ASCII letters,
// digits, '_' or '-', starting with a letter.
std::string check_name(const std::string &name);
std::string check_password(const std::string &password);
std::string check_email(const std::string &email);

struct HashCost {
    int memory_kib;
    int passes;
};

// An argon2id hash of `password` in the self-describing text form, or empty when the machine
// cannot spare the memory.
std::string hash_password(const std::string &password, HashCost cost);
bool verify_password(const std::string &hash, const std::string &password);
// True when `hash` was made with a smaller cost than `cost` (or another algorithm).
bool needs_rehash(const std::string &hash, HashCost cost);

} // namespace server
