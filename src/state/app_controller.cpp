/*
 * Holds the catalogue state per playlist and turns user actions into catalogue loads, search
 * indexing and playback jobs. Stored catalogues are read at start, possibly ahead of it through
 * readStoredCatalogsAhead. They are kept in m_contents and reloaded through the loader when stale
 * or forced. Each replacement of the selected catalogue runs afterContentChange, which refreshes
 * folded search names, libraries and home rows, then recomputes. Indexing and the freeing of old
 * catalogues run on worker threads. Each coroutine checks a QPointer after every await, so it
 * stops once the controller is gone.
 */
#include "state/app_controller.h"

#include "core/catalog/item_list_index.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/models/blocked_content_error.h"
#include "core/text/error_text.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/address_credentials.h"
#include "core/util/address_policy.h"
#include "core/util/clock.h"
#include "core/util/natural_sort.h"
#include "data/cache_prefs.h"
#include "data/download_manager.h"
#include "data/image_loader.h"
#include "state/epg_store.h"
#include "state/offline_job.h"
#include "state/settings_listenable.h"

#include <QCoroFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcController, "palimor.controller")

using namespace Qt::StringLiterals;

namespace {

// Thrown inside refresh only to leave its try block without storing or saving. It is caught apart
// from real failures, so no error is shown.
struct PlaylistRemoved
{};

// Freeing a large catalogue takes a noticeable part of a second, so replaced ones are let go
// of on a worker. The values share their data, so handing them over costs nothing.
template <typename T>
void releaseOnWorker(T value)
{
    // The task's captured shared pointer becomes the worker's handle, so its reset there releases
    // the value, freeing the data when no other copy shares it.
    auto held = std::make_shared<T>(std::move(value));
    QThreadPool::globalInstance()->start([held]() mutable { held.reset(); });
}

// What the first library lists and home rows of a new catalogue read, and with `search` what its
// searches read, worked out on a worker so that the event loop only reads it. The copy shares
// the catalogue's lists.
QFuture<void> prepareOnWorker(const PlaylistContent &content, bool search)
{
    // The lambda holds its own copy of the catalogue, which keeps the lists alive on the worker
    // even if the controller replaces them meanwhile.
    return QtConcurrent::run([content, search] {
        ItemListIndex::prepare(content);
        if (search)
            ItemListIndex::prepareSearch(content);
    });
}

// What only the searches of a catalogue read, and its folded names; made outside the coroutine
// that awaits it, as below.
QFuture<AppController::FoldedTitles> prepareSearchOnWorker(const PlaylistContent &content)
{
    return QtConcurrent::run([content] {
        ItemListIndex::prepareSearch(content);
        AppController::FoldedTitles folded;
        // Keyed by each kind's wire string, so the result has one entry per media kind.
        for (const MediaKind kind : enumValues<MediaKind>())
            folded.insert(wireString(kind), ItemListIndex::of(content.items(kind))->foldedNames());
        return folded;
    });
}

// Whether two catalogue values hold the same lists (not equal ones: the very same data).
bool sameLists(const PlaylistContent &a, const PlaylistContent &b)
{
    return std::ranges::all_of(enumValues<MediaKind>(), [&](MediaKind kind) {
        const QList<MediaItem> &x = a.items(kind);
        const QList<MediaItem> &y = b.items(kind);
        // Comparing data pointers and sizes tells shared lists from equal copies without comparing
        // any items.
        return x.constData() == y.constData() && x.size() == y.size();
    });
}

// The index by address of a catalogue's long lists. Made outside the coroutine that awaits it: with
// g++ 12 a lambda written inside the co_await expression dropped one reference too many of the
// catalogue it held, freeing the controller's own.
QFuture<void> indexAddressesOnWorker(const PlaylistContent &content)
{
    return QtConcurrent::run([content] { ItemListIndex::prepareAddresses(content); });
}

} // namespace

// Takes ownership of prefs, data and the title service. Missing services fall back to process-wide
// instances in the accessors below.
AppController::AppController(std::unique_ptr<CachePrefs> prefs, std::unique_ptr<UserData> data,
                             CatalogLoader loader, std::unique_ptr<TmdbService> tmdb,
                             AppControllerServices services, QObject *parent)
    : QObject(parent)
    , m_prefs(std::move(prefs))
    , m_data(std::move(data))
    , m_loader(std::move(loader))
    , m_tmdb(std::move(tmdb))
    , m_services(services)
    , m_categoryId(visible_items::kAllCategories.toString())
    , m_settingsListenable(std::make_unique<SettingsListenable>(m_data->settings()))
{
    connect(m_data.get(), &UserData::changes, this, &AppController::onUserDataChanged);
    m_searchTimer = new QTimer(this);
    // Single-shot, so applySearch runs once, a search delay after the timer was last started.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(m_services.searchDelay);
    connect(m_searchTimer, &QTimer::timeout, this, &AppController::applySearch);
    // The guide asks back here which playlists offer a short EPG (xtream ones only) and how to
    // fetch it. The destructor clears both callbacks.
    guide().setSupportsShortEpg([this](const QString &playlistId) {
        const std::optional<Playlist> playlist = m_data->playlistWithId(playlistId);
        return playlist && playlist->kind == PlaylistKind::xtream;
    });
    guide().setFetcher([this](QString playlistId, QString streamId, int limit) {
        return loadEpg(std::move(playlistId), std::move(streamId), limit);
    });
}

