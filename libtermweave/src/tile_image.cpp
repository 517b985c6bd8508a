// Tile images: the tile sheet read into one image per tile, layers painted over each other, and
// the scaling to a terminal's cell.
#include "graphics.h"

#include <algorithm>
#include <cstdio>
#include <png.h>

namespace termweave::detail {

namespace {

// The whole picture as RGBA; empty on any error.
Rgba read_png(const std::string &path) {
    Rgba out;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failed png_create_read_struct leaves info null too, so png_jmpbuf is not reached with a
    // null png. Later libpng errors jump back here with a nonzero value and take the same way out.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::fclose(file);
        return {};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Together these steps bring palette, grey and 16-bit pictures to four bytes per pixel, with
    // alpha 255 where the file has none. They must come before png_read_update_info, which makes
    // the row size below count the converted pixels.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The row size confirms the conversion: a row 64 pixels wide must take 256 bytes, or the row
    // pointers below would not match what libpng writes.
    if (png_get_rowbytes(png, info) != w * 4 || w == 0 || h == 0 || w > 65536 || h > 65536) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return {};
    }
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.resize(std::size_t{w} * h * 4);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; y++)
        rows[y] = &out.pixels[std::size_t{y} * w * 4];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return out;
}

} // namespace

std::vector<Rgba> load_tile_sheet(const std::string &path, int tile_height, int tile_width) {
    if (tile_height <= 0 || tile_width <= 0)
        return {};
    Rgba sheet = read_png(path);
    // Width 0 is how read_png reports failure. The sheet must also divide evenly: with tiles 16
    // wide, a sheet 40 wide is refused because 8 columns are left over.
    if (sheet.width == 0 || sheet.width % tile_width != 0 || sheet.height % tile_height != 0)
        return {};
    std::vector<Rgba> tiles;
    const int across = sheet.width / tile_width, down = sheet.height / tile_height;
    // Tiles are numbered row by row from the top left, and composite_layers uses these numbers. In
    // a sheet 4 tiles across, the tile at ty 1, tx 2 is number 6.
    for (int ty = 0; ty < down; ty++)
        for (int tx = 0; tx < across; tx++) {
            Rgba tile{tile_width, tile_height,
                      std::vector<uint8_t>(std::size_t(tile_width * tile_height * 4))};
            for (int y = 0; y < tile_height; y++) {
                // Finds the first byte of this tile row in the sheet. With 16x16 tiles in a sheet
                // 64 wide, tx 1, ty 0, y 2 gives (2 * 64 + 16) * 4 = 576.
                auto from =
                    sheet.pixels.begin() + ((ty * tile_height + y) * sheet.width + tx * tile_width) * 4;
                std::copy(from, from + tile_width * 4, tile.pixels.begin() + y * tile_width * 4);
            }
            tiles.push_back(std::move(tile));
        }
    return tiles;
}

// Paints the layers in order over opaque black, so the last one ends on top. Only the three colour
// bytes are blended, which leaves the result opaque throughout.
Rgba composite_layers(const std::vector<Rgba> &tiles, std::span<const int> layers, int width, int height) {
    Rgba out{width, height, std::vector<uint8_t>(std::size_t(width * height * 4), 0)};
    for (std::size_t i = 3; i < out.pixels.size(); i += 4)
        out.pixels[i] = 255;
    for (int layer : layers) {
        // A number outside the sheet is skipped, and the other layers are still painted.
        if (layer < 0 || static_cast<std::size_t>(layer) >= tiles.size())
            continue;
        Rgba scaled = scale_nearest(tiles[static_cast<std::size_t>(layer)], width, height);
        for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
            const unsigned alpha = scaled.pixels[i + 3];
            // Adding 127 rounds to the nearest value instead of down. A layer value 200 with alpha
            // 128 over 100 gives (25600 + 12700 + 127) / 255 = 150.
            for (std::size_t c = 0; c < 3; c++)
                out.pixels[i + c] = static_cast<uint8_t>(
                    (scaled.pixels[i + c] * alpha + out.pixels[i + c] * (255 - alpha) + 127) / 255);
        }
    }
    return out;
}

Rgba scale_nearest(const Rgba &image, int width, int height) {
    if (image.width == width && image.height == height)
        return image;
    Rgba out{width, height, std::vector<uint8_t>(std::size_t(width * height * 4), 0)};
    // A source without a size gives a fully transparent picture of the size asked for.
    if (image.width <= 0 || image.height <= 0)
        return out;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Integer division picks the source pixel and stays inside the image, since x is below
            // width. From 8 to 16 pixels wide, x 5 reads source column 2.
            int sx = x * image.width / width, sy = y * image.height / height;
            std::copy_n(&image.pixels[std::size_t((sy * image.width + sx) * 4)], 4,
                        &out.pixels[std::size_t((y * width + x) * 4)]);
        }
    return out;
}

} // namespace termweave::detail
