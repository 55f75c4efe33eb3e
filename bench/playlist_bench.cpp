// Reading playlists at the sizes users have: 200,000 and 1,000,000 M3U entries, a 50,000-service
// Enigma2 bouquet and a 100,000-object JSON list. Each figure covers detection, reading,
// classification and the category lists of every kind; "peak_heap_MB" is the heap growth at its
// highest while reading, "text_MB" the size of the list as UTF-8, "page_faults" the memory pages
// the process touched for the first time while reading (on virtual machines each costs several
// microseconds; memory freed by an earlier iteration and kept by the allocator costs none).
#include "heap_counter.h"
#include "playlist_bench_data.h"

#include "core/parsers/playlist_bytes.h"
#include "core/parsers/playlist_parser.h"
#include "core/parsers/playlist_utils.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {

std::int64_t minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Catalogue
{
    PlaylistParseResult result;
    QList<MediaCategory> categories;
};

template <typename Text>
Catalogue readAndCategorise(const Text &text)
{
    Catalogue c;
    c.result = playlist_parser::parse(text, PlaylistFormat::auto_);
    for (MediaKind kind : enumValues<MediaKind>())
        c.categories += playlist_utils::categoriesFrom(c.result.items, kind);
    return c;
}

// The decoded text, the bytes decoded as a whole first, or the bytes read as they are (each
// piece decoded by the thread that reads it, as a load does).
enum class Input { text, bytes, pieces };
// What the allocator has to give: what it kept from the iteration before (a list read again), or
// only memory fresh from the system (the first list read after start-up).
enum class Heap { asLeft, fresh };

void run(benchmark::State &state, const QByteArray &bytes, Input input = Input::text,
         Heap heap = Heap::asLeft)
{
    const QString text = QString::fromUtf8(bytes);
    qsizetype items = 0;
    std::int64_t peak = 0;
    std::int64_t faults = 0;
    for (auto _ : state) {
        if (heap == Heap::fresh) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        heap_counter::resetPeak();
        const std::int64_t before = heap_counter::currentBytes();
        const std::int64_t faultsBefore = minorFaults();
        std::optional<Catalogue> c;
        if (input == Input::bytes)
            c = readAndCategorise(QStringView(QString::fromUtf8(bytes)));
        else if (input == Input::pieces)
            c = readAndCategorise(*PlaylistBytes::strictUtf8(bytes));
        else
            c = readAndCategorise(QStringView(text));
        items = c->result.items.size();
        peak = std::max(peak, heap_counter::peakBytes() - before);
        benchmark::DoNotOptimize(c);
        faults += minorFaults() - faultsBefore;
        // The catalogue outlives the reading; freeing it is not part of the figure.
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(items);
    state.counters["text_MB"] = double(bytes.size()) / 1e6;
    state.counters["peak_heap_MB"] = double(peak) / 1e6;
    state.counters["page_faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}

const QByteArray &m3uList(int entries)
{
    static std::map<int, QByteArray> lists;
    if (!lists.count(entries))
        lists[entries] = playlist_bench_data::m3u(entries);
    return lists[entries];
}

void BM_ReadM3u(benchmark::State &state)
{
    run(state, m3uList(int(state.range(0))));
}
BENCHMARK(BM_ReadM3u)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on memory fresh from the system only, as for the first list after start-up.
void BM_ReadM3uFreshHeap(benchmark::State &state)
{
    run(state, m3uList(int(state.range(0))), Input::text, Heap::fresh);
}
BENCHMARK(BM_ReadM3uFreshHeap)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the UTF-8 decoding of the downloaded bytes included.
void BM_DecodeAndReadM3u(benchmark::State &state)
{
    run(state, m3uList(200'000), Input::bytes);
}
BENCHMARK(BM_DecodeAndReadM3u)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bytes of the list read as they are, with no UTF-16 copy of the whole text.
void BM_ReadM3uFromBytes(benchmark::State &state)
{
    run(state, m3uList(int(state.range(0))), Input::pieces);
}
BENCHMARK(BM_ReadM3uFromBytes)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadEnigma2(benchmark::State &state)
{
    static const QByteArray list = playlist_bench_data::enigma2(50'000);
    run(state, list);
}
BENCHMARK(BM_ReadEnigma2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadJson(benchmark::State &state)
{
    static const QByteArray list = playlist_bench_data::json(100'000);
    run(state, list);
}
BENCHMARK(BM_ReadJson)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadJsonFromBytes(benchmark::State &state)
{
    static const QByteArray list = playlist_bench_data::json(100'000);
    run(state, list, Input::pieces);
}
BENCHMARK(BM_ReadJsonFromBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadEnigma2FromBytes(benchmark::State &state)
{
    static const QByteArray list = playlist_bench_data::enigma2(50'000);
    run(state, list, Input::pieces);
}
BENCHMARK(BM_ReadEnigma2FromBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
