// The title page's model over the controller harness, with the account's details and the film
// database given by the test: what the header shows from which source, the main button and the
// progress, the episode list with its marks and menu, season choices and late answers.
#include "ui_fixture.h"

#include "ui/base/keyed_rows_model.h"
#include "ui/detail/detail_model.h"
#include "ui/detail/episode_list_model.h"
#include "ui/downloads/download_button_model.h"

#include "core/xtream/xtream_error.h"
#include "support/wait_until.h"

#include <QPointer>
#include <QSet>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// Builds a title item with stream ID 12 and an id made of the kind's wire string plus "-12"; the
// optional callback edits the fields before the item is made, so each test sets only what it
// checks.
MediaItem titleItem(MediaKind kind, const QString &name, std::function<void(MediaItemFields &)> more = {})
{
    MediaItemFields f;
    f.kind = kind;
    f.streamID = u"12"_s;
    f.id = wireString(kind) + u"-12"_s;
    f.name = name;
    if (more)
        more(f);
    return MediaItem(f);
}

// Episode IDs are season * 100 + number, so season 2 episode 5 gets "205", unique across seasons
// while a season has fewer than 100 episodes. A blank title falls back to "Episodio N", and every
// episode lasts 2520 s (42 min), which the progress texts below are computed from.
Episode episode(qint64 season, qint64 number, const QString &title = {})
{
    Episode e;
    e.seasonNumber = season;
    e.episodeNumber = number;
    e.episodeID = QString::number(season * 100 + number);
    e.id = e.episodeID;
    e.title = title.isEmpty() ? u"Episodio "_s + QString::number(number) : title;
    e.durationSeconds = 2520;
    return e;
}

// A season numbered n holding episodes 1 to the given count; its id and name both come from the
// number.
Season season(qint64 number, int episodes)
{
    Season s;
    s.id = QString::number(number);
    s.number = number;
    s.name = u"Temporada "_s + QString::number(number);
    for (int i = 1; i <= episodes; ++i)
        s.episodes.append(episode(number, i));
    return s;
}

// A playback request tying an episode to its series through seriesItemID and to its place through
// the season and episode numbers; the progress key is the episode's item id, the same key its
// watched mark uses.
PlaybackRequest episodeRequest(const QString &playlistId, const MediaItem &series, const Episode &e)
{
    PlaybackRequest r;
    r.url = *Uri::parse(u"http://127.0.0.1:9/series/"_s + e.episodeID + u".mkv"_s);
    r.title = series.name();
    r.kind = MediaKind::series;
    r.playlistID = playlistId;
    r.itemID = e.itemId();
    r.progressKey = r.itemID;
    r.seriesItemID = series.id();
    r.seasonNumber = e.seasonNumber;
    r.episodeNumber = e.episodeNumber;
    return r;
}

// Answers that wait until the test lets them through.
struct Gates
{
    // Seasons whose answer may complete; the test inserts a number to release a waiting call.
    QSet<qint64> open;
    // Every season asked for, in order, including ones still waiting; tests poll it to know a
    // lookup has started.
    QList<qint64> asked;

    // Polls every 5 ms until its season is opened, then answers one episode named after the
    // season, so the shown title tells which season's answer arrived.
    QCoro::Task<QMap<qint64, TmdbEpisode>> episodes(qint64 season)
    {
        asked.append(season);
        while (!open.contains(season)) {
            test_support::Delay pause{std::chrono::milliseconds(5)};
            co_await pause;
        }
        TmdbEpisode e;
        e.number = 1;
        e.name = u"Nombre de la temporada "_s + QString::number(season);
        co_return QMap<qint64, TmdbEpisode>{{1, e}};
    }
};

// A series record from the film database, handed out as the basic lookup in the tests that gate
// episode names.
TmdbTitle seriesRecord()
{
    TmdbTitle t;
    t.id = 1396;
    t.isSeries = true;
    t.title = u"Serie"_s;
    return t;
}

