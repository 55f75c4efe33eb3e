/*
 * Stateless helpers behind the home page and its search. They pick and label carousel slides,
 * compose the hero's meta line and plot, find an item's playback progress and choose which
 * premiere kind is shown. They also turn carousel pages, size the search grid and order the two
 * search sections. Each answers only from its arguments, the user data passed in and the current
 * language.
 */
#include "ui/home/home_rules.h"

#include "core/catalog/genre_text.h"
#include "core/catalog/home_feed.h"
#include "core/catalog/library_view.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/text/display_text.h"
#include "core/tmdb/tmdb_title.h"
#include "core/util/text.h"
#include "state/global_search_result.h"

#include <QDateTime>
#include <Qt>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace home_rules {

namespace {

// Keeps only items that have a logo, in feed order. It stops once kMaxSlides are kept, so long
// feeds are not scanned to the end.
QList<MediaItem> withPicture(const QList<MediaItem> &items)
{
    QList<MediaItem> out;
    for (const MediaItem &item : items) {
        if (out.size() == kMaxSlides)
            break;
        if (item.logo())
            out.append(item);
    }
    return out;
}

} // namespace

QList<Slide> slides(const HomeFeed &feed)
{
    const QList<MediaItem> series = withPicture(feed.newestSeries);
    const QList<MediaItem> movies = withPicture(feed.newestMovies);
    QList<Slide> out;
    // Series and movies alternate, series first, until kMaxSlides. For example, series S1, S2 and
    // movies M1, M2, M3 give S1 M1 S2 M2 M3 when the limit allows five.
    for (qsizetype i = 0; out.size() < kMaxSlides && (i < series.size() || i < movies.size()); ++i) {
        if (i < series.size())
            out.append({series[i], slideLabel(series[i])});
        if (out.size() < kMaxSlides && i < movies.size())
            out.append({movies[i], slideLabel(movies[i])});
    }
    return out;
}

QString slideLabel(const MediaItem &item)
{
    QString label = item.kind() == MediaKind::series ? localized::tr(u"Nuevo en Series")
                                                     : localized::tr(u"Nuevo en Películas");
    // addedAt is taken as seconds and rounded to milliseconds for QDateTime. A zero or negative
    // value adds no date part.
    if (item.addedAt() && *item.addedAt() > 0) {
        const QDate day =
            QDateTime::fromMSecsSinceEpoch(std::llround(*item.addedAt() * 1000), Qt::LocalTime).date();
        label += u" · "_s + localized::tr(u"Añadida el") + u' ' + dayMonth(day, Localized::usesEnglish());
    }
    return label;
}

QString dayMonth(const QDate &date, bool english)
{
    static const char16_t *const englishMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                    u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    static const char16_t *const spanishMonths[] = {u"ene", u"feb", u"mar", u"abr",  u"may", u"jun",
                                                    u"jul", u"ago", u"sept", u"oct", u"nov", u"dic"};
    // After the validity check, month() - 1 is within 0..11, so both arrays are indexed in range.
    // English gives "Mar 5" and Spanish gives "5 mar".
    if (!date.isValid())
        return {};
    const int month = date.month() - 1;
    const QString day = QString::number(date.day());
    if (english)
        return QString::fromUtf16(englishMonths[month]) + u' ' + day;
    return day + u' ' + QString::fromUtf16(spanishMonths[month]);
}

QString slidesKey(const QList<Slide> &slides)
{
    QString key;
    // The ids are simply concatenated, so the key changes whenever the slides' order or membership
    // changes.
    for (const Slide &slide : slides)
        key += slide.item.id();
    return key;
}

std::optional<QString> heroMeta(const MediaItem &item, const std::optional<TmdbTitle> &title)
{
    QStringList parts;
    // The item's year is passed together with a lambda that yields the database record's year, if
    // there is a record.
    if (std::optional<QString> year = display_text::year(item.year(), display_text::OtherYearText::dropped,
                                                         [&] { return title ? title->year : std::nullopt; }))
        parts.append(*year);

    const QStringList genres = title && !title->genres.isEmpty() ? QStringList(title->genres)
                                                                  : genre_text::namesOf(item.genre());
    // At most two genres: the record's genres when it has any, otherwise the names derived from
    // the item's genre.
    parts.append(genres.mid(0, 2));

    double rating = item.rating().value_or(0);
    // !(rating > 0) also catches NaN, so a missing, zero, negative or NaN item rating falls back
    // to the record's rating.
    if (!(rating > 0))
        rating = title ? title->rating.value_or(0) : 0;
    if (rating > 0)
        parts.append(u"★ "_s + display_text::rating(rating));

    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u"  ·  "_s);
}

