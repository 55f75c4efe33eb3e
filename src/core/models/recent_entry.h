#pragma once

#include "core/models/enums.h"
#include "core/util/instant.h"
#include "core/util/json_fwd.h"
#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// One line of the playback history. `url` is the stream address (never an offline copy), kept
// with its credentials masked.
struct RecentEntry : ValueEquality<RecentEntry>
{
    QString playlistID;
    QString itemID;
    QString title;
    MediaKind kind = MediaKind::live;
    std::optional<Uri> logo;
    Uri url;
    double position = 0;
    double duration = 0;
    Instant watchedAt;
    std::optional<QString> seriesItemID;
    std::optional<qint64> seasonNumber;
    std::optional<qint64> episodeNumber;

    auto props() const
    {
        return std::tie(playlistID, itemID, title, kind, logo, url, position, duration, watchedAt,
                        seriesItemID, seasonNumber, episodeNumber);
    }

    // How much was watched, 0 to 1; 0 for anything of a second or less.
    double progress() const;

    void toJson(json::Writer &w) const;
    static RecentEntry fromJson(const json::Object &object);
};
