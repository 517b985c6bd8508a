// Inputs with which the fuzz target once crashed the engine, fed to it again the same way.
#include "enginetest/fuzz_inputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(FuzzFindings, KeptInputsRunCleanly) {
    std::filesystem::path dir = std::filesystem::path(ENGINE_FUZZ_REGRESSIONS);
    int fed = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        enginetest::feed_engine(bytes.data(), bytes.size());
        fed++;
    }
    EXPECT_GT(fed, 0);
}
