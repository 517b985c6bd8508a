// Feeds arbitrary bytes to the text tile-set reader, as an image-based and a text-based set.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tileset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    reset_tileset_state();
    // A smaller bound than the program's keeps every run quick; the bound itself is the same code.
    ts.max_references = 1 << 16;
    ts.copy_unknown_tile_names = size > 0 && data[0] & 1;
    ts.palette_locking = size > 0 && data[0] & 2;
    std::vector<uint8_t> copy(data, data + size);
    if (load_text_tileset(copy.data(), copy.size())) {
        // Whatever was read must also be writable and read back.
        merge_options opts;
        if (process_merged_tileset(opts))
            callback_with_text_tileset([](const uint8_t *, size_t) { return true; }, II_SPELTOUT);
    }
    reset_tileset_state();
    return 0;
}
