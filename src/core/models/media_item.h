#pragma once

#include "core/models/enums.h"
#include "core/util/json_fwd.h"
#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QString>

#include <memory>
#include <optional>
#include <tuple>

// The fields of one catalogue entry, in their declared order.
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

// One catalogue entry: a channel, radio station, film or series. Its id is unique within a
// playlist. Catalogues hold hundreds of thousands of these and every view copies them, so the
// fields live in one immutable shared payload: a copy costs one reference count.
class MediaItem : public ValueEquality<MediaItem>
{
public:
    MediaItem();
    explicit MediaItem(MediaItemFields fields);

    const MediaItemFields &fields() const { return *d; }
    auto props() const { return d->props(); }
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
    const std::optional<double> &rating() const { return d->rating; }
    const std::optional<QString> &plot() const { return d->plot; }
    const std::optional<QString> &year() const { return d->year; }
    const std::optional<QString> &cast() const { return d->cast; }
    const std::optional<QString> &director() const { return d->director; }
    const std::optional<QString> &genre() const { return d->genre; }
    const std::optional<double> &durationSeconds() const { return d->durationSeconds; }
    const std::optional<double> &addedAt() const { return d->addedAt; }
    const std::optional<Uri> &backdrop() const { return d->backdrop; }

    // A copy with the given fields replaced; `groupTitle` can only be replaced by a value.
    MediaItem copyWith(std::optional<QString> id = std::nullopt, std::optional<QString> name = std::nullopt,
                       std::optional<MediaKind> kind = std::nullopt,
                       std::optional<QString> groupTitle = std::nullopt) const;

    void toJson(json::Writer &w) const;
    static MediaItem fromJson(const json::Object &object);

private:
    std::shared_ptr<const MediaItemFields> d;
};
