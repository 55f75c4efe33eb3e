// The road from a title page to the player, end to end: an account on the loopback panel, the
// program's window with its title pages, and the real engine playing what the panel serves. A
// series' episode plays to its end and the next one follows, unless its card was cancelled; a film
// is downloaded from its page, listed on the downloads page and played from the disk.
#include "scene.h"

#include "player/mpv_engine.h"
#include "player_test_support.h"
#include "ui/base/keyed_rows_model.h"
#include "ui/detail/detail_model.h"
#include "ui/detail/episode_list_model.h"
#include "ui/downloads/download_button_model.h"
#include "ui/downloads/downloads_model.h"
#include "ui/navigation/navigator.h"
#include "ui/player/player_launcher.h"
#include "ui/player/player_page_model.h"

#include "support/fake_xtream_panel.h"

#include <QPointer>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>

#include <atomic>

#include <gtest/gtest.h>

// Imports the statically linked UI and player QML plugins, so the window's QML imports resolve.
Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace std::chrono_literals;
using namespace ui_fixture;

namespace {

// Builds a catalogue item as the panel would list it, its id being the kind's wire string, a dash
// and the stream id; the film's history checks below look for "movie-7".
MediaItem itemOf(MediaKind kind, const QString &streamId, const QString &name, const QString &extension = {})
{
    MediaItemFields f;
    f.kind = kind;
    f.streamID = streamId;
    f.id = wireString(kind) + u'-' + streamId;
    f.name = name;
    // Left unset when none is given: the series passes none, while the film passes "ts", which
    // matches its "/movie/demo/clave/7.ts" route.
    if (!extension.isEmpty())
        f.containerExtension = extension;
    return MediaItem(f);
}

// Two seasons of six-second episodes.
const QByteArray kSeriesInfo = R"({"seasons":[],"info":{"name":"Serie","plot":"Trama de la serie"},
    "episodes":{"1":[{"id":"101","episode_num":1,"title":"Piloto","container_extension":"mp4"}],
                "2":[{"id":"201","episode_num":1,"title":"Vuelta","container_extension":"mp4"},
                     {"id":"202","episode_num":2,"title":"Final","container_extension":"mp4"}]}})";

// Serves one of the generated media files with range requests allowed, so the player can fetch
// parts; a ".ts" name is sent as video/mp2t and every other name as video/mp4.
test_support::TestReply media(const QString &name)
{
    test_support::TestReply reply;
    reply.body = player_test::mediaBytes(name);
    reply.ranges = true;
    reply.headers.append(std::pair<QByteArray, QByteArray>(
        "Content-Type", name.endsWith(u".ts") ? QByteArray("video/mp2t") : QByteArray("video/mp4")));
    return reply;
}

