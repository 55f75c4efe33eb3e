/*
 * Keeps one short guide per channel key, fetched through the injected fetcher and read back
 * against the injected clock. request() puts keys on a deque, and pump() moves up to kMaxInFlight
 * of them into m_loading and starts a fetch coroutine for each. Every finished fetch stores its
 * sorted list and its fetch time, frees its slot and pumps again. isFresh() decides from the
 * stored list and its age whether a key needs fetching, so readers may call request() as often as
 * they like. Until the fetcher and the playlist test are set, no key is made and nothing is
 * fetched.
 */
#include "state/epg_store.h"

#include "core/models/media_item.h"
#include "core/models/playback_request.h"
#include "core/text/remaining_text.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QPointer>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// keyForRequest takes the stream id as whatever follows this prefix, so "live-42" gives "42".
constexpr QStringView kLivePrefix = u"live-";

qint64 micros(std::chrono::microseconds d)
{
    return d.count();
}

} // namespace

EpgStore &EpgStore::shared()
{
    // Kept until the process ends; never destroyed after the event loop is gone.
    static auto *instance = new EpgStore();
    return *instance;
}

EpgStore::EpgStore(const Clock &clock, std::chrono::milliseconds tickInterval, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_tickInterval(tickInterval)
{}

EpgStore::~EpgStore() = default;

// The prefix and the playlist test must both pass, but the stream id comes from the item's own
// streamID(), not from its id.
std::optional<EpgKey> EpgStore::keyForItem(const MediaItem &item,
                                           const std::optional<QString> &playlistId) const
{
    if (item.kind() != MediaKind::live || !item.id().startsWith(kLivePrefix) || !playlistId ||
        !m_supportsShortEpg || !m_supportsShortEpg(*playlistId))
        return std::nullopt;
    return EpgKey{.playlistId = *playlistId, .streamId = item.streamID()};
}

std::optional<EpgKey> EpgStore::keyForRequest(const PlaybackRequest &request) const
{
    if (!request.isLive || request.kind != MediaKind::live || !request.itemID.startsWith(kLivePrefix) ||
        !m_supportsShortEpg || !m_supportsShortEpg(request.playlistID))
        return std::nullopt;
    return EpgKey{.playlistId = request.playlistID, .streamId = request.itemID.mid(kLivePrefix.size())};
}

void EpgStore::request(const std::optional<EpgKey> &key, bool priority)
{
    if (!key || m_loading.contains(*key) || !m_fetcher)
        return;
    // The tick timer is made on the first request that gets past the guard, even when that key
    // then proves fresh, and it runs from then on.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(m_tickInterval);
        connect(m_timer, &QTimer::timeout, this, &EpgStore::tick);
        m_timer->start();
    }
    if (isFresh(*key))
        return;
    const auto waiting = std::find(m_queue.begin(), m_queue.end(), *key);
    // A priority request moves a waiting key to the front, while a plain one leaves a waiting key
    // where it is, so it never pushes a priority key back.
    if (priority) {
        if (waiting != m_queue.end())
            m_queue.erase(waiting);
        m_queue.push_front(*key);
    } else if (waiting == m_queue.end()) {
        m_queue.push_back(*key);
    }
    pump();
}

void EpgStore::abandon(const std::optional<EpgKey> &key)
{
    if (!key)
        return;
    const auto waiting = std::find(m_queue.begin(), m_queue.end(), *key);
    if (waiting != m_queue.end())
        m_queue.erase(waiting);
}

void EpgStore::forget()
{
    // Loading keys and the in-flight count are kept, so running fetches still free their slots and
    // store their results when they end.
    m_entries.clear();
    m_fetchedAt.clear();
    m_queue.clear();
    Q_EMIT changed();
}

bool EpgStore::isFresh(const EpgKey &key) const
{
    const auto fetched = m_fetchedAt.constFind(key);
    if (fetched == m_fetchedAt.constEnd())
        return false;
    const Instant now = m_clock.now();
    const qint64 age = now.micros - fetched->micros;
    const auto stored = m_entries.constFind(key);
    const QList<EpgEntry> none;
    const QList<EpgEntry> &list = stored == m_entries.constEnd() ? none : *stored;

    // A guide with something on air, or none at all, keeps for half an hour; one whose programmes
    // have all ended is asked again after a minute, one that has not started yet after ten.
    std::chrono::microseconds keeps = 30min;
    // Example: a key fetched 5 minutes ago whose programmes have all ended keeps for 1 minute, so
    // it is stale. With a programme on air it would stay fresh until 30 minutes. A failed fetch
    // stores an empty list, which also keeps for 30 minutes.
    if (!list.isEmpty()) {
        const bool anyUpcoming =
            std::any_of(list.begin(), list.end(), [&](const EpgEntry &e) { return e.end > now; });
        const bool onAir =
            std::any_of(list.begin(), list.end(), [&](const EpgEntry &e) { return e.isNowAt(now); });
        if (!anyUpcoming)
            keeps = 1min;
        else if (!onAir)
            keeps = 10min;
    }
    return age < micros(keeps);
}

