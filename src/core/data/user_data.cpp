/*
 * Keeps the user's playlists, settings, marks, playback history and parental-PIN state in memory,
 * filled once by open from JSON files and the secure store. Each change edits memory first, then
 * queues a rewrite of the whole affected file on a chain where every write waits for the one
 * before, so files reach disk in the order of the changes; flush waits for the chain. Passwords
 * live only in the secure store and m_passwordCache, and stored addresses are masked with them.
 * Synchronisation photographs one playlist's marks and history with syncPhoto, then merges a
 * service's answer through mergeSync, a pure step over a SyncState copy, and applySyncMerge.
 */
#include "core/data/user_data.h"

#include "core/data/playback_progress.h"
#include "core/models/json_write.h"
#include "core/util/address_credentials.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/json_writer.h"
#include "core/util/text.h"

#include <QCoroFuture>
#include <QPromise>

#include <algorithm>
#include <cmath>

using namespace json_helpers;

namespace {

const QString kPlaylistsFile = QStringLiteral("playlists.json");
const QString kSettingsFile = QStringLiteral("settings.json");
const QString kFavoritesFile = QStringLiteral("favorites.json");
const QString kWatchLaterFile = QStringLiteral("watch-later.json");
const QString kWatchedFile = QStringLiteral("watched.json");
const QString kRecentsFile = QStringLiteral("recents.json");
const QString kSelectionFile = QStringLiteral("selected-playlist.json");
// Items whose id starts with this are episodes: watchedCount builds their keys with it, and
// setWatched leaves their watch-later marks alone.
const QString kEpisodePrefix = QStringLiteral("episode-");

// Instants the history can hold: about 273,790 years either side of 1970.
constexpr qint64 kMaxInstantMillis = 8640000000000000LL;

// Rounds toward negative infinity, where plain integer division would round toward zero: 1,500 µs
// gives 1 ms, but -1,500 µs gives -((1,500 + 999) / 1,000) = -2 ms, so every instant maps to the
// millisecond that starts at or before it.
qint64 floorMillis(Instant t)
{
    return t.micros >= 0 ? t.micros / 1000 : -((-t.micros + 999) / 1000);
}

// An absent file or a value that is not an array gives an empty list; elements that are not
// strings are skipped, not reported.
QList<QString> textElements(const std::optional<json::Value> &value)
{
    QList<QString> out;
    if (!value || !value->is_array())
        return out;
    for (const auto &e : value->get_array()) {
        if (e.is_string())
            out.append(json::toQString(std::string_view(e.get_string().data(), e.get_string().size())));
    }
    return out;
}

// Runs one write of the chain: waits for the write before it, tries its own and lets the next
// one go, whatever happened. Holds no pointer to the store, which may be gone by then.
QCoro::Task<> writeInChain(std::shared_ptr<JsonFileStore> files, QString name,
                           std::function<void(json::Writer &)> encode, QFuture<void> previous,
                           std::shared_ptr<QPromise<void>> done)
{
    // A previous write that is invalid or already done is not awaited, so the first write of the
    // chain starts at once.
    if (previous.isValid() && !previous.isFinished())
        co_await previous;
    try {
        co_await files->writeWith(name, encode);
    } catch (const std::exception &) {
        // Memory keeps the new state; a later write of this file brings it to disk.
    }
    // Finishing the promise in every case, failure included, is what lets the next write go;
    // skipping it would stall every later write and any flush.
    done->finish();
}

// ".mkv" of ".../1.mkv"; none when the last "." is not in the last path segment or ends it.
std::optional<QString> extensionOf(const Uri &address)
{
    // Example: "/a.b/file" has its last dot at 2, before the last slash at 4, and "/x/1." ends
    // with its dot, so both give none; "/x/1.mkv" gives the text after the dot.
    const QStringView path = address.path();
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/') || dot + 1 >= path.size())
        return std::nullopt;
    return path.sliced(dot + 1).toString();
}

// Tells a present entry from a deleted one: an object with no "d", a null "d", or a "d" that reads
// as the number 0 is present; any other "d", one that is not a number included, marks it deleted,
// and a value that is not an object is never present.
bool isLive(const json::Value &entry)
{
    if (!entry.is_object())
        return false;
    const json::Value *d = entry.get_object().if_contains("d");
    if (!d || d->is_null())
        return true;
    const auto n = looseDouble(d);
    return n && *n == 0;
}

std::string utf8(const QString &s)
{
    return s.toStdString();
}

// The direct address of the first item with that id, kinds in catalogue order.
std::optional<Uri> itemAddress(const PlaylistContent &content, const QString &itemId)
{
    for (const MediaKind kind : enumValues<MediaKind>()) {
        const QList<MediaItem> items = content.items(kind);
        for (const MediaItem &item : items) {
            if (item.id() == itemId)
                return item.directURL();
        }
    }
    return std::nullopt;
}

} // namespace

// order keeps the sequence for the files, index the hashed membership test; a key already present
// is ignored, so order never holds duplicates.
void UserData::KeySet::add(const QString &k)
{
    if (index.contains(k))
        return;
    index.insert(k);
    order.append(k);
}

// Returns false, changing nothing, when the key is absent; otherwise it also drops the key from
// order, a linear search.
bool UserData::KeySet::remove(const QString &k)
{
    if (!index.remove(k))
        return false;
    order.removeOne(k);
    return true;
}

void UserData::KeySet::clear()
{
    order.clear();
    index.clear();
}

