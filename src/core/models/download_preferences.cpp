/*
 * Reads and writes DownloadPreferences with strict typing per key: flags come only from JSON
 * booleans, and counts and the limit only from JSON numbers clamped to the struct's bounds. Any
 * key that fails is skipped, so read layers the file over the current values instead of resetting
 * them.
 */
#include "core/models/download_preferences.h"

#include "core/models/json_write.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"

#include <algorithm>
#include <cmath>

namespace {

// The number a member holds, when it holds one (a text that looks like one does not count).
std::optional<double> number(const json::Object &o, std::string_view key)
{
    const json::Value *v = o.if_contains(key);
    // The is_number test comes first, so a string such as "3" is refused even if looseDouble would
    // accept it.
    return v && v->is_number() ? json_helpers::looseDouble(v) : std::nullopt;
}

void takeFlag(const json::Object &o, std::string_view key, bool &field)
{
    if (const json::Value *v = o.if_contains(key); v && v->is_bool())
        field = v->get_bool();
}

void takeCount(const json::Object &o, std::string_view key, int &field, int low, int high)
{
    const auto n = number(o, key);
    // NaN is skipped because std::clamp would pass it through unchanged.
    if (!n || std::isnan(*n))
        return;
    // Truncation goes toward zero and clamping happens before the int conversion, so infinities
    // stay in range: 4.9 gives 4, 9 gives 5, -2 gives 1.
    field = int(std::clamp(std::trunc(*n), double(low), double(high)));
}

} // namespace

qint64 DownloadPreferences::limitBytes() const
{
    // 20.0 becomes 20000000000; a half byte rounds away from zero.
    return qint64(std::llround(limitGB * 1e9));
}

void DownloadPreferences::read(const json::Value &value)
{
    if (!value.is_object())
        return;
    const json::Object &o = value.get_object();
    takeFlag(o, "smartEnabled", smartEnabled);
    takeCount(o, "episodesAhead", episodesAhead, kMinEpisodesAhead, kMaxEpisodesAhead);
    takeFlag(o, "deleteWatched", deleteWatched);
    takeCount(o, "simultaneous", simultaneous, kMinSimultaneous, kMaxSimultaneous);
    // Unlike the counts, the limit keeps its fraction, so 12.5 stays 12.5.
    if (const auto n = number(o, "limitGB"); n && !std::isnan(*n))
        limitGB = std::clamp(*n, kMinLimitGB, kMaxLimitGB);
    takeFlag(o, "wifiOnly", wifiOnly);
}

void DownloadPreferences::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "smartEnabled", smartEnabled);
    json_write::put(w, "episodesAhead", episodesAhead);
    json_write::put(w, "deleteWatched", deleteWatched);
    json_write::put(w, "simultaneous", simultaneous);
    json_write::put(w, "limitGB", limitGB);
    json_write::put(w, "wifiOnly", wifiOnly);
    w.endObject();
}
