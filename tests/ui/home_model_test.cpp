/*
 * Tests for the home screen: the pure rules in home_rules (hero slides and their labels, hero
 * text, carousel paging, search grid and section order), HomeHeroModel, HomeModel and
 * GlobalSearchModel. The helpers turn short Item specs into MediaItem values and a
 * PlaylistContent. Each model test opens that content in a Screens fixture, attaches the model
 * with setServices, then drives the controller and the data store and checks rows, texts and
 * signals. Scoped guards fix the interface language and the local zone so labels come out the same
 * on every run. Updates that arrive later are polled with waitUntil.
 */
#include "ui/home/global_search_model.h"
#include "ui/home/home_hero_model.h"
#include "ui/home/home_model.h"
#include "ui/home/home_rules.h"

#include "core/catalog/home_feed.h"
#include "core/models/playback_request.h"
#include "core/text/display_text.h"
#include "core/tmdb/tmdb_title.h"
#include "state/global_search_result.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/media_item_list_model.h"
#include "ui_fixture.h"

#include "support/local_zone.h"
#include "support/wait_until.h"

#include <QDate>
#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// Short spec of one catalogue entry: by default it has a logo, belongs to category c0 and has no
// added time.
struct Item
{
    MediaKind kind;
    QString name;
    // Added time in seconds since the epoch; nullopt leaves the item with no added time, and such
    // items sort nowhere in particular among the newest rows.
    std::optional<double> addedAt = std::nullopt;
    // False leaves the item without a logo, and such an item never becomes a hero slide.
    bool logo = true;
    QString category = u"c0"_s;
};

// Builds one MediaItem from a spec. n becomes the stream id, and the id is the kind's wire name, a
// dash and n, so the tests can name items such as "movie-21" or "live-7" by their position.
MediaItem itemOf(const Item &spec, int n)
{
    MediaItemFields f;
    f.kind = spec.kind;
    f.streamID = QString::number(n);
    f.id = wireString(spec.kind) + u'-' + f.streamID;
    f.name = spec.name;
    f.addedAt = spec.addedAt;
    f.categoryID = spec.category;
    if (spec.logo)
        f.logo = Uri::parse(u"http://127.0.0.1:9/logo/"_s + f.streamID + u".png"_s);
    return MediaItem(f);
}

// Builds count items of one kind, named prefix1 to prefixN, all without an added time.
QList<MediaItem> itemsOf(MediaKind kind, const QString &prefix, int count, bool logo = true)
{
    QList<MediaItem> out;
    for (int i = 0; i < count; ++i)
        out.append(itemOf({kind, prefix + QString::number(i + 1), std::nullopt, logo}, int(kind) * 1000 + i));
    return out;
}

// Names of the slides' items, in slide order.
QStringList namesOf(const QList<home_rules::Slide> &slides)
{
    QStringList out;
    for (const home_rules::Slide &s : slides)
        out.append(s.item.name());
    return out;
}

// Reads each row through NameRole, the text the view shows, rather than the stored items.
QStringList shownNames(const MediaItemListModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.data(model.index(i), MediaItemListModel::NameRole).toString());
    return out;
}