UserData::UserData(std::shared_ptr<JsonFileStore> files, std::shared_ptr<SecureSecretStore> secrets,
                   const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_files(std::move(files))
    , m_secrets(std::move(secrets))
    , m_clock(clock)
{}

UserData::~UserData() = default;

// The store is loaded before it is handed out, so no caller sees its empty defaults.
QCoro::Task<std::unique_ptr<UserData>> UserData::open(std::shared_ptr<JsonFileStore> files,
                                                      std::shared_ptr<SecureSecretStore> secrets,
                                                      const Clock &clock)
{
    auto store = std::make_unique<UserData>(std::move(files), std::move(secrets), clock);
    co_await store->load();
    co_return store;
}

// When a read gives no value, its part falls back to its default: no playlists, default settings,
// no selection, empty marks and history.
QCoro::Task<> UserData::load()
{
    const auto playlists = co_await m_files->read(kPlaylistsFile);
    m_playlists = playlists
                      ? readObjects(&*playlists,
                                    [this](const json::Object &o) { return Playlist::fromJson(o, m_clock); })
                      : QList<Playlist>();

    const auto settings = co_await m_files->read(kSettingsFile);
    m_settings =
        settings && settings->is_object() ? AppSettings::fromJson(settings->get_object()) : AppSettings();

    const auto selection = co_await m_files->read(kSelectionFile);
    // The selection file holds an object whose "playlistID" is read loosely; any other shape gives
    // no selection.
    m_lastSelected = selection && selection->is_object()
                         ? json_helpers::looseString(selection->get_object().if_contains("playlistID"))
                         : std::nullopt;

    // Favourites and watched marks go through KeySet, which drops repeated keys; watch later keeps
    // the first place of a repeated key through its own contains check.
    m_favorites.clear();
    for (const QString &k : textElements(co_await m_files->read(kFavoritesFile)))
        m_favorites.add(k);
    m_watchLater.clear();
    for (const QString &k : textElements(co_await m_files->read(kWatchLaterFile))) {
        if (!m_watchLater.contains(k))
            m_watchLater.append(k);
    }
    m_watched.clear();
    for (const QString &k : textElements(co_await m_files->read(kWatchedFile)))
        m_watched.add(k);

    // Read (on a worker when the file is large) only as far as the history holds: a file of an
    // earlier version may hold a hundred thousand lines. It is then written again at once, with
    // what the store keeps.
    struct History
    {
        QList<RecentEntry> lines;
        bool longer = false;
    };
    auto history = std::make_shared<History>();
    // Elements that are not objects are skipped without counting. At kHistoryLimit kept lines the
    // next object sets longer and stops the walk, so a file of exactly kHistoryLimit lines is not
    // rewritten, while one more line triggers the rewrite below. The lambda holds the History
    // through a shared pointer, so it stays alive wherever the consumer runs.
    std::function<void(const json::Value &)> consume = [history](const json::Value &v) {
        if (!v.is_array())
            return;
        for (const json::Value &e : v.get_array()) {
            if (!e.is_object())
                continue;
            if (history->lines.size() == kHistoryLimit) {
                history->longer = true;
                return;
            }
            history->lines.append(RecentEntry::fromJson(e.get_object()));
        }
    };
    auto reading = m_files->readWith(kRecentsFile, std::move(consume));
    co_await std::move(reading);
    m_recents = std::move(history->lines);
    // Goes through queueWrite, not saveRecents, so trimming an old file does not count as a
    // syncable change; the lambda captures a copy of the trimmed list, which later edits cannot
    // alter.
    if (history->longer)
        queueWrite(kRecentsFile, [recents = m_recents](json::Writer &w) { json_write::write(w, recents); });

    // get never throws, so a locked store only leaves the state unreadable rather than failing the
    // load.
    const SecretLookup pin = co_await m_secrets->get(QLatin1StringView(SecureSecretStore::kParentalPinKey));
    m_pinState = pinStateOf(pin);
    Q_EMIT changes();
}

// Example: playlist "p1" and item "42" give "p1|42"; removePlaylist, idsWithPrefix and mergeSync
// all rely on the "p1|" prefix this creates.
QString UserData::keyOf(const QString &playlistId, const QString &itemId)
{
    return playlistId + u'|' + itemId;
}

// Example: "Show · T2E10" gives name "Show", season 2, episode 10. With "A · T1 · T3E4" the last
// separator is taken, so the name is "A · T1". An empty episode ("T2E"), an empty season ("TE3"),
// a tail that is not all digits after the first E ("T1E2E3"), a name blank after trimming, and any
// number parseIntegerText rejects all give none.
std::optional<UserData::EpisodeTitle> UserData::parseEpisodeTitle(const QString &title)
{
    // "^(.*) · T(\d+)E(\d+)$": only the last separator can be followed by digits alone.
    static const QString separator = QStringLiteral(" \u00B7 T");
    const qsizetype at = title.lastIndexOf(separator);
    if (at < 0)
        return std::nullopt;
    const QStringView name = QStringView(title).first(at);
    // "." does not cross line terminators.
    for (QChar c : name) {
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            return std::nullopt;
    }
    const QStringView rest = QStringView(title).sliced(at + separator.size());
    const qsizetype e = rest.indexOf(u'E');
    if (e <= 0 || e + 1 >= rest.size())
        return std::nullopt;
    const auto digitsOnly = [](QStringView s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const QStringView season = rest.first(e);
    const QStringView episode = rest.sliced(e + 1);
    if (!digitsOnly(season) || !digitsOnly(episode))
        return std::nullopt;
    const auto s = parseIntegerText(season);
    const auto n = parseIntegerText(episode);
    const QString trimmedName = text::trimmed(name);
    if (!s || !n || trimmedName.isEmpty())
        return std::nullopt;
    return EpisodeTitle{trimmedName, *s, *n};
}

// ---- playlists and passwords -------------------------------------------------------------

std::optional<Playlist> UserData::playlistWithId(const QString &id) const
{
    // Returns a copy of the first playlist with that id.
    for (const Playlist &p : m_playlists) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

// The address is only looked at when the trimmed source text parses. A password carried in the
// address is used only when none was given; only what maskKnown can rebuild from that password is
// masked, and the source text is replaced only when masking changed the address, so an address
// with nothing to mask keeps its own spelling.
std::pair<Playlist, QString> UserData::separateSecret(Playlist playlist, QString password)
{
    if (const auto address = Uri::parse(text::trimmedView(playlist.sourceURLString))) {
        if (const auto carried = address_credentials::passwordIn(*address); carried && password.isEmpty())
            password = *carried;
        // Only what the stored password gives back is masked: the list must load again. A second,
        // different secret in the address cannot be restored from the one password and stays.
        if (const Uri masked = address_credentials::maskKnown(*address, password); masked != *address)
            playlist.sourceURLString = masked.toString();
    }
    return {std::move(playlist), std::move(password)};
}

// An empty password stores nothing and leaves any earlier secret and cache entry untouched, so
// updating a playlist without a password keeps the old one. The cache is filled only after set
// returned, so it never holds a password the store refused.
QCoro::Task<> UserData::storePassword(const Playlist &playlist, const QString &password)
{
    if (password.isEmpty())
        co_return;
    co_await m_secrets->set(playlist.id, password); // a failure ends the caller's operation here
    m_passwordCache.insert(playlist.id, password);
}

QCoro::Task<> UserData::addPlaylist(Playlist playlist, QString password)
{
    auto [stored, secret] = separateSecret(std::move(playlist), std::move(password));
    // The secret first: a failing store must not leave a playlist in memory that a later write
    // would save without its password.
    co_await storePassword(stored, secret);
    m_playlists.append(stored);
    savePlaylists();
    Q_EMIT changes();
}

QCoro::Task<> UserData::updatePlaylist(Playlist playlist, QString password)
{
    // An unknown id ends the call before any secret is written.
    if (!playlistWithId(playlist.id))
        co_return;
    auto [stored, secret] = separateSecret(std::move(playlist), std::move(password));
    co_await storePassword(stored, secret);
    // Look again: the list may have changed while the secret was stored.
    qsizetype index = -1;
    // When several playlists share the id, the last one is replaced.
    for (qsizetype i = 0; i < m_playlists.size(); ++i) {
        if (m_playlists.at(i).id == stored.id)
            index = i;
    }
    if (index < 0)
        co_return;
    QList<Playlist> updated = m_playlists;
    updated[index] = stored;
    m_playlists = std::move(updated);
    savePlaylists();
    Q_EMIT changes();
}

// An unreadable store and a missing password both come out as an empty string.
QCoro::Task<QString> UserData::password(Playlist playlist)
{
    co_return (co_await storedPassword(std::move(playlist))).value_or(QString());
}

// A cache hit never reaches the store. An absent password is cached as the empty string
// SecretLookup carries, so it is not asked for again, and is returned as that empty string rather
// than none; only an unavailable store gives none.
QCoro::Task<std::optional<QString>> UserData::storedPassword(Playlist playlist)
{
    if (const auto it = m_passwordCache.constFind(playlist.id); it != m_passwordCache.constEnd())
        co_return *it;
    const SecretLookup stored = co_await m_secrets->get(playlist.id);
    // A store that did not answer is asked again next time: caching its silence would cost the
    // account its login for the rest of the run.
    if (stored.isUnavailable())
        co_return std::nullopt;
    m_passwordCache.insert(playlist.id, stored.value);
    co_return stored.value;
}

QCoro::Task<Uri> UserData::completeAddress(QString playlistId, Uri address, QString itemId)
{
    // An address with no mask, or one of an unknown playlist, comes back unchanged.
    if (!address_credentials::isMasked(address))
        co_return address;
    const auto playlist = playlistWithId(playlistId);
    if (!playlist)
        co_return address;
    const QString secret = co_await password(*playlist);
    // A list's item may carry secrets of its own (a token, a signature) that no stored password
    // gives back: the list's own address for the item, when it is the one that was masked.
    if (!itemId.isEmpty() && playlist->kind != PlaylistKind::xtream) {
        auto loading = loadCatalog(playlistId);
        const std::optional<PlaylistContent> content = co_await std::move(loading);
        if (const std::optional<Uri> listed = content ? itemAddress(*content, itemId) : std::nullopt) {
            const Uri full = secret.isEmpty() ? *listed : address_credentials::complete(*listed, secret);
            // The listed address is used only when, once completed, it has no mask left and masks
            // back to exactly the address asked for; otherwise the given address is completed
            // below.
            if (!address_credentials::isMasked(full) && maskedAddress(playlistId, full) == address)
                co_return full;
        }
    }
    // Without a password the mask stays: an address with an empty segment would only fail later.
    co_return secret.isEmpty() ? address : address_credentials::complete(address, secret);
}

// Only the cached password is used: a playlist whose password was never read gets the empty string
// from value().
Uri UserData::maskedAddress(const QString &playlistId, const Uri &address) const
{
    return address_credentials::mask(address, m_passwordCache.value(playlistId));
}

// The playlist's local file goes first; the in-memory lists, then the secret and the catalogue
// cache, are dropped after, and every affected file is rewritten once at the end.
QCoro::Task<> UserData::removePlaylist(QString id)
{
    const auto found = playlistWithId(id);
    if (!found)
        co_return;
    if (found->localFileName)
        co_await m_files->remove(*found->localFileName);

    QList<Playlist> remaining;
    for (const Playlist &p : m_playlists) {
        if (p.id != id)
            remaining.append(p);
    }
    m_playlists = std::move(remaining);
    m_recents.removeIf([&](const RecentEntry &e) { return e.playlistID == id; });
    const QString prefix = id + u'|';
    const auto hasPrefix = [&](const QString &k) { return k.startsWith(prefix); };
    for (KeySet *set : {&m_favorites, &m_watched}) {
        // Iterates over a copy, because remove edits order while the loop runs.
        const QList<QString> keys = set->order;
        for (const QString &k : keys) {
            if (hasPrefix(k))
                set->remove(k);
        }
    }
    m_watchLater.removeIf(hasPrefix);

    // SecureSecretStore::remove ignores failures, so a locked store cannot stop the removal; the
    // cache entry goes in any case.
    co_await m_secrets->remove(id);
    m_passwordCache.remove(id);
    co_await m_files->remove(DataFiles::catalog(id));

    savePlaylists();
    saveRecents();
    saveFavorites();
    saveWatchLater();
    saveWatched();
    Q_EMIT changes();
}

// ---- settings and PIN --------------------------------------------------------------------

void UserData::setLastSelectedPlaylistId(const std::optional<QString> &id)
{
    // An unchanged selection writes nothing. The file holds an object with "playlistID" set to the
    // id or to null; no changes() signal is sent.
    if (id == m_lastSelected)
        return;
    m_lastSelected = id;
    queueWrite(kSelectionFile, [id](json::Writer &w) {
        w.beginObject();
        w.key("playlistID");
        if (id)
            w.value(*id);
        else
            w.null();
        w.endObject();
    });
}

void UserData::updateSettings(AppSettings settings)
{
    m_settings = std::move(settings);
    saveSettings();
    Q_EMIT changes();
}

// found maps to stored, unavailable to unreadable, absent to none.
UserData::PinState UserData::pinStateOf(const SecretLookup &lookup)
{
    if (lookup.isFound())
        return PinState::stored;
    return lookup.isUnavailable() ? PinState::unreadable : PinState::none;
}

// Emits only when the state actually moves, so repeated checks with the same outcome stay silent.
void UserData::notePinLookup(const SecretLookup &lookup)
{
    const PinState state = pinStateOf(lookup);
    if (state == m_pinState)
        return;
    m_pinState = state;
    Q_EMIT changes();
}

// Reads the current PIN first: when that read is unavailable, the state becomes unreadable and
// SecretStoreError is thrown before set is called, so no PIN is written over a value that could
// not be seen. A failing set throws too and leaves m_pinState as it was.
QCoro::Task<> UserData::setParentalPin(QString pin)
{
    const QLatin1StringView key(SecureSecretStore::kParentalPinKey);
    const SecretLookup current = co_await m_secrets->get(key);
    if (current.isUnavailable()) {
        notePinLookup(current);
        throw SecretStoreError("the stored PIN cannot be read");
    }
    co_await m_secrets->set(key, pin);
    m_pinState = PinState::stored;
    Q_EMIT changes();
}

// Absent and unreadable both give false; either way the lookup refreshes the PIN state.
QCoro::Task<bool> UserData::checkParentalPin(QString pin)
{
    const SecretLookup stored =
        co_await m_secrets->get(QLatin1StringView(SecureSecretStore::kParentalPinKey));
    notePinLookup(stored);
    co_return stored.isFound() && stored.value == pin;
}

// Since remove ignores failures, the state is always none afterwards, and parental control is
// switched off through updateSettings, which saves the settings and emits changes.
QCoro::Task<> UserData::removeParentalPin()
{
    co_await m_secrets->remove(QLatin1StringView(SecureSecretStore::kParentalPinKey));
    m_pinState = PinState::none;
    updateSettings(m_settings.copyWith({.parental = m_settings.parental.copyWith({.enabled = false})}));
}

// ---- marks -------------------------------------------------------------------------------

namespace {

// Example: keys "p1|a", "p2|b", "p1|c" with playlist "p1" give "a", "c", in the keys' order.
QList<QString> idsWithPrefix(const QList<QString> &keys, const QString &playlistId)
{
    const QString prefix = playlistId + u'|';
    QList<QString> out;
    for (const QString &k : keys) {
        if (k.startsWith(prefix))
            out.append(k.sliced(prefix.size()));
    }
    return out;
}

} // namespace

bool UserData::isFavorite(const QString &playlistId, const QString &itemId) const
{
    return m_favorites.contains(keyOf(playlistId, itemId));
}

void UserData::toggleFavorite(const QString &playlistId, const QString &itemId)
{
    const QString key = keyOf(playlistId, itemId);
    // A failed remove means the key was absent, so the toggle adds it at the end of order.
    if (!m_favorites.remove(key))
        m_favorites.add(key);
    saveFavorites();
    Q_EMIT changes();
}

QList<QString> UserData::favoriteIds(const QString &playlistId) const
{
    return idsWithPrefix(m_favorites.order, playlistId);
}

bool UserData::isInWatchLater(const QString &playlistId, const QString &itemId) const
{
    return m_watchLater.contains(keyOf(playlistId, itemId));
}

void UserData::toggleWatchLater(const QString &playlistId, const QString &itemId)
{
    const QString key = keyOf(playlistId, itemId);
    // A new mark goes to the front, so watch later lists the most recently added first.
    if (!m_watchLater.removeOne(key))
        m_watchLater.prepend(key);
    saveWatchLater();
    Q_EMIT changes();
}

QList<QString> UserData::watchLaterIds(const QString &playlistId) const
{
    return idsWithPrefix(m_watchLater, playlistId);
}

bool UserData::isWatched(const QString &playlistId, const QString &itemId) const
{
    return m_watched.contains(keyOf(playlistId, itemId));
}

void UserData::setWatched(bool watched, const QString &playlistId, const QString &itemId)
{
    // The watched file is rewritten even when the mark was already set or already clear. Marking
    // an item watched also drops its watch-later mark, except for episode ids, and that file is
    // rewritten only when a mark was actually removed.
    const QString key = keyOf(playlistId, itemId);
    if (watched)
        m_watched.add(key);
    else
        m_watched.remove(key);
    saveWatched();
    if (watched && !itemId.startsWith(kEpisodePrefix) && m_watchLater.removeOne(key))
        saveWatchLater();
    Q_EMIT changes();
}

QList<QString> UserData::watchedIds(const QString &playlistId) const
{
    return idsWithPrefix(m_watched.order, playlistId);
}

int UserData::watchedCount(const QString &playlistId, const QList<Episode> &episodes) const
{
    // Counts the episodes whose key "playlist|episode-<episodeID>" is marked watched.
    return int(std::count_if(episodes.begin(), episodes.end(), [&](const Episode &e) {
        return m_watched.contains(keyOf(playlistId, kEpisodePrefix + e.episodeID));
    }));
}

// ---- history -----------------------------------------------------------------------------

std::optional<RecentEntry> UserData::recentEntry(const QString &playlistId, const QString &itemId) const
{
    // Returns a copy of the first line for that item.
    for (const RecentEntry &e : m_recents) {
        if (e.playlistID == playlistId && e.itemID == itemId)
            return e;
    }
    return std::nullopt;
}

bool UserData::removeFromHistory(const PlaybackRequest &request)
{
    // Removes the item's own lines and, for a series or an episode carrying a series id, its
    // siblings in the same playlist: lines sharing the request's seriesItemID, or else lines whose
    // parsed episode title names the same series, compared in lower case. A request title that
    // does not parse leaves only the series id to match. Returns whether anything went; nothing is
    // saved here, the callers do that.
    std::optional<QString> seriesName;
    const bool seriesLike = request.kind == MediaKind::series || request.seriesItemID.has_value();
    if (seriesLike) {
        if (const auto parsed = parseEpisodeTitle(request.title))
            seriesName = text::toLower(parsed->name);
    }
    const auto isSibling = [&](const RecentEntry &e) {
        if (!seriesLike || e.playlistID != request.playlistID || e.itemID == request.itemID)
            return false;
        if (request.seriesItemID && e.seriesItemID == request.seriesItemID)
            return true;
        if (seriesName) {
            const auto parsed = parseEpisodeTitle(e.title);
            return parsed && text::toLower(parsed->name) == *seriesName;
        }
        return false;
    };
    const qsizetype before = m_recents.size();
    m_recents.removeIf([&](const RecentEntry &e) {
        return (e.playlistID == request.playlistID && e.itemID == request.itemID) || isSibling(e);
    });
    return m_recents.size() != before;
}

void UserData::recordProgress(const PlaybackRequest &request, double position, double duration)
{
    // Live streams and media of a minute or less leave no trace. Example: for 3,600 s, a position
    // of 3,500 s is 97 % and goes to markFinished, leaving no resume line; 3,420 s is exactly 95 %
    // and is recorded. A recorded line replaces the item's and its siblings' older lines at the
    // front, and the list is cut to kHistoryLimit.
    if (request.isLive || !playback_progress::counts(duration))
        return;
    RecentEntry entry;
    entry.playlistID = request.playlistID;
    entry.itemID = request.itemID;
    entry.title = request.title;
    entry.kind = request.kind;
    entry.logo = request.logo;
    entry.seriesItemID = request.seriesItemID;
    entry.seasonNumber = request.seasonNumber;
    entry.episodeNumber = request.episodeNumber;
    // The history never points at an offline copy, and never holds a password.
    entry.url = maskedAddress(request.playlistID, request.remoteURL.value_or(request.url));
    entry.position = position;
    entry.duration = duration;
    entry.watchedAt = m_clock.now();
    if (playback_progress::isFinished(position, duration)) {
        markFinished(request);
        return;
    }
    removeFromHistory(request);
    m_recents.prepend(entry);
    if (m_recents.size() > kHistoryLimit)
        m_recents.resize(kHistoryLimit);
    saveRecents();
    Q_EMIT changes();
}

void UserData::markFinished(const PlaybackRequest &request)
{
    // A channel or a station has no end to have seen: its stream only stopped.
    if (request.isLive)
        return;
    // Marks the item, and its series item when there is one, as watched; setWatched already saves
    // those files, so the history is saved only when a line was removed.
    setWatched(true, request.playlistID, request.itemID);
    if (request.seriesItemID)
        setWatched(true, request.playlistID, *request.seriesItemID);
    if (removeFromHistory(request)) {
        saveRecents();
        Q_EMIT changes();
    }
}

void UserData::forgetFromHistory(const QString &playlistId, const MediaItem &item)
{
    // Drops every line of the playlist tied to the item: by its id as item or series id, by a
    // parsed episode title naming it, or by a title equal to its name, all compared in lower case.
    const QString name = text::toLower(item.name());
    const qsizetype before = m_recents.size();
    m_recents.removeIf([&](const RecentEntry &e) {
        if (e.playlistID != playlistId)
            return false;
        if (e.itemID == item.id() || e.seriesItemID == item.id())
            return true;
        const auto parsed = parseEpisodeTitle(e.title);
        return (parsed && text::toLower(parsed->name) == name) || text::toLower(e.title) == name;
    });
    if (m_recents.size() == before)
        return;
    saveRecents();
    Q_EMIT changes();
}

void UserData::clearRecents(const QString &playlistId)
{
    // Saves and emits even when the playlist had no lines.
    m_recents.removeIf([&](const RecentEntry &e) { return e.playlistID == playlistId; });
    saveRecents();
    Q_EMIT changes();
}

std::optional<UserData::SeasonEpisode> UserData::pendingEpisode(const QString &playlistId,
                                                                const MediaItem &seriesItem) const
{
    // Looks at this playlist's lines newest first, ties keeping their history order, and takes the
    // first that belongs to the series: one with the series id and both numbers gives them
    // directly; one whose parsed title names the series gives its stored numbers, falling back to
    // the parsed ones. A line with the series id but a missing number is only matched through its
    // title.
    QList<RecentEntry> entries;
    for (const RecentEntry &e : m_recents) {
        if (e.playlistID == playlistId)
            entries.append(e);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RecentEntry &a, const RecentEntry &b) { return a.watchedAt > b.watchedAt; });
    const QString name = text::toLower(seriesItem.name());
    for (const RecentEntry &e : entries) {
        if (e.seriesItemID == seriesItem.id() && e.seasonNumber && e.episodeNumber)
            return SeasonEpisode{*e.seasonNumber, *e.episodeNumber};
        if (const auto parsed = parseEpisodeTitle(e.title); parsed && text::toLower(parsed->name) == name)
            return SeasonEpisode{e.seasonNumber.value_or(parsed->season),
                                 e.episodeNumber.value_or(parsed->episode)};
    }
    return std::nullopt;
}

// ---- catalogue caches --------------------------------------------------------------------

QCoro::Task<> UserData::saveCatalog(QString playlistId, PlaylistContent content)
{
    // The copy shares its lists with the caller's, so handing it to the worker costs nothing.
    // Named, not a temporary: g++ 12 destroys a temporary bound to a reference inside a co_await
    // expression twice.
    std::function<void(json::Writer &)> encode = [content = std::move(content)](json::Writer &w) {
        content.toJson(w);
    };
    // Not queued on the write chain: the caller awaits this write, and an exception from writeWith
    // reaches it.
    co_await m_files->writeWith(DataFiles::catalog(playlistId), std::move(encode));
}

QCoro::Task<std::optional<PlaylistContent>> UserData::loadCatalog(QString playlistId)
{
    // The consumer's return reports whether the text parsed. When the consumer never runs or
    // parsing fails, the shared result stays none.
    auto result = std::make_shared<std::optional<PlaylistContent>>();
    JsonFileStore::TextConsumer consume = [result](QByteArrayView text,
                                                   const JsonFileStore::ReadThrough &readThrough) {
        *result = PlaylistContent::fromText(text, readThrough);
        return result->has_value();
    };
    co_await m_files->readTextWith(DataFiles::catalog(playlistId),
                                   std::move(consume)); // named: see saveCatalog
    co_return std::move(*result);
}

QCoro::Task<> UserData::clearCatalogs()
{
    // Walks a copy, since the list may change while each removal is awaited.
    const QList<Playlist> playlists = m_playlists;
    for (const Playlist &p : playlists)
        co_await m_files->remove(DataFiles::catalog(p.id));
}

// ---- synchronisation ---------------------------------------------------------------------

json::Object UserData::syncPhoto(const QString &playlistId, const Describer &describer) const
{
    // Keys are the kind prefix and the bare item id, such as "fav:42", the same prefixes mergeSync
    // reads back. Marks carry "t": 0 plus whatever the describer gives; watched marks carry only
    // "t": 0. History lines carry their time in floored milliseconds, "d": 0 to mark them present,
    // rounded position and duration, and only the address's extension, so the photo holds no
    // address.
    json::Object photo;
    const auto described = [&](const QString &id) {
        json::Object entry;
        entry.emplace("t", 0);
        if (describer) {
            if (const auto fields = describer(id)) {
                for (const auto &m : *fields)
                    entry.emplace(m.key(), m.value());
            }
        }
        return entry;
    };
    for (const QString &id : favoriteIds(playlistId))
        photo.emplace(utf8(QStringLiteral("fav:") + id), described(id));
    for (const QString &id : watchLaterIds(playlistId))
        photo.emplace(utf8(QStringLiteral("later:") + id), described(id));
    for (const QString &id : watchedIds(playlistId)) {
        json::Object entry;
        entry.emplace("t", 0);
        photo.emplace(utf8(QStringLiteral("seen:") + id), std::move(entry));
    }
    for (const RecentEntry &e : m_recents) {
        if (e.playlistID != playlistId)
            continue;
        json::Object entry;
        entry.emplace("t", std::int64_t(floorMillis(e.watchedAt)));
        entry.emplace("d", 0);
        entry.emplace("title", json::fromQString(e.title));
        entry.emplace("kind", json::fromQString(wireString(e.kind)));
        if (e.logo)
            entry.emplace("logo", json::fromQString(e.logo->toString()));
        entry.emplace("pos", std::round(e.position));
        entry.emplace("dur", std::round(e.duration));
        if (const auto ext = extensionOf(e.url))
            entry.emplace("ext", json::fromQString(*ext));
        if (e.seriesItemID)
            entry.emplace("sid", json::fromQString(*e.seriesItemID));
        if (e.seasonNumber)
            entry.emplace("s", std::int64_t(*e.seasonNumber));
        if (e.episodeNumber)
            entry.emplace("e", std::int64_t(*e.episodeNumber));
        photo.emplace(utf8(QStringLiteral("prog:") + e.itemID), std::move(entry));
    }
    return photo;
}

void UserData::applySync(const QString &playlistId, const json::Object &entries, const UrlFor &urlFor)
{
    // The result of applySyncMerge, false on a refused answer, is not passed on.
    applySyncMerge(mergeSync(syncState(playlistId), entries, urlFor));
}

UserData::SyncState UserData::syncState(const QString &playlistId) const
{
    // Copies the full lists, every playlist included, since the merge keeps the other playlists'
    // entries; only the password is this playlist's.
    return SyncState{.playlistId = playlistId,
                     .favorites = m_favorites.order,
                     .watchLater = m_watchLater,
                     .watched = m_watched.order,
                     .recents = m_recents,
                     .password = m_passwordCache.value(playlistId)};
}

namespace {

QString keyText(const json::Object::value_type &member)
{
    return json::toQString(std::string_view(member.key().data(), member.key().size()));
}

// Favourites and watched marks: the service's set replaces this playlist's. None when nothing
// changes.
std::optional<QList<QString>> mergedMarks(const QList<QString> &local, const QList<QString> &remote,
                                          const QString &prefix)
{
    // Example: local "p1|a", "p2|x" with remote "p1|a" merge to "p2|x", "p1|a": same size and same
    // keys, so none, even though the order differs. An empty remote list drops all of this
    // playlist's marks.
    QList<QString> merged;
    QSet<QString> index;
    merged.reserve(local.size() + remote.size());
    for (const QString &k : local) {
        if (!k.startsWith(prefix) && !index.contains(k)) {
            index.insert(k);
            merged.append(k);
        }
    }
    for (const QString &k : remote) {
        if (!index.contains(k)) {
            index.insert(k);
            merged.append(k);
        }
    }
    const bool same =
        merged.size() == local.size() &&
        std::all_of(local.begin(), local.end(), [&](const QString &k) { return index.contains(k); });
    if (same)
        return std::nullopt;
    return merged;
}

// A history line of the answer that is newer than the local one, or has none.
struct Candidate
{
    // Points into the answer, which must outlive the candidate.
    const json::Object *entry;
    QString id;
    // The remote time in milliseconds, floored like the local side.
    qint64 t;
    qsizetype order; // in the answer
    qsizetype local; // index of the local line it replaces, or -1
};

std::optional<RecentEntry> lineOf(const Candidate &c, const UserData::SyncState &state,
                                  const UserData::UrlFor &urlFor)
{
    // A blank extension counts as none; without urlFor, or without an address from it, the
    // candidate is dropped. The address is masked with the playlist's cached password, a missing
    // or non-finite pos or dur reads as 0, and a blank sid is dropped.
    const json::Object &o = *c.entry;
    std::optional<QString> ext = looseString(o.if_contains("ext"));
    if (ext) {
        *ext = text::trimmed(*ext);
        if (ext->isEmpty())
            ext.reset();
    }
    const auto address = urlFor ? urlFor(c.id, ext) : std::nullopt;
    if (!address)
        return std::nullopt;
    RecentEntry entry;
    entry.playlistID = state.playlistId;
    entry.itemID = c.id;
    entry.title = looseString(o.if_contains("title")).value_or(QString());
    entry.kind = fromWire<MediaKind>(o.if_contains("kind"));
    if (const auto logo = looseNonEmpty(o.if_contains("logo")))
        entry.logo = Uri::parse(*logo);
    entry.url = address_credentials::mask(*address, state.password);
    entry.position = looseFiniteDouble(o.if_contains("pos")).value_or(0);
    entry.duration = looseFiniteDouble(o.if_contains("dur")).value_or(0);
    entry.watchedAt = Instant::fromMillis(c.t);
    if (auto sid = looseString(o.if_contains("sid"))) {
        *sid = text::trimmed(*sid);
        if (!sid->isEmpty())
            entry.seriesItemID = *sid;
    }
    entry.seasonNumber = looseInt(o.if_contains("s"));
    entry.episodeNumber = looseInt(o.if_contains("e"));
    return entry;
}

// A watch-later mark of the answer, with the time it was set.
struct LaterMark
{
    QString key;
    qint64 t;
};

// Watch later: new remote entries first, newest first; then the local order, without this
// playlist's entries that the service no longer has. None when nothing changes.
std::optional<QList<QString>> mergedWatchLater(const QList<QString> &local, const QList<LaterMark> &remote,
                                               const QString &prefix)
{
    // Example: local "p1|a", "p2|x", "p1|b" and remote "p1|c" at 5, "p1|a" at 1, "p1|d" at 9 give
    // "p1|d", "p1|c" (new, newest first), then "p1|a" and "p2|x"; "p1|b" goes because the service
    // no longer has it.
    const QSet<QString> held(local.begin(), local.end());
    QSet<QString> remoteKeys;
    QList<LaterMark> added;
    for (const LaterMark &l : remote) {
        remoteKeys.insert(l.key);
        if (!held.contains(l.key))
            added.append(l);
    }
    std::stable_sort(added.begin(), added.end(),
                     [](const LaterMark &a, const LaterMark &b) { return a.t > b.t; });
    QList<QString> later;
    for (const LaterMark &l : added)
        later.append(l.key);
    for (const QString &k : local) {
        if (!k.startsWith(prefix) || remoteKeys.contains(k))
            later.append(k);
    }
    if (later == local)
        return std::nullopt;
    return later;
}

// History: entry by entry, the newer side wins; then newest first, at most kHistoryLimit lines.
// None when nothing changes.
std::optional<QList<RecentEntry>> mergedHistory(const UserData::SyncState &state,
                                                const QList<const json::Object::value_type *> &lines,
                                                const UserData::UrlFor &urlFor)
{
    // Only each item's first local line of this playlist can be replaced or removed.
    QHash<QString, qsizetype> localLine; // item id -> first line of this playlist
    for (qsizetype i = 0; i < state.recents.size(); ++i) {
        const RecentEntry &e = state.recents.at(i);
        if (e.playlistID == state.playlistId && !localLine.contains(e.itemID))
            localLine.insert(e.itemID, i);
    }
    QList<bool> removed(state.recents.size(), false);
    QList<Candidate> candidates;
    for (const auto *m : lines) {
        const json::Object &o = m->value().get_object();
        // The id is the key after "prog:"; a missing "t" reads as 0.
        const QString id = keyText(*m).sliced(5);
        const qint64 t = looseInt(o.if_contains("t")).value_or(0);
        // A time no instant can hold makes the entry unreadable: skip it, keep merging.
        if (t > kMaxInstantMillis || t < -kMaxInstantMillis)
            continue;
        const qsizetype local = localLine.value(id, -1);
        const qint64 h = local >= 0 ? floorMillis(state.recents.at(local).watchedAt) : 0;
        // A deleted entry removes the local line when it is at least as new, so a tie favours the
        // deletion; it never adds a line.
        if (!isLive(m->value())) {
            if (local >= 0 && t >= h)
                removed[local] = true;
            continue;
        }
        // A present entry wins only when strictly newer. Example: a local line at 1,000 ms against
        // a remote one at 1,000 gives no candidate; a remote one at 1,001 replaces it.
        if (local >= 0 && h >= t)
            continue;
        candidates.append({&o, id, t, candidates.size(), local});
    }
    // The newest first. Once kHistoryLimit lines have been taken, a candidate older than the
    // last of them could only land beyond the limit (and the local line it would replace, older
    // still, too): the rest are never built.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        // Equal times keep the answer's order.
        return a.t != b.t ? a.t > b.t : a.order < b.order;
    });
    QHash<qsizetype, RecentEntry> replacing;           // local line -> its newer line
    QList<std::pair<qsizetype, RecentEntry>> appended; // in the answer's order
    qsizetype taken = 0;
    qint64 lastTaken = 0;
    for (const Candidate &c : candidates) {
        // Candidates as old as the last one taken are still built, so the cut comes only once
        // times drop below it.
        if (taken >= UserData::kHistoryLimit && c.t < lastTaken)
            break;
        std::optional<RecentEntry> line = lineOf(c, state, urlFor);
        if (!line)
            continue; // no address: a local line for it stays
        ++taken;
        lastTaken = c.t;
        if (c.local >= 0)
            replacing.insert(c.local, std::move(*line));
        else
            appended.append({c.order, std::move(*line)});
    }
    // New lines return to the answer's order before the stable sort, so equal times keep it.
    std::sort(appended.begin(), appended.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });

    // Local lines stay in place, replaced or skipped when removed, and new ones follow; the stable
    // sort then orders everything newest first and the list is cut to kHistoryLimit.
    QList<RecentEntry> history;
    history.reserve(state.recents.size() + appended.size());
    for (qsizetype i = 0; i < state.recents.size(); ++i) {
        if (removed.at(i))
            continue;
        const auto it = replacing.constFind(i);
        history.append(it != replacing.constEnd() ? *it : state.recents.at(i));
    }
    for (auto &[order, line] : appended)
        history.append(std::move(line));
    std::stable_sort(history.begin(), history.end(),
                     [](const RecentEntry &a, const RecentEntry &b) { return a.watchedAt > b.watchedAt; });
    if (history.size() > UserData::kHistoryLimit)
        history.resize(UserData::kHistoryLimit);
    // Comparing with the snapshot reports none when the merge changed nothing.
    if (history == state.recents)
        return std::nullopt;
    return history;
}

} // namespace

