// The map is drawn every turn: this measures its pieces on a typical level through the shipped
// textunicode set. Composing a square is what a full redraw pays 1659 times; finding the changed
// squares is what every ordinary turn pays; the lookup is one layer.
#include "dvcurses/hooks.h"
#include "dvcurses/map.h"
#include "dvcurses/outchars.h"
#include "dvcurses/settings.h"
#include "dvcurses/startup.h"
#include "dvcurses/tileset.h"
#include "dvcurses/windows.h"
#include "tilesequence.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A linear search by symname. A name that is not found gives 0, which is also the index of the
// first element, so a caller cannot tell the two apart.
short element(const char *name) {
    for (int i = 0; i < default_drawing->num_bgelements; i++)
        if (!std::strcmp(default_drawing->bgelements[i].symname, name))
            return static_cast<short>(i);
    return 0;
}

// Rock with four lit rooms joined by a corridor, a monster and an object in each room.
void build_level() {
    // Zeroing every entry first matters because the loops below set only some fields; a square
    // they skip keeps no monster, object or branding from before.
    std::memset(display_buffer, 0, sizeof display_buffer);
    short stone = element("stone"), room = element("room"), wall = element("hwall"), corr = element("corr");
    for (auto &row : display_buffer)
        for (dv_dbuf_entry &e : row)
            e.bg = stone;
    for (int r = 0; r < 4; r++) {
        // Rooms start at columns 2, 21, 40 and 59. Each is 14 wide, so the last one ends at column
        // 72, and 5 columns of stone separate neighbours.
        int left = 2 + r * 19;
        for (int y = 3; y <= 12; y++)
            for (int x = left; x < left + 14; x++) {
                bool edge = y == 3 || y == 12 || x == left || x == left + 13;
                display_buffer[y][x].bg = edge ? wall : room;
                display_buffer[y][x].branding = edge ? 0 : 0x20;
            }
        // In the first room left is 2, which puts monster 10 at row 6, column 6.
        // BM_FindChangedSquaresOfATurn edits that same square, so moving the monster here changes
        // what that benchmark measures.
        display_buffer[6][left + 4].mon = static_cast<short>(10 + r);
        display_buffer[8][left + 7].obj = static_cast<short>(20 + r);
    }
    for (int x = 2; x < 78; x++)
        display_buffer[16][x].bg = corr;
}

void BM_ComposeEverySquare(benchmark::State &state) {
    for (auto _ : state) {
        for (auto &row : display_buffer)
            for (dv_dbuf_entry &e : row) {
                // Composition goes through the shared curcchar, so it is started afresh for every
                // square; passing it to DoNotOptimize keeps the compiler from dropping the work.
                init_cchar(0);
                draw_square_layers(nullptr, &e, dbe_substitution(&e));
                benchmark::DoNotOptimize(curcchar);
            }
    }
    state.SetItemsProcessed(state.iterations() * MAP_SQUARES);
}
BENCHMARK(BM_ComposeEverySquare);

void BM_FindChangedSquaresOfATurn(benchmark::State &state) {
    // The copy makes both buffers equal before the edits, which touch only the on-screen side:
    // display_buffer stays as build_level left it, for whichever benchmark runs next.
    std::memcpy(onscreen_display_buffer, display_buffer, sizeof display_buffer);
    fully_refresh_display_buffer = false;
    onscreen_display_buffer[6][6].mon = 0; // a monster and the player moved
    onscreen_display_buffer[6][7].mon = 5;
    onscreen_display_buffer[7][9].mon = 0;
    for (auto _ : state) {
        int changed = 0;
        for (int y = 0; y < ROWNO; y++)
            for (int x = 0; x < COLNO; x++)
                changed += map_square_needs_drawing(y, x);
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations() * MAP_SQUARES);
}
BENCHMARK(BM_FindChangedSquaresOfATurn);

void BM_TileLookupEveryTile(benchmark::State &state) {
    std::size_t count = static_cast<std::size_t>(tiletable_len) / 16;
    for (auto _ : state)
        for (int t = 0; t < TILENO_COUNT; t++)
            benchmark::DoNotOptimize(find_tile_entry(tiletable, count, t, SUB_LIT | 1));
    state.SetItemsProcessed(state.iterations() * TILENO_COUNT);
}
BENCHMARK(BM_TileLookupEveryTile);

} // namespace

int main(int argc, char **argv) {
    install_hooks_without_hints();
    tileprefix = init_game_paths(argv[0])[DATAPREFIX];
    load_tile_file("textunicode", nullptr);
    init_displaychars();
    // build_level reads default_drawing through element, so a failed load has to end the run here.
    if (!tiletable || !default_drawing) {
        std::fprintf(stderr, "bench-map: no textunicode tile set under %s\n", tileprefix.c_str());
        return 1;
    }
    settings.dungeoncolor = settings.hilite_pet = settings.hilite_obj_piles = true;
    build_level();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    free_displaychars();
    return 0;
}