// Builds a catalogue from specs. Items are numbered by their place in specs across all kinds. Each
// kind gets its items, possibly none, and only the categories of that kind.
PlaylistContent contentOf(const QList<Item> &specs, const QList<MediaCategory> &categories = {})
{
    QHash<MediaKind, QList<MediaItem>> items;
    int n = 0;
    // n is shared by all kinds. In RowsOfTheFeedAndOpeningTheirItems, for example, the 20 channels
    // take 0 to 19, "Vieja" gets movie-20, "Nueva" movie-21 and "Serie" series-22.
    for (const Item &spec : specs)
        items[spec.kind].append(itemOf(spec, n++));
    PlaylistContent content;
    for (const MediaKind kind : enumValues<MediaKind>()) {
        content.setItems(kind, items.value(kind));
        QList<MediaCategory> ofKind;
        for (const MediaCategory &c : categories)
            if (c.kind == kind)
                ofKind.append(c);
        content.setCategories(kind, ofKind);
    }
    // The counts are rebuilt only after every kind has its items and categories.
    content.rebuildCounts();
    // A fixed update instant keeps the content independent of the test clock.
    content.setUpdatedAt(Instant::fromSeconds(4'000'000'000));
    return content;
}

// The slides interleave series and movies while both last, series first, then fill from the
// remaining kind. The first case shows the cap: 2 series and 9 movies give S1 M1 S2 M2 M3 M4, six
// slides.
TEST(HomeRules, SlidesAlternateSeriesAndMoviesWithPictures)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    HomeFeed feed;
    feed.newestSeries = itemsOf(MediaKind::series, u"S"_s, 2);
    feed.newestMovies = itemsOf(MediaKind::movie, u"M"_s, 9);
    EXPECT_EQ(namesOf(home_rules::slides(feed)),
              (QStringList{u"S1"_s, u"M1"_s, u"S2"_s, u"M2"_s, u"M3"_s, u"M4"_s}));

    // Items without a picture never make a slide; a missing kind leaves the other one alone.
    feed.newestSeries = itemsOf(MediaKind::series, u"S"_s, 3, false);
    // With all three series pictureless, only six of the nine movies remain, each labelled with
    // the movies section.
    const QList<home_rules::Slide> movies = home_rules::slides(feed);
    EXPECT_EQ(namesOf(movies), (QStringList{u"M1"_s, u"M2"_s, u"M3"_s, u"M4"_s, u"M5"_s, u"M6"_s}));
    for (const home_rules::Slide &s : movies)
        EXPECT_EQ(s.label, u"Nuevo en Películas"_s);

    feed.newestMovies.clear();
    // No movies and only pictureless series give no slides at all.
    EXPECT_TRUE(home_rules::slides(feed).isEmpty());
    feed.newestSeries = itemsOf(MediaKind::series, u"S"_s, 1);
    ASSERT_EQ(home_rules::slides(feed).size(), 1);
    EXPECT_EQ(home_rules::slides(feed).first().label, u"Nuevo en Series"_s);
}

TEST(HomeRules, SlideLabelsTellTheDayTheTitleWasAdded)
{
    // Puts the process in a zone with daylight saving for the test's lifetime, so the local day
    // can differ from the UTC day.
    test_support::LocalZone madrid("CET-1CEST,M3.5.0,M10.5.0/3");
    // 5 March 2025 at 00:30 in Madrid is still the 4th in UTC: the day is the local one.
    const double added = QDateTime(QDate(2025, 3, 5), QTime(0, 30), Qt::LocalTime).toSecsSinceEpoch() + 0.4;
    const MediaItem movie = itemOf({MediaKind::movie, u"Película"_s, added}, 1);
    {
        test_support::InterfaceLanguage spanish(AppLanguage::spanish);
        EXPECT_EQ(home_rules::slideLabel(movie), u"Nuevo en Películas · Añadida el 5 mar"_s);
    }
    {
        test_support::InterfaceLanguage english(AppLanguage::english);
        EXPECT_EQ(home_rules::slideLabel(movie), u"New in Movies · Added Mar 5"_s);
    }
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    // An added time of exactly zero leaves only the section part of the label.
    EXPECT_EQ(home_rules::slideLabel(itemOf({MediaKind::series, u"Serie"_s, 0.0}, 2)), u"Nuevo en Series"_s)
        << "an added time of 0 is no date";

    // dayMonth(date, english) cases. The Spanish form is day then lower-case month abbreviation,
    // with September as "sept". The English form is month abbreviation then day.
    const struct
    {
        QDate date;
        const char16_t *spanish;
        const char16_t *english;
    } days[] = {
        {QDate(2025, 1, 1), u"1 ene", u"Jan 1"},
        {QDate(2025, 8, 31), u"31 ago", u"Aug 31"},
        {QDate(2025, 9, 9), u"9 sept", u"Sep 9"},
        {QDate(2025, 12, 24), u"24 dic", u"Dec 24"},
    };
    for (const auto &d : days) {
        SCOPED_TRACE(d.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(home_rules::dayMonth(d.date, false), QString::fromUtf16(d.spanish));
        EXPECT_EQ(home_rules::dayMonth(d.date, true), QString::fromUtf16(d.english));
    }
}

TEST(HomeRules, HeroMetaAndPlot)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    // Builds a movie with only the given year, genre text, rating and plot set.
    const auto item = [](std::optional<QString> year, std::optional<QString> genre, std::optional<double> rating,
                         std::optional<QString> plot = std::nullopt) {
        MediaItemFields f;
        f.id = u"movie-1"_s;
        f.kind = MediaKind::movie;
        f.name = u"Título"_s;
        f.year = year;
        f.genre = genre;
        f.rating = rating;
        f.plot = plot;
        return MediaItem(f);
    };
    // Cached film database record used as the fallback and the preferred source in the cases
    // below.
    TmdbTitle title;
    title.year = u"1999"_s;
    title.genres = {u"Drama"_s, u"Crimen"_s, u"Misterio"_s};
    title.rating = 7.26;
    title.overview = u"Resumen del servicio"_s;

    // heroMeta joins year, genres and a star rating with spaced dots. The year is the first four
    // digits ("2021-05-01" gives 2021). Item genres split on "/" and ",". The rating is rounded to
    // one decimal (8.04 gives 8.0, 7.26 gives 7.3), and a zero rating yields to the title's. The
    // title's genres win over the item's, and only two are shown: the title lists three. With no
    // usable part the result is nullopt.
    const struct
    {
        const char *name;
        MediaItem item;
        std::optional<TmdbTitle> title;
        std::optional<QString> meta;
    } cases[] = {
        {"the item's own fields", item(u"2021-05-01"_s, u"Acción / Aventura, Drama"_s, 8.04), std::nullopt,
         u"2021  ·  Acción  ·  Aventura  ·  ★ 8.0"_s},
        {"a year that does not start with four digits gives way to the title's",
         item(u"c. 2021"_s, std::nullopt, std::nullopt), title, u"1999  ·  Drama  ·  Crimen  ·  ★ 7.3"_s},
        {"the title's genres come before the item's", item(u"2020"_s, u"Comedia"_s, 0.0), title,
         u"2020  ·  Drama  ·  Crimen  ·  ★ 7.3"_s},
        {"nothing at all", item(u"202"_s, std::nullopt, 0.0), std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE above names the failing case in the test output.
        EXPECT_EQ(home_rules::heroMeta(c.item, c.title), c.meta);
    }

    // The item's own plot is trimmed and wins over the title's overview.
    EXPECT_EQ(home_rules::heroPlot(item({}, {}, {}, u"  Trama propia \n"_s), title), u"Trama propia"_s);
    // A plot of only blanks counts as none.
    EXPECT_EQ(home_rules::heroPlot(item({}, {}, {}, u"   "_s), title), u"Resumen del servicio"_s)
        << "an item without plot shows the film database's overview";
    EXPECT_EQ(home_rules::heroPlot(item({}, {}, {}), std::nullopt), std::nullopt);

    // A search row's rating: the item's, else the cached title's, only above 0.
    TmdbTitle rated;
    rated.rating = 6.84;
    // The item's rating of 0 yields to the title's 6.84, shown as "6.8".
    const std::optional<double> fromTitle = home_rules::searchRating(item({}, {}, 0.0), rated);
    ASSERT_TRUE(fromTitle);
    EXPECT_EQ(display_text::rating(*fromTitle), u"6.8"_s);
    rated.rating = 0;
    // With the title's rating also 0 there is no rating at all.
    EXPECT_EQ(home_rules::searchRating(item({}, {}, 0.0), rated), std::nullopt);
    // A positive item rating is used as is, whatever the title says.
    EXPECT_EQ(home_rules::searchRating(item({}, {}, 5.5), rated), 5.5);
}

TEST(HomeHeroModel, BackdropAndLinesFollowTheFilmDatabasesRecord)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    // Builds a series with or without a logo and a backdrop of its own.
    const auto series = [](bool logo, bool backdrop) {
        MediaItemFields f;
        f.id = u"series-1"_s;
        f.kind = MediaKind::series;
        f.name = u"Serie"_s;
        if (logo)
            f.logo = Uri::parse(u"http://127.0.0.1:9/logo.png"_s);
        if (backdrop)
            f.backdrop = Uri::parse(u"http://127.0.0.1:9/fondo.jpg"_s);
        return MediaItem(f);
    };
    TmdbTitle title;
    title.backdrop = Uri::parse(u"http://127.0.0.1:9/tmdb.jpg"_s);
    title.overview = u"Resumen"_s;
    title.rating = 7.26;

    // Backdrop order is the title's backdrop, then the item's, then its logo. wide is true only
    // for a real backdrop, never for the logo shown in its place. With neither, the backdrop is an
    // empty string.
    const struct
    {
        const char *name;
        MediaItem item;
        std::optional<TmdbTitle> title;
        QString backdrop;
        bool wide;
    } cases[] = {
        {"the logo stands in for a backdrop", series(true, false), std::nullopt, u"http://127.0.0.1:9/logo.png"_s,
         false},
        {"the item's own backdrop", series(true, true), std::nullopt, u"http://127.0.0.1:9/fondo.jpg"_s, true},
        {"the film database's backdrop first", series(true, true), title, u"http://127.0.0.1:9/tmdb.jpg"_s, true},
        {"nothing to show", series(false, false), std::nullopt, QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh hero per case keeps one case's item or title from carrying over to the next.
        HomeHeroModel hero;
        hero.setItem(QVariant::fromValue(c.item));
        hero.setTitle(c.title);
        EXPECT_EQ(hero.backdrop(), c.backdrop);
        EXPECT_EQ(hero.wide(), c.wide);
        // The play button text does not depend on the item or the title.
        EXPECT_EQ(hero.playText(), u"Ver ahora"_s);
    }

    // A record that arrives later completes the plot and the rating of an item without them.
    HomeHeroModel hero;
    // setItem and setTitle are each expected to change the texts, so at least two emissions are
    // counted.
    QSignalSpy texts(&hero, &HomeHeroModel::textsChanged);
    hero.setItem(QVariant::fromValue(series(true, false)));
    EXPECT_EQ(hero.plot(), QString());
    hero.setTitle(title);
    EXPECT_EQ(hero.plot(), u"Resumen"_s);
    // The series has no year or genre and no rating of its own, so the meta is only the title's
    // 7.26 rounded to "★ 7.3".
    EXPECT_EQ(hero.meta(), u"★ 7.3"_s);
    EXPECT_GE(texts.count(), 2);
}

TEST(HomeRules, CarouselPaging)
{
    using home_rules::HeroButton;
    // keyPage(key, page, count, focused) returns the new page, or -1 when the key does not turn
    // the carousel. Right turns forward only from the information button and Left turns back only
    // from the play button. Pages wrap: Right on page 3 of 4 gives 0, and Left on page 0 gives 3.
    const struct
    {
        const char *name;
        int key;
        int page;
        int count;
        HeroButton focused;
        int expected;
    } keys[] = {
        {"right on the information button turns forward", Qt::Key_Right, 1, 4, HeroButton::info, 2},
        {"and wraps from the last slide to the first", Qt::Key_Right, 3, 4, HeroButton::info, 0},
        {"left on the play button turns back and wraps", Qt::Key_Left, 0, 4, HeroButton::play, 3},
        {"right on the play button moves the focus instead", Qt::Key_Right, 1, 4, HeroButton::play, -1},
        {"left on the information button moves the focus", Qt::Key_Left, 1, 4, HeroButton::info, -1},
        {"other keys are not the carousel's", Qt::Key_Down, 1, 4, HeroButton::info, -1},
        {"one slide never turns", Qt::Key_Right, 0, 1, HeroButton::info, -1},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(home_rules::keyPage(k.key, k.page, k.count, k.focused), k.expected);
    }

    // autoAdvancePage moves to the next page and wraps: page 2 of 3 gives 0. Any of the blocking
    // conditions named in the messages below gives -1.
    EXPECT_EQ(home_rules::autoAdvancePage(2, 3, false, false, true, true), 0);
    EXPECT_EQ(home_rules::autoAdvancePage(0, 3, true, false, true, true), -1) << "focus inside";
    EXPECT_EQ(home_rules::autoAdvancePage(0, 3, false, true, true, true), -1) << "a key turn settling";
    EXPECT_EQ(home_rules::autoAdvancePage(0, 3, false, false, false, true), -1) << "not shown";
    EXPECT_EQ(home_rules::autoAdvancePage(0, 1, false, false, true, true), -1) << "one slide";
    EXPECT_EQ(home_rules::autoAdvancePage(0, 3, false, false, true, false), -1) << "not laid out";
}

TEST(HomeRules, SearchGridAndSectionOrder)
{
    // The cases fit tile = (width − 12·(columns − 1)) / columns. For example, 800 gives 2 columns
    // of (800 − 12) / 2 = 394, and 1172 gives 3 columns of (1172 − 24) / 3. A width of 5000 shows
    // the columns stop at 6.
    const struct
    {
        double width;
        int columns;
        double tile;
    } grids[] = {{800, 2, 394}, {300, 1, 300}, {5000, 6, (5000 - 60) / 6.0}, {1172, 3, 382.6666666666667}};
    for (const auto &g : grids) {
        SCOPED_TRACE(g.width);
        EXPECT_EQ(home_rules::searchColumns(g.width), g.columns);
        // EXPECT_DOUBLE_EQ allows for rounding in the fractional tile widths.
        EXPECT_DOUBLE_EQ(home_rules::searchTileWidth(g.width), g.tile);
    }

    const MediaItem movie = itemOf({MediaKind::movie, u"M"_s}, 1);
    const MediaItem series = itemOf({MediaKind::series, u"S"_s}, 2);
    GlobalSearchResult result;
    // Each hit pairs an item with its rank, and a lower rank is a better match.
    result.movies = {{movie, 1}};
    result.series = {{series, 0}};
    EXPECT_FALSE(home_rules::moviesFirst(result)) << "the better-ranked series come first";
    result.series = {{series, 1}};
    EXPECT_TRUE(home_rules::moviesFirst(result)) << "equal ranks put movies first";
    // Without movie hits the series section always leads.
    result.movies.clear();
    EXPECT_FALSE(home_rules::moviesFirst(result));
}

TEST(HomeModel, EmptyLoadingAndContentStates)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    // Screens gives a controller, data store and services with no playlist opened yet.
    Screens s;
    HomeModel home;
    home.setServices(s.services.get());
    // No playlist stored yet, so the page shows its empty state.
    EXPECT_EQ(home.pageState(), HomeModel::NoPlaylist);
    QSignalSpy add(&s.services->navigator(), &Navigator::playlistEditorRequested);
    home.addPlaylist();
    ASSERT_EQ(add.count(), 1);
    // The editor request carries an empty id when it is for a new playlist.
    EXPECT_EQ(add.at(0).at(0).toString(), QString()) << "for a new playlist";

    // A stored playlist whose list is still being read.
    s.playlist = s.harness.store(u"Lista"_s, m3u({u"Uno"_s}));
    // Holding the playlist's local file keeps its read from finishing, so the Loading state can be
    // observed.
    s.harness.lists.held.insert(*s.playlist.localFileName);
    // start() returns a task that does not finish until runTask below.
    auto starting = s.controller().start();
    EXPECT_TRUE(test_support::waitUntil([&] { return home.pageState() == HomeModel::Loading; }));
    // The loading text is the controller's status text, or a fixed fallback when there is none.
    EXPECT_EQ(home.loadingText(), s.controller().statusText().value_or(u"Terminando de cargar tu catálogo…"_s));
    EXPECT_TRUE(home.loadingText().contains(u"Lista"_s)) << "the reload tells which playlist it reads";

    // Releasing the hold, then finishing start and waiting for the harness to go idle, brings the
    // page to Content with the list's one channel.
    s.harness.lists.held.clear();
    runTask(std::move(starting));
    s.harness.waitIdle();
    EXPECT_EQ(home.pageState(), HomeModel::Content);
    EXPECT_EQ(shownNames(*home.channels()), QStringList{u"Uno"_s});
}

TEST(HomeModel, RowsOfTheFeedAndOpeningTheirItems)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    QList<Item> specs;
    for (int i = 0; i < 20; ++i)
        specs.append({MediaKind::live, u"Canal "_s + QString::number(i)});
    // Added times 100, 300 and 200 fix the order of the newest rows and of the slides.
    specs.append({MediaKind::movie, u"Vieja"_s, 100.0});
    specs.append({MediaKind::movie, u"Nueva"_s, 300.0});
    specs.append({MediaKind::series, u"Serie"_s, 200.0});
    s.open(contentOf(specs));
    HomeModel home;
    home.setServices(s.services.get());

    // Newest first by added time: Nueva at 300 before Vieja at 100.
    EXPECT_EQ(shownNames(*home.newestMovies()), (QStringList{u"Nueva"_s, u"Vieja"_s}));
    EXPECT_EQ(shownNames(*home.newestSeries()), QStringList{u"Serie"_s});
    EXPECT_EQ(home.channels()->count(), 14) << "the first 14 channels without favourites";
    // As in the slide rules, the series comes first, then the movies newest first, by the ids
    // contentOf gives by position.
    const QStringList slideIds{u"series-22"_s, u"movie-21"_s, u"movie-20"_s};
    QStringList shownSlides;
    for (const QVariant &slide : home.slides())
        shownSlides.append(slide.toMap().value(u"itemId"_s).toString());
    EXPECT_EQ(shownSlides, slideIds);
    // The key is the slide ids joined with no separator, here "series-22movie-21movie-20".
    EXPECT_EQ(home.slidesKey(), slideIds.join(QString()));

    QStringList opened;
    // Opening goes through the action set here. An ItemRole value from a row and a slide's "item"
    // entry are both accepted, while a plain string opens nothing.
    home.setOpenAction([&](const MediaItem &item) { opened.append(item.id()); });
    home.open(home.newestMovies()->data(home.newestMovies()->index(0), MediaItemListModel::ItemRole));
    home.open(home.slides().first().toMap().value(u"item"_s));
    home.open(QVariant(u"not an item"_s));
    EXPECT_EQ(opened, (QStringList{u"movie-21"_s, u"series-22"_s}));

    // The favourite channels take the live row's place once there are any.
    s.data().toggleFavorite(s.playlistId(), u"live-7"_s);
    // The favourite lands through the data store, so the row is polled until it changes. live-7 is
    // the eighth channel, "Canal 7".
    EXPECT_TRUE(test_support::waitUntil([&] { return home.channels()->count() == 1; }));
    EXPECT_EQ(shownNames(*home.channels()), QStringList{u"Canal 7"_s});

    // showSection takes the section as an int and hands it to the controller.
    home.showSection(int(AppSection::recents));
    EXPECT_EQ(s.controller().section(), AppSection::recents);
}

