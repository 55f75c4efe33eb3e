// The player page in the program's window over a scripted engine: what the next-episode card's
// Cancel cancels, and that keys pressed inside the channel guide stay there.
#include "scene.h"
#include "scripted_player.h"

#include "ui/player/player_launcher.h"
#include "ui/player/player_page_model.h"

#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace ui_fixture;
using namespace std::chrono_literals;

namespace {

struct PlayerScene : ::testing::Test
{
    void SetUp() override
    {
        screens.services->player().setEngineFactory(
            [] { return std::make_unique<scripted::ScriptedPlayer>(); });
        // The controls hide only when a test asks: nothing moves while it looks.
        screens.services->player().setTiming({60s, 900ms, 5000ms});
        scene = std::make_unique<Scene>(screens);
        ASSERT_TRUE(scene->loaded());
        Scene::settle(100ms);
    }
    void TearDown() override
    {
        scene.reset();
        screens.harness.waitIdle();
    }

    static PlayerEntry entry(const QString &title, const QString &address, bool live)
    {
        PlayerEntry e;
        e.title = title;
        e.source.url = *Uri::parse(address);
        e.source.isLive = live;
        return e;
    }
    // Two entries: episodes, or live channels.
    static PlayerQueue queueOf(bool live, QList<int> *asked)
    {
        PlayerQueue q;
        q.count = 2;
        q.index = 0;
        q.labelAt = [](int i) { return i == 0 ? u"Uno"_s : u"Dos"_s; };
        q.entryAt = [live, asked](int i) -> QCoro::Task<std::optional<PlayerEntry>> {
            asked->append(i);
            co_return entry(i == 0 ? u"Uno"_s : u"Dos"_s, u"http://media.test/%1"_s.arg(i), live);
        };
        return q;
    }

    scripted::ScriptedPlayer *engine(PlayerPageModel *page) const
    {
        return page ? static_cast<scripted::ScriptedPlayer *>(page->engine()) : nullptr;
    }
    // The page's push is over: the window takes clicks again.
    bool pushed() const
    {
        QObject *stack = scene->window()->property("stack").value<QObject *>();
        return stack && test_support::waitUntil([&] { return !stack->property("busy").toBool(); }, 5s);
    }
    void click(QQuickItem *item)
    {
        QTest::mouseClick(scene->window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        Scene::settle();
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    std::unique_ptr<Scene> scene;
};

// Two seconds before the end of the first episode the user cancels the card, by a click or by
// the keys: the end stays on that episode, and nothing waits to cancel the next one.
TEST_F(PlayerScene, CancelOnTheNextEpisodeCardCancelsTheMoveItShows)
{
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "keys" : "click");
        QList<int> asked;
        QPointer<PlayerPageModel> page = screens.services->player().show(
            PlayerPageParams{entry(u"Uno"_s, u"http://media.test/0"_s, false), queueOf(false, &asked), 60});
        ASSERT_TRUE(page);
        ASSERT_TRUE(pushed());
        scripted::ScriptedPlayer *player = engine(page);
        ASSERT_NE(player, nullptr);
        player->setStatus(PlaybackStatus::playing);
        player->setDuration(45min);
        player->setPosition(45min - 2s);
        Scene::settle(100ms);
        QQuickItem *card = scene->find(u"nextEpisode"_s);
        QQuickItem *cancel = scene->find(u"cancelNext"_s);
        ASSERT_TRUE(card && cancel);
        ASSERT_TRUE(card->isVisible());

        if (byKeys) {
            cancel->forceActiveFocus(Qt::TabFocusReason);
            scene->press(Qt::Key_Return);
        } else {
            click(cancel);
        }
        EXPECT_FALSE(card->isVisible()) << "the card goes once cancelled";
        EXPECT_TRUE(asked.isEmpty()) << "cancelling prepares nothing";

        player->setPosition(45min);
        player->setStatus(PlaybackStatus::ended);
        Scene::settle(100ms);
        EXPECT_EQ(page->index(), 0) << "the end stays on the episode whose card was cancelled";
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(page->status(), PlaybackStatus::ended);

        // The next episode, reached by hand, has its card again.
        page->go(1);
        ASSERT_TRUE(test_support::waitUntil([&] { return page->index() == 1; }));
        scene->press(Qt::Key_Escape);
        ASSERT_TRUE(test_support::waitUntil([&] { return page.isNull(); }, 5s));
        Scene::settle(100ms);
    }
}

// The keys pressed inside the channel guide move in the guide and close it; none of them reaches
// the player behind, whose arrows would zap to another channel.
TEST_F(PlayerScene, KeysInsideTheChannelGuideNeverReachThePlayerBehind)
{
    QList<int> asked;
    PlayerEntry channel = entry(u"Uno"_s, u"http://media.test/0"_s, true);
    channel.epgKey = EpgKey{.playlistId = u"xt"_s, .streamId = u"7"_s};
    QPointer<PlayerPageModel> page =
        screens.services->player().show(PlayerPageParams{channel, queueOf(true, &asked), 60});
    ASSERT_TRUE(page);
    ASSERT_TRUE(pushed());
    scripted::ScriptedPlayer *player = engine(page);
    ASSERT_NE(player, nullptr);
    player->setStatus(PlaybackStatus::playing);
    Scene::settle(100ms);

    const auto guideOpen = [&] {
        for (QQuickItem *item = scene->focused(); item; item = item->parentItem()) {
            if (item->inherits("QQuickPopupItem"))
                return true;
        }
        return false;
    };
    struct Case
    {
        const char *how;
        bool hideControls;
    };
    for (const Case &c : {Case{"controls shown", false}, Case{"controls hidden", true}}) {
        SCOPED_TRACE(c.how);
        page->bumpControls();
        QQuickItem *button = scene->find(u"guide"_s);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        button->forceActiveFocus(Qt::TabFocusReason);
        scene->press(Qt::Key_Return);
        ASSERT_TRUE(test_support::waitUntil(guideOpen, 5s)) << "the guide sheet took the focus";
        if (c.hideControls) {
            page->tapPage();
            ASSERT_FALSE(page->controlsShown());
        }
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Left,
                                  Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Return, Qt::Key_Space}) {
            scene->press(key);
            EXPECT_TRUE(asked.isEmpty()) << "key " << key << " reached the player";
            EXPECT_EQ(page->flashText(), QString()) << "key " << key;
        }
        scene->press(Qt::Key_Escape);
        EXPECT_TRUE(test_support::waitUntil([&] { return !guideOpen(); }, 5s)) << "Escape closes the guide";
        Scene::settle(300ms);
        ASSERT_FALSE(page.isNull()) << "the Escape that closed the guide also closed the player";
        EXPECT_EQ(page->index(), 0);
        EXPECT_TRUE(asked.isEmpty());
    }
}

} // namespace

