#pragma once

#include "core/models/episode.h"
#include "core/tmdb/tmdb_episode.h"

#include <QString>

#include <optional>

// How the title page names an episode: the panel's title without the series name, the season
// and episode tag and the year; a merely generic name replaced by the film database's; a
// missing plot and duration taken from it. All pure.
namespace episode_title {

// The cleaned title, or the episode word and number when nothing is left ("Episodio 4").
QString display(const Episode &episode, const QString &episodeWord, const QString &seriesName);
// display(), with the film database's name in place of a generic title when it has a real one.
QString displayWithTmdb(const Episode &episode, const QString &episodeWord, const QString &seriesName,
                        const std::optional<TmdbEpisode> &tmdb);
// The episode with its missing plot and duration filled in from the film database.
Episode enriched(const Episode &episode, const std::optional<TmdbEpisode> &tmdb);
// "45 min", "1 h", "1 h 31 min"; none for no duration or a minute or less.
std::optional<QString> duration(std::optional<double> seconds);

} // namespace episode_title
