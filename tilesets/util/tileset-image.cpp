// Tile images in PNG pictures: reading a sheet (with its table chunks) into separate tiles, and
// writing the kept tiles back as one indexed or RGBA picture.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "commonlib.h"
#include "tileset.h"

namespace {

// bytes_callback has no user argument, so a table passes from the callback to write_picture
// through this variable.
std::vector<uint8_t> allocated_chunk;

// Assigning replaces the earlier content, so a table has to arrive in one call; a second call
// would overwrite the first instead of extending it.
bool allocation_callback(const uint8_t *chunk, size_t len) {
    allocated_chunk.assign(chunk, chunk + len);
    return true;
}

// The program prints its own messages; libpng's texts would only duplicate them.
void ignore_png_warning(png_structp, png_const_charp) {}

// libpng requires that an error handler does not return. This lands at the setjmp in
// read_png_structures or write_png_structures, which then reports the failure.
[[noreturn]] void jump_on_png_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Owns the libpng structures; the error path longjmps back into the function that made them,
// so everything it frees must be reachable from here.
struct png_reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    std::unique_ptr<png_byte[]> pixels;
    // Runs on every way out, the error branch included, because the object lives in the function
    // that called setjmp. `info` is still null when creating it failed, hence the test.
    ~png_reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Holds every buffer write_picture fills. As locals of that function they would leak, since a
// longjmp out of libpng skips destructors. The entries of `rows` point into `pixels`, so both must
// last until the image is written.
struct png_writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    std::unique_ptr<png_byte[]> pixels;
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    std::vector<uint8_t> table, text;
    ~png_writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Compares just the four letters of the type and returns the first match, or null. The result
// points into memory owned by libpng's info structure.
const png_unknown_chunk *find_chunk(png_unknown_chunkp chunks, int count, const char *name) {
    for (int i = 0; i < count; i++)
        if (std::memcmp(chunks[i].name, name, 4) == 0)
            return &chunks[i];
    return nullptr;
}

// The text table wins when a picture carries both. Having neither is no error: the answer is true
// with `found` false. A table that fails to load gives false.
bool load_table_chunk(png_reader &r, bool &found) {
    png_unknown_chunkp chunks = nullptr;
    int count = png_get_unknown_chunks(r.png, r.info, &chunks);
    found = true;
    if (const png_unknown_chunk *text = find_chunk(chunks, count, "dvTs")) {
        // Copied because load_text_tileset takes a mutable buffer, and the chunk's bytes belong to
        // libpng.
        std::vector<uint8_t> copy(text->data, text->data + text->size);
        return load_text_tileset(copy.data(), copy.size());
    }
    if (const png_unknown_chunk *table = find_chunk(chunks, count, "dvTb"))
        return load_binary_tileset(table->data, table->size);
    found = false;
    return true;
}

// Tells two cases apart: a negative size was never given, while zero marks a text-based set. Both
// are refused before the divisions below.
bool check_tile_size(png_uint_32 width, png_uint_32 height) {
    if (ts.tileset_width < 0 || ts.tileset_height < 0) {
        fprintf(stderr, "Error: The dimensions of the tileset are unknown\n");
        return false;
    }
    if (ts.tileset_width == 0 || ts.tileset_height == 0) {
        fprintf(stderr, "Error: Cannot use an image with a text-based tileset\n");
        return false;
    }
    // The cap matters where long has 64 bits: a tile width of 2^32 would turn into 0 in the cast
    // and divide by zero. A 128 pixel picture takes 32 pixel tiles; one of 130 leaves 2 over and
    // is refused.
    if (width % png_uint_32(std::min<long>(ts.tileset_width, 0xFFFFFFFFL)) != 0 ||
        long(width) < ts.tileset_width) {
        fprintf(stderr, "Error: The width of one tile does not divide into the width of the tile image\n");
        return false;
    }
    if (height % png_uint_32(std::min<long>(ts.tileset_height, 0xFFFFFFFFL)) != 0 ||
        long(height) < ts.tileset_height) {
        fprintf(stderr, "Error: The height of one tile does not divide into the height of the tile image\n");
        return false;
    }
    return true;
}

// Expects contiguous rows of four bytes per pixel and a size that check_tile_size accepted. Tiles
// are numbered along each row, then downwards, which is also the order fill_picture writes them
// in.
void cut_tiles(const png_byte *pixels, png_uint_32 width, png_uint_32 height, bool has_table) {
    size_t tw = size_t(ts.tileset_width), th = size_t(ts.tileset_height);
    size_t columns = width / tw, rows = height / th;
    // A locked picture's tiles are kept apart; only when it carries its own table do they also
    // join the working set, so that the table refers to them like any other picture's table
    // does and the lock maps them onto themselves.
    bool locking = ts.image_locking;
    if (locking) {
        // A second lock starts the locked list afresh.
        ts.image_locking = false;
        ts.image_locked = true;
        ts.locked_images_seen.clear();
    }
    for (size_t k = 0; k < columns * rows; k++) {
        // With a 64 pixel wide picture and 16 x 16 tiles there are 4 columns, so tile 5 starts at
        // x = (5 % 4) * 16 = 16 and y = (5 / 4) * 16 = 16.
        size_t x0 = (k % columns) * tw, y0 = (k / columns) * th;
        tile_image image(tw * th);
        for (size_t y = 0; y < th; y++) {
            const png_byte *src = pixels + ((y0 + y) * width + x0) * 4;
            for (size_t x = 0; x < tw; x++, src += 4)
                image[y * tw + x] = canonical_pixel({src[0], src[1], src[2], src[3]});
        }
        // The copy has to come before the move below; the other way round the locked list would
        // receive an emptied image.
        if (locking)
            ts.locked_images_seen.push_back(image);
        if (!locking || has_table)
            ts.images_seen.push_back(std::move(image));
    }
}

// The bytes the stream holds from here on, or 0 when it cannot tell (a pipe).
size_t bytes_left(FILE *in) {
    long here = ftell(in);
    if (here < 0 || fseek(in, 0, SEEK_END) != 0)
        return 0;
    long end = ftell(in);
    if (fseek(in, here, SEEK_SET) != 0 || end <= here)
        return 0;
    return size_t(end - here);
}

// No chunk is larger than the file that holds it; a stream of unknown length gets this much.
constexpr size_t UNKNOWN_LENGTH_CHUNK_LIMIT = size_t(64) << 20;
// Deflate gives at most about 1032 bytes for one: more rows than that from the bytes left
// cannot be in the file, however large the header says the picture is.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

bool pixels_fit_the_file(png_reader &r, size_t left, png_uint_32 height) {
    uint64_t packed = uint64_t(png_get_rowbytes(r.png, r.info)) + 1; // a filter byte a row
    return left == 0 || packed * height <= uint64_t(left) * MAX_INFLATE_RATIO;
}

uint32_t big_endian_32(const unsigned char *bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Walks the chunk headers from here to the end chunk and back: false when one claims more bytes
// than the file holds after it. The PNG library sizes some chunks' buffers (a suggested palette)
// from the claim alone, past its own chunk limit.
bool chunks_fit_the_file(FILE *in, size_t left) {
    long start = ftell(in);
    bool fits = true;
    unsigned char header[8];
    for (size_t pos = 0;
         pos + sizeof header <= left && fread(header, 1, sizeof header, in) == sizeof header;) {
        pos += sizeof header;
        size_t length = big_endian_32(header);
        if (length > left - pos) {
            fits = false;
            break;
        }
        if (std::memcmp(header + 4, "IEND", 4) == 0 || fseek(in, long(length) + 4, SEEK_CUR) != 0)
            break;
        pos += length + 4;
    }
    return fseek(in, start, SEEK_SET) == 0 && fits;
}

bool read_picture(png_reader &r, FILE *in) {
    size_t left = bytes_left(in);
    if (left && !chunks_fit_the_file(in, left)) {
        fprintf(stderr, "Error reading image file: bad PNG format\n");
        return false;
    }
    png_set_chunk_malloc_max(r.png, left ? left : UNKNOWN_LENGTH_CHUNK_LIMIT);
    png_init_io(r.png, in);
    png_set_sig_bytes(r.png, 8);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    // suggested palettes are never used, and their buffer is sized from the claim alone: from a
    // pipe, whose length is unknown, nothing else would stop a claim of gigabytes
    static const png_byte suggested_palette[] = {'s', 'P', 'L', 'T', '\0'};
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, suggested_palette, 1);
    png_read_info(r.png, r.info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &bit_depth, &color_type, &interlace, nullptr, nullptr);
    if (!pixels_fit_the_file(r, left, height)) {
        fprintf(stderr, "Error reading image file: bad PNG format\n");
        return false;
    }
    if (bit_depth < 8)
        png_set_packing(r.png);
    if (bit_depth == 16)
        png_set_strip_16(r.png);
    if ((color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) && bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    bool alpha = color_type == PNG_COLOR_TYPE_GRAY_ALPHA || color_type == PNG_COLOR_TYPE_RGB_ALPHA;
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(r.png);
        alpha = true;
    }
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    if (!alpha)
        png_set_filler(r.png, 255, PNG_FILLER_AFTER);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);