// Spanish interface texts and a harness whose catalogue is empty but whose playlist is opened, so
// marks and progress can be recorded against its id.
class DetailPage : public ::testing::Test
{
protected:
    void SetUp() override { screens.open(catalogueOf({})); }

    // A page over the item with the given sources; started and settled.
    std::unique_ptr<DetailModel> page(const MediaItem &item, DetailModel::Sources sources)
    {
        // Every source left unset gets one that answers nothing, so each test supplies only the
        // sources it is about.
        if (!sources.seriesInfo)
            sources.seriesInfo = [](MediaItem) -> QCoro::Task<XtreamSeriesInfo> { co_return XtreamSeriesInfo{}; };
        if (!sources.movieDetails)
            sources.movieDetails = [](MediaItem) -> QCoro::Task<std::optional<MediaItem>> { co_return std::nullopt; };
        if (!sources.tmdbCached)
            sources.tmdbCached = [](const MediaItem &) -> std::optional<TmdbTitle> { return std::nullopt; };
        if (!sources.tmdbFull)
            sources.tmdbFull = [](MediaItem) -> QCoro::Task<std::optional<TmdbTitle>> { co_return std::nullopt; };
        if (!sources.tmdbBasic)
            sources.tmdbBasic = [](MediaItem) -> QCoro::Task<std::optional<TmdbTitle>> { co_return std::nullopt; };
        if (!sources.tmdbEpisodes)
            sources.tmdbEpisodes = [](qint64, qint64) -> QCoro::Task<QMap<qint64, TmdbEpisode>> { co_return {}; };
        // start() begins the loads; the wait below returns once loaded() turns true, and records a
        // failure if it never does.
        auto model = std::make_unique<DetailModel>(screens.services.get(), item, nullptr, std::move(sources));
        model->start();
        EXPECT_TRUE(test_support::waitUntil([&] { return model->loaded(); }));
        return model;
    }

    // Sources whose account answer carries only the given seasons and no series item.
    static DetailModel::Sources seriesSources(QList<Season> seasons)
    {
        DetailModel::Sources s;
        s.seriesInfo = [seasons](MediaItem) -> QCoro::Task<XtreamSeriesInfo> {
            co_return XtreamSeriesInfo{std::nullopt, seasons};
        };
        return s;
    }

    // Episode titles of the season currently listed, in row order.
    static QStringList titles(const DetailModel &model)
    {
        QStringList out;
        for (const EpisodeListModel::Row &row : model.episodes()->rows())
            out.append(row.title);
        return out;
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
};

} // namespace

