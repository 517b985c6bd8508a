// Feeds arbitrary bytes to the client's tile-set reader: whatever it accepts must lie inside the
// file, and the frame check must read only whole records.
#include <cstdint>
#include <cstdlib>

#include "dvcurses/tileset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    tileset_contents set;
    if (parse_tileset(data, size, set) != TILESET_OK)
        return 0;
    if (set.records < data || set.records + set.records_len > data + size || set.records_len % 16 != 0)
        std::abort();
    if (set.name.size() > 80)
        std::abort();
    tileset_cells_are_ascii(set.records, set.records_len);
    return 0;
}