    size_t rowbytes = png_get_rowbytes(r.png, r.info);
    if (rowbytes != size_t(width) * 4)
        fprintf(stderr, "Error in PNG memory allocation: expected %ld bytes, found %ld bytes.\n",
                long(width) * 4, long(rowbytes));
    // Rows are at least as long as libpng writes them, whatever it reported.
    size_t stride = std::max(rowbytes, size_t(width) * 4);
    if (uint64_t(width) * height > ts.max_picture_pixels) {
        fprintf(stderr, "Error allocating image memory for PNG file\n");
        return false;
    }
    r.pixels.reset(new (std::nothrow) png_byte[stride * height]);
    if (!r.pixels) {
        fprintf(stderr, "Error allocating image memory for PNG file\n");
        return false;
    }
    r.rows.resize(height);
    for (png_uint_32 y = 0; y < height; y++)
        r.rows[y] = r.pixels.get() + y * stride;
    png_read_image(r.png, r.rows.data());
    png_read_end(r.png, r.info);

    bool has_table = false;
    if (!load_table_chunk(r, has_table))
        return false;
    ts.start_of_reference_image = int(ts.images_seen.size());
    if (!check_tile_size(width, height))
        return false;
    if (stride != size_t(width) * 4) {
        // Repack so that rows are contiguous for the cutter.
        for (png_uint_32 y = 1; y < height; y++)
            std::memmove(r.pixels.get() + y * width * 4, r.rows[y], size_t(width) * 4);
    }
    cut_tiles(r.pixels.get(), width, height, has_table);
    return true;
}