TEST(HomeModel, ContinueWatchingCards)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    // series-0 and the unwatched movie-1 come first, so the watched movies become movie-2 to
    // movie-19.
    QList<Item> specs{{MediaKind::series, u"Serie"_s}, {MediaKind::movie, u"Película sin ver"_s}};
    for (int i = 0; i < 18; ++i)
        specs.append({MediaKind::movie, u"Vista "_s + QString::number(i)});
    s.open(contentOf(specs));
    // Records progress at position out of a 3000 s duration, then moves the clock a minute so
    // every later entry is more recent than the one before.
    const auto play = [&](const QString &itemId, MediaKind kind, double position, std::optional<QString> series = {},
                          std::optional<qint64> season = {}, std::optional<qint64> episode = {}) {
        s.data().recordProgress(PlaybackRequest{.url = *Uri::parse(u"http://127.0.0.1:9/"_s + itemId),
                                                .title = itemId,
                                                .kind = kind,
                                                .playlistID = s.playlistId(),
                                                .itemID = itemId,
                                                .seriesItemID = series,
                                                .seasonNumber = season,
                                                .episodeNumber = episode},
                                position, 3000);
        s.harness.clock.advance(60s);
    };
    // Eighteen watched movies plus the series give more entries than the row holds.
    for (int i = 0; i < 18; ++i)
        play(u"movie-"_s + QString::number(i + 2), MediaKind::movie, 600);
    // Two episodes of the series; the later one is the one the card tells of.
    play(u"ep-104"_s, MediaKind::series, 300, u"series-0"_s, 1, 4);
    // Played last, so the series card comes first. 1500 of 3000 s gives progress 0.5 and 1500 s,
    // or 25 min, remaining.
    play(u"ep-205"_s, MediaKind::series, 1500, u"series-0"_s, 2, 5);

    HomeModel home;
    home.setServices(s.services.get());
    // The home row stops at 16 cards, while the library keeps every entry.
    ASSERT_TRUE(test_support::waitUntil([&] { return home.continueWatching()->count() == 16; }))
        << home.continueWatching()->count();
    EXPECT_GT(s.controller().libraries().continueWatching.size(), 16);
    ASSERT_EQ(home.continueInfo().size(), 16);
    const QVariantMap series = home.continueInfo().first().toMap();
    EXPECT_EQ(home.continueWatching()->itemIdAt(0), u"series-0"_s);
    EXPECT_EQ(series.value(u"label"_s).toString(), u"T2 · E5"_s);
    EXPECT_DOUBLE_EQ(series.value(u"progress"_s).toDouble(), 0.5);
    EXPECT_EQ(series.value(u"remaining"_s).toString(), u"quedan 25 min"_s);
    {
        test_support::InterfaceLanguage english(AppLanguage::english);
        // The season and episode label reads the same in English.
        EXPECT_EQ(home.continueInfo().first().toMap().value(u"label"_s).toString(), u"T2 · E5"_s);
    }

    // A movie without an entry of its own reads as a movie with no progress.
    const MediaItem unseen = s.controller().currentContent()->items(MediaKind::movie).first();
    EXPECT_EQ(home_rules::wideLabel(unseen, home_rules::progressOf(unseen, s.data(), s.playlistId())),
              u"Película"_s);
    EXPECT_EQ(home_rules::progressOf(unseen, s.data(), s.playlistId()), std::nullopt);
    // Without a playlist id there is no progress either.
    EXPECT_EQ(home_rules::progressOf(unseen, s.data(), std::nullopt), std::nullopt);

    // Removing the series takes its episodes out of the history with it.
    ASSERT_EQ(home.continueActions(0).size(), 1);
    // Forgetting card 0 removes the series, and with it the episode entry it was built from.
    home.forgetFromHistory(0);
    EXPECT_TRUE(test_support::waitUntil([&] { return home.continueWatching()->itemIdAt(0) != u"series-0"_s; }));
    EXPECT_FALSE(s.data().recentEntry(s.playlistId(), u"ep-205"_s));
}

