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

// The fields that go through every item of a list when it is split into categories come first,
// beside the reference count.
struct Payload : QSharedData
{
    MediaKind kind = MediaKind::live;
    std::optional<QString> categoryID;
    std::optional<QString> groupTitle;
    QString id;
    QString streamID;
    QString name;
    std::optional<Uri> logo;
    std::optional<Uri> directURL;
    std::optional<QString> containerExtension;
    std::optional<QString> epgChannelID;
    std::optional<qint64> number;
    std::unique_ptr<const Details> details; // none when every one of its fields is absent

    const Details &detailsOrNone() const { return details ? *details : kNoDetails; }
};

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
        return std::tie(id(), streamID(), name(), d->kind, logo(), categoryID(), groupTitle(), directURL(),
                        containerExtension(), epgChannelID(), number(), rating(), plot(), year(), cast(),
                        director(), genre(), durationSeconds(), addedAt(), backdrop());
    }
    bool sharesPayloadWith(const MediaItem &other) const { return d == other.d; }

    const QString &id() const { return d->id; }
    const QString &streamID() const { return d->streamID; }
    const QString &name() const { return d->name; }
    MediaKind kind() const { return d->kind; }
    const std::optional<Uri> &logo() const { return d->logo; }
    const std::optional<QString> &categoryID() const { return d->categoryID; }
    const std::optional<QString> &groupTitle() const { return d->groupTitle; }
    const std::optional<Uri> &directURL() const { return d->directURL; }
    const std::optional<QString> &containerExtension() const { return d->containerExtension; }
    const std::optional<QString> &epgChannelID() const { return d->epgChannelID; }
    const std::optional<qint64> &number() const { return d->number; }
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