bool read_png_structures(FILE *in) {
    png_reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_png_error, ignore_png_warning);
    if (!r.png) {
        fprintf(stderr, "Error allocating png_ptr for image file\n");
        return false;
    }
    r.info = png_create_info_struct(r.png);
    if (!r.info) {
        fprintf(stderr, "Error allocating info_ptr for image file\n");
        return false;
    }
    // setjmp answers 0 at first and nonzero when libpng fails later. It has to stay in this
    // function, which is still active while read_picture runs; a helper that had returned could
    // not be jumped to.
    if (setjmp(png_jmpbuf(r.png))) {
        fprintf(stderr, "Error reading image file: bad PNG format\n");
        return false;
    }
    return read_picture(r, in);
}

bool fill_picture(png_writer &w, size_t columns, size_t rows, bool paletted) {
    size_t tw = size_t(ts.tileset_width), th = size_t(ts.tileset_height);
    size_t width = columns * tw, height = rows * th, bytes = paletted ? 1 : 4;
    // The trailing () zeroes the buffer, so cells after the last tile hold palette index 0, or
    // transparent black in RGBA.
    w.pixels.reset(new (std::nothrow) png_byte[width * height * bytes]());
    if (!w.pixels) {
        fprintf(stderr, "Error allocating memor for output image\n");
        return false;
    }
    w.rows.resize(height);
    for (size_t y = 0; y < height; y++)
        w.rows[y] = w.pixels.get() + y * width * bytes;
    std::unordered_map<uint32_t, uint8_t> index;
    if (paletted)
        for (size_t i = ts.palette.size(); i-- > 0;)
            index[pixel_key(ts.palette[i])] = uint8_t(i);
    size_t k = 0;
    for (const tile_image &image : ts.images_seen) {
        // Dropped images are skipped without advancing k, so kept tiles close up: if image 1 is
        // dropped, image 2 lands in cell 1. References by picture position depend on this.
        if (image.size() != tw * th)
            continue;
        size_t x0 = (k % columns) * tw, y0 = (k / columns) * th;
        for (size_t y = 0; y < th; y++) {
            png_bytep row = w.rows[y0 + y] + x0 * bytes;
            for (size_t x = 0; x < tw; x++) {
                const pixel &p = image[y * tw + x];
                if (paletted) {
                    auto found = index.find(pixel_key(p));
                    row[x] = found == index.end() ? 0 : found->second;
                } else {
                    // Relies on pixel being four bytes in the order r, g, b, a, the same order a
                    // PNG RGBA row uses.
                    std::memcpy(row + x * 4, &p, 4);
                }
            }
        }
        k++;
    }
    return true;
}