// A title parental control hides leaves the continue-watching row while the lock is closed, comes
// back when it opens, and leaves again at once when it is closed.
TEST(HomeModel, ContinueWatchingLeavesOutBlockedTitlesWhileTheLockIsClosed)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    // Only the series is in the blocked category c9. "Cine XXX" is in c0 yet is also left out
    // while the lock is closed.
    s.open(contentOf({{MediaKind::movie, u"Película"_s},
                      {MediaKind::movie, u"Cine XXX"_s},
                      {MediaKind::series, u"Serie vetada"_s, std::nullopt, true, u"c9"_s}}));
    AppSettings settings = s.controller().settings();
    settings.parental.blockedCategoryIds = {u"c9"_s};
    s.controller().updateSettings(settings);
    // Records movie-0, movie-1 and the episode ep-7 of series-2 ("Serie vetada") in that order, a
    // minute apart, so the row lists them newest first.
    for (const QString &id : {u"movie-0"_s, u"movie-1"_s, u"ep-7"_s}) {
        const bool episode = id.startsWith(u"ep");
        s.data().recordProgress(
            PlaybackRequest{.url =
                                *Uri::parse(u"http://127.0.0.1:9/"_s + (episode ? u"series"_s : u"movie"_s) +
                                            u"/u/p/"_s + id.section(u'-', 1) + u".mp4"_s),
                            .title = id,
                            .kind = episode ? MediaKind::series : MediaKind::movie,
                            .playlistID = s.playlistId(),
                            .itemID = id,
                            .seriesItemID = episode ? std::optional(u"series-2"_s) : std::nullopt},
            600, 3000);
        s.harness.clock.advance(60s);
    }
    // Setting the PIN leaves the lock open, so all three cards show before the first step.
    runTask(s.controller().setParentalPin(u"1234"_s));
    HomeModel home;
    home.setServices(s.services.get());
    ASSERT_EQ(home.continueWatching()->count(), 3) << "the lock is open for who set the PIN";

    struct Step
    {
        bool unlocked;
        QStringList shown;
    };
    // Close, open, close: the row must follow each change without a new setServices call.
    const Step steps[] = {
        {false, {u"Película"_s}},
        {true, {u"Serie vetada"_s, u"Cine XXX"_s, u"Película"_s}},
        {false, {u"Película"_s}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.unlocked);
        if (step.unlocked)
            s.controller().setParentalUnlocked(true);
        else
            s.controller().lockParental();
        EXPECT_EQ(shownNames(*home.continueWatching()), step.shown);
        // The card details stay in step with the cards.
        EXPECT_EQ(home.continueInfo().size(), step.shown.size());
    }
}