UserData::SyncMerge UserData::mergeSync(const SyncState &state, const json::Object &entries,
                                        const UrlFor &urlFor)
{
    // Works only on the snapshot and the answer, so it changes nothing itself. Remote marks become
    // full keys with this playlist's prefix; deleted marks are simply left out, which removes them
    // through the replacement, and "prog:" values that are not objects are ignored.
    SyncMerge result;
    const QString prefix = state.playlistId + u'|';

    // One walk over the answer sorts its entries by kind.
    QList<QString> remoteFavorites, remoteWatched;
    QList<LaterMark> remoteLater;
    QList<const json::Object::value_type *> lines;
    for (const auto &m : entries) {
        const std::string_view key(m.key().data(), m.key().size());
        if (key.starts_with("prog:")) {
            if (m.value().is_object())
                lines.append(&m);
        } else if (key.starts_with("fav:")) {
            if (isLive(m.value()))
                remoteFavorites.append(prefix + keyText(m).sliced(4));
        } else if (key.starts_with("seen:")) {
            if (isLive(m.value()))
                remoteWatched.append(prefix + keyText(m).sliced(5));
        } else if (key.starts_with("later:")) {
            if (isLive(m.value()))
                remoteLater.append({prefix + keyText(m).sliced(6),
                                    looseInt(m.value().get_object().if_contains("t")).value_or(0)});
        }
    }
    // One kind over kMaxSyncMarks refuses the whole answer: nothing at all is merged.
    if (remoteFavorites.size() > kMaxSyncMarks || remoteWatched.size() > kMaxSyncMarks ||
        remoteLater.size() > kMaxSyncMarks) {
        result.refused = true;
        return result;
    }

    result.favorites = mergedMarks(state.favorites, remoteFavorites, prefix);
    result.watched = mergedMarks(state.watched, remoteWatched, prefix);
    result.watchLater = mergedWatchLater(state.watchLater, remoteLater, prefix);
    result.recents = mergedHistory(state, lines, urlFor);
    return result;
}

