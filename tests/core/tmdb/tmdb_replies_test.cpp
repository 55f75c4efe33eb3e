#include "core/tmdb/tmdb_query.h"
#include "core/tmdb/tmdb_replies.h"
#include "core/util/json.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

std::optional<Uri> noImage(const std::optional<QString> &, QStringView)
{
    return std::nullopt;
}

json::Object reply(const QString &releaseDate, const char *rating)
{
    json::Object o;
    o["release_date"] = json::fromQString(releaseDate);
    o["vote_average"] = json::parse(QByteArray(rating)).value();
    return o;
}

} // namespace

// The year and rating of a title as the cache will hold them: a year cut from the date never splits
// a character made of two code units nor keeps a blank, and a rating is a finite number.
TEST(TmdbReplies, YearAndRatingAsTheyAreStored)
{
    const struct
    {
        const char16_t *date;
        const char *rating;
        std::optional<QString> year;
        std::optional<double> stored;
    } cases[] = {
        {u"2021-05-01", "8.5", QStringLiteral("2021"), 8.5},
        {u"1999", "\"7,5\"", QStringLiteral("1999"), 7.5},
        {u"199\U0001F600-01", "1e400", QStringLiteral("199"), std::nullopt},
        {u"12\U0001F600-01", "\"-1e400\"", QStringLiteral("12\U0001F600"), std::nullopt},
        {u"202 -05", "null", QStringLiteral("202"), std::nullopt},
    };
    TmdbQuery q;
    q.query = QStringLiteral("Dune");
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.date).toStdString());
        json::Object r = reply(QString::fromUtf16(c.date), c.rating);
        const TmdbTitle details = tmdb_replies::details(r, 7, false, false, noImage);
        EXPECT_EQ(details.year, c.year);
        EXPECT_EQ(details.rating, c.stored);
        json::Object search;
        search["results"] = json::Array{json::Value(std::move(r))};
        const auto found = tmdb_replies::searchResult(search, q, noImage);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->year, c.year);
        EXPECT_EQ(found->rating, c.stored);
    }
}
