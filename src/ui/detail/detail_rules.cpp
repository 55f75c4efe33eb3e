#include "ui/detail/detail_rules.h"

#include "core/l10n/localized.h"
#include "core/util/text.h"
#include "core/util/uri.h"

#include <QUrl>
#include <QUrlQuery>

namespace detail_rules {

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
    if (tmdb && *tmdb > 0)
        return Rating{*tmdb, QStringLiteral("TMDB")};
    if (item && *item > 0)
        return Rating{*item, std::nullopt};
    return std::nullopt;
}

QStringList stars(double value, RatingScale scale)
{
    if (scale == RatingScale::ten)
        return {QStringLiteral("full")};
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
    const Episode *first = nullptr;
    for (const Season &season : seasons) {
        for (const Episode &e : season.episodes) {
            if (!first)
                first = &e;
            if (pending && e.seasonNumber == pending->season && e.episodeNumber == pending->episode)
                return e;
        }
    }
    if (!first)
        return std::nullopt;
    for (const Season &season : seasons) {
        for (const Episode &e : season.episodes) {
            if (!isWatched || !isWatched(e))
                return e;
        }
    }
    return *first;
}

QString seasonHeadingCounts(qsizetype episodes, int watched)
{
    return localized::count(episodes, u"episodio", u"episodios") + QStringLiteral(" · ") +
           localized::count(watched, u"visto", u"vistos");
}

std::optional<QString> trailerAddress(const QString &site, const QString &key)
{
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
        host = trimmed;
        if (host.contains(u'/') || host.contains(u'?') || host.contains(u'#') || host.contains(u'@'))
            return std::nullopt;
    }
    if (host.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(host);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    url.setPath(QStringLiteral("/watch"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), QString::fromLatin1(QUrl::toPercentEncoding(key)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace detail_rules
