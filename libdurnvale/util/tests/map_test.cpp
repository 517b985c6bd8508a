// Map reading in-process, and the compiler run again and again in one process.
#include "lev_comp.h"
#include "lev_map.h"
#include "lev_records.h"

#include "catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> written;

bool keep(const std::string &, const std::string &bytes) {
    written.push_back(bytes);
    return true;
}

// Runs `body` with the compiler's reports going to a string.
template <typename F> std::string reports_of(F body) {
    FILE *err = tmpfile();
    lev_opts.err = err;
    body();
    lev_opts.err = nullptr;
    std::string text;
    rewind(err);
    for (int c; (c = fgetc(err)) != EOF;)
        text += static_cast<char>(c);
    fclose(err);
    return text;
}

int compile_text(const std::string &text) {
    std::string copy = text;
    FILE *in = fmemopen(copy.data(), copy.size(), "r");
    lev_stopped = false;
    int status = compile_stream(in, "mem");
    fclose(in);
    return status;
}

TEST(LevMapBlock, InvalidCharacterBecomesStone) {
    reset_compiler_state();
    std::string err = reports_of([] { scan_map("X.\n.\n"); });
    EXPECT_EQ(err, "(stdin): line 1 : WARNING : Invalid character @ (0, 0) - replacing with stone\n");
    EXPECT_EQ(lc.part.map, (terrain_map{{0, 24}, {24, 0}}));
    EXPECT_EQ(lc.max_x_map, 1);
    EXPECT_EQ(lc.max_y_map, 1);
    EXPECT_FALSE(map_cell(2, 0).has_value());
    EXPECT_EQ(fatal_error, 0);
}

TEST(LevMapBlock, EmptyBlockHasNoCells) {
    reset_compiler_state();
    scan_map("");
    EXPECT_EQ(lc.max_x_map, -1);
    EXPECT_EQ(lc.max_y_map, -1);
    EXPECT_FALSE(map_cell(0, 0).has_value());
    wallify_map(); // nothing to read, nothing to write
}

TEST(LevInProcess, RepeatedCompilesGiveTheSameBytes) {
    ASSERT_TRUE(objects || init_objlist());
    lev_opts.sink = keep;
    const std::string good = "MAZE: \"g\", ' '\nMESSAGE: \"hi\"\nGEOMETRY: center, center\nMAP\n.|.\nENDMAP\n"
                             "MONSTER: 'd', \"jackal\", (0,0)\n";
    written.clear();
    reports_of([&] { EXPECT_EQ(compile_text(good), 0); });
    // A file that stops inside a map block with errors and a message pending.
    reports_of([&] {
        EXPECT_EQ(compile_text("MAZE: \"b\", '?'\nMESSAGE: \"x\"\nGEOMETRY: left, top\nMAP\n--\n"), 1);
    });
    reports_of([&] { EXPECT_EQ(compile_text(good), 0); });
    lev_opts.sink = nullptr;
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], written[1]);
}

} // namespace
