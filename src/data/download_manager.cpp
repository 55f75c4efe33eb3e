/*
 * Keeps one DownloadRecord per playlist item, saves the list and the preferences through a JSON
 * store, and turns queued records into tasks of the background download facility. `start` reads
 * both files, connects to the facility's `updated` signal, reconciles the records with the tasks
 * the facility still holds, then calls `pump`. `pump` picks the oldest queued records up to the
 * number of simultaneous downloads, and `launch` gets each one's full address, asks for a rescue
 * when one is due and enqueues a task. `onUpdate` maps each task update back to its record, and
 * `verify` checks the file once a task completes. Each record gets at most one silent retry before
 * it is reported failed; `m_retried`, `m_rescueNext`, `m_launching`, `m_retryReasons`,
 * `m_fullAddresses` and `m_tasks` carry that per-id state between these steps. Every coroutine
 * copies `m_alive` and stops after an await once the manager is gone.
 */
#include "data/download_manager.h"

#include "core/data/directory_json_files.h"
#include "core/l10n/localized.h"
#include "core/models/json_write.h"
#include "core/text/error_text.h"
#include "core/util/address_credentials.h"
#include "core/util/address_policy.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/number_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Shown by `verify` when a completed task left no file or an empty one after the silent retry was
// already used.
const QString kMissingVideoText = QStringLiteral(
    "El servidor no mandó el vídeo (llegó un archivo vacío). Puede que tu cuenta ya esté usando todas sus "
    "conexiones: prueba con «Descargas a la vez» en 1.");

// A missing path, a directory and an empty path all read as 0, so callers treat "no file" like
// "empty file". `filePath` returns an empty path for unsafe names, so such records also measure 0.
qint64 fileSize(const QString &path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : 0;
}

// Only ASCII letters and digits pass; a letter such as 'é' does not, so `taskId` replaces it.
bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

} // namespace

// Sent as the User-Agent header on every fetch, and also handed to the rescue callback.
QString DownloadManager::defaultUserAgent()
{
    return QStringLiteral("VLC/3.0.20 LibVLC/3.0.20");
}

// Made on first call over the facility's shared instance and never deleted, so references to it
// stay valid for the life of the program.
DownloadManager &DownloadManager::shared()
{
    static DownloadManager *manager = new DownloadManager(DownloadFacility::shared());
    return *manager;
}

DownloadManager::DownloadManager(DownloadFacility &facility, QObject *parent)
    : DownloadManager(facility, Clock::system(), parent)
{}

