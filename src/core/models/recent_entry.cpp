/*
 * Works out how far a history entry got and maps it to and from JSON; reading is lenient, so a
 * missing or unreadable member takes a neutral default rather than failing the entry.
 */
#include "core/models/recent_entry.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

#include <algorithm>

using namespace json_helpers;

double RecentEntry::progress() const
{
    // The negated test also sends a NaN duration to 0. E.g. position 30 of duration 120 gives
    // 0.25; position 200 of 120 is held at 1.
    if (!(duration > 1))
        return 0;
    const double p = position / duration;
    return p > 0 ? std::min(p, 1.0) : 0.0; // NaN reads as nothing watched
}

void RecentEntry::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "playlistID", playlistID);
    json_write::put(w, "itemID", itemID);
    json_write::put(w, "title", title);
    json_write::put(w, "kind", kind);
    json_write::putIf(w, "logo", logo);
    json_write::put(w, "url", url);
    json_write::put(w, "position", position);
    json_write::put(w, "duration", duration);
    json_write::put(w, "watchedAt", watchedAt);
    json_write::putIf(w, "seriesItemID", seriesItemID);
    json_write::putIf(w, "seasonNumber", seasonNumber);
    json_write::putIf(w, "episodeNumber", episodeNumber);
    w.endObject();
}

RecentEntry RecentEntry::fromJson(const json::Object &o)
{
    RecentEntry e;
    e.playlistID = looseString(o.if_contains("playlistID")).value_or(QString());
    e.itemID = looseString(o.if_contains("itemID")).value_or(QString());
    e.title = looseString(o.if_contains("title")).value_or(QString());
    e.kind = fromWire<MediaKind>(o.if_contains("kind"));
    e.logo = looseUri(o.if_contains("logo"));
    e.url = looseUri(o.if_contains("url")).value_or(Uri());
    // A missing or unreadable position or duration reads as 0, which progress() reports as nothing
    // watched.
    e.position = looseFiniteDouble(o.if_contains("position")).value_or(0);
    e.duration = looseFiniteDouble(o.if_contains("duration")).value_or(0);
    // An unreadable watchedAt takes a default Instant, not the current time.
    e.watchedAt = looseIsoDate(o.if_contains("watchedAt")).value_or(Instant());
    e.seriesItemID = looseNonEmpty(o.if_contains("seriesItemID"));
    e.seasonNumber = looseInt(o.if_contains("seasonNumber"));
    e.episodeNumber = looseInt(o.if_contains("episodeNumber"));
    return e;
}
