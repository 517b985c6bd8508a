// Feeds arbitrary bytes to the compiled-table reader and writes the result back.
#include <cstdint>
#include <cstdio>

#include "tileset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    reset_tileset_state();
    if (load_binary_tileset(data, size)) {
        merge_options opts;
        opts.format = FMT_HEX;
        if (process_merged_tileset(opts)) {
            callback_with_text_tileset([](const uint8_t *, size_t) { return true; }, II_HEX);
            callback_with_binary_tileset([](const uint8_t *, size_t) { return true; });
        }
    }
    reset_tileset_state();
    return 0;
}