void EpgStore::pump()
{
    // Each key is marked loading before changed() is emitted, so listeners see it loading, and a
    // request() for it then returns at once.
    while (m_inFlight < kMaxInFlight && !m_queue.empty()) {
        const EpgKey key = m_queue.front();
        m_queue.pop_front();
        ++m_inFlight;
        m_loading.insert(key);
        Q_EMIT changed();
        fetch(key); // runs on by itself and pumps again when it ends
    }
}

QCoro::Task<> EpgStore::fetch(EpgKey key)
{
    const QPointer<EpgStore> self(this);
    QList<EpgEntry> list;
    try {
        QCoro::Task<QList<EpgEntry>> job = m_fetcher(key.playlistId, key.streamId, kFetchLimit);
        list = co_await std::move(job);
    } catch (...) {
        // A failed fetch is stored as an empty guide, so it is not asked again for a while.
        list.clear();
    }
    // The store may be destroyed while the fetch is suspended; this lets the coroutine end without
    // touching its members.
    if (!self)
        co_return;
    // Sorting by start lets current(), next() and upcoming() scan front to back. The stable sort
    // keeps the fetcher's order for equal starts.
    std::stable_sort(list.begin(), list.end(),
                     [](const EpgEntry &a, const EpgEntry &b) { return a.start < b.start; });
    m_entries.insert(key, std::move(list));
    m_fetchedAt.insert(key, m_clock.now());
    m_loading.remove(key);
    --m_inFlight;
    Q_EMIT changed();
    pump();
}

void EpgStore::tick()
{
    // The emit is skipped when nobody listens, but the timer itself keeps running.
    if (isSignalConnected(QMetaMethod::fromSignal(&EpgStore::changed)))
        Q_EMIT changed();
}

std::optional<EpgEntry> EpgStore::current(const std::optional<EpgKey> &key) const
{
    if (!key)
        return std::nullopt;
    const Instant now = m_clock.now();
    // Entries are in start order, so if entries overlap, the earliest one on air wins.
    for (const EpgEntry &e : m_entries.value(*key)) {
        if (e.isNowAt(now))
            return e;
    }
    return std::nullopt;
}

std::optional<EpgEntry> EpgStore::next(const std::optional<EpgKey> &key) const
{
    if (!key)
        return std::nullopt;
    const Instant now = m_clock.now();
    for (const EpgEntry &e : m_entries.value(*key)) {
        // An entry starting exactly at now counts as next.
        if (e.start >= now)
            return e;
    }
    return std::nullopt;
}

QList<EpgEntry> EpgStore::upcoming(const EpgKey &key) const
{
    const Instant now = m_clock.now();
    QList<EpgEntry> result;
    for (const EpgEntry &e : m_entries.value(key)) {
        if (e.end > now)
            result.append(e);
    }
    return result;
}

double EpgStore::progress(const EpgEntry &entry) const
{
    return entry.progressAt(m_clock.now());
}

bool EpgStore::hasNoGuide(const EpgKey &key) const
{
    // A key that was never fetched, or is being fetched again, is not reported as guideless, so
    // views can tell loading apart from empty.
    return m_fetchedAt.contains(key) && !m_loading.contains(key) && upcoming(key).isEmpty();
}

QString EpgStore::hour(Instant time)
{
    // Example: an instant at 9:05 local time gives "09:05".
    const QTime t = time.toDateTime().toLocalTime().time();
    return QStringLiteral("%1:%2")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString EpgStore::remaining(const EpgEntry &entry, Instant now)
{
    // Integer division drops part seconds first, and minutes are then rounded half away from zero.
    // So 150 s gives 2.5 and then 3 min, 89 s gives 1 min, and a programme that has already ended
    // is clamped to 1.
    const qint64 seconds = (entry.end.micros - now.micros) / 1'000'000;
    return remaining_text::forMinutes(std::max<qint64>(std::llround(double(seconds) / 60.0), 1));
}

QString EpgStore::remaining(const EpgEntry &entry)
{
    // This uses the system clock, not the store's, so it can differ from what a store built with
    // another clock shows.
    return remaining(entry, Clock::system().now());
}