// The clock stamps `addedAt` and `finishedAt`, and supplies the current time when stored records
// are read back.
DownloadManager::DownloadManager(DownloadFacility &facility, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_facility(facility)
    , m_clock(clock)
    , m_userAgent(defaultUserAgent())
{}

// Each coroutine holds a copy of this flag and checks it after every await, so suspended work ends
// without touching the destroyed manager.
DownloadManager::~DownloadManager()
{
    *m_alive = false;
}

// --- Start and recovery ---------------------------------------------------------------------

QCoro::Task<> DownloadManager::start(std::shared_ptr<JsonFileStore> files)
{
    // Runs once; a second call returns at once, even while the first is still suspended.
    if (m_started)
        co_return;
    m_started = true;
    m_files = files;
    const std::shared_ptr<bool> alive = m_alive;

    // Entries that fail to parse are skipped. A later entry with an id already in the list
    // replaces the earlier one, so each id appears once. A stored value that is not an array
    // leaves the list as it is.
    auto readingRecords = files->read(QString::fromLatin1(kRecordsFile));
    const std::optional<json::Value> stored = co_await readingRecords;
    if (!*alive)
        co_return;
    if (stored && stored->is_array()) {
        const Instant now = m_clock.now();
        for (const json::Value &element : stored->get_array()) {
            auto read = DownloadRecord::fromJson(element, now);
            if (!read)
                continue;
            if (DownloadRecord *same = find(read->id))
                *same = std::move(*read);
            else
                m_records.append(std::move(*read));
        }
    }

    auto readingPreferences = files->read(QString::fromLatin1(kPreferencesFile));
    const std::optional<json::Value> preferences = co_await readingPreferences;
    if (!*alive)
        co_return;
    // Without a preferences file the defaults stay.
    if (preferences)
        m_preferences.read(*preferences);

    DownloadNotifications texts;
    texts.running = {QStringLiteral("Descargando"), QStringLiteral("{displayName} · {progress}")};
    texts.complete = {QStringLiteral("Descarga lista"), QStringLiteral("{displayName}")};
    texts.error = {QStringLiteral("Falló la descarga"), QStringLiteral("{displayName}")};
    texts.paused = {QStringLiteral("Descarga en pausa"), QStringLiteral("{displayName}")};
    texts.progressBar = true;
    texts.tapOpensFile = false;
    m_facility.configureNotifications(QString::fromLatin1(kGroup), texts);
    // Connected before `trackTasks` and `resumeFromBackground`, so the updates the facility posts
    // about read-back tasks reach `onUpdate`; they arrive through the event loop, after this call.
    connect(&m_facility, &DownloadFacility::updated, this, &DownloadManager::onUpdate);
    auto tracking = m_facility.trackTasks();
    co_await tracking;
    if (!*alive)
        co_return;
    m_facility.resumeFromBackground();

    auto listing = m_facility.allTasks(QString::fromLatin1(kGroup));
    const QList<DownloadTask> held = co_await listing;
    if (!*alive)
        co_return;
    QSet<QString> heldIds;
    for (const DownloadTask &task : held)
        heldIds.insert(task.taskId);

    // An unfinished record whose task the facility no longer holds becomes paused. `pump` ignores
    // paused records, and `resume` finds no task for it and queues it again.
    for (DownloadRecord &r : m_records) {
        const bool unfinished = r.state == DownloadState::queued || r.state == DownloadState::preparing ||
                                r.state == DownloadState::downloading;
        if (unfinished && !heldIds.contains(taskId(r.id)))
            r.state = DownloadState::paused;
    }
    // Each finished record is measured on disk. With at least `kMinimumVideoBytes` its sizes are
    // taken from the file. Otherwise it becomes failed, and its text depends on whether the file
    // is empty or missing (size 0) or just too small.
    for (DownloadRecord &r : m_records) {
        if (r.state != DownloadState::done)
            continue;
        const qint64 size = fileSize(filePath(r));
        if (size >= kMinimumVideoBytes) {
            r.totalBytes = r.receivedBytes = size;
            continue;
        }
        r.state = DownloadState::failed;
        r.receivedBytes = 0;
        r.errorText = size > 0 ? QStringLiteral("El archivo descargado no es un vídeo. Pulsa Reintentar.")
                               : QStringLiteral("El archivo descargado estaba vacío. Pulsa Reintentar.");
    }

    // The saved list is written without waiting. Records marked for deletion are purged, with none
    // spared, before any slot is filled.
    Q_EMIT changed();
    saveInBackground();
    auto purging = purgePending(std::nullopt);
    co_await purging;
    if (!*alive)
        co_return;
    pump();
}

// --- User operations ------------------------------------------------------------------------

QCoro::Task<> DownloadManager::enqueue(PlaybackRequest request, std::optional<QString> seriesName,
                                       std::optional<double> durationSeconds, bool smart)
{
    // Only the program's own engine fetches, over http and https; nothing else is ever asked for.
    if (!address_policy::mayDownload(request.url))
        throw RefusedAddressError(RefusedAddressError::Use::download, request.url);
    // A record already present and not failed is kept. An explicit request (`smart` false) turns a
    // smart download into a manual one, never the reverse. A failed record is replaced in place by
    // the new one.
    const QString id = DownloadRecord::makeId(request.playlistID, request.itemID);
    if (DownloadRecord *existing = find(id); existing && existing->state != DownloadState::failed) {
        if (!smart && existing->smart)
            existing->smart = false;
        co_return;
    }

    DownloadRecord r;
    r.id = id;
    r.playlistID = request.playlistID;
    r.itemID = request.itemID;
    r.kind = request.kind;
    r.title = request.title;
    r.subtitle = request.subtitle;
    r.seriesItemID = request.seriesItemID;
    r.seasonNumber = request.seasonNumber;
    r.episodeNumber = request.episodeNumber;
    r.logo = request.logo;
    // The record keeps the masked address. When masking changed it, the full address is held only
    // in `m_fullAddresses`, which `save` does not write. After a restart, `launch` relies on the
    // completer for such records.
    r.remoteURL = masked(request.playlistID, request.url);
    r.seriesName = seriesName;
    r.durationSeconds = durationSeconds;
    r.smart = smart;
    r.state = DownloadState::queued;
    // For example, id "x/7" with an address whose path ends in "film.MKV" gives "x_7.mkv".
    r.fileName = taskId(id) + u'.' + extension(request.url);
    r.addedAt = m_clock.now();
    if (r.remoteURL == request.url)
        m_fullAddresses.remove(id);
    else
        m_fullAddresses.insert(id, request.url);
    // A new record starts with its own silent retry.
    m_retried.remove(id);
    m_rescueNext.remove(id);
    if (DownloadRecord *failed = find(id))
        *failed = std::move(r);
    else
        m_records.append(std::move(r));

    const std::shared_ptr<bool> alive = m_alive;
    Q_EMIT changed();
    // Unlike `saveQuietly`, a failing write throws to the caller of `enqueue`, and the queue is
    // then not pumped.
    auto saving = save();
    co_await saving;
    if (!*alive)
        co_return;
    // A failure of the permission request is ignored; the download goes ahead either way.
    try {
        auto asking = m_facility.requestNotificationPermission();
        co_await asking;
    } catch (...) {
    }
    if (!*alive)
        co_return;
    pump();
}

// Uses the task cached from the last launch or update, else asks the facility. The record becomes
// paused only when the facility reports it through `onUpdate`.
QCoro::Task<> DownloadManager::pause(QString id)
{
    if (!find(id))
        co_return;
    std::optional<DownloadTask> task;
    if (const auto it = m_tasks.constFind(id); it != m_tasks.constEnd()) {
        task = *it;
    } else {
        auto looking = m_facility.taskForId(taskId(id));
        task = co_await looking;
    }
    if (task) {
        auto pausing = m_facility.pause(*task);
        co_await pausing;
    }
}

// A failed record gets its silent retry back. A paused record whose task the facility resumes is
// left to the facility's updates. In every other case (no task, resume refused, record not paused)
// the record is queued again, and its next launch replaces the held task, which starts the file
// anew.
QCoro::Task<> DownloadManager::resume(QString id)
{
    DownloadRecord *r = find(id);
    if (!r)
        co_return;
    if (r->state == DownloadState::failed)
        m_retried.remove(id);
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<DownloadTask> task;
    if (const auto it = m_tasks.constFind(id); it != m_tasks.constEnd()) {
        task = *it;
    } else {
        auto looking = m_facility.taskForId(taskId(id));
        task = co_await looking;
        if (!*alive)
            co_return;
    }
    // The list may have changed during the await, so the earlier pointer is not reused.
    r = find(id);
    if (r && r->state == DownloadState::paused && task) {
        auto resuming = m_facility.resume(*task);
        const bool resumed = co_await resuming;
        if (!*alive)
            co_return;
        if (resumed)
            co_return;
        r = find(id);
    }
    if (!r)
        co_return;
    r->state = DownloadState::queued;
    m_launching.remove(id);
    m_retryReasons.remove(id);
    Q_EMIT changed();
    pump();
}

// Queued records are launched by `pump` in `addedAt` order as slots free up. `m_retried` is left
// as it is.
void DownloadManager::retryAllFailed()
{
    for (DownloadRecord &r : m_records) {
        if (r.state == DownloadState::failed)
            r.state = DownloadState::queued;
    }
    Q_EMIT changed();
    pump();
}

// All in-memory state for the id is dropped before the first await, so a `pump` or update
// meanwhile sees no trace of it. The facility's later cancel update then matches no record and is
// ignored.
QCoro::Task<> DownloadManager::remove(QString id)
{
    m_launching.remove(id);
    m_retryReasons.remove(id);
    std::optional<DownloadRecord> removed;
    for (qsizetype k = 0; k < m_records.size(); ++k) {
        if (m_records[k].id == id) {
            removed = m_records.takeAt(k);
            break;
        }
    }
    m_tasks.remove(id);
    m_rescueNext.remove(id);
    m_retried.remove(id);
    m_fullAddresses.remove(id);
    const std::shared_ptr<bool> alive = m_alive;
    Q_EMIT changed();
    // Waiting for the cancel means the facility has stopped the task before its finished file is
    // deleted. The file is deleted only when a record existed.
    auto cancelling = m_facility.cancelTaskWithId(taskId(id));
    co_await cancelling;
    if (!*alive)
        co_return;
    if (removed) {
        auto removing = DownloadFacility::removeFile(filePath(*removed));
        co_await removing;
        if (!*alive)
            co_return;
    }
    auto saving = save();
    co_await saving;
    if (!*alive)
        co_return;
    pump();
}

// `keep` names the one record spared from purging; a request with an empty playlist id spares
// none. The ids are gathered first because `remove` changes the list.
QCoro::Task<> DownloadManager::purgePending(std::optional<PlaybackRequest> keep)
{
    std::optional<QString> kept;
    if (keep && !keep->playlistID.isEmpty())
        kept = DownloadRecord::makeId(keep->playlistID, keep->itemID);
    QStringList marked;
    for (const DownloadRecord &r : std::as_const(m_records)) {
        if (r.pendingDeletion && r.id != kept)
            marked.append(r.id);
    }
    const std::shared_ptr<bool> alive = m_alive;
    for (const QString &id : std::as_const(marked)) {
        // While an earlier deletion was waited for, the record may have been deleted and made anew.
        const DownloadRecord *r = find(id);
        if (!r || !r->pendingDeletion)
            continue;
        auto removing = remove(id);
        co_await removing;
        if (!*alive)
            co_return;
    }
}

// --- Smart episode downloads ----------------------------------------------------------------

void DownloadManager::handleFinished(PlaybackRequest request)
{
    // Nothing happens unless smart downloads are on. Clearing a watched episode only marks it
    // here; `purgePending` deletes it later.
    if (!m_preferences.smartEnabled)
        return;
    DownloadRecord *own = find(DownloadRecord::makeId(request.playlistID, request.itemID));
    // Each falls back to the record's when the request lacks it.
    std::optional<QString> seriesItemId = request.seriesItemID;
    std::optional<qint64> season = request.seasonNumber;
    std::optional<qint64> episode = request.episodeNumber;
    if (own) {
        if (!seriesItemId)
            seriesItemId = own->seriesItemID;
        if (!season)
            season = own->seasonNumber;
        if (!episode)
            episode = own->episodeNumber;
    }

    // Only an episode is cleared away once watched; a downloaded movie stays until the user deletes it.
    if (m_preferences.deleteWatched && own && seriesItemId && own->state == DownloadState::done &&
        !own->pendingDeletion) {
        own->pendingDeletion = true;
        saveInBackground();
        Q_EMIT changed();
    }
    if (!seriesItemId || !season || !episode)
        return;

    // A series is followed only while it has a download.
    const bool followed = std::any_of(m_records.cbegin(), m_records.cend(), [&](const DownloadRecord &r) {
        return r.playlistID == request.playlistID && r.seriesItemID == seriesItemId &&
               r.state != DownloadState::failed;
    });
    if (!followed)
        return;

    // Names one episode of one series, for example "p|s9|2|5". A second call for the same episode
    // while its lookup runs is ignored.
    const QString key =
        QStringList{request.playlistID, *seriesItemId, QString::number(*season), QString::number(*episode)}
            .join(u'|');
    if (m_smartInFlight.contains(key))
        return;
    m_smartInFlight.insert(key);
    // Without a lookup the key is released at once, so a later call can try again.
    if (!m_nextEpisodes) {
        m_smartInFlight.remove(key);
        return;
    }
    (void)queueNextEpisodes(key, request.playlistID, *seriesItemId, *season, *episode,
                            own ? own->seriesName : std::nullopt);
}

// The lookup is copied before the await, so replacing `m_nextEpisodes` meanwhile does not affect
// this round. Each next episode is enqueued as smart, one after another. `enqueue` leaves episodes
// that already have a record alone. The key is released after a failure too, but not once the
// manager is gone.
QCoro::Task<> DownloadManager::queueNextEpisodes(QString key, QString playlistId, QString seriesItemId,
                                                 qint64 season, qint64 episode,
                                                 std::optional<QString> seriesName)
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const NextEpisodes lookup = m_nextEpisodes;
        auto looking = lookup(playlistId, seriesItemId, season, episode, m_preferences.episodesAhead);
        const QList<PlaybackRequest> next = co_await looking;
        if (!*alive)
            co_return;
        for (const PlaybackRequest &request : next) {
            auto queuing = enqueue(request, seriesName, std::nullopt, true);
            co_await queuing;
            if (!*alive)
                co_return;
        }
    } catch (...) {
        // A failed lookup or enqueue ends this round; what it queued stays queued.
    }
    if (*alive)
        m_smartInFlight.remove(key);
}

