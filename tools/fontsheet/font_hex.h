// Reads the bitmap font source: "CODEPOINT:ROWS" lines, each row one byte in hexadecimal with the
// leftmost pixel in the top bit; lines starting with '#' are comments. Shared by the tools that
// draw with the font.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fonthex {

constexpr int glyph_width = 8;

struct Font {
    int height = 0;
    std::map<char32_t, std::vector<uint8_t>> glyphs; // one byte per row
    bool pixel(char32_t c, int x, int y) const {
        auto it = glyphs.find(c);
        if (it == glyphs.end() || x < 0 || x >= glyph_width || y < 0 || y >= height)
            return false;
        return it->second[static_cast<std::size_t>(y)] & (0x80 >> x);
    }
};

inline int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Empty on any error, with the reason in `error`.
inline Font read_font(const std::string &path, std::string &error) {
    Font font;
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return {};
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (line.empty() || line[0] == '#')
            continue;
        auto colon = line.find(':');
        std::string rows = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (colon == 0 || colon == std::string::npos || rows.empty() || rows.size() % 2 != 0) {
            error = path + ":" + std::to_string(number) + ": not CODEPOINT:ROWS";
            return {};
        }
        char32_t code = 0;
        std::vector<uint8_t> bytes;
        bool ok = true;
        for (std::size_t i = 0; i < colon && ok; i++) {
            int v = hex_value(line[i]);
            ok = v >= 0;
            code = code * 16 + static_cast<char32_t>(v);
        }
        for (std::size_t i = 0; i + 1 < rows.size() && ok; i += 2) {
            int hi = hex_value(rows[i]), lo = hex_value(rows[i + 1]);
            ok = hi >= 0 && lo >= 0;
            bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
        int height = static_cast<int>(bytes.size());
        if (!ok || (font.height != 0 && height != font.height)) {
            error = path + ":" + std::to_string(number) + ": bad glyph";
            return {};
        }
        font.height = height;
        font.glyphs[code] = std::move(bytes);
    }
    if (font.glyphs.empty())
        error = path + ": no glyphs";
    return font;
}

} // namespace fonthex
