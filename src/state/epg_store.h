#pragma once

#include "core/models/epg_entry.h"
#include "core/util/clock.h"
#include "state/epg_key.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class MediaItem;
class QTimer;
struct PlaybackRequest;

// The short programme guide of the live channels of Xtream accounts, fetched while some screen
// shows a channel and fetched again when it has gone stale. At most three fetches run at once;
// the others wait in a queue, where requests with priority (the player, the guide sheet) go
// ahead of those of visible rows. A failed fetch counts as an empty guide.
//
// `changed()` is emitted when a fetch starts and ends, on forget(), and every 30 seconds while
// anyone listens, so that on-air marks, progress bars and time-left texts move on.
//
// Used from the thread that runs the interface.
class EpgStore : public QObject
{
    Q_OBJECT

public:
    // Fetches the short guide of a stream of a playlist: (playlist id, stream id, limit).
    // Throwing counts as a failed fetch.
    using Fetcher = std::function<QCoro::Task<QList<EpgEntry>>(QString, QString, int)>;
    // Whether the playlist with this id can give a short guide (an Xtream account).
    using SupportsShortEpg = std::function<bool(const QString &playlistId)>;

    static constexpr int kFetchLimit = 12;
    static constexpr int kMaxInFlight = 3;

    // The program's one store, made on first use and kept for the whole run.
    static EpgStore &shared();

    explicit EpgStore(const Clock &clock = Clock::system(),
                      std::chrono::milliseconds tickInterval = std::chrono::seconds(30),
                      QObject *parent = nullptr);
    ~EpgStore() override;

    void setFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }
    const Fetcher &fetcher() const { return m_fetcher; }
    void setSupportsShortEpg(SupportsShortEpg test) { m_supportsShortEpg = std::move(test); }

    // The key of a live channel listed as "live-…" in an Xtream playlist; none otherwise.
    std::optional<EpgKey> keyForItem(const MediaItem &item, const std::optional<QString> &playlistId) const;
    // The key of a live channel being played from an Xtream playlist; none otherwise.
    std::optional<EpgKey> keyForRequest(const PlaybackRequest &request) const;

    // Asks for the key's guide: queued unless it is loading or still fresh. With priority the
    // key goes to the front of the queue.
    void request(const std::optional<EpgKey> &key, bool priority = false);
    // Takes the key out of the queue; a fetch in flight goes on.
    void abandon(const std::optional<EpgKey> &key);
    // Drops every guide and the queue (another playlist was selected). Fetches in flight go on
    // and store their results.
    void forget();

    // The stored guide of the key, in start order; empty when unknown.
    QList<EpgEntry> entries(const EpgKey &key) const { return m_entries.value(key); }
    // The programme on air now.
    std::optional<EpgEntry> current(const std::optional<EpgKey> &key) const;
    // The first programme starting now or later.
    std::optional<EpgEntry> next(const std::optional<EpgKey> &key) const;
    // The programmes that have not ended, in start order.
    QList<EpgEntry> upcoming(const EpgKey &key) const;
    // How far the programme has run now, from 0 to 1.
    double progress(const EpgEntry &entry) const;
    // The store's idea of now, which decides what is on air.
    Instant now() const { return m_clock.now(); }
    // Fetched at least once, not loading, and nothing left to show.
    bool hasNoGuide(const EpgKey &key) const;
    bool isLoading(const EpgKey &key) const { return m_loading.contains(key); }

    // The keys waiting for a fetch, front first, and the number of fetches in flight.
    QList<EpgKey> queued() const { return QList<EpgKey>(m_queue.begin(), m_queue.end()); }
    int inFlight() const { return m_inFlight; }

    // "HH:MM" in local time, 24-hour.
    static QString hour(Instant time);
    // "quedan 12 min", "quedan 1 h 30 min", "quedan 2 h" (translated): the time until the
    // programme's end in whole minutes, rounded, at least 1.
    static QString remaining(const EpgEntry &entry, Instant now);
    static QString remaining(const EpgEntry &entry);

Q_SIGNALS:
    void changed();

private:
    bool isFresh(const EpgKey &key) const;
    void pump();
    QCoro::Task<> fetch(EpgKey key);
    void tick();

    const Clock &m_clock;
    std::chrono::milliseconds m_tickInterval;
    QHash<EpgKey, QList<EpgEntry>> m_entries;
    QHash<EpgKey, Instant> m_fetchedAt;
    QSet<EpgKey> m_loading;
    std::deque<EpgKey> m_queue;
    int m_inFlight = 0;
    QTimer *m_timer = nullptr;
    Fetcher m_fetcher;
    SupportsShortEpg m_supportsShortEpg;
};
