#pragma once

#include "core/catalog/visible_items.h"
#include "core/models/media_item.h"
#include "core/models/playlist_content.h"
#include "core/models/recent_entry.h"
#include "core/util/value_equality.h"

#include <QList>
#include <QString>

#include <optional>
#include <tuple>

class UserData;

// The user's five lists of one playlist, made of the playlist's catalogue items.
struct ResolvedLibraries : ValueEquality<ResolvedLibraries>
{
    QList<MediaItem> favorites;        // in the order of the favourites
    QList<MediaItem> watchLater;       // in list order
    QList<MediaItem> continueWatching; // one per history line, newest first, progress in groupTitle
    QList<MediaItem> seenSeries;       // watched series and series in progress, by name
    QList<MediaItem> seenMovies;       // watched movies, by name

    auto props() const { return std::tie(favorites, watchLater, continueWatching, seenSeries, seenMovies); }
};

namespace library_view {

// The library lists of a playlist from the user's marks and history and its loaded catalogue.
// Ids missing from the catalogue are left out, except history lines, which get a stand-in
// (historyItem), as does a line whose id another title holds now (its address is not that
// item's). An episode's line stands for its series when the series is in the catalogue, labelled
// with the episode it is on and the time left; a series is listed once.
ResolvedLibraries resolveLibraries(const UserData &data, const QString &playlistId,
                                   const PlaylistContent &content);

// The item's history line: the line kept under its id when its address is the item's own stream
// (stream_identity::isOwnAddress); none when the line belongs to a title that held the id before.
std::optional<RecentEntry> historyOf(const UserData &data, const QString &playlistId, const MediaItem &item);

// A stand-in for a history line whose item is not in the catalogue: named by the line's title,
// an episode standing as a movie (it plays on its own).
MediaItem historyItem(const RecentEntry &entry);

// "quedan 12 min", "quedan 1 h 5 min" (translated); none for media of a minute or less, with 30
// seconds or less to go, or without a usable duration or position.
std::optional<QString> remainingText(const RecentEntry &entry);

} // namespace library_view
