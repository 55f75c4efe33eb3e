#pragma once

#include "core/models/enums.h"

#include <QString>

#include <functional>
#include <optional>

// The small texts that several screens show of a title: its year, its rating and an episode's
// place in its series. One rule each; a caller that shows a variant says so with a parameter.
// All pure.
namespace display_text {

// What a title's own year text shows as when it does not begin with a year.
enum class OtherYearText {
    dropped, // nothing: the year comes from the fallback, if any
    kept,    // the text as written ("201", "N/A"), trimmed
};

// Asked for the year only when the title's own text gives none (another source, such as the film
// database or the title's name); none or an empty text when it has none either.
using YearFallback = std::function<std::optional<QString>()>;

// The year a title shows: the first four characters of its own year text, trimmed, when they are
// four digits ("2014-05-12" shows 2014); else, when `other` is `kept`, that text when it is not
// blank; else the fallback's year when it gives one that is not empty; else none.
std::optional<QString> year(const std::optional<QString> &own, OtherYearText other = OtherYearText::dropped,
                            const YearFallback &fallback = {});

// How a rating is written.
enum class RatingForm {
    number,    // "7.3"
    withScale, // "7.3 / 10" on the ten scale (the five scale's number stands alone)
};

// A rating of 0 to 10 with one decimal and a point: the value on the ten scale, half of it on the
// five scale ("3.6" for 7.25).
QString rating(double value, RatingScale scale = RatingScale::ten, RatingForm form = RatingForm::number);

// "T2 · E5": an episode's season and number (the letters are the same in every language).
QString episodePosition(qint64 season, qint64 episode);
// The same when both numbers are known; none otherwise.
std::optional<QString> episodePosition(const std::optional<qint64> &season,
                                       const std::optional<qint64> &episode);

} // namespace display_text
