// fontsheet: turns the bitmap font source into the font image of the emulated terminal. The image
// is white glyphs on transparent pixels, 32 glyphs a row in code point order; a private chunk
// "twCp" after the header says which glyph is which: glyph width and height (16-bit, low byte
// first), then each glyph's code point (32-bit, low byte first).
#include "font_hex.h"

#include <cstdio>
#include <png.h>
#include <vector>

namespace {

// Reads the font named on the command line, draws its glyphs into one RGBA buffer in memory and
// writes that as a PNG. The same loop that draws a glyph appends its code point to the table for
// the private chunk, so the table's order and the cells' order agree. The output is opened once
// both are complete.
constexpr int sheet_columns = 32;

// Appends the lowest byte first: the value 0x1F600 in 4 bytes becomes 00 F6 01 00.
void put_le(std::vector<png_byte> &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        out.push_back(static_cast<png_byte>(value >> (8 * i)));
}

bool write_sheet(const fonthex::Font &font, const char *path) {
    const int count = static_cast<int>(font.glyphs.size());
    const int w = sheet_columns * fonthex::glyph_width;
    // Rounds up to whole rows before multiplying: 32 glyphs give 63 / 32 = 1 row, 33 give 64 / 32
    // = 2.
    const int h = (count + sheet_columns - 1) / sheet_columns * font.height;
    // Zero in all four channels is a transparent pixel, so only set pixels need drawing and unused
    // cells stay clear.
    std::vector<png_byte> pixels(static_cast<std::size_t>(w * h * 4), 0);
    std::vector<png_byte> table;
    put_le(table, fonthex::glyph_width, 2);
    put_le(table, static_cast<uint32_t>(font.height), 2);
    int k = 0;
    for (const auto &[code, rows] : font.glyphs) {
        put_le(table, code, 4);
        // Glyph 33 goes to column 1 of row 1, so x0 is 8 and y0 is one glyph height.
        int x0 = k % sheet_columns * fonthex::glyph_width, y0 = k / sheet_columns * font.height;
        for (int y = 0; y < font.height; y++)
            for (int x = 0; x < fonthex::glyph_width; x++)
                if (font.pixel(code, x, y)) {
                    png_byte *p = &pixels[static_cast<std::size_t>(((y0 + y) * w + x0 + x) * 4)];
                    p[0] = p[1] = p[2] = p[3] = 255;
                }
        k++;
    }
    FILE *out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to here, so this branch handles a failed setup as
    // well as errors in the calls below.
    if (!info || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "fontsheet: cannot write %s\n", path);
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The lowercase first letter of the name marks the chunk as ancillary, so image readers that
    // do not know it can skip it.
    png_unknown_chunk chunk{};
    std::snprintf(reinterpret_cast<char *>(chunk.name), sizeof chunk.name, "twCp");
    chunk.data = table.data();
    chunk.size = table.size();
    chunk.location = PNG_HAVE_IHDR;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(png, info, &chunk, 1);
    // Writes the header and the chunk, so both must be set by now.
    png_write_info(png, info);
    // Pointers into the pixel buffer, one per line from the top; nothing is copied.
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; y++)
        rows[static_cast<std::size_t>(y)] = &pixels[static_cast<std::size_t>(y * w * 4)];
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered data may fail to reach the disk only at closing, so this result decides success.
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontsheet FONT.hex OUT.png\n");
        return 1;
    }
    std::string error;
    fonthex::Font font = fonthex::read_font(argv[1], error);
    // A font without glyphs is reported here too, so write_sheet gets at least one glyph of at
    // least one row.
    if (!error.empty()) {
        std::fprintf(stderr, "fontsheet: %s\n", error.c_str());
        return 1;
    }
    return write_sheet(font, argv[2]) ? 0 : 1;
}
