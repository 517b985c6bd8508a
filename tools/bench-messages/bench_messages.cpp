// A turn's work in the message window: a message laid out, the key read that marks the window
// seen, and the rows the redraw reads. None of it may grow with the history the player keeps
// (up to 20000 lines): the argument is the history's length in lines.
#include "dvcurses/messages.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <string>

namespace {

void fill_history(int lines) {
    discard_message_history(0);
    settings.msghistory = lines;
    ui_flags.msgheight = 3;
    ui_flags.mapwidth = 79;
    const std::string text =
        "The goblin hits!  You hit the goblin.  The goblin misses.  You kill the goblin!";
    for (int i = 0; i < lines; i++) {
        queue_pending_message(i, msgc_combatgood, text.c_str());
        chunkify_pending_message(false, false, true, 79);
        draw_messages_postkey(); // read, as in play: only seen lines may be trimmed
    }
}

void BM_TurnOfMessages(benchmark::State &state) {
    std::setlocale(LC_ALL, "C.UTF-8");
    fill_history(static_cast<int>(state.range(0)));
    int turn = 0;
    for (auto _ : state) {
        queue_pending_message(++turn, msgc_info, "You see here a scroll labeled ELBIB YLOH.");
        chunkify_pending_message(true, true, false, 79);
        draw_messages_postkey();
        benchmark::DoNotOptimize(visible_chunks(3, 0));
    }
    state.counters["history_lines"] =
        static_cast<double>(message_history().back().y - message_history().front().y + 1);
    discard_message_history(0);
}
BENCHMARK(BM_TurnOfMessages)->Arg(100)->Arg(2000)->Arg(20000);

// The history popup scrolled to its top: the rows it draws are found, not walked to.
void BM_HistoryPageAtTheTop(benchmark::State &state) {
    std::setlocale(LC_ALL, "C.UTF-8");
    fill_history(static_cast<int>(state.range(0)));
    int lines = static_cast<int>(message_history().back().y - message_history().front().y + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(visible_chunks(40, lines - 40));
    discard_message_history(0);
}
BENCHMARK(BM_HistoryPageAtTheTop)->Arg(100)->Arg(2000)->Arg(20000);

} // namespace

BENCHMARK_MAIN();
