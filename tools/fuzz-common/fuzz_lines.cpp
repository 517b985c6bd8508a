// The first byte picks the cap and whether a CR before LF is dropped; the rest is the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "safefile.h"

namespace {

// Reads arbitrary bytes through capped_line_reader and aborts when the lines, joined again, do not
// give back the input. The expected text is worked out separately, by a plain scan that drops a CR
// only when an LF follows. A reader that reaches the end must have returned everything, while one
// that stops at a long line must have returned a prefix.
std::string without_cr_before_lf(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // 0x45 gives cap 5 with CR dropping on; the cap ranges from 0 to 63.
    size_t cap = data[0] & 0x3F;
    bool drop_cr = data[0] & 0x40;
    std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
    FILE *in = fmemopen(input.data(), input.size(), "rb");
    if (!in)
        return 0;
    capped_line_reader reader(in, cap, drop_cr);
    std::string line, joined;
    line_status status;
    long lines = 0;
    while ((status = reader.next(line)) == line_status::line) {
        if (line.size() > cap)
            abort();
        joined += line;
        if (!reader.last_line_unterminated())
            joined += '\n';
        if (reader.line_number() != ++lines)
            abort();
    }
    fclose(in);
    std::string expected = drop_cr ? without_cr_before_lf(input) : input;
    if (status == line_status::end && joined != expected)
        abort();
    if (status == line_status::too_long && expected.compare(0, joined.size(), joined) != 0)
        abort();
    if (status == line_status::error)
        abort();
    return 0;
}
