/*
 * Writes a playlist as a JSON object and reads one back leniently: a missing or unusable member
 * keeps or takes a default instead of failing the read.
 */
#include "core/models/playlist.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

using namespace json_helpers;

void Playlist::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "id", id);
    json_write::put(w, "name", name);
    json_write::put(w, "kind", kind);
    json_write::put(w, "format", format);
    json_write::put(w, "serverURL", serverURL);
    json_write::put(w, "username", username);
    json_write::put(w, "sourceURLString", sourceURLString);
    json_write::putIf(w, "localFileName", localFileName);
    json_write::put(w, "createdAt", createdAt);
    w.endObject();
}

Playlist Playlist::fromJson(const json::Object &o, const Clock &clock)
{
    Playlist p;
    // A missing or empty id keeps the one the default Playlist was made with.
    if (auto id = looseNonEmpty(o.if_contains("id")))
        p.id = *id;
    if (auto name = looseNonEmpty(o.if_contains("name")))
        p.name = *name;
    p.kind = fromWire<PlaylistKind>(o.if_contains("kind"));
    p.format = fromWire<PlaylistFormat>(o.if_contains("format"));
    p.serverURL = looseString(o.if_contains("serverURL")).value_or(QString());
    p.username = looseString(o.if_contains("username")).value_or(QString());
    // The older key is tried only when the current one is absent; a present but unusable value
    // reads as an empty string.
    const json::Value *source = o.if_contains("sourceURLString");
    if (!source)
        source = o.if_contains("m3uURLString");
    p.sourceURLString = looseString(source).value_or(QString());
    p.localFileName = looseNonEmpty(o.if_contains("localFileName"));
    // Without a usable date, the given clock's current time is taken.
    p.createdAt = looseIsoDate(o.if_contains("createdAt")).value_or(clock.now());
    return p;
}
