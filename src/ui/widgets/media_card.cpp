/*
 * Card helpers for films, series, channels and radio: poster height by kind, the year badge text,
 * initials for a missing picture and a poster lookup in the film database. Films and series count
 * as portrait, at 1.5 times the width; the other kinds at 0.606.
 */
#include "ui/widgets/media_card.h"

#include "core/models/media_item.h"
#include "core/tmdb/tmdb_query.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/text.h"

namespace media_card {

namespace {

bool isPortrait(MediaKind kind)
{
    return kind == MediaKind::movie || kind == MediaKind::series;
}

QCoro::Task<std::optional<QString>> posterOf(TmdbService *tmdb, MediaItem item)
{
    const std::optional<TmdbTitle> title = co_await tmdb->basic(std::move(item));
    if (!title || !title->poster)
        co_return std::nullopt;
    co_return title->poster->toString();
}

} // namespace

double posterRatio(bool portrait)
{
    return portrait ? 1.5 : 0.606;
}

double posterHeight(const MediaItem &item, double width)
{
    return width * posterRatio(isPortrait(item.kind()));
}

std::optional<QString> yearFor(const MediaItem &item, const TmdbService *tmdb)
{
    if (!isPortrait(item.kind()))
        return std::nullopt;
    if (item.year()) {
        const QString year = text::trimmed(*item.year());
        // A year text such as "1999-05-01" gives "1999"; one whose first four characters are not
        // all digits falls through to the name.
        if (year.size() >= 4) {
            bool digits = true;
            for (int i = 0; i < 4; ++i)
                digits = digits && year[i] >= u'0' && year[i] <= u'9';
            if (digits)
                return year.left(4);
        }
    }
    if (std::optional<QString> fromName = tmdb_query::cleanTitle(item.name()).year)
        return fromName;
    if (tmdb) {
        // Only a cached record is read, no query is made, and only a four-character year is taken.
        if (const std::optional<TmdbTitle> title = tmdb->cached(item); title && title->year &&
                                                                      title->year->size() == 4)
            return title->year;
    }
    return std::nullopt;
}

QString initialsOf(const QString &name)
{
    QString out;
    int taken = 0;
    for (const QString &piece : name.split(u' ', Qt::SkipEmptyParts)) {
        if (taken == 2)
            break;
        // Empty pieces are skipped by the split, so at(0) exists; "la casa de papel" gives "LC".
        const QChar first = piece.at(0);
        if (first.isHighSurrogate() && piece.size() > 1 && piece.at(1).isLowSurrogate())
            out += piece.left(2);
        else
            out += first;
        ++taken;
    }
    return out.toUpper();
}

PosterLookup tmdbPoster(const MediaItem &item, TmdbService *tmdb)
{
    if (!tmdb || !isPortrait(item.kind()))
        return {};
    // The item is captured by copy, so the lookup does not depend on the caller's item and each
    // call starts a new basic-record query.
    return [tmdb, item] { return posterOf(tmdb, item); };
}

} // namespace media_card
