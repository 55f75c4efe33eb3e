#pragma once

#include "core/models/episode.h"
#include "core/tmdb/tmdb_episode.h"

#include <QString>

#include <optional>

// How the title page names an episode: the panel's title without the series name, the season
// and episode tag and the year; a merely generic name replaced by the film database's; a
// missing plot and duration taken from it. All pure.
namespace episode_title {

// The episode's own title, cleaned; none when it is generic: a stand-in made by the reader
// (Episode::genericTitle), or nothing left once cleaned, the episode word and a number alone
// ("Capítulo 4") included.
std::optional<QString> own(const Episode &episode, const QString &seriesName);
// own(), else the film database's name when it is a real one.
std::optional<QString> ownWithTmdb(const Episode &episode, const QString &seriesName,
                                   const std::optional<TmdbEpisode> &tmdb);

// own(), or the episode word and number for a generic title ("Episodio 4").
QString display(const Episode &episode, const QString &episodeWord, const QString &seriesName);
// ownWithTmdb(), or the episode word and number.
QString displayWithTmdb(const Episode &episode, const QString &episodeWord, const QString &seriesName,
                        const std::optional<TmdbEpisode> &tmdb);
// The episode with its missing plot and duration filled in from the film database.
Episode enriched(const Episode &episode, const std::optional<TmdbEpisode> &tmdb);
// "45 min", "1 h", "1 h 31 min"; none for no duration or a minute or less.
std::optional<QString> duration(std::optional<double> seconds);

} // namespace episode_title
