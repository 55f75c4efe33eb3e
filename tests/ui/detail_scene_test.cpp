// The title page in the program's window on the offscreen platform: opened from a card, the keys
// move along its buttons and into the episodes, an episode's menu changes its mark, and Escape
// goes back to the grid.
#include "scene.h"
#include "scripted_player.h"

#include "ui/detail/detail_model.h"
#include "ui/navigation/navigator.h"
#include "ui/player/player_launcher.h"

#include "support/fake_xtream_panel.h"

#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

MediaItem itemOf(MediaKind kind, const QString &streamId, const QString &name)
{
    MediaItemFields f;
    f.kind = kind;
    f.streamID = streamId;
    f.id = wireString(kind) + u'-' + streamId;
    f.name = name;
    return MediaItem(f);
}

const QByteArray kSeriesInfo = R"({"info":{"plot":"Trama"},"episodes":{
    "1":[{"id":"101","episode_num":1,"title":"Piloto"},{"id":"102","episode_num":2,"title":"Segundo"}],
    "2":[{"id":"201","episode_num":1,"title":"Vuelta"}]}})";

struct TitleScene : ::testing::Test
{
    void SetUp() override
    {
        panel.answer(u"get_series_info"_s, kSeriesInfo);
        Playlist account;
        account.name = u"Cuenta"_s;
        account.kind = PlaylistKind::xtream;
        account.serverURL = panel.serverUrl();
        account.username = panel.username();
        test_support::runTask(screens.data().addPlaylist(account, panel.password()));
        PlaylistContent content;
        content.setItems(MediaKind::series, {itemOf(MediaKind::series, u"12"_s, u"Serie"_s)});
        content.setItems(MediaKind::movie, {itemOf(MediaKind::movie, u"7"_s, u"Película"_s),
                                            itemOf(MediaKind::movie, u"8"_s, u"Otra"_s)});
        content.setUpdatedAt(screens.harness.clock.now());
        test_support::runTask(screens.data().saveCatalog(account.id, content));
        screens.playlist = account;
        screens.services->player().setEngineFactory(
            [] { return std::make_unique<scripted::ScriptedPlayer>(); });
        QObject::connect(&screens.services->player(), &PlayerLauncher::pageRequested,
                         [this] { ++pagesAsked; });
        scene = std::make_unique<Scene>(screens);
        ASSERT_TRUE(scene->loaded());
        ASSERT_TRUE(
            test_support::waitUntil([&] { return screens.controller().currentContent() != nullptr; }));
        QObject::connect(&screens.services->navigator(), &Navigator::titlePageRequested,
                         [this](DetailModel *page) { titles.append(page); });
        Scene::settle(100ms);
    }
    void TearDown() override
    {
        scene.reset();
        screens.harness.waitIdle();
    }

    // Opens the first card of the section with Return and waits for its title page.
    DetailModel *openFirstCard(AppSection section)
    {
        screens.controller().setSection(section);
        Scene::settle(100ms);
        QQuickItem *card = nullptr;
        if (!test_support::waitUntil([&] { return (card = scene->find(u"firstCard"_s)) != nullptr; }))
            return nullptr;
        card->forceActiveFocus();
        scene->press(Qt::Key_Return);
        if (!test_support::waitUntil(
                [&] { return !titles.isEmpty() && titles.last() && titles.last()->loaded(); }))
            return nullptr;
        // The push has ended: the shell below is hidden.
        QObject *stack = scene->window()->property("stack").value<QObject *>();
        test_support::waitUntil([&] { return !stack->property("busy").toBool(); });
        Scene::settle(100ms);
        return titles.last();
    }

    int depth() const
    {
        return scene->window()->property("stack").value<QObject *>()->property("depth").toInt();
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    test_support::FakeXtreamPanel panel{u"demo"_s, u"clave"_s};
    Screens screens;
    std::unique_ptr<Scene> scene;
    QList<QPointer<DetailModel>> titles;
    int pagesAsked = 0;
};

} // namespace

