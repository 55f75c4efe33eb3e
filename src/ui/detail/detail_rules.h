#pragma once

#include "core/models/enums.h"
#include "core/models/season.h"
#include "core/tmdb/tmdb_person.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The values of a title page that follow from its sources (the account's details, the catalogue
// item and the film database). All pure.
namespace detail_rules {

// The first text that is not blank, trimmed; none when every one is blank or absent.
std::optional<QString> firstText(std::initializer_list<const std::optional<QString> *> candidates);

struct Rating
{
    double value = 0; // 0 to 10
    std::optional<QString> label;
};
// The film database's rating when above 0 (labelled "TMDB"), else the catalogue's when above 0.
std::optional<Rating> rating(const std::optional<double> &tmdb, const std::optional<double> &item);
// The stars drawn: one full star on the ten scale; five stars ("full", "half", "empty") for half
// the value on the five scale.
QStringList stars(double value, RatingScale scale);

// "1 temporada", "3 temporadas" (the word translated).
QString seasonCount(qsizetype seasons);

// The people of the cast row: the film database's when there are any, else one per name of the
// catalogue's cast text (split at commas, trimmed, blanks left out).
QList<TmdbPerson> people(const QList<TmdbPerson> &tmdbCast, const std::optional<QString> &castText);

struct Pending
{
    qint64 season = 0;
    qint64 episode = 0;
};
// The episode the main button offers: the resume point's when it is among the seasons, else the
// first one not watched, else (all watched) the first one; none without episodes.
std::optional<Episode> nextEpisode(const QList<Season> &seasons, const std::optional<Pending> &pending,
                                   const std::function<bool(const Episode &)> &isWatched);

// "10 episodios · 3 vistos" (the words translated).
QString seasonHeadingCounts(qsizetype episodes, int watched);

// The watch page of a trailer on the video site: https, the site's host, "/watch", "v" = the key.
// `site` is the deployment's value: a host name or an http(s) address of the site. None when it
// names no host or the key is empty.
std::optional<QString> trailerAddress(const QString &site, const QString &key);

} // namespace detail_rules
