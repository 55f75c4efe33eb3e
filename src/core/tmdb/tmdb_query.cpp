/*
 * Turns catalogue titles into film-database search text plus a year, and movie or series items
 * into a query with a cache key. cleanTitle applies fixed expressions in order: it takes a
 * parenthesised year, strips brackets, then a country or quality prefix and loose tags. It then
 * takes a trailing year, collapses spaces and trims punctuation. TmdbQuery::from builds on
 * cleanTitle, adding the item's own year when the name gave none.
 */
#include "core/tmdb/tmdb_query.h"

#include "core/models/media_item.h"
#include "core/util/ecma_regex.h"
#include "core/util/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The expressions of the title cleaning, compiled once.
struct CleaningPatterns
{
    QRegularExpression yearInParens = compiled(u"\\((19|20)\\d{2}\\)");
    QRegularExpression bracketsAndParens = compiled(u"\\[[^\\]]*\\]|\\([^)]*\\)");
    QRegularExpression countryPrefix = compiled(u"^\\s*([A-Z]{2,3}|4K|HD|FHD|UHD)\\s*[|\\-\u2013]\\s+");
    QRegularExpression looseTags = compiled(
        u"\\b(dual( audio)?|castellano|subtitulad[oa]|vose|hdr|fhd|uhd|4k|hdcam|1080p|720p)\\b", true);
    QRegularExpression trailingYear = compiled(u"\\s(19|20)\\d{2}\\s*$");
    QRegularExpression manySpaces = compiled(u"\\s{2,}");
    QRegularExpression trimChars = compiled(u"^[\\s\\-\u2013\u2014:|.,_]+|[\\s\\-\u2013\u2014:|.,_]+$");

    static QRegularExpression compiled(QStringView pattern, bool caseInsensitive = false)
    {
        QRegularExpression re = ecma_regex::compile(pattern.toString(), caseInsensitive);
        re.optimize();
        return re;
    }
};

const CleaningPatterns &cleaningPatterns()
{
    // A function-local static, so the expressions are compiled once, on first use.
    static const CleaningPatterns patterns;
    return patterns;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

namespace tmdb_query {

CleanedTitle cleanTitle(const QString &name)
{
    const CleaningPatterns &p = cleaningPatterns();
    CleanedTitle result;
    // The parenthesised year is read before brackets and parentheses are blanked out, since that
    // step erases it.
    const bool hasParens = name.contains(u'(');
    if (hasParens) {
        if (const auto m = p.yearInParens.match(name); m.hasMatch())
            result.year = m.captured(0).mid(1, 4);
    }
    QString t = name;
    if (hasParens || t.contains(u'['))
        t.replace(p.bracketsAndParens, QStringLiteral(" "));
    // Example "ES | Dune (2021) [4K]": year "2021", both groups blanked, "ES | " removed here, and
    // after collapsing and trimming the title is "Dune".
    if (const auto m = p.countryPrefix.match(t); m.hasMatch())
        t.remove(m.capturedStart(), m.capturedLength());
    t.replace(p.looseTags, QStringLiteral(" "));
    // A trailing year is used only when no parenthesised one was found; the title is cut where it
    // starts.
    if (!result.year) {
        if (const auto m = p.trailingYear.match(t); m.hasMatch()) {
            result.year = text::trimmed(m.capturedView(0));
            t.truncate(m.capturedStart());
        }
    }
    t.replace(p.manySpaces, QStringLiteral(" "));
    t.replace(p.trimChars, QString());
    result.title = std::move(t);
    return result;
}

} // namespace tmdb_query

std::optional<TmdbQuery> TmdbQuery::from(const MediaItem &item)
{
    if (item.kind() != MediaKind::movie && item.kind() != MediaKind::series)
        return std::nullopt;
    // Items whose id starts with "episode-" get no query.
    if (item.id().startsWith(u"episode-"))
        return std::nullopt;
    tmdb_query::CleanedTitle cleaned = tmdb_query::cleanTitle(item.name());
    // A cleaned title of fewer than two characters gives no query.
    if (cleaned.title.size() < 2)
        return std::nullopt;
    // The item's year is used only if its first four characters are ASCII digits, and only those
    // four are kept.
    if (!cleaned.year && item.year() && item.year()->size() >= 4 &&
        std::all_of(item.year()->begin(), item.year()->begin() + 4, isAsciiDigit))
        cleaned.year = item.year()->left(4);
    TmdbQuery q;
    q.isSeries = item.kind() == MediaKind::series;
    // The key joins the kind, the lowercased title and the year, or an empty year: a series "The
    // Office" with no year gives "tv|the office|".
    q.key = (q.isSeries ? QStringLiteral("tv|") : QStringLiteral("movie|")) + text::toLower(cleaned.title) +
            u'|' + cleaned.year.value_or(QString());
    q.query = std::move(cleaned.title);
    q.year = std::move(cleaned.year);
    return q;
}
