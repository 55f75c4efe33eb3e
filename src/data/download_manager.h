#pragma once

#include "core/models/download_preferences.h"
#include "core/models/download_record.h"
#include "core/models/playback_request.h"
#include "core/net/http_types.h"
#include "data/download_facility.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class JsonFileStore;

// The program's offline downloads: one record per movie or episode, kept in "downloads.json",
// and the user's download preferences, kept in "download-settings.json". Each download is
// handed to the download facility; at most `simultaneous` run at once, nothing new starts past
// the storage limit, every finished file is checked, and a failed download is retried once on
// its own through the stream rescue. Every change notifies through changed().
//
// Addresses are kept with their credentials masked; a download gets its full address from the
// request it was made from or, after a restart, from the address completer.
//
// Lives on the thread that runs the interface.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    // A finished file smaller than this is an error page, not a video.
    static constexpr qint64 kMinimumVideoBytes = 524'288;
    static constexpr auto kGroup = "palimor";
    static constexpr auto kRecordsFile = "downloads.json";
    static constexpr auto kPreferencesFile = "download-settings.json";
    static constexpr auto kFolder = "Downloads";
    static QString defaultUserAgent();

    // What the stream rescue gives for a download address: a better address and the headers to
    // send with it. None when it found nothing to change.
    struct RescuedAddress
    {
        QString url;
        HttpHeaders headers;
    };
    using StreamRescue =
        std::function<QCoro::Task<std::optional<RescuedAddress>>(QString url, QString userAgent)>;
    // The full address of a masked one of a playlist's item.
    using AddressCompleter = std::function<QCoro::Task<Uri>(QString playlistId, QString itemId, Uri masked)>;
    // An address of a playlist as it may be written down, its password masked wherever it stands.
    using AddressMasker = std::function<Uri(const QString &playlistId, const Uri &address)>;
    // Requests for at most `count` episodes of a series of a playlist that follow the given season
    // and episode, in episode order, leaving out those already on disk.
    using NextEpisodes = std::function<QCoro::Task<QList<PlaybackRequest>>(
        QString playlistId, QString seriesItemId, qint64 season, qint64 episode, int count)>;

    // The program's manager over the program's facility, made on first use and kept.
    static DownloadManager &shared();

    explicit DownloadManager(DownloadFacility &facility, QObject *parent = nullptr);
    DownloadManager(DownloadFacility &facility, const Clock &clock, QObject *parent = nullptr);
    ~DownloadManager() override;

    void setStreamRescue(StreamRescue rescue) { m_rescue = std::move(rescue); }
    void setAddressCompleter(AddressCompleter completer) { m_completer = std::move(completer); }
    // Until one is installed, only the passwords the shared helper finds are masked.
    void setAddressMasker(AddressMasker masker) { m_masker = std::move(masker); }
    // Until one is installed, watched episodes are still marked but nothing is queued ahead.
    void setNextEpisodes(NextEpisodes nextEpisodes) { m_nextEpisodes = std::move(nextEpisodes); }

    const QString &userAgent() const { return m_userAgent; }
    void setUserAgent(QString userAgent) { m_userAgent = std::move(userAgent); }

    // Edited in place by the downloads page, which then calls savePreferences().
    DownloadPreferences &preferences() { return m_preferences; }

    // Reads the records and preferences, puts the records in line with the facility's tasks and
    // the files on disk, deletes watched downloads and starts the queue. Runs once.
    QCoro::Task<> start(std::shared_ptr<JsonFileStore> files);
    // Makes a record for the request (unless one exists that has not failed) and starts the queue.
    // Throws RefusedAddressError, before anything changes, for an address that is not http or
    // https, and FileStoreError when the record list cannot be written.
    QCoro::Task<> enqueue(PlaybackRequest request, std::optional<QString> seriesName = {},
                          std::optional<double> durationSeconds = {}, bool smart = false);
    QCoro::Task<> pause(QString id);
    // Resumes a paused download or queues the record again; for a failed one, the retry.
    QCoro::Task<> resume(QString id);
    void retryAllFailed();
    // Removes the record, cancels its task and deletes its file.
    QCoro::Task<> remove(QString id);
    // Deletes every download marked for deletion except the one of the request.
    QCoro::Task<> purgePending(std::optional<PlaybackRequest> keep);
    // The request has been watched to its end or nearly: marks its downloaded episode for deletion
    // and, for a series that has a download, queues the episodes that follow. Returns at once.
    void handleFinished(PlaybackRequest request);
    // One key per next-episodes lookup that runs: playlist id, series item id, season and episode
    // joined by "|".
    const QSet<QString> &smartInFlight() const { return m_smartInFlight; }
    // Throws FileStoreError when the file cannot be written.
    QCoro::Task<> savePreferences();

    std::optional<DownloadRecord> record(const QString &playlistId, const QString &itemId) const;
    // The record's file, when the record is done and the file exists.
    std::optional<QString> localFile(const DownloadRecord &record) const;
    // The folder of the downloaded files.
    QString folder() const;

    // Newest first.
    QList<DownloadRecord> all() const;
    QList<DownloadRecord> finished() const;
    // Neither done nor failed.
    QList<DownloadRecord> unfinished() const;
    QList<DownloadRecord> failedList() const;
    int failedCount() const;
    int activeCount() const;
    qint64 bytesOnDisk() const;

    // "2.5 MB", "734 MB", "1.23 GB".
    static QString format(qint64 bytes);
    // "1.5 MB/s", "820 KB/s".
    static QString formatSpeed(double bytesPerSecond);
    // "45 s", "12 min", "1 h 5 min".
    static QString formatDuration(double seconds);

    // Why a queued record is waiting for another try (a download cut off, a server error), as
    // stored in Spanish; none while it is not waiting for one. Known for this run only.
    std::optional<QString> retryReason(const QString &id) const;

    // The task id of a record id: every character outside A-Z, a-z, 0-9, "_" and "-" becomes "_".
    static QString taskId(const QString &recordId);
    // The file extension of an address: that of its last path segment when it is 2 to 4 letters
    // or digits, else "mp4".
    static QString extension(const Uri &address);

