#pragma once

#include "core/models/enums.h"
#include "core/models/media_item.h"
#include "core/models/recent_entry.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct GlobalSearchResult;
struct HomeFeed;
struct TmdbTitle;
class UserData;

// The rules of the home page that compute what it shows: the carousel's slides and their lines,
// the continue-watching labels, the premieres row's kind, the carousel's paging and the layout of
// the search results.
namespace home_rules {

constexpr int kMaxSlides = 6;
constexpr qsizetype kContinueWatchingCards = 16;

struct Slide
{
    MediaItem item;
    QString label;
};

// The newest series and movies that have a picture, series first and alternating, at most six.
QList<Slide> slides(const HomeFeed &feed);
// "Nuevo en Series" or "Nuevo en Películas", with the day it was added when the item knows it.
QString slideLabel(const MediaItem &item);
// "5 mar" in Spanish, "Mar 5" in English.
QString dayMonth(const QDate &date, bool english);
// The items' ids joined: a carousel is made anew when this changes.
QString slidesKey(const QList<Slide> &slides);

// The hero's line of year, two genres and rating, joined by middle dots; none without any part.
std::optional<QString> heroMeta(const MediaItem &item, const std::optional<TmdbTitle> &title);
// The item's plot, else the film database's overview.
std::optional<QString> heroPlot(const MediaItem &item, const std::optional<TmdbTitle> &title);
// The rating a search row shows: the item's, else the cached title's; none unless above 0.
std::optional<double> searchRating(const MediaItem &item, const std::optional<TmdbTitle> &title);

// The playback history entry behind a continue-watching card: the item's own, or for a series its
// most recently watched episode.
std::optional<RecentEntry> progressOf(const MediaItem &item, const UserData &data,
                                      const std::optional<QString> &playlistId);
// "T2 · E5" for an episode, else "Serie" or "Película".
QString wideLabel(const MediaItem &item, const std::optional<RecentEntry> &entry);

// The kind the premieres row shows: the chosen one unless it has no premieres and the other has.
MediaKind visiblePremiereKind(MediaKind chosen, const HomeFeed &feed);

// The carousel's automatic advance: the next page, or -1 when it is to stay.
int autoAdvancePage(int page, int count, bool focusInside, bool pendingFocus, bool shown, bool laidOut);
enum class HeroButton { none, play, info };
// The page an arrow key turns to from the focused outer button, or -1 when the key is not the
// carousel's.
int keyPage(int key, int page, int count, HeroButton focused);

// The result grid: columns of about 380 wide for the width, 1 to 6, and the width of each tile.
int searchColumns(double width);
double searchTileWidth(double width);
// The movies section comes before the series one unless the best series hit ranks better.
bool moviesFirst(const GlobalSearchResult &result);

} // namespace home_rules
