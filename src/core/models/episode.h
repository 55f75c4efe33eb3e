#pragma once

#include "core/util/json_fwd.h"
#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// One episode of a series. It is played, recorded and synchronised under itemId().
struct Episode : ValueEquality<Episode>
{
    QString id;
    QString episodeID;
    QString title;
    // The title is a stand-in made by the reader ("Episodio 4") because the source gave none.
    bool genericTitle = false;
    qint64 seasonNumber = 0;
    qint64 episodeNumber = 0;
    QString containerExtension;
    std::optional<QString> plot;
    std::optional<double> durationSeconds;
    std::optional<Uri> still;

    auto props() const
    {
        return std::tie(id, episodeID, title, genericTitle, seasonNumber, episodeNumber, containerExtension,
                        plot, durationSeconds, still);
    }

    // "episode-" followed by the episode id.
    QString itemId() const { return QStringLiteral("episode-") + episodeID; }

    // A copy with the duration and/or the plot replaced.
    Episode copyWith(std::optional<double> durationSeconds = std::nullopt,
                     std::optional<QString> plot = std::nullopt) const;

    void toJson(json::Writer &w) const;
};
