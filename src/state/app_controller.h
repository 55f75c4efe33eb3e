#pragma once

#include "core/catalog/catalog_loader.h"
#include "core/catalog/home_feed.h"
#include "core/catalog/library_view.h"
#include "core/catalog/stream_identity.h"
#include "core/catalog/visible_items.h"
#include "core/models/app_settings.h"
#include "core/models/enums.h"
#include "core/models/epg_entry.h"
#include "core/models/media_item.h"
#include "core/models/playlist.h"
#include "core/models/playlist_content.h"
#include "core/xtream/xtream_client.h"
#include "state/global_search_result.h"
#include "state/playback_job.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class CachePrefs;
class Clock;
class DownloadManager;
struct DownloadRecord;
class EpgStore;
class ImageLoader;
class QTimer;
class SettingsListenable;
class TmdbService;
class UserData;

// The process-wide services the controller reaches. Left empty, the program's own ones (and the
// real clock) are used; tests hand in their own.
struct AppControllerServices
{
    ImageLoader *images = nullptr;
    EpgStore *guide = nullptr;
    DownloadManager *downloads = nullptr;
    const Clock *clock = nullptr;
    // How long typing has to pause before the search applies.
    std::chrono::milliseconds searchDelay{180};
};

// The centre of the program: it owns the user data store, the catalogue loader, the film
// database client and the cache preferences, keeps the catalogue of every loaded playlist, knows
// which playlist is selected and which are being reloaded, and holds the browsing and parental
// state. Screens observe it through changed() and change state only through its operations.
//
// Everything runs on the event loop's thread. A reload of one playlist runs at most once at a
// time; reloads of different playlists may overlap, and each stores its result under its own
// playlist whatever is selected when it arrives.
class AppController : public QObject
{
    Q_OBJECT

public:
    // The folded item names of a kind, by media kind wire string, index-aligned with the items.
    using FoldedTitles = QHash<QString, QStringList>;

    // Loads nothing: start() does.
    AppController(std::unique_ptr<CachePrefs> prefs, std::unique_ptr<UserData> data, CatalogLoader loader,
                  std::unique_ptr<TmdbService> tmdb, AppControllerServices services = {},
                  QObject *parent = nullptr);
    ~AppController() override;

    UserData &data() const { return *m_data; }
    const CatalogLoader &loader() const { return m_loader; }
    TmdbService &tmdb() const { return *m_tmdb; }
    CachePrefs &prefs() const { return *m_prefs; }

    AppSection section() const { return m_section; }
    const std::optional<QString> &selectedPlaylistId() const { return m_selectedPlaylistId; }
    const QHash<QString, PlaylistContent> &contents() const { return m_contents; }
    const QSet<QString> &loadingIds() const { return m_loadingIds; }
    const std::optional<QString> &error() const { return m_error; }
    // Made when asked, so it reads in the language of the moment, not of the reload's start.
    std::optional<QString> statusText() const;
    const QString &categoryId() const { return m_categoryId; }
    const QString &categoryFilter() const { return m_categoryFilter; }
    const QString &searchInput() const { return m_searchInput; }
    const QString &searchApplied() const { return m_searchApplied; }
    const std::optional<QString> &genre() const { return m_genre; }
    const VisibleResult &visible() const { return m_visible; }
    // The user's lists of the selected playlist, without the blocked items while parental control
    // is active.
    const ResolvedLibraries &libraries() const { return m_libraries; }
    const HomeFeed &homeFeed() const { return m_homeFeed; }
    const FoldedTitles &foldedTitles() const { return m_foldedTitles; }
    const QSet<QString> &blockedIds() const { return m_blockedIds; }

    // Opened for the rest of the run by the shell and the settings page after a correct PIN. A
    // change shows or hides the blocked items at once: the lists and home rows are rebuilt and
    // listeners are told.
    bool parentalUnlocked() const { return m_parentalUnlocked; }
    void setParentalUnlocked(bool unlocked);

