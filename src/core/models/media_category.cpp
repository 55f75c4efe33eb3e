#include "core/models/media_category.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

json::Object MediaCategory::toJson() const
{
    json::Object o;
    json_write::put(o, "id", id);
    json_write::put(o, "name", name);
    json_write::put(o, "kind", kind);
    return o;
}

MediaCategory MediaCategory::fromJson(const json::Object &o)
{
    MediaCategory c;
    c.id = json_helpers::looseString(o.if_contains("id")).value_or(QString());
    c.name = json_helpers::looseString(o.if_contains("name")).value_or(QString());
    c.kind = fromWire<MediaKind>(o.if_contains("kind"));
    return c;
}