// Before `start` there is no store, and the call only notifies and pumps. A change in the number
// of simultaneous downloads takes effect through that `pump`. Write failures reach the caller.
QCoro::Task<> DownloadManager::savePreferences()
{
    const std::shared_ptr<bool> alive = m_alive;
    if (m_files) {
        // The preferences are copied into the encoder, so the write holds the values of the moment
        // of the call.
        std::function<void(json::Writer &)> encode = [preferences = m_preferences](json::Writer &w) {
            preferences.toJson(w);
        };
        auto writing = m_files->writeWith(QString::fromLatin1(kPreferencesFile), std::move(encode));
        co_await writing;
        if (!*alive)
            co_return;
    }
    Q_EMIT changed();
    pump();
}

// --- Lookups and lists ----------------------------------------------------------------------

std::optional<DownloadRecord> DownloadManager::record(const QString &playlistId, const QString &itemId) const
{
    const DownloadRecord *r = find(DownloadRecord::makeId(playlistId, itemId));
    return r ? std::optional(*r) : std::nullopt;
}

// Only finished records with their file present on disk give a path.
std::optional<QString> DownloadManager::localFile(const DownloadRecord &record) const
{
    if (record.state != DownloadState::done)
        return std::nullopt;
    const QString path = filePath(record);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

QString DownloadManager::folder() const
{
    return QDir(m_facility.baseDirectory()).filePath(QString::fromLatin1(kFolder));
}

// Newest first by `addedAt`; the stable sort keeps the list order between equal times.
QList<DownloadRecord>
DownloadManager::newestFirst(const std::function<bool(const DownloadRecord &)> &keep) const
{
    QList<DownloadRecord> out;
    for (const DownloadRecord &r : m_records) {
        if (keep(r))
            out.append(r);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const DownloadRecord &a, const DownloadRecord &b) { return a.addedAt > b.addedAt; });
    return out;
}