// Builds an account on the loopback panel, stores its catalogue, opens the program's window and
// gives the launcher a real engine; the pages the launcher and navigator request are collected in
// players and titles for the tests to read.
class TitlesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops at once when the generated media are missing, so that a missing file is not
        // reported as a playback failure.
        ASSERT_FALSE(player_test::mediaBytes(u"clip.mp4"_s).isEmpty()) << "the player's media were not made";
        // Every series-info request gets the two seasons above; each episode id has its own route,
        // built from the panel's username "demo" and password "clave".
        panel.answer(u"get_series_info"_s, kSeriesInfo);
        panel.answer(u"get_vod_info"_s, QByteArray(R"({"info":{"plot":"Sinopsis"},"movie_data":{"stream_id":7}})"));
        for (const char *episode : {"101", "201", "202"})
            panel.server().route("/series/demo/clave/" + QByteArray(episode) + ".mp4", media(u"clip.mp4"_s));
        // A film large enough to be a video for the download's check.
        panel.server().route("/movie/demo/clave/7.ts", media(u"live-a.ts"_s));

        Harness &h = screens.harness;
        Playlist account;
        account.name = u"Cuenta"_s;
        account.kind = PlaylistKind::xtream;
        account.serverURL = panel.serverUrl();
        account.username = panel.username();
        // runTask waits for the account to be stored together with the panel's password.
        test_support::runTask(h.data().addPlaylist(account, panel.password()));
        PlaylistContent content;
        // The catalogue is saved directly: one series with stream 12 and one film with stream 7,
        // stamped with the harness clock's current time.
        content.setItems(MediaKind::series, {itemOf(MediaKind::series, u"12"_s, u"Serie"_s)});
        content.setItems(MediaKind::movie, {itemOf(MediaKind::movie, u"7"_s, u"Película"_s, u"ts"_s)});
        content.setUpdatedAt(h.clock.now());
        test_support::runTask(h.data().saveCatalog(account.id, content));
        screens.playlist = account;
        // The downloads service is started before the window is built; the download test depends
        // on it.
        test_support::runTask(h.downloads.start(h.files));

        scene = std::make_unique<Scene>(screens);
        ASSERT_TRUE(scene->loaded());
        // openTitle reads currentContent(), so the setup waits until the content page exists.
        ASSERT_TRUE(test_support::waitUntil([&] { return screens.controller().currentContent() != nullptr; }));
        PlayerLauncher &launcher = screens.services->player();
        // Each page gets a new engine with no audio output, caching into the temporary directory
        // that lives as long as the fixture.
        launcher.setEngineFactory([this] {
            MpvEngine::Options options;
            options.audioOutput = false;
            options.cacheDir = cache.path();
            return std::make_unique<MpvEngine>(options);
        });
        // Each requested page is held through a QPointer, so a page that closes reads as null
        // rather than dangling; tests take the first one.
        QObject::connect(&launcher, &PlayerLauncher::pageRequested, &launcher,
                         [this](PlayerPageModel *page) { players.append(page); });
        QObject::connect(&screens.services->navigator(), &Navigator::titlePageRequested,
                         [this](DetailModel *page) { titles.append(page); });
    }
    void TearDown() override
    {
        // The window and its pages go first; the harness then waits for its remaining work before
        // the panel and cache are destroyed.
        scene.reset();
        screens.harness.waitIdle();
    }

    // Opens the catalogue item the way a card does and waits for its title page.
    DetailModel *openTitle(MediaKind kind)
    {
        // Opens the first catalogue item of that kind through the navigator, as a card does.
        screens.services->navigator().open(screens.controller().currentContent()->items(kind).at(0));
        // Only the last title page requested is checked, because titles only grows; null means no
        // page loaded within the default wait.
        if (!test_support::waitUntil([&] { return !titles.isEmpty() && titles.last() && titles.last()->loaded(); }))
            return nullptr;
        return titles.last();
    }

    ::testing::AssertionResult plays(PlayerPageModel *page)
    {
        if (test_support::waitUntil([&] { return page && page->status() == PlaybackStatus::playing; }, 20s))
            return ::testing::AssertionSuccess();
        // On failure, the engine's log is shown if the page and its engine still exist, and
        // nothing if they do not.
        return ::testing::AssertionFailure()
               << "the page does not play; engine log:\n"
               << (page && page->engine() ? page->engine()->log().join(u'\n').toStdString() : std::string());
    }

    // The interface is in Spanish, the language of every label the tests expect.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    // The username and password here are the path segments "demo" and "clave" in every media
    // route.
    test_support::FakeXtreamPanel panel{u"demo"_s, u"clave"_s};
    QTemporaryDir cache;
    Screens screens;
    std::unique_ptr<Scene> scene;
    QList<QPointer<PlayerPageModel>> players;
    QList<QPointer<DetailModel>> titles;
};

