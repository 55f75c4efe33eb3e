/*
 * Checks the home feed's row builders against hand-worked answers. The tests cover choosing the
 * premiere category by name pattern and year, ordering the newest items, splitting genre text into
 * weighted words, picking suggestions, and building a whole HomeFeed with and without a block
 * test. A ManualClock fixed in mid-2025 makes 2025 this year and 2024 the year before for the
 * premiere patterns. withCategories builds PlaylistContent whose category ids are list positions.
 * Each test lays out its cases in a table and traces every row with SCOPED_TRACE, so a failing row
 * names itself.
 */
#include "core/catalog/home_feed.h"

#include "core/catalog/genre_text.h"

#include "catalog_items.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;
using catalog_test::ids;
using catalog_test::item;
using catalog_test::logo;
using catalog_test::split;
using test_support::ManualClock;

namespace {

// Midsummer, so that the year is 2025 in every time zone.
ManualClock in2025()
{
    // Against this instant the premiere cases treat 2025 as this year, 2024 as the year before and
    // 2023 as too old.
    return ManualClock(Instant::fromDateTime(QDateTime::fromString(u"2025-06-15T12:00:00Z"_s, Qt::ISODate)));
}

MediaCategory category(const QString &id, const QString &name, MediaKind kind)
{
    // Only id, name and kind are given; the first member stays at its default.
    return MediaCategory{{}, id, name, kind};
}

// "name:category name:category ..." of a kind, in that order; items are named "<category>-<n>".
PlaylistContent withCategories(MediaKind kind, const QStringList &categoryNames,
                               const QString &itemsPerCategory)
{
    PlaylistContent content;
    QList<MediaCategory> categories;
    // Category ids are the positions "0", "1" and so on, so items refer to a category by its index
    // in categoryNames.
    for (qsizetype i = 0; i < categoryNames.size(); ++i)
        categories.append(category(QString::number(i), categoryNames[i], kind));
    content.setCategories(kind, categories);
    QList<MediaItem> items;
    // Each id in itemsPerCategory adds one item whose number is its index in the whole list. "0 1
    // 2" gives 0-0, 1-1 and 2-2, and a category that is named but not listed stays empty.
    for (const QString &c : split(itemsPerCategory))
        items.append(item({.id = c + u'-' + QString::number(items.size()), .kind = kind, .categoryID = c}));
    content.setItems(kind, items);
    return content;
}

TEST(Premieres, PatternsInOrderEqualityBeforeContainmentThenTheYearBefore)
{
    const ManualClock clock = in2025();
    // Each row gives the categories of one kind, which of them hold items, and the expected name,
    // or none when no category should be chosen. In the second row only "Estrenos 2024" holds an
    // item, so both 2025 names are passed over for the year before, even though they match.
    const struct
    {
        const char *label;
        MediaKind kind;
        QStringList categories;
        QString items; // the category ids of the items
        std::optional<QString> chosen;
    } cases[] = {
        {"equal beats an earlier more specific name",
         MediaKind::movie,
         {u"Estrenos cine 2025"_s, u"ESTRENOS 2025"_s, u"Estrenos 2024"_s},
         u"0 1 2"_s,
         u"ESTRENOS 2025"_s},
        {"empty categories of this year: last year's",
         MediaKind::movie,
         {u"Estrenos cine 2025"_s, u"ESTRENOS 2025"_s, u"Estrenos 2024"_s},
         u"2"_s,
         u"Estrenos 2024"_s},
        {"the second pattern",
         MediaKind::movie,
         {u"Estrenos cine 2025 "_s, u"Cine"_s},
         u"0 1"_s,
         u"Estrenos cine 2025 "_s},
        {"containment when nothing is equal",
         MediaKind::movie,
         {u"Drama"_s, u"Cine estrenos 2025"_s, u"Más estrenos 2025"_s},
         u"0 1 2"_s,
         u"Cine estrenos 2025"_s},
        {"containment loses to an equal name",
         MediaKind::movie,
         {u"Cine estrenos 2025"_s, u" Estrenos 2025"_s},
         u"0 1"_s,
         u" Estrenos 2025"_s},
        // The equal name settles the pattern even when it is empty; containment is not tried.
        {"an equal but empty name moves to the next pattern",
         MediaKind::movie,
         {u"Cine estrenos 2025"_s, u"Estrenos 2025"_s},
         u"0"_s,
         std::nullopt},
        {"accents fold", MediaKind::movie, {u"ÉSTRENOS 2024"_s}, u"0"_s, u"ÉSTRENOS 2024"_s},
        {"two years back is too old", MediaKind::movie, {u"Estrenos 2023"_s}, u"0"_s, std::nullopt},
        {"no categories", MediaKind::movie, {}, u""_s, std::nullopt},
        {"series: estrenos before series",
         MediaKind::series,
         {u"Series 2025"_s, u"Estrenos 2025"_s},
         u"0 1"_s,
         u"Estrenos 2025"_s},
        {"series: the plain name only after the other three",
         MediaKind::series,
         {u"Series 2025"_s, u"Nuevas series 2024"_s},
         u"0 1"_s,
         u"Series 2025"_s},
        {"series: nuevas series first",
         MediaKind::series,
         {u"Series nuevas 2025"_s, u"Nuevas Series 2025"_s},
         u"0 1"_s,
         u"Nuevas Series 2025"_s},
        {"live channels have no premieres", MediaKind::live, {u"Estrenos 2025"_s}, u"0"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const PlaylistContent content = withCategories(c.kind, c.categories, c.items);
        const home_feed::Premieres p = home_feed::premieres(content, c.kind, clock);
        // When nothing is chosen, both the category and its items must be empty.
        if (!c.chosen) {
            EXPECT_FALSE(p.category.has_value());
            EXPECT_TRUE(p.items.isEmpty());
            continue;
        }
        ASSERT_TRUE(p.category.has_value());
        EXPECT_EQ(p.category->name, *c.chosen);
        // Asserting non-empty first means the loop below checks at least one item, and every item
        // must carry the chosen category's id.
        ASSERT_FALSE(p.items.isEmpty());
        for (const MediaItem &i : p.items)
            EXPECT_EQ(i.categoryID(), p.category->id);
    }
}

TEST(Premieres, TheNewest40OfTheCategoryEachIdOnce)
{
    PlaylistContent content;
    content.setCategories(MediaKind::movie, {category(u"9"_s, u"Estrenos 2025"_s, MediaKind::movie)});
    QList<MediaItem> items;
    // Even positions get stream numbers 100 - i (100, 98, ..., 52). Odd ones get "x", which is no
    // number, so their position inside the category decides.
    for (int i = 0; i < 50; ++i) {
        // Stream ids fall as positions rise: within the category its own positions break ties.
        items.append(item({.id = u"movie-%1"_s.arg(i),
                           .streamID = i % 2 ? u"x"_s : QString::number(100 - i),
                           .kind = MediaKind::movie,
                           .categoryID = i == 7 ? u"8"_s : u"9"_s}));
    }
    // A repeated id with a higher stream number. The test expects the first movie-0, with stream
    // 100, at the head, so this later copy does not take its place.
    items.append(
        item({.id = u"movie-0"_s, .streamID = u"1000"_s, .kind = MediaKind::movie, .categoryID = u"9"_s}));
    content.setItems(MediaKind::movie, items);

    const ManualClock clock = in2025();
    const home_feed::Premieres p = home_feed::premieres(content, MediaKind::movie, clock);
    // The cut to 40 keeps all 25 numbered even items, since every number from 52 up beats a
    // position of 48 or less. The 15 odd items with the highest positions fill the rest.
    ASSERT_EQ(p.items.size(), 40);
    // 49 distinct items of the category: numbers 100..52 for the even ones, positions 1..48
    // within the category's own list of 49 for the odd ones.
    EXPECT_EQ(p.items[0].id(), u"movie-0");
    EXPECT_EQ(p.items[0].streamID(), u"100");
    EXPECT_EQ(p.items[1].id(), u"movie-2");
    QStringList seen = ids(p.items);
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 40);
    // movie-7 sits in category 8, so it never appears in category 9's row.
    EXPECT_FALSE(seen.contains(u"movie-7"_s));
}

TEST(Newest, ByAddedTimeThenStreamNumberThenPosition)
{
    // Builds items i0, i1, ... from (stream id, added time) pairs, numbering each id by its
    // position.
    const auto items = [](std::initializer_list<std::pair<const char16_t *, std::optional<double>>> specs) {
        QList<MediaItem> out;
        for (const auto &[stream, added] : specs)
            out.append(item({.id = u"i"_s + QString::number(out.size()),
                             .streamID = QString::fromUtf16(stream),
                             .addedAt = added}));
        return out;
    };
    // In the added-time row, times 100, none, 200, -1, 100 put i2 first. i0 and i4 tie on 100 and
    // stream 1, so they keep their order. The missing time and -1 tie at -1, where stream 999 puts
    // i1 before i3. In the first row "007" reads as 7, which places i2 between 12 and 5.
    const struct
    {
        const char *label;
        QList<MediaItem> items;
        qsizetype n;
        QString expected;
    } cases[] = {
        {"stream numbers, highest first", items({{u"5", {}}, {u"12", {}}, {u"007", {}}}), 16, u"i1 i2 i0"_s},
        {"not numbers: later first", items({{u"abc", {}}, {u"", {}}, {u" 9", {}}}), 16, u"i2 i1 i0"_s},
        {"numbers and positions mixed", items({{u"x", {}}, {u"1", {}}, {u"y", {}}, {u"-4", {}}}), 16,
         u"i2 i1 i0 i3"_s},
        {"added time first; none counts -1",
         items({{u"1", 100.0}, {u"999", {}}, {u"2", 200.0}, {u"3", -1.0}, {u"1", 100.0}}), 16,
         u"i2 i0 i4 i1 i3"_s},
        {"equal keys keep their order", items({{u"5", {}}, {u"5", {}}, {u"5", {}}}), 16, u"i0 i1 i2"_s},
        {"cut to n", items({{u"1", {}}, {u"2", {}}, {u"3", {}}}), 2, u"i2 i1"_s},
        {"n of 0", items({{u"1", {}}}), 0, u""_s},
        {"negative n", items({{u"1", {}}}), -3, u""_s},
        {"no items", {}, 16, u""_s},
    };
    // Each row compares the ids in order with the space-separated expected list. An empty string
    // expects no items, which is what n of 0, a negative n and an empty list give.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ids(home_feed::newest(c.items, c.n)), split(c.expected));
    }
}

