/*
 * Turns a title record into JSON and back, and chooses which trailers to offer. toJson always
 * writes the identity, flags and list fields, and writes the optional ones through putIf. fromJson
 * reads every field loosely, so a missing or unreadable value gives a default instead of failing.
 */
#include "core/tmdb/tmdb_title.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

using namespace json_helpers;

QList<QString> TmdbTitle::trailerCandidates() const
{
    // An empty trailerKeys falls back to trailerKey. For example, trailerKeys = [] with trailerKey
    // = "abc" gives {"abc"}.
    if (trailerKeys && !trailerKeys->isEmpty())
        return *trailerKeys;
    if (trailerKey)
        return {*trailerKey};
    return {};
}

// The key names here must match those that fromJson reads, or a round trip drops the field.
void TmdbTitle::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "id", id);
    json_write::put(w, "isSeries", isSeries);
    json_write::put(w, "title", title);
    json_write::putIf(w, "overview", overview);
    json_write::putIf(w, "tagline", tagline);
    json_write::putIf(w, "backdrop", backdrop);
    json_write::putIf(w, "poster", poster);
    json_write::put(w, "genres", genres);
    json_write::putIf(w, "runtime", runtime);
    json_write::putIf(w, "year", year);
    json_write::putIf(w, "rating", rating);
    json_write::put(w, "cast", cast);
    json_write::put(w, "directors", directors);
    json_write::put(w, "complete", complete);
    json_write::putIf(w, "voteCount", voteCount);
    json_write::putIf(w, "trailerKey", trailerKey);
    json_write::putIf(w, "trailerKeys", trailerKeys);
    json_write::putIf(w, "detailsVersion", detailsVersion);
    w.endObject();
}

TmdbTitle TmdbTitle::fromJson(const json::Object &o)
{
    TmdbTitle t;
    // A missing or unreadable id becomes 0, the flags false and the title empty. The optional
    // fields stay unset.
    t.id = looseInt(o.if_contains("id")).value_or(0);
    t.isSeries = looseBool(o.if_contains("isSeries")).value_or(false);
    t.title = looseString(o.if_contains("title")).value_or(QString());
    t.overview = looseNonEmpty(o.if_contains("overview"));
    t.tagline = looseNonEmpty(o.if_contains("tagline"));
    t.backdrop = looseUri(o.if_contains("backdrop"));
    t.poster = looseUri(o.if_contains("poster"));
    t.genres = readTexts(o.if_contains("genres"));
    t.runtime = looseInt(o.if_contains("runtime"));
    t.year = looseNonEmpty(o.if_contains("year"));
    t.rating = looseFiniteDouble(o.if_contains("rating"));
    t.cast = readObjects(o.if_contains("cast"), &TmdbPerson::fromJson);
    t.directors = readTexts(o.if_contains("directors"));
    t.complete = looseBool(o.if_contains("complete")).value_or(false);
    t.voteCount = looseInt(o.if_contains("voteCount"));
    t.trailerKey = looseNonEmpty(o.if_contains("trailerKey"));
    // Set only for an array, so a missing or non-array value leaves trailerKeys unset rather than
    // an empty list.
    if (const json::Value *keys = o.if_contains("trailerKeys"); keys && keys->is_array())
        t.trailerKeys = readTexts(keys);
    t.detailsVersion = looseInt(o.if_contains("detailsVersion"));
    return t;
}
