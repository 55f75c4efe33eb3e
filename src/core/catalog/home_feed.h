#pragma once

#include "core/catalog/visible_items.h"
#include "core/models/enums.h"
#include "core/models/media_category.h"
#include "core/models/media_item.h"
#include "core/models/playlist_content.h"
#include "core/util/clock.h"
#include "core/util/value_equality.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <tuple>

// The rows of the home page, picked from one playlist's catalogue.
struct HomeFeed : ValueEquality<HomeFeed>
{
    static constexpr qsizetype kNewest = 16;
    static constexpr qsizetype kPremieres = 40;
    static constexpr qsizetype kSuggestions = 10;

    QList<MediaItem> newestSeries;
    QList<MediaItem> newestMovies;
    QList<MediaItem> premiereMovies;
    QList<MediaItem> premiereSeries;
    std::optional<MediaCategory> premiereMovieCategory;
    std::optional<MediaCategory> premiereSeriesCategory;
    QList<MediaItem> suggestedSeries;
    QList<MediaItem> suggestedMovies;

    auto props() const
    {
        return std::tie(newestSeries, newestMovies, premiereMovies, premiereSeries, premiereMovieCategory,
                        premiereSeriesCategory, suggestedSeries, suggestedMovies);
    }

    // Every row at once. `excluded` ids are never suggested (what was watched or is in progress);
    // the seen movies and series weight the suggestions by their genres. Rows are cut to their
    // length before blocked items are taken out, so a row can be shorter than its length.
    // The premieres look for the current year of `clock`, in local time.
    static HomeFeed build(const PlaylistContent &content, const QSet<QString> &excluded,
                          const visible_items::BlockTest &isBlocked, const QList<MediaItem> &seenMovies,
                          const QList<MediaItem> &seenSeries, const Clock &clock = Clock::system());
};

namespace home_feed {

// Genre word → how many times it occurs.
using GenreWeights = QHash<QString, qint64>;

struct Premieres
{
    std::optional<MediaCategory> category;
    QList<MediaItem> items;
};

// The first n items, newest first: by `addedAt` (absent counts -1), then by the stream id read
// as a decimal number (its position when it is not one), larger first; else in list order.
QList<MediaItem> newest(const QList<MediaItem> &items, qsizetype n);

// The premiere category of a kind and its newest items (up to HomeFeed::kPremieres): the first
// category whose folded name is, or else contains, "estrenos <year>" and the like for the
// current year, then for the year before; the first such category that holds items wins.
Premieres premieres(const PlaylistContent &content, MediaKind kind, const Clock &clock = Clock::system());

// Up to HomeFeed::kSuggestions items with a logo that are not excluded: those whose genre words
// weigh most, best rated first among equals, filled up with the best rated. Without weights,
// the best rated above 0.
QList<MediaItem> suggestions(const QList<MediaItem> &items, const QSet<QString> &excluded,
                             const GenreWeights &weights);

// How often each genre word (genre_text::splitGenres) occurs in the items' genres.
GenreWeights genreWeights(const QList<MediaItem> &items);

} // namespace home_feed