TEST(SplitGenres, PiecesOfThreeCharactersOrMoreLowerCased)
{
    // Slash, comma, semicolon, bar and ampersand split pieces, while a hyphen stays inside a word.
    // Pieces under three characters, such as TV and ab, vanish, and duplicates stay.
    const struct
    {
        std::optional<QString> text;
        QString words;
    } cases[] = {
        {u"Drama / Crime"_s, u"drama crime"_s},
        {u"Crime, Thriller"_s, u"crime thriller"_s},
        {u"TV"_s, u""_s},
        {u" Acción & Aventura;Sci-Fi|BÉLICO "_s, u"acción aventura sci-fi bélico"_s},
        {u"ab, abc,,; /"_s, u"abc"_s},
        {u"Drama, drama"_s, u"drama drama"_s},
        {u"Ciencia ficción"_s, u"ciencia_ficción"_s},
        {u""_s, u""_s},
        {std::nullopt, u""_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.value_or(u"(none)"_s).toStdString());
        QStringList expected = split(c.words);
        // split breaks on spaces, so an underscore stands for a space kept inside one genre, as in
        // "ciencia ficción".
        expected.replaceInStrings(u"_"_s, u" "_s);
        EXPECT_EQ(genre_text::splitGenres(c.text), expected);
    }
}

