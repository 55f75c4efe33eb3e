#include "core/models/media_item.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

#include <cmath>

using namespace json_helpers;
using media_item_detail::Details;
using media_item_detail::Payload;

namespace media_item_detail {

constinit const Details kNoDetails{};

} // namespace media_item_detail

namespace {

bool hasDetails(const MediaItemFields &f)
{
    return f.rating || f.plot || f.year || f.cast || f.director || f.genre || f.durationSeconds ||
           f.addedAt || f.backdrop;
}

Payload *emptyPayload()
{
    // Never freed: every default item shares it, and it holds no resources.
    static Payload *const empty = [] {
        auto *p = new Payload;
        p->ref.ref();
        return p;
    }();
    return empty;
}

} // namespace

MediaItem::MediaItem()
    : MediaItem(emptyPayload())
{}

MediaItem::MediaItem(Payload *payload)
    : d(payload)
{}

MediaItem::MediaItem(MediaItemFields f)
    : MediaItem(new Payload)
{
    // A real that is not finite cannot be stored (the cache would read it back as absent).
    for (std::optional<double> *real : {&f.rating, &f.durationSeconds, &f.addedAt}) {
        if (*real && !std::isfinite(**real))
            real->reset();
    }
    auto *p = const_cast<Payload *>(d.data()); // not shared yet
    p->kind = f.kind;
    p->id = std::move(f.id);
    p->streamID = std::move(f.streamID);
    p->name = std::move(f.name);
    p->logo = std::move(f.logo);
    p->categoryID = std::move(f.categoryID);
    p->groupTitle = std::move(f.groupTitle);
    p->directURL = std::move(f.directURL);
    p->containerExtension = std::move(f.containerExtension);
    p->epgChannelID = std::move(f.epgChannelID);
    p->number = f.number;
    if (hasDetails(f)) {
        p->details.reset(new Details{f.rating, std::move(f.plot), std::move(f.year), std::move(f.cast),
                                     std::move(f.director), std::move(f.genre), f.durationSeconds, f.addedAt,
                                     std::move(f.backdrop)});
    }
}

const MediaItemFields MediaItem::fields() const
{
    const Details &x = d->detailsOrNone();
    return MediaItemFields{d->id,           d->streamID,  d->name,
                           d->kind,         d->logo,      d->categoryID,
                           d->groupTitle,   d->directURL, d->containerExtension,
                           d->epgChannelID, d->number,    x.rating,
                           x.plot,          x.year,       x.cast,
                           x.director,      x.genre,      x.durationSeconds,
                           x.addedAt,       x.backdrop};
}

MediaItem MediaItem::copyWith(std::optional<QString> newId, std::optional<QString> newName,
                              std::optional<MediaKind> newKind, std::optional<QString> newGroupTitle) const
{
    auto *p = new Payload;
    MediaItem copy(p);
    p->kind = newKind.value_or(d->kind);
    p->id = newId ? std::move(*newId) : d->id;
    p->streamID = d->streamID;
    p->name = newName ? std::move(*newName) : d->name;
    p->logo = d->logo;
    p->categoryID = d->categoryID;
    p->groupTitle = newGroupTitle ? std::move(newGroupTitle) : d->groupTitle;
    p->directURL = d->directURL;
    p->containerExtension = d->containerExtension;
    p->epgChannelID = d->epgChannelID;
    p->number = d->number;
    if (d->details)
        p->details = std::make_unique<const Details>(*d->details);
    return copy;
}

void MediaItem::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "id", id());
    json_write::put(w, "streamID", streamID());
    json_write::put(w, "name", name());
    json_write::put(w, "kind", kind());
    json_write::putIf(w, "logo", logo());
    json_write::putIf(w, "categoryID", categoryID());
    json_write::putIf(w, "groupTitle", groupTitle());
    json_write::putIf(w, "directURL", directURL());
    json_write::putIf(w, "containerExtension", containerExtension());
    json_write::putIf(w, "epgChannelID", epgChannelID());
    json_write::putIf(w, "number", number());
    json_write::putIf(w, "rating", rating());
    json_write::putIf(w, "plot", plot());
    json_write::putIf(w, "year", year());
    json_write::putIf(w, "cast", cast());
    json_write::putIf(w, "director", director());
    json_write::putIf(w, "genre", genre());
    json_write::putIf(w, "durationSeconds", durationSeconds());
    json_write::putIf(w, "addedAt", addedAt());
    json_write::putIf(w, "backdrop", backdrop());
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