TEST(HomeModel, PremieresRowFollowsTheKindThatHasAny)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    // The premieres are those of the controller's current year.
    const QString year =
        QString::number(QDateTime::fromMSecsSinceEpoch(s.harness.clock.now().millis()).date().year());
    // A category named after the kind and the clock's current year holds the premieres. Only the
    // series have one here.
    s.open(contentOf({{MediaKind::series, u"Estreno uno"_s, std::nullopt, true, u"s9"_s},
                      {MediaKind::series, u"Estreno dos"_s, std::nullopt, true, u"s9"_s},
                      {MediaKind::movie, u"Película"_s}},
                     {category(u"s9"_s, u"Series "_s + year, MediaKind::series),
                      category(u"m1"_s, u"Cine"_s, MediaKind::movie)}));
    HomeModel home;
    home.setServices(s.services.get());
    // The chosen kind stays movie, but with no movie premieres the row shows the series.
    EXPECT_EQ(home.premiereKind(), int(MediaKind::movie));
    EXPECT_TRUE(home.premieresShowSeries()) << "no premiere movies: the series are shown";
    EXPECT_FALSE(home.hasPremiereMovies());
    EXPECT_TRUE(home.hasPremiereSeries());
    EXPECT_EQ(home.premieres()->count(), 2);

    // Opening the premieres goes to the section and category that the row shows.
    home.openPremieres();
    EXPECT_EQ(s.controller().section(), AppSection::series);
    EXPECT_EQ(s.controller().categoryId(), u"s9"_s);
}