TEST(GenreWeights, CountsEveryWordOfEveryItem)
{
    const QList<MediaItem> seen = {
        item({.id = u"1"_s, .genre = u"Drama / Crime"_s}),
        item({.id = u"2"_s, .genre = u"crime, TV"_s}),
        item({.id = u"3"_s}),
    };
    // drama counts once and crime twice, once from each item. TV is too short to count, and the
    // item with no genre adds nothing.
    const home_feed::GenreWeights expected{{u"drama"_s, 1}, {u"crime"_s, 2}};
    EXPECT_EQ(home_feed::genreWeights(seen), expected);
    // No items give no weights.
    EXPECT_TRUE(home_feed::genreWeights({}).isEmpty());
}

// Builds items from (id, rating, genre, has poster) tuples; the poster comes from the id, and a
// null genre leaves the genre unset.
QList<MediaItem> rated(
    std::initializer_list<std::tuple<const char16_t *, std::optional<double>, const char16_t *, bool>> specs)
{
    QList<MediaItem> out;
    for (const auto &[id, rating, genre, withLogo] : specs) {
        const QString name = QString::fromUtf16(id);
        out.append(item({.id = name,
                         .logo = withLogo ? logo(name) : std::nullopt,
                         .rating = rating,
                         .genre = genre ? std::optional(QString::fromUtf16(genre)) : std::nullopt}));
    }
    return out;
}

