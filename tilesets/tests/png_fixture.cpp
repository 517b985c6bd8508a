/*
 * Writes PNG files from raw samples and reads PNG files back in a form that tests can compare. For
 * writing, a picture's samples are packed row by row to its bit depth and handed to libpng
 * together with palette, transparency and extra chunks. Reading goes over the same bytes twice:
 * first by hand, to list the chunks as stored, then through libpng, to get the pixels. Pixels are
 * 0xRRGGBBAA on both sides, so the values given to rgba can be compared directly with those that
 * read returns.
 */
#include "png_fixture.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pngfix {

namespace {

// Samples per pixel for a PNG colour type. Type 3 has one, the palette index; the default serves
// type 6, which is RGBA.
int channels_of(int color_type) {
    switch (color_type) {
    case 0:
    case 3:
        return 1;
    case 4:
        return 2;
    case 2:
        return 3;
    default:
        return 4;
    }
}

std::vector<uint8_t> pack_row(const picture &p, int y) {
    int channels = channels_of(p.color_type);
    size_t samples = size_t(p.width * channels);
    // Rounds the bits up to whole bytes and adds a spare one: five samples of 2 bits are 10 bits,
    // so 2 bytes plus 1. The zero fill matters because small samples are merged in with |=.
    std::vector<uint8_t> row((samples * size_t(p.bit_depth) + 7) / 8 + 1, 0);
    const uint16_t *src = p.samples.data() + size_t(y) * samples;
    for (size_t i = 0; i < samples; i++) {
        if (p.bit_depth == 16) {
            // PNG stores 16-bit samples with the high byte first.
            row[2 * i] = uint8_t(src[i] >> 8);
            row[2 * i + 1] = uint8_t(src[i]);
        } else if (p.bit_depth == 8) {
            row[i] = uint8_t(src[i]);
        } else {
            size_t bit = i * size_t(p.bit_depth);
            // Samples below 8 bits fill each byte from its high end. At depth 2, sample 1 with
            // value 3 is shifted by 8 - 2 - 2 = 4 and adds 0x30. A value too large for the depth
            // would spill into its neighbour.
            row[bit / 8] |= uint8_t(src[i] << (8 - p.bit_depth - int(bit % 8)));
        }
    }
    return row;
}

} // namespace

picture rgba(int width, int height, const std::vector<uint32_t> &pixels) {
    // Bit depth and colour type keep the defaults of picture, which have to suit four 8-bit
    // samples per pixel.
    picture p;
    p.width = width;
    p.height = height;
    for (uint32_t v : pixels)
        for (int shift : {24, 16, 8, 0})
            p.samples.push_back(uint16_t(v >> shift & 0xFF));
    return p;
}

void write(const std::filesystem::path &path, const picture &p) {
    FILE *out = fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot create " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error handler was given, so libpng reports an error by jumping back here, where setjmp
    // then returns nonzero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(out);
        throw std::runtime_error("libpng failed writing " + path.string());
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), p.bit_depth, p.color_type,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // The palette is a flat list of red, green and blue; one or two bytes left over at the end are
    // ignored.
    for (size_t i = 0; i + 2 < p.palette.size(); i += 3)
        palette.push_back({p.palette[i], p.palette[i + 1], p.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!p.trns.empty())
        png_set_tRNS(png, info, p.trns.data(), int(p.trns.size()), nullptr);
    std::vector<png_unknown_chunk> chunks(p.chunks.size());
    for (size_t i = 0; i < p.chunks.size(); i++) {
        // Five bytes are the four letters of the chunk name and the closing null.
        std::memcpy(chunks[i].name, p.chunks[i].first.c_str(), 5);
        chunks[i].data = reinterpret_cast<png_bytep>(const_cast<char *>(p.chunks[i].second.data()));
        chunks[i].size = p.chunks[i].second.size();
        // Places the chunk after IHDR and before the palette. libpng needs it set before
        // png_write_info, which writes that part of the file.
        chunks[i].location = PNG_HAVE_IHDR;
    }
    if (!chunks.empty())
        png_set_unknown_chunks(png, info, chunks.data(), int(chunks.size()));
    png_write_info(png, info);
    // The pointers lead into these rows, so the rows must live until png_write_image returns. It
    // takes the whole image at once, which lets libpng make the interlacing passes itself.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> pointers;
    for (int y = 0; y < p.height; y++)
        rows.push_back(pack_row(p, y));
    for (auto &row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(out);
}

decoded read(const std::filesystem::path &path) {
    decoded d;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Starts after the 8-byte signature. Besides its data a chunk has 12 bytes: length, type and
    // checksum. IHDR has 13 bytes of data, so the next chunk starts at 8 + 12 + 13 = 33.
    for (size_t pos = 8; pos + 12 <= bytes.size();) {
        auto u8 = [&](size_t i) { return uint32_t(uint8_t(bytes[i])); };
        uint32_t len = u8(pos) << 24 | u8(pos + 1) << 16 | u8(pos + 2) << 8 | u8(pos + 3);
        std::string type = bytes.substr(pos + 4, 4);
        d.chunk_names.push_back(type);
        d.chunks.emplace_back(type, bytes.substr(pos + 8, len));
        // The colour type follows width and height of 4 bytes each and the bit depth of 1, hence
        // offset 9 in the data.
        if (type == "IHDR")
            d.color_type = uint8_t(bytes[pos + 8 + 9]);
        if (type == "tRNS")
            d.trns_count = int(len);
        pos += 12 + len;
    }
    png_image image;
    // libpng's simplified reader requires a zeroed structure with only the version set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw std::runtime_error("not a PNG: " + path.string());
    // Set before the buffer is made, since PNG_IMAGE_SIZE depends on the format: RGBA takes 4
    // bytes a pixel, so 3 by 2 pixels need 24.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr))
        throw std::runtime_error("cannot decode " + path.string());
    d.width = int(image.width);
    d.height = int(image.height);
    for (size_t i = 0; i + 3 < buffer.size(); i += 4)
        d.pixels.push_back(uint32_t(buffer[i]) << 24 | uint32_t(buffer[i + 1]) << 16 |
                           uint32_t(buffer[i + 2]) << 8 | buffer[i + 3]);
    return d;
}

} // namespace pngfix
