// Compile time per level of generated description files; the cost per level must stay flat.
#include "lev_comp.h"
#include "lev_records.h"

#include "catalogue.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

bool discard(const std::string &, const std::string &) {
    return true;
}

// Alternates a maze level with a map block and a room level with subrooms and corridors.
std::string generated_file(int levels) {
    std::string text;
    char name[16];
    for (int i = 0; i < levels; i++) {
        // The modulus keeps a name to seven characters at most, well inside the buffer, and names
        // stay distinct up to a million levels.
        snprintf(name, sizeof name, "l%d", i % 1000000);
        if (i % 2 == 0) {
            text += std::string("MAZE: \"") + name + "\", ' '\nGEOMETRY: center, center\nMAP\n";
            // The map is 20 by 10 with a wall all round, so the region (1,1,18,8) is its whole
            // interior.
            for (int row = 0; row < 10; row++)
                text += row == 0 || row == 9 ? "--------------------\n" : "|..................|\n";
            text +=
                "ENDMAP\nREGION: (1,1,18,8), lit, \"ordinary\"\n"
                "MONSTER: 'o', \"hill orc\", (3,3), asleep\nOBJECT: '%', \"corpse\", (4,4), \"jackal\", 0\n"
                "TRAP: \"pit\", (5,5)\nWALLIFY\n";
        } else {
            text += std::string("LEVEL: \"") + name +
                    "\"\n"
                    "ROOM: \"ordinary\", lit, (1,1), (left,top), (5,4)\nNAME: \"a\"\n"
                    "MONSTER: 'd', \"jackal\", random\n"
                    "SUBROOM: \"shop\", lit, (1,1), (2,2), \"a\"\nCHANCE: 50\n"
                    "ROOM: \"ordinary\", random, random, random, random\n"
                    "CORRIDOR: (0, east, random), (2, west, random)\n";
        }
    }
    return text;
}

void compile_levels(benchmark::State &state) {
    // The library may call this function several times, for each argument and while it settles the
    // iteration count, so the object list and null stream are set up only once.
    if (!objects)
        init_objlist();
    static FILE *null_out = fopen("/dev/null", "w");
    lev_opts.out = null_out;
    lev_opts.err = null_out;
    lev_opts.sink = discard;
    int levels = static_cast<int>(state.range(0));
    std::string text = generated_file(levels);
    for (auto _ : state) {
        FILE *in = fmemopen(text.data(), text.size(), "r");
        // Cleared before each compile so that a stop in one iteration can't carry into the next.
        lev_stopped = false;
        int status = compile_stream(in, "bench");
        fclose(in);
        if (status != 0)
            state.SkipWithError("compile failed");
    }
    // Inverting the rate gives time per level: 100 levels in 500 microseconds is 5 microseconds
    // each. Flat cost shows as similar figures across arguments, though 1 compiles just a maze
    // level and the larger ones an even mix.
    state.counters["per_level"] =
        benchmark::Counter(static_cast<double>(levels),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(compile_levels)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
