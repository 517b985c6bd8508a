// Arbitrary bytes as a save file, a level file and a game's commands: never a crash.
#include "enginetest/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    enginetest::feed_engine(data, size);
    return 0;
}