TEST_F(DetailPage, TheHeaderTakesEachTextFromTheFirstSourceThatHasIt)
{
    // A blank plot, a cast with an empty entry and a trailing space, genres split by slash, comma
    // and semicolon, a rating of 6 and a logo but no backdrop.
    const MediaItem movie = titleItem(MediaKind::movie, u"Película"_s, [](MediaItemFields &f) {
        f.year = u"2014-05-12"_s;
        f.plot = u"  "_s;
        f.cast = u"Ana, , Luis "_s;
        f.genre = u"Acción / Aventura, Drama;"_s;
        f.rating = 6;
        f.logo = Uri::parse(u"http://127.0.0.1:9/logo.png"_s);
    });
    DetailModel::Sources sources;
    // The account's details add a plot and 5460 s, which the meta line shows as 1 h 31 min.
    sources.movieDetails = [](MediaItem m) -> QCoro::Task<std::optional<MediaItem>> {
        MediaItemFields f = m.fields();
        f.plot = u"Sinopsis del panel"_s;
        f.durationSeconds = 5460;
        co_return MediaItem(f);
    };
    auto model = page(movie, sources);
    // Only the year is taken from the date, then the duration, joined by a spaced middle dot.
    EXPECT_EQ(model->metaLine(), u"2014  ·  1 h 31 min"_s);
    EXPECT_EQ(model->plot(), u"Sinopsis del panel"_s) << "the account's details before the item's blank plot";
    EXPECT_EQ(model->genres(), (QStringList{u"Acción"_s, u"Aventura"_s, u"Drama"_s}));
    EXPECT_EQ(model->ratingText(), u"6.0 / 10"_s);
    EXPECT_EQ(model->ratingNote(), QString()) << "a catalogue rating has no source label";
    EXPECT_EQ(model->backdrop(), u"http://127.0.0.1:9/logo.png"_s) << "the logo stands in";
    EXPECT_FALSE(model->backdropWide());
    // The empty cast entry is dropped and names are trimmed, leaving two; initials come from the
    // name.
    ASSERT_EQ(model->cast().size(), 2);
    EXPECT_EQ(model->cast().at(0).toMap().value(u"name"_s), u"Ana"_s);
    EXPECT_EQ(model->cast().at(1).toMap().value(u"initials"_s), u"L"_s);
    EXPECT_EQ(model->directorText(), QString());
    EXPECT_FALSE(model->hasTrailer()) << "no trailers, and no video site";

    // The film database fills in what neither has, and its rating, genres and backdrop come first.
    AppSettings settings = screens.controller().settings();
    settings.ratingScale = RatingScale::five;
    settings.language = AppLanguage::spanish;
    screens.controller().updateSettings(settings);
    DetailModel::Sources withTmdb = sources;
    withTmdb.tmdbFull = [](MediaItem) -> QCoro::Task<std::optional<TmdbTitle>> {
        TmdbTitle t;
        t.id = 550;
        t.title = u"Película"_s;
        t.rating = 7.25;
        t.voteCount = 1532;
        t.genres = {u"Drama"_s};
        t.backdrop = Uri::parse(u"http://127.0.0.1:9/fondo.jpg"_s);
        t.directors = {u"Directora Uno"_s, u"Director Dos"_s};
        t.tagline = u"Una frase"_s;
        t.year = u"1999"_s;
        t.trailerKeys = QList<QString>{u"abc"_s};
        co_return t;
    };
    // A fresh item without year, genre or logo, with the same account details, so each header text
    // that changes comes from the film database.
    model = page(titleItem(MediaKind::movie, u"Película"_s), withTmdb);
    // The rating is waited for on its own, beyond the page's loaded state.
    ASSERT_TRUE(test_support::waitUntil([&] { return model->hasRating(); }));
    EXPECT_EQ(model->ratingStars(), (QStringList{u"full"_s, u"full"_s, u"full"_s, u"half"_s, u"empty"_s}));
    EXPECT_EQ(model->ratingText(), u"3.6"_s);
    EXPECT_EQ(model->ratingNote(), u"TMDB (1532)"_s);
    EXPECT_EQ(model->genres(), QStringList{u"Drama"_s});
    EXPECT_EQ(model->backdrop(), u"http://127.0.0.1:9/fondo.jpg"_s);
    EXPECT_TRUE(model->backdropWide());
    EXPECT_EQ(model->directorLabel(), u"Dirección"_s);
    EXPECT_EQ(model->directorText(), u"Directora Uno, Director Dos"_s);
    EXPECT_EQ(model->tagline(), u"Una frase"_s);
    EXPECT_EQ(model->metaLine(), u"1999  ·  1 h 31 min"_s) << "an item without a year takes the film database's";
}

