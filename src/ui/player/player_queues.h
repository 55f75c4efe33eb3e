#pragma once

#include "core/models/media_item.h"
#include "core/models/season.h"
#include "core/tmdb/tmdb_episode.h"
#include "state/playback_job.h"
#include "ui/player/player_entry.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class PlaybackService;

// What the player page is opened with for a job, and the queues it moves along: the visible
// channels of a list, or the episodes of a season. What a playback records is the playback
// service's to decide; the entries only report to it.
namespace player_queues {

// The entry of a job: its progress and its end reported to the playback service.
PlayerEntry entryForJob(QPointer<PlaybackService> playback, const PlaybackJob &job,
                        const std::optional<QString> &title = std::nullopt,
                        const std::optional<QString> &subtitle = std::nullopt);

// The queue of a channel or radio station: the visible items of its own kind, starting at it.
// None when the item is not among them.
std::optional<PlayerQueue> channelQueue(QPointer<PlaybackService> playback, const QList<MediaItem> &visible,
                                        const MediaItem &item);

// The film database's episode of an episode number of the page's season, or none.
using TmdbEpisodeOf = std::function<std::optional<TmdbEpisode>(const Episode &episode)>;

// The title an episode has of its own, or none when it only has the generic one ("Episodio 3").
std::optional<QString> specificTitle(const Episode &episode, const QString &seriesName,
                                     const std::optional<TmdbEpisode> &tmdb);

// What the player shows for an episode: its specific title over "T1 · E3", or nothing of its own
// (the request's title shows).
struct EpisodeTitles
{
    std::optional<QString> title;
    std::optional<QString> subtitle;
};
EpisodeTitles episodeTitles(const Episode &episode, const QString &seriesName,
                            const std::optional<TmdbEpisode> &tmdb);

// The episodes an episode is played among: those of the first season holding it, else itself.
QList<Episode> seasonOf(const QList<Season> &seasons, const Episode &episode);

// The queue through the episodes of a season, starting at `episode`.
PlayerQueue episodeQueue(QPointer<PlaybackService> playback, const QList<Episode> &episodes,
                         const Episode &episode, const MediaItem &series, const TmdbEpisodeOf &tmdbOf);

} // namespace player_queues
