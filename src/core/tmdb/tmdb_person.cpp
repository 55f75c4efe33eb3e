/*
 * Builds TmdbPerson values and writes them to JSON and back. Id and name are always written, while
 * character and photo only when present. Reading falls back to id 0 and an empty name when those
 * are missing.
 */
#include "core/tmdb/tmdb_person.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

using namespace json_helpers;

TmdbPerson TmdbPerson::named(QString name)
{
    TmdbPerson p;
    p.name = std::move(name);
    return p;
}

void TmdbPerson::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "id", id);
    json_write::put(w, "name", name);
    json_write::putIf(w, "character", character);
    json_write::putIf(w, "photo", photo);
    w.endObject();
}

TmdbPerson TmdbPerson::fromJson(const json::Object &o)
{
    TmdbPerson p;
    p.id = looseInt(o.if_contains("id")).value_or(0);
    p.name = looseString(o.if_contains("name")).value_or(QString());
    // The character is read with looseNonEmpty, while the name takes any string and falls back to
    // an empty one.
    p.character = looseNonEmpty(o.if_contains("character"));
    p.photo = looseUri(o.if_contains("photo"));
    return p;
}