namespace {

// The live section of a list of three channels under the player.
struct PlayerOverGridScene : PlayerScene
{
    void SetUp() override
    {
        screens.playlist = screens.harness.store(
            u"Canales"_s, controller_harness::m3u({}),
            catalogueOf(
                {{MediaKind::live, u"Uno"_s}, {MediaKind::live, u"Dos"_s}, {MediaKind::live, u"Tres"_s}}));
        PlayerScene::SetUp();
        ASSERT_TRUE(
            test_support::waitUntil([&] { return screens.controller().currentContent() != nullptr; }));
        screens.controller().setSection(AppSection::live);
        Scene::settle(200ms);
    }

    // The card of the grid that holds the focus, or -1.
    int focusedCard() const
    {
        QQuickItem *grid = scene->find(u"catalogGrid"_s);
        auto *content = grid ? grid->property("contentItem").value<QQuickItem *>() : nullptr;
        for (QQuickItem *item = scene->focused(); item; item = item->parentItem()) {
            if (content && item->parentItem() == content)
                return item->property("index").toInt();
        }
        return -1;
    }
};

} // namespace

// Escape from the player after zapping puts the focus on the channel last watched, not on the
// card the player was opened from.
TEST_F(PlayerOverGridScene, EscapeFromThePlayerFocusesTheChannelLastWatched)
{
    QQuickItem *first = scene->find(u"firstCard"_s);
    ASSERT_NE(first, nullptr);
    first->forceActiveFocus(Qt::TabFocusReason);
    Scene::settle();
    ASSERT_EQ(focusedCard(), 0);

    const QStringList names = {u"Uno"_s, u"Dos"_s, u"Tres"_s};
    const auto channel = [names](int i) {
        PlayerEntry e = entry(names[i], u"http://media.test/%1"_s.arg(i), true);
        e.itemId = u"live-"_s + QString::number(i);
        return e;
    };
    PlayerQueue queue;
    queue.count = 3;
    queue.index = 0;
    queue.labelAt = [names](int i) { return names.value(i); };
    queue.entryAt = [channel](int i) -> QCoro::Task<std::optional<PlayerEntry>> { co_return channel(i); };
    QPointer<PlayerPageModel> page = screens.services->player().show(PlayerPageParams{channel(0), queue, 60});
    ASSERT_TRUE(page);
    ASSERT_TRUE(pushed());
    engine(page)->setStatus(PlaybackStatus::playing);
    page->go(1);
    ASSERT_TRUE(test_support::waitUntil([&] { return page->index() == 1; }));
    page->go(1);
    ASSERT_TRUE(test_support::waitUntil([&] { return page->index() == 2; }));
    ASSERT_EQ(page->itemId(), u"live-2"_s);

    scene->press(Qt::Key_Escape);
    ASSERT_TRUE(test_support::waitUntil([&] { return page.isNull(); }, 5s));
    Scene::settle(200ms);
    EXPECT_EQ(focusedCard(), 2) << "the focus is on the channel last watched";
}
