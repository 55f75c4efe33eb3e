// One measured task of the application in a process of its own, started by palimor-process-bench: whatever
// the process needs is met for the first time, as when a user starts the program (memory fresh from the
// system, no index built, no code paged in). It prints its figures on one line as "name=value" pairs and ends
// at once, without freeing what it made (the program keeps it).
//
//   palimor-cold views <folder>             the controller started on a stored catalogue: its
//                                           first library lists and home rows, then repeated ones
//   palimor-cold player <address>           the first open of a stream, at once, to its first
//                                           frame (frame_ns: CLOCK_MONOTONIC, for the driver to
//                                           time the process from its start), then a second one
#include "cold_support.h"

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
#include "player/mpv_engine.h"
#include "state/app_controller.h"
#include "state/epg_store.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using cold_support::finish;
using cold_support::msSince;
using cold_support::secrets;

// The longest the event loop stands still while `work` runs and the loop then settles.
template <typename Work>
qint64 loopStall(Work &&work)
{
    bench_support::LoopWatch watch;
    work();
    test_support::spinFor(100ms);
    return watch.longestGapMs;
}

int views(const QString &folder)
{
    auto files = std::make_shared<DirectoryJsonFiles>(folder);
    auto data = test_support::runTask(UserData::open(files, secrets()), std::chrono::minutes(1));
    if (data->playlists().isEmpty()) {
        std::fprintf(stderr, "no stored playlist in %s\n", qPrintable(folder));
        return 1;
    }
    const QString id = data->playlists().first().id;
    ImageLoader images;
    EpgStore guide;
    QTemporaryDir downloadsDir;
    DownloadFacility facility{DownloadFacilityOptions{.baseDirectory = downloadsDir.path()}};
    DownloadManager downloads{facility};
    auto prefs = std::make_unique<CachePrefs>(files, Clock::system(), images);
    auto tmdb = std::make_unique<TmdbService>(TmdbSettings{}, std::make_shared<FileTmdbCacheStore>(folder),
                                              [] { return false; });
    UserData *store = data.get();
    AppController controller(
        std::move(prefs), std::move(data), CatalogLoader(catalog_loader::dataFolderReader(folder)),
        std::move(tmdb), AppControllerServices{.images = &images, .guide = &guide, .downloads = &downloads});

    // The start reads the catalogue on a worker; what it then does on the loop is the first
    // library lists, home rows and visible items of a catalogue nothing has seen yet.
    QElapsedTimer t;
    t.start();
    bench_support::LoopWatch watch;
    test_support::runTask(controller.start(), std::chrono::minutes(5));
    const double startMs = msSince(t);
    const qint64 firstStall = watch.longestGapMs;
    if (!controller.currentContent() || !controller.loadingIds().isEmpty()) {
        std::fprintf(stderr, "the stored catalogue was not used\n");
        return 1;
    }
    // The same lists again after a change of the user's data (a favourite added), as every
    // progress save does.
    const MediaItem first = controller.currentContent()->items(MediaKind::movie).value(0);
    const qint64 repeatedStall = loopStall([&] { store->toggleFavorite(id, first.id()); });
    finish("items=" + std::to_string(controller.currentContent()->totalItems()) +
           " start_ms=" + std::to_string(startMs) + " first_views_loop_ms=" + std::to_string(firstStall) +
           " repeated_views_loop_ms=" + std::to_string(repeatedStall));
}

int player(const QString &address)
{
    QTemporaryDir cacheDir;
    MpvEngine::Options options;
    options.videoOutput = false;
    options.audioOutput = false;
    options.cacheDir = cacheDir.path();
    // From the user's choice, made as soon as the process runs: the engine made when the player
    // page first shows, then the open.
    qint64 frameNs = 0;
    PlaybackSource source;
    source.url = *Uri::parse(address);
    source.isLive = address.endsWith(u".ts");
    const auto openToFrame = [&](double *madeMs) {
        QElapsedTimer t;
        t.start();
        auto engine = std::make_unique<MpvEngine>(options);
        *madeMs = msSince(t);
        test_support::runTask(engine->open(source), 20s);
        QElapsedTimer limit;
        limit.start();
        while (!(engine->status() == PlaybackStatus::playing && engine->videoWidth()) &&
               limit.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double ms = msSince(t);
        // The steady clock is CLOCK_MONOTONIC, the driver's clock.
        if (frameNs == 0)
            frameNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
        const bool played = engine->status() == PlaybackStatus::playing;
        test_support::runTask(engine->dispose());
        return played ? ms : -1.0;
    };
    double made = 0;
    const double first = openToFrame(&made);
    // The same again in this process: what later opens cost.
    double madeAgain = 0;
    const double again = openToFrame(&madeAgain);
    if (first < 0 || again < 0) {
        std::fprintf(stderr, "the stream did not play\n");
        return 1;
    }
    finish("open_to_frame_ms=" + std::to_string(first) + " frame_ns=" + std::to_string(frameNs) +
           " engine_made_ms=" + std::to_string(made) + " later_open_to_frame_ms=" + std::to_string(again));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == u"views" && args.size() == 2)
        return views(args[1]);
    if (mode == u"player" && args.size() == 2)
        return player(args[1]);
    std::fprintf(stderr, "usage: palimor-cold views|player ...\n");
    return 2;
}