bool write_picture(png_writer &w, FILE *out, const char *filename, bool add_chunks) {
    size_t n = 0;
    // Must count the same images fill_picture draws, otherwise its cells would run past the rows
    // allocated. The test for empty matters when the tile size is zero, where dropped images would
    // match.
    for (const tile_image &image : ts.images_seen)
        n += image.size() == tileset_image_pixels() && !image.empty();
    if (n == 0) {
        fprintf(stderr, "Error: no tile images left to write\n");
        return false;
    }
    size_t columns = size_t(isqrt(int64_t(n))); // not a floor square root: see isqrt
    // Division rounded up: 7 tiles in 3 columns need (7 - 1) / 3 + 1 = 3 rows. n is at least 1
    // here, so the subtraction cannot wrap.
    size_t rows = (n - 1) / columns + 1;
    // A palette picture holds at most 256 colours; larger palettes are written as RGBA.
    bool paletted =
        ts.palettechannels == 4 && !ts.palette.empty() && ts.palette.size() <= MAX_PNG_PALETTE_SIZE;
    if (!fill_picture(w, columns, rows, paletted))
        return false;
    png_init_io(w.png, out);
    png_set_compression_level(w.png, 9);
    png_set_IHDR(w.png, w.info, png_uint_32(columns * size_t(ts.tileset_width)),
                 png_uint_32(rows * size_t(ts.tileset_height)), 8,
                 paletted ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (paletted) {
        // A tRNS chunk may be shorter than the palette, and entries beyond it count as opaque.
        // Alphas 255, 0, 255, 255 give 2, so two values are written; a fully opaque palette writes
        // no chunk.
        size_t last_translucent = 0;
        for (size_t i = 0; i < ts.palette.size(); i++) {
            const pixel &p = ts.palette[i];
            w.colours.push_back({p.r, p.g, p.b});
            w.alphas.push_back(p.a);
            if (p.a != 255)
                last_translucent = i + 1;
        }
        png_set_PLTE(w.png, w.info, w.colours.data(), int(w.colours.size()));
        if (last_translucent)
            png_set_tRNS(w.png, w.info, w.alphas.data(), int(last_translucent), nullptr);
    }
    if (add_chunks) {
        if (!callback_with_binary_tileset(allocation_callback))
            return false;
        // Swapping takes the compiled table out before the next callback assigns the text to the
        // same variable.
        w.table.swap(allocated_chunk);
        if (!callback_with_text_tileset(allocation_callback, II_FILEPOS))
            return false;
        w.text.swap(allocated_chunk);
        png_unknown_chunk chunks[2] = {};
        // Five bytes include the terminator that the name field of png_unknown_chunk has room for.
        std::memcpy(chunks[0].name, "dvTb", 5);
        chunks[0].data = w.table.data();
        chunks[0].size = w.table.size();
        std::memcpy(chunks[1].name, "dvTs", 5);
        chunks[1].data = w.text.data();
        chunks[1].size = w.text.size();
        chunks[0].location = chunks[1].location = PNG_HAVE_IHDR;
        png_set_unknown_chunks(w.png, w.info, chunks, 2);
        // Older libpng releases ignore the location member set above and need these calls to place
        // the chunks.
        png_set_unknown_chunk_location(w.png, w.info, 0, PNG_HAVE_IHDR);
        png_set_unknown_chunk_location(w.png, w.info, 1, PNG_HAVE_IHDR);
    }
    png_write_info(w.png, w.info);
    png_write_image(w.png, w.rows.data());
    png_write_end(w.png, w.info);
    // Reached only if no libpng call failed, since an error jumps out of this function. The
    // picture is still a temporary file at this point.
    printf("Info: wrote '%s', %d tiles (%d x %d)\n", filename, int(n), int(columns), int(rows));
    return true;
}

bool write_png_structures(FILE *out, const char *filename, bool add_chunks) {
    png_writer w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_png_error, ignore_png_warning);
    if (!w.png) {
        fprintf(stderr, "Error allocating png_ptr for output file\n");
        return false;
    }
    w.info = png_create_info_struct(w.png);
    if (!w.info) {
        fprintf(stderr, "Error allocating info_ptr for output file\n");
        return false;
    }
    if (setjmp(png_jmpbuf(w.png))) {
        fprintf(stderr, "Error: Unknown problem writing PNG.\n");
        return false;
    }
    return write_picture(w, out, filename, add_chunks);
}

} // namespace

// Expects the stream just past the signature and closes it on success and failure alike. The start
// index is set before reading so that it already holds while an embedded table loads.
bool load_png_file(FILE *in) {
    ts.start_of_reference_image = int(ts.images_seen.size());
    bool ok = read_png_structures(in);
    fclose(in);
    return ok;
}

bool write_png_file(const char *filename, bool add_dvTb_dvTs) {
    FILE *out = open_output(filename, "Error writing output file");
    if (!out)
        return false;
    bool ok = write_png_structures(out, filename, add_dvTb_dvTs);
    // close_output stands first so that the file is closed even when the picture failed; with the
    // operands swapped, the && would skip it.
    return close_output(out) && ok;
}
