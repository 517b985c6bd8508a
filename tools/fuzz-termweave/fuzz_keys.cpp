// Arbitrary terminal input: decoding always ends, never reads past what it was given, and hands
// over only real characters.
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
        // A character handed over whole is one that has no key code, and a real one.
        if (d.kind == termweave::detail::Decoded::character &&
            (d.code <= 0xff || d.code > 0x10ffff || (d.code >= 0xd800 && d.code <= 0xdfff)))
            __builtin_trap();
        in = in.subspan(d.length);
    }
    return 0;
}
