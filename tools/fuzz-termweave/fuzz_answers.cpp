// Arbitrary terminal answers to the start-up questions: parsing always ends, an answer's length
// never passes what was given, and the chosen cell size is sane.
#include "graphics.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace termweave::detail;
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    ProbeAnswers answers = parse_probe_answers(bytes);
    CellSize cell = answered_cell_size(answers);
    if (choose_backend(answers) != TileBackend::text && !cell.known())
        __builtin_trap();
    std::span<const unsigned char> in(data, size);
    while (!in.empty()) {
        std::size_t n = terminal_answer_length(in);
        if (n == answer_incomplete)
            break;
        if (n > in.size())
            __builtin_trap();
        in = in.subspan(n == 0 ? 1 : n);
    }
    return 0;
}