    // The user data store's current settings, and the same as an observable value.
    const AppSettings &settings() const;
    SettingsListenable &settingsListenable() const { return *m_settingsListenable; }

    // The catalogue of the selected playlist, or none when nothing is selected or loaded for it.
    const PlaylistContent *currentContent() const;
    std::optional<Playlist> selectedPlaylist() const;
    bool isLoading() const;

    // Browsing. A section change clears the category, the genre, the category filter and the
    // search; the visible items follow the typed search once typing pauses.
    void setSection(AppSection section);
    void selectCategory(const QString &categoryId);
    void setCategoryFilter(const QString &text);
    void setGenre(const std::optional<QString> &genre);
    // The movies or series of a genre.
    void browseGenre(const QString &genre, MediaKind kind);
    void openCategory(AppSection section, const std::optional<QString> &categoryId);
    void setSearch(const QString &text);
    GlobalSearchResult globalSearch(const QString &query) const;

    // The media kind of the section; none outside the catalogue and library sections.
    std::optional<MediaKind> mediaKind() const;
    // The categories of the section's kind, without the blocked ones while parental control is active.
    QList<MediaCategory> currentCategories() const;
    // Those of currentCategories() whose name holds the category filter.
    QList<MediaCategory> filteredCategories() const;
    // Up to 14 favourite live channels, or else the first 14 of the catalogue; blocked ones are
    // left out while parental control is active.
    QList<MediaItem> featuredChannels() const;

    // Parental control is enabled, a PIN is stored (or may be: the secure store could not be read)
    // and the lock is not open.
    bool parentalActive() const;
    // The secure store did not answer when the PIN was last looked for, so no PIN can be checked
    // or set until it does; parental control meanwhile stays closed.
    bool parentalPinUnreadable() const;
    // Whether parental control hides the item (applied while parentalActive()). An item the
    // selected catalogue holds is judged by what it is; anything else (the stand-in of a history
    // line whose title left the list, or whose id another title holds now, or that came from
    // another device) only by an allowed title of the list whose own stream its address is:
    // without one it is hidden, and so is everything while no catalogue is loaded.
    bool isItemBlocked(const MediaItem &item) const;
    // Throws BlockedContentError for an item parental control hides right now: while the lock is
    // closed nothing of it is opened or played, whichever screen asks.
    void refuseBlocked(const MediaItem &item) const;
    // Whether parental control hides a download right now. It is judged by the catalogue of its
    // own playlist as it would be were that playlist selected: by its item when the item holding
    // its id there is the download's stream, else by an allowed title with the download's
    // address, and an episode by its series. A download whose playlist's catalogue is not loaded
    // (a removed playlist, one not read yet) cannot be cleared and stays hidden while the lock is
    // closed.
    bool isDownloadBlocked(const DownloadRecord &record) const;
    // How many items parental control hides, whether or not the lock is open.
    qsizetype blockedCount() const { return m_blockedIds.size(); }
    // Stores the PIN, switches parental control on and leaves the lock open for this run.
    QCoro::Task<> setParentalPin(QString pin);
    // Deletes the PIN; parental control goes off with it.
    QCoro::Task<> removeParentalPin();
    void lockParental();
    // Switches parental control off.
    void setParentalEnabled();