TEST(Suggestions, WithoutWeightsTheBestRatedWithAPoster)
{
    QList<MediaItem> items;
    for (int r = 1; r <= 12; ++r)
        items.append(rated({{u"", double(r), nullptr, true}}).front().copyWith(u"r%1"_s.arg(r)));
    items += rated({{u"no-logo", 99.0, nullptr, false},
                    {u"excluded", 50.0, nullptr, true},
                    {u"zero", 0.0, nullptr, true},
                    {u"unrated", {}, nullptr, true}});
    const QSet<QString> excluded{u"excluded"_s};
    // no-logo drops for its missing poster, excluded for being in the set, and zero and unrated
    // for their ratings. That leaves twelve candidates, and the best ten are kept.
    EXPECT_EQ(ids(home_feed::suggestions(items, excluded, {})), split(u"r12 r11 r10 r9 r8 r7 r6 r5 r4 r3"_s));

    // Only ratings above 0, and no filling up.
    const QList<MediaItem> few = rated({{u"a", 0.0, nullptr, true},
                                        {u"b", 5.0, nullptr, true},
                                        {u"c", {}, nullptr, true},
                                        {u"d", -2.0, nullptr, true},
                                        {u"e", 5.0, nullptr, true}});
    // b and e tie on 5 and keep list order. The 0, missing and -2 ratings are dropped, and the two
    // survivors are not filled up to ten.
    EXPECT_EQ(ids(home_feed::suggestions(few, {}, {})), split(u"b e"_s));
    EXPECT_TRUE(home_feed::suggestions({}, {}, {}).isEmpty());
}

TEST(Suggestions, GenreScoreThenRatingThenFilledUpByRating)
{
    // f lacks a poster and g is excluded, so neither appears. h's TV is too short to score, and j
    // has no genre.
    const QList<MediaItem> items = rated({
        {u"a", 5.0, u"Drama", true},
        {u"b", 9.0, u"Crime, Thriller", true},
        {u"c", 1.0, u"drama / crime", true},
        {u"d", 8.0, u"Comedy", true},
        {u"e", 7.0, u"Drama", true},
        {u"f", 9.5, u"Drama", false},      // no poster
        {u"g", 9.9, u"Drama/Crime", true}, // watched
        {u"h", 10.0, u"TV", true},
        {u"i", {}, u"Crime", true},
        {u"j", -1.0, nullptr, true},
    });
    const home_feed::GenreWeights weights{{u"drama"_s, 2}, {u"crime"_s, 1}, {u"western"_s, 5}};
    // Adding western 5 changes nothing, since no item carries it. With western alone, the score
    // step keeps nothing and all eight candidates come back by rating: i, with its missing rating
    // counted as 0, sits ahead of j at -1.
    const QSet<QString> excluded{u"g"_s};
    // Scores: c 3; a and e 2; b and i 1. Then the rest by rating: h 10, d 8, j -1.
    EXPECT_EQ(ids(home_feed::suggestions(items, excluded, weights)), split(u"c e a b i h d j"_s));

    // Weights that no candidate carries: the best rated, any rating.
    EXPECT_EQ(ids(home_feed::suggestions(items, excluded, {{u"western"_s, 3}})), split(u"h b d e a c i j"_s));
}

TEST(Suggestions, TenAtMostEvenWhenMoreScore)
{
    QList<MediaItem> items;
    for (int i = 0; i < 15; ++i)
        items.append(item({.id = u"m%1"_s.arg(i),
                           .logo = logo(u"m"_s),
                           .rating = double(i % 5),
                           .genre = i % 3 ? u"Drama"_s : u"Drama, Crime"_s}));
    // Fifteen items score above 0, but only ten return. After the five scoring 2, the score-1
    // items go by rating, ties in list order: m4 and m14 at 4, m8 and m13 at 3, then m2 at 2.
    const auto got = home_feed::suggestions(items, {}, {{u"drama"_s, 1}, {u"crime"_s, 1}});
    // Score 2 for m0 m3 m6 m9 m12 (by rating: 4 3 1 4 2), then score 1 by rating.
    EXPECT_EQ(ids(got), split(u"m9 m3 m12 m6 m0 m4 m14 m8 m13 m2"_s));
}