AppController::~AppController()
{
    // The guide and download manager may be process-wide and outlive this controller, so their
    // callbacks into it are removed first.
    guide().setSupportsShortEpg({});
    guide().setFetcher({});
    downloads().setNextEpisodes({});
}

const Clock &AppController::clock() const
{
    // Each of these accessors returns the injected service when given, else the process-wide one.
    return m_services.clock ? *m_services.clock : Clock::system();
}

ImageLoader &AppController::images() const
{
    return m_services.images ? *m_services.images : ImageLoader::shared();
}

EpgStore &AppController::guide() const
{
    return m_services.guide ? *m_services.guide : EpgStore::shared();
}

DownloadManager &AppController::downloads() const
{
    return m_services.downloads ? *m_services.downloads : DownloadManager::shared();
}

const AppSettings &AppController::settings() const
{
    return m_data->settings();
}

const PlaylistContent *AppController::currentContent() const
{
    // Null when nothing is selected or the selected playlist has no catalogue in memory yet.
    if (!m_selectedPlaylistId)
        return nullptr;
    const auto it = m_contents.constFind(*m_selectedPlaylistId);
    return it == m_contents.constEnd() ? nullptr : &*it;
}

std::optional<Playlist> AppController::selectedPlaylist() const
{
    if (!m_selectedPlaylistId)
        return std::nullopt;
    return m_data->playlistWithId(*m_selectedPlaylistId);
}

bool AppController::isLoading() const
{
    return m_selectedPlaylistId && m_loadingIds.contains(*m_selectedPlaylistId);
}

bool AppController::needsRefresh(const PlaylistContent &content) const
{
    // An empty catalogue always counts as stale.
    if (content.isEmpty())
        return true;
    // Times are microseconds; dividing by 1,000,000 truncates to whole seconds.
    const qint64 ageSeconds = (clock().now().micros - content.updatedAt().micros) / 1'000'000;
    // Five minutes is the floor: with cacheMinutes 0 or 3 a catalogue is stale after 300 seconds,
    // with 30 after 1800.
    const qint64 limitSeconds = std::max<qint64>(settings().cacheMinutes, 5) * 60;
    return ageSeconds > limitSeconds;
}

// None erases the playlist's catalogue; a value inserts or replaces it. A replaced or erased
// catalogue is moved out first and freed on a worker.
void AppController::storeContent(const QString &playlistId, std::optional<PlaylistContent> content)
{
    const auto it = m_contents.find(playlistId);
    if (it == m_contents.end()) {
        if (content)
            m_contents.insert(playlistId, std::move(*content));
        return;
    }
    PlaylistContent old = std::move(*it);
    if (content)
        *it = std::move(*content);
    else
        m_contents.erase(it);
    releaseOnWorker(std::move(old));
}

void AppController::readStoredCatalogsAhead()
{
    // Starts the read only once; start awaits this same task instead of reading again.
    if (!m_storedRead)
        m_storedRead.emplace(readStoredCatalogs(m_data->playlists()));
}

QCoro::Task<AppController::StoredCatalogs> AppController::readStoredCatalogs(QList<Playlist> playlists)
{
    const QPointer<AppController> self(this);
    StoredCatalogs stored;
    for (const Playlist &playlist : playlists) {
        auto read = m_data->loadCatalog(playlist.id);
        std::optional<PlaylistContent> content = co_await std::move(read);
        // Destroyed while reading: what was read so far is returned.
        if (!self)
            co_return stored;
        if (content) {
            // The searches' part waits for the first screen (firstScreenShown).
            auto prepared = prepareOnWorker(*content, false);
            // Awaited before the next playlist is read, so each catalogue's first-screen data is
            // ready when start stores it.
            co_await prepared;
            if (!self)
                co_return stored;
        }
        // A playlist without a stored catalogue is inserted too, as none, so start knows it was
        // read.
        stored.insert(playlist.id, std::move(content));
    }
    co_return stored;
}

