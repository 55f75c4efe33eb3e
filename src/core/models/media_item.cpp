#include "core/models/media_item.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

using namespace json_helpers;
using media_item_detail::Details;
using media_item_detail::Payload;

namespace media_item_detail {

constinit const Details kNoDetails{};

namespace {

bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    // The entries of a group usually carry one shared string: the pointer settles it.
    if (a->constData() == b->constData() && a->size() == b->size())
        return true;
    return *a == *b;
}

// A record outlives its items in the cache below, so it keeps no text over memory it does not own.
void own(std::optional<QString> &text)
{
    if (text && !text->isEmpty() && !text->data_ptr().d_ptr())
        text = QString(text->constData(), text->size());
}

} // namespace

QExplicitlySharedDataPointer<const Group> sharedGroup(std::optional<QString> categoryID,
                                                      std::optional<QString> groupTitle,
                                                      std::optional<QString> containerExtension)
{
    using Pointer = QExplicitlySharedDataPointer<const Group>;
    if (!categoryID && !groupTitle && !containerExtension) {
        // Never freed: every item without the three shares it, and it holds no resources.
        static const Group *const none = [] {
            auto *g = new Group;
            g->ref.ref();
            return g;
        }();
        return Pointer(none);
    }
    // The records made last on this thread, the latest first. Items are made on several threads
    // at once, each with a cache of its own; the records themselves are immutable and their
    // reference counts atomic, so they go between threads like the items.
    thread_local std::array<Pointer, 4> recent;
    for (size_t i = 0; i < recent.size() && recent[i]; ++i) {
        const Group &g = *recent[i];
        if (sameText(g.categoryID, categoryID) && sameText(g.groupTitle, groupTitle) &&
            sameText(g.containerExtension, containerExtension)) {
            std::rotate(recent.begin(), recent.begin() + qsizetype(i), recent.begin() + qsizetype(i) + 1);
            return recent.front();
        }
    }
    for (std::optional<QString> *text : {&categoryID, &groupTitle, &containerExtension})
        own(*text);
    auto *made = new Group;
    made->categoryID = std::move(categoryID);
    made->groupTitle = std::move(groupTitle);
    made->containerExtension = std::move(containerExtension);
    std::move_backward(recent.begin(), recent.end() - 1, recent.end());
    recent.front() = Pointer(made);
    return recent.front();
}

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
        auto *p = new Payload(media_item_detail::sharedGroup({}, {}, {}));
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
    : MediaItem(new Payload(media_item_detail::sharedGroup(std::move(f.categoryID), std::move(f.groupTitle),
                                                           std::move(f.containerExtension))))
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
    p->directURL = std::move(f.directURL);
    p->epgChannelID = std::move(f.epgChannelID);
    p->hasNumber = f.number.has_value();
    p->number = f.number.value_or(0);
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
                           d->kind,         d->logo,      categoryID(),
                           groupTitle(),    d->directURL, containerExtension(),
                           d->epgChannelID, number(),     x.rating,
                           x.plot,          x.year,       x.cast,
                           x.director,      x.genre,      x.durationSeconds,
                           x.addedAt,       x.backdrop};
}

MediaItem MediaItem::copyWith(std::optional<QString> newId, std::optional<QString> newName,
                              std::optional<MediaKind> newKind, std::optional<QString> newGroupTitle) const
{
    auto *p = new Payload(newGroupTitle ? media_item_detail::sharedGroup(
                                              categoryID(), std::move(newGroupTitle), containerExtension())
                                        : d->group);
    MediaItem copy(p);
    p->kind = newKind.value_or(d->kind);
    p->hasNumber = d->hasNumber;
    p->id = newId ? std::move(*newId) : d->id;
    p->streamID = d->streamID;
    p->name = newName ? std::move(*newName) : d->name;
    p->logo = d->logo;
    p->directURL = d->directURL;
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

namespace {

// The members fromJson() reads, in the order of the stored form.
enum Field : uint8_t {
    IdField,
    StreamIdField,
    NameField,
    KindField,
    LogoField,
    CategoryIdField,
    GroupTitleField,
    DirectUrlField,
    ContainerExtensionField,
    EpgChannelIdField,
    NumberField,
    RatingField,
    PlotField,
    YearField,
    CastField,
    DirectorField,
    GenreField,
    DurationSecondsField,
    AddedAtField,
    BackdropField,
    FieldCount
};

constexpr std::array<std::string_view, FieldCount> kFieldNames{
    "id",           "streamID",  "name",
    "kind",         "logo",      "categoryID",
    "groupTitle",   "directURL", "containerExtension",
    "epgChannelID", "number",    "rating",
    "plot",         "year",      "cast",
    "director",     "genre",     "durationSeconds",
    "addedAt",      "backdrop"};

// The member values of the record's fields, found in one walk over the object: a catalogue holds
// hundreds of thousands of items, and looking each field up by name scans the object again. The
// names are tried from the one after the last found, so members in the stored order match at the
// first try.
std::array<const json::Value *, FieldCount> fieldsOf(const json::Object &o)
{
    std::array<const json::Value *, FieldCount> at{};
    size_t next = 0;
    for (const auto &member : o) {
        const std::string_view key(member.key().data(), member.key().size());
        for (size_t tried = 0; tried < FieldCount; ++tried) {
            const size_t f = (next + tried) % FieldCount;
            if (key == kFieldNames[f]) {
                at[f] = &member.value();
                next = f + 1;
                break;
            }
        }
    }
    return at;
}

} // namespace

MediaItem MediaItem::fromJson(const json::Object &o)
{
    const std::array<const json::Value *, FieldCount> v = fieldsOf(o);
    MediaItemFields f;
    f.id = looseString(v[IdField]).value_or(QString());
    f.streamID = looseString(v[StreamIdField]).value_or(QString());
    f.name = looseString(v[NameField]).value_or(QString());
    f.kind = fromWire<MediaKind>(v[KindField]);
    f.logo = looseUri(v[LogoField]);
    f.categoryID = looseNonEmpty(v[CategoryIdField]);
    f.groupTitle = looseNonEmpty(v[GroupTitleField]);
    f.directURL = looseUri(v[DirectUrlField]);
    f.containerExtension = looseNonEmpty(v[ContainerExtensionField]);
    f.epgChannelID = looseNonEmpty(v[EpgChannelIdField]);
    f.number = looseInt(v[NumberField]);
    f.rating = looseDouble(v[RatingField]);
    f.plot = looseNonEmpty(v[PlotField]);
    f.year = looseNonEmpty(v[YearField]);
    f.cast = looseNonEmpty(v[CastField]);
    f.director = looseNonEmpty(v[DirectorField]);
    f.genre = looseNonEmpty(v[GenreField]);
    f.durationSeconds = looseDouble(v[DurationSecondsField]);
    f.addedAt = looseDouble(v[AddedAtField]);
    f.backdrop = looseUri(v[BackdropField]);
    return MediaItem(std::move(f));
}
