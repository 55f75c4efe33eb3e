// The player page in the program's window, with the real engine on media made by ffmpeg and
// served over loopback: recovery through the fallback address, the keys, and closing. Runs on a
// virtual X server (the video view draws through OpenGL).
#include "scene.h"

#include "player/mpv_engine.h"
#include "player_test_support.h"
#include "ui/player/player_launcher.h"
#include "ui/player/player_page_model.h"

#include "support/fake_guide.h"
#include "support/http_test_server.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace std::chrono_literals;
using namespace ui_fixture;

namespace {

class PlayerPageScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        player_test::serveMedia(server);
        scene = std::make_unique<Scene>(screens);
        ASSERT_TRUE(scene->loaded());
        ASSERT_EQ(scene->window()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        PlayerLauncher &launcher = screens.services->player();
        launcher.setEngineFactory([this] {
            MpvEngine::Options options;
            options.audioOutput = false;
            options.cacheDir = cache.path();
            return std::make_unique<MpvEngine>(options);
        });
        launcher.setTiming({600ms, 900ms, 5000ms});
        Scene::settle(100ms);
    }
    void TearDown() override
    {
        scene.reset();
        screens.harness.waitIdle();
    }

    PlayerEntry entry(const QString &title, const QString &path, bool live,
                      std::optional<QString> fallback = std::nullopt)
    {
        PlayerEntry e;
        e.title = title;
        e.source.url = *Uri::parse(server.url(path));
        e.source.isLive = live;
        if (fallback)
            e.source.fallbackUrl = *Uri::parse(server.url(*fallback));
        return e;
    }

