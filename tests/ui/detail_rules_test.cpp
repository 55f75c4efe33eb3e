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

// Builds an episode whose episodeID is season * 100 + number, so season 1 episode 3 gets "103";
// the watched sets below name episodes by these strings, and id repeats the same value.
Episode episode(qint64 season, qint64 number)
{
    Episode e;
    e.seasonNumber = season;
    e.episodeNumber = number;
    e.episodeID = QString::number(season * 100 + number);
    e.id = e.episodeID;
    return e;
}

// Builds a season named "Temporada N" holding episodes 1 through the given count, all numbered
// under that season.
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

// rating takes the film database's value and the catalogue's; the stars and the text come from
// that choice on either scale.
TEST(DetailRules, RatingsOnBothScales)
{
    // A non-zero database value is chosen over the catalogue's 6 and carries the TMDB label.
    const auto tmdb = rating(7.25, 6);
    ASSERT_TRUE(tmdb);
    EXPECT_EQ(tmdb->label, u"TMDB"_s);
    // On the five scale 7.25 halves to 3.625: three full stars, a half for the 0.625 left, and one
    // empty.
    EXPECT_EQ(stars(tmdb->value, RatingScale::five),
              (QStringList{u"full"_s, u"full"_s, u"full"_s, u"half"_s, u"empty"_s}));
    EXPECT_EQ(display_text::rating(tmdb->value, RatingScale::five, display_text::RatingForm::withScale),
              u"3.6"_s);
    EXPECT_EQ(display_text::rating(7.3, RatingScale::ten, display_text::RatingForm::withScale),
              u"7.3 / 10"_s);
    // On the ten scale stars gives a single full entry here, not a row of five.
    EXPECT_EQ(stars(7.3, RatingScale::ten), QStringList{u"full"_s});

    // A film database rating of 0 leaves the catalogue's, without a label.
    const auto catalogue = rating(0, 6);
    // The catalogue's 6 is kept as it is and shows as "6.0 / 10" on the ten scale.
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->label, std::nullopt);
    EXPECT_EQ(display_text::rating(catalogue->value, RatingScale::ten, display_text::RatingForm::withScale),
              u"6.0 / 10"_s);
    // With no database value, a catalogue value of 0 gives no rating; with no catalogue value, a
    // database value of 0 also gives none.
    EXPECT_FALSE(rating(std::nullopt, 0));
    EXPECT_FALSE(rating(0, std::nullopt));

    // Star edges: exactly half a star is half, a whole one full.
    EXPECT_EQ(stars(10, RatingScale::five), QStringList(5, u"full"_s));
    // A value of 1 is 0.5 on the five scale, exactly half a star; 0.9 is 0.45, which leaves every
    // star empty.
    EXPECT_EQ(stars(1, RatingScale::five),
              (QStringList{u"half"_s, u"empty"_s, u"empty"_s, u"empty"_s, u"empty"_s}));
    EXPECT_EQ(stars(0.9, RatingScale::five), QStringList(5, u"empty"_s));
}

// people prefers the database's cast list and otherwise splits the catalogue's comma-separated
// text.
TEST(DetailRules, CastFromTheFilmDatabaseElseFromTheCatalogueText)
{
    // Each name is trimmed and blank pieces are dropped, so "Ana, , Luis " yields two people;
    // names taken from text carry id 0.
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
    // A non-empty database list is returned whole, and the catalogue text is then ignored.
    EXPECT_EQ(people({known}, u"Ana"_s), QList<TmdbPerson>{known});
}

TEST(DetailRules, FirstTextSkipsBlankCandidates)
{
    // A no-break space and a byte order mark count as blank as well, and the text that is chosen
    // comes back trimmed.
    const std::optional<QString> blank = u" \u00A0\uFEFF"_s, none, plot = u"  Trama "_s;
    EXPECT_EQ(firstText({&blank, &none, &plot}), u"Trama"_s);
    EXPECT_EQ(firstText({&blank, &none}), std::nullopt);
}

