#pragma once

#include "core/models/media_item.h"

#include <QList>

#include <utility>

// The movies and series of the selected catalogue whose names hold every word of a query, best
// first. A rank is 0 when the name starts with the query, 1 when a word of it does, 2 otherwise.
struct GlobalSearchResult
{
    static constexpr qsizetype kMaxHits = 30;

    QList<std::pair<MediaItem, int>> movies;
    QList<std::pair<MediaItem, int>> series;
    // The hits before the lists were cut to kMaxHits.
    qsizetype movieTotal = 0;
    qsizetype seriesTotal = 0;

    bool isEmpty() const { return movies.isEmpty() && series.isEmpty(); }
};
