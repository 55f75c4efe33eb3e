// The application controller with two playlists of 200,000 items each (a third of them movies):
// what switching between them costs the event loop (folding every name for the search, the
// library lists and the home rows); and with parental control on, what closing the lock costs
// when the history's titles are the list's own and when they moved to other ids, and what reading
// a catalogue's addresses into its index by address takes the worker.
#include "bench_data.h"
#include "bench_support.h"

#include "core/catalog/catalog_loader.h"
#include "core/catalog/item_list_index.h"
#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/secret_store.h"
#include "core/data/user_data.h"
#include "core/tmdb/file_tmdb_cache_store.h"
#include "core/tmdb/tmdb_service.h"
#include "data/cache_prefs.h"
#include "data/download_facility.h"
#include "data/download_manager.h"
#include "data/image_loader.h"
#include "state/app_controller.h"
#include "state/epg_store.h"

#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

PlaylistContent catalogue(int count)
{
    QList<MediaItem> live;
    QList<MediaItem> movies;
    for (MediaItem &item : bench_data::mediaItems(count))
        (item.kind() == MediaKind::movie ? movies : live).append(std::move(item));
    PlaylistContent content;
    content.setItems(MediaKind::live, live);
    content.setItems(MediaKind::movie, movies);
    content.rebuildCounts();
    content.setUpdatedAt(Clock::system().now());
    return content;
}

struct Setup
{
    Setup()
    {
        bench_support::app();
        auto files = std::make_shared<DirectoryJsonFiles>(dir.path());
        auto secrets = std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>());
        auto data = std::make_unique<UserData>(files, secrets);
        const PlaylistContent content = catalogue(200'000);
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
            Playlist p;
            p.name = name;
            p.kind = PlaylistKind::localFile;
            p.localFileName = name + QStringLiteral(".m3u");
            ids.append(p.id);
            test_support::runTask(data->addPlaylist(p, QString()));
            test_support::runTask(data->saveCatalog(p.id, content), std::chrono::minutes(2));
        }
        auto prefs = std::make_unique<CachePrefs>(files, Clock::system(), images);
        auto tmdb = std::make_unique<TmdbService>(
            TmdbSettings{}, std::make_shared<FileTmdbCacheStore>(dir.path()), [] { return false; });
        controller = std::make_unique<AppController>(
            std::move(prefs), std::move(data), CatalogLoader(catalog_loader::dataFolderReader(dir.path())),
            std::move(tmdb),
            AppControllerServices{.images = &images, .guide = &guide, .downloads = &downloads});
        test_support::runTask(controller->start(), std::chrono::minutes(2));
    }

    QTemporaryDir dir;
    ImageLoader images;
    EpgStore guide;
    DownloadFacility facility{DownloadFacilityOptions{.baseDirectory = dir.path()}};
    DownloadManager downloads{facility};
    QStringList ids;
    std::unique_ptr<AppController> controller;
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