QCoro::Task<> AppController::start()
{
    QPointer<AppController> self(this);
    // The download manager asks here for the episodes after one in order to fetch ahead; the
    // destructor clears this callback.
    downloads().setNextEpisodes(
        [this](QString playlistId, QString seriesItemId, qint64 season, qint64 episode, int count) {
            return nextEpisodes(std::move(playlistId), std::move(seriesItemId), season, episode, count);
        });

    if (m_prefs->due()) {
        // A cleaning that fails must not keep the catalogues from loading; it is tried again at
        // the next start, since the time of the last cleaning is only moved on success.
        try {
            auto clearImages = images().clear();
            co_await std::move(clearImages);
            if (!self)
                co_return;
            auto clearTitles = m_tmdb->clearCache();
            co_await std::move(clearTitles);
            if (!self)
                co_return;
            m_prefs->setLastCleaned(clock().now());
            auto save = m_prefs->save();
            co_await std::move(save);
        } catch (const std::exception &e) {
            qCWarning(lcController) << "cache cleaning failed:" << e.what();
        }
        // Also covers destruction during the save or a failed cleaning.
        if (!self)
            co_return;
    }

    // The stored catalogues, read since start-up began them or now.
    StoredCatalogs stored;
    if (m_storedRead) {
        // Moved out and reset so the early task is awaited exactly once.
        auto reading = std::move(*m_storedRead);
        m_storedRead.reset();
        stored = co_await std::move(reading);
    } else {
        auto reading = readStoredCatalogs(m_data->playlists());
        stored = co_await std::move(reading);
    }
    if (!self)
        co_return;
    // A playlist stored since the early read began is read now; one removed since is left out.
    const QList<Playlist> playlists = m_data->playlists();
    for (const Playlist &playlist : playlists) {
        // A playlist added after the early read began is missing from stored and is read now on
        // its own.
        if (!stored.contains(playlist.id)) {
            auto reading = readStoredCatalogs({playlist});
            stored.insert(co_await std::move(reading));
            if (!self)
                co_return;
        }
        // Only a real catalogue is kept; a playlist read as none gets no entry in m_contents.
        if (std::optional<PlaylistContent> &content = stored[playlist.id])
            storeContent(playlist.id, std::move(*content));
    }

    // The playlist selected when the program last ran, while it is still stored; else the first.
    const QList<Playlist> now = m_data->playlists();
    const std::optional<QString> &last = m_data->lastSelectedPlaylistId();
    // A remembered playlist deleted since then is not reselected.
    if (last && m_data->playlistWithId(*last))
        m_selectedPlaylistId = last;
    else
        m_selectedPlaylistId = now.isEmpty() ? std::nullopt : std::optional<QString>(now.first().id);
    // Runs before changed is emitted, so listeners see libraries built from the stored catalogues.
    afterContentChange();
    Q_EMIT changed();
    m_started = true;
    Q_EMIT started();

    if (m_selectedPlaylistId)
        refresh(*m_selectedPlaylistId, false);
}

std::optional<QString> AppController::statusText() const
{
    if (!m_statusName)
        return std::nullopt;
    return localized::trf(u"Actualizando «%s»…", {*m_statusName});
}

void AppController::selectPlaylist(const QString &playlistId)
{
    // Selecting the current playlist again resets nothing, not even the category.
    if (m_selectedPlaylistId == playlistId)
        return;
    m_selectedPlaylistId = playlistId;
    m_data->setLastSelectedPlaylistId(m_selectedPlaylistId);
    guide().forget();
    m_categoryId = visible_items::kAllCategories.toString();
    m_genre.reset();
    m_error.reset();
    afterContentChange();
    Q_EMIT changed();
    // Loads the new playlist's catalogue only if it is missing or stale.
    refresh(playlistId, false);
}

QCoro::Task<> AppController::storeNewPlaylist(Playlist playlist, QString password)
{
    QPointer<AppController> self(this);
    const QString id = playlist.id;
    auto add = m_data->addPlaylist(std::move(playlist), std::move(password));
    co_await std::move(add);
    if (!self)
        co_return;
    // Selected at once, but no catalogue is loaded here, so currentContent stays null until a
    // refresh stores one.
    m_selectedPlaylistId = id;
    m_data->setLastSelectedPlaylistId(m_selectedPlaylistId);
    m_categoryId = visible_items::kAllCategories.toString();
    afterContentChange();
    Q_EMIT changed();
}

QCoro::Task<> AppController::storeChangedPlaylist(Playlist playlist, QString password)
{
    QPointer<AppController> self(this);
    auto update = m_data->updatePlaylist(std::move(playlist), std::move(password));
    co_await std::move(update);
    if (!self)
        co_return;
    Q_EMIT changed();
}

QCoro::Task<> AppController::removePlaylist(QString playlistId)
{
    QPointer<AppController> self(this);
    auto remove = m_data->removePlaylist(playlistId);
    co_await std::move(remove);
    if (!self)
        co_return;
    // Erased even when the playlist was not selected, so its catalogue does not stay in memory.
    storeContent(playlistId, std::nullopt);
    if (m_selectedPlaylistId == playlistId) {
        const QList<Playlist> remaining = m_data->playlists();
        // Falls back to the first remaining playlist, or none when the last one was removed.
        m_selectedPlaylistId =
            remaining.isEmpty() ? std::nullopt : std::optional<QString>(remaining.first().id);
        m_data->setLastSelectedPlaylistId(m_selectedPlaylistId);
        m_categoryId = visible_items::kAllCategories.toString();
        afterContentChange();
    }
    Q_EMIT changed();
}