TEST(DetailRules, NextEpisode)
{
    const QList<Season> seasons{season(1, 3), season(2, 5)};
    QSet<QString> watched;
    // The predicate reads watched by reference, so each later reassignment of the set changes what
    // nextEpisode sees.
    const auto isWatched = [&](const Episode &e) { return watched.contains(e.episodeID); };

    // The resume point when it is among the seasons.
    EXPECT_EQ(nextEpisode(seasons, Pending{2, 5}, isWatched), episode(2, 5));
    // A resume point of an episode the account no longer has: the first one not watched.
    watched = {u"101"_s, u"102"_s};
    // Pending{3, 1} names no listed episode, so the search falls to the first unwatched one in
    // order: with 101 and 102 watched, that is episode 1·3.
    EXPECT_EQ(nextEpisode(seasons, Pending{3, 1}, isWatched), episode(1, 3));
    watched.insert(u"103"_s);
    // Once 103 is watched season 1 is finished, and the search goes on to the first episode of
    // season 2.
    EXPECT_EQ(nextEpisode(seasons, std::nullopt, isWatched), episode(2, 1)) << "across seasons";
    // Everything watched: the first episode again.
    for (const Season &s : seasons)
        for (const Episode &e : s.episodes)
            watched.insert(e.episodeID);
    // When every episode is watched, the result wraps back to the very first one.
    EXPECT_EQ(nextEpisode(seasons, std::nullopt, isWatched), episode(1, 1));
    // Without a playlist nothing is watched.
    EXPECT_EQ(nextEpisode(seasons, std::nullopt, {}), episode(1, 1));
    // With no seasons there is nothing to return, even when a resume point is given.
    EXPECT_EQ(nextEpisode({}, Pending{1, 1}, isWatched), std::nullopt);
    // A season with no episodes likewise yields nothing.
    EXPECT_EQ(nextEpisode({Season{}}, std::nullopt, isWatched), std::nullopt) << "a season without episodes";
}

TEST(DetailRules, CountsInBothLanguages)
{
    {
        // The scoped language holds only inside these braces; the English one at the end of the
        // test applies to the checks after it.
        test_support::InterfaceLanguage spanish{AppLanguage::spanish};
        // Spanish uses the plural for zero, as in "0 vistos", and the singular only for one.
        EXPECT_EQ(seasonHeadingCounts(1, 0), u"1 episodio · 0 vistos"_s);
        EXPECT_EQ(seasonHeadingCounts(10, 3), u"10 episodios · 3 vistos"_s);
        EXPECT_EQ(seasonHeadingCounts(10, 1), u"10 episodios · 1 visto"_s);
        EXPECT_EQ(seasonCount(1), u"1 temporada"_s);
        EXPECT_EQ(seasonCount(4), u"4 temporadas"_s);
    }
    test_support::InterfaceLanguage english{AppLanguage::english};
    EXPECT_EQ(seasonHeadingCounts(10, 3), u"10 episodes · 3 watched"_s);
    EXPECT_EQ(seasonCount(1), u"1 season"_s);
    // episodePosition keeps the "T" and "E" form even under English.
    EXPECT_EQ(display_text::episodePosition(2, 5), u"T2 · E5"_s) << "positions are not translated";
}

TEST(DetailRules, TrailerAddressOnTheVideoSite)
{
    // Each case gives the site and key passed to trailerAddress and the address expected back, or
    // none.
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
    // A bare host gains https and the /watch?v= path, and a site that already ends in that path is
    // accepted. An http site keeps its port but turns into https, and the key is percent-encoded
    // so & = # stay inside the v value. An empty site or key, a non-web scheme, or a host followed
    // by a path gives no address.
    for (const Case &c : cases) {
        // Each failure message names the site and key of its case.
        SCOPED_TRACE((c.site + u" "_s + c.key).toStdString());
        EXPECT_EQ(trailerAddress(c.site, c.key), c.address);
    }
}

