/*
 * Builds a real AppController for tests from stores placed in a temporary folder. TestFiles wraps
 * DirectoryJsonFiles so a test can hold back or fail catalogue cache writes. ListFiles feeds
 * playlist texts to the catalogue loader and counts reads, and Harness builds user data, cache
 * prefs, a TMDB service and the services the controller takes, then hands them over. The free
 * helpers make M3U texts, stored-file playlist records and expected live catalogues. Harness's
 * destructor waits for reloads to end and flushes user data before its members, the folder last of
 * all, are destroyed.
 */
#pragma once

// An application controller over a temporary data folder with its own artwork loader, guide
// store, download manager and manual clock. Its playlists are stored files whose texts the test
// gives, and whose loads can be held back or made to fail.

#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/secret_store.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/text/error_text.h"
#include "core/tmdb/file_tmdb_cache_store.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/file_system_error.h"
#include "core/util/natural_sort.h"
#include "data/cache_prefs.h"
#include "data/download_facility.h"
#include "data/download_manager.h"
#include "data/image_loader.h"
#include "state/app_controller.h"
#include "state/epg_store.h"
#include "state/settings_listenable.h"

#include "support/interface_language.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

namespace controller_harness {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using test_support::Delay;
using test_support::ManualClock;
using test_support::runTask;
using test_support::spinFor;
using test_support::TempDir;

// The data folder's files, with writes of catalogue caches failing on demand.
class TestFiles final : public JsonFileStore
{
public:
    explicit TestFiles(QString folder)
        : m_files(std::move(folder))
    {}

    // Only names starting with "cache-" are affected. While holdCatalogWrites is set, the write
    // polls every 5ms, so a test keeps it pending until it clears the flag. Then failCatalogWrites
    // throws before anything is written.
    QCoro::Task<> writeWith(QString name, std::function<void(json::Writer &)> encode) override
    {
        const bool catalogue = name.startsWith(u"cache-");
        while (catalogue && holdCatalogWrites) {
            Delay pause{5ms};
            co_await pause;
        }
        if (failCatalogWrites && catalogue)
            throw FileStoreError("disco lleno");
        co_await m_files.writeWith(std::move(name), std::move(encode));
    }
    // Reads and removals pass straight through to the folder.
    QCoro::Task<bool> readWith(QString name, std::function<void(const json::Value &)> consume) override
    {
        co_return co_await m_files.readWith(std::move(name), std::move(consume));
    }
    QCoro::Task<bool> readTextWith(QString name, TextConsumer consume) override
    {
        co_return co_await m_files.readTextWith(std::move(name), std::move(consume));
    }
    QCoro::Task<> remove(QString name) override { co_await m_files.remove(std::move(name)); }

    bool failCatalogWrites = false;
    // Catalogue caches wait while this is set.
    bool holdCatalogWrites = false;

private:
    DirectoryJsonFiles m_files;
};

// Playlist texts served by name as stored-file playlists, with loads that can be held back or
// made to fail.
struct ListFiles
{
    // Keyed by the playlist's local file name, such as "News.m3u", as Harness::store inserts it.
    QHash<QString, QString> texts;
    QSet<QString> held;
    QSet<QString> failing;
    // Counted before any hold or failure, so held and failing loads are counted too.
    QHash<QString, int> reads;

