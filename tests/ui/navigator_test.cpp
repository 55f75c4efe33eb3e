// The navigator without a window: a channel opened from its list plays with its queue, films and
// series ask for their title page (whose model the navigator's title-page factory makes), a job
// that could not be prepared or an address that is refused is told, and parental control refuses
// what it hides.
#include "scene.h"
#include "scripted_player.h"
#include "ui_fixture.h"

#include "state/playback_service.h"
#include "ui/base/notices.h"
#include "ui/detail/detail_model.h"
#include "ui/navigation/navigator.h"
#include "ui/player/player_launcher.h"
#include "ui/player/player_page_model.h"
#include "ui/player/player_queues.h"

#include "support/wait_until.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// The page models the launcher was asked to show; closed at the end.
struct Pages
{
    explicit Pages(PlayerLauncher &launcher)
    {
        QObject::connect(&launcher, &PlayerLauncher::pageRequested, &launcher,
                         [this](PlayerPageModel *page) { shown.append(page); });
    }
    ~Pages()
    {
        for (const QPointer<PlayerPageModel> &page : shown)
            if (page)
                page->close();
    }
    QList<QPointer<PlayerPageModel>> shown;
};

} // namespace

TEST(Navigator, OpeningAChannelOfTheSectionPushesThePlayerAtItsPlace)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    screens.harness.lists.texts.insert(u"Lista.m3u"_s, {});
    QList<Entry> entries;
    for (const QString &name : {u"Uno"_s, u"Dos"_s, u"Tres"_s, u"Cuatro"_s, u"Cinco"_s})
        entries.append({MediaKind::live, name});
    entries.append({MediaKind::radio, u"Radio"_s});
    PlaylistContent content = catalogueOf(entries);
    // Channels of a list play their own address.
    QHash<MediaKind, QList<MediaItem>> withAddresses;
    QList<MediaItem> live;
    for (const MediaItem &i : content.items(MediaKind::live)) {
        MediaItemFields f = i.fields();
        f.directURL = Uri::parse(u"http://127.0.0.1:9/live/"_s + f.streamID + u".ts"_s);
        live.append(MediaItem(f));
    }
    content.setItems(MediaKind::live, live);
    screens.open(content);
    screens.controller().setSection(AppSection::live);
    ASSERT_EQ(screens.controller().visible().items.size(), 5);

    Pages pages(screens.services->player());
    // The opening completes when the player closes: it is left running.
    screens.services->navigator().open(live.at(2));
    ASSERT_TRUE(test_support::waitUntil([&] { return !pages.shown.isEmpty(); }));
    ASSERT_EQ(pages.shown.size(), 1);
    PlayerPageModel *page = pages.shown.at(0);
    EXPECT_EQ(page->title(), u"Tres"_s);
    EXPECT_EQ(page->index(), 2);
    EXPECT_TRUE(page->hasPrevious());
    EXPECT_EQ(page->nextLabel(), u"Cuatro"_s);
    EXPECT_EQ(page->current().url.toString(), u"http://127.0.0.1:9/live/2.ts"_s);
}

TEST(PlayerLauncher, AJobThatCouldNotBePreparedIsToldAndOpensNothing)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    screens.open(catalogueOf({}));
    Pages pages(screens.services->player());
    QSignalSpy messages(&screens.services->notices(), &Notices::showRequested);
    test_support::runTask(screens.services->player().playJob(std::nullopt));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), u"No se pudo preparar la reproducción."_s);
    EXPECT_TRUE(pages.shown.isEmpty());
}