    // The engine plays what the page shows.
    ::testing::AssertionResult plays(PlayerPageModel *page, std::chrono::milliseconds limit = 20s)
    {
        if (test_support::waitUntil([&] { return page && page->status() == PlaybackStatus::playing; }, limit))
            return ::testing::AssertionSuccess();
        if (!page)
            return ::testing::AssertionFailure() << "the page closed";
        return ::testing::AssertionFailure()
               << "the page stayed " << nameOf(page->status()).toString().toStdString() << "; engine log:\n"
               << (page->engine() ? page->engine()->log().join(u'\n').toStdString() : std::string());
    }
    // Playing with the controls hidden: by their timer, or (when buffering outlasted it) by a tap
    // on the picture away from the buttons.
    ::testing::AssertionResult controlsHidden(PlayerPageModel *page)
    {
        if (auto played = plays(page); !played)
            return played;
        if (test_support::waitUntil([&] { return page && !page->controlsShown(); }, 2s))
            return ::testing::AssertionSuccess();
        const QPoint away(scene->window()->width() / 8, scene->window()->height() / 2);
        QTest::mouseClick(scene->window(), Qt::LeftButton, {}, away);
        if (test_support::waitUntil([&] { return page && !page->controlsShown(); }, 2s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the controls stay";
    }
    // Something other than black in the middle of the window: the video view drew a picture.
    bool showsPicture()
    {
        return test_support::waitUntil(
            [&] {
                const QImage image = scene->window()->grabWindow();
                const QColor c = image.pixelColor(image.width() / 2, image.height() / 3);
                return c.red() + c.green() + c.blue() > 60;
            },
            10s);
    }

    // The page's push is over: the window's stack takes clicks again.
    bool pushed() const
    {
        QObject *stack = scene->window()->property("stack").value<QObject *>();
        return stack && test_support::waitUntil([&] { return !stack->property("busy").toBool(); }, 5s);
    }

    // The first item whose text is this, or null.
    static QQuickItem *withText(QQuickItem *item, const QString &text)
    {
        if (item->property("text").toString() == text && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = withText(child, text))
                return found;
        }
        return nullptr;
    }
    QQuickItem *shownText(const QString &text) const
    {
        return withText(scene->window()->contentItem(), text);
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    test_support::HttpTestServer server;
    QTemporaryDir cache;
    Screens screens;
    std::unique_ptr<Scene> scene;
};

TEST_F(PlayerPageScene, AFailingFirstAddressRecoversThroughTheFallbackAndPlays)
{
    const QString fallback = u"/live/jane/s3cret/live-a.ts"_s;
    QPointer<PlayerPageModel> page = screens.services->player().show(
        PlayerPageParams{entry(u"Canal uno"_s, u"/gone/7.m3u8"_s, true, fallback), std::nullopt, 60});
    ASSERT_TRUE(plays(page));
    EXPECT_EQ(page->current().url.toString(), server.url(fallback));
    // The failing address was probed by the rescue (two bytes asked for) before the fallback.
    bool probed = false;
    for (const test_support::TestRequest &r : server.requests())
        probed = probed || (r.path == "/gone/7.m3u8" && r.header("range") == QByteArray("bytes=0-1"));
    EXPECT_TRUE(probed);
    EXPECT_EQ(scene->window()->visibility(), QWindow::FullScreen) << "the page takes the whole screen";
    EXPECT_TRUE(showsPicture());
    EXPECT_FALSE(page->failed());
}

// A film with nothing left to try: the failure panel with the reason in the user's words and, on
// request, libmpv's error and its log, the account's password masked in all, clear of the
// transport buttons.
TEST_F(PlayerPageScene, AFilmThatCannotPlayShowsTheFailurePanelAndItsLog)
{
    QPointer<PlayerPageModel> page = screens.services->player().show(
        PlayerPageParams{entry(u"Película"_s, u"/movie/jane/s3cret/404.mkv"_s, false), std::nullopt, 60});
    ASSERT_TRUE(test_support::waitUntil([&] { return page && page->failed(); }, 20s));
    ASSERT_TRUE(pushed());
    QQuickItem *panel = scene->find(u"failure"_s);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Why, in the user's words, before libmpv's own line, which names only the address.
    EXPECT_EQ(page->failureText(),
              u"No se pudo reproducir\nEl servidor dice que este vídeo no existe (error 404)."_s);
    EXPECT_TRUE(page->failureDetail().contains(u"404.mkv"_s)) << page->failureDetail().toStdString();
    EXPECT_NE(shownText(u"No se pudo reproducir\nEl servidor dice que este vídeo no existe (error 404)."_s),
              nullptr)
        << "the reason shows without opening the details";
    QQuickItem *engineLine = scene->find(u"failureDetail"_s);
    ASSERT_NE(engineLine, nullptr);
    EXPECT_FALSE(engineLine->isVisible()) << "libmpv's own line, in its own language, waits for the details";

    QQuickItem *details = scene->find(u"showDetails"_s);
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(scene->window(), Qt::LeftButton, {},
                      details->mapToScene(QPointF(details->width() / 2, details->height() / 2)).toPoint());
    ASSERT_TRUE(test_support::waitUntil([&] { return page->detailsOpen(); }, 5s))
        << "the click reached the button";
    EXPECT_TRUE(page->logText().contains(u"404"_s));
    EXPECT_EQ(details->property("text").toString(), u"Ocultar detalles"_s);
    EXPECT_TRUE(engineLine->isVisible());
    for (const QString &text : {page->failureText(), page->failureDetail(), page->logText()})
        EXPECT_FALSE(text.contains(u"s3cret"_s)) << text.toStdString();

    Scene::settle(100ms);
    QQuickItem *play = scene->find(u"play"_s);
    ASSERT_NE(play, nullptr);
    const QRectF panelArea = panel->mapRectToScene(panel->boundingRect());
    const QRectF playArea = play->mapRectToScene(play->boundingRect());
    EXPECT_FALSE(panelArea.intersects(playArea)) << "the play button covers the panel";
}

// Over the failure panel the buttons that would do nothing are gone and the panel's own button
// holds the focus: Return opens the log, Escape still closes the page.
TEST_F(PlayerPageScene, TheFailurePanelKeepsOnlyTheButtonsThatActAndTheFocus)
{
    QPointer<PlayerPageModel> page = screens.services->player().show(
        PlayerPageParams{entry(u"Película"_s, u"/movie/jane/s3cret/404.mkv"_s, false), std::nullopt, 60});
    ASSERT_TRUE(test_support::waitUntil([&] { return page && page->failed(); }, 20s));
    ASSERT_TRUE(pushed());
    Scene::settle(100ms);
    for (const QString &name :
         {u"play"_s, u"seekBack"_s, u"seekForward"_s, u"bar"_s, u"previous"_s, u"next"_s}) {
        QQuickItem *button = scene->find(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        EXPECT_FALSE(button->isVisible()) << name.toStdString();
    }
    EXPECT_TRUE(scene->find(u"playerBack"_s)->isVisible());
    EXPECT_EQ(scene->focusedName(), u"showDetails"_s);
    scene->press(Qt::Key_Return);
    EXPECT_TRUE(page->detailsOpen());
    scene->press(Qt::Key_Escape);
    EXPECT_TRUE(test_support::waitUntil([&] { return page.isNull(); }, 5s)) << "the page closed";
}

// The first connection is refused and the server is there a moment later: libmpv plays the film
// by itself, and the page takes the failure panel away and plays, its play button focused again.
TEST_F(PlayerPageScene, AFilmThatPlaysAfterARefusedConnectionLosesThePanel)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    PlayerEntry film;
    film.title = u"Película"_s;
    film.source.url = *Uri::parse(u"http://127.0.0.1:%1/hls/master.m3u8"_s.arg(port));
    QPointer<PlayerPageModel> page =
        screens.services->player().show(PlayerPageParams{film, std::nullopt, 60});
    ASSERT_TRUE(test_support::waitUntil([&] { return page && page->failed(); }, 20s));
    ASSERT_TRUE(pushed());
    Scene::settle(100ms);
    EXPECT_EQ(scene->focusedName(), u"showDetails"_s);

    test_support::HttpTestServer late(test_support::HttpTestServer::Tls::off, port);
    player_test::serveMedia(late);
    ASSERT_TRUE(plays(page));
    EXPECT_FALSE(page->failed());
    Scene::settle(100ms);
    EXPECT_FALSE(scene->find(u"failure"_s)->isVisible());
    EXPECT_TRUE(scene->find(u"play"_s)->isVisible());
    EXPECT_EQ(scene->focusedName(), u"play"_s);
    EXPECT_TRUE(showsPicture());
}

TEST_F(PlayerPageScene, KeysPauseSeekAndEscapeCloses)
{
    const QWindow::Visibility before = scene->window()->visibility();
    QPointer<PlayerPageModel> page = screens.services->player().show(
        PlayerPageParams{entry(u"Película"_s, u"/hls/master.m3u8"_s, false), std::nullopt, 60});
    ASSERT_TRUE(plays(page));
    Scene::settle(100ms);
    EXPECT_EQ(scene->focusedName(), u"play"_s) << "the play button holds the focus";

    // Space presses the focused play button, shown or hidden.
    scene->press(Qt::Key_Space);
    EXPECT_TRUE(test_support::waitUntil([&] { return page->status() == PlaybackStatus::paused; }, 5s));
    scene->press(Qt::Key_Space);
    ASSERT_TRUE(controlsHidden(page));
    scene->press(Qt::Key_Space);
    EXPECT_TRUE(test_support::waitUntil([&] { return page->status() == PlaybackStatus::paused; }, 5s));
    EXPECT_TRUE(page->controlsShown()) << "paused, the controls show";
    scene->press(Qt::Key_Space);
    ASSERT_TRUE(plays(page, 5s));

    // With the controls hidden, Right and Left seek by ten seconds.
    ASSERT_TRUE(controlsHidden(page));
    const auto start = page->position();
    scene->press(Qt::Key_Right);
    EXPECT_EQ(page->flashText(), u"+10 s"_s);
    EXPECT_TRUE(test_support::waitUntil([&] { return page->position() >= start + 9s; }, 10s))
        << page->position().count();
    ASSERT_TRUE(controlsHidden(page));
    const auto later = page->position();
    scene->press(Qt::Key_Left);
    EXPECT_EQ(page->flashText(), u"\u221210 s"_s);
    EXPECT_TRUE(test_support::waitUntil([&] { return page->position() <= later - 8s; }, 10s))
        << page->position().count();

    // While the controls show, Left moves the focus instead.
    ASSERT_TRUE(controlsHidden(page));
    scene->press(Qt::Key_Return);
    EXPECT_TRUE(page->controlsShown());
    Scene::settle(100ms);
    EXPECT_EQ(scene->focusedName(), u"play"_s);
    const auto shown = page->position();
    scene->press(Qt::Key_Left);
    EXPECT_EQ(scene->focusedName(), u"seekBack"_s);
    EXPECT_LT(page->position(), shown + 2s);
    EXPECT_GT(page->position(), shown - 2s);

    scene->press(Qt::Key_Escape);
    EXPECT_TRUE(test_support::waitUntil([&] { return page.isNull(); }, 5s)) << "the page closed";
    EXPECT_EQ(scene->window()->visibility(), before) << "the window is as it was";
    EXPECT_EQ(scene->find(u"controls"_s), nullptr);
}

TEST_F(PlayerPageScene, UpAndDownZapThroughALiveQueue)
{
    const QStringList files = {u"live-a.ts"_s, u"live-b.ts"_s};
    PlayerQueue queue;
    queue.count = 2;
    queue.index = 0;
    queue.labelAt = [](int i) { return i == 0 ? u"Canal A"_s : u"Canal B"_s; };
    queue.entryAt = [this, files](int i) -> QCoro::Task<std::optional<PlayerEntry>> {
        co_return entry(i == 0 ? u"Canal A"_s : u"Canal B"_s, u"/live/jane/s3cret/"_s + files[i], true);
    };
    QPointer<PlayerPageModel> page;
    QObject listening;
    QObject::connect(&screens.services->player(), &PlayerLauncher::pageRequested, &listening,
                     [&](PlayerPageModel *p) { page = p; });
    // Outlives the test body: the page may close only in TearDown.
    auto closed = std::make_shared<bool>(false);
    auto watch = [](PlayerLauncher *launcher, PlayerPageParams params,
                    std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await launcher->play(std::move(params));
        *done = true;
    };
    QCoro::Task<> watching =
        watch(&screens.services->player(),
              {entry(u"Canal A"_s, u"/live/jane/s3cret/live-a.ts"_s, true), queue, 60}, closed);
    ASSERT_TRUE(plays(page));
    auto height = [&] { return page->engine() ? page->engine()->videoHeight().value_or(0) : 0; };
    EXPECT_TRUE(test_support::waitUntil([&] { return height() == 240; }, 5s));

    ASSERT_TRUE(controlsHidden(page));
    scene->press(Qt::Key_Down);
    EXPECT_EQ(page->flashText(), u"Canal B"_s);
    ASSERT_TRUE(test_support::waitUntil([&] { return page->index() == 1 && height() == 288; }, 10s));
    ASSERT_TRUE(plays(page));
    EXPECT_EQ(page->title(), u"Canal B"_s);

    // The last channel: Down does nothing.
    ASSERT_TRUE(controlsHidden(page));
    scene->press(Qt::Key_Down);
    EXPECT_EQ(page->index(), 1);
    EXPECT_FALSE(page->switching());

    ASSERT_TRUE(controlsHidden(page));
    scene->press(Qt::Key_Up);
    ASSERT_TRUE(test_support::waitUntil([&] { return page->index() == 0 && height() == 240; }, 10s));
    ASSERT_TRUE(plays(page));

    EXPECT_FALSE(*closed);
    scene->press(Qt::Key_Escape);
    EXPECT_TRUE(test_support::waitUntil([&] { return *closed; }, 5s))
        << "playing completes when the page closes";
}

TEST_F(PlayerPageScene, ALiveChannelShowsWhatIsOnAndOpensItsGuide)
{
    test_support::FakeGuide guide;
    screens.harness.guide.setFetcher(guide.fetcher());
    // The controls stay while the test looks at them and clicks, however slow the machine.
    screens.services->player().setTiming({60s, 900ms, 5000ms});
    PlayerEntry channel = entry(u"Canal uno"_s, u"/live/jane/s3cret/live-a.ts"_s, true);
    channel.epgKey = EpgKey{.playlistId = u"xt"_s, .streamId = u"7"_s};
    QPointer<PlayerPageModel> page =
        screens.services->player().show(PlayerPageParams{channel, std::nullopt, 60});
    ASSERT_TRUE(plays(page));
    ASSERT_TRUE(test_support::waitUntil([&] { return !guide.calls.empty(); }, 5s))
        << "the line asks for the guide";
    EXPECT_EQ(guide.calls[0]->streamId, u"7"_s);
    const Instant now = screens.harness.clock.now();
    guide.answer(0, {test_support::programme(now, -600s, 1200s, u"Noticias"_s),
                     test_support::programme(now, 1200s, 3000s, u"Deportes"_s)});
    page->bumpControls();
    EXPECT_TRUE(test_support::waitUntil([&] { return shownText(u"Noticias"_s) != nullptr; }, 5s));
    EXPECT_NE(shownText(u"Deportes"_s), nullptr) << "the next programme in a wide window";
    EXPECT_NE(shownText(u"EN DIRECTO"_s), nullptr);
    EXPECT_EQ(scene->find(u"clock"_s)->isVisible(), false) << "no clock for a live channel";

    QQuickItem *button = scene->find(u"guide"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(pushed());
    ASSERT_TRUE(button->isVisible());
    page->bumpControls();
    QTest::mouseClick(scene->window(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_TRUE(test_support::waitUntil([&] { return shownText(u"Guía del canal"_s) != nullptr; }, 5s))
        << "the guide sheet opened";
}

// The settings sheet of a live channel goes from row to row by the arrows, and stands whole in
// the window on each of its panels, however many rows that panel has.
TEST_F(PlayerPageScene, TheSettingsSheetOfALiveChannelMovesByTheArrows)
{
    QPointer<PlayerPageModel> page = screens.services->player().show(
        PlayerPageParams{entry(u"Canal uno"_s, u"/live/jane/s3cret/live-a.ts"_s, true), std::nullopt, 60});
    ASSERT_TRUE(plays(page));
    ASSERT_TRUE(pushed());
    page->bumpControls();
    QQuickItem *settings = scene->find(u"settings"_s);
    ASSERT_TRUE(settings && settings->isVisible());
    settings->forceActiveFocus();
    scene->press(Qt::Key_Return);
    QQuickItem *list = nullptr;
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return (list = scene->find(u"playerSettings"_s)) && list->isVisible() && scene->focused() &&
                     list->isAncestorOf(scene->focused()); },
        5s));
    const auto rowName = [&] { return scene->focused()->property("title").toString(); };
    const QString first = rowName();
    scene->press(Qt::Key_Down);
    ASSERT_TRUE(list->isAncestorOf(scene->focused()));
    const QString second = rowName();
    EXPECT_NE(second, first) << "Down moves to the next row";
    scene->press(Qt::Key_Up);
    EXPECT_EQ(rowName(), first);

    const auto sheetRect = [&] {
        QQuickItem *item = list;
        while (item && !item->inherits("QQuickPopupItem"))
            item = item->parentItem();
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    const QRectF window(0, 0, scene->window()->width(), scene->window()->height());
    // The sheet in the window, its rows on the sheet.
    const auto whole = [&] {
        const QRectF rows = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        return window.contains(sheetRect()) && sheetRect().contains(rows);
    };
    EXPECT_TRUE(whole()) << "the main panel";
    // Another panel, with fewer rows: the picture's fit, the last of the four.
    for (int i = 0; i < 3; ++i)
        scene->press(Qt::Key_Down);
    const QString fit = rowName();
    const QPointer<QQuickItem> navRow = scene->focused();
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(test_support::waitUntil([&] { return scene->focused() && scene->focused() != navRow; }, 2s))
        << "the panel opens on its first row";
    Scene::settle(300ms);
    EXPECT_TRUE(whole()) << "the panel of " << fit.toStdString();
}

} // namespace
