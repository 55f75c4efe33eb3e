/*
 * Times natural_sort over 200000 channel names from bench_data: a full std::sort ordered by
 * naturalCompare, and foldText on each name. Each sort iteration sorts a fresh copy, so it never
 * gets already sorted input. The folded sizes are summed, and the copy's data goes to
 * DoNotOptimize, so the work cannot be dropped.
 */
#include "bench_data.h"

#include "core/util/natural_sort.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

void BM_NaturalSort200k(benchmark::State &state)
{
    const QStringList names = bench_data::channelNames(200000);
    for (auto _ : state) {
        QStringList copy = names;
        std::sort(copy.begin(), copy.end(),
                  [](const QString &a, const QString &b) { return natural_sort::naturalCompare(a, b) < 0; });
        benchmark::DoNotOptimize(copy.constData());
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_NaturalSort200k)->Unit(benchmark::kMillisecond);

void BM_FoldText200k(benchmark::State &state)
{
    const QStringList names = bench_data::channelNames(200000);
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString &n : names)
            total += natural_sort::foldText(n).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_FoldText200k)->Unit(benchmark::kMillisecond);

} // namespace
