/*
 * Formats a title's year, its rating and an episode's position for display, each with one rule and
 * with the variant chosen by a parameter.
 */
#include "core/text/display_text.h"

#include "core/util/number_format.h"
#include "core/util/text.h"

namespace display_text {

std::optional<QString> year(const std::optional<QString> &own, OtherYearText other,
                            const YearFallback &fallback)
{
    if (own) {
        const QStringView t = text::trimmedView(*own);
        // Four leading digits after trimming make the year, whatever follows: " 1999 (DVD)" gives
        // "1999".
        bool digits = t.size() >= 4;
        for (qsizetype i = 0; digits && i < 4; ++i)
            digits = t[i] >= u'0' && t[i] <= u'9';
        if (digits)
            return t.first(4).toString();
        if (other == OtherYearText::kept && !t.isEmpty())
            return t.toString();
    }
    // The fallback runs only when the title's own text gave nothing.
    if (fallback) {
        if (std::optional<QString> found = fallback(); found && !found->isEmpty())
            return found;
    }
    return std::nullopt;
}

QString rating(double value, RatingScale scale, RatingForm form)
{
    // The five scale halves the value before rounding to one decimal, so 7.25 gives "3.6". It
    // never gets the " / 10" suffix.
    if (scale == RatingScale::five)
        return number_format::fixed(value / 2, 1);
    QString out = number_format::fixed(value, 1);
    if (form == RatingForm::withScale)
        out += QStringLiteral(" / 10");
    return out;
}

QString episodePosition(qint64 season, qint64 episode)
{
    return u'T' + QString::number(season) + QStringLiteral(" · E") + QString::number(episode);
}

std::optional<QString> episodePosition(const std::optional<qint64> &season,
                                       const std::optional<qint64> &episode)
{
    // An unknown season or episode gives none rather than a partial text.
    if (!season || !episode)
        return std::nullopt;
    return episodePosition(*season, *episode);
}

} // namespace display_text
