#pragma once

#include <QString>

#include <optional>

class MediaItem;
class TmdbService;

// The rules of the poster cards that every grid and row uses.
namespace media_card {

// Poster height of an item's card at a width: films and series are portrait posters, channels and
// radio stations wide logos.
double posterHeight(const MediaItem &item, double width);
// The same by media kind, for cells that hold no item yet.
double posterRatio(bool portrait);

// The year shown on the card: the item's own year text, else the year in its name, else the year
// of a cached film database record. Only films and series have one.
std::optional<QString> yearFor(const MediaItem &item, const TmdbService *tmdb);

// The fallback text of a picture: the first letters of the first two words, upper-cased.
QString initialsOf(const QString &name);

} // namespace media_card