void BM_SwitchPlaylist200k(benchmark::State &state)
{
    Setup &s = setup();
    int next = 1;
    for (auto _ : state) {
        s.controller->selectPlaylist(s.ids[next]);
        next = 1 - next;
        state.PauseTiming();
        // The replaced folded names are let go of on a worker; that is not the loop's time.
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["items"] = double(s.controller->currentContent()->totalItems());
    if (!s.controller->loadingIds().isEmpty())
        state.SkipWithError("a fresh catalogue was reloaded");
}
BENCHMARK(BM_SwitchPlaylist200k)->Unit(benchmark::kMillisecond)->Iterations(10);

// One playlist of 200,000 items with parental control on and a PIN, and 200 history lines of
// films: either each under the id of its own title, or each under the id its title had before the
// list moved it (every line then stands in for itself and is cleared by its address).
struct LockSetup
{
    explicit LockSetup(bool moved)
    {
        bench_support::app();
        auto files = std::make_shared<DirectoryJsonFiles>(dir.path());
        auto secrets = std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>());
        auto data = std::make_unique<UserData>(files, secrets);
        const PlaylistContent content = catalogue(200'000);
        Playlist p;
        p.name = QStringLiteral("A");
        p.kind = PlaylistKind::localFile;
        p.localFileName = QStringLiteral("A.m3u");
        test_support::runTask(data->addPlaylist(p, QString()));
        test_support::runTask(data->saveCatalog(p.id, content), std::chrono::minutes(2));
        const QList<MediaItem> movies = content.items(MediaKind::movie);
        for (int i = 0; i < 200; ++i) {
            const MediaItem &film = movies[i * 97];
            const MediaItem &holder = moved ? movies[i * 97 + 1] : film;
            data->recordProgress(PlaybackRequest{.url = *film.directURL(),
                                                 .title = film.name(),
                                                 .kind = MediaKind::movie,
                                                 .playlistID = p.id,
                                                 .itemID = holder.id()},
                                 600, 5400);
        }
        AppSettings settings = data->settings();
        settings.parental.enabled = true;
        settings.parental.hideAdult = true;
        data->updateSettings(settings);
        test_support::runTask(data->setParentalPin(QStringLiteral("1234")));
        auto prefs = std::make_unique<CachePrefs>(files, Clock::system(), images);
        auto tmdb = std::make_unique<TmdbService>(
            TmdbSettings{}, std::make_shared<FileTmdbCacheStore>(dir.path()), [] { return false; });
        controller = std::make_unique<AppController>(
            std::move(prefs), std::move(data), CatalogLoader(catalog_loader::dataFolderReader(dir.path())),
            std::move(tmdb),
            AppControllerServices{.images = &images, .guide = &guide, .downloads = &downloads});
        test_support::runTask(controller->start(), std::chrono::minutes(2));
        // Closed, until the index by address has cleared the moved titles' lines.
        controller->lockParental();
        QElapsedTimer waited;
        waited.start();
        while (controller->libraries().continueWatching.size() < 200 && waited.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QTemporaryDir dir;
    ImageLoader images;
    EpgStore guide;
    DownloadFacility facility{DownloadFacilityOptions{.baseDirectory = dir.path()}};
    DownloadManager downloads{facility};
    std::unique_ptr<AppController> controller;
};

// Closing the lock rebuilds the library lists and home rows with the blocked test: the loop's
// work until the screens can redraw, with the lines of the list's own titles (0) and with lines
// whose ids moved (1).
void BM_CloseLockWithHistory200k(benchmark::State &state)
{
    static LockSetup own(false);
    static LockSetup moved(true);
    LockSetup &s = state.range(0) ? moved : own;
    for (auto _ : state) {
        s.controller->lockParental();
        state.PauseTiming();
        s.controller->setParentalUnlocked(true);
        state.ResumeTiming();
    }
    s.controller->lockParental();
    state.counters["continue"] = double(s.controller->libraries().continueWatching.size());
    if (s.controller->libraries().continueWatching.size() != 200)
        state.SkipWithError("lines are missing");
}
BENCHMARK(BM_CloseLockWithHistory200k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// While parental control is set up, a worker reads every address of a new catalogue of 200,000
// entries into its index by address; the moved titles' lines show once it is done.
void BM_IndexAddresses200k(benchmark::State &state)
{
    bench_support::app();
    static const PlaylistContent content = catalogue(200'000);
    for (auto _ : state) {
        state.PauseTiming();
        PlaylistContent fresh;
        for (const MediaKind kind : {MediaKind::live, MediaKind::movie}) {
            const QList<MediaItem> old = content.items(kind);
            fresh.setItems(kind, QList<MediaItem>(old.begin(), old.end()));
        }
        state.ResumeTiming();
        QtConcurrent::run([&fresh] { ItemListIndex::prepareAddresses(fresh); }).waitForFinished();
        state.PauseTiming();
        fresh = {};
        (void)ItemListIndex::keptCount(); // lets the round's indexes go
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IndexAddresses200k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