TEST_F(DetailPage, AFilmResumesWhereItWasLeftAndMarksFollowEveryChange)
{
    const MediaItem movie = titleItem(MediaKind::movie, u"Película"_s);
    auto model = page(movie, {});
    EXPECT_EQ(model->mainLabel(), u"Reproducir"_s);
    EXPECT_FALSE(model->hasProgress());
    ASSERT_TRUE(model->canMark());

    PlaybackRequest r;
    r.url = *Uri::parse(u"http://127.0.0.1:9/movie/u/p/12.mp4"_s);
    r.title = movie.name();
    r.kind = MediaKind::movie;
    r.playlistID = screens.playlistId();
    r.itemID = movie.id();
    // 2100 of 3600 s watched: progress is their ratio and 1500 s, 25 min, are left, which turns
    // the main button into Continuar.
    screens.data().recordProgress(r, 2100, 3600);
    test_support::spinFor(std::chrono::milliseconds(30));
    EXPECT_EQ(model->mainLabel(), u"Continuar"_s);
    EXPECT_TRUE(model->hasProgress());
    EXPECT_NEAR(model->progress(), 2100.0 / 3600, 1e-9);
    EXPECT_EQ(model->progressText(), u"quedan 25 min"_s);

    // Both toggles go to the user data; the page's marks are checked only after the event loop has
    // run.
    model->toggleFavorite();
    model->toggleWatchLater();
    test_support::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(model->favourite());
    EXPECT_TRUE(model->inWatchLater());
    EXPECT_TRUE(screens.data().isFavorite(screens.playlistId(), movie.id()));
}

// Without a selected playlist nothing can be marked and the favourite toggle leaves the mark off;
// the film's download button still shows its label.
TEST(DetailPageWithoutPlaylist, NoMarksAndNothingToChangeThem)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    const MediaItem movie = titleItem(MediaKind::movie, u"Película"_s);
    DetailModel model(screens.services.get(), movie);
    ASSERT_FALSE(screens.controller().selectedPlaylistId());
    EXPECT_FALSE(model.canMark());
    EXPECT_EQ(model.mainLabel(), u"Reproducir"_s);
    EXPECT_FALSE(model.hasProgress());
    model.toggleFavorite();
    EXPECT_FALSE(model.favourite());
    EXPECT_EQ(model.movieDownload()->label(), u"Descargar"_s);
}

TEST_F(DetailPage, TheSeriesOffersItsResumePointAndMarksItsRow)
{
    const MediaItem series = titleItem(MediaKind::series, u"Serie"_s);
    const QList<Season> seasons{season(1, 3), season(2, 6)};
    // Watching T2 · E5 left at a third.
    screens.data().recordProgress(episodeRequest(screens.playlistId(), series, seasons.at(1).episodes.at(4)), 840, 2520);
    // The first episode of season 2 is marked watched with no history, giving the count of one
    // seen.
    screens.data().setWatched(true, screens.playlistId(), seasons.at(1).episodes.at(0).itemId());
    auto model = page(series, seriesSources(seasons));

    EXPECT_EQ(model->mainLabel(), u"Continuar T2 · E5"_s);
    EXPECT_EQ(model->metaLine(), u"2 temporadas"_s);
    EXPECT_EQ(model->selectedSeason()->number, 2) << "the season of the resume point is shown";
    EXPECT_EQ(model->seasonName(), u"Temporada 2"_s);
    EXPECT_EQ(model->seasonCounts(), u"6 episodios · 1 visto"_s);
    // Two seasons give two chips; the second, holding the resume point, is the selected one.
    ASSERT_EQ(model->seasonChips()->rows().size(), 2);
    EXPECT_TRUE(model->seasonChips()->rows().at(1).value(u"selected"_s).toBool());
    EXPECT_TRUE(model->hasProgress());

    const QList<EpisodeListModel::Row> &rows = model->episodes()->rows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows.at(4).resume);
    EXPECT_EQ(rows.at(4).info, u"42 min · quedan 28 min"_s);
    EXPECT_TRUE(rows.at(4).bar);
    EXPECT_NEAR(rows.at(4).barProgress, 1.0 / 3, 1e-9);
    EXPECT_FALSE(rows.at(3).resume);
    // Watched without history: a check mark and no bar.
    EXPECT_TRUE(rows.at(0).watched);
    EXPECT_FALSE(rows.at(0).bar);
    EXPECT_EQ(rows.at(0).title, u"1. Episodio 1"_s);

    // A watched episode with history at 30 % shows a full bar.
    screens.data().recordProgress(episodeRequest(screens.playlistId(), series, seasons.at(1).episodes.at(2)), 756, 2520);
    screens.data().setWatched(true, screens.playlistId(), seasons.at(1).episodes.at(2).itemId());
    test_support::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(model->episodes()->rows().at(2).bar);
    EXPECT_DOUBLE_EQ(model->episodes()->rows().at(2).barProgress, 1.0);
}

