#pragma once

#include <QCoroTask>
#include <QRgb>
#include <QString>

#include <functional>
#include <optional>

class MediaItem;
class TmdbService;

// The rules of the poster cards that every grid and row uses, and how they look: every size and
// colour of a card is here once, read by the C++ that draws and measures cards and, through the
// MediaCardRules singleton, by the QML cards. Sizes are logical pixels.
namespace media_card_rules {

// Poster height of an item's card at a width: films and series are portrait posters, channels and
// radio stations wide logos.
double posterHeight(const MediaItem &item, double width);
// The same by media kind, for cells that hold no item yet.
double posterRatio(bool portrait);

// The width of a grid's cards: portrait posters are narrower than wide logos.
double gridCardWidth(bool portrait);

// The picture's box, and the fallback drawn in it in place of a missing picture: the initials, or
// without any the kind's icon, dimmed.
inline constexpr QRgb kPosterBoxColour = qRgb(0x1B, 0x1E, 0x24);
inline constexpr QRgb kFallbackColour = qRgba(255, 255, 255, 0x8C);
// Room kept free round the fallback's text on either side.
inline constexpr double kFallbackMargin = 8;
// The icon a little under half the box; the initials as large as fit the box's width, at most 34.
// Sizes by hand: fitting the text by measure would lay it out again and again, on every card.
double fallbackPixelSize(bool icon, double width, double height, qsizetype initialsLength);

// The marks over a poster: the year badge, then the favourite's heart, from its top left corner;
// the seen mark in its top right corner; a bar along its bottom edge.
inline constexpr double kMarkMargin = 6;
inline constexpr double kMarkSpacing = 4;
// The year in small white bold figures on a dark box.
inline constexpr double kBadgeHeight = 18;
inline constexpr double kBadgeRadius = 4;
// The badge's width beyond its text's.
inline constexpr double kBadgePadding = 8;
inline constexpr int kBadgePixelSize = 11;
inline constexpr QRgb kBadgeColour = qRgba(0, 0, 0, 0xB3);
// The heart and the check mark, and the accent's circle round the check mark.
inline constexpr int kGlyphSize = 16;
inline constexpr double kSeenSize = 22;
// The progress bar, or the programme's bar over its dark track.
inline constexpr double kBarHeight = 3;
inline constexpr QRgb kTrackColour = qRgba(0, 0, 0, 0x8C);

// A watched fraction shows as a bar only above one percent.
bool progressShown(double progress);
// How much of the bar is filled: the fraction clamped to 0..1, nothing for no number.
double barFraction(double fraction);

// The texts under a grid card's poster: the name in at most two lines, then the extra lines (or
// the programme on air), lines 1.45 times their text's size.
inline constexpr double kNameTop = 7;
inline constexpr int kNamePixelSize = 12;
inline constexpr int kNameLines = 2;
inline constexpr int kExtraPixelSize = 10;
inline constexpr double kLineHeightFactor = 1.45;
double nameLineHeight();
double extraLineHeight();
// The height of a grid's rows: the poster, the name's two lines and, for grids whose cards carry
// them, two extra lines, with a little room below.
double gridRowHeight(double posterHeight, bool extraLines);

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