namespace {

// Builds an item with id "<kind's wire string>-1" and a fixed name; the optional fill callback
// sets only the fields a test needs before the MediaItem is made.
MediaItem titleOf(MediaKind kind, const std::function<void(MediaItemFields &)> &fill = {})
{
    MediaItemFields f;
    f.id = wireString(kind) + u"-1"_s;
    f.name = u"Título"_s;
    f.kind = kind;
    if (fill)
        fill(f);
    return MediaItem(f);
}

// Every picture sits under one fixed local base, so results compare by the name that was given.
std::optional<Uri> address(const QString &name)
{
    return Uri::parse(u"http://127.0.0.1:9/"_s + name);
}

// A recent-history entry with only its position and duration set, both in seconds.
RecentEntry watchedFor(double position, double duration)
{
    RecentEntry entry;
    entry.position = position;
    entry.duration = duration;
    return entry;
}

} // namespace

// Each text of the header comes from the first source that has it: the film database first for
// the backdrop and the genres, last for the plot; the account's details before the item, the
// series' details after it.
TEST(DetailRules, EachHeaderTextFromTheFirstSourceThatHasIt)
{
    // Spanish is needed for the director labels "Dirección" and "Creación" checked below.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    const MediaItem film = titleOf(MediaKind::movie, [](MediaItemFields &f) {
        f.plot = u"  "_s;
        f.genre = u"Acción / Aventura"_s;
        f.backdrop = address(u"item.jpg"_s);
        f.cast = u"Ana, Luis"_s;
    });
    const MediaItem details = titleOf(MediaKind::movie, [](MediaItemFields &f) {
        f.plot = u" Sinopsis del panel "_s;
        f.genre = u"Drama"_s;
        f.director = u"Dora"_s;
    });
    TmdbTitle tmdb;
    tmdb.overview = u"Sinopsis de la base"_s;
    tmdb.genres = {u"Uno"_s, u"Dos"_s, u"Tres"_s, u"Cuatro"_s, u"Cinco"_s, u"Seis"_s};
    tmdb.backdrop = address(u"tmdb.jpg"_s);
    tmdb.directors = {u"Directora"_s, u"Director"_s};
    tmdb.tagline = u"  Una frase "_s;

    // With only the item: its blank plot counts as none, its genre splits on "/" and is trimmed,
    // and with no director there is no label.
    const Sources itemOnly{.item = film};
    EXPECT_EQ(plot(itemOnly), QString()) << "a blank plot is none";
    EXPECT_EQ(genres(itemOnly), (QStringList{u"Acción"_s, u"Aventura"_s}));
    EXPECT_EQ(backdrop(itemOnly), address(u"item.jpg"_s));
    EXPECT_EQ(credits(itemOnly).directorLabel, QString()) << "no director, no label";
    EXPECT_EQ(tagline(itemOnly), QString());

    // The account's movie details come before the item for the plot and the genres. The cast still
    // comes from the item's text, because the details have none.
    const Sources withDetails{.item = film, .movieDetails = &details};
    EXPECT_EQ(plot(withDetails), u"Sinopsis del panel"_s);
    EXPECT_EQ(genres(withDetails), QStringList{u"Drama"_s});
    const Credits fromDetails = credits(withDetails);
    EXPECT_EQ(fromDetails.directorLabel, u"Dirección"_s);
    EXPECT_EQ(fromDetails.directorText, u"Dora"_s);
    ASSERT_EQ(fromDetails.people.size(), 2) << "the item's cast text, the details having none";
    EXPECT_EQ(fromDetails.people.at(1).name, u"Luis"_s);

    // With the database added, the plot stays the details', the backdrop becomes the database's,
    // and the genres are the database's first five of six.
    const Sources all{.item = film, .movieDetails = &details, .tmdb = &tmdb};
    EXPECT_EQ(plot(all), u"Sinopsis del panel"_s) << "the film database's overview comes last";
    EXPECT_EQ(genres(all), (QStringList{u"Uno"_s, u"Dos"_s, u"Tres"_s, u"Cuatro"_s, u"Cinco"_s}));
    EXPECT_EQ(backdrop(all), address(u"tmdb.jpg"_s));
    // The details' "Dora" is chosen over the database's two directors.
    EXPECT_EQ(credits(all).directorText, u"Dora"_s) << "the account's director before the database's";
    // The tagline comes only from the database and is trimmed.
    EXPECT_EQ(tagline(all), u"Una frase"_s);

    const MediaItem bare = titleOf(MediaKind::series);
    SeriesDetails series;
    series.plot = u"Trama de la serie"_s;
    series.genre = u"Comedia"_s;
    series.backdrop = address(u"series.jpg"_s);
    // A bare series item takes its plot, genre and backdrop from the series details.
    const Sources seriesOnly{.item = bare, .seriesDetails = &series};
    EXPECT_EQ(plot(seriesOnly), u"Trama de la serie"_s);
    EXPECT_EQ(genres(seriesOnly), QStringList{u"Comedia"_s});
    EXPECT_EQ(backdrop(seriesOnly), address(u"series.jpg"_s));
    // With no backdrop in any source, the result is none.
    EXPECT_EQ(backdrop(Sources{.item = bare}), std::nullopt);
    const Sources seriesAndTmdb{.item = bare, .seriesDetails = &series, .tmdb = &tmdb};
    // For a series the label is "Creación", and the database's directors are joined with ", ".
    const Credits creators = credits(seriesAndTmdb);
    EXPECT_EQ(creators.directorLabel, u"Creación"_s);
    EXPECT_EQ(creators.directorText, u"Directora, Director"_s);
    EXPECT_EQ(plot(seriesAndTmdb), u"Trama de la serie"_s);

    TmdbTitle crowded;
    for (int i = 0; i < 25; ++i)
        crowded.cast.append(TmdbPerson::named(u"P"_s + QString::number(i)));
    // Twenty-five database cast members are cut to the first twenty.
    EXPECT_EQ(credits(Sources{.item = film, .tmdb = &crowded}).people.size(), 20);
}

