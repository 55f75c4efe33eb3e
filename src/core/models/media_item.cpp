#include "core/models/media_item.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

using namespace json_helpers;

namespace {

const std::shared_ptr<const MediaItemFields> &emptyPayload()
{
    static const auto empty = std::make_shared<const MediaItemFields>();
    return empty;
}

} // namespace

MediaItem::MediaItem()
    : d(emptyPayload())
{}

MediaItem::MediaItem(MediaItemFields fields)
    : d(std::make_shared<const MediaItemFields>(std::move(fields)))
{}

MediaItem MediaItem::copyWith(std::optional<QString> newId, std::optional<QString> newName,
                              std::optional<MediaKind> newKind, std::optional<QString> newGroupTitle) const
{
    MediaItemFields f = *d;
    if (newId)
        f.id = std::move(*newId);
    if (newName)
        f.name = std::move(*newName);
    if (newKind)
        f.kind = *newKind;
    if (newGroupTitle)
        f.groupTitle = std::move(newGroupTitle);
    return MediaItem(std::move(f));
}

void MediaItem::toJson(json::Writer &w) const
{
    const MediaItemFields &f = *d;
    w.beginObject();
    json_write::put(w, "id", f.id);
    json_write::put(w, "streamID", f.streamID);
    json_write::put(w, "name", f.name);
    json_write::put(w, "kind", f.kind);
    json_write::putIf(w, "logo", f.logo);
    json_write::putIf(w, "categoryID", f.categoryID);
    json_write::putIf(w, "groupTitle", f.groupTitle);
    json_write::putIf(w, "directURL", f.directURL);
    json_write::putIf(w, "containerExtension", f.containerExtension);
    json_write::putIf(w, "epgChannelID", f.epgChannelID);
    json_write::putIf(w, "number", f.number);
    json_write::putIf(w, "rating", f.rating);
    json_write::putIf(w, "plot", f.plot);
    json_write::putIf(w, "year", f.year);
    json_write::putIf(w, "cast", f.cast);
    json_write::putIf(w, "director", f.director);
    json_write::putIf(w, "genre", f.genre);
    json_write::putIf(w, "durationSeconds", f.durationSeconds);
    json_write::putIf(w, "addedAt", f.addedAt);
    json_write::putIf(w, "backdrop", f.backdrop);
    w.endObject();
}

MediaItem MediaItem::fromJson(const json::Object &o)
{
    MediaItemFields f;
    f.id = looseString(o.if_contains("id")).value_or(QString());
    f.streamID = looseString(o.if_contains("streamID")).value_or(QString());
    f.name = looseString(o.if_contains("name")).value_or(QString());
    f.kind = fromWire<MediaKind>(o.if_contains("kind"));
    f.logo = looseUri(o.if_contains("logo"));
    f.categoryID = looseNonEmpty(o.if_contains("categoryID"));
    f.groupTitle = looseNonEmpty(o.if_contains("groupTitle"));
    f.directURL = looseUri(o.if_contains("directURL"));
    f.containerExtension = looseNonEmpty(o.if_contains("containerExtension"));
    f.epgChannelID = looseNonEmpty(o.if_contains("epgChannelID"));
    f.number = looseInt(o.if_contains("number"));
    f.rating = looseDouble(o.if_contains("rating"));
    f.plot = looseNonEmpty(o.if_contains("plot"));
    f.year = looseNonEmpty(o.if_contains("year"));
    f.cast = looseNonEmpty(o.if_contains("cast"));
    f.director = looseNonEmpty(o.if_contains("director"));
    f.genre = looseNonEmpty(o.if_contains("genre"));
    f.durationSeconds = looseDouble(o.if_contains("durationSeconds"));
    f.addedAt = looseDouble(o.if_contains("addedAt"));
    f.backdrop = looseUri(o.if_contains("backdrop"));
    return MediaItem(std::move(f));
}