TEST_F(TitlesEndToEnd, AnEpisodePlayedToItsEndIsMarkedWatchedAndTheNextOneFollows)
{
    DetailModel *series = openTitle(MediaKind::series);
    ASSERT_TRUE(series);
    // The main button offers the series' first episode, season 1, episode 1; selectSeason(1) below
    // counts from zero and picks season 2.
    EXPECT_EQ(series->mainLabel(), u"Reproducir T1 · E1"_s);
    ASSERT_EQ(series->seasonChips()->rows().size(), 2);
    series->selectSeason(1);
    ASSERT_TRUE(test_support::waitUntil([&] { return series->seasonName() == u"Temporada 2"_s; }));
    EXPECT_EQ(series->seasonCounts(), u"2 episodios · 0 vistos"_s);

    // Plays "Vuelta" (id 201), the first of season 2's two episodes, so "Final" is next in the
    // page's queue.
    series->playEpisodeAt(0);
    ASSERT_TRUE(test_support::waitUntil([&] { return !players.isEmpty(); }));
    QPointer<PlayerPageModel> player = players.at(0);
    ASSERT_TRUE(plays(player));
    EXPECT_EQ(player->title(), u"Vuelta"_s);
    EXPECT_EQ(player->subtitle(), u"T2 · E1"_s);
    EXPECT_TRUE(player->hasNext());
    EXPECT_EQ(player->nextLabel(), u"T2 · E2 · Final"_s) << "the next episode is offered";

    const QString playlist = screens.playlistId();
    // Waits up to 30 s: the six-second episode has to reach its end before it is recorded as
    // "episode-201".
    ASSERT_TRUE(test_support::waitUntil([&] { return screens.data().isWatched(playlist, u"episode-201"_s); }, 30s))
        << "played to its end, the episode is marked watched";
    // Index 1 is the second episode of the queue, reached without any key press.
    ASSERT_TRUE(test_support::waitUntil([&] { return player && player->index() == 1; }, 20s))
        << "the player goes on to the next episode";
    EXPECT_EQ(player->title(), u"Final"_s);
    ASSERT_TRUE(plays(player));
    EXPECT_TRUE(player->current().url.toString().endsWith(u"/series/demo/clave/202.mp4"_s));

    // Back on the title page, the watched episode shows its mark.
    scene->press(Qt::Key_Escape);
    // Escape closes the player; its QPointer turns null once the page is destroyed.
    ASSERT_TRUE(test_support::waitUntil([&] { return player.isNull(); }, 10s));
    EXPECT_TRUE(series->episodes()->rows().at(0).watched);
    // The count shown beside the season follows the watched mark: one of two episodes.
    EXPECT_EQ(series->seasonCounts(), u"2 episodios · 1 visto"_s);
}

// The next-episode card's Cancel, clicked while the episode plays: its end stays on it, with the
// real engine and the episodes the panel serves.
TEST_F(TitlesEndToEnd, CancelOnTheNextEpisodeCardKeepsTheEndOnThatEpisode)
{
    DetailModel *series = openTitle(MediaKind::series);
    ASSERT_TRUE(series);
    series->selectSeason(1);
    ASSERT_TRUE(test_support::waitUntil([&] { return series->seasonName() == u"Temporada 2"_s; }));
    series->playEpisodeAt(0);
    ASSERT_TRUE(test_support::waitUntil([&] { return !players.isEmpty(); }));
    QPointer<PlayerPageModel> player = players.at(0);
    ASSERT_TRUE(plays(player));
    ASSERT_TRUE(test_support::waitUntil([&] { return player && player->nextVisible(); }, 10s))
        << "a six-second episode shows its card at once";

    QQuickItem *cancel = scene->find(u"cancelNext"_s);
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->isVisible());
    // The page's push is over: the window takes clicks again.
    QObject *stack = scene->window()->property("stack").value<QObject *>();
    ASSERT_TRUE(stack && test_support::waitUntil([&] { return !stack->property("busy").toBool(); }, 5s));
    // Clicks the centre of the Cancel button, mapped into window coordinates, as a user would.
    QTest::mouseClick(scene->window(), Qt::LeftButton, {},
                      cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    EXPECT_FALSE(player->nextVisible());

    const QString playlist = screens.playlistId();
    ASSERT_TRUE(
        test_support::waitUntil([&] { return screens.data().isWatched(playlist, u"episode-201"_s); }, 30s))
        << "the episode plays to its end";
    // After the episode ends, time is left for any move to the next one; the index must still be 0
    // and the status ended.
    Scene::settle(1500ms);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->index(), 0) << "the end stays on the episode whose card was cancelled";
    EXPECT_EQ(player->status(), PlaybackStatus::ended);
    EXPECT_EQ(player->title(), u"Vuelta"_s);
}

