// Inputs with which the fuzz target once crashed the engine, fed to it again the same way: each
// must now give the outcome written beside it, and every kept input needs such a row.
#include "engine_support.h"
#include "enginetest/fuzz_inputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct Finding {
    const char *file;
    enginetest::FeedOutcome expected;
};

const Finding findings[] = {
    // A level file whose gold piles up: the file is refused in the end, but the piles met before
    // stop at the stack cap instead of wrapping round; its commands play to the end.
    {"gold-piles-past-int.bin",
     {LS_INVALID, ERR_BAD_FILE, false, 6, 1000000000, DVCREATE_OK, GAME_DETACHED, 0}},
    // Its careless creation values are refused now, so its commands never run; the off-map
    // positions it found are played below.
    {"travel-off-the-map.bin", {LS_INVALID, ERR_BAD_FILE, false, 0, 0, DVCREATE_INVALID, ERR_BAD_FILE, 0}},
};

std::vector<uint8_t> bytes_of(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzFindings, KeptInputsGiveTheirOutcome) {
    std::filesystem::path dir(ENGINE_FUZZ_REGRESSIONS);
    std::set<std::string> kept;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        kept.insert(entry.path().filename().string());
    for (const Finding &f : findings) {
        SCOPED_TRACE(f.file);
        ASSERT_EQ(kept.erase(f.file), 1u) << "no such kept input";
        std::vector<uint8_t> bytes = bytes_of(dir / f.file);
        enginetest::FeedOutcome got = enginetest::feed_engine(bytes.data(), bytes.size());
        EXPECT_EQ(got.save_status, f.expected.save_status);
        EXPECT_EQ(got.save_replay, f.expected.save_replay);
        EXPECT_EQ(got.level_loaded, f.expected.level_loaded);
        EXPECT_EQ(got.level_objects, f.expected.level_objects);
        EXPECT_EQ(got.largest_stack, f.expected.largest_stack);
        EXPECT_EQ(got.created, f.expected.created);
        EXPECT_EQ(got.commands_played, f.expected.commands_played);
        EXPECT_EQ(got.score_entries, f.expected.score_entries);
    }
    for (const std::string &name : kept)
        ADD_FAILURE() << name << " is kept but has no expected outcome here";
}

// The feeder reaches the score file: the fuzz seed's two lines, old and new, are both entries.
TEST(FuzzFindings, TheFeederReadsTheBytesAsTheScoreFile) {
    std::vector<uint8_t> bytes = bytes_of(std::filesystem::path(ENGINE_FUZZ_REGRESSIONS).parent_path() /
                                          "seeds/fuzz-engine-files/record");
    EXPECT_EQ(enginetest::feed_engine(bytes.data(), bytes.size()).score_entries, 2);
}

// A fuzzed game that ends is scored; the score and its lock stay out of the current folder,
// which under the fuzz command is the source tree.
TEST(FuzzFindings, AnEndedGameLeavesNoFileBehind) {
    testsupport::TempDir here;
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(here.path());
    for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{0, 1}, std::vector<uint8_t>{1, 1, 1, 1}}) {
        enginetest::feed_engine(bytes.data(), bytes.size());
        EXPECT_TRUE(std::filesystem::is_empty(here.path())) << int(bytes[0]);
    }
    std::filesystem::current_path(before);
}

TEST(FuzzFindings, TravelAndLookOffTheMapAreRefused) {
    enginetest::Sandbox sandbox;
    std::string trace = sandbox.run("--new", "game.dvgame",
                                    "option seed offmap\n"
                                    "cmd travel pos=-1,-1\n"
                                    "cmd look pos=500,3\n"
                                    "cmd travel pos=3,-32768\n"
                                    "cmd look pos=32767,32767\n");
    EXPECT_EQ(enginetest::lines_with(trace, "message T1 c44 That place is not on the map.").size(), 4u)
        << trace;
    EXPECT_NE(trace.find("play_game -> GAME_DETACHED"), std::string::npos) << trace;
}

} // namespace
