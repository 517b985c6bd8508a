/*
 * Checks what a user types for an account and turns passwords into Argon2id hashes through
 * libsodium. The three checks return an error text for the user, empty when the input is
 * acceptable. The hashing functions share a one-time library setup and take their cost from the
 * caller. A stored hash is tested with verify_password, and needs_rehash then tells whether it
 * should be replaced by one made at the current cost.
 */
#include "server/accounts.h"

#include <sodium.h>

namespace server {

namespace {

bool sodium_ready() {
    // The static runs sodium_init once, even with several threads hashing. It returns 1 when the
    // library was already set up, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

unsigned long long opslimit(HashCost cost) {
    return static_cast<unsigned long long>(cost.passes);
}
size_t memlimit(HashCost cost) {
    // Widened before multiplying: 4194304 KiB times 1024 is 4294967296, too much for an int.
    return static_cast<size_t>(cost.memory_kib) * 1024;
}

} // namespace

std::string check_name(const std::string &name) {
    if (name.empty() || name.size() > max_name_length)
        return "A name has 1 to " + std::to_string(max_name_length) + " characters.";
    // Plain ASCII ranges, so the answer does not depend on the locale and bytes above 127 are
    // refused.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0]))
        return "A name starts with a letter.";
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-')
            return "A name holds only letters, digits, '_' and '-'.";
    return {};
}

std::string check_password(const std::string &password) {
    if (password.empty())
        return "The password is empty.";
    if (password.size() > max_password_length)
        return "The password is longer than " + std::to_string(max_password_length) + " bytes.";
    if (password.find('\0') != std::string::npos)
        return "The password holds a zero byte.";
    return {};
}

std::string check_email(const std::string &email) {
    if (email.size() > max_email_length)
        return "The e-mail address is longer than " + std::to_string(max_email_length) + " characters.";
    // Unsigned, so the bytes of UTF-8 letters (0x80 and up) pass; as signed chars they would be
    // negative and fail the test below.
    for (unsigned char c : email)
        if (c < 0x21 || c == 0x7f)
            return "The e-mail address holds a space or a control character.";
    // An empty address is accepted. "a@b" passes, "@b" and "a@" do not.
    if (!email.empty() &&
        (email.find('@') == std::string::npos || email.front() == '@' || email.back() == '@'))
        return "The e-mail address needs a name before and a domain after an '@'.";
    return {};
}

std::string hash_password(const std::string &password, HashCost cost) {
    char out[crypto_pwhash_STRBYTES];
    // Each call draws a new salt, so two hashes of one password differ and can't be compared as
    // text. An empty result means failure, for instance too little memory.
    if (!sodium_ready() || crypto_pwhash_str_alg(out, password.data(), password.size(), opslimit(cost),
                                                 memlimit(cost), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    std::string hash = out;
    sodium_memzero(out, sizeof out);
    return hash;
}

bool verify_password(const std::string &hash, const std::string &password) {
    // A hash must fit crypto_pwhash_STRBYTES together with its closing zero. An empty one never
    // matches, so a failed hash_password can't become a login.
    if (!sodium_ready() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool needs_rehash(const std::string &hash, HashCost cost) {
    // Whatever can't be judged, or is not argon2id, counts as due for renewal.
    if (!sodium_ready() || hash.size() >= crypto_pwhash_STRBYTES)
        return true;
    if (hash.rfind("$argon2id$", 0) != 0)
        return true;
    return crypto_pwhash_str_needs_rehash(hash.c_str(), opslimit(cost), memlimit(cost)) != 0;
}

} // namespace server