TEST(Navigator, AChannelWhoseAddressIsRefusedIsToldWhy)
{
    Screens screens;
    MediaItemFields f;
    f.kind = MediaKind::live;
    f.id = u"live-1"_s;
    f.streamID = u"1"_s;
    f.name = u"Local"_s;
    f.directURL = Uri::parse(u"file:///etc/passwd"_s);
    PlaylistContent content;
    content.setItems(MediaKind::live, {MediaItem(f)});
    content.setUpdatedAt(Instant::fromSeconds(4'000'000'000));
    // A remote list may not open files of this machine.
    Playlist remote;
    remote.name = u"Remota"_s;
    remote.kind = PlaylistKind::remoteUrl;
    remote.sourceURLString = u"http://127.0.0.1:9/lista.m3u"_s;
    test_support::runTask(screens.data().addPlaylist(remote, QString()));
    test_support::runTask(screens.data().saveCatalog(remote.id, content));
    test_support::runTask(screens.controller().start());

    Pages pages(screens.services->player());
    QSignalSpy messages(&screens.services->notices(), &Notices::showRequested);
    test_support::runTask(screens.services->navigator().openMediaItem(MediaItem(f)));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages.at(0).at(0).toString().isEmpty());
    EXPECT_TRUE(pages.shown.isEmpty());
}

namespace {

// A list whose channels play their own addresses, with parental control on and its lock closed:
// with adult content hidden, "Canal XXX", "Noche XXX" and "Serie XXX" are blocked.
struct LockedList
{
    LockedList()
    {
        screens.harness.lists.texts.insert(u"Lista.m3u"_s, {});
        PlaylistContent content = catalogueOf({{MediaKind::live, u"Uno"_s},
                                               {MediaKind::live, u"Canal XXX"_s},
                                               {MediaKind::live, u"Dos"_s},
                                               {MediaKind::movie, u"Noche XXX"_s},
                                               {MediaKind::series, u"Serie XXX"_s},
                                               {MediaKind::movie, u"Película"_s}});
        QList<MediaItem> live;
        for (const MediaItem &i : content.items(MediaKind::live)) {
            MediaItemFields f = i.fields();
            f.directURL = Uri::parse(u"http://127.0.0.1:9/live/"_s + f.streamID + u".ts"_s);
            live.append(MediaItem(f));
        }
        content.setItems(MediaKind::live, live);
        screens.open(content);
        screens.storeLanguage(AppLanguage::spanish);
        test_support::runTask(screens.controller().setParentalPin(u"1234"_s));
        screens.controller().lockParental();
    }

    MediaItem named(MediaKind kind, const QString &name)
    {
        for (const MediaItem &i : screens.controller().currentContent()->items(kind))
            if (i.name() == name)
                return i;
        ADD_FAILURE() << name.toStdString();
        return {};
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
};

} // namespace

// Whatever screen still holds a blocked item, opening it while the lock is closed opens nothing
// and says why; with the lock open it opens as any other.
TEST(Navigator, ABlockedItemOpensNothingWhileTheLockIsClosed)
{
    LockedList list;
    Pages pages(list.screens.services->player());
    QList<MediaItem> titles;
    QObject::connect(&list.screens.services->navigator(), &Navigator::titlePageRequested,
                     [&](DetailModel *page) {
                         titles.append(page->item());
                         page->close();
                     });
    QSignalSpy messages(&list.screens.services->notices(), &Notices::showRequested);
    const MediaItem blocked[] = {list.named(MediaKind::live, u"Canal XXX"_s),
                                 list.named(MediaKind::movie, u"Noche XXX"_s),
                                 list.named(MediaKind::series, u"Serie XXX"_s)};
    for (const MediaItem &item : blocked) {
        SCOPED_TRACE(item.name().toStdString());
        messages.clear();
        test_support::runTask(list.screens.services->navigator().openMediaItem(item));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(),
                  u"Este contenido está bloqueado por el control parental."_s);
    }
    EXPECT_TRUE(pages.shown.isEmpty());
    EXPECT_TRUE(titles.isEmpty());
    {
        test_support::InterfaceLanguage english{AppLanguage::english};
        messages.clear();
        test_support::runTask(list.screens.services->navigator().openMediaItem(blocked[1]));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), u"This content is blocked by parental control."_s);
    }

    list.screens.controller().setParentalUnlocked(true);
    list.screens.services->navigator().open(blocked[0]);
    ASSERT_TRUE(test_support::waitUntil([&] { return !pages.shown.isEmpty(); }));
    EXPECT_EQ(pages.shown.at(0)->title(), u"Canal XXX"_s);
    list.screens.services->navigator().open(blocked[1]);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles.at(0).name(), u"Noche XXX"_s);
}

// The queue of a channel holds the visible channels, which leave out the blocked ones while the
// lock is closed; a queue made while it was open cannot move onto a blocked channel once it closes.
TEST(Navigator, AChannelQueueNeverPlaysABlockedChannelWhileTheLockIsClosed)
{
    LockedList list;
    AppController &controller = list.screens.controller();
    controller.setSection(AppSection::live);
    QPointer<PlaybackService> playback = list.screens.services->playbackObject();
    const MediaItem two = list.named(MediaKind::live, u"Dos"_s);
    const std::optional<PlayerQueue> locked =
        player_queues::channelQueue(playback, controller.visible().items, two);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->count, 2);
    EXPECT_EQ(locked->index, 1);
    EXPECT_EQ(locked->labelAt(0), u"Uno"_s);

    controller.setParentalUnlocked(true);
    const std::optional<PlayerQueue> open =
        player_queues::channelQueue(playback, controller.visible().items, two);
    ASSERT_TRUE(open);
    ASSERT_EQ(open->count, 3);
    ASSERT_EQ(open->labelAt(1), u"Canal XXX"_s);
    EXPECT_TRUE(test_support::runTask(open->entryAt(1)));
    controller.lockParental();
    EXPECT_EQ(test_support::runTask(open->entryAt(1)), std::nullopt);
    EXPECT_TRUE(test_support::runTask(open->entryAt(0))) << "the others still play";
}

