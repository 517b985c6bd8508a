// Arbitrary terminal input: decoding always ends and never reads past what it was given.
#include "internal.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    termweave::detail::KeyDecoder decoder;
    decoder.add_sequence("\x1b[Xz", KEY_F(13));
    std::span<const unsigned char> in(data, size);
    while (!in.empty()) {
        auto d = decoder.decode(in, true);
        if (d.kind == termweave::detail::Decoded::need_more || d.length == 0 || d.length > in.size())
            __builtin_trap();
        in = in.subspan(d.length);
    }
    return 0;
}
