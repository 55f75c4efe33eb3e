#pragma once

#include "core/models/enums.h"
#include "core/util/instant.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class ImageLoader;
class JsonFileStore;

// How often the caches are emptied on their own.
enum class CacheInterval { never, daily, weekly, biweekly, monthly };

template <>
struct EnumInfo<CacheInterval>
{
    static constexpr std::string_view typeName = "CacheInterval";
    static constexpr std::array values{CacheInterval::never, CacheInterval::daily, CacheInterval::weekly,
                                       CacheInterval::biweekly, CacheInterval::monthly};
    static constexpr std::array<std::string_view, 5> names{"never", "daily", "weekly", "biweekly", "monthly"};
    static constexpr auto wires = names;
    static constexpr CacheInterval fallback = CacheInterval::weekly;
};

namespace cache_prefs {

// The text shown for the value, a key of the text table ("Cada semana").
QString label(CacheInterval interval);
// Days between two cleanings; none for `never`.
std::optional<int> days(CacheInterval interval);
// The value named by a JSON string ("weekly"); `weekly` for anything else, absence included.
CacheInterval parse(const json::Value *raw);

} // namespace cache_prefs

// The user's choices for the local caches, kept in "storage-settings.json": the size limit of the
// artwork cache, which is handed to the artwork loader, and how often the caches are emptied on
// their own. Owned by the application; its owners change the fields and then call save().
class CachePrefs
{
public:
    static constexpr int kMinLimitMB = 100;
    static constexpr int kMaxLimitMB = 5000;
    static const QString kFileName;

    // Defaults until load(): 500 MB, weekly, never cleaned, counted from now.
    explicit CachePrefs(std::shared_ptr<JsonFileStore> files, const Clock &clock, ImageLoader &loader);
    // With the real clock and the program's artwork loader.
    explicit CachePrefs(std::shared_ptr<JsonFileStore> files);

    // The artwork cache limit in megabytes (10^6 bytes), kept within 100..5000.
    int limitMB() const { return m_limitMB; }
    void setLimitMB(int megabytes);
    CacheInterval interval() const { return m_interval; }
    void setInterval(CacheInterval interval) { m_interval = interval; }
    std::optional<Instant> lastCleaned() const { return m_lastCleaned; }
    void setLastCleaned(std::optional<Instant> when) { m_lastCleaned = when; }
    // The reference time of the first automatic cleaning.
    Instant since() const { return m_since; }

    // Reads the file (a missing or damaged one keeps the fields) and hands the limit to the loader.
    QCoro::Task<> load();
    // Hands the limit to the loader and writes the file. Throws FileStoreError.
    QCoro::Task<> save();

    // The last cleaning (or `since`) plus the interval as a fixed number of 24-hour days; none
    // for `never`.
    std::optional<Instant> nextCleaning() const;
    // Whether the current time is past nextCleaning().
    bool due() const;
    // The clock the cleanings are timed by.
    const Clock &clock() const { return m_clock; }

private:
    void apply();

    std::shared_ptr<JsonFileStore> m_files;
    const Clock &m_clock;
    ImageLoader &m_loader;
    int m_limitMB = 500;
    CacheInterval m_interval = CacheInterval::weekly;
    std::optional<Instant> m_lastCleaned;
    Instant m_since;
};
