#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class MediaItem;
class TmdbService;

// The rules of the poster cards that every grid and row uses.
namespace media_card_rules {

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

// The fallback icon of a picture by media kind (a MediaKind as an int): live TV, radio, a film,
// a video collection.
QString iconOf(int kind);

// The extra lines under a card's name: the parts of its subtitle, one a line.
QString subtitleLines(const QString &subtitle);

// Asks once for a picture to stand in for a missing or broken one; yields its address or none.
using PosterLookup = std::function<QCoro::Task<std::optional<QString>>()>;

// The film database's poster of a film or series: the lookup asks for the item's basic record and
// yields its poster address. Channels and radio stations get no lookup (an empty function), nor
// does anything without a film database service.
PosterLookup tmdbPoster(const MediaItem &item, TmdbService *tmdb);

} // namespace media_card_rules
