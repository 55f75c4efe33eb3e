// The title page's derived values that need no page: ratings on both scales, the cast row, the
// next episode, the season heading and the trailer's address.
#include "ui/detail/detail_rules.h"

#include "core/text/display_text.h"

#include "support/interface_language.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace detail_rules;

namespace {

Episode episode(qint64 season, qint64 number)
{
    Episode e;
    e.seasonNumber = season;
    e.episodeNumber = number;
    e.episodeID = QString::number(season * 100 + number);
    e.id = e.episodeID;
    return e;
}

Season season(qint64 number, int episodes)
{
    Season s;
    s.number = number;
    s.name = u"Temporada "_s + QString::number(number);
    for (int i = 1; i <= episodes; ++i)
        s.episodes.append(episode(number, i));
    return s;
}

} // namespace

TEST(DetailRules, RatingsOnBothScales)
{
    const auto tmdb = rating(7.25, 6);
    ASSERT_TRUE(tmdb);
    EXPECT_EQ(tmdb->label, u"TMDB"_s);
    EXPECT_EQ(stars(tmdb->value, RatingScale::five),
              (QStringList{u"full"_s, u"full"_s, u"full"_s, u"half"_s, u"empty"_s}));
    EXPECT_EQ(display_text::rating(tmdb->value, RatingScale::five, display_text::RatingForm::withScale),
              u"3.6"_s);
    EXPECT_EQ(display_text::rating(7.3, RatingScale::ten, display_text::RatingForm::withScale),
              u"7.3 / 10"_s);
    EXPECT_EQ(stars(7.3, RatingScale::ten), QStringList{u"full"_s});

    // A film database rating of 0 leaves the catalogue's, without a label.
    const auto catalogue = rating(0, 6);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->label, std::nullopt);
    EXPECT_EQ(display_text::rating(catalogue->value, RatingScale::ten, display_text::RatingForm::withScale),
              u"6.0 / 10"_s);
    EXPECT_FALSE(rating(std::nullopt, 0));
    EXPECT_FALSE(rating(0, std::nullopt));

    // Star edges: exactly half a star is half, a whole one full.
    EXPECT_EQ(stars(10, RatingScale::five), QStringList(5, u"full"_s));
    EXPECT_EQ(stars(1, RatingScale::five),
              (QStringList{u"half"_s, u"empty"_s, u"empty"_s, u"empty"_s, u"empty"_s}));
    EXPECT_EQ(stars(0.9, RatingScale::five), QStringList(5, u"empty"_s));
}

TEST(DetailRules, CastFromTheFilmDatabaseElseFromTheCatalogueText)
{
    const QList<TmdbPerson> split = people({}, u"Ana, , Luis "_s);
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(split.at(0).name, u"Ana"_s);
    EXPECT_EQ(split.at(1).name, u"Luis"_s);
    EXPECT_EQ(split.at(1).id, 0);
    EXPECT_TRUE(people({}, u" , "_s).isEmpty());
    EXPECT_TRUE(people({}, std::nullopt).isEmpty());

    TmdbPerson known;
    known.id = 7;
    known.name = u"Brad Pitt"_s;
    EXPECT_EQ(people({known}, u"Ana"_s), QList<TmdbPerson>{known});
}

TEST(DetailRules, FirstTextSkipsBlankCandidates)
{
    const std::optional<QString> blank = u" \u00A0\uFEFF"_s, none, plot = u"  Trama "_s;
    EXPECT_EQ(firstText({&blank, &none, &plot}), u"Trama"_s);
    EXPECT_EQ(firstText({&blank, &none}), std::nullopt);
}

TEST(DetailRules, NextEpisode)
{
    const QList<Season> seasons{season(1, 3), season(2, 5)};
    QSet<QString> watched;
    const auto isWatched = [&](const Episode &e) { return watched.contains(e.episodeID); };

    // The resume point when it is among the seasons.
    EXPECT_EQ(nextEpisode(seasons, Pending{2, 5}, isWatched), episode(2, 5));
    // A resume point of an episode the account no longer has: the first one not watched.
    watched = {u"101"_s, u"102"_s};
    EXPECT_EQ(nextEpisode(seasons, Pending{3, 1}, isWatched), episode(1, 3));
    watched.insert(u"103"_s);
    EXPECT_EQ(nextEpisode(seasons, std::nullopt, isWatched), episode(2, 1)) << "across seasons";
    // Everything watched: the first episode again.
    for (const Season &s : seasons)
        for (const Episode &e : s.episodes)
            watched.insert(e.episodeID);
    EXPECT_EQ(nextEpisode(seasons, std::nullopt, isWatched), episode(1, 1));
    // Without a playlist nothing is watched.
    EXPECT_EQ(nextEpisode(seasons, std::nullopt, {}), episode(1, 1));
    EXPECT_EQ(nextEpisode({}, Pending{1, 1}, isWatched), std::nullopt);
    EXPECT_EQ(nextEpisode({Season{}}, std::nullopt, isWatched), std::nullopt) << "a season without episodes";
}

TEST(DetailRules, CountsInBothLanguages)
{
    {
        test_support::InterfaceLanguage spanish{AppLanguage::spanish};
        EXPECT_EQ(seasonHeadingCounts(1, 0), u"1 episodio · 0 vistos"_s);
        EXPECT_EQ(seasonHeadingCounts(10, 3), u"10 episodios · 3 vistos"_s);
        EXPECT_EQ(seasonHeadingCounts(10, 1), u"10 episodios · 1 visto"_s);
        EXPECT_EQ(seasonCount(1), u"1 temporada"_s);
        EXPECT_EQ(seasonCount(4), u"4 temporadas"_s);
    }
    test_support::InterfaceLanguage english{AppLanguage::english};
    EXPECT_EQ(seasonHeadingCounts(10, 3), u"10 episodes · 3 watched"_s);
    EXPECT_EQ(seasonCount(1), u"1 season"_s);
    EXPECT_EQ(display_text::episodePosition(2, 5), u"T2 · E5"_s) << "positions are not translated";
}

TEST(DetailRules, TrailerAddressOnTheVideoSite)
{
    struct Case
    {
        QString site, key;
        std::optional<QString> address;
    } cases[] = {
        {u"video.example"_s, u"abc123"_s, u"https://video.example/watch?v=abc123"_s},
        {u"https://video.example/watch?v="_s, u"abc123"_s, u"https://video.example/watch?v=abc123"_s},
        {u"http://video.example:8080"_s, u"abc"_s, u"https://video.example:8080/watch?v=abc"_s},
        // The key is data from outside: it stays one query value.
        {u"video.example"_s, u"a&b=c#d"_s, u"https://video.example/watch?v=a%26b%3Dc%23d"_s},
        {u""_s, u"abc"_s, std::nullopt},
        {u"video.example"_s, u""_s, std::nullopt},
        {u"javascript:alert(1)"_s, u"abc"_s, std::nullopt},
        {u"file:///etc/passwd"_s, u"abc"_s, std::nullopt},
        {u"evil.example/path"_s, u"abc"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.site + u" "_s + c.key).toStdString());
        EXPECT_EQ(trailerAddress(c.site, c.key), c.address);
    }
}