std::optional<QString> heroPlot(const MediaItem &item, const std::optional<TmdbTitle> &title)
{
    if (item.plot()) {
        const QString plot = text::trimmed(*item.plot());
        if (!plot.isEmpty())
            return plot;
    }
    if (title)
        return title->overview;
    return std::nullopt;
}

std::optional<double> searchRating(const MediaItem &item, const std::optional<TmdbTitle> &title)
{
    if (item.rating() && *item.rating() > 0)
        return item.rating();
    if (title && title->rating && *title->rating > 0)
        return title->rating;
    return std::nullopt;
}

std::optional<RecentEntry> progressOf(const MediaItem &item, const UserData &data,
                                      const std::optional<QString> &playlistId)
{
    if (!playlistId)
        return std::nullopt;
    // The item's own history entry wins. Only a series then searches the recents for episodes
    // played under its id.
    if (std::optional<RecentEntry> own = library_view::historyOf(data, *playlistId, item))
        return own;
    if (item.kind() != MediaKind::series)
        return std::nullopt;
    std::optional<RecentEntry> latest;
    for (const RecentEntry &entry : data.recents()) {
        if (entry.playlistID != *playlistId || entry.seriesItemID != item.id())
            continue;
        // The strict < keeps the first of two entries with equal watchedAt.
        if (!latest || latest->watchedAt < entry.watchedAt)
            latest = entry;
    }
    return latest;
}

QString wideLabel(const MediaItem &item, const std::optional<RecentEntry> &entry)
{
    if (entry) {
        if (std::optional<QString> position =
                display_text::episodePosition(entry->seasonNumber, entry->episodeNumber))
            return *position;
    }
    return item.kind() == MediaKind::series ? localized::tr(u"Serie") : localized::tr(u"Película");
}

MediaKind visiblePremiereKind(MediaKind chosen, const HomeFeed &feed)
{
    // A kind with no premieres gives way to the other. If both are empty, the result is still the
    // opposite of the chosen kind.
    if (chosen == MediaKind::movie && feed.premiereMovies.isEmpty())
        return MediaKind::series;
    if (chosen == MediaKind::series && feed.premiereSeries.isEmpty())
        return MediaKind::movie;
    return chosen;
}

int autoAdvancePage(int page, int count, bool focusInside, bool pendingFocus, bool shown, bool laidOut)
{
    if (focusInside || pendingFocus || !shown || count <= 1 || !laidOut)
        return -1;
    // For example, page 4 of 5 advances to 0. Any focus inside the carousel, a hidden or
    // unlaid-out carousel, or fewer than two pages return -1.
    return (page + 1) % count;
}

int keyPage(int key, int page, int count, HeroButton focused)
{
    if (count <= 1)
        return -1;
    if (key == Qt::Key_Right && focused == HeroButton::info)
        return (page + 1) % count;
    // Adding count before the modulo keeps the result non-negative. For example, Left from page 0
    // of 5 gives 4.
    if (key == Qt::Key_Left && focused == HeroButton::play)
        return (page + count - 1) % count;
    return -1;
}

int searchColumns(double width)
{
    constexpr double tile = 380;
    constexpr double gap = 12;
    // Each tile is 380 wide with 12 between tiles. A width of 1200 gives floor(1212 / 392) = 3
    // columns, and the result is clamped to 1..6.
    return int(std::clamp(std::floor((width + gap) / (tile + gap)), 1.0, 6.0));
}

double searchTileWidth(double width)
{
    const int columns = searchColumns(width);
    // Shares the available width among the columns after the gaps. For example, 1200 with 3
    // columns gives (1200 - 24) / 3 = 392.
    return (width - 12 * (columns - 1)) / columns;
}

bool moviesFirst(const GlobalSearchResult &result)
{
    if (result.movies.isEmpty())
        return false;
    if (result.series.isEmpty())
        return true;
    // The second value of each list's first entry is compared. The smaller one leads, and a tie
    // puts movies first.
    return result.movies.first().second <= result.series.first().second;
}

} // namespace home_rules
