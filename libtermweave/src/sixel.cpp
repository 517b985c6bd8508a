// Sixel images of tiles, coded by libsixel against the tile sheet's own palette, so no colour is
// guessed and every tile keeps its exact colours.
#include "graphics.h"

#include <algorithm>
#include <sixel.h>

namespace termweave::detail {

namespace {

// Codes an RGBA picture as a sixel string by looking up each pixel in an exact palette.
// sheet_palette gathers the distinct colours of the tiles behind a first entry of black, and
// sixel_encode turns each pixel into the position of its colour in that list. libsixel then hands
// its output piece by piece to append_output, which collects it in one string. An empty palette or
// an empty string means failure.
int append_output(char *data, int size, void *out) {
    static_cast<std::string *>(out)->append(data, static_cast<std::size_t>(size));
    return size;
}

std::array<uint8_t, 3> colour_at(const Rgba &image, std::size_t pixel) {
    const uint8_t *p = &image.pixels[pixel * 4];
    // A fully transparent pixel counts as black, which is entry 0 of the palette. For other pixels
    // the alpha value is dropped.
    if (p[3] == 0)
        return {0, 0, 0};
    return {p[0], p[1], p[2]};
}

} // namespace

std::vector<std::array<uint8_t, 3>> sheet_palette(const std::vector<Rgba> &tiles) {
    std::vector<std::array<uint8_t, 3>> palette = {{0, 0, 0}};
    for (const Rgba &tile : tiles)
        for (std::size_t i = 0; i < tile.pixels.size() / 4; i++) {
            auto c = colour_at(tile, i);
            if (std::find(palette.begin(), palette.end(), c) == palette.end()) {
                // The 257th distinct colour gives up on the whole sheet, and the empty palette
                // then makes sixel_encode return an empty string.
                if (palette.size() == 256)
                    return {};
                palette.push_back(c);
            }
        }
    return palette;
}

std::string sixel_encode(const Rgba &image, const std::vector<std::array<uint8_t, 3>> &palette) {
    if (palette.empty() || palette.size() > 256 || image.width <= 0 || image.height <= 0)
        return {};
    std::vector<uint8_t> indices(static_cast<std::size_t>(image.width * image.height));
    for (std::size_t i = 0; i < indices.size(); i++) {
        auto at = std::find(palette.begin(), palette.end(), colour_at(image, i));
        if (at == palette.end())
            return {};
        // The position fits a byte because the palette holds at most 256 entries, so the highest
        // is 255.
        indices[i] = static_cast<uint8_t>(at - palette.begin());
    }
    std::vector<uint8_t> flat;
    for (const auto &c : palette)
        flat.insert(flat.end(), c.begin(), c.end());
    std::string out;
    sixel_output_t *output = nullptr;
    sixel_dither_t *dither = nullptr;
    bool ok = SIXEL_SUCCEEDED(sixel_output_new(&output, append_output, &out, nullptr)) &&
              SIXEL_SUCCEEDED(sixel_dither_new(&dither, static_cast<int>(palette.size()), nullptr));
    if (ok) {
        sixel_dither_set_palette(dither, flat.data());
        sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
        ok = SIXEL_SUCCEEDED(sixel_encode(indices.data(), image.width, image.height, 8, dither, output));
    }
    // Both objects are released on failure as well; a pointer still null was never created.
    if (dither)
        sixel_dither_unref(dither);
    if (output)
        sixel_output_unref(output);
    return ok ? out : std::string();
}

} // namespace termweave::detail