TEST_F(DetailPage, EveryEpisodeWatchedOffersTheFirstOneToContinue)
{
    const MediaItem series = titleItem(MediaKind::series, u"Serie"_s);
    const QList<Season> seasons{season(1, 1)};
    // The only episode is watched and none is in progress, yet the main button still offers it.
    screens.data().setWatched(true, screens.playlistId(), seasons.at(0).episodes.at(0).itemId());
    auto model = page(series, seriesSources(seasons));
    EXPECT_EQ(model->mainLabel(), u"Continuar T1 · E1"_s);
    EXPECT_EQ(model->metaLine(), u"1 temporada"_s);
    EXPECT_TRUE(model->seasonChips()->rows().isEmpty()) << "one season: no chips";
    EXPECT_EQ(model->seasonCounts(), u"1 episodio · 1 visto"_s);
}

TEST_F(DetailPage, TheEpisodeMenuTogglesTheWatchedMarkAndForgetsTheHistory)
{
    const MediaItem series = titleItem(MediaKind::series, u"Serie"_s);
    const QList<Season> seasons{season(1, 2)};
    auto model = page(series, seriesSources(seasons));

    QVariantList menu = model->episodeMenu(0);
    ASSERT_EQ(menu.size(), 1) << "unwatched and without history: one entry";
    EXPECT_EQ(menu.at(0).toMap().value(u"label"_s), u"Marcar como visto"_s);
    // The watched action on row 0 flips its mark, and the menu's label turns into the opposite
    // action.
    model->runEpisodeAction(0, u"watched"_s);
    test_support::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(model->episodes()->rows().at(0).watched);
    EXPECT_EQ(model->episodeMenu(0).at(0).toMap().value(u"label"_s), u"Marcar como no visto"_s);

    // Progress on the second episode adds a second, destructive entry; forgetting it removes the
    // history entry and the menu shrinks back to one.
    screens.data().recordProgress(episodeRequest(screens.playlistId(), series, seasons.at(0).episodes.at(1)), 600, 2520);
    test_support::spinFor(std::chrono::milliseconds(30));
    menu = model->episodeMenu(1);
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu.at(1).toMap().value(u"label"_s), u"Eliminar de Continuar viendo"_s);
    EXPECT_TRUE(menu.at(1).toMap().value(u"destructive"_s).toBool());
    model->runEpisodeAction(1, u"forget"_s);
    test_support::spinFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(screens.data().recentEntry(screens.playlistId(), seasons.at(0).episodes.at(1).itemId()));
    EXPECT_EQ(model->episodeMenu(1).size(), 1);
}

