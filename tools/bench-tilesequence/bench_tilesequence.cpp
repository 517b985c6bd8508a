// The tile compiler looks up every tile of a set by name; this measures a whole set's worth.
#include "tilesequence.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

static void BM_TilenoFromNameWholeSet(benchmark::State &state) {
    std::vector<std::string> names;
    for (int t = 0; t < TILENO_COUNT; t++)
        names.emplace_back(name_from_tileno(t));
    for (auto _ : state)
        for (const std::string &name : names)
            benchmark::DoNotOptimize(tileno_from_name(name.c_str(), TILENO_ANY));
}
BENCHMARK(BM_TilenoFromNameWholeSet);

static void BM_NameFromTilenoWholeSet(benchmark::State &state) {
    for (auto _ : state)
        for (int t = 0; t < TILENO_COUNT; t++)
            benchmark::DoNotOptimize(name_from_tileno(t));
}
BENCHMARK(BM_NameFromTilenoWholeSet);

BENCHMARK_MAIN();