    CatalogLoader::LocalTextReader reader()
    {
        // The reader captures this, so it must not outlive the ListFiles. In Harness, controller
        // is declared after lists and is destroyed first.
        return [this](QString name) -> QCoro::Task<QString> {
            ++reads[name];
            while (held.contains(name)) {
                Delay pause{5ms};
                co_await pause;
            }
            if (failing.contains(name))
                throw FileSystemError(FileSystemError::Reason::notFound,
                                      QStringLiteral("no existe el archivo"));
            // An unknown name yields an empty text rather than an error.
            co_return texts.value(name);
        };
    }
};

inline QString m3u(const QStringList &channels, const QStringList &movies = {})
{
    QString text = QStringLiteral("#EXTM3U\n");
    // Numbering runs on across both lists: m3u({"A","B"}, {"C"}) gives live/1, live/2 and movie/3.
    int n = 0;
    for (const QString &name : channels)
        text += u"#EXTINF:-1 group-title=\"Noticias\","_s + name + u"\nhttp://127.0.0.1:9/live/"_s +
                QString::number(++n) + u".m3u8\n"_s;
    for (const QString &name : movies)
        text += u"#EXTINF:-1 group-title=\"Cine\","_s + name + u"\nhttp://127.0.0.1:9/movie/"_s +
                QString::number(++n) + u".mp4\n"_s;
    return text;
}

inline Playlist storedFile(const QString &name)
{
    Playlist p;
    p.name = name;
    p.kind = PlaylistKind::localFile;
    p.localFileName = name + u".m3u"_s;
    return p;
}

// A catalogue of live channels, loaded at `updatedAt`.
inline PlaylistContent channels(const QStringList &names, Instant updatedAt)
{
    // Ids run "live-m3u-0", "live-m3u-1", … and stream ids "0", "1", …, all in the single category
    // c1.
    QList<MediaItem> items;
    int n = 0;
    for (const QString &name : names) {
        MediaItemFields f;
        f.id = u"live-m3u-"_s + QString::number(n);
        f.streamID = QString::number(n++);
        f.name = name;
        f.kind = MediaKind::live;
        f.categoryID = QStringLiteral("c1");
        items.append(MediaItem(f));
    }
    PlaylistContent content;
    content.setItems(MediaKind::live, items);
    MediaCategory category;
    category.id = QStringLiteral("c1");
    category.name = QStringLiteral("Noticias");
    content.setCategories(MediaKind::live, {category});
    // Counts are rebuilt only after the items and categories are set, so they reflect both.
    content.rebuildCounts();
    content.setUpdatedAt(updatedAt);
    return content;
}

inline QStringList names(const QList<MediaItem> &items)
{
    QStringList out;
    for (const MediaItem &item : items)
        out.append(item.name());
    return out;
}

// Everything the controller is made of, on a temporary data folder.
class Harness
{
public:
    explicit Harness(std::chrono::milliseconds searchDelay = 180ms)
    {
        // The loader is attached to the folder before CachePrefs, which receives it, is built.
        images.attach(dir.path());
        // UserData and CachePrefs share one TestFiles, so holding or failing cache writes reaches
        // both.
        auto data = std::make_unique<UserData>(files, secrets, clock);
        auto prefs = std::make_unique<CachePrefs>(files, clock, images);
        auto tmdb = std::make_unique<TmdbService>(
            TmdbSettings{}, std::make_shared<FileTmdbCacheStore>(dir.path()), [] { return false; });
        controller = std::make_unique<AppController>(std::move(prefs), std::move(data),
                                                     CatalogLoader(lists.reader()), std::move(tmdb),
                                                     AppControllerServices{.images = &images,
                                                                           .guide = &guide,
                                                                           .downloads = &downloads,
                                                                           .clock = &clock,
                                                                           .searchDelay = searchDelay});
        // Counts every changed signal for the harness's lifetime.
        QObject::connect(controller.get(), &AppController::changed, [this] { ++notifications; });
    }

    ~Harness()
    {
        // Reloads must end before the flush, or their late writes could follow it.
        waitIdle();
        runTask(data().flush());
    }

    UserData &data() { return controller->data(); }

    // Stores a playlist without going through the controller, with its text and, when given, a
    // catalogue cache.
    Playlist store(const QString &name, const QString &text,
                   std::optional<PlaylistContent> cache = std::nullopt)
    {
        Playlist p = storedFile(name);
        // Stored under the local file name, the same key ListFiles::reader looks up.
        lists.texts.insert(*p.localFileName, text);
        runTask(data().addPlaylist(p, QString()));
        // The cache is saved only after the playlist is added, using the id it then carries.
        if (cache)
            runTask(data().saveCatalog(p.id, *cache));
        return p;
    }

    // Gives 0 for a playlist that was never read.
    int reads(const Playlist &p) const { return lists.reads.value(*p.localFileName); }

    // Lets the event loop run until no reload is left.
    void waitIdle()
    {
        // At most 2000 spins of 5ms, about 10 seconds, before the assertion reports a stuck
        // reload.
        for (int i = 0; i < 2000 && !controller->loadingIds().isEmpty(); ++i)
            spinFor(5ms);
        ASSERT_TRUE(controller->loadingIds().isEmpty()) << "a reload did not end";
    }

    void setCacheMinutes(qint64 minutes)
    {
        // Settings are copied, changed and written back whole, so the other fields keep their
        // values.
        AppSettings s = data().settings();
        s.cacheMinutes = minutes;
        data().updateSettings(s);
    }

    // The folded names as they must be for the catalogue, kind by kind.
    static AppController::FoldedTitles foldedOf(const PlaylistContent &content)
    {
        // Every kind gets an entry, even with an empty list, keyed by its wire string.
        AppController::FoldedTitles out;
        for (const MediaKind kind : enumValues<MediaKind>()) {
            QStringList folded;
            for (const MediaItem &item : content.items(kind))
                folded.append(natural_sort::foldText(item.name()));
            out.insert(wireString(kind), folded);
        }
        return out;
    }

    // Declaration order matters: dir comes before files and the download facility, which use its
    // path. clock comes before guide and downloads, and controller, built in the constructor body,
    // comes after all of them.
    TempDir dir;
    ManualClock clock;
    std::shared_ptr<TestFiles> files = std::make_shared<TestFiles>(dir.path());
    std::shared_ptr<MemorySecretBackend> secretBackend = std::make_shared<MemorySecretBackend>();
    std::shared_ptr<SecureSecretStore> secrets = std::make_shared<SecureSecretStore>(secretBackend);
    ImageLoader images;
    EpgStore guide{clock};
    DownloadFacility facility{DownloadFacilityOptions{.baseDirectory = dir.path()}};
    DownloadManager downloads{facility, clock};
    ListFiles lists;
    std::unique_ptr<AppController> controller;
    int notifications = 0;
};

} // namespace controller_harness
