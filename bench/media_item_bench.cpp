/*
 * Times MediaItem's JSON writing and reading over 100,000 generated items, checks once that a
 * round trip gives back equal items, compares copying 200,000 items with copying their plain field
 * structs, and measures heap bytes per item with glibc's `mallinfo2`. `encodeAll` is the one
 * writer shared by the write, read and check benchmarks. The read benchmark encodes once, before
 * its loop, so only parsing and `fromJson` are timed.
 */
#include "bench_data.h"

#include "core/util/json.h"
#include "core/util/json_writer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// Writes into a std::string and then copies it into a QByteArray, so the write benchmark's time
// includes that final copy.
QByteArray encodeAll(const std::vector<MediaItem> &items)
{
    std::string out;
    json::Writer w(out);
    w.beginArray();
    for (const MediaItem &item : items)
        item.toJson(w);
    w.endArray();
    return QByteArray(out.data(), qsizetype(out.size()));
}

void BM_MediaItemWrite100k(benchmark::State &state)
{
    const auto items = bench_data::mediaItems(100000);
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray text = encodeAll(items);
        // Only the last iteration's length is kept, and the items are the same every time, so it
        // is the size of each pass's text.
        bytes = size_t(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["json_MB"] = double(bytes) / 1e6;
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_MediaItemWrite100k)->Unit(benchmark::kMillisecond);

void BM_MediaItemRead100k(benchmark::State &state)
{
    const QByteArray text = encodeAll(bench_data::mediaItems(100000));
    for (auto _ : state) {
        const auto value = json::parse(text);
        std::vector<MediaItem> items;
        // Reserving the full count keeps vector growth out of the timed read.
        items.reserve(100000);
        for (const auto &e : value->as_array())
            items.push_back(MediaItem::fromJson(e.as_object()));
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_MediaItemRead100k)->Unit(benchmark::kMillisecond);

void BM_MediaItemRoundTripCheck(benchmark::State &state)
{
    // Not a speed figure: confirms the read-back list equals the written one while benchmarking.
    const auto items = bench_data::mediaItems(100000);
    bool equal = false;
    for (auto _ : state) {
        const auto value = json::parse(encodeAll(items));
        // The lengths are compared first, so the index loop below never runs past the parsed
        // array.
        equal = value->as_array().size() == items.size();
        for (size_t i = 0; equal && i < items.size(); ++i)
            equal = MediaItem::fromJson(value->as_array()[i].as_object()) == items[i];
    }
    // With `Iterations(1)` this is the result of the single pass: 1 only if the lengths and every
    // item matched.
    state.counters["equal"] = equal ? 1 : 0;
}
BENCHMARK(BM_MediaItemRoundTripCheck)->Unit(benchmark::kMillisecond)->Iterations(1);

// Copying a whole catalogue view: the shared payload against copying every field.
void BM_MediaItemCopy200k(benchmark::State &state)
{
    const auto items = bench_data::mediaItems(200000);
    for (auto _ : state) {
        // Copies the vector of MediaItem, whose counterpart below copies MediaItemFields, so the
        // two figures differ only in the element type.
        std::vector<MediaItem> copy = items;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_MediaItemCopy200k)->Unit(benchmark::kMillisecond);

void BM_MediaItemFieldsCopy200k(benchmark::State &state)
{
    // The fields are extracted before the loop, so only the vector copy is timed.
    std::vector<MediaItemFields> fields;
    for (const auto &item : bench_data::mediaItems(200000))
        fields.push_back(item.fields());
    for (auto _ : state) {
        std::vector<MediaItemFields> copy = fields;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_MediaItemFieldsCopy200k)->Unit(benchmark::kMillisecond);

void BM_MediaItemMemory200k(benchmark::State &state)
{
    size_t perItem = 0;
    for (auto _ : state) {
        // `uordblks` is the heap's in-use byte count, and it is sampled before the items exist.
        const size_t before = mallinfo2().uordblks;
        {
            const auto items = bench_data::mediaItems(200000);
            // This is measured while `items` is still alive, and integer division truncates.
            // Example: a rise of 60,000,000 bytes over 200,000 items gives 300.
            perItem = (mallinfo2().uordblks - before) / items.size();
            benchmark::DoNotOptimize(items.data());
        }
    }
    state.counters["heap_bytes_per_item"] = double(perItem);
}
BENCHMARK(BM_MediaItemMemory200k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
