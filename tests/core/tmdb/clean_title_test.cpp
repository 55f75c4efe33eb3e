/*
 * Checks how a panel's film or series name is cleaned into a title and a year, and how a film
 * database query and its key are built from a media item. Each Cleaned row holds a name with the
 * title and year it must give, nullptr meaning no year, and item builds a MediaItem of a given
 * kind, id and optional year. TmdbQuery::from returns nothing for items it does not look up, and
 * otherwise a key made of the kind, the lower-cased title and the year, joined by bars.
 */
#include "core/models/media_item.h"
#include "core/tmdb/tmdb_query.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Cleaned
{
    const char16_t *name;
    const char16_t *title;
    const char16_t *year; // nullptr: none
};

// Country and quality tags go as whole words, together with bracketed and parenthesised tags, a
// trailing four-digit number after a blank becomes the year, and a name made only of tags leaves
// an empty title.
TEST(CleanTitle, PanelNamesLoseTheirTagsAndGiveTheirYear)
{
    const std::vector<Cleaned> cases{
        {u"ES | Spider-Man: No Way Home (2021) [4K] HDR", u"Spider-Man: No Way Home", u"2021"},
        {u"UHD - Oppenheimer 2023 1080p", u"Oppenheimer", u"2023"},
        {u"Avatar: El sentido del agua (Dual Audio) 2022", u"Avatar: El sentido del agua", u"2022"},
        {u"Dune 2021", u"Dune", u"2021"},
        // The year is only looked for at the very end.
        {u"Casa de papel 2017 - Castellano", u"Casa de papel 2017", nullptr},
        {u"4K | Interstellar  Subtitulado", u"Interstellar", nullptr},
        {u"Película [HD] (1999)", u"Película", u"1999"},
        // A number at the end that looks like a year is taken for one.
        {u"Blade Runner 2049", u"Blade Runner", u"2049"},
        {u"MX – Roma (2018)", u"Roma", u"2018"},
        // Not a prefix (no blank after the hyphen), but still a loose tag.
        {u"FHD-Matrix", u"Matrix", nullptr},
        {u"HDMI Cable Guy", u"HDMI Cable Guy", nullptr}, // tags are whole words
        {u"Alien (1979) (Director's Cut)", u"Alien", u"1979"},
        {u"El Padrino [VOSE] (1972) 720p", u"El Padrino", u"1972"},
        {u"Coco (2017)   — ", u"Coco", u"2017"},
        {u"Amélie\u00A0\u00A0(2001)", u"Amélie", u"2001"},
        {u"1917", u"1917", nullptr}, // no blank before it: not a trailing year
        {u"Dual", u"", nullptr},
        {u"", u"", nullptr},
    };
    for (const Cleaned &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        // The no-break spaces in the "Amélie" row are trimmed like ordinary blanks, so that title
        // comes back as just "Amélie".
        const auto cleaned = tmdb_query::cleanTitle(name);
        EXPECT_EQ(cleaned.title, QString::fromUtf16(c.title));
        EXPECT_EQ(cleaned.year, c.year ? std::optional<QString>(QString::fromUtf16(c.year)) : std::nullopt);
    }
}

// The id defaults to a film id and the year is set only when given, so most rows build an item
// without a year of its own.
MediaItem item(MediaKind kind, const char16_t *name, const char16_t *id = u"movie-1",
               const char16_t *year = nullptr)
{
    MediaItemFields f;
    f.id = QString::fromUtf16(id);
    f.name = QString::fromUtf16(name);
    f.kind = kind;
    if (year)
        f.year = QString::fromUtf16(year);
    return MediaItem(std::move(f));
}

TEST(TmdbQueryTest, KeysOfMoviesAndSeries)
{
    struct Case
    {
        MediaItem item;
        const char16_t *key; // nullptr: no query
    };
    // Series keys start with "tv" and films with "movie", and the title keeps its accents when
    // lower-cased, as "élite". A year in the name wins over the item's own, so "Dune 2021" with
    // 1984 gives 2021; live and radio items, and an item whose id starts with "episode-", give no
    // query.
    const std::vector<Case> cases{
        {item(MediaKind::movie, u"Dune (2021)"), u"movie|dune|2021"},
        {item(MediaKind::series, u"The Office", u"series-4"), u"tv|the office|"},
        {item(MediaKind::movie, u"ÉLITE"), u"movie|élite|"},
        // The item's own year counts when the name has none, if it starts with four digits.
        {item(MediaKind::movie, u"Dune", u"movie-1", u"2021-10-22"), u"movie|dune|2021"},
        {item(MediaKind::movie, u"Dune 2021", u"movie-1", u"1984"), u"movie|dune|2021"},
        {item(MediaKind::movie, u"Dune", u"movie-1", u"21"), u"movie|dune|"},
        {item(MediaKind::movie, u"Dune", u"movie-1", u"c. 1984"), u"movie|dune|"},
        {item(MediaKind::live, u"La 1 HD", u"live-1"), nullptr},
        {item(MediaKind::radio, u"Cadena SER", u"radio-1"), nullptr},
        {item(MediaKind::movie, u"Piloto", u"episode-881"), nullptr},
        {item(MediaKind::movie, u"[HD] X (2001)"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.name().toStdString());
        const auto q = TmdbQuery::from(c.item);
        // ASSERT_EQ ends the whole test at the first row whose presence of a query is wrong.
        ASSERT_EQ(q.has_value(), c.key != nullptr);
        if (q) {
            EXPECT_EQ(q->key, QString::fromUtf16(c.key));
        }
    }
    // The query keeps "ES: " in front of the title while the trailing 2018 is split off into the
    // year, and isSeries marks the item as a series.
    const auto q = TmdbQuery::from(item(MediaKind::series, u"ES: Élite 2018", u"series-9"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->query, QStringLiteral("ES: Élite"));
    EXPECT_EQ(q->year, QStringLiteral("2018"));
    EXPECT_TRUE(q->isSeries);
}

} // namespace
