/*
 * Keeps the cache preferences (artwork size limit, cleaning interval, last cleaning time and a
 * starting time) in a JSON file reached through a shared file store. load() takes each field that
 * is present and valid and keeps the rest, then hands the limit to the artwork loader. save()
 * hands the limit over again and writes every field, with times as local ISO text. nextCleaning()
 * and due() work out the schedule from the interval's day count and the clock given at
 * construction, so storing a new last-cleaning time moves the next one forward.
 */
#include "data/cache_prefs.h"

#include "core/data/directory_json_files.h"
#include "core/util/clock.h"
#include "core/util/iso_date.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/json_writer.h"
#include "data/image_loader.h"

#include <QDateTime>

#include <algorithm>
#include <functional>

namespace {

// One 24-hour day in microseconds is 86,400,000,000, so a weekly interval adds 604,800,000,000
// microseconds to an Instant.
constexpr qint64 kMicrosPerDay = qint64(24) * 3600 * 1000000;

// ISO 8601 in local time without a zone suffix ("2024-05-01T22:15:00.000"), the form the file
// has always held.
QString localIsoText(Instant t)
{
    // The local zone's offset from UTC in seconds at that very instant, so a daylight-saving
    // change is taken per date; a zone two hours ahead gives 7200.
    const int offset = QDateTime::fromMSecsSinceEpoch(t.millis(), Qt::LocalTime).offsetFromUtc();
    // Shifting the instant by the offset and formatting it as UTC gives the local wall-clock time:
    // 20:15Z with an offset of 7200 becomes 22:15, and the trailing "Z" is then chopped.
    QString text = iso_date::format(Instant::fromMicros(t.micros + qint64(offset) * 1000000));
    text.chop(1); // "Z"
    return text;
}

// An absent or non-string member gives none; otherwise the result is whatever iso_date::parse
// makes of the text.
std::optional<Instant> dateMember(const json::Object &object, std::string_view key)
{
    const json::Value *raw = json::member(object, key);
    if (!raw || !raw->is_string())
        return std::nullopt;
    return iso_date::parse(json::toQString(raw->get_string()));
}

} // namespace

namespace cache_prefs {

// The empty text after the switch is only reached for a value outside the five enumerators.
QString label(CacheInterval interval)
{
    switch (interval) {
    case CacheInterval::never:
        return QStringLiteral("Nunca");
    case CacheInterval::daily:
        return QStringLiteral("Cada día");
    case CacheInterval::weekly:
        return QStringLiteral("Cada semana");
    case CacheInterval::biweekly:
        return QStringLiteral("Cada 15 días");
    case CacheInterval::monthly:
        return QStringLiteral("Cada mes");
    }
    return {};
}

// These are fixed day counts, not calendar spans: biweekly is 15 days and monthly always 30.
std::optional<int> days(CacheInterval interval)
{
    switch (interval) {
    case CacheInterval::never:
        return std::nullopt;
    case CacheInterval::daily:
        return 1;
    case CacheInterval::weekly:
        return 7;
    case CacheInterval::biweekly:
        return 15;
    case CacheInterval::monthly:
        return 30;
    }
    return std::nullopt;
}

// The JSON string is matched against each enumerator's wire name; no match falls back to weekly.
CacheInterval parse(const json::Value *raw)
{
    return json_helpers::enumFromWire(
        EnumInfo<CacheInterval>::values, [](CacheInterval e) { return wireView(e); }, raw,
        EnumInfo<CacheInterval>::fallback);
}

} // namespace cache_prefs

const QString CachePrefs::kFileName = QStringLiteral("storage-settings.json");

// m_since starts at the clock's current time, so with no stored file the first automatic cleaning
// falls one interval after this object was made.
CachePrefs::CachePrefs(std::shared_ptr<JsonFileStore> files, const Clock &clock, ImageLoader &loader)
    : m_files(std::move(files))
    , m_clock(clock)
    , m_loader(loader)
    , m_since(clock.now())
{}

CachePrefs::CachePrefs(std::shared_ptr<JsonFileStore> files)
    : CachePrefs(std::move(files), Clock::system(), ImageLoader::shared())
{}

// Out-of-range requests are pulled to the nearest bound: 50 becomes 100 and 9000 becomes 5000.
void CachePrefs::setLimitMB(int megabytes)
{
    m_limitMB = std::clamp(megabytes, kMinLimitMB, kMaxLimitMB);
}

// Megabytes here are 10^6 bytes: the default 500 becomes a limit of 500,000,000 bytes.
void CachePrefs::apply()
{
    m_loader.setMaxBytes(qint64(m_limitMB) * 1000000);
}

QCoro::Task<> CachePrefs::load()
{
    const std::optional<json::Value> document = co_await m_files->read(kFileName);
    if (document && document->is_object()) {
        const json::Object &object = document->get_object();
        const json::Value *limit = json::member(object, "limitMB");
        if (limit && limit->is_number()) {
            // Clamped while still a real number, so that any magnitude converts safely.
            m_limitMB = int(std::clamp(limit->to_number<double>(), double(kMinLimitMB), double(kMaxLimitMB)));
        }
        // The interval is replaced whenever the file is an object, so a file without "interval"
        // resets it to weekly.
        m_interval = cache_prefs::parse(json::member(object, "interval"));
        // Likewise an absent or unreadable "lastCleaned" clears any value set before load().
        m_lastCleaned = dateMember(object, "lastCleaned");
        // Only "since" keeps the current value when it is absent or unreadable.
        m_since = dateMember(object, "since").value_or(m_since);
    }
    // Runs even when the file is missing or damaged, so the loader always receives the limit in
    // force.
    apply();
}

// The fields are copied into locals that the encoder captures by value, so what is written is the
// state at the moment of the call; "lastCleaned" is left out when unset, which load() reads back
// as none.
QCoro::Task<> CachePrefs::save()
{
    apply();
    const int limit = m_limitMB;
    const QString interval = wireString(m_interval);
    const std::optional<QString> lastCleaned =
        m_lastCleaned ? std::optional<QString>(localIsoText(*m_lastCleaned)) : std::nullopt;
    const QString since = localIsoText(m_since);
    std::function<void(json::Writer &)> encode = [=](json::Writer &out) {
        out.beginObject();
        out.key("limitMB");
        out.value(limit);
        out.key("interval");
        out.value(interval);
        if (lastCleaned) {
            out.key("lastCleaned");
            out.value(*lastCleaned);
        }
        out.key("since");
        out.value(since);
        out.endObject();
    };
    co_await m_files->writeWith(kFileName, std::move(encode));
}

// From the last cleaning, or from `since` when there was none: a weekly interval after a cleaning
// at T gives T plus 7 × kMicrosPerDay.
std::optional<Instant> CachePrefs::nextCleaning() const
{
    const std::optional<int> interval = cache_prefs::days(m_interval);
    if (!interval)
        return std::nullopt;
    const Instant from = m_lastCleaned.value_or(m_since);
    return Instant::fromMicros(from.micros + qint64(*interval) * kMicrosPerDay);
}

bool CachePrefs::due() const
{
    const std::optional<Instant> next = nextCleaning();
    // Strictly later: at exactly nextCleaning() it is not yet due, and `never` is never due.
    return next && m_clock.now() > *next;
}