QCoro::Task<> AppController::refresh(QString playlistId, bool force)
{
    const std::optional<Playlist> playlist = m_data->playlistWithId(playlistId);
    // An unknown id is ignored.
    if (!playlist)
        co_return;
    // A reload already runs for it: the request is dropped, not queued.
    if (m_loadingIds.contains(playlistId))
        co_return;
    if (!force) {
        const auto it = m_contents.constFind(playlistId);
        // Without force, a catalogue within the cache limit is kept and nothing loads.
        if (it != m_contents.constEnd() && !needsRefresh(*it))
            co_return;
    }

    // Marked before the first await, so a second call for the same id returns early while this one
    // runs.
    m_loadingIds.insert(playlistId);
    m_error.reset();
    m_statusName = playlist->name;
    Q_EMIT changed();

    QPointer<AppController> self(this);
    std::exception_ptr failure;
    try {
        auto passwordTask = m_data->password(*playlist);
        const QString password = co_await std::move(passwordTask);
        if (!self)
            co_return;
        auto load = m_loader.load(*playlist, password, settings().userAgentHeader());
        LoadedCatalog loaded = co_await std::move(load);
        if (!self)
            co_return;
        auto prepared = prepareOnWorker(loaded.content, true);
        co_await prepared;
        if (!self)
            co_return;
        // Removed while it loaded: keeping the result would bring back its cache file.
        if (!m_data->playlistWithId(playlistId))
            throw PlaylistRemoved();
        // The parse warnings are not kept.
        const PlaylistContent content = std::move(loaded.content);
        loaded = {};
        // content is a copy that shares the stored lists, so it stays valid for the save below.
        storeContent(playlistId, content);
        // At once, not after the cache file is written: searching goes by position in the folded
        // names, which must follow the catalogue in force from the moment it is replaced (and
        // whether or not its file can be written).
        if (m_selectedPlaylistId == playlistId)
            afterContentChange();
        auto save = m_data->saveCatalog(playlistId, content);
        co_await std::move(save);
    } catch (const PlaylistRemoved &) {
    } catch (...) {
        // Any other failure is held until after the try, so the loading mark is cleared in every
        // case where the controller still exists.
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    const bool selected = m_selectedPlaylistId == playlistId;
    // An error of a playlist that is not selected is dropped, not shown.
    if (failure && selected)
        m_error = error_text::errorText(failure);
    // Cleared on success and failure alike, so a later refresh of this playlist can run.
    m_loadingIds.remove(playlistId);
    m_statusName.reset();
    Q_EMIT changed();
}

QCoro::Task<> AppController::refreshSelected()
{
    if (!m_selectedPlaylistId)
        co_return;
    // Forced, so even a fresh catalogue is reloaded.
    auto reload = refresh(*m_selectedPlaylistId, true);
    co_await std::move(reload);
}

void AppController::updateSettings(const AppSettings &settings)
{
    // The language is switched before the settings are handed to the user data.
    Localized::setCurrent(settings.language);
    m_data->updateSettings(settings);
}

void AppController::clearError()
{
    m_error.reset();
    Q_EMIT changed();
}

void AppController::clearRecents()
{
    if (m_selectedPlaylistId)
        m_data->clearRecents(*m_selectedPlaylistId);
}

QCoro::Task<> AppController::clearTitleData()
{
    auto clear = m_tmdb->clearCache();
    co_await std::move(clear);
}

QCoro::Task<> AppController::clearCatalogCache()
{
    QPointer<AppController> self(this);
    auto clear = m_data->clearCatalogs();
    co_await std::move(clear);
    if (!self)
        co_return;
    // The whole map is swapped for an empty one and freed on a worker. The reload then fetches the
    // selected catalogue anew, since nothing stays cached.
    releaseOnWorker(std::exchange(m_contents, {}));
    afterContentChange();
    Q_EMIT changed();
    auto reload = refreshSelected();
    co_await std::move(reload);
}

void AppController::onUserDataChanged()
{
    // Runs on each user data change: settings listeners, the user agent of images and downloads,
    // libraries and the derived state are all renewed.
    m_settingsListenable->setValue(settings());
    // The form that can go into a request header: a line break would add headers of its own.
    const QString userAgent = settings().userAgentHeader();
    images().setUserAgent(userAgent);
    downloads().setUserAgent(userAgent);
    rebuildLibraries();
    recompute();
    Q_EMIT changed();
}

AppController::FoldedTitles AppController::foldedTitlesReady() const
{
    // Only kinds whose index already holds folded names are taken, so the map may be partial;
    // indexForSearchWhenNeeded fills in the rest.
    FoldedTitles folded;
    if (const PlaylistContent *content = currentContent()) {
        for (const MediaKind kind : enumValues<MediaKind>()) {
            const auto index = ItemListIndex::of(content->items(kind));
            if (index->hasFoldedNames())
                folded.insert(wireString(kind), index->foldedNames());
        }
    }
    return folded;
}

void AppController::firstScreenShown()
{
    // Search indexing waits for the first screen and starts now if a catalogue is current.
    m_firstScreenShown = true;
    indexForSearchWhenNeeded();
}

void AppController::indexForSearchWhenNeeded()
{
    const PlaylistContent *content = currentContent();
    // One indexing runs at a time; a call made meanwhile is picked up by the recheck at the end of
    // indexForSearch.
    if (!m_firstScreenShown || m_indexingForSearch || !content)
        return;
    // Runs while fewer kinds have folded names than there are media kinds.
    if (m_foldedTitles.size() < qsizetype(enumValues<MediaKind>().size()))
        indexForSearch(*content);
}

QCoro::Task<> AppController::indexForSearch(PlaylistContent content)
{
    QPointer<AppController> self(this);
    m_indexingForSearch = true;
    auto indexing = prepareSearchOnWorker(content);
    // The catalogue copy keeps the lists alive on the worker while it folds names.
    FoldedTitles folded = co_await indexing;
    if (!self) {
        // Even with the controller gone, the copy and the result are released on a worker.
        releaseOnWorker(std::move(content));
        releaseOnWorker(std::move(folded));
        co_return;
    }
    m_indexingForSearch = false;
    // The names are folded as a search would fold them itself, so what shows stays as it is; a
    // catalogue selected or replaced meanwhile gets its own.
    const PlaylistContent *current = currentContent();
    // The result is kept only if made from the very lists now current; otherwise it is discarded.
    if (current && sameLists(*current, content))
        std::swap(m_foldedTitles, folded);
    releaseOnWorker(std::move(content));
    releaseOnWorker(std::move(folded));
    // Rechecks, so a catalogue selected or replaced meanwhile gets indexed in turn.
    indexForSearchWhenNeeded();
}

void AppController::afterContentChange()
{
    // The new catalogue's already folded names take over at once, and the old map is freed on a
    // worker.
    releaseOnWorker(std::exchange(m_foldedTitles, foldedTitlesReady()));
    indexForSearchWhenNeeded();
    rebuildLibraries();
    recompute();
}

void AppController::rebuildLibraries()
{
    const PlaylistContent *content = currentContent();
    if (!content) {
        // With no catalogue, libraries and home rows are emptied, while the blocked state is still
        // rebuilt.
        m_libraries = {};
        rebuildBlocked();
        m_homeFeed = {};
        return;
    }
    const QString &playlistId = *m_selectedPlaylistId;
    m_libraries = library_view::resolveLibraries(*m_data, playlistId, *content);
    rebuildBlocked();
    indexAddressesWhenNeeded();

    QSet<QString> excluded;
    // Watched titles and those in continue-watching are kept out of the home rows.
    for (const QString &id : m_data->watchedIds(playlistId))
        excluded.insert(id);
    for (const MediaItem &item : m_libraries.continueWatching)
        excluded.insert(item.id());
    visible_items::BlockTest isBlocked;
    // Without active parental control no block test is set, so nothing is filtered out.
    if (parentalActive())
        isBlocked = [this](const MediaItem &item) { return isItemBlocked(item); };
    m_homeFeed = HomeFeed::build(*content, excluded, isBlocked, m_libraries.seenMovies,
                                 m_libraries.seenSeries, clock());

    // Every screen reads the user's lists from here (the home rows, the counts beside the library
    // sections), so the blocked items leave them here while the lock is closed, and so do the
    // stand-ins of history lines that no allowed title of the list has the stream of.
    if (isBlocked) {
        for (QList<MediaItem> *list :
             {&m_libraries.favorites, &m_libraries.watchLater, &m_libraries.continueWatching,
              &m_libraries.seenSeries, &m_libraries.seenMovies})
            list->removeIf(isBlocked);
    }
}

void AppController::indexAddressesWhenNeeded()
{
    const PlaylistContent *content = currentContent();
    // The address index is built only while parental control is configured, and one build runs at
    // a time.
    if (m_indexingAddresses || !content || !parentalConfigured())
        return;
    for (const MediaKind kind : enumValues<MediaKind>()) {
        // One kind lacking the index is enough to index the whole catalogue.
        if (!ItemListIndex::of(content->items(kind))->hasAddressIndex()) {
            indexAddresses(*m_selectedPlaylistId, *content);
            return;
        }
    }
}

QCoro::Task<> AppController::indexAddresses(QString playlistId, PlaylistContent content)
{
    QPointer<AppController> self(this);
    m_indexingAddresses = true;
    auto indexing = indexAddressesOnWorker(content);
    co_await indexing;
    // The catalogue may have been replaced meanwhile: its last reference is let go of on a worker.
    releaseOnWorker(std::move(content));
    if (!self)
        co_return;
    m_indexingAddresses = false;
    // Applied only if the same playlist is still selected and has a catalogue.
    if (m_selectedPlaylistId != playlistId || !currentContent())
        co_return;
    // What the index clears shows now; a catalogue replaced meanwhile gets its own.
    rebuildLibraries();
    recompute();
    Q_EMIT changed();
}

QCoro::Task<std::optional<XtreamClient>> AppController::api()
{
    const std::optional<Playlist> playlist = selectedPlaylist();
    // None when no playlist is selected.
    if (!playlist)
        co_return std::nullopt;
    auto clientTask = apiFor(*playlist);
    co_return co_await std::move(clientTask);
}

QCoro::Task<std::optional<XtreamClient>> AppController::apiFor(Playlist playlist)
{
    // Only xtream playlists have an API client; every other kind gets none.
    if (playlist.kind != PlaylistKind::xtream)
        co_return std::nullopt;
    QPointer<AppController> self(this);
    auto passwordTask = m_data->password(playlist);
    const QString password = co_await std::move(passwordTask);
    if (!self)
        co_return std::nullopt;
    co_return m_loader.xtreamClient(playlist, password, settings().userAgentHeader());
}

QCoro::Task<XtreamSeriesInfo> AppController::loadSeriesInfo(MediaItem series)
{
    auto clientTask = api();
    const std::optional<XtreamClient> client = co_await std::move(clientTask);
    // With no client an empty series info is returned; failures of the request itself reach the
    // caller.
    if (!client)
        co_return XtreamSeriesInfo{};
    auto info = client->seriesInfo(series.streamID());
    co_return co_await std::move(info);
}

QCoro::Task<std::optional<MediaItem>> AppController::loadMovieDetails(MediaItem movie)
{
    try {
        auto clientTask = api();
        const std::optional<XtreamClient> client = co_await std::move(clientTask);
        if (!client)
            co_return std::nullopt;
        auto details = client->movieDetails(movie.streamID());
        co_return co_await std::move(details);
    } catch (const std::exception &e) {
        qCDebug(lcController) << "movie details failed:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<QList<EpgEntry>> AppController::loadEpg(QString playlistId, QString streamId, int limit)
{
    const QList<Playlist> playlists = m_data->playlists();
    // The last one of that id, should several share it.
    const auto it = std::find_if(playlists.rbegin(), playlists.rend(),
                                 [&](const Playlist &p) { return p.id == playlistId; });
    // An unknown or non-xtream playlist gives an empty guide.
    if (it == playlists.rend() || it->kind != PlaylistKind::xtream)
        co_return QList<EpgEntry>{};
    const Playlist playlist = *it;
    QPointer<AppController> self(this);
    auto passwordTask = m_data->password(playlist);
    const QString password = co_await std::move(passwordTask);
    if (!self)
        co_return QList<EpgEntry>{};
    const XtreamClient client = m_loader.xtreamClient(playlist, password, settings().userAgentHeader());
    auto entries = client.shortEpg(streamId, limit);
    co_return co_await std::move(entries);
}

void AppController::checkPlayable(const Uri &address, bool localFilesAllowed)
{
    // Throws rather than returns, so the job building in the callers stops at a refused address.
    if (!address_policy::mayPlay(address, localFilesAllowed))
        throw RefusedAddressError(RefusedAddressError::Use::play, address);
}

std::optional<Uri> AppController::offline(const QString &playlistId, const QString &itemId,
                                          const std::function<bool(const Uri &)> &isOwn) const
{
    const std::optional<DownloadRecord> record = downloads().record(playlistId, itemId);
    // A copy of a title that held the id before is left as it is, unplayed.
    if (!record || !isOwn(record->remoteURL))
        return std::nullopt;
    const std::optional<QString> file = downloads().localFile(*record);
    if (!file)
        return std::nullopt;
    // The path becomes a fully encoded file URL before parsing, so spaces and other characters are
    // percent-escaped.
    return Uri::parse(QUrl::fromLocalFile(*file).toString(QUrl::FullyEncoded));
}

std::optional<PlaybackJob> AppController::jobForDownload(const DownloadRecord &record) const
{
    // A blocked download throws before anything else is looked at.
    if (isDownloadBlocked(record))
        throw BlockedContentError();
    // A file deleted outside the program plays nothing.
    const std::optional<QString> file = downloads().localFile(record);
    if (!file)
        return std::nullopt;
    return offline_job::jobOf(record, *file, downloadHistory(record));
}

std::optional<RecentEntry> AppController::downloadHistory(const DownloadRecord &record) const
{
    std::optional<RecentEntry> entry = m_data->recentEntry(record.playlistID, record.itemID);
    // History of a different stream under the same id is not used, so its position is not resumed.
    if (entry && !stream_identity::sameStream(entry->url, record.remoteURL, maskerOf(record.playlistID)))
        return std::nullopt;
    return entry;
}

PlaybackSource AppController::sourceFor(const Uri &address, bool isLive, const std::optional<double> &resume,
                                        const std::optional<Uri> &fallback, bool localFileAllowed,
                                        const QString &password) const
{
    PlaybackSource source;
    source.url = address;
    // Local files are opened only when the caller allows it and the address really is one.
    source.localFileAllowed = localFileAllowed && address_policy::isLocalFile(address);
    if (!password.isEmpty())
        source.password = password;
    source.userAgent = settings().userAgentHeader();
    source.isLive = isLive;
    // Seconds to milliseconds, rounded: a resume of 12.3456 gives 12346 ms; none starts at 0.
    source.start = std::chrono::milliseconds(resume ? qRound64(*resume * 1000) : 0);
    source.bufferSeconds = settings().vodBufferSeconds;
    source.fallbackUrl = fallback;
    return source;
}

QCoro::Task<std::optional<PlaybackJob>> AppController::jobFor(MediaItem item)
{
    // Throws for a blocked item before any await.
    refuseBlocked(item);
    if (!m_selectedPlaylistId)
        co_return std::nullopt;
    const QString playlistId = *m_selectedPlaylistId;
    // Live and radio get no resume point and no downloaded copy, but a second live format as
    // fallback.
    const bool isLive = item.kind() == MediaKind::live || item.kind() == MediaKind::radio;
    std::optional<double> resume;
    if (!isLive) {
        if (const std::optional<RecentEntry> entry = library_view::historyOf(*m_data, playlistId, item))
            resume = entry->position;
    }

    // Only the user's own local-file lists may name files of this machine.
    const std::optional<Playlist> playlist = selectedPlaylist();
    const bool listFilesAllowed = playlist && playlist->kind == PlaylistKind::localFile;
    QPointer<AppController> self(this);
    QString password;
    // Local-file lists have no password to fetch.
    if (playlist && playlist->kind != PlaylistKind::localFile) {
        auto passwordTask = m_data->password(*playlist);
        password = co_await std::move(passwordTask);
        if (!self)
            co_return std::nullopt;
    }

    std::optional<Uri> stream = item.directURL();
    std::optional<Uri> fallback;
    // Only a masked address gets the password put back.
    if (stream && !password.isEmpty() && address_credentials::isMasked(*stream)) {
        // The catalogue keeps the list's password masked.
        stream = address_credentials::complete(*stream, password);
    }
    if (!stream) {
        auto clientTask = api();
        const std::optional<XtreamClient> client = co_await std::move(clientTask);
        if (!self || !client)
            co_return std::nullopt;
        if (isLive) {
            const LiveFormat format = settings().liveFormat;
            // The fallback is ts when hls is preferred, and hls otherwise.
            const LiveFormat other = format == LiveFormat::hls ? LiveFormat::ts : LiveFormat::hls;
            stream = client->liveUrl(item.streamID(), format);
            fallback = client->liveUrl(item.streamID(), other);
        } else if (item.kind() == MediaKind::movie) {
            stream = client->movieUrl(item.streamID(), item.containerExtension());
        } else {
            // Other kinds without a direct address give no job.
            co_return std::nullopt;
        }
    }

    // Checked on the remote address even when a downloaded copy plays instead.
    checkPlayable(*stream, listFilesAllowed);
    if (fallback)
        checkPlayable(*fallback, listFilesAllowed);

    const stream_identity::Masker mask = maskerOf(playlistId);
    const std::optional<Uri> copy =
        isLive ? std::nullopt : offline(playlistId, item.id(), [&](const Uri &kept) {
            return stream_identity::isOwnAddress(item, kept, mask);
        });
    // A downloaded copy of this item wins over the network.
    const Uri address = copy ? *copy : *stream;

    PlaybackRequest request;
    request.url = address;
    request.title = item.name();
    request.kind = item.kind();
    request.subtitle = isLive ? item.groupTitle() : item.year();
    request.isLive = isLive;
    request.resumeSeconds = resume;
    request.progressKey = UserData::keyOf(playlistId, item.id());
    request.playlistID = playlistId;
    request.itemID = item.id();
    request.logo = item.logo();
    // remoteURL keeps the network address while the copy plays.
    if (copy)
        request.remoteURL = *stream;
    co_return PlaybackJob{request,
                          sourceFor(address, isLive, resume, fallback, copy || listFilesAllowed, password)};
}

QCoro::Task<std::optional<PlaybackJob>> AppController::jobForEpisode(Episode episode, MediaItem series)
{
    refuseBlocked(series);
    const std::optional<Playlist> playlist = selectedPlaylist();
    if (!playlist)
        co_return std::nullopt;
    QPointer<AppController> self(this);
    auto clientTask = apiFor(*playlist);
    const std::optional<XtreamClient> client = co_await std::move(clientTask);
    if (!self || !client)
        co_return std::nullopt;
    co_return episodeJob(episode, series, *playlist, *client);
}

PlaybackJob AppController::episodeJob(const Episode &episode, const MediaItem &series,
                                      const Playlist &playlist, const XtreamClient &client) const
{
    // Episodes are stored in history and downloads as "episode-" followed by their own id.
    const QString itemId = u"episode-"_s + episode.episodeID;
    const auto isOwn = [&](const Uri &kept) {
        return stream_identity::isEpisodeAddress(episode.episodeID, kept);
    };
    std::optional<double> resume;
    if (const std::optional<RecentEntry> entry = m_data->recentEntry(playlist.id, itemId);
        entry && isOwn(entry->url))
        resume = entry->position;
    const Uri stream = client.episodeUrl(episode.episodeID, episode.containerExtension);
    // An episode's network address never allows local files.
    checkPlayable(stream, false);
    const std::optional<Uri> copy = offline(playlist.id, itemId, isOwn);
    const Uri address = copy ? *copy : stream;

    PlaybackRequest request;
    request.url = address;
    request.title = series.name() + u" · T"_s + QString::number(episode.seasonNumber) + u'E' +
                    QString::number(episode.episodeNumber);
    request.kind = MediaKind::series;
    request.subtitle = episode.title;
    request.isLive = false;
    request.resumeSeconds = resume;
    request.progressKey = UserData::keyOf(playlist.id, itemId);
    request.playlistID = playlist.id;
    request.itemID = itemId;
    request.logo = series.logo();
    request.seriesItemID = series.id();
    request.seasonNumber = episode.seasonNumber;
    request.episodeNumber = episode.episodeNumber;
    if (copy)
        request.remoteURL = stream;
    return PlaybackJob{request, sourceFor(address, false, resume, std::nullopt, copy.has_value(),
                                          client.credentials().password)};
}

QCoro::Task<QList<PlaybackRequest>> AppController::nextEpisodes(QString playlistId, QString seriesItemId,
                                                                qint64 season, qint64 episode, int count)
{
    const PlaylistContent *content = currentContent();
    const std::optional<Playlist> playlist = selectedPlaylist();
    // Only the playlist still selected is served; any other request gets an empty list.
    if (m_selectedPlaylistId != playlistId || !content || !playlist)
        co_return QList<PlaybackRequest>{};
    std::optional<MediaItem> series;
    for (const MediaItem &item : content->items(MediaKind::series)) {
        if (item.id() == seriesItemId)
            series = item; // the last one of that id
    }
    // Nothing of a series parental control hides is fetched ahead.
    if (!series || (parentalActive() && isItemBlocked(*series)))
        co_return QList<PlaybackRequest>{};

    // The account is taken once: the user may switch playlists while the series information
    // loads, and every request must keep the server and password it was asked for.
    QPointer<AppController> self(this);
    auto clientTask = apiFor(*playlist);
    const std::optional<XtreamClient> client = co_await std::move(clientTask);
    if (!self || !client)
        co_return QList<PlaybackRequest>{};
    auto infoTask = client->seriesInfo(series->streamID());
    const XtreamSeriesInfo info = co_await std::move(infoTask);
    if (!self)
        co_return QList<PlaybackRequest>{};
    QList<Episode> episodes;
    for (const Season &s : info.seasons)
        episodes += s.episodes;
    std::stable_sort(episodes.begin(), episodes.end(), [](const Episode &a, const Episode &b) {
        // Sorted by season, then episode, so "next" follows that order whatever order the server
        // lists them in.
        return std::pair(a.seasonNumber, a.episodeNumber) < std::pair(b.seasonNumber, b.episodeNumber);
    });
    const auto current = std::find_if(episodes.begin(), episodes.end(), [&](const Episode &e) {
        return e.seasonNumber == season && e.episodeNumber == episode;
    });
    // An episode that is not in the series information gives no list.
    if (current == episodes.end())
        co_return QList<PlaybackRequest>{};

    QList<PlaybackRequest> requests;
    // Starts just after the current episode: current at index 4 with count 3 gives indices 5 to 7,
    // cut at the list's end. A count of 0 or less gives none.
    const qsizetype first = (current - episodes.begin()) + 1;
    for (qsizetype i = first; i < std::min(episodes.size(), first + qsizetype(std::max(count, 0))); ++i) {
        try {
            const PlaybackJob job = episodeJob(episodes[i], *series, *playlist, *client);
            // Episodes with a downloaded copy are left out.
            if (!job.request.remoteURL)
                requests.append(job.request);
        } catch (const RefusedAddressError &) {
            // An episode whose address may not be opened is not fetched ahead.
        }
    }
    co_return requests;
}
