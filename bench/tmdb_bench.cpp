/*
 * Benchmarks of title cleaning and of the title cache. The first cleans 200,000 generated
 * panel-style titles and counts those left with a year. The other two write 6,000 complete records
 * into a temporary cache folder, then time loading them into a fresh TmdbService and flushing a
 * loaded one back. Load and save runs also record the longest event-loop gap seen by LoopWatch and
 * how far VmHWM rose over the resident memory taken before the call. Loads also record the heap
 * growth that the loaded titles keep.
 */
#include "bench_data.h"
#include "bench_support.h"

#include "core/tmdb/file_tmdb_cache_store.h"
#include "core/tmdb/tmdb_query.h"
#include "core/tmdb/tmdb_service.h"

#include "support/run_task.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <malloc.h>

namespace {

using bench_support::app;
using bench_support::LoopWatch;
using bench_support::resetPeakMemory;
using bench_support::statusField;

// Movie and series names as panels write them: country prefixes, quality tags in brackets or
// loose, a year in parentheses or at the end, now and then accents and a subtitle.
QStringList panelTitles(int count)
{
    static const char16_t *prefixes[] = {u"",      u"",       u"ES | ", u"MX - ",
                                         u"4K | ", u"UHD - ", u"LAT: ", u"VIP "};
    static const char16_t *words[] = {u"El",     u"La",      u"Noche",   u"Sombra",   u"Último",
                                      u"Viaje",  u"Guerra",  u"Amor",    u"Ciudad",   u"Perdida",
                                      u"Dragón", u"Misión",  u"Secreto", u"Herencia", u"Tormenta",
                                      u"Reino",  u"Galaxia", u"Código",  u"Fuego",    u"Río"};
    static const char16_t *subtitles[] = {u"", u"", u"", u": El regreso", u" - Parte 2", u": Origen"};
    static const char16_t *tags[] = {u"",     u"",      u" [4K]",       u" (Dual Audio)", u" 1080p",
                                     u" HDR", u" [HD]", u" Castellano", u" Subtitulado",  u" (VOSE)",
                                     u" FHD", u" 720p"};
    // A constant seed, so the same list of titles is built on every run.
    bench_data::Rng rng(2049);
    QStringList titles;
    titles.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Two of the eight prefixes are empty, so roughly a quarter of the titles start with no
        // prefix.
        QString t = QString::fromUtf16(prefixes[rng.below(8)]);
        // Each title has one to four words.
        const int n = 1 + rng.below(4);
        for (int w = 0; w < n; ++w) {
            if (w)
                t += u' ';
            t += QString::fromUtf16(words[rng.below(20)]);
        }
        t += QString::fromUtf16(subtitles[rng.below(6)]);
        const QString year = QString::number(1960 + rng.below(65));
        // Cases 0 and 1 add a year, as " (1984)" or " 1984"; cases 2 and 3 add none, so about half
        // the titles carry a year.
        switch (rng.below(4)) {
        case 0:
            t += QStringLiteral(" (") + year + u')';
            break;
        case 1:
            t += u' ' + year;
            break;
        default:
            break;
        }
        t += QString::fromUtf16(tags[rng.below(12)]);
        // About one title in five gets a second tag, which may be the same as the first.
        if (rng.below(5) == 0)
            t += QString::fromUtf16(tags[rng.below(12)]);
        titles.append(t);
    }
    return titles;
}

