// The home page's global search over the stored anchor catalogue of 200,000 mixed titles
// (ui_bench.h), from fresh processes of the program (ui_bench.cpp starts them and times them by its
// rule): a word typed into the search to the frame that shows the first row of its results, from
// the last key and from the end of the typing pause. Runs on a display, beside ui_bench.cpp.
#include "ui_bench.h"

using child_process::Pairs;
using child_process::Run;

namespace {

// One run first as a warm-up, then the program alone in fresh processes.
template <typename Figures>
void runs(benchmark::State &state, const std::string &task, Figures &&figures)
{
    if (!ui_bench::succeeded(state, ui_bench::runProgram(task, ui_bench::mixedHome()), "the program"))
        return;
    for (auto _ : state) {
        const Run program = ui_bench::runProgram(task, ui_bench::mixedHome());
        if (!ui_bench::succeeded(state, program, "the program"))
            return;
        state.SetIterationTime(figures(program) / 1000);
    }
}

void BM_HomeSearchKeystrokeMixed200k(benchmark::State &state)
{
    Pairs pause, key;
    runs(state, "home-search", [&](const Run &p) {
        pause.add(p.figure("pause_to_frame_ms"), 0);
        key.add(p.figure("key_to_frame_ms"), 0);
        return pause.a.back();
    });
    ui_bench::report(state, "home search in 200k mixed: end of the pause to frame (ms)", "pause_ms", pause,
                     false);
    ui_bench::report(state, "home search in 200k mixed: last key to frame (ms)", "key_ms", key, false);
}

} // namespace

BENCHMARK(BM_HomeSearchKeystrokeMixed200k)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(ui_bench::kProcesses);