TEST_F(TitleScene, TheKeysMoveAlongTheButtonsAndEscapeGoesBack)
{
    scene->window()->resize(1280, 540); // short enough for the main button to lie below the middle
    DetailModel *film = openFirstCard(AppSection::movies);
    ASSERT_TRUE(film);
    EXPECT_EQ(depth(), 2);
    EXPECT_EQ(film->title(), u"Película"_s);
    EXPECT_EQ(scene->focusedName(), u"primary"_s) << "the page opens on its main button";
    Scene::settle(300ms);
    EXPECT_EQ(scene->find(u"titlePage"_s)->property("contentY").toDouble(), 0) << "at its top";

    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"download"_s);
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"watchLater"_s) << "the trailer pill is not shown without trailers";
    scene->press(Qt::Key_Return);
    EXPECT_TRUE(film->inWatchLater());
    EXPECT_TRUE(screens.data().isInWatchLater(screens.playlistId(), u"movie-7"_s));
    scene->press(Qt::Key_Up);
    EXPECT_EQ(scene->focusedName(), u"back"_s)
        << "up from the buttons reaches the top bar, not the shell below";
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"favorite"_s);
    scene->press(Qt::Key_Space);
    EXPECT_TRUE(screens.data().isFavorite(screens.playlistId(), u"movie-7"_s));

    QPointer<DetailModel> page = film;
    scene->press(Qt::Key_Escape);
    EXPECT_EQ(depth(), 1);
    EXPECT_TRUE(test_support::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    })) << "the closed page lets its model go";
}

// The season's pill carries a symbol of 20 and is drawn lower, with smaller text, while the
// window's shorter side is under 600.
TEST_F(TitleScene, TheSeasonPillIsSmallerInASmallWindow)
{
    ASSERT_TRUE(openFirstCard(AppSection::series));
    QQuickItem *pill = scene->find(u"downloadSeason"_s);
    ASSERT_TRUE(pill);
    auto *icon = pill->findChild<QQuickItem *>(u"icon"_s);
    ASSERT_TRUE(icon);
    struct Case
    {
        QSize window;
        double height;
    };
    for (const Case &c :
         {Case{{1280, 720}, 46}, Case{{1280, 560}, 38}, Case{{700, 720}, 46}, Case{{560, 720}, 38}}) {
        SCOPED_TRACE(c.window.width() * 10000 + c.window.height());
        scene->window()->resize(c.window);
        Scene::settle(60ms);
        EXPECT_EQ(pill->height(), c.height);
        EXPECT_EQ(icon->property("size").toDouble(), 20);
    }
}

TEST_F(TitleScene, EpisodesTakeTheFocusAndTheirMenuChangesTheMark)
{
    DetailModel *series = openFirstCard(AppSection::series);
    ASSERT_TRUE(series);
    ASSERT_TRUE(test_support::waitUntil([&] { return scene->focusedName() == u"primary"_s; }))
        << "the main button takes the focus once the seasons give it";
    EXPECT_EQ(series->mainLabel(), u"Reproducir T1 · E1"_s);

    // Down from the header's buttons: the season chips, then the first episode.
    scene->press(Qt::Key_Down);
    EXPECT_TRUE(scene->focusedName().startsWith(u"season"_s)) << scene->focusedName().toStdString();
    scene->press(Qt::Key_Down);
    EXPECT_EQ(scene->focusedName(), u"episode0"_s);
    scene->press(Qt::Key_Down);
    EXPECT_EQ(scene->focusedName(), u"episode1"_s);

    // The menu key opens the episode's menu; its one entry marks it watched.
    scene->press(Qt::Key_Menu);
    QQuickItem *list = scene->find(u"seasons"_s)->parentItem()->parentItem();
    ASSERT_TRUE(list);
    QObject *menu = list->property("menu").value<QObject *>();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->property("visible").toBool());
    EXPECT_EQ(menu->property("entries").toList().size(), 1);
    scene->press(Qt::Key_Return);
    EXPECT_TRUE(test_support::waitUntil(
        [&] { return screens.data().isWatched(screens.playlistId(), u"episode-102"_s); }));
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_EQ(series->seasonCounts(), u"2 episodios · 1 visto"_s);

    // A season chip with Return shows that season.
    QQuickItem *second = scene->find(u"season1"_s);
    ASSERT_TRUE(second);
    second->forceActiveFocus();
    scene->press(Qt::Key_Return);
    EXPECT_EQ(series->seasonName(), u"Temporada 2"_s);
}

