#pragma once

#include <QString>

#include <optional>

class MediaItem;

// What a catalogue item is searched as in the film database: its cleaned title and year.
namespace tmdb_query {

struct CleanedTitle
{
    QString title;
    std::optional<QString> year; // four digits
};

// A panel's title without country prefixes, quality tags, brackets and the year, which is taken
// apart: "ES | Spider-Man: No Way Home (2021) [4K] HDR" gives "Spider-Man: No Way Home" and 2021.
CleanedTitle cleanTitle(const QString &name);

} // namespace tmdb_query

// What a catalogue item is searched as.
struct TmdbQuery
{
    // "movie" or "tv", "|", the cleaned title in lower case, "|", the year or nothing.
    QString key;
    QString query; // the cleaned title
    std::optional<QString> year;
    bool isSeries = false;

    // None for anything but a movie or series, for episodes and for names that clean to less
    // than two characters.
    static std::optional<TmdbQuery> from(const MediaItem &item);
};
