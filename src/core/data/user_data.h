#pragma once

#include "core/data/directory_json_files.h"
#include "core/data/secret_store.h"
#include "core/models/app_settings.h"
#include "core/models/episode.h"
#include "core/models/media_item.h"
#include "core/models/playback_request.h"
#include "core/models/playlist.h"
#include "core/models/playlist_content.h"
#include "core/models/recent_entry.h"
#include "core/util/clock.h"
#include "core/util/json_fwd.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The one owner of everything the user creates: playlists, settings, favourites, watch later,
// watched marks, the playback history, the parental PIN and the playlists' passwords. Each piece
// is saved to its own file as it changes, through one chain of writes that runs them one at a
// time in the order of the changes; secrets go to the secure store only. Every address written
// to disk has its password masked (address_credentials).
class UserData : public QObject
{
    Q_OBJECT

public:
    struct EpisodeTitle
    {
        QString name;
        qint64 season = 0;
        qint64 episode = 0;
    };
    struct SeasonEpisode
    {
        qint64 season = 0;
        qint64 episode = 0;
        friend bool operator==(const SeasonEpisode &, const SeasonEpisode &) = default;
    };
    // What the synchronisation knows of an item: a JSON object with "title", "kind", "logo", "ext".
    using Describer = std::function<std::optional<json::Object>(const QString &itemId)>;
    // The stream address of a history line, or none when it cannot be built.
    using UrlFor =
        std::function<std::optional<Uri>(const QString &itemId, const std::optional<QString> &ext)>;

    static constexpr int kHistoryLimit = 200;

