// Small PNG pictures for the tile compiler's tests, written and read with libpng directly so
// that the fixtures do not depend on the code under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pngfix {

struct picture {
    int width = 0, height = 0;
    int color_type = 6; // libpng colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;                           // channel values, row by row, unpacked
    std::vector<uint8_t> palette;                            // RGB triples for colour type 3
    std::vector<uint8_t> trns;                               // tRNS alphas for colour type 3
    std::vector<std::pair<std::string, std::string>> chunks; // private chunks after IHDR
};

void write(const std::filesystem::path &path, const picture &p);

// An 8-bit RGBA picture from a list of RGBA pixels.
picture rgba(int width, int height, const std::vector<uint32_t> &pixels_0xRRGGBBAA);

struct decoded {
    int width = 0, height = 0, color_type = -1;
    std::vector<uint32_t> pixels; // 0xRRGGBBAA
    std::vector<std::string> chunk_names;
    std::vector<std::pair<std::string, std::string>> chunks; // every chunk's type and data
    int trns_count = 0;
};

decoded read(const std::filesystem::path &path);

} // namespace pngfix