// metaLine joins the year and the running time, or for a series the season count, with a spaced
// middle dot.
TEST(DetailRules, MetaLineAndRatingLine)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    TmdbTitle tmdb;
    tmdb.year = u"1999"_s;
    tmdb.runtime = 95;
    const MediaItem dated = titleOf(MediaKind::movie, [](MediaItemFields &f) {
        f.year = u"2014-05-12"_s;
        // 5460 s is 91 minutes, shown as "1 h 31 min"; only the year of the date "2014-05-12"
        // appears.
        f.durationSeconds = 5460;
    });
    const MediaItem undated = titleOf(MediaKind::movie);
    // 3600 s shows as "1 h", with no minutes part.
    const MediaItem details = titleOf(MediaKind::movie, [](MediaItemFields &f) { f.durationSeconds = 3600; });
    const MediaItem series = titleOf(MediaKind::series, [](MediaItemFields &f) { f.year = u"2020"_s; });
    TmdbTitle noRuntime;
    // A running time of 0 counts as none; with no year either, the whole line is empty.
    noRuntime.runtime = 0;

    struct Case
    {
        const char *what;
        Sources sources;
        qsizetype seasons;
        QString line;
    } cases[] = {
        {"the item's year and duration", {.item = dated, .tmdb = &tmdb}, 0, u"2014  ·  1 h 31 min"_s},
        {"the details' duration first", {.item = dated, .movieDetails = &details}, 0, u"2014  ·  1 h"_s},
        {"the database's year and running time",
         {.item = undated, .tmdb = &tmdb},
         0,
         u"1999  ·  1 h 35 min"_s},
        {"a running time of 0 is none", {.item = undated, .tmdb = &noRuntime}, 0, QString()},
        {"a series counts its seasons", {.item = series}, 3, u"2020  ·  3 temporadas"_s},
        {"no seasons, no count", {.item = series}, 0, u"2020"_s},
    };
    // The item's duration is chosen over the database's 95 minutes, and the details' duration over
    // the item's. The season count is added only when it is above zero.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(metaLine(c.sources, c.seasons), c.line);
    }

    TmdbTitle rated;
    rated.rating = 7.25;
    rated.voteCount = 1532;
    const MediaItem ownRating = titleOf(MediaKind::movie, [](MediaItemFields &f) { f.rating = 6; });
    // The database's 7.25 gives 3.6 on the five scale, with its vote count in the note.
    const auto fromTmdb = ratingLine(Sources{.item = ownRating, .tmdb = &rated}, RatingScale::five);
    ASSERT_TRUE(fromTmdb);
    EXPECT_EQ(fromTmdb->stars, (QStringList{u"full"_s, u"full"_s, u"full"_s, u"half"_s, u"empty"_s}));
    EXPECT_EQ(fromTmdb->text, u"3.6"_s);
    EXPECT_EQ(fromTmdb->note, u"TMDB (1532)"_s);
    rated.voteCount = 0;
    // With zero votes the count and its brackets are left out.
    EXPECT_EQ(ratingLine(Sources{.item = ownRating, .tmdb = &rated}, RatingScale::ten)->note, u"TMDB"_s);
    const auto own = ratingLine(Sources{.item = ownRating}, RatingScale::ten);
    ASSERT_TRUE(own);
    // Without the database, the item's own rating of 6 is shown with an empty note.
    EXPECT_EQ(own->text, u"6.0 / 10"_s);
    EXPECT_EQ(own->note, QString()) << "a catalogue rating has no label";
    // With no rating anywhere, ratingLine returns nothing.
    EXPECT_FALSE(ratingLine(Sources{.item = undated}, RatingScale::ten));
}