    // Cleans the caches when due, reads the stored catalogues, selects the first playlist and
    // starts its reload when its catalogue has gone stale.
    QCoro::Task<> start();
    // Begins reading the stored catalogues on a worker, which start() then finishes with: start-up
    // calls it as soon as the controller exists, so the reading runs while the window is made.
    void readStoredCatalogsAhead();
    // The window has drawn its first screen with the catalogue start() made current. From then
    // on, what only searches read (the folded names of the long lists of a catalogue read from
    // its file) is worked out on a worker; until it is there, a search folds the names itself.
    void firstScreenShown();
    void selectPlaylist(const QString &playlistId);
    // Store a playlist without loading it (refresh() with `force` loads it); a new one is also
    // selected. Both throw SecretStoreError, storing nothing, when the password cannot go to the
    // secure store.
    QCoro::Task<> storeNewPlaylist(Playlist playlist, QString password);
    QCoro::Task<> storeChangedPlaylist(Playlist playlist, QString password);
    QCoro::Task<> removePlaylist(QString playlistId);
    // Reloads the playlist's catalogue unless one is fresh (or `force`) or a reload already runs.
    // Never throws: a failure of the selected playlist is reported through error().
    QCoro::Task<> refresh(QString playlistId, bool force);
    QCoro::Task<> refreshSelected();
    // Sets the interface language and hands the settings to the user data store.
    void updateSettings(const AppSettings &settings);
    void clearError();
    void clearRecents();
    QCoro::Task<> clearTitleData();
    QCoro::Task<> clearCatalogCache();

    // The job of a live channel, radio station or movie of the selected playlist: its direct
    // address, or else its Xtream address (live ones with the other container as a fallback);
    // an offline copy is preferred and on-demand media resume where they were left, both only when
    // what was kept under the item's id is of the item's own stream. None when no address can be made. Throws
    // XtreamError badServerUrl for a server address that does not read, and RefusedAddressError for an
    // address that is neither a network stream nor a file of a local-file list or an offline copy, and
    // BlockedContentError for an item parental control hides.
    QCoro::Task<std::optional<PlaybackJob>> jobFor(MediaItem item);
    // The job of an episode of a series of the selected Xtream account; none for other playlists.
    // Throws BlockedContentError while parental control hides the series.
    QCoro::Task<std::optional<PlaybackJob>> jobForEpisode(Episode episode, MediaItem series);
    // The job that plays a finished download's file offline from where it was left; none when the
    // file is gone. Throws BlockedContentError for a download parental control hides.
    std::optional<PlaybackJob> jobForDownload(const DownloadRecord &record) const;
    // The history line of a download's item when it is of the download's stream, not of a title
    // that held the id before.
    std::optional<RecentEntry> downloadHistory(const DownloadRecord &record) const;
    // Requests for up to `count` episodes that follow the given one, across seasons, leaving out
    // those with an offline copy; empty unless the playlist is the selected one and has the series,
    // and while parental control hides the series.
    QCoro::Task<QList<PlaybackRequest>> nextEpisodes(QString playlistId, QString seriesItemId, qint64 season,
                                                     qint64 episode, int count);

    // Title details from the selected playlist's Xtream account. Without one, the series has no
    // details and no seasons; otherwise the account's errors reach the caller.
    QCoro::Task<XtreamSeriesInfo> loadSeriesInfo(MediaItem series);
    // The movie with the account's details; none without an account or on any failure.
    QCoro::Task<std::optional<MediaItem>> loadMovieDetails(MediaItem movie);
    // The short guide of a stream of any stored Xtream account (the guide store's fetcher); empty
    // for other playlists. The account's errors reach the caller.
    QCoro::Task<QList<EpgEntry>> loadEpg(QString playlistId, QString streamId, int limit);

