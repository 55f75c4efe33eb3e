/*
 * Turns a card's kind, box size and texts into the numbers and strings that the C++ cards and,
 * through MediaCardRules, the QML cards draw with. Apart from the year and poster lookups, which
 * read the film database service, each function depends only on its arguments and the header's
 * constants.
 */
#include "ui/widgets/media_card_rules.h"

#include "core/models/media_item.h"
#include "core/text/display_text.h"
#include "core/tmdb/tmdb_query.h"
#include "core/tmdb/tmdb_service.h"

#include <algorithm>
#include <cmath>

namespace media_card_rules {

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

double gridCardWidth(bool portrait)
{
    return portrait ? 125 : 155;
}

double fallbackPixelSize(bool icon, double width, double height, qsizetype initialsLength)
{
    if (icon)
        return std::max(16.0, std::min(width, height) * 0.4);
    return std::max(8.0, std::min({height * 0.4, 34.0,
                                   (width - 2 * kFallbackMargin) * 1.4 /
                                       double(std::max<qsizetype>(1, initialsLength))}));
}

bool progressShown(double progress)
{
    return progress > 0.01;
}

double barFraction(double fraction)
{
    // NaN compares false both ways, so it is caught before clamping; 1.3 gives 1 and −0.2 gives 0.
    return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
}

double nameLineHeight()
{
    return kLineHeightFactor * kNamePixelSize;
}

double extraLineHeight()
{
    return kLineHeightFactor * kExtraPixelSize;
}

double gridRowHeight(double posterHeight, bool extraLines)
{
    // A 187.5 poster gives 187.5 + 7 + 2 × 17.4 + 4 = 233.3; the extra lines add 2 × 14.5 + 1 =
    // 30.
    double height = posterHeight + kNameTop + kNameLines * nameLineHeight() + 4;
    if (extraLines)
        height += 2 * extraLineHeight() + 1;
    return height;
}

std::optional<QString> yearFor(const MediaItem &item, const TmdbService *tmdb)
{
    if (!isPortrait(item.kind()))
        return std::nullopt;
    // The lambda supplies the fallback year: the one in the name, else a cached record's.
    return display_text::year(item.year(), display_text::OtherYearText::dropped, [&] {
        std::optional<QString> found = tmdb_query::cleanTitle(item.name()).year;
        // The badge holds four figures: a cached record's year only when it is that long.
        if (!found && tmdb) {
            if (std::optional<TmdbTitle> title = tmdb->cached(item);
                title && title->year && title->year->size() == 4)
                found = std::move(title->year);
        }
        return found;
    });
}

QString initialsOf(const QString &name)
{
    QString out;
    int taken = 0;
    for (const QString &piece : name.split(u' ', Qt::SkipEmptyParts)) {
        if (taken == 2)
            break;
        const QChar first = piece.at(0);
        if (first.isHighSurrogate() && piece.size() > 1 && piece.at(1).isLowSurrogate())
            out += piece.left(2);
        else
            out += first;
        ++taken;
    }
    return out.toUpper();
}

QString iconOf(int kind)
{
    // An int outside the known kinds falls out of the switch to the generic image icon.
    switch (MediaKind(kind)) {
    case MediaKind::live:
        return QStringLiteral("live_tv");
    case MediaKind::radio:
        return QStringLiteral("radio");
    case MediaKind::movie:
        return QStringLiteral("movie");
    case MediaKind::series:
        return QStringLiteral("video_library");
    }
    return QStringLiteral("image");
}

QString subtitleLines(const QString &subtitle)
{
    QString lines = subtitle;
    // "2019 · Drama" becomes two lines, "2019" and "Drama".
    lines.replace(QStringLiteral(" · "), QStringLiteral("\n"));
    return lines;
}

PosterLookup tmdbPoster(const MediaItem &item, TmdbService *tmdb)
{
    if (!tmdb || !isPortrait(item.kind()))
        return {};
    return [tmdb, item] { return posterOf(tmdb, item); };
}

} // namespace media_card_rules