// Another kind of premieres is shown only once the view has faded the old one out: the list keeps
// the old cards until the view asks for the new ones, while the chips follow at once.
TEST(HomeModel, ThePremieresListKeepsTheOldKindUntilTheViewAsks)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    // Same rule as above: categories named with the clock's year hold the premieres of each kind.
    const QString year =
        QString::number(QDateTime::fromMSecsSinceEpoch(s.harness.clock.now().millis()).date().year());
    s.open(contentOf({{MediaKind::series, u"Serie nueva"_s, std::nullopt, true, u"s9"_s},
                      {MediaKind::movie, u"Película nueva"_s, std::nullopt, true, u"m9"_s}},
                     {category(u"s9"_s, u"Series "_s + year, MediaKind::series),
                      category(u"m9"_s, u"Estrenos "_s + year, MediaKind::movie)}));
    HomeModel home;
    home.setServices(s.services.get());
    QSignalSpy switches(&home, &HomeModel::premiereSwitchStarted);
    // The first fill is not a switch, so no signal is sent.
    ASSERT_EQ(shownNames(*home.premieres()), QStringList{u"Película nueva"_s}) << "the first list shows at once";
    EXPECT_EQ(switches.size(), 0);

    // Choosing another kind changes the chips at once and starts one switch.
    home.choosePremieres(true);
    EXPECT_TRUE(home.premieresShowSeries()) << "the chips follow at once";
    EXPECT_EQ(switches.size(), 1);
    EXPECT_EQ(shownNames(*home.premieres()), QStringList{u"Película nueva"_s}) << "the old cards fade out first";
    // Only this call puts the chosen kind's cards into the list.
    home.showChosenPremieres();
    EXPECT_EQ(shownNames(*home.premieres()), QStringList{u"Serie nueva"_s});

    // Back to the kind the list holds before the view asked: nothing is left to switch.
    home.choosePremieres(false);
    // Choosing the old kind again starts another switch.
    EXPECT_EQ(switches.size(), 2);
    // Choosing back the kind the list already holds before the view asks starts no switch, so the
    // count stays at 2.
    home.choosePremieres(true);
    home.showChosenPremieres();
    EXPECT_EQ(shownNames(*home.premieres()), QStringList{u"Serie nueva"_s});
    EXPECT_EQ(switches.size(), 2);
}

