#include "state/app_controller.h"

#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/text/error_text.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/clock.h"
#include "core/util/natural_sort.h"
#include "core/util/parallel.h"
#include "data/cache_prefs.h"
#include "data/download_manager.h"
#include "data/image_loader.h"
#include "state/epg_store.h"
#include "state/settings_listenable.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcController, "palimor.controller")

namespace {

struct PlaylistRemoved
{};

// Freeing a large catalogue takes a noticeable part of a second, so replaced ones are let go
// of on a worker. The values share their data, so handing them over costs nothing.
template <typename T>
void releaseOnWorker(T value)
{
    auto held = std::make_shared<T>(std::move(value));
    QThreadPool::globalInstance()->start([held]() mutable { held.reset(); });
}

QStringList foldedNames(const QList<MediaItem> &items)
{
    constexpr qsizetype kChunk = 4096;
    QStringList names(items.size());
    const qsizetype chunks = (items.size() + kChunk - 1) / kChunk;
    parallel::forEach(chunks, [&](qsizetype chunk) {
        const qsizetype end = std::min(items.size(), (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i)
            names[i] = natural_sort::foldText(items[i].name());
    });
    return names;
}

} // namespace

AppController::AppController(std::unique_ptr<CachePrefs> prefs, std::unique_ptr<UserData> data,
                             CatalogLoader loader, std::unique_ptr<TmdbService> tmdb,
                             AppControllerServices services, QObject *parent)
    : QObject(parent)
    , m_prefs(std::move(prefs))
    , m_data(std::move(data))
    , m_loader(std::move(loader))
    , m_tmdb(std::move(tmdb))
    , m_services(services)
    , m_categoryId(library_view::kAllCategories.toString())
    , m_settingsListenable(std::make_unique<SettingsListenable>(m_data->settings()))
{
    connect(m_data.get(), &UserData::changes, this, &AppController::onUserDataChanged);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(m_services.searchDelay);
    connect(m_searchTimer, &QTimer::timeout, this, &AppController::applySearch);
    guide().setSupportsShortEpg([this](const QString &playlistId) {
        const std::optional<Playlist> playlist = m_data->playlistWithId(playlistId);
        return playlist && playlist->kind == PlaylistKind::xtream;
    });
}

AppController::~AppController()
{
    guide().setSupportsShortEpg({});
}

const Clock &AppController::clock() const
{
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
    if (content.isEmpty())
        return true;
    const qint64 ageSeconds = (clock().now().micros - content.updatedAt().micros) / 1'000'000;
    const qint64 limitSeconds = std::max<qint64>(settings().cacheMinutes, 5) * 60;
    return ageSeconds > limitSeconds;
}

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

QCoro::Task<> AppController::start()
{
    QPointer<AppController> self(this);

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
        if (!self)
            co_return;
    }

    const QList<Playlist> playlists = m_data->playlists();
    for (const Playlist &playlist : playlists) {
        auto read = m_data->loadCatalog(playlist.id);
        std::optional<PlaylistContent> stored = co_await std::move(read);
        if (!self)
            co_return;
        if (stored)
            storeContent(playlist.id, std::move(*stored));
    }

    const QList<Playlist> now = m_data->playlists();
    m_selectedPlaylistId = now.isEmpty() ? std::nullopt : std::optional<QString>(now.first().id);
    afterContentChange();
    Q_EMIT changed();

    if (m_selectedPlaylistId)
        refresh(*m_selectedPlaylistId, false);
}

void AppController::selectPlaylist(const QString &playlistId)
{
    if (m_selectedPlaylistId == playlistId)
        return;
    m_selectedPlaylistId = playlistId;
    guide().forget();
    m_categoryId = library_view::kAllCategories.toString();
    m_genre.reset();
    m_error.reset();
    afterContentChange();
    Q_EMIT changed();
    refresh(playlistId, false);
}

QCoro::Task<> AppController::addPlaylist(Playlist playlist, QString password)
{
    QPointer<AppController> self(this);
    const QString id = playlist.id;
    auto add = m_data->addPlaylist(std::move(playlist), std::move(password));
    co_await std::move(add);
    if (!self)
        co_return;
    m_selectedPlaylistId = id;
    m_categoryId = library_view::kAllCategories.toString();
    afterContentChange();
    Q_EMIT changed();
    auto reload = refresh(id, true);
    co_await std::move(reload);
}

QCoro::Task<> AppController::updatePlaylist(Playlist playlist, QString password)
{
    QPointer<AppController> self(this);
    const QString id = playlist.id;
    auto update = m_data->updatePlaylist(std::move(playlist), std::move(password));
    co_await std::move(update);
    if (!self)
        co_return;
    Q_EMIT changed();
    auto reload = refresh(id, true);
    co_await std::move(reload);
}