Q_SIGNALS:
    void changed();

private:
    DownloadRecord *find(const QString &id);
    const DownloadRecord *find(const QString &id) const;
    QString filePath(const DownloadRecord &record) const;
    void pump();
    QCoro::Task<> launch(QString id);
    QCoro::Task<> verify(QString id);
    QCoro::Task<> queueNextEpisodes(QString key, QString playlistId, QString seriesItemId, qint64 season,
                                    qint64 episode, std::optional<QString> seriesName);
    void onUpdate(const DownloadTaskUpdate &update);
    void silentRetry(DownloadRecord &record);
    DownloadTask taskFor(const DownloadRecord &record, QString url, HttpHeaders headers) const;
    Uri masked(const QString &playlistId, const Uri &address) const;
    QCoro::Task<> save();
    void saveInBackground();
    QCoro::Task<> saveQuietly();
    QList<DownloadRecord> newestFirst(const std::function<bool(const DownloadRecord &)> &keep) const;

    DownloadFacility &m_facility;
    const Clock &m_clock;
    StreamRescue m_rescue;
    AddressCompleter m_completer;
    AddressMasker m_masker;
    NextEpisodes m_nextEpisodes;
    QSet<QString> m_smartInFlight;
    DownloadPreferences m_preferences;
    std::shared_ptr<JsonFileStore> m_files;
    QString m_userAgent;
    QList<DownloadRecord> m_records;
    QHash<QString, DownloadTask> m_tasks;
    // Full addresses of the records made in this run, by record id; never written down.
    QHash<QString, Uri> m_fullAddresses;
    bool m_started = false;
    QSet<QString> m_launching;
    QSet<QString> m_rescueNext;
    QSet<QString> m_retried;
    QHash<QString, QString> m_retryReasons;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