TEST(HomeFeedBuild, RowsFromTheCatalogueBlockedItemsTakenOutAfterTheCut)
{
    PlaylistContent content;
    content.setCategories(MediaKind::movie, {category(u"m1"_s, u"Estrenos 2025"_s, MediaKind::movie)});
    content.setCategories(MediaKind::series, {category(u"s1"_s, u"Series 2024"_s, MediaKind::series)});
    QList<MediaItem> movies;
    QList<MediaItem> series;
    // Thirty movies and thirty series with stream ids 0..29, all rated 5 and with posters. Odd
    // positions are Drama and even ones Comedia.
    for (int i = 0; i < 30; ++i) {
        movies.append(item({.id = u"movie-%1"_s.arg(i),
                            .streamID = QString::number(i),
                            .kind = MediaKind::movie,
                            .logo = logo(u"m"_s),
                            .categoryID = u"m1"_s,
                            .rating = 5.0,
                            .genre = i % 2 ? u"Drama"_s : u"Comedia"_s}));
        series.append(item({.id = u"series-%1"_s.arg(i),
                            .streamID = QString::number(i),
                            .kind = MediaKind::series,
                            .logo = logo(u"s"_s),
                            .categoryID = u"s1"_s,
                            .rating = 5.0,
                            .genre = i % 2 ? u"Drama"_s : u"Comedia"_s}));
    }
    content.setItems(MediaKind::movie, movies);
    content.setItems(MediaKind::series, series);
    const ManualClock clock = in2025();

    // Watched drama movies and comedy series weight each row by its own kind.
    const QList<MediaItem> seenMovies{movies[1]};
    const QList<MediaItem> seenSeries{series[0]};
    // movie-29 is also the newest movie, which shows whether exclusion reaches the newest row.
    const QSet<QString> excluded{u"movie-1"_s, u"series-0"_s, u"movie-29"_s};

    const HomeFeed unlocked = HomeFeed::build(content, excluded, {}, seenMovies, seenSeries, clock);
    EXPECT_EQ(unlocked.newestMovies.size(), 16);
    EXPECT_EQ(unlocked.newestMovies.front().id(), u"movie-29"); // newest is not excluded
    EXPECT_EQ(unlocked.newestSeries.size(), 16);
    // The 30 items of each premiere category all fit under the cap of 40. Series fall back to the
    // year before's "Series 2024".
    EXPECT_EQ(unlocked.premiereMovies.size(), 30);
    EXPECT_EQ(unlocked.premiereMovieCategory->id, u"m1");
    EXPECT_EQ(unlocked.premiereSeries.size(), 30);
    EXPECT_EQ(unlocked.premiereSeriesCategory->name, u"Series 2024");
    // All scoring items tie on score and rating, so list order holds. The result is ten odd movies
    // from movie-3 (movie-1 is excluded) and ten even series from series-2 (series-0 is excluded).
    EXPECT_EQ(
        ids(unlocked.suggestedMovies),
        split(u"movie-3 movie-5 movie-7 movie-9 movie-11 movie-13 movie-15 movie-17 movie-19 movie-21"_s));
    EXPECT_EQ(ids(unlocked.suggestedSeries),
              split(u"series-2 series-4 series-6 series-8 series-10 series-12 series-14 series-16 series-18 "
                    u"series-20"_s));

    // Blocks odd stream ids, which are the Drama movies and series.
    const auto odd = [](const MediaItem &i) { return i.streamID().toInt() % 2 == 1; };
    const HomeFeed locked = HomeFeed::build(content, excluded, odd, seenMovies, seenSeries, clock);
    for (const QList<MediaItem> *row :
         {&locked.newestSeries, &locked.newestMovies, &locked.premiereMovies, &locked.premiereSeries,
          &locked.suggestedSeries, &locked.suggestedMovies}) {
        for (const MediaItem &i : *row)
            EXPECT_FALSE(odd(i)) << i.id().toStdString();
    }
    // Blocking comes after the cut: the 16 newest movies are 29 down to 14, and only the 8 even
    // ones stay.
    EXPECT_EQ(locked.newestMovies.size(), 8);
    EXPECT_EQ(locked.premiereMovies.size(), 15);
    EXPECT_TRUE(locked.suggestedMovies.isEmpty()); // every drama movie is blocked after the cut
    // Every suggested series has an even stream id, so the block leaves that row unchanged, and
    // the premiere category is chosen the same way as before.
    EXPECT_EQ(locked.suggestedSeries, unlocked.suggestedSeries);
    EXPECT_EQ(locked.premiereMovieCategory, unlocked.premiereMovieCategory);

    // Empty content with no exclusions, block test or history yields a default HomeFeed.
    EXPECT_EQ(HomeFeed::build(PlaylistContent(), {}, {}, {}, {}, clock), HomeFeed{});
}

} // namespace