    // start() has shown the stored catalogues (a reload may still run).
    bool isStarted() const { return m_started; }

Q_SIGNALS:
    void changed();
    void started();

private:
    const Clock &clock() const;
    // A client of the selected playlist when it is an Xtream account.
    QCoro::Task<std::optional<XtreamClient>> api();
    // A client of the playlist when it is an Xtream account.
    QCoro::Task<std::optional<XtreamClient>> apiFor(Playlist playlist);
    // The job of an episode of the account's series.
    PlaybackJob episodeJob(const Episode &episode, const MediaItem &series, const Playlist &playlist,
                           const XtreamClient &client) const;
    // The file address of a finished download of the item, or none; only a download whose kept
    // address `isOwn` takes is the item's.
    std::optional<Uri> offline(const QString &playlistId, const QString &itemId,
                               const std::function<bool(const Uri &)> &isOwn) const;
    PlaybackSource sourceFor(const Uri &address, bool isLive, const std::optional<double> &resume,
                             const std::optional<Uri> &fallback, bool localFileAllowed,
                             const QString &password) const;
    // Throws RefusedAddressError for an address the player must not open.
    static void checkPlayable(const Uri &address, bool localFilesAllowed);
    ImageLoader &images() const;
    EpgStore &guide() const;
    DownloadManager &downloads() const;
    bool needsRefresh(const PlaylistContent &content) const;
    // Replaces or drops a playlist's catalogue; the old one is freed on a worker.
    void storeContent(const QString &playlistId, std::optional<PlaylistContent> content);
    // The stored catalogue of each playlist, by id (none for a playlist without one), read and
    // prepared on workers.
    using StoredCatalogs = QHash<QString, std::optional<PlaylistContent>>;
    QCoro::Task<StoredCatalogs> readStoredCatalogs(QList<Playlist> playlists);
    void onUserDataChanged();
    // After the selected playlist or its catalogue changed; none of these notify.
    void afterContentChange();
    void rebuildLibraries();
    void rebuildBlocked();
    // While parental control is set up, the selected catalogue's index by address (what clears
    // the records of titles whose ids moved) is built on a worker once per catalogue; the lists
    // follow when it is done.
    void indexAddressesWhenNeeded();
    QCoro::Task<> indexAddresses(QString playlistId, PlaylistContent content);
    // The folded names of the selected catalogue's lists that have them already.
    FoldedTitles foldedTitlesReady() const;
    // Once the first screen is drawn, the folded names the selected catalogue lacks are made on a
    // worker, one catalogue at a time; m_foldedTitles takes them when they are done.
    void indexForSearchWhenNeeded();
    QCoro::Task<> indexForSearch(PlaylistContent content);
    void recompute();
    void applySearch();
    bool isCategoryBlocked(const MediaCategory &category) const;
    // isItemBlocked() for an item known to be the selected catalogue's own (its sections, its
    // search, its home rows): whether its id is among the blocked.
    bool isCatalogItemBlocked(const MediaItem &item) const { return m_blockedIds.contains(item.id()); }
    // How the playlist's addresses are kept: passwords masked.
    stream_identity::Masker maskerOf(const QString &playlistId) const;
    // Parental control is enabled and a PIN is, or may be, stored: what it hides is worked out.
    bool parentalConfigured() const;

    std::unique_ptr<CachePrefs> m_prefs;
    std::unique_ptr<UserData> m_data;
    CatalogLoader m_loader;
    std::unique_ptr<TmdbService> m_tmdb;
    AppControllerServices m_services;

    AppSection m_section = AppSection::home;
    std::optional<QString> m_selectedPlaylistId;
    QHash<QString, PlaylistContent> m_contents;
    QSet<QString> m_loadingIds;
    std::optional<QString> m_error;
    // The name of the playlist whose reload runs, for statusText().
    std::optional<QString> m_statusName;
    QString m_categoryId;
    QString m_categoryFilter;
    QString m_searchInput;
    QString m_searchApplied;
    std::optional<QString> m_genre;
    VisibleResult m_visible;
    ResolvedLibraries m_libraries;
    HomeFeed m_homeFeed;
    FoldedTitles m_foldedTitles;
    bool m_parentalUnlocked = false;
    QSet<QString> m_blockedIds;
    std::unique_ptr<SettingsListenable> m_settingsListenable;
    QTimer *m_searchTimer = nullptr;
    std::optional<QCoro::Task<StoredCatalogs>> m_storedRead;
    bool m_indexingAddresses = false;
    bool m_firstScreenShown = false;
    bool m_indexingForSearch = false;
    bool m_started = false;
};
