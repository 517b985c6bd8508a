// Feeds arbitrary description text to the level compiler, one clean compile per input.
#include "lev_comp.h"
#include "lev_records.h"

#include "catalogue.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

size_t written_bytes = 0;

bool keep_in_memory(const std::string &, const std::string &bytes) {
    written_bytes += bytes.size();
    return true;
}

FILE *null_stream() {
    static FILE *sink = fopen("/dev/null", "w");
    return sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!objects)
        init_objlist();
    lev_opts.out = null_stream();
    lev_opts.err = null_stream();
    lev_opts.sink = keep_in_memory;
    lev_opts.want_warnings = 1; // the region checks read the map too
    lev_stopped = false;
    std::string text(reinterpret_cast<const char *>(data), size);
    text += '\n'; // fmemopen refuses an empty buffer
    FILE *in = fmemopen(text.data(), text.size(), "r");
    if (!in)
        return 0;
    compile_stream(in, "fuzz");
    fclose(in);
    return 0;
}