QList<DownloadRecord> DownloadManager::all() const
{
    return newestFirst([](const DownloadRecord &) { return true; });
}

QList<DownloadRecord> DownloadManager::finished() const
{
    return newestFirst([](const DownloadRecord &r) { return r.state == DownloadState::done; });
}

QList<DownloadRecord> DownloadManager::unfinished() const
{
    return newestFirst([](const DownloadRecord &r) {
        // Paused, queued, preparing and downloading records all count as unfinished. `activeCount`
        // counts the same set.
        return r.state != DownloadState::done && r.state != DownloadState::failed;
    });
}

QList<DownloadRecord> DownloadManager::failedList() const
{
    return newestFirst([](const DownloadRecord &r) { return r.state == DownloadState::failed; });
}

int DownloadManager::failedCount() const
{
    return int(std::count_if(m_records.cbegin(), m_records.cend(),
                             [](const DownloadRecord &r) { return r.state == DownloadState::failed; }));
}

int DownloadManager::activeCount() const
{
    return int(std::count_if(m_records.cbegin(), m_records.cend(), [](const DownloadRecord &r) {
        return r.state != DownloadState::done && r.state != DownloadState::failed;
    }));
}

// Sums the sizes recorded for finished records, not what is on disk; `launch` compares this with
// the size limit.
qint64 DownloadManager::bytesOnDisk() const
{
    qint64 sum = 0;
    for (const DownloadRecord &r : m_records) {
        if (r.state == DownloadState::done)
            sum += r.totalBytes;
    }
    return sum;
}