    UserData(std::shared_ptr<JsonFileStore> files, std::shared_ptr<SecureSecretStore> secrets,
             const Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~UserData() override;

    // Constructs the store and waits for its files.
    static QCoro::Task<std::unique_ptr<UserData>> open(std::shared_ptr<JsonFileStore> files,
                                                       std::shared_ptr<SecureSecretStore> secrets,
                                                       const Clock &clock = Clock::system());
    QCoro::Task<> load();

    static QString keyOf(const QString &playlistId, const QString &itemId);
    // "<name> · T<season>E<episode>"
    static std::optional<EpisodeTitle> parseEpisodeTitle(const QString &title);

    // Playlists and passwords.
    QList<Playlist> playlists() const { return m_playlists; }
    std::optional<Playlist> playlistWithId(const QString &id) const;
    // The secret is stored first: when the secure store fails, the error reaches the caller and
    // nothing changes. A list address's password moves to the secure store; the address is kept
    // masked.
    QCoro::Task<> addPlaylist(Playlist playlist, QString password);
    QCoro::Task<> updatePlaylist(Playlist playlist, QString password);
    // Empty when none is stored, and also while the secure store cannot be read; only an answer of
    // the store is kept for the rest of the run, so a store that comes back is asked again.
    QCoro::Task<QString> password(Playlist playlist);
    // The same, but none while the secure store cannot be read: for what must not go on with a
    // password that may be wrong.
    QCoro::Task<std::optional<QString>> storedPassword(Playlist playlist);
    QCoro::Task<> removePlaylist(QString id);
    // An address of the playlist with its masked password filled in again, ready to be opened.
    // With the item's id, an item of a list is found again in the playlist's catalogue cache when
    // its address is the masked one: the secrets of a list's own addresses are not the password.
    QCoro::Task<Uri> completeAddress(QString playlistId, Uri address, QString itemId = {});
    // The address as it may be kept or shown: every password the shared helper finds masked, and
    // the playlist's own password wherever it stands, once it has been read (password()).
    Uri maskedAddress(const QString &playlistId, const Uri &address) const;

    // The playlist selected last, kept in "selected-playlist.json" so a restart shows it again.
    // The controller decides what it means: it may name a playlist removed since.
    const std::optional<QString> &lastSelectedPlaylistId() const { return m_lastSelected; }
    void setLastSelectedPlaylistId(const std::optional<QString> &id);

    // Settings and PIN.
    const AppSettings &settings() const { return m_settings; }
    void updateSettings(AppSettings settings);
    // A PIN is known to be stored.
    bool hasParentalPin() const { return m_pinState == PinState::stored; }
    // The secure store did not answer the last time the PIN was looked for: one may be stored.
    // Parental control then counts the PIN as present.
    bool parentalPinUnreadable() const { return m_pinState == PinState::unreadable; }
    // Throws SecretStoreError, storing nothing, when the current PIN cannot be read: a PIN that
    // may exist is never replaced unseen.
    QCoro::Task<> setParentalPin(QString pin);
    // Reads the stored PIN afresh at every call; false when none is stored or it cannot be read
    // (parentalPinUnreadable() then tells which).
    QCoro::Task<bool> checkParentalPin(QString pin);
    QCoro::Task<> removeParentalPin();

    // Marks.
    bool isFavorite(const QString &playlistId, const QString &itemId) const;
    void toggleFavorite(const QString &playlistId, const QString &itemId);
    QList<QString> favoriteIds(const QString &playlistId) const; // insertion order
    bool isInWatchLater(const QString &playlistId, const QString &itemId) const;
    void toggleWatchLater(const QString &playlistId, const QString &itemId);
    QList<QString> watchLaterIds(const QString &playlistId) const; // list order
    bool isWatched(const QString &playlistId, const QString &itemId) const;
    void setWatched(bool watched, const QString &playlistId, const QString &itemId);
    QList<QString> watchedIds(const QString &playlistId) const; // insertion order
    int watchedCount(const QString &playlistId, const QList<Episode> &episodes) const;

    // History.
    QList<RecentEntry> recents() const { return m_recents; }
    std::optional<RecentEntry> recentEntry(const QString &playlistId, const QString &itemId) const;
    void recordProgress(const PlaybackRequest &request, double position, double duration);
    void markFinished(const PlaybackRequest &request);
    void forgetFromHistory(const QString &playlistId, const MediaItem &item);
    void clearRecents(const QString &playlistId);
    std::optional<SeasonEpisode> pendingEpisode(const QString &playlistId, const MediaItem &seriesItem) const;

    // Catalogue caches. Encoding and decoding run on a worker.
    QCoro::Task<> saveCatalog(QString playlistId, PlaylistContent content);
    QCoro::Task<std::optional<PlaylistContent>> loadCatalog(QString playlistId);
    QCoro::Task<> clearCatalogs();

    // Synchronisation of one playlist's marks and history.
    json::Object syncPhoto(const QString &playlistId, const Describer &describer) const;
    // Merges the service's answer here and now: mergeSync() and applySyncMerge() in one.
    void applySync(const QString &playlistId, const json::Object &entries, const UrlFor &urlFor);

    // The merge of an answer can run away from the store, since an answer may hold a hundred
    // thousand history lines: syncState() takes what it starts from, mergeSync() works on any
    // thread, and applySyncMerge() puts its result in place.
    struct SyncState
    {
        QString playlistId;
        QList<QString> favorites; // every playlist's keys, in the store's order
        QList<QString> watchLater;
        QList<QString> watched;
        QList<RecentEntry> recents;
        QString password; // the playlist's, once read: history addresses are kept masked
    };
    struct SyncMerge
    {
        // The answer holds more marks of one kind than a user makes: nothing is taken from it.
        bool refused = false;
        // Set for what changed.
        std::optional<QList<QString>> favorites;
        std::optional<QList<QString>> watchLater;
        std::optional<QList<QString>> watched;
        std::optional<QList<RecentEntry>> recents;
    };
    // Live marks of one kind an answer may hold.
    static constexpr qsizetype kMaxSyncMarks = 50'000;

    SyncState syncState(const QString &playlistId) const;
    // Linear in the answer: only the newest history lines that can stay in the history (at most
    // kHistoryLimit after the merge) are built. `urlFor` is called on the merging thread.
    static SyncMerge mergeSync(const SyncState &state, const json::Object &entries, const UrlFor &urlFor);
    // Replaces what the merge changed, saves it and signals once; a refused merge changes nothing
    // and gives false.
    bool applySyncMerge(SyncMerge merge);

    // Called right after a write of favourites, watch later, watched marks or history is queued.
    std::function<void()> onSyncableChange;
    // How many such writes were queued so far: a synchronisation tells by it whether the marks or
    // the history changed while its request was out.
    quint64 syncableChangeCount() const { return m_syncableChanges; }

    // Completes when every write queued so far has been tried.
    QCoro::Task<> flush();

Q_SIGNALS:
    void changes();

private:
    // An ordered set of keys: insertion order with hashed lookup.
    struct KeySet
    {
        QList<QString> order;
        QSet<QString> index;
        bool contains(const QString &k) const { return index.contains(k); }
        void add(const QString &k);
        bool remove(const QString &k);
        void clear();
    };

    enum class PinState { none, stored, unreadable };

    static PinState pinStateOf(const SecretLookup &lookup);
    // Follows what a look at the PIN found; signals when that changes what is known.
    void notePinLookup(const SecretLookup &lookup);
    void queueWrite(QString name, std::function<void(json::Writer &)> encode);
    void saveFavorites();
    void saveWatchLater();
    void saveWatched();
    void saveRecents();
    void savePlaylists();
    void saveSettings();
    void syncableChanged();
    bool removeFromHistory(const PlaybackRequest &request);
    QCoro::Task<> storePassword(const Playlist &playlist, const QString &password);
    // The playlist as it is stored, and the password it gives (typed, or taken from its address).
    static std::pair<Playlist, QString> separateSecret(Playlist playlist, QString password);

    std::shared_ptr<JsonFileStore> m_files;
    std::shared_ptr<SecureSecretStore> m_secrets;
    const Clock &m_clock;

    QList<Playlist> m_playlists;
    AppSettings m_settings;
    std::optional<QString> m_lastSelected;
    KeySet m_favorites;
    QList<QString> m_watchLater;
    KeySet m_watched;
    QList<RecentEntry> m_recents;
    PinState m_pinState = PinState::none;
    QHash<QString, QString> m_passwordCache;
    quint64 m_syncableChanges = 0;
    QFuture<void> m_chainTail;
};
