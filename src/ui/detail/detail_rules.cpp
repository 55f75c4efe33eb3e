/*
 * Works out the title page's shown values from the catalogue item, the account's film or series
 * details and the film database's record, as plain functions that keep no state between calls.
 * Most header values follow a fixed order of sources: the film database comes first for the
 * backdrop, rating, genres and cast, and is the only source of the tagline. It comes last for the
 * plot, and is used for the director and a film's duration only after the account's and the item's
 * texts. The series functions walk the seasons in order to pick and label the episode the main
 * button plays. episodeRow merges an episode, its film database record and the user's marks into
 * one list row.
 */
#include "ui/detail/detail_rules.h"

#include "core/catalog/genre_text.h"
#include "core/catalog/library_view.h"
#include "core/l10n/localized.h"
#include "core/text/display_text.h"
#include "core/text/episode_title.h"
#include "core/util/text.h"
#include "core/util/uri.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

namespace detail_rules {

// Null pointers, empty optionals and blank texts are all skipped, so callers can pass kNone for a
// missing source; for {"  ", " Drama "} the result is "Drama".
std::optional<QString> firstText(std::initializer_list<const std::optional<QString> *> candidates)
{
    for (const std::optional<QString> *candidate : candidates) {
        if (candidate && *candidate) {
            QString trimmed = text::trimmed(**candidate);
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return std::nullopt;
}

std::optional<Rating> rating(const std::optional<double> &tmdb, const std::optional<double> &item)
{
    // A score of zero or below counts as no rating, so a film database score of 0 falls through to
    // the catalogue's value.
    if (tmdb && *tmdb > 0)
        return Rating{*tmdb, QStringLiteral("TMDB")};
    if (item && *item > 0)
        return Rating{*item, std::nullopt};
    return std::nullopt;
}

QStringList stars(double value, RatingScale scale)
{
    // On the ten scale one full star sits beside the number, so the value is not looked at.
    if (scale == RatingScale::ten)
        return {QStringLiteral("full")};
    // The 0–10 value is halved onto five stars; for 7.3 the half is 3.65, so stars 1–3 are full,
    // star 4 is half (3.65 ≥ 3.5) and star 5 is empty.
    const double half = value / 2;
    QStringList out;
    for (int i = 1; i <= 5; ++i) {
        if (half >= i)
            out.append(QStringLiteral("full"));
        else if (half >= i - 0.5)
            out.append(QStringLiteral("half"));
        else
            out.append(QStringLiteral("empty"));
    }
    return out;
}

QString seasonCount(qsizetype seasons)
{
    return localized::count(seasons, u"temporada", u"temporadas");
}

QList<TmdbPerson> people(const QList<TmdbPerson> &tmdbCast, const std::optional<QString> &castText)
{
    if (!tmdbCast.isEmpty())
        return tmdbCast;
    QList<TmdbPerson> out;
    if (!castText)
        return out;
    // "Ana, , Luis" gives two people; the blank part between the commas is dropped.
    for (const QString &part : castText->split(u',')) {
        QString name = text::trimmed(part);
        if (!name.isEmpty())
            out.append(TmdbPerson::named(std::move(name)));
    }
    return out;
}

std::optional<Episode> nextEpisode(const QList<Season> &seasons, const std::optional<Pending> &pending,
                                   const std::function<bool(const Episode &)> &isWatched)
{
    // Remembers the very first episode of all seasons, the answer when every episode is watched.
    const Episode *first = nullptr;
    for (const Season &season : seasons) {
        for (const Episode &e : season.episodes) {
            if (!first)
                first = &e;
            // The resume point wins only when it matches an episode's season and number; otherwise
            // the search falls through to the first unwatched episode.
            if (pending && e.seasonNumber == pending->season && e.episodeNumber == pending->episode)
                return e;
        }
    }
    if (!first)
        return std::nullopt;
    for (const Season &season : seasons) {
        for (const Episode &e : season.episodes) {
            // Without a watched test, every episode counts as unwatched and the first one is
            // returned.
            if (!isWatched || !isWatched(e))
                return e;
        }
    }
    // Reached only when every episode is watched, so the series starts over from its first
    // episode.
    return *first;
}

QString seasonHeadingCounts(qsizetype episodes, int watched)
{
    return localized::count(episodes, u"episodio", u"episodios") + QStringLiteral(" · ") +
           localized::count(watched, u"visto", u"vistos");
}

namespace {

// A shared empty value, so itemField and fieldOf can return a reference for an absent source
// without it ever dangling.
const std::optional<QString> kNone;

// A text field of a source that may be missing.
const std::optional<QString> &itemField(const MediaItem *item,
                                        const std::optional<QString> &(MediaItem::*field)() const)
{
    return item ? (item->*field)() : kNone;
}

const std::optional<QString> &fieldOf(const SeriesDetails *series,
                                      std::optional<QString> SeriesDetails::*field)
{
    return series ? series->*field : kNone;
}

bool isSeries(const Sources &sources)
{
    return sources.item.kind() == MediaKind::series;
}

} // namespace

QString tagline(const Sources &sources)
{
    // Only the film database has a tagline; a blank one trims to an empty string.
    return sources.tmdb && sources.tmdb->tagline ? text::trimmed(*sources.tmdb->tagline) : QString();
}

std::optional<Uri> backdrop(const Sources &sources)
{
    // Order of preference: film database, account's film details, the item's own, then the series
    // details.
    std::optional<Uri> found = sources.tmdb ? sources.tmdb->backdrop : std::nullopt;
    if (!found && sources.movieDetails)
        found = sources.movieDetails->backdrop();
    if (!found)
        found = sources.item.backdrop();
    if (!found && sources.seriesDetails)
        found = sources.seriesDetails->backdrop;
    return found;
}

QString metaLine(const Sources &sources, qsizetype seasons)
{
    const MediaItem &item = sources.item;
    const TmdbTitle *tmdb = sources.tmdb;
    QStringList meta;
    // The lambda hands the film database's year to display_text::year, which decides when to use
    // it instead of the item's year text.
    if (const auto year = display_text::year(item.year(), display_text::OtherYearText::kept,
                                             [&] { return tmdb ? tmdb->year : std::nullopt; }))
        meta.append(*year);
    // The season count is shown only once there are seasons, so a series whose seasons have not
    // come shows just its year.
    if (isSeries(sources) && seasons > 0)
        meta.append(seasonCount(seasons));
    if (!isSeries(sources)) {
        const MediaItem *details = sources.movieDetails;
        // The account's duration is used only when it has one; otherwise the item's.
        const std::optional<double> seconds =
            details && details->durationSeconds() ? details->durationSeconds() : item.durationSeconds();
        std::optional<QString> duration = episode_title::duration(seconds);
        // The running time is in minutes and is used only from 1 minute up; 95 becomes 5700
        // seconds.
        if (!duration && tmdb && tmdb->runtime && *tmdb->runtime >= 1)
            duration = episode_title::duration(double(*tmdb->runtime) * 60);
        if (duration)
            meta.append(*duration);
    }
    // With no parts the line is empty.
    return meta.join(QStringLiteral("  ·  "));
}

std::optional<RatingLine> ratingLine(const Sources &sources, RatingScale scale)
{
    const TmdbTitle *tmdb = sources.tmdb;
    const std::optional<Rating> r = rating(tmdb ? tmdb->rating : std::nullopt, sources.item.rating());
    if (!r)
        return std::nullopt;
    RatingLine line;
    line.stars = stars(r->value, scale);
    line.text = display_text::rating(r->value, scale, display_text::RatingForm::withScale);
    QStringList note;
    if (r->label)
        note.append(*r->label);
    // The vote count is added only when above zero; with neither label nor count the note is
    // empty.
    if (tmdb && tmdb->voteCount && *tmdb->voteCount > 0)
        note.append(u'(' + QString::number(*tmdb->voteCount) + u')');
    line.note = note.join(u' ');
    return line;
}

QStringList genres(const Sources &sources)
{
    // The film database's genres win when it has any, capped at five.
    if (sources.tmdb && !sources.tmdb->genres.isEmpty())
        return sources.tmdb->genres.mid(0, 5);
    for (const std::optional<QString> *text :
         {&itemField(sources.movieDetails, &MediaItem::genre), &sources.item.genre(),
          &fieldOf(sources.seriesDetails, &SeriesDetails::genre)}) {
        // The first genre text that is present is split by genre_text::namesOf and capped at five;
        // later sources are not tried once one is present.
        if (*text)
            return genre_text::namesOf(*text).mid(0, 5);
    }
    return {};
}

QString plot(const Sources &sources)
{
    // Copied into a local so it can be passed by address with the others; it is the last choice.
    const std::optional<QString> overview = sources.tmdb ? sources.tmdb->overview : std::nullopt;
    return firstText({&itemField(sources.movieDetails, &MediaItem::plot), &sources.item.plot(),
                      &fieldOf(sources.seriesDetails, &SeriesDetails::plot), &overview})
        .value_or(QString());
}

Credits credits(const Sources &sources)
{
    const MediaItem *details = sources.movieDetails;
    const SeriesDetails *series = sources.seriesDetails;
    const TmdbTitle *tmdb = sources.tmdb;
    const std::optional<QString> castText =
        firstText({&itemField(details, &MediaItem::cast), &sources.item.cast(),
                   &fieldOf(series, &SeriesDetails::cast)});
    std::optional<QString> director =
        firstText({&itemField(details, &MediaItem::director), &sources.item.director(),
                   &fieldOf(series, &SeriesDetails::director)});
    // The film database's directors, joined by ", ", are used only when no source has a director
    // text.
    if (!director && tmdb && !tmdb->directors.isEmpty())
        director = tmdb->directors.join(QStringLiteral(", "));
    Credits out;
    if (director) {
        out.directorLabel = localized::tr(isSeries(sources) ? u"Creación" : u"Dirección");
        out.directorText = *director;
    }
    // The cast is chosen first (film database, else the text) and then cut to 20 people.
    out.people = people(tmdb ? tmdb->cast : QList<TmdbPerson>{}, castText).mid(0, 20);
    return out;
}

QList<QVariantMap> seasonChips(const QList<Season> &seasons, const std::optional<Season> &shown)
{
    QList<QVariantMap> chips;
    // A single season, or none, gets no chips.
    if (seasons.size() < 2)
        return chips;
    for (const Season &season : seasons)
        chips.append(QVariantMap{{QStringLiteral("key"), QString::number(season.number)},
                                 {QStringLiteral("name"), season.name},
                                 {QStringLiteral("selected"), shown && season == *shown}});
    return chips;
}

MainButton seriesButton(const QList<Season> &seasons, const std::optional<Pending> &pending,
                        const std::function<bool(const Episode &)> &isWatched)
{
    MainButton button;
    button.episode = nextEpisode(seasons, pending, isWatched);
    if (!button.episode)
        return button;
    // "Continuar" once there is a resume point or any episode of any season is watched.
    bool started = pending.has_value();
    for (const Season &season : seasons)
        for (const Episode &e : season.episodes)
            started = started || (isWatched && isWatched(e));
    button.shown = true;
    // The verb is followed by the episode's position from display_text::episodePosition.
    button.label = localized::tr(started ? u"Continuar" : u"Reproducir") + u' ' +
                   display_text::episodePosition(button.episode->seasonNumber, button.episode->episodeNumber);
    return button;
}

MainButton movieButton(bool inHistory)
{
    MainButton button;
    button.shown = true;
    button.label = localized::tr(inHistory ? u"Continuar" : u"Reproducir");
    return button;
}

std::optional<ProgressLine> progressLine(const std::optional<RecentEntry> &entry)
{
    // Progress at or below one percent shows nothing; the rest is clamped into 0–1.
    if (!entry || entry->progress() <= 0.01)
        return std::nullopt;
    return ProgressLine{std::clamp(entry->progress(), 0.0, 1.0),
                        library_view::remainingText(*entry).value_or(QString())};
}

EpisodeListModel::Row episodeRow(const Episode &episode, const std::optional<TmdbEpisode> &tmdbEpisode,
                                 const QString &seriesName, const EpisodeMarks &marks,
                                 const QString &fallbackPicture)
{
    // The enriched episode supplies the duration and plot; the title uses the plain episode with
    // the film database record.
    const Episode enriched = episode_title::enriched(episode, tmdbEpisode);
    const std::optional<RecentEntry> &entry = marks.entry;
    EpisodeListModel::Row row;
    // The key is the episode's item id, which the list matches rows by.
    row.key = episode.itemId();
    row.title = QString::number(episode.episodeNumber) + QStringLiteral(". ") +
                episode_title::displayWithTmdb(episode, localized::tr(u"Episodio"), seriesName, tmdbEpisode);
    row.watched = marks.watched;
    row.resume = marks.resume;
    QStringList info;
    if (const auto duration = episode_title::duration(enriched.durationSeconds))
        info.append(*duration);
    // The time left is shown only past one percent, as in progressLine.
    if (entry && entry->progress() > 0.01) {
        if (const auto left = library_view::remainingText(*entry))
            info.append(*left);
    }
    row.info = info.join(QStringLiteral(" · "));
    row.plot = enriched.plot ? text::trimmed(*enriched.plot) : QString();
    // Picture order: the film database's still, the episode's own, then the fallback.
    std::optional<Uri> picture = tmdbEpisode ? tmdbEpisode->still : std::nullopt;
    if (!picture)
        picture = episode.still;
    row.picture = picture ? picture->toString() : fallbackPicture;
    // A bar needs a history entry and either progress past one percent or a watched mark; a
    // watched episode with an entry at 0.4 shows a full bar.
    row.bar = entry && (entry->progress() > 0.01 || row.watched);
    row.barProgress = row.watched ? 1.0 : entry ? std::clamp(entry->progress(), 0.0, 1.0) : 0.0;
    return row;
}

std::optional<QString> trailerAddress(const QString &site, const QString &key)
{
    // Without a key there is nothing to watch.
    if (key.isEmpty())
        return std::nullopt;
    QString host;
    const QString trimmed = text::trimmed(site);
    if (const std::optional<Uri> address = Uri::parse(trimmed); address && address->hasScheme()) {
        if (address->scheme() != u"http" && address->scheme() != u"https")
            return std::nullopt;
        host = QUrl(trimmed).authority(QUrl::FullyEncoded);
        const qsizetype at = host.lastIndexOf(u'@');
        if (at >= 0)
            host = host.mid(at + 1);
    } else {
        // A bare host is refused if it holds path, query, fragment or user characters.
        host = trimmed;
        if (host.contains(u'/') || host.contains(u'?') || host.contains(u'#') || host.contains(u'@'))
            return std::nullopt;
    }
    if (host.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(host);
    // The rebuilt address must be valid and name a host, which catches hosts Qt cannot parse.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    url.setPath(QStringLiteral("/watch"));
    QUrlQuery query;
    // The key is percent-encoded, so "a&b" becomes "a%26b" and cannot add query items.
    query.addQueryItem(QStringLiteral("v"), QString::fromLatin1(QUrl::toPercentEncoding(key)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace detail_rules
