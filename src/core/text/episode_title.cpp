/*
 * Derives the title an episode shows. First comes its own title, stripped of the series name,
 * season tags, years and edge punctuation. Next comes the film database name when it is not
 * generic, and last the episode word with the episode's number. The patterns are compiled once and
 * shared through patterns(). The file also fills a missing plot and duration from the database and
 * writes durations in minutes or hours.
 */
#include "core/text/episode_title.h"

#include "core/util/ecma_regex.h"
#include "core/util/natural_sort.h"
#include "core/util/text.h"

#include <QRegularExpression>

#include <cmath>

namespace episode_title {

namespace {

struct Patterns
{
    QRegularExpression seasonEpisodeTag = compiled(u"\\bs\\d{1,2}\\s*e\\d{1,3}\\b", true);
    QRegularExpression yearInParens = compiled(u"\\(\\d{4}\\)");
    // Matches only when the whole remaining text is the episode word and a number, so "Episodio 3:
    // El viaje" keeps its text.
    QRegularExpression onlyEpisodeWord = compiled(u"^(episodio|episode|cap[ií]tulo)\\s*\\d+$", true);
    // Strips a run of blanks, dashes, colons, middle dots, bars, periods, underscores and commas
    // at either end.
    QRegularExpression edgeChars =
        compiled(u"^[\\s\\-\u2013\u2014:\u00B7|._,]+|[\\s\\-\u2013\u2014:\u00B7|._,]+$");
    // Case-sensitive, unlike onlyEpisodeWord, so "episode 4" from the database is not treated as
    // generic.
    QRegularExpression tmdbGeneric = compiled(u"^(Episodio|Episode|Capítulo)\\s*\\d+$");

    static QRegularExpression compiled(QStringView pattern, bool caseInsensitive = false)
    {
        QRegularExpression re = ecma_regex::compile(pattern.toString(), caseInsensitive);
        re.optimize();
        return re;
    }
};

const Patterns &patterns()
{
    // Built on the first call and kept for the rest of the program.
    static const Patterns p;
    return p;
}

// Whether the text goes on with a part of a word at `index` (a whole word would be cut there):
// a letter or digit, a combining mark (of a letter written decomposed), an underscore or an
// apostrophe ("Dark's" is one word with "Dark").
bool wordGoesOnAt(QStringView s, qsizetype index)
{
    if (index >= s.size())
        return false;
    const QChar c = s[index];
    if (c == u'_' || c == u'\'' || c == QChar(0x2019))
        return true;
    char32_t code = c.unicode();
    // A surrogate pair is read as one code point, so letters outside the BMP also count.
    if (c.isHighSurrogate() && index + 1 < s.size() && s[index + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(c, s[index + 1]);
    return QChar::isLetterOrNumber(code) || QChar::isMark(code);
}

QString fallback(const Episode &episode, const QString &episodeWord)
{
    return episodeWord + u' ' + QString::number(episode.episodeNumber);
}

} // namespace

std::optional<QString> own(const Episode &episode, const QString &seriesName)
{
    // Titles flagged generic give none at once, so the display falls to the database name or the
    // episode word.
    if (episode.genericTitle)
        return std::nullopt;
    const Patterns &p = patterns();
    QString t = text::trimmed(episode.title);

    // The series name up to " (" is the prefix, so series "Dark (2017)" strips "Dark" from the
    // front of the title.
    const qsizetype open = seriesName.indexOf(u" (");
    const QString prefix =
        text::trimmed(open < 0 ? QStringView(seriesName) : QStringView(seriesName).first(open));
    if (!prefix.isEmpty()) {
        const QString foldedPrefix = natural_sort::foldText(prefix);
        const QString foldedTitle = natural_sort::foldText(t);
        // Only a whole-word prefix: series "Dark" must not turn "Darkness Falls" into "ness Falls".
        if (foldedTitle.startsWith(foldedPrefix) && !wordGoesOnAt(foldedTitle, foldedPrefix.size()))
            t.remove(0, foldedPrefix.size());
    }

    // Tags and years are removed anywhere in the text: "S01E03 Pilot (2017)" becomes " Pilot ",
    // and the edge step then leaves "Pilot".
    t.replace(p.seasonEpisodeTag, QString());
    t.replace(p.yearInParens, QString());
    // The edges first, so that "Dark - Episodio 3" is as generic as "Episodio 3".
    t.replace(p.edgeChars, QString());
    t.replace(p.onlyEpisodeWord, QString());
    // Nothing left means the title held only the series name, tags or the episode word.
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QString> ownWithTmdb(const Episode &episode, const QString &seriesName,
                                   const std::optional<TmdbEpisode> &tmdb)
{
    if (std::optional<QString> t = own(episode, seriesName))
        return t;
    // A database name counts only when it is present, non-empty and not just the episode word and
    // a number.
    if (tmdb && tmdb->name && !tmdb->name->isEmpty() && !patterns().tmdbGeneric.match(*tmdb->name).hasMatch())
        return tmdb->name;
    return std::nullopt;
}

QString display(const Episode &episode, const QString &episodeWord, const QString &seriesName)
{
    return own(episode, seriesName).value_or(fallback(episode, episodeWord));
}

QString displayWithTmdb(const Episode &episode, const QString &episodeWord, const QString &seriesName,
                        const std::optional<TmdbEpisode> &tmdb)
{
    return ownWithTmdb(episode, seriesName, tmdb).value_or(fallback(episode, episodeWord));
}

Episode enriched(const Episode &episode, const std::optional<TmdbEpisode> &tmdb)
{
    if (!tmdb)
        return episode;
    std::optional<QString> plot;
    // The database overview fills only an absent or blank plot. Its runtime, in minutes, fills
    // only an absent duration and only when it is positive.
    if (!episode.plot || text::trimmed(*episode.plot).isEmpty())
        plot = tmdb->overview;
    std::optional<double> seconds;
    if (!episode.durationSeconds && tmdb->runtime && *tmdb->runtime > 0)
        seconds = double(*tmdb->runtime) * 60;
    return episode.copyWith(seconds, plot);
}

std::optional<QString> duration(std::optional<double> seconds)
{
    // Nothing for a minute or less. The negated comparison also turns away NaN.
    if (!seconds || !(*seconds > 60))
        return std::nullopt;
    // Rounds to whole minutes with halves going up: 90 s gives "2 min", and 3,570 s gives 60
    // minutes and so "1 h".
    const double minutes = std::floor(*seconds / 60 + 0.5);
    // Keeps the value inside the qint64 range before the cast.
    if (!std::isfinite(minutes) || minutes >= 9.0e18)
        return std::nullopt;
    const qint64 m = qint64(minutes);
    if (m < 60)
        return QString::number(m) + QStringLiteral(" min");
    const qint64 h = m / 60;
    const qint64 r = m % 60;
    if (r == 0)
        return QString::number(h) + QStringLiteral(" h");
    return QString::number(h) + QStringLiteral(" h ") + QString::number(r) + QStringLiteral(" min");
}

} // namespace episode_title
