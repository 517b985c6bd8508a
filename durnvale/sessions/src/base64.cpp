// Base64 (see the header).
#include "dvcurses/base64.h"

#include <array>

namespace {

// Turns bytes into base64 text and back, three bytes to four characters at a time. The decoding
// table is built at compile time from the encoder's own alphabet, so the two directions cannot
// disagree. Neither function keeps anything between calls.
constexpr char b64e[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> make_b64d() {
    std::array<signed char, 256> table{};
    // -1 marks a character outside the alphabet; 0 could not, being the value of 'A'.
    table.fill(-1);
    for (int i = 0; i < 64; i++)
        table[static_cast<unsigned char>(b64e[i])] = static_cast<signed char>(i);
    return table;
}

constexpr std::array<signed char, 256> b64d = make_b64d();

} // namespace

std::string base64_encode(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < in.size(); i += 3) {
        std::size_t left = in.size() - i;
        unsigned long group = static_cast<unsigned char>(in[i]) << 16;
        if (left > 1)
            group |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(in[i + 2]);
        out += b64e[(group >> 18) & 63];
        out += b64e[(group >> 12) & 63];
        // A short last group is filled up with '=': the single byte "M" becomes "TQ==", the two
        // bytes "Ma" become "TWE=".
        out += left > 1 ? b64e[(group >> 6) & 63] : '=';
        out += left > 2 ? b64e[group & 63] : '=';
    }
    return out;
}

bool base64_decode(std::string_view in, std::string &out) {
    if (in.size() % 4 != 0)
        return false;
    std::string decoded;
    decoded.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        bool last = i + 4 == in.size();
        int padding = 0;
        unsigned long group = 0;
        for (int k = 0; k < 4; k++) {
            char c = in[i + k];
            int value = b64d[static_cast<unsigned char>(c)];
            // '=' is taken only as the third or fourth character of the last group, and only
            // another '=' may follow it: "TQ=A" is refused.
            if (c == '=' && last && k >= 2) {
                padding++;
                value = 0;
            } else if (value < 0 || padding > 0) {
                return false;
            }
            group = group << 6 | static_cast<unsigned long>(value);
        }
        decoded += static_cast<char>((group >> 16) & 255);
        if (padding < 2)
            decoded += static_cast<char>((group >> 8) & 255);
        if (padding < 1)
            decoded += static_cast<char>(group & 255);
    }
    // out is first touched here, so a refused text leaves it as it was.
    out = std::move(decoded);
    return true;
}