// Where the seasons and episodes lie below the window's edge, Down from the main button still
// goes on to them, one stop at a time, each scrolled into view and never an invisible stop.
TEST_F(TitleScene, DownFromTheMainButtonReachesTheSeasonsAndEpisodesBelowTheEdge)
{
    scene->window()->resize(1280, 500);
    DetailModel *series = openFirstCard(AppSection::series);
    ASSERT_TRUE(series);
    ASSERT_TRUE(test_support::waitUntil([&] { return scene->focusedName() == u"primary"_s; }));
    QQuickItem *seasons = scene->find(u"seasons"_s);
    ASSERT_NE(seasons, nullptr);
    ASSERT_GT(seasons->mapToScene(QPointF(0, 0)).y(), scene->window()->height())
        << "the seasons start out of view";

    for (const QString &next : {u"season0"_s, u"episode0"_s, u"episode1"_s}) {
        SCOPED_TRACE(next.toStdString());
        scene->press(Qt::Key_Down);
        Scene::settle(400ms);
        ASSERT_EQ(scene->focusedName(), next);
        QQuickItem *focused = scene->focused();
        const QRectF r = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        EXPECT_TRUE(QRectF(0, 0, scene->window()->width(), scene->window()->height()).intersects(r))
            << "the focused stop is scrolled into view";
    }
    scene->press(Qt::Key_Up);
    EXPECT_EQ(scene->focusedName(), u"episode0"_s);
}

// Choosing a season marks its chip in place: the chip keeps the focus, and so do the arrows.
TEST_F(TitleScene, TheChosenSeasonChipKeepsTheFocus)
{
    DetailModel *series = openFirstCard(AppSection::series);
    ASSERT_TRUE(series);
    const QPointer<QQuickItem> second = scene->find(u"season1"_s);
    ASSERT_TRUE(second);
    second->forceActiveFocus();
    scene->press(Qt::Key_Return);
    ASSERT_EQ(series->seasonName(), u"Temporada 2"_s);
    Scene::settle();
    ASSERT_TRUE(second) << "the chip stays";
    EXPECT_EQ(scene->focused(), second.data());
    EXPECT_TRUE(second->property("selected").toBool());
    scene->press(Qt::Key_Left);
    EXPECT_EQ(scene->focusedName(), u"season0"_s);
}

// The download button inside an episode row: the arrows reach it from the row, stop at the row's
// edge and go back, and a click on it downloads without playing the episode, while a click
// elsewhere on the row plays.
TEST_F(TitleScene, AnEpisodesDownloadButtonTakesItsOwnKeysAndClicks)
{
    ASSERT_TRUE(openFirstCard(AppSection::series));
    QQuickItem *row = scene->find(u"episode0"_s);
    ASSERT_TRUE(row);
    QQuickItem *button = Scene::findIn(row, u"downloadEpisode"_s);
    ASSERT_TRUE(button);

    row->forceActiveFocus();
    Scene::settle(300ms); // the page scrolls the row into view
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focused(), button) << scene->focusedName().toStdString();
    // The row's edge: Right again stays on the button, never on the series' buttons above.
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focused(), button) << scene->focusedName().toStdString();
    scene->press(Qt::Key_Left);
    EXPECT_EQ(scene->focused(), row) << scene->focusedName().toStdString();

    const auto click = [&](QQuickItem *item, QPointF at) {
        QTest::mouseClick(scene->window(), Qt::LeftButton, {}, item->mapToScene(at).toPoint());
        Scene::settle(100ms);
    };
    click(button, {button->width() / 2, button->height() / 2});
    EXPECT_TRUE(test_support::waitUntil([&] { return !screens.harness.downloads.all().isEmpty(); }));
    EXPECT_EQ(pagesAsked, 0) << "the click on the button did not play the episode";
    click(row, {row->width() / 2, row->height() / 2});
    EXPECT_TRUE(test_support::waitUntil([&] { return pagesAsked == 1; }));
}
