/*
 * Writes a TmdbEpisode as a JSON object and reads it back. The number is always written, and the
 * optional fields only when present. Reading is loose: a missing or unreadable number becomes 0,
 * and name and overview go through looseNonEmpty.
 */
#include "core/tmdb/tmdb_episode.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

using namespace json_helpers;

void TmdbEpisode::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "number", number);
    json_write::putIf(w, "name", name);
    json_write::putIf(w, "overview", overview);
    json_write::putIf(w, "still", still);
    json_write::putIf(w, "runtime", runtime);
    w.endObject();
}

TmdbEpisode TmdbEpisode::fromJson(const json::Object &o)
{
    TmdbEpisode e;
    e.number = looseInt(o.if_contains("number")).value_or(0);
    e.name = looseNonEmpty(o.if_contains("name"));
    e.overview = looseNonEmpty(o.if_contains("overview"));
    e.still = looseUri(o.if_contains("still"));
    e.runtime = looseInt(o.if_contains("runtime"));
    return e;
}
