// The catalogue grid's list model taking a new list of 200,000 items: the same items with one
// changed, a search narrowing and widening the list, a few rows moved, and a list of other items.
#include "bench_data.h"

#include "ui/widgets/media_item_list_model.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kItems = 200'000;

const QList<MediaItem> &catalogue()
{
    static const QList<MediaItem> items = [] {
        const std::vector<MediaItem> made = bench_data::mediaItems(kItems);
        return QList<MediaItem>(made.begin(), made.end());
    }();
    return items;
}

// Every tenth item, as a search for a common word leaves them.
QList<MediaItem> narrowed()
{
    QList<MediaItem> out;
    for (qsizetype i = 0; i < catalogue().size(); i += 10)
        out.append(catalogue()[i]);
    return out;
}

// Shows `before` untimed, then times taking `after`; the models go after the loop.
void apply(benchmark::State &state, const QList<MediaItem> &before, const QList<MediaItem> &after)
{
    std::vector<std::unique_ptr<MediaItemListModel>> models;
    for (auto _ : state) {
        state.PauseTiming();
        auto &model = models.emplace_back(std::make_unique<MediaItemListModel>());
        model->setItems(before);
        const QList<MediaItem> next(after.begin(), after.end());
        state.ResumeTiming();
        benchmark::DoNotOptimize(model->setItems(next));
    }
    state.counters["rows"] = double(models.empty() ? 0 : models.back()->count());
}

void BM_ListSameItemsOneChanged200k(benchmark::State &state)
{
    QList<MediaItem> after = catalogue();
    MediaItemFields f;
    f.id = after[kItems / 2].id();
    f.streamID = after[kItems / 2].streamID();
    f.kind = after[kItems / 2].kind();
    f.name = QStringLiteral("Otro nombre");
    after[kItems / 2] = MediaItem(f);
    apply(state, catalogue(), after);
}
BENCHMARK(BM_ListSameItemsOneChanged200k)->Unit(benchmark::kMillisecond);

void BM_ListSearchNarrows200k(benchmark::State &state)
{
    apply(state, catalogue(), narrowed());
}
BENCHMARK(BM_ListSearchNarrows200k)->Unit(benchmark::kMillisecond);

void BM_ListSearchWidens200k(benchmark::State &state)
{
    apply(state, narrowed(), catalogue());
}
BENCHMARK(BM_ListSearchWidens200k)->Unit(benchmark::kMillisecond);

void BM_ListFewRowsMoved200k(benchmark::State &state)
{
    QList<MediaItem> after = catalogue();
    for (int i = 0; i < 8; ++i)
        after.move(kItems - 1 - i * 1000, i * 50);
    apply(state, catalogue(), after);
}
BENCHMARK(BM_ListFewRowsMoved200k)->Unit(benchmark::kMillisecond);

void BM_ListOtherItems200k(benchmark::State &state)
{
    const QList<MediaItem> all = catalogue();
    apply(state, all.mid(0, kItems / 2), all.mid(kItems / 2));
}
BENCHMARK(BM_ListOtherItems200k)->Unit(benchmark::kMillisecond);

} // namespace