TEST(Navigator, FilmsAndSeriesOpenTheirTitlePage)
{
    Screens screens;
    screens.open(catalogueOf({{MediaKind::movie, u"Película"_s}, {MediaKind::series, u"Serie"_s}}));
    // The navigator's title-page factory makes the page's model.
    QList<MediaItem> asked;
    QList<QPointer<DetailModel>> titles;
    QObject::connect(&screens.services->navigator(), &Navigator::titlePageRequested, [&](DetailModel *page) {
        asked.append(page->item());
        titles.append(page);
    });
    for (const MediaKind kind : {MediaKind::movie, MediaKind::series})
        screens.services->navigator().open(screens.controller().currentContent()->items(kind).at(0));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0).kind(), MediaKind::movie);
    EXPECT_EQ(asked.at(1).kind(), MediaKind::series);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_FALSE(titles.at(0)->isSeries());
    EXPECT_TRUE(titles.at(1)->isSeries());
    EXPECT_EQ(titles.at(1)->item(), asked.at(1));
    for (const QPointer<DetailModel> &page : titles)
        page->close();
    ASSERT_TRUE(test_support::waitUntil([&] {
        // The test runs no outer event loop, where deferred deletions normally happen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !titles.at(0) && !titles.at(1);
    }))
        << "a closed page's model goes";
}

namespace {

// The program's window over a list whose channels play their own addresses, with its secure
// store holding every read until the test lets it go: a channel's playback is ready only then.
struct SlowStore
{
    SlowStore()
    {
        QList<Entry> entries;
        for (const QString &name : {u"Uno"_s, u"Dos"_s, u"Tres"_s})
            entries.append({MediaKind::live, name});
        entries.append({MediaKind::movie, u"Película"_s});
        PlaylistContent content = catalogueOf(entries);
        QList<MediaItem> live;
        for (const MediaItem &i : content.items(MediaKind::live)) {
            MediaItemFields f = i.fields();
            f.directURL = Uri::parse(u"http://127.0.0.1:9/live/"_s + f.streamID + u".ts"_s);
            live.append(MediaItem(f));
        }
        content.setItems(MediaKind::live, live);
        // A list from an address: playing it asks the store for the list's password.
        Playlist remote;
        remote.name = u"Remota"_s;
        remote.kind = PlaylistKind::remoteUrl;
        remote.sourceURLString = u"http://127.0.0.1:9/lista.m3u"_s;
        test_support::runTask(screens.data().addPlaylist(remote, QString()));
        test_support::runTask(screens.data().saveCatalog(remote.id, content));
        screens.playlist = remote;
        screens.services->player().setEngineFactory([] { return std::make_unique<scripted::ScriptedPlayer>(); });
        scene = std::make_unique<Scene>(screens);
    }
    ~SlowStore()
    {
        screens.harness.secretBackend->setReadsHeld(false);
        scene.reset();
        screens.harness.waitIdle();
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    std::unique_ptr<Scene> scene;
};

} // namespace

// A channel asked for from a page that the user has left by the time its playback is ready
// plays nothing over what is shown now; from a page still shown it plays.
TEST(Navigator, AChannelReadyAfterItsPageWasLeftOpensNothing)
{
    struct Case
    {
        const char *what;
        AppSection from;
        std::optional<AppSection> then; // none: the page stays
        bool plays;
    };
    const Case cases[] = {
        {"the live grid, still shown", AppSection::live, std::nullopt, true},
        {"the live grid, left for the home page", AppSection::live, AppSection::home, false},
        {"the live grid, left for the films' grid", AppSection::live, AppSection::movies, false},
        {"the home page's live row, still shown", AppSection::home, std::nullopt, true},
        {"the home page, left for the live grid", AppSection::home, AppSection::live, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SlowStore store;
        ASSERT_TRUE(store.scene->loaded());
        Screens &screens = store.screens;
        ASSERT_TRUE(test_support::waitUntil([&] { return screens.controller().currentContent() != nullptr; }));
        screens.controller().setSection(c.from);
        Scene::settle(100ms);
        QQuickItem *card = nullptr;
        ASSERT_TRUE(test_support::waitUntil([&] {
            if (c.from == AppSection::live)
                return (card = store.scene->find(u"firstCard"_s)) != nullptr;
            QQuickItem *row = store.scene->find(u"tvRowList"_s);
            if (row)
                QMetaObject::invokeMethod(row, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, card), Q_ARG(int, 0));
            return card != nullptr;
        }));
        Pages pages(screens.services->player());
        screens.harness.secretBackend->setReadsHeld(true);
        card->forceActiveFocus();
        store.scene->press(Qt::Key_Return);
        Scene::settle(50ms);
        ASSERT_TRUE(pages.shown.isEmpty()) << "the playback waits for the store";
        if (c.then) {
            screens.controller().setSection(*c.then);
            Scene::settle(50ms);
        }
        screens.harness.secretBackend->setReadsHeld(false);
        if (c.plays) {
            ASSERT_TRUE(test_support::waitUntil([&] { return !pages.shown.isEmpty(); }));
            EXPECT_EQ(pages.shown.at(0)->title(), u"Uno"_s);
        } else {
            Scene::settle(200ms);
            EXPECT_TRUE(pages.shown.isEmpty());
        }
    }
}