QCoro::Task<> AppController::removePlaylist(QString playlistId)
{
    QPointer<AppController> self(this);
    auto remove = m_data->removePlaylist(playlistId);
    co_await std::move(remove);
    if (!self)
        co_return;
    storeContent(playlistId, std::nullopt);
    if (m_selectedPlaylistId == playlistId) {
        const QList<Playlist> remaining = m_data->playlists();
        m_selectedPlaylistId =
            remaining.isEmpty() ? std::nullopt : std::optional<QString>(remaining.first().id);
        m_categoryId = library_view::kAllCategories.toString();
        afterContentChange();
    }
    Q_EMIT changed();
}

QCoro::Task<> AppController::refresh(QString playlistId, bool force)
{
    const std::optional<Playlist> playlist = m_data->playlistWithId(playlistId);
    if (!playlist)
        co_return;
    // A reload already runs for it: the request is dropped, not queued.
    if (m_loadingIds.contains(playlistId))
        co_return;
    if (!force) {
        const auto it = m_contents.constFind(playlistId);
        if (it != m_contents.constEnd() && !needsRefresh(*it))
            co_return;
    }

    m_loadingIds.insert(playlistId);
    m_error.reset();
    m_statusText = localized::tr(u"Actualizando") + QString::fromUtf16(u" «") + playlist->name +
                   QString::fromUtf16(u"»…");
    Q_EMIT changed();

    QPointer<AppController> self(this);
    std::exception_ptr failure;
    bool stored = false;
    try {
        auto passwordTask = m_data->password(*playlist);
        const QString password = co_await std::move(passwordTask);
        if (!self)
            co_return;
        auto load = m_loader.load(*playlist, password, settings().userAgentHeader());
        LoadedCatalog loaded = co_await std::move(load);
        if (!self)
            co_return;
        // Removed while it loaded: keeping the result would bring back its cache file.
        if (!m_data->playlistWithId(playlistId))
            throw PlaylistRemoved();
        // The parse warnings are not kept.
        const PlaylistContent content = std::move(loaded.content);
        loaded = {};
        storeContent(playlistId, content);
        stored = true;
        auto save = m_data->saveCatalog(playlistId, content);
        co_await std::move(save);
    } catch (const PlaylistRemoved &) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    const bool selected = m_selectedPlaylistId == playlistId;
    // The new catalogue is in `contents` even when its cache file could not be written, so the
    // lists are rebuilt from it: the folded names must stay aligned with the current items.
    if (stored && selected)
        afterContentChange();
    if (failure && selected)
        m_error = error_text::errorText(failure);
    m_loadingIds.remove(playlistId);
    m_statusText.reset();
    Q_EMIT changed();
}

QCoro::Task<> AppController::refreshSelected()
{
    if (!m_selectedPlaylistId)
        co_return;
    auto reload = refresh(*m_selectedPlaylistId, true);
    co_await std::move(reload);
}

void AppController::updateSettings(const AppSettings &settings)
{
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
    releaseOnWorker(std::exchange(m_contents, {}));
    afterContentChange();
    Q_EMIT changed();
    auto reload = refreshSelected();
    co_await std::move(reload);
}

void AppController::onUserDataChanged()
{
    m_settingsListenable->setValue(settings());
    // The form that can go into a request header: a line break would add headers of its own.
    const QString userAgent = settings().userAgentHeader();
    images().setUserAgent(userAgent);
    downloads().setUserAgent(userAgent);
    rebuildLibraries();
    recompute();
    Q_EMIT changed();
}

void AppController::afterContentChange()
{
    FoldedTitles folded;
    if (const PlaylistContent *content = currentContent()) {
        for (const MediaKind kind : enumValues<MediaKind>())
            folded.insert(wireString(kind), foldedNames(content->items(kind)));
    }
    releaseOnWorker(std::exchange(m_foldedTitles, std::move(folded)));
    rebuildLibraries();
    recompute();
}

void AppController::rebuildLibraries()
{
    const PlaylistContent *content = currentContent();
    if (!content) {
        m_libraries = {};
        rebuildBlocked();
        m_homeFeed = {};
        return;
    }
    const QString &playlistId = *m_selectedPlaylistId;
    m_libraries = library_view::resolveLibraries(*m_data, playlistId, *content);
    rebuildBlocked();

    QSet<QString> excluded;
    for (const QString &id : m_data->watchedIds(playlistId))
        excluded.insert(id);
    for (const MediaItem &item : m_libraries.continueWatching)
        excluded.insert(item.id());
    library_view::BlockTest isBlocked;
    if (parentalActive())
        isBlocked = [this](const MediaItem &item) { return isItemBlocked(item); };
    m_homeFeed = HomeFeed::build(*content, excluded, isBlocked, m_libraries.seenMovies,
                                 m_libraries.seenSeries, clock());
}