// The film's server goes away a twentieth of the way in: libmpv plays what it had, and the page
// shows the failure panel rather than the end. The film is not marked watched and the history
// keeps the point it reached.
TEST_F(TitlesEndToEnd, AFilmCutOffByItsServerIsNotWatchedAndKeepsItsResumePoint)
{
    const QByteArray bytes = player_test::mediaBytes(u"film.mp4"_s);
    // Shared with the handler: exchange(true) returns the previous value, so only the first full
    // request is served and every later one gets a 404.
    auto served = std::make_shared<std::atomic_bool>(false);
    panel.server().route("/movie/demo/clave/7.ts", [bytes, served](const test_support::TestRequest &request) {
        // The rescue's probe of two bytes, and every request after the first, find nothing.
        if (request.header("range") == QByteArray("bytes=0-1") || served->exchange(true))
            return test_support::TestReply::withStatus(404);
        test_support::TestReply reply;
        // Content-Length announces the whole file, but only the first twentieth of its bytes
        // follow; from a 2,000,000-byte file, 100,000 are sent and the transfer ends short.
        reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                    QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes.first(bytes.size() / 20);
        return reply;
    });
    DetailModel *film = openTitle(MediaKind::movie);
    ASSERT_TRUE(film);
    film->playMain();
    ASSERT_TRUE(test_support::waitUntil([&] { return !players.isEmpty(); }));
    QPointer<PlayerPageModel> player = players.at(0);
    ASSERT_TRUE(plays(player));
    // Waits up to 40 s for either a failure or a closed page; the assert that follows tells the
    // two apart.
    ASSERT_TRUE(test_support::waitUntil([&] { return !player || player->failed(); }, 40s));
    ASSERT_TRUE(player);
    EXPECT_EQ(player->failureText(), u"No se pudo reproducir\nLa emisión se cortó antes del final."_s);
    EXPECT_FALSE(player->finished());
    // The position is in milliseconds: 4500 becomes 4.5 s, which must be past the first second.
    const double reached = double(player->position().count()) / 1000.0;
    EXPECT_GT(reached, 1);

    scene->press(Qt::Key_Escape);
    ASSERT_TRUE(test_support::waitUntil([&] { return player.isNull(); }, 10s));
    const QString playlist = screens.playlistId();
    EXPECT_FALSE(screens.data().isWatched(playlist, u"movie-7"_s));
    // The single history entry keeps the point reached, within half a second, and the film's full
    // 90-second duration, not the length that arrived.
    const QList<RecentEntry> recents = screens.data().recents();
    ASSERT_EQ(recents.size(), 1);
    EXPECT_EQ(recents[0].itemID, u"movie-7"_s);
    EXPECT_NEAR(recents[0].position, reached, 0.5);
    EXPECT_NEAR(recents[0].duration, 90, 0.5);
}

TEST_F(TitlesEndToEnd, AFilmDownloadedFromItsPagePlaysFromTheDownloadsPage)
{
    DetailModel *film = openTitle(MediaKind::movie);
    ASSERT_TRUE(film);
    ASSERT_TRUE(film->movieDownload());
    EXPECT_EQ(film->movieDownload()->label(), u"Descargar"_s);
    QQuickItem *button = scene->find(u"download"_s);
    ASSERT_TRUE(button);
    // Focus and Return press the button as the keyboard would.
    button->forceActiveFocus();
    scene->press(Qt::Key_Return);
    // Up to 30 s for the download to finish; a failure shows the label at that moment.
    ASSERT_TRUE(test_support::waitUntil([&] { return film->movieDownload()->label() == u"Descargado"_s; }, 30s))
        << film->movieDownload()->label().toStdString();

    // The downloads page lists it, ready to watch.
    scene->press(Qt::Key_Escape);
    // Escape closes the title page, whose QPointer then reads null.
    ASSERT_TRUE(test_support::waitUntil([&] { return titles.last().isNull(); }, 10s));
    screens.controller().setSection(AppSection::downloads);
    QQuickItem *page = nullptr;
    ASSERT_TRUE(test_support::waitUntil([&] { return (page = scene->find(u"downloadsScreen"_s)) != nullptr; }));
    auto *downloads = page->property("model").value<DownloadsModel *>();
    ASSERT_TRUE(downloads);
    EXPECT_TRUE(downloads->hasReady());
    ASSERT_EQ(downloads->groups()->count(), 1);
    // The first item of the only group, read as a map with its name and its id.
    const QVariantMap ready = downloads->groups()->rows().at(0).value(u"items"_s).toList().at(0).toMap();
    EXPECT_EQ(ready.value(u"name"_s), u"Película"_s);

    // Offline: the player opens the file on disk, even with the panel gone.
    panel.server().route("/movie/demo/clave/7.ts", test_support::TestReply::withStatus(503));
    // The panel now answers 503, so a page that plays can only be reading the file on disk.
    downloads->playOffline(ready.value(u"id"_s).toString());
    ASSERT_TRUE(test_support::waitUntil([&] { return !players.isEmpty(); }));
    QPointer<PlayerPageModel> player = players.at(0);
    ASSERT_TRUE(plays(player));
    // A file URL confirms the player opened the downloaded copy.
    EXPECT_TRUE(player->current().url.toString().startsWith(u"file:///"_s));
    EXPECT_EQ(player->title(), u"Película"_s);
    scene->press(Qt::Key_Escape);
    EXPECT_TRUE(test_support::waitUntil([&] { return player.isNull(); }, 10s));
}

} // namespace
