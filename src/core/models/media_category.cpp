/*
 * Converts a media category to and from its JSON object form.
 */
#include "core/models/media_category.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

void MediaCategory::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "id", id);
    json_write::put(w, "name", name);
    json_write::put(w, "kind", kind);
    w.endObject();
}

MediaCategory MediaCategory::fromJson(const json::Object &o)
{
    MediaCategory c;
    // A missing or non-string id or name falls back to an empty string instead of making the whole
    // object fail.
    c.id = json_helpers::looseString(o.if_contains("id")).value_or(QString());
    c.name = json_helpers::looseString(o.if_contains("name")).value_or(QString());
    c.kind = fromWire<MediaKind>(o.if_contains("kind"));
    return c;
}
