/*
 * Benchmarks the user data store, backed by a temporary folder and an in-memory secret backend. It
 * measures saving and loading a 100,000-item catalogue, and recording playback progress when the
 * history is full. Each benchmark calls app() first, then drives the store's asynchronous tasks to
 * completion with runTask. During the catalogue runs, LoopWatch supplies the longest event-loop
 * gap, and the load also reports peak memory growth.
 */
#include "bench_data.h"

#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/user_data.h"

#include "bench_support.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using bench_support::app;
using bench_support::LoopWatch;
using bench_support::resetPeakMemory;
using bench_support::statusField;

// Movies go to the movie list and every other kind to live. Then 300 live categories are added,
// and rebuildCounts runs last, after the items and categories are set.
PlaylistContent catalogue(int count)
{
    PlaylistContent content;
    QList<MediaItem> live, movies;
    for (const MediaItem &item : bench_data::mediaItems(count))
        (item.kind() == MediaKind::movie ? movies : live).append(item);
    content.setItems(MediaKind::live, live);
    content.setItems(MediaKind::movie, movies);
    QList<MediaCategory> categories;
    for (int i = 0; i < 300; ++i)
        categories.append(
            MediaCategory{{}, QString::number(i), QStringLiteral("Grupo %1").arg(i), MediaKind::live});
    content.setCategories(MediaKind::live, categories);
    content.rebuildCounts();
    return content;
}

void BM_SaveCatalog100k(benchmark::State &state)
{
    app();
    QTemporaryDir dir;
    UserData store(std::make_shared<DirectoryJsonFiles>(dir.path()),
                   std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>()));
    // The catalogue is built outside the loop, so only the save is timed. Every iteration
    // overwrites the same id "p".
    const PlaylistContent content = catalogue(100000);
    qint64 gap = 0;
    for (auto _ : state) {
        LoopWatch watch;
        test_support::runTask(store.saveCatalog(QStringLiteral("p"), content), std::chrono::minutes(2));
        gap = std::max(gap, watch.longestGapMs);
    }
    state.counters["longest_loop_gap_ms"] = double(gap);
    // QFileInfo reports 0 for a missing file, so a differently named file would show 0 MB here.
    state.counters["file_MB"] = double(QFileInfo(dir.filePath(QStringLiteral("cache-p.json"))).size()) / 1e6;
}
BENCHMARK(BM_SaveCatalog100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadCatalog100k(benchmark::State &state)
{
    app();
    QTemporaryDir dir;
    UserData store(std::make_shared<DirectoryJsonFiles>(dir.path()),
                   std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>()));
    // Saved once before timing; every iteration then loads the same stored file.
    test_support::runTask(store.saveCatalog(QStringLiteral("p"), catalogue(100000)), std::chrono::minutes(2));
    qint64 gap = 0;
    qint64 peakGrowth = 0;
    qsizetype items = 0;
    for (auto _ : state) {
        const qint64 before = statusField("VmRSS:");
        // Resetting the high-water mark makes VmHWM reflect only this load, so growth is that peak
        // minus the resident size taken just before.
        resetPeakMemory();
        LoopWatch watch;
        const auto loaded =
            test_support::runTask(store.loadCatalog(QStringLiteral("p")), std::chrono::minutes(2));
        gap = std::max(gap, watch.longestGapMs);
        peakGrowth = std::max(peakGrowth, statusField("VmHWM:") - before);
        // Zero when the load returned no catalogue.
        items = loaded ? loaded->totalItems() : 0;
    }
    state.counters["items"] = double(items);
    state.counters["longest_loop_gap_ms"] = double(gap);
    state.counters["peak_growth_MB"] = double(peakGrowth) / 1e6;
}
BENCHMARK(BM_LoadCatalog100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// A progress save with a full history: the line moves to the front and recents.json is queued.
void BM_RecordProgressFullHistory(benchmark::State &state)
{
    app();
    QTemporaryDir dir;
    UserData store(std::make_shared<DirectoryJsonFiles>(dir.path()),
                   std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>()));
    const auto request = [](int i) {
        PlaybackRequest r;
        r.url =
            *Uri::parse(QStringLiteral("http://line.example-panel.com:8080/movie/user/pass/%1.mkv").arg(i));
        r.title = QStringLiteral("Película %1").arg(i);
        r.kind = MediaKind::movie;
        r.playlistID = QStringLiteral("p");
        r.itemID = QStringLiteral("movie-%1").arg(i);
        return r;
    };
    std::vector<PlaybackRequest> requests;
    for (int i = 0; i < 400; ++i)
        requests.push_back(request(i));
    // The first 200 of the 400 requests fill the history before timing starts.
    for (int i = 0; i < 200; ++i)
        store.recordProgress(requests[size_t(i)], 100, 5400);
    // Flushing here keeps the setup's queued writes out of the timed loop.
    test_support::runTask(store.flush(), std::chrono::minutes(1));
    size_t i = 0;
    for (auto _ : state) {
        // Cycles through all 400 requests, so the timed records mix titles already in the history
        // with new ones.
        store.recordProgress(requests[i++ % requests.size()], 100, 5400);
        // Every 64th record, the queued writes are flushed with the timer paused, so they do not
        // pile up and their cost stays out of the figure.
        if (i % 64 == 0) {
            state.PauseTiming();
            test_support::runTask(store.flush(), std::chrono::minutes(1)); // let the queued writes run
            state.ResumeTiming();
        }
    }
    // Reports how many entries the history holds after the run.
    state.counters["history"] = double(store.recents().size());
}
BENCHMARK(BM_RecordProgressFullHistory)->Unit(benchmark::kMicrosecond);

} // namespace