bool UserData::applySyncMerge(SyncMerge merge)
{
    // Returns false only for a refused merge. Each kind that changed is replaced whole and saved;
    // changes() is emitted even when none did.
    if (merge.refused)
        return false;
    if (merge.favorites) {
        m_favorites.clear();
        for (const QString &k : *merge.favorites)
            m_favorites.add(k);
        saveFavorites();
    }
    if (merge.watched) {
        m_watched.clear();
        for (const QString &k : *merge.watched)
            m_watched.add(k);
        saveWatched();
    }
    if (merge.watchLater) {
        m_watchLater = std::move(*merge.watchLater);
        saveWatchLater();
    }
    if (merge.recents) {
        m_recents = std::move(*merge.recents);
        saveRecents();
    }
    Q_EMIT changes();
    return true;
}

// ---- the write chain ---------------------------------------------------------------------

void UserData::queueWrite(QString name, std::function<void(json::Writer &)> encode)
{
    // The tail becomes this write's future before the write is started, so the next queueWrite
    // waits for it. The file store goes in as a shared pointer, so it stays alive for writes still
    // running.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const QFuture<void> previous = m_chainTail;
    m_chainTail = done->future();
    (void)writeInChain(m_files, std::move(name), std::move(encode), previous, std::move(done));
}