TEST(HomeModel, SearchTextAndItsClearing)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    // The model gets a 5 ms argument here, and the 20 ms spin below outlasts it before
    // searchApplied is read.
    Screens s(5ms);
    s.open(contentOf({{MediaKind::movie, u"Matrix"_s}}));
    HomeModel home;
    home.setServices(s.services.get());
    GlobalSearchModel results;
    results.setServices(s.services.get());

    home.setSearch(u"m"_s);
    // Searching turns on as soon as there is typed text, before the applied query catches up.
    EXPECT_TRUE(home.searching()) << "the results replace the rows at once";
    test_support::spinFor(20ms);
    results.setQuery(home.searchApplied());
    // A single letter is too short, also with blanks around it.
    EXPECT_EQ(results.outcome(), GlobalSearchModel::TooShort);
    results.setQuery(u" m  "_s);
    EXPECT_EQ(results.outcome(), GlobalSearchModel::TooShort);
    home.setSearch(u"   "_s);
    EXPECT_FALSE(home.searching()) << "blanks are no search";

    home.setSearch(u"ma"_s);
    // Clearing ends the search and empties the input.
    home.clearSearch();
    EXPECT_FALSE(home.searching());
    EXPECT_EQ(home.searchInput(), QString());
    // A change of section empties the search too.
    home.setSearch(u"ma"_s);
    // Changing section through the controller also clears the typed text.
    s.controller().setSection(AppSection::live);
    EXPECT_EQ(home.searchInput(), QString());
}

