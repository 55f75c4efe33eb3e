#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringView>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

class HttpClient;

// Limits of the artwork loader. The defaults are the program's; tests shorten the times.
struct ImageLoaderOptions
{
    // Downloads running at once; further callers wait their turn, first come first served.
    int maxDownloads = 6;
    int connectionsPerHost = 6;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds headTimeout{15000};
    // The longest silence while the body arrives (the wait for its first piece included).
    std::chrono::milliseconds bodySilence{25000};
    std::chrono::seconds idleConnectionTimeout{20};
    // Every this many successful disk writes the cache is trimmed.
    int writesPerTrim = 40;
    // A body larger than this is given up: an address that streams without end (a channel
    // given as its own logo) must not fill the memory.
    qint64 maxBodyBytes = 50'000'000;
};

// Fetches the bytes of artwork (logos, posters, backdrops, stills, portraits) by address and keeps
// them in a disk cache, the folder "ImageCache" of the data folder: one file per address, named by
// a hash of the address text, holding the body as received, its modification time marking its last
// use. Concurrent requests for one address share one load, repeats are read from disk, at most
// `maxDownloads` downloads run at once, and an address that failed is not tried again until
// clear(). Every 40th write trims the cache to 90 % of its limit, oldest files first.
//
// Used from the thread that runs the interface; file work runs on workers.
//
// Decoded pictures: a screen shows network pictures through an image provider over bytes(). When
// clear() has emptied the cache it raises `generation`; pictures decoded under an older generation
// must be dropped and requested again (screens put the generation into their image sources).
class ImageLoader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)

public:
    static constexpr qint64 kDefaultMaxBytes = 500'000'000;
    static QString defaultUserAgent();

    // The program's one loader, made on first use and kept for the whole run.
    static ImageLoader &shared();

    explicit ImageLoader(ImageLoaderOptions options = {}, QObject *parent = nullptr);
    ~ImageLoader() override;

    // Uses "ImageCache" inside the data folder, creating it when missing. Throws FileSystemError
    // when it cannot be created; the loader then stays without a disk cache.
    void attach(const QString &dataFolder);
    // The cache folder; empty until attach().
    QString directory() const { return m_directory; }

    QString userAgent() const { return m_userAgent; }
    void setUserAgent(QString userAgent) { m_userAgent = std::move(userAgent); }
    // The size limit of the disk cache in bytes.
    qint64 maxBytes() const { return m_maxBytes; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

    // The bytes of the artwork at the address, or none when they cannot be had. Never throws.
    QCoro::Task<std::optional<QByteArray>> bytes(QString address);

    bool hasFailed(const QString &address) const { return m_failed.contains(address); }
    // Marks an address whose bytes could not be decoded: it is not tried again until clear().
    void markFailed(const QString &address) { m_failed.insert(address); }

    // Brings the disk cache to at most 90 % of the limit when it is over the limit, deleting the
    // least recently used files. Throws FileSystemError when the folder cannot be listed.
    QCoro::Task<> trim();
    // Bytes of the files directly in the cache folder (0 without one). Throws FileSystemError.
    QCoro::Task<qint64> diskUsage();
    // Forgets failed addresses, deletes everything directly in the cache folder (a folder that is
    // not empty stays) and then raises `generation`. Throws FileSystemError when the folder cannot
    // be listed; the generation is raised all the same.
    QCoro::Task<> clear();

    int generation() const { return m_generation; }

    // Blocks until the cache's workers have done what they were given (cache writes not awaited
    // by anyone included); what they hand back still arrives through the event loop.
    static void waitForFileWork();

    // The cache file name of an address text: 64-bit FNV-1a over its UTF-16 code units, read as a
    // signed number and written in lower-case hexadecimal ("-" before the magnitude of a negative
    // value), padded on the left with "0" to 16 characters.
    static QString fileName(QStringView addressText);
    // The cache file of an address; empty when not attached.
    QString filePath(const QString &address) const;

Q_SIGNALS:
    void generationChanged(int generation);

private:
    struct PendingLoad;
    struct PendingWait;
    struct SlotWait;

    QCoro::Task<> load(QString key, std::shared_ptr<PendingLoad> pending);
    void scheduleRemoval(const QString &key, const std::shared_ptr<PendingLoad> &pending);
    QCoro::Task<std::optional<QByteArray>> readDisk(QString key);
    QCoro::Task<std::optional<QByteArray>> throttledDownload(QString address);
    void releaseSlot();
    QCoro::Task<> writeDisk(QString key, QByteArray bytes);

    ImageLoaderOptions m_options;
    std::shared_ptr<HttpClient> m_client;
    QString m_userAgent;
    qint64 m_maxBytes = kDefaultMaxBytes;
    QString m_directory;
    QSet<QString> m_failed;
    QHash<QString, std::shared_ptr<PendingLoad>> m_inFlight;
    QList<std::pair<QString, std::shared_ptr<PendingLoad>>> m_finished;
    std::deque<std::coroutine_handle<>> m_waiters;
    int m_active = 0;
    int m_writes = 0;
    int m_generation = 0;
};