// --- Texts and names ------------------------------------------------------------------------

QString DownloadManager::format(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0 MB");
    if (bytes >= 1'000'000'000)
        return number_format::fixed(double(bytes) / 1e9, 2) + QStringLiteral(" GB");
    return number_format::fixed(double(bytes) / 1e6, bytes < 10'000'000 ? 1 : 0) + QStringLiteral(" MB");
}

// Takes bytes per second; `onUpdate` stores the facility's megabytes per second multiplied by 1e6.
QString DownloadManager::formatSpeed(double bytesPerSecond)
{
    if (bytesPerSecond >= 1e6)
        return number_format::fixed(bytesPerSecond / 1e6, 1) + QStringLiteral(" MB/s");
    return number_format::fixed(bytesPerSecond / 1e3, 0) + QStringLiteral(" KB/s");
}

// 3725 s gives hours 1 and minutes 62, shown as "1 h 2 min". 125 s gives "2 min", dropping the
// seconds. 45 s gives "45 s". Negative or non-finite input gives "0 s".
QString DownloadManager::formatDuration(double seconds)
{
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole / 60;
    if (hours == 0) {
        if (minutes == 0)
            return QString::number(whole) + QStringLiteral(" s");
        return QString::number(minutes) + QStringLiteral(" min");
    }
    return QString::number(hours) + QStringLiteral(" h ") + QString::number(minutes % 60) +
           QStringLiteral(" min");
}

// Keeps the length and turns every character other than ASCII letters, digits, '_' and '-' into
// '_'. "a:b" and "a.b" both give "a_b". `onUpdate` takes the first record whose id maps to the
// update's task id.
QString DownloadManager::taskId(const QString &recordId)
{
    QString out = recordId;
    for (QChar &c : out) {
        if (!isAsciiAlnum(c) && c != u'_' && c != u'-')
            c = u'_';
    }
    return out;
}

// Looks only at the last path segment, so a query is ignored. The dot must not be the first
// character: ".mkv" alone gives "mp4". The suffix must be 2 to 4 lowercase letters or digits:
// "clip.TS" gives "ts", "a.mpeg4" gives "mp4". A segment without a dot also gives "mp4".
QString DownloadManager::extension(const Uri &address)
{
    const QStringView path = address.path();
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView segment = slash < 0 ? path : path.mid(slash + 1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    if (dot > 0) {
        const QString candidate = segment.mid(dot + 1).toString().toLower();
        const bool fits = candidate.size() >= 2 && candidate.size() <= 4 &&
                          std::all_of(candidate.cbegin(), candidate.cend(), [](QChar c) {
                              return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
                          });
        if (fits)
            return candidate;
    }
    return QStringLiteral("mp4");
}

// --- Queue ----------------------------------------------------------------------------------

DownloadRecord *DownloadManager::find(const QString &id)
{
    // Linear scan. The pointer stays valid only until `m_records` changes, which is why coroutines
    // look the record up again after each await.
    for (DownloadRecord &r : m_records) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

const DownloadRecord *DownloadManager::find(const QString &id) const
{
    for (const DownloadRecord &r : m_records) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

QString DownloadManager::filePath(const DownloadRecord &record) const
{
    // A stored name that is not a plain file name names no file: nothing outside the folder is
    // ever measured or deleted.
    if (!DirectoryJsonFiles::isPlainName(record.fileName))
        return {};
    // The folder is `kFolder` under the facility's base folder, the same relative directory
    // `taskFor` gives each task.
    return QDir(folder()).filePath(record.fileName);
}

// Downloading and preparing records take a slot. So do queued records still in `m_launching`,
// whose task the facility has accepted but not yet started. With 2 simultaneous downloads, one
// running and three queued, only the oldest queued record is launched.
void DownloadManager::pump()
{
    int busy = 0;
    QList<const DownloadRecord *> candidates;
    for (const DownloadRecord &r : std::as_const(m_records)) {
        const bool launching = m_launching.contains(r.id);
        if (r.state == DownloadState::downloading || r.state == DownloadState::preparing ||
            (r.state == DownloadState::queued && launching))
            ++busy;
        else if (r.state == DownloadState::queued)
            candidates.append(&r);
    }
    int free = m_preferences.simultaneous - busy;
    if (free <= 0)
        return;
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const DownloadRecord *a, const DownloadRecord *b) { return a->addedAt < b->addedAt; });
    QStringList chosen;
    for (const DownloadRecord *r : std::as_const(candidates)) {
        if (free <= 0)
            break;
        chosen.append(r->id);
        --free;
    }
    // Launches change the list, so the ids are taken first.
    for (const QString &id : std::as_const(chosen))
        (void)launch(id);
}

// The record is marked preparing and put in `m_launching` before any await, so a `pump` meanwhile
// counts it busy and does not launch it twice.
QCoro::Task<> DownloadManager::launch(QString id)
{
    DownloadRecord *r = find(id);
    if (!r)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_launching.insert(id);
    r->state = DownloadState::preparing;
    r->errorText.reset();
    Q_EMIT changed();

    // Over the limit the record fails at once and uses no silent retry.
    if (bytesOnDisk() >= m_preferences.limitBytes()) {
        m_launching.remove(id);
        r->state = DownloadState::failed;
        r->errorText = localized::spanishf(u"Se llegó al límite de %d GB para descargas. Borra alguna o sube el límite.",
                                           {std::llround(m_preferences.limitGB)});
        Q_EMIT changed();
        auto saving = saveQuietly();
        co_await saving;
        co_return;
    }

    // The full address: the one the record was made from, else the completer's.
    Uri address = m_fullAddresses.value(id, r->remoteURL);
    // When completion fails, the address stays masked, and the task is declined further down.
    if (address_credentials::isMasked(address) && m_completer) {
        try {
            auto completing = m_completer(r->playlistID, r->itemID, address);
            address = co_await completing;
        } catch (...) {
        }
        if (!*alive)
            co_return;
    }
    r = find(id);
    // `remove`, `resume` or a final update clears `m_launching` during the await; the launch is
    // then abandoned.
    if (!r || !m_launching.contains(id))
        co_return;
    QString url = address.toString();
    HttpHeaders headers{{"User-Agent", m_userAgent.toUtf8()}};

    // A rescue is asked for only on the launch after a silent retry; `silentRetry` sets the flag
    // and this line consumes it. The rescued headers are added after the User-Agent header.
    if (m_rescueNext.remove(id) && m_rescue) {
        try {
            auto rescuing = m_rescue(url, m_userAgent);
            const std::optional<RescuedAddress> rescued = co_await rescuing;
            if (rescued) {
                url = rescued->url;
                headers = HttpHeaders{{"User-Agent", m_userAgent.toUtf8()}};
                headers.append(rescued->headers);
            }
        } catch (...) {
        }
        if (!*alive)
            co_return;
        r = find(id);
        if (!r || !m_launching.contains(id))
            co_return;
    }

    // The facility's list keeps `storedUrl`, the masked form of the address actually fetched, so a
    // password never reaches it.
    const std::optional<Uri> fetched = Uri::parse(url);
    DownloadTask task = taskFor(*r, url, headers);
    if (fetched)
        task.storedUrl = masked(r->playlistID, *fetched).toString();
    // Cached before enqueueing so `pause` and `resume` can find the task without asking the
    // facility.
    m_tasks.insert(id, task);
    bool accepted = false;
    std::optional<QString> refusal;
    if (!fetched || !address_policy::mayDownload(*fetched)) {
        // A record of an earlier run, or a rescue that went elsewhere: never fetched.
        refusal = error_text::errorText(
            RefusedAddressError(RefusedAddressError::Use::download, fetched.value_or(Uri())));
    } else if (address_credentials::isMasked(address)) {
        // Without its password the server would only turn the request away.
        accepted = false;
    } else {
        auto enqueuing = m_facility.enqueue(task);
        accepted = co_await enqueuing;
        if (!*alive)
            co_return;
    }
    r = find(id);
    if (!r)
        co_return;
    // An accepted record stays queued and in `m_launching`, holding its slot until a final update.
    // A refused one fails without a silent retry.
    if (accepted) {
        r->state = DownloadState::queued;
    } else {
        m_launching.remove(id);
        r->state = DownloadState::failed;
        r->errorText = refusal.value_or(QStringLiteral("No se pudo poner en cola."));
    }
    Q_EMIT changed();
    auto saving = saveQuietly();
    co_await saving;
}

// A masker set by the owner takes precedence over the shared helper.
Uri DownloadManager::masked(const QString &playlistId, const Uri &address) const
{
    return m_masker ? m_masker(playlistId, address) : address_credentials::mask(address);
}

// The facility retries 3 times on its own before reporting failure. The manager adds its one
// silent retry on top.
DownloadTask DownloadManager::taskFor(const DownloadRecord &record, QString url, HttpHeaders headers) const
{
    DownloadTask task;
    task.url = std::move(url);
    task.taskId = taskId(record.id);
    task.headers = std::move(headers);
    task.fileName = record.fileName;
    task.directory = QString::fromLatin1(kFolder);
    task.group = QString::fromLatin1(kGroup);
    // A series episode reads "series name · short title"; anything else uses the full title.
    task.displayName =
        record.seriesName ? *record.seriesName + QStringLiteral(" · ") + record.shortTitle() : record.title;
    task.allowPause = true;
    task.retries = 3;
    task.wifiOnly = false;
    return task;
}

// Marks the single retry as used and asks the next launch for a rescue. Leaving `m_launching` lets
// `pump` launch the record again; callers pump afterwards.
void DownloadManager::silentRetry(DownloadRecord &record)
{
    m_retried.insert(record.id);
    m_rescueNext.insert(record.id);
    record.state = DownloadState::queued;
    m_launching.remove(record.id);
}

// Updates whose task matches no record, such as a removed one, are dropped. The task is cached as
// last reported.
void DownloadManager::onUpdate(const DownloadTaskUpdate &update)
{
    DownloadRecord *r = nullptr;
    for (DownloadRecord &candidate : m_records) {
        if (taskId(candidate.id) == update.task.taskId) {
            r = &candidate;
            break;
        }
    }
    if (!r)
        return;
    const QString id = r->id;
    m_tasks.insert(id, update.task);

    // Progress updates with an unknown size (negative progress) are ignored, and no progress
    // update is saved. 0.25 of 800,000,000 bytes gives 200,000,000 received bytes.
    if (update.kind == DownloadTaskUpdate::Kind::progress) {
        if (update.progress < 0)
            return;
        if (update.expectedFileSize > 0)
            r->totalBytes = update.expectedFileSize;
        if (r->totalBytes > 0)
            r->receivedBytes = std::llround(update.progress * double(r->totalBytes));
        r->state = DownloadState::downloading;
        if (update.networkSpeed > 0)
            r->speed = update.networkSpeed * 1e6;
        else
            r->speed.reset();
        Q_EMIT changed();
        return;
    }

    bool removed = false;
    bool check = false;
    // A record waiting for another try says so and why, until the try runs or the record ends.
    if (update.status == DownloadTaskStatus::waitingToRetry)
        m_retryReasons.insert(id, update.description.isEmpty() ? QStringLiteral("Falló la descarga")
                                                               : update.description);
    else if (update.status != DownloadTaskStatus::enqueued &&
             !(update.status == DownloadTaskStatus::failed && !m_retried.contains(id)))
        m_retryReasons.remove(id);
    switch (update.status) {
    case DownloadTaskStatus::enqueued:
    case DownloadTaskStatus::waitingToRetry:
        r->state = DownloadState::queued;
        break;
    case DownloadTaskStatus::running:
        r->state = DownloadState::downloading;
        break;
    case DownloadTaskStatus::paused:
        r->state = DownloadState::paused;
        break;
    // Completion is not yet success; `verify` decides after the slot is freed below.
    case DownloadTaskStatus::complete:
        r->state = DownloadState::preparing;
        check = true;
        break;
    // A cancel the manager did not ask for also drops the record.
    case DownloadTaskStatus::canceled:
        m_records.removeIf([&](const DownloadRecord &x) { return x.id == id; });
        m_tasks.remove(id);
        removed = true;
        break;
    // The first failure is turned into a silent retry and the reason kept for display. Another
    // `pump` is also scheduled for the next turn of the event loop.
    case DownloadTaskStatus::failed:
        if (!m_retried.contains(id)) {
            m_retryReasons.insert(id, update.description.isEmpty() ? QStringLiteral("Falló la descarga")
                                                                   : update.description);
            silentRetry(*r);
            QTimer::singleShot(0, this, [this] { pump(); });
        } else {
            r->state = DownloadState::failed;
            r->errorText =
                update.description.isEmpty() ? QStringLiteral("Falló la descarga") : update.description;
        }
        break;
    // A missing file fails at once, with no silent retry.
    case DownloadTaskStatus::notFound:
        r->state = DownloadState::failed;
        r->errorText = QStringLiteral("El servidor dice que el archivo no existe.");
        break;
    }
    if (!removed) {
        if (DownloadRecord *still = find(id))
            still->speed.reset();
    }
    // Paused, complete, canceled, failed and not-found updates free the launch slot and fill it.
    // Enqueued, running and waiting records keep theirs.
    const bool final = update.status != DownloadTaskStatus::enqueued &&
                       update.status != DownloadTaskStatus::running &&
                       update.status != DownloadTaskStatus::waitingToRetry;
    if (final) {
        m_launching.remove(id);
        pump();
    }
    // Written without waiting; a failed write is dropped, and the next save writes the whole list
    // again.
    saveInBackground();
    Q_EMIT changed();
    // The file check may queue the record again, so it comes after the slot was given back.
    if (check)
        (void)verify(id);
}

// Set while a record waits for another attempt, so the list can show why.
std::optional<QString> DownloadManager::retryReason(const QString &id) const
{
    const auto it = m_retryReasons.constFind(id);
    return it == m_retryReasons.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

// A file of at least `kMinimumVideoBytes` makes the record finished and gives it its silent retry
// back. A smaller file is deleted. On the first time the record is retried silently, and its fresh
// launch starts the file anew. On the second it fails, with its size in the text, or the
// empty-file text when nothing arrived.
QCoro::Task<> DownloadManager::verify(QString id)
{
    DownloadRecord *r = find(id);
    if (!r)
        co_return;
    const QString path = filePath(*r);
    const qint64 size = fileSize(path);
    if (size >= kMinimumVideoBytes) {
        r->state = DownloadState::done;
        r->finishedAt = m_clock.now();
        r->totalBytes = r->receivedBytes = size;
        m_retried.remove(id);
        Q_EMIT changed();
        auto saving = saveQuietly();
        co_await saving;
        co_return;
    }
    // Deleting the reply keeps it from being played or counted as a download.
    if (!path.isEmpty())
        QFile::remove(path);
    if (!m_retried.contains(id)) {
        silentRetry(*r);
        Q_EMIT changed();
        pump();
        co_return;
    }
    r->state = DownloadState::failed;
    r->receivedBytes = 0;
    r->errorText = size > 0 ? localized::spanishf(u"El servidor mandó una respuesta de %s en vez del vídeo. Prueba más tarde.",
                                                  {format(size)})
                            : kMissingVideoText;
    Q_EMIT changed();
    auto saving = saveQuietly();
    co_await saving;
}

// --- Saving ---------------------------------------------------------------------------------

QCoro::Task<> DownloadManager::save()
{
    if (!m_files)
        co_return;
    std::function<void(json::Writer &)> encode = [records = m_records](json::Writer &w) {
        json_write::write(w, records);
    };
    auto writing = m_files->writeWith(QString::fromLatin1(kRecordsFile), std::move(encode));
    co_await writing;
}

QCoro::Task<> DownloadManager::saveQuietly()
{
    try {
        auto saving = save();
        co_await saving;
    } catch (const std::exception &) {
        // The next save writes the whole list again.
    }
}

// Not awaited: the caller goes on while the write runs, and `saveQuietly` drops its failures.
void DownloadManager::saveInBackground()
{
    (void)saveQuietly();
}