TEST(DetailRules, MainButtonAndItsProgress)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    const QList<Season> seasons{season(1, 2), season(2, 2)};
    QSet<QString> watched;
    const auto isWatched = [&](const Episode &e) { return watched.contains(e.episodeID); };

    // With nothing watched and no resume point, the button plays episode 1·1 with the "Reproducir"
    // label.
    const MainButton fresh = seriesButton(seasons, std::nullopt, isWatched);
    EXPECT_TRUE(fresh.shown);
    EXPECT_EQ(fresh.label, u"Reproducir T1 · E1"_s);
    EXPECT_EQ(fresh.episode, episode(1, 1));
    // A resume point turns the label into "Continuar" for that episode.
    EXPECT_EQ(seriesButton(seasons, Pending{2, 1}, isWatched).label, u"Continuar T2 · E1"_s);
    watched = {u"101"_s};
    // One watched episode is enough for "Continuar", on the next unwatched episode, 1·2.
    EXPECT_EQ(seriesButton(seasons, std::nullopt, isWatched).label, u"Continuar T1 · E2"_s);
    // With no seasons the button is hidden and holds no episode.
    const MainButton empty = seriesButton({}, std::nullopt, isWatched);
    EXPECT_FALSE(empty.shown);
    EXPECT_EQ(empty.episode, std::nullopt);

    // movieButton's flag picks "Continuar" over "Reproducir".
    EXPECT_EQ(movieButton(false).label, u"Reproducir"_s);
    EXPECT_EQ(movieButton(true).label, u"Continuar"_s);

    EXPECT_FALSE(progressLine(std::nullopt));
    // 50 of 6000 s is under one percent, so no progress line is shown.
    EXPECT_FALSE(progressLine(watchedFor(50, 6000))) << "under one percent";
    const auto half = progressLine(watchedFor(3000, 6000));
    ASSERT_TRUE(half);
    EXPECT_DOUBLE_EQ(half->progress, 0.5);
    // 3000 s left out of 6000 reads "quedan 50 min".
    EXPECT_EQ(half->text, u"quedan 50 min"_s);
    const auto past = progressLine(watchedFor(7000, 6000));
    ASSERT_TRUE(past);
    // A position past the duration is clamped to full progress.
    EXPECT_DOUBLE_EQ(past->progress, 1.0);
}

