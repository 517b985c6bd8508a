// The commands of the kitty graphics protocol that the tty plugin sends.
#include "graphics.h"

#include <algorithm>

namespace termweave::detail {

namespace {

// A multiple of four, so a chunk boundary never splits a base64 group; 4096 characters carry 3072
// bytes, or 768 RGBA pixels.
constexpr std::size_t chunk_size = 4096; // base64 bytes a command may carry

std::string base64(const std::vector<uint8_t> &data) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        // The single byte 0x4D gives v = 0x4D0000, digits 19 and 16, and so "TQ==".
        uint32_t v = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < data.size())
            v |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size())
            v |= data[i + 2];
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < data.size() ? digits[v >> 6 & 63] : '=';
        out += i + 2 < data.size() ? digits[v & 63] : '=';
    }
    return out;
}

} // namespace

std::string kitty_transmit(uint32_t id, const Rgba &image) {
    std::string payload = base64(image.pixels);
    std::string out;
    for (std::size_t at = 0; at < payload.size() || at == 0; at += chunk_size) {
        // A 32x32 image has 5464 characters: 4096 go with m=1, then 1368 with m=0. Exactly 4096
        // fit one command with m=0.
        const bool more = at + chunk_size < payload.size();
        out += "\x1b_G";
        if (at == 0)
            out += "a=t,f=32,i=" + std::to_string(id) + ",s=" + std::to_string(image.width) +
                   ",v=" + std::to_string(image.height) + ",q=2,";
        out += more ? "m=1;" : "m=0;";
        out += payload.substr(at, chunk_size);
        out += "\x1b\\";
        if (payload.empty())
            break;
    }
    return out;
}

// The image appears at the cursor, so the cursor must be moved first; C=1 leaves it there, and q=2
// stops replies that would arrive among the keys.
std::string kitty_place(uint32_t id) {
    return "\x1b_Ga=p,i=" + std::to_string(id) + ",c=1,r=1,C=1,q=2\x1b\\";
}

std::string kitty_delete_at(int row, int col) {
    return "\x1b_Ga=d,d=p,x=" + std::to_string(col + 1) + ",y=" + std::to_string(row + 1) + ",q=2\x1b\\";
}

std::string kitty_delete_image(uint32_t id) {
    return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
}

} // namespace termweave::detail
