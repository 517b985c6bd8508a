// Writes a PNG sheet of N RGBA tiles and a tile map naming one reference per tile, for timing
// tileforge on growing inputs: bench_tileforge_sheet N tile-size out.png out.map
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "commonlib.h"
#include "tilesequence.h"
#include "tileset.h"

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: bench_tileforge_sheet tiles tile-size out.png out.map\n");
        return 1;
    }
    const size_t count = size_t(atol(argv[1])), size = size_t(atol(argv[2]));
    const char *const masks[] = {"", "sub lit ", "sub unlit ", "sub mine "};
    if (count == 0 || count > 4 * size_t(TILENO_COUNT) || size == 0) {
        fprintf(stderr, "tiles must be 1 to 4096\n");
        return 1;
    }
    const size_t columns = size_t(isqrt(int64_t(count)));
    const size_t rows = (count - 1) / columns + 1;
    const size_t width = columns * size, height = rows * size;
    std::vector<png_byte> pixels(width * height * 4, 0);
    // Colours from a few hundred shades, translucent and transparent ones among them, so that
    // the palette fills and the duplicate search has equal images to find.
    std::mt19937 random(1234);
    for (size_t k = 0; k < count; k++) {
        size_t x0 = (k % columns) * size, y0 = (k / columns) * size;
        unsigned shade = unsigned(k % 97);
        for (size_t y = 0; y < size; y++)
            for (size_t x = 0; x < size; x++) {
                png_byte *p = &pixels[((y0 + y) * width + x0 + x) * 4];
                unsigned v = (shade * 7 + unsigned(random() % 5)) & 0xFF;
                p[0] = png_byte(v);
                p[1] = png_byte(255 - v);
                p[2] = png_byte((x * 8 + y) & 0xFF);
                p[3] = (x + y) % 11 == 0 ? 0 : (x == y ? 128 : 255);
            }
    }
    FILE *out = fopen(argv[3], "wb");
    if (!out) {
        perror(argv[3]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        return 1;
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (size_t y = 0; y < height; y++)
        png_write_row(png, &pixels[y * width * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(out);

    FILE *map = fopen(argv[4], "w");
    if (!map) {
        perror(argv[4]);
        return 1;
    }
    for (size_t k = 0; k < count; k++)
        fprintf(map, "%s%s\n", masks[k / TILENO_COUNT], tile_name_wrapper(int(k % TILENO_COUNT)));
    fclose(map);
    return 0;
}
