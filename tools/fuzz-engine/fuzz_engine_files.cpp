// Arbitrary bytes as a save file, a level file, a game's commands and the score file: never a crash.
#include "enginetest/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    enginetest::feed_engine(data, size);
    return 0;
}