TEST(DetailRules, EpisodeRowsShowTheirMarksAndPictures)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Episode own = episode(1, 3);
    own.title = u"Piloto"_s;
    // 2520 s is shown as "42 min".
    own.durationSeconds = 2520;
    own.still = address(u"still.jpg"_s);
    Episode generic = episode(1, 4);
    generic.title = u"Episodio 4"_s;
    // A generic title gives way to the database episode's name, overview, running time and still.
    generic.genericTitle = true;
    TmdbEpisode named;
    named.number = 4;
    named.name = u"El regreso"_s;
    // The database overview comes out trimmed as the row's plot.
    named.overview = u"  Vuelve. "_s;
    named.runtime = 45;
    named.still = address(u"tmdb-still.jpg"_s);

    struct Case
    {
        const char *what;
        Episode episode;
        std::optional<TmdbEpisode> tmdb;
        EpisodeMarks marks;
        QString title, info, plot, picture;
        bool bar;
        double barProgress;
    } cases[] = {
        {"its own title, duration and still",
         own,
         std::nullopt,
         {},
         u"3. Piloto"_s,
         u"42 min"_s,
         QString(),
         u"http://127.0.0.1:9/still.jpg"_s,
         false,
         0},
        {"the database's name, plot, running time and still",
         generic,
         named,
         {},
         u"4. El regreso"_s,
         u"45 min"_s,
         u"Vuelve."_s,
         u"http://127.0.0.1:9/tmdb-still.jpg"_s,
         false,
         0},
        {"under way: the time left and the bar",
         own,
         std::nullopt,
         {.entry = watchedFor(1260, 2520)},
         u"3. Piloto"_s,
         u"42 min · quedan 21 min"_s,
         QString(),
         u"http://127.0.0.1:9/still.jpg"_s,
         true,
         0.5},
        {"watched with history: a full bar",
         own,
         std::nullopt,
         {.watched = true, .entry = watchedFor(10, 2520)},
         u"3. Piloto"_s,
         u"42 min"_s,
         QString(),
         u"http://127.0.0.1:9/still.jpg"_s,
         true,
         1},
        {"watched without history: no bar",
         own,
         std::nullopt,
         {.watched = true},
         u"3. Piloto"_s,
         u"42 min"_s,
         QString(),
         u"http://127.0.0.1:9/still.jpg"_s,
         false,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every row is keyed by the episode's itemId and has no download attached in these cases.
        const EpisodeListModel::Row row = episodeRow(c.episode, c.tmdb, u"Serie"_s, c.marks, u"fondo"_s);
        EXPECT_EQ(row.key, c.episode.itemId());
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.info, c.info);
        EXPECT_EQ(row.plot, c.plot);
        EXPECT_EQ(row.picture, c.picture);
        EXPECT_EQ(row.watched, c.marks.watched);
        EXPECT_EQ(row.bar, c.bar);
        EXPECT_DOUBLE_EQ(row.barProgress, c.barProgress);
        EXPECT_EQ(row.download, nullptr);
    }
    Episode bare = episode(2, 1);
    // An episode with no still of its own takes the fallback picture passed in.
    EXPECT_EQ(episodeRow(bare, std::nullopt, u"Serie"_s, {.resume = true}, u"fondo"_s).picture, u"fondo"_s)
        << "no still: the page's picture stands in";
    // The resume mark passes straight through to the row.
    EXPECT_TRUE(episodeRow(bare, std::nullopt, u"Serie"_s, {.resume = true}, u"fondo"_s).resume);
}

TEST(DetailRules, SeasonChipsOnlyForSeveralSeasons)
{
    const QList<Season> two{season(1, 1), season(2, 1)};
    // Each chip carries the season number as its key, the season's name, and whether it is the
    // chosen season.
    const QList<QVariantMap> chips = seasonChips(two, two.at(1));
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(0).value(u"key"_s), u"1"_s);
    EXPECT_EQ(chips.at(0).value(u"name"_s), u"Temporada 1"_s);
    EXPECT_FALSE(chips.at(0).value(u"selected"_s).toBool());
    EXPECT_TRUE(chips.at(1).value(u"selected"_s).toBool());
    // A single season yields no chips at all.
    EXPECT_TRUE(seasonChips({season(1, 3)}, season(1, 3)).isEmpty());
}