TEST_F(DetailPage, ASeasonChoiceShowsTheCatalogueTitlesUntilItsOwnAnswerArrives)
{
    const MediaItem series = titleItem(MediaKind::series, u"Serie"_s);
    Gates gates;
    // Only season 1's episode names may arrive at first.
    gates.open = {1};
    DetailModel::Sources sources = seriesSources({season(1, 2), season(2, 2), season(3, 2)});
    sources.tmdbBasic = [](MediaItem) -> QCoro::Task<std::optional<TmdbTitle>> { co_return seriesRecord(); };
    // Each episode lookup waits on the gate of the season number it is given; the first argument
    // is ignored.
    sources.tmdbEpisodes = [&gates](qint64, qint64 number) { return gates.episodes(number); };
    auto model = page(series, sources);
    ASSERT_TRUE(test_support::waitUntil([&] { return !model->tmdbEpisodes().isEmpty(); }));
    EXPECT_EQ(titles(*model).at(0), u"1. Nombre de la temporada 1"_s) << "a generic title takes the film database's";

    // selectSeason takes a zero-based index: 1 is season 2 here, and 2 below is season 3.
    model->selectSeason(1);
    EXPECT_TRUE(model->tmdbEpisodes().isEmpty()) << "emptied at once";
    EXPECT_EQ(titles(*model), (QStringList{u"1. Episodio 1"_s, u"2. Episodio 2"_s}));

    // Season 2's answer is late: season 3 is shown by the time it arrives, and it changes nothing.
    model->selectSeason(2);
    // Season 2's gate opens only after the choice has moved on while season 3's stays shut, so the
    // 60 ms wait can deliver only season 2's answer.
    gates.open.insert(2);
    test_support::spinFor(std::chrono::milliseconds(60));
    EXPECT_EQ(model->selectedSeason()->number, 3);
    EXPECT_TRUE(model->tmdbEpisodes().isEmpty()) << "another season's answer is dropped";
    EXPECT_EQ(titles(*model).at(0), u"1. Episodio 1"_s);
    gates.open.insert(3);
    ASSERT_TRUE(test_support::waitUntil([&] { return !model->tmdbEpisodes().isEmpty(); }));
    EXPECT_EQ(titles(*model).at(0), u"1. Nombre de la temporada 3"_s);
}

TEST_F(DetailPage, AFailedSeriesLoadShowsItsMessageInPlaceOfTheEpisodes)
{
    DetailModel::Sources sources;
    sources.seriesInfo = [](MediaItem) -> QCoro::Task<XtreamSeriesInfo> {
        // The unreachable co_return makes the lambda a coroutine, so the error is carried by the
        // task and raised when the page awaits it.
        throw XtreamError::http(500);
        co_return XtreamSeriesInfo{};
    };
    auto model = page(titleItem(MediaKind::series, u"Serie"_s), sources);
    // The failure ends loading with a message; it is not the no-seasons case, and no main button
    // is offered.
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->errorText().isEmpty());
    EXPECT_FALSE(model->noSeasons());
    EXPECT_FALSE(model->hasMainButton());
    EXPECT_EQ(model->episodes()->count(), 0);

    // An answer with no seasons is the noSeasons case, with no season to download.
    auto empty = page(titleItem(MediaKind::series, u"Serie"_s), seriesSources({}));
    EXPECT_TRUE(empty->noSeasons());
    EXPECT_FALSE(empty->hasSeasonDownload());
}

TEST_F(DetailPage, AnswersAfterThePageClosedAreDropped)
{
    Gates gates;
    DetailModel::Sources sources = seriesSources({season(1, 2)});
    sources.tmdbBasic = [](MediaItem) -> QCoro::Task<std::optional<TmdbTitle>> { co_return seriesRecord(); };
    sources.tmdbEpisodes = [&gates](qint64, qint64 number) { return gates.episodes(number); };
    auto model = std::make_unique<DetailModel>(screens.services.get(), titleItem(MediaKind::series, u"Serie"_s),
                                               nullptr, sources);
    model->start();
    // The episode lookup is pending once the gate records the ask; the page is closed before the
    // gate opens.
    ASSERT_TRUE(test_support::waitUntil([&] { return !gates.asked.isEmpty(); }));
    model->close();
    gates.open.insert(1);
    test_support::spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(model->tmdbEpisodes().isEmpty()) << "a closed page takes no answer";

    // A page gone altogether while its answer is on the way.
    gates.open.clear();
    gates.asked.clear();
    model = std::make_unique<DetailModel>(screens.services.get(), titleItem(MediaKind::series, u"Serie"_s), nullptr,
                                          sources);
    model->start();
    ASSERT_TRUE(test_support::waitUntil([&] { return !gates.asked.isEmpty(); }));
    // The model is destroyed while its lookup waits; nothing is checked afterwards, so the test
    // fails only if releasing the answer afterwards goes wrong.
    model.reset();
    gates.open.insert(1);
    test_support::spinFor(std::chrono::milliseconds(50));
}
