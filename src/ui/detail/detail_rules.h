#pragma once

#include "core/models/enums.h"
#include "core/models/media_item.h"
#include "core/models/recent_entry.h"
#include "core/models/season.h"
#include "core/models/series_details.h"
#include "core/tmdb/tmdb_episode.h"
#include "core/tmdb/tmdb_person.h"
#include "core/tmdb/tmdb_title.h"
#include "ui/detail/episode_list_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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

// What the page knows of its title: the catalogue item and, once they have come, the account's
// details of a film or of a series and the film database's record.
struct Sources
{
    const MediaItem &item;
    const MediaItem *movieDetails = nullptr;
    const SeriesDetails *seriesDetails = nullptr;
    const TmdbTitle *tmdb = nullptr;
};

// The film database's tagline, trimmed; empty without one.
QString tagline(const Sources &sources);

// A real backdrop: the film database's, else the account's film details', else the item's own,
// else the series details'. None when no source has one (the page then shows the logo).
std::optional<Uri> backdrop(const Sources &sources);

// The line under the title, parts joined by "  ·  ": the year (the item's own year text, else the
// film database's); for a series with seasons, their count; for a film, its duration (the
// account's details', else the item's, else the film database's running time).
QString metaLine(const Sources &sources, qsizetype seasons);

struct RatingLine
{
    QStringList stars;
    QString text;
    // The source's label and the film database's vote count, as in "TMDB (1532)".
    QString note;
};
// The rating row, on the user's scale; none without a rating.
std::optional<RatingLine> ratingLine(const Sources &sources, RatingScale scale);

// At most five genres: the film database's, else those of the first genre text of the account's
// film details, the item and the series details.
QStringList genres(const Sources &sources);

// The first plot of the film details, the item, the series details and the film database; empty
// without one.
QString plot(const Sources &sources);

struct Credits
{
    // "Dirección" for a film, "Creación" for a series (translated); empty without a director.
    QString directorLabel;
    QString directorText;
    // At most 20.
    QList<TmdbPerson> people;
};
// The director (the account's or the item's text, else the film database's directors) and the cast
// row (people()).
Credits credits(const Sources &sources);

// {key, name, selected} of each season, when there are at least two.
QList<QVariantMap> seasonChips(const QList<Season> &seasons, const std::optional<Season> &shown);

struct MainButton
{
    bool shown = false;
    // "Reproducir" or "Continuar" (translated), with the episode's position for a series.
    QString label;
    // The episode it plays, for a series.
    std::optional<Episode> episode;
};
// A series' button: its next episode (nextEpisode()), "Continuar" once any episode was watched or
// one is to be resumed; no button without episodes.
MainButton seriesButton(const QList<Season> &seasons, const std::optional<Pending> &pending,
                        const std::function<bool(const Episode &)> &isWatched);
// A film's button: "Continuar" when the film has a history entry.
MainButton movieButton(bool inHistory);

struct ProgressLine
{
    double progress = 0; // 0 to 1
    // The time left, as in "quedan 12 min".
    QString text;
};
// The progress shown for the history entry of what the button plays: only past one percent.
std::optional<ProgressLine> progressLine(const std::optional<RecentEntry> &entry);

// What an episode's row shows of it and of the user's marks. `fallbackPicture` stands in for an
// episode without a still of its own. The row's download button is the page's to give.
struct EpisodeMarks
{
    bool watched = false;
    std::optional<RecentEntry> entry;
    // The series resumes at this episode.
    bool resume = false;
};
EpisodeListModel::Row episodeRow(const Episode &episode, const std::optional<TmdbEpisode> &tmdbEpisode,
                                 const QString &seriesName, const EpisodeMarks &marks,
                                 const QString &fallbackPicture);

// The watch page of a trailer on the video site: https, the site's host, "/watch", "v" = the key.
// `site` is the deployment's value: a host name or an http(s) address of the site. None when it
// names no host or the key is empty.
std::optional<QString> trailerAddress(const QString &site, const QString &key);

} // namespace detail_rules