TEST(GlobalSearchModel, SectionsTotalsAndSuggestions)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    QList<Item> specs;
    // 45 movies named "La noche N" and 30 series named "Noche N".
    for (int i = 0; i < 45; ++i)
        specs.append({MediaKind::movie, u"La noche "_s + QString::number(i)});
    for (int i = 0; i < 30; ++i)
        specs.append({MediaKind::series, u"Noche "_s + QString::number(i)});
    s.open(contentOf(specs));
    GlobalSearchModel results;
    results.setServices(s.services.get());

    results.setQuery(u"noche"_s);
    ASSERT_EQ(results.outcome(), GlobalSearchModel::Hits);
    // Every series name starts with the query (rank 0), the movies only hold it as a word (rank 1).
    EXPECT_EQ(results.firstTitle(), u"Series"_s);
    EXPECT_EQ(results.firstTotal(), u"30"_s);
    EXPECT_EQ(results.firstMore(), QString()) << "exactly 30 hits: nothing more to tell";
    EXPECT_EQ(results.first()->count(), 30);
    EXPECT_EQ(results.secondTitle(), u"Películas"_s);
    EXPECT_EQ(results.secondTotal(), u"45"_s);
    // Each section lists at most 30 items. The 15 of 45 not shown are told in the "more" text.
    EXPECT_EQ(results.second()->count(), 30);
    EXPECT_EQ(results.secondMore(), u"15 más. Escribe más letras para afinar la búsqueda."_s);

    // "la noche" matches only the movies, so the second section has no title and no rows.
    results.setQuery(u"la noche"_s);
    EXPECT_EQ(results.firstTitle(), u"Películas"_s);
    EXPECT_EQ(results.secondTitle(), QString()) << "a kind without hits has no section";
    EXPECT_EQ(results.second()->count(), 0);

    // Nothing matches: the message, with suggestions only when the feed has any.
    results.setQuery(u"zzz"_s);
    EXPECT_EQ(results.outcome(), GlobalSearchModel::NoHits);
    EXPECT_EQ(results.noHitsTitle(), u"Sin resultados para “zzz”"_s);
    EXPECT_EQ(results.first()->count(), 0);
    // No item here has a rating and nothing is watched, so there is nothing to suggest.
    EXPECT_EQ(results.suggestions()->count(), 0) << "items without a rating are never suggested unwatched";

    // The results follow a new catalogue of the playlist (its list holds nothing now).
    results.setQuery(u"noche"_s);
    ASSERT_EQ(results.outcome(), GlobalSearchModel::Hits);
    // The forced refresh replaces the catalogue with an empty one, and the open query is searched
    // again at once.
    runTask(s.controller().refresh(s.playlistId(), true));
    s.harness.waitIdle();
    EXPECT_EQ(results.outcome(), GlobalSearchModel::NoHits);
    EXPECT_EQ(results.first()->count(), 0);
}

// The search finds no blocked title while the lock is closed, finds it as soon as the lock opens,
// and loses it again when the lock closes.
TEST(GlobalSearchModel, BlockedTitlesAreNotFoundWhileTheLockIsClosed)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    // Only the series is in the blocked category c9, while "Noche XXX" is hidden too while the
    // lock is closed.
    s.open(contentOf({{MediaKind::movie, u"Noche tranquila"_s},
                      {MediaKind::movie, u"Noche XXX"_s},
                      {MediaKind::series, u"Noche vetada"_s, std::nullopt, true, u"c9"_s}}));
    AppSettings settings = s.controller().settings();
    settings.language = AppLanguage::spanish;
    settings.parental.blockedCategoryIds = {u"c9"_s};
    s.controller().updateSettings(settings);
    // The PIN is set after the query's models exist but before any step.
    runTask(s.controller().setParentalPin(u"1234"_s));
    GlobalSearchModel results;
    results.setServices(s.services.get());
    results.setQuery(u"noche"_s);

    struct Step
    {
        bool unlocked;
        QStringList movies;
        QStringList series;
    };
    const Step steps[] = {
        {false, {u"Noche tranquila"_s}, {}},
        {true, {u"Noche XXX"_s, u"Noche tranquila"_s}, {u"Noche vetada"_s}},
        {false, {u"Noche tranquila"_s}, {}},
    };
    // Each step flips the lock, and the same query must give the new result without being set
    // again.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.unlocked);
        if (step.unlocked)
            s.controller().setParentalUnlocked(true);
        else
            s.controller().lockParental();
        ASSERT_EQ(results.outcome(), GlobalSearchModel::Hits);
        EXPECT_EQ(results.firstTitle(), u"Películas"_s);
        EXPECT_EQ(shownNames(*results.first()), step.movies);
        // The total counts only the hits that may be shown.
        EXPECT_EQ(results.firstTotal(), QString::number(step.movies.size()));
        EXPECT_EQ(shownNames(*results.second()), step.series);
    }
    // While locked, even the blocked title's own word finds nothing.
    results.setQuery(u"xxx"_s);
    EXPECT_EQ(results.outcome(), GlobalSearchModel::NoHits);
}

TEST(GlobalSearchModel, SuggestionsAreThreeOfEachKind)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    QList<Item> specs;
    for (int i = 0; i < 5; ++i)
        specs.append({MediaKind::movie, u"Película "_s + QString::number(i)});
    for (int i = 0; i < 5; ++i)
        specs.append({MediaKind::series, u"Serie "_s + QString::number(i)});
    // Ten unrated items: five movies and five series.
    PlaylistContent content = contentOf(specs);
    // Suggestions without anything watched are the best rated.
    for (const MediaKind kind : {MediaKind::movie, MediaKind::series}) {
        QList<MediaItem> rated;
        double rating = 9;
        for (const MediaItem &item : content.items(kind))
            rated.append(MediaItem([&] {
                MediaItemFields f = item.fields();
                f.rating = rating--;
                return f;
            }()));
        content.setItems(kind, rated);
    }
    s.open(content);
    GlobalSearchModel results;
    results.setServices(s.services.get());
    // A query with no hits is what brings up the suggestions.
    results.setQuery(u"zzz"_s);
    // Three movies, then three series, each best rated first.
    EXPECT_EQ(shownNames(*results.suggestions()),
              (QStringList{u"Película 0"_s, u"Película 1"_s, u"Película 2"_s, u"Serie 0"_s, u"Serie 1"_s,
                           u"Serie 2"_s}));
}

} // namespace
