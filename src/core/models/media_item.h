#pragma once

#include "core/models/enums.h"
#include "core/util/json_fwd.h"
#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

#include <memory>
#include <optional>
#include <tuple>

// The fields of one catalogue entry, in their declared order: what an item is made from.
struct MediaItemFields
{
    QString id;
    QString streamID;
    QString name;
    MediaKind kind = MediaKind::live;
    std::optional<Uri> logo;
    std::optional<QString> categoryID;
    std::optional<QString> groupTitle;
    std::optional<Uri> directURL;
    std::optional<QString> containerExtension;
    std::optional<QString> epgChannelID;
    std::optional<qint64> number;
    std::optional<double> rating;
    std::optional<QString> plot;
    std::optional<QString> year;
    std::optional<QString> cast;
    std::optional<QString> director;
    std::optional<QString> genre;
    std::optional<double> durationSeconds;
    std::optional<double> addedAt; // seconds since 1970-01-01 UTC
    std::optional<Uri> backdrop;

    auto props() const
    {
        return std::tie(id, streamID, name, kind, logo, categoryID, groupTitle, directURL, containerExtension,
                        epgChannelID, number, rating, plot, year, cast, director, genre, durationSeconds,
                        addedAt, backdrop);
    }
};

namespace media_item_detail {

// The fields only films and series carry. Playlists hold hundreds of thousands of channels
// without any of them, so they live apart and are allocated only when one is present.
struct Details
{
    std::optional<double> rating;
    std::optional<QString> plot;
    std::optional<QString> year;
    std::optional<QString> cast;
    std::optional<QString> director;
    std::optional<QString> genre;
    std::optional<double> durationSeconds;
    std::optional<double> addedAt;
    std::optional<Uri> backdrop;
};

// Every field absent.
extern const Details kNoDetails;

// The fields the entries of one group have in common. Every reader gives a group's entries one
// after another, so a run of them keeps one of these instead of a copy of its texts each.
struct Group : QSharedData
{
    std::optional<QString> categoryID;
    std::optional<QString> groupTitle;
    std::optional<QString> containerExtension;
};

// The record of the given values: one of the last few made on this thread when it holds the same
// values, else a new one. Every item is made through here.
QExplicitlySharedDataPointer<const Group> sharedGroup(std::optional<QString> categoryID,
                                                      std::optional<QString> groupTitle,
                                                      std::optional<QString> containerExtension);

// The fields that go through every item of a list when it is split into categories come first,
// beside the reference count.
struct Payload : QSharedData
{
    explicit Payload(QExplicitlySharedDataPointer<const Group> g)
        : group(std::move(g))
    {}

    // A byte each, beside the reference count; hasNumber says whether `number` holds one.
    MediaKind kind : 8 = MediaKind::live;
    bool hasNumber = false;
    QExplicitlySharedDataPointer<const Group> group; // never null
    QString id;
    QString streamID;
    QString name;
    std::optional<Uri> logo;
    std::optional<Uri> directURL;
    std::optional<QString> epgChannelID;
    qint64 number = 0;
    std::unique_ptr<const Details> details; // none when every one of its fields is absent

    const Details &detailsOrNone() const { return details ? *details : kNoDetails; }
};

// Lists hold one payload per entry, by the hundred thousand: within 256 bytes it takes the
// allocator's 256-byte size class; a few bytes more and every entry costs 320 or 384.
static_assert(sizeof(Payload) <= 256, "a payload over 256 bytes takes a larger size class");

} // namespace media_item_detail

// One catalogue entry: a channel, radio station, film or series. Its id is unique within a
// playlist. Catalogues hold hundreds of thousands of these and every view copies them, so the
// fields live in one immutable shared payload: a copy costs one reference count.
class MediaItem : public ValueEquality<MediaItem>
{
public:
    MediaItem();
    explicit MediaItem(MediaItemFields fields);

    // All fields as one record, assembled on each call. Returned const so that code written when
    // this was a reference to the stored record (`auto &f = item.fields()`) still compiles.
    const MediaItemFields fields() const;
    auto props() const
    {
        // The kind and the number are kept packed, so they come as values between the references.
        return std::tuple_cat(
            std::tie(id(), streamID(), name()), std::make_tuple(kind()),
            std::tie(logo(), categoryID(), groupTitle(), directURL(), containerExtension(), epgChannelID()),
            std::make_tuple(number()),
            std::tie(rating(), plot(), year(), cast(), director(), genre(), durationSeconds(), addedAt(),
                     backdrop()));
    }
    bool sharesPayloadWith(const MediaItem &other) const { return d == other.d; }

    const QString &id() const { return d->id; }
    const QString &streamID() const { return d->streamID; }
    const QString &name() const { return d->name; }
    MediaKind kind() const { return d->kind; }
    const std::optional<Uri> &logo() const { return d->logo; }
    const std::optional<QString> &categoryID() const { return d->group->categoryID; }
    const std::optional<QString> &groupTitle() const { return d->group->groupTitle; }
    const std::optional<Uri> &directURL() const { return d->directURL; }
    const std::optional<QString> &containerExtension() const { return d->group->containerExtension; }
    const std::optional<QString> &epgChannelID() const { return d->epgChannelID; }
    std::optional<qint64> number() const
    {
        return d->hasNumber ? std::optional<qint64>(d->number) : std::nullopt;
    }
    const std::optional<double> &rating() const { return d->detailsOrNone().rating; }
    const std::optional<QString> &plot() const { return d->detailsOrNone().plot; }
    const std::optional<QString> &year() const { return d->detailsOrNone().year; }
    const std::optional<QString> &cast() const { return d->detailsOrNone().cast; }
    const std::optional<QString> &director() const { return d->detailsOrNone().director; }
    const std::optional<QString> &genre() const { return d->detailsOrNone().genre; }
    const std::optional<double> &durationSeconds() const { return d->detailsOrNone().durationSeconds; }
    const std::optional<double> &addedAt() const { return d->detailsOrNone().addedAt; }
    const std::optional<Uri> &backdrop() const { return d->detailsOrNone().backdrop; }

    // A copy with the given fields replaced; `groupTitle` can only be replaced by a value.
    MediaItem copyWith(std::optional<QString> id = std::nullopt, std::optional<QString> name = std::nullopt,
                       std::optional<MediaKind> kind = std::nullopt,
                       std::optional<QString> groupTitle = std::nullopt) const;

    void toJson(json::Writer &w) const;
    static MediaItem fromJson(const json::Object &object);

private:
    explicit MediaItem(media_item_detail::Payload *payload);

    QExplicitlySharedDataPointer<const media_item_detail::Payload> d;
};
