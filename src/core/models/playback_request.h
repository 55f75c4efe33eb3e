#pragma once

#include "core/models/enums.h"
#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// One thing to be played, and how its progress is recorded.
struct PlaybackRequest : ValueEquality<PlaybackRequest>
{
    Uri url; // the offline copy when one exists, else the stream address
    QString title;
    MediaKind kind = MediaKind::live;
    std::optional<QString> subtitle;
    bool isLive = false; // progress of live channels and radio is never recorded
    std::optional<double> resumeSeconds;
    QString progressKey;
    QString playlistID;
    QString itemID;
    std::optional<Uri> logo;
    std::optional<QString> seriesItemID;
    std::optional<qint64> seasonNumber;
    std::optional<qint64> episodeNumber;
    std::optional<Uri> remoteURL; // the stream address when `url` is an offline copy

    auto props() const
    {
        return std::tie(url, title, kind, subtitle, isLive, resumeSeconds, progressKey, playlistID, itemID,
                        logo, seriesItemID, seasonNumber, episodeNumber, remoteURL);
    }
};