QCoro::Task<> UserData::flush()
{
    // Each write finishes its promise only after the one before has finished, so awaiting the last
    // one waits for every write queued so far; writes queued later are not waited for.
    const QFuture<void> tail = m_chainTail;
    if (tail.isValid() && !tail.isFinished())
        co_await tail;
}

void UserData::syncableChanged()
{
    // Counts and announces changes to synchronised data; favourites, watch later, watched and
    // history call it, playlists and settings do not.
    ++m_syncableChanges;
    if (onSyncableChange)
        onSyncableChange();
}

namespace {

std::function<void(json::Writer &)> keyList(QList<QString> keys, bool sorted)
{
    // Sorting makes the favourites and watched files independent of marking order, so after a
    // reload their order is the sorted one; watch later is written unsorted to keep its order.
    if (sorted)
        std::sort(keys.begin(), keys.end());
    return [keys = std::move(keys)](json::Writer &w) { json_write::write(w, keys); };
}

} // namespace

void UserData::saveFavorites()
{
    queueWrite(kFavoritesFile, keyList(m_favorites.order, true));
    syncableChanged();
}

void UserData::saveWatchLater()
{
    queueWrite(kWatchLaterFile, keyList(m_watchLater, false));
    syncableChanged();
}

void UserData::saveWatched()
{
    queueWrite(kWatchedFile, keyList(m_watched.order, true));
    syncableChanged();
}

void UserData::saveRecents()
{
    // Captures a copy of the history at queue time, so the write records the state of this change
    // even after memory moves on.
    queueWrite(kRecentsFile, [recents = m_recents](json::Writer &w) { json_write::write(w, recents); });
    syncableChanged();
}

void UserData::savePlaylists()
{
    queueWrite(kPlaylistsFile,
               [playlists = m_playlists](json::Writer &w) { json_write::write(w, playlists); });
}

void UserData::saveSettings()
{
    queueWrite(kSettingsFile, [settings = m_settings](json::Writer &w) { settings.toJson(w); });
}
