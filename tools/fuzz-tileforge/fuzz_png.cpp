// Feeds arbitrary bytes to the PNG reader (with its table chunks) through a memory stream.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tileset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0)
        return 0;
    reset_tileset_state();
    // Small pictures only: the reader's limit is far above what a fuzzing run can allocate.
    ts.max_picture_pixels = 1 << 22;
    ts.max_references = 1 << 16;
    // Bytes after the end chunk are never read, so the last one can choose a tile size for
    // pictures that carry no table.
    if (data[size - 1] & 1)
        ts.tileset_width = ts.tileset_height = 1 + (data[size - 1] >> 4);
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!in)
        return 0;
    uint8_t header[8];
    if (fread(header, 1, 8, in) != 8) {
        fclose(in);
        return 0;
    }
    if (load_png_file(in)) {
        merge_options opts;
        opts.format = FMT_DV4CT;
        process_merged_tileset(opts);
    }
    reset_tileset_state();
    return 0;
}
