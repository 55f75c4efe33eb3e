// The application controller with two playlists of 200,000 items each (a third of them movies):
// what switching between them costs the event loop (folding every name for the search, the
// library lists and the home rows).
#include "bench_data.h"
#include "bench_support.h"

#include "core/catalog/catalog_loader.h"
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

#include <QTemporaryDir>
#include <QThreadPool>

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

} // namespace