void BM_CleanTitle200k(benchmark::State &state)
{
    const QStringList titles = panelTitles(200000);
    qint64 withYear = 0;
    for (auto _ : state) {
        // Reset on every iteration, so the reported count covers one pass over the 200,000 titles.
        withYear = 0;
        for (const QString &t : titles) {
            const auto cleaned = tmdb_query::cleanTitle(t);
            withYear += cleaned.year.has_value();
            // Keeps the compiler from dropping the cleanTitle call when its result is unused.
            benchmark::DoNotOptimize(cleaned);
        }
    }
    state.SetItemsProcessed(state.iterations() * titles.size());
    // The value is multiplied by the iterations, divided by the elapsed time, then inverted,
    // giving time per title: 200,000 titles in 100 ms per iteration gives 500 ns.
    state.counters["ns_per_title"] = benchmark::Counter(
        double(titles.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["with_year"] = double(withYear);
}
BENCHMARK(BM_CleanTitle200k)->Unit(benchmark::kMillisecond);

// A complete record as the details reading leaves it: plot, tagline, genres, fifteen cast members
// with roles and photos, directors and six trailers.
TmdbCacheContents completeTitles(int count)
{
    const QString image = QStringLiteral("https://image.tmdb.org/t/p/");
    TmdbCacheContents c;
    for (int i = 0; i < count; ++i) {
        TmdbTitle t;
        t.id = 100000 + i;
        // Every fourth record is a series: i = 0, 4, 8 and so on.
        t.isSeries = i % 4 == 0;
        t.title = QStringLiteral("Título de la película número %1").arg(i);
        t.overview =
            QStringLiteral("Una historia de %1 en la que nada es lo que parece: tras un viaje inesperado, "
                           "sus protagonistas descubren un secreto que cambiará su vida para siempre y "
                           "tendrán que elegir entre la familia y el deber antes de que sea tarde.")
                .arg(i);
        t.tagline = QStringLiteral("Nada volverá a ser igual.");
        t.backdrop = Uri::parse(image + QStringLiteral("w1280/b%1AbCdEfGhIjKlMnOpQrStUv.jpg").arg(i));
        t.poster = Uri::parse(image + QStringLiteral("w500/p%1AbCdEfGhIjKlMnOpQrStUv.jpg").arg(i));
        t.genres = {QStringLiteral("Drama"), QStringLiteral("Suspense"), QStringLiteral("Acción")};
        t.runtime = 90 + i % 60;
        t.year = QString::number(1970 + i % 55);
        // Ratings run from 5.0 to 9.9 in steps of 0.1.
        t.rating = 5.0 + (i % 50) / 10.0;
        for (int p = 0; p < 15; ++p) {
            TmdbPerson person;
            // Each title takes 15 consecutive person ids, so ids never overlap between titles.
            person.id = 5000 + i * 15 + p;
            person.name = QStringLiteral("Nombre Apellido %1").arg(p);
            person.character = QStringLiteral("Personaje %1").arg(p);
            person.photo = Uri::parse(image + QStringLiteral("w185/f%1x%2AbCdEfGhIjKlMn.jpg").arg(i).arg(p));
            t.cast.append(person);
        }
        t.directors = {QStringLiteral("Directora Uno"), QStringLiteral("Director Dos")};
        t.complete = true;
        t.voteCount = 1000 + i;
        QList<QString> keys;
        for (int k = 0; k < 6; ++k)
            keys.append(QStringLiteral("k%1v%2XyZ").arg(i).arg(k));
        t.trailerKeys = keys;
        t.trailerKey = keys.first();
        t.detailsVersion = TmdbTitle::kDetailsVersion;
        // The index i makes every key unique, so all 6,000 records stay in the map.
        c.titles.insert(QStringLiteral("movie|título de la película número %1|").arg(i), t);
        c.itemGenres.insert(QStringLiteral("movie-%1").arg(i), t.genres);
    }
    return c;
}

// Bytes the heap holds for the program now (small blocks and mapped ones).
qint64 heapInUse()
{
    // uordblks counts bytes allocated from the arenas; hblkhd counts bytes in blocks mapped on
    // their own.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

struct CacheFolder
{
    QTemporaryDir dir;
    // dir is declared before store, so the folder exists before the store is built on its path.
    std::shared_ptr<FileTmdbCacheStore> store = std::make_shared<FileTmdbCacheStore>(dir.path());

    // The records are written once per folder, with a one-minute limit on the write.
    CacheFolder() { test_support::runTask(store->write(completeTitles(6000)), std::chrono::minutes(1)); }

    std::unique_ptr<TmdbService> service() const
    {
        return std::make_unique<TmdbService>(TmdbSettings{QStringLiteral("k"), {}, {}}, store,
                                             [] { return false; });
    }
    double fileMegabytes() const { return double(QFileInfo(store->filePath()).size()) / 1e6; }
};

void BM_TmdbCacheLoad6000(benchmark::State &state)
{
    app();
    CacheFolder folder;
    qint64 gap = 0;
    qint64 peak = 0;
    qint64 held = 0;
    for (auto _ : state) {
        // Building the service and taking the memory samples are kept out of the timed part.
        state.PauseTiming();
        // A new service on each iteration, so every load starts with an empty cache.
        auto service = folder.service();
        resetPeakMemory();
        const qint64 before = statusField("VmRSS:");
        const qint64 heapBefore = heapInUse();
        state.ResumeTiming();
        LoopWatch watch;
        test_support::runTask(service->load(), std::chrono::minutes(1));
        gap = std::max(gap, watch.longestGapMs);
        // The rise of the high-water mark over the resident memory before the load: 300 MB before
        // and 420 MB at the peak gives 120 MB.
        peak = std::max(peak, statusField("VmHWM:") - before);
        // Overwritten on each iteration, so the last load is reported; the service is still alive
        // here, so its cache is counted.
        held = heapInUse() - heapBefore;
        // A load that leaves anything other than 6,000 titles marks the run as failed instead of
        // timing it.
        if (service->cache().titles.size() != 6000)
            state.SkipWithError("the cache did not load");
    }
    state.counters["longest_loop_gap_ms"] = double(gap);
    state.counters["file_MB"] = folder.fileMegabytes();
    state.counters["peak_extra_MB"] = double(peak) / 1e6;
    // What the loaded titles keep on the heap.
    state.counters["held_MB"] = double(held) / 1e6;
}
// Wall-clock time, since each load is awaited through runTask rather than measured as CPU work.
BENCHMARK(BM_TmdbCacheLoad6000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TmdbCacheSave6000(benchmark::State &state)
{
    app();
    CacheFolder folder;
    auto service = folder.service();
    // Loaded once, outside the timed loop; every iteration flushes this same cache.
    test_support::runTask(service->load(), std::chrono::minutes(1));
    qint64 gap = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const qint64 before = statusField("VmRSS:");
        LoopWatch watch;
        test_support::runTask(service->flush(), std::chrono::minutes(1));
        gap = std::max(gap, watch.longestGapMs);
        peak = std::max(peak, statusField("VmHWM:") - before);
    }
    state.counters["longest_loop_gap_ms"] = double(gap);
    // The size of the file the last flush left behind.
    state.counters["file_MB"] = folder.fileMegabytes();
    state.counters["peak_extra_MB"] = double(peak) / 1e6;
}
BENCHMARK(BM_TmdbCacheSave6000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
