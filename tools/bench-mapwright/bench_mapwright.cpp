// Compile time per level of generated description files; the cost per level must stay flat.
#include "lev_comp.h"
#include "lev_records.h"

#include "catalogue.h"
#include "generated_levels.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Takes each compiled file and drops it, so the timing leaves out writing levels to disk.
bool discard(const std::string &, const std::string &) {
    return true;
}

void compile_levels(benchmark::State &state) {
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
        // The flag is global and outlives a compile, so it is cleared before each one.
        lev_stopped = false;
        int status = compile_stream(in, "bench");
        fclose(in);
        if (status != 0)
            state.SkipWithError("compile failed");
    }
    // The inverted rate is elapsed time divided by levels compiled: 100 levels taking 2 ms per
    // iteration give 20 microseconds per level.
    state.counters["per_level"] =
        benchmark::Counter(static_cast<double>(levels),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(compile_levels)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
