// Opening items and playback entries without a window: the queue of a channel opened from its
// list, the progress an entry records and when it tells the smart downloads, the episode queue
// with its labels, and a job that could not be prepared.
#include "ui_fixture.h"

#include "ui/detail/detail_model.h"
#include "ui/detail/detail_playback.h"
#include "ui/player/player_launcher.h"
#include "ui/player/player_page_model.h"
#include "ui/widgets/item_opener.h"

#include "support/wait_until.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// Builds an item whose streamID is n as text and whose id is wireString(kind), a hyphen and that
// streamID, so each n gives a distinct id; the channel queue uses these ids to find the opened
// item in the list.
MediaItem item(MediaKind kind, const QString &name, int n)
{
    MediaItemFields f;
    f.kind = kind;
    f.streamID = QString::number(n);
    f.id = wireString(kind) + u'-' + f.streamID;
    f.name = name;
    return MediaItem(f);
}

Episode episode(qint64 season, qint64 number, const QString &title)
{
    Episode e;
    e.seasonNumber = season;
    e.episodeNumber = number;
    // The id is season times 100 plus number, so season 2 episode 5 gets "205"; ids stay distinct
    // only while episode numbers stay below 100.
    e.episodeID = QString::number(season * 100 + number);
    e.id = e.episodeID;
    e.title = title;
    return e;
}

// The request and the source share one address, and itemID and progressKey are both "movie-1", the
// key the progress test later reads back from the recent entries.
PlaybackJob movieJob(const QString &playlistId)
{
    PlaybackJob job;
    job.request.url = *Uri::parse(u"http://127.0.0.1:9/movie/1.mp4"_s);
    job.request.title = u"Película"_s;
    job.request.kind = MediaKind::movie;
    job.request.playlistID = playlistId;
    job.request.itemID = u"movie-1"_s;
    job.request.progressKey = u"movie-1"_s;
    job.source.url = job.request.url;
    return job;
}

// The page models the launcher was asked to show; closed at the end.
struct Pages
{
    explicit Pages(PlayerLauncher &launcher)
    {
        // The launcher is also the connection's context, so the connection ends when the launcher
        // is destroyed.
        QObject::connect(&launcher, &PlayerLauncher::pageRequested, &launcher,
                         [this](PlayerPageModel *page) { shown.append(page); });
    }
    ~Pages()
    {
        // A QPointer becomes null once its page is deleted, so only pages still alive are closed.
        for (const QPointer<PlayerPageModel> &page : shown)
            if (page)
                page->close();
    }
    QList<QPointer<PlayerPageModel>> shown;
};

} // namespace

TEST(Opening, AChannelPlaysWithTheVisibleChannelsOfItsKindAsItsQueue)
{
    const QList<MediaItem> visible{item(MediaKind::live, u"Uno"_s, 1),   item(MediaKind::radio, u"Radio"_s, 2),
                                   item(MediaKind::live, u"Dos"_s, 3),   item(MediaKind::live, u"Tres"_s, 4),
                                   item(MediaKind::live, u"Cuatro"_s, 5), item(MediaKind::live, u"Cinco"_s, 6)};
    // The queue keeps only items of the opened item's kind. Here that is five live channels, and
    // "Tres" (visible.at(3)) lands at index 2 of Uno, Dos, Tres, Cuatro, Cinco.
    const std::optional<PlayerQueue> queue = detail_screen::channelQueue({}, visible, visible.at(3));
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->count, 5) << "the radio station is not part of a channel queue";
    EXPECT_EQ(queue->index, 2);
    EXPECT_EQ(queue->labelAt(0), u"Uno"_s);
    EXPECT_EQ(queue->labelAt(1), u"Dos"_s);
    EXPECT_EQ(queue->labelAt(4), u"Cinco"_s);

    // The radio station is the only radio item in the list, so its queue holds just itself.
    const std::optional<PlayerQueue> radio = detail_screen::channelQueue({}, visible, visible.at(1));
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->count, 1);
    EXPECT_EQ(radio->index, 0);

    // An item whose id (here the one built from 9) is not in the list gives no queue at all, not
    // an empty one.
    EXPECT_FALSE(detail_screen::channelQueue({}, visible, item(MediaKind::live, u"Otro"_s, 9)))
        << "opened from outside the list: no queue";
}

TEST(Opening, OpeningAChannelOfTheSectionPushesThePlayerAtItsPlace)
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
    // Each live channel gets a direct address built from its own streamID, so the address the
    // player is given can be checked against the opened channel.
    for (const MediaItem &i : content.items(MediaKind::live)) {
        MediaItemFields f = i.fields();
        f.directURL = Uri::parse(u"http://127.0.0.1:9/live/"_s + f.streamID + u".ts"_s);
        live.append(MediaItem(f));
    }
    content.setItems(MediaKind::live, live);
    screens.open(content);
    screens.controller().setSection(AppSection::live);
    // The live section shows the five channels; the radio entry is left out.
    ASSERT_EQ(screens.controller().visible().items.size(), 5);

    Pages pages(screens.services->player());
    // The opening completes when the player closes: it is left running.
    screens.services->opener().open(live.at(2));
    ASSERT_TRUE(test_support::waitUntil([&] { return !pages.shown.isEmpty(); }));
    ASSERT_EQ(pages.shown.size(), 1);
    PlayerPageModel *page = pages.shown.at(0);
    EXPECT_EQ(page->title(), u"Tres"_s);
    // Index 2 of five, so there is a previous channel and the next label is the fourth channel.
    EXPECT_EQ(page->index(), 2);
    EXPECT_TRUE(page->hasPrevious());
    EXPECT_EQ(page->nextLabel(), u"Cuatro"_s);
    EXPECT_EQ(page->current().url.toString(), u"http://127.0.0.1:9/live/2.ts"_s);
}

TEST(Opening, EntriesRecordProgressAndTellTheSmartDownloadsPast95PercentOfMoreThanAMinute)
{
    Screens screens;
    screens.open(catalogueOf({}));
    QList<PlaybackRequest> told;
    // The fourth member collects every request handed to the smart downloads, so each case can
    // count how many times they were told.
    detail_screen::PlaybackServices services{&screens.controller(), &screens.harness.downloads, &screens.harness.guide,
                                             [&](const PlaybackRequest &r) { told.append(r); }};
    const PlaybackJob job = movieJob(screens.playlistId());
    // No title is passed, so the entry takes the request's title and has neither a subtitle nor a
    // guide key.
    const PlayerEntry entry = detail_screen::entryForJob(services, job);
    EXPECT_EQ(entry.title, u"Película"_s) << "the request's title when none is given";
    EXPECT_EQ(entry.subtitle, std::nullopt);
    EXPECT_EQ(entry.epgKey, std::nullopt);

    struct Case
    {
        double position, duration;
        bool told;
    } cases[] = {
        {3400, 3600, false}, // 94.4 %
        {3430, 3600, true},  // 95.3 %
        {3420, 3600, false}, // exactly 95 %
        {59.9, 60, false},   // a one-minute clip never counts
        {60.9, 61, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        // Cleared before each call so the count reflects only that call.
        told.clear();
        entry.onProgress(c.position, c.duration);
        EXPECT_EQ(told.size(), c.told ? 1 : 0);
    }
    // At 1200 of 3600 s (33 %) nothing is told, but the position is still stored under the
    // playlist and the key "movie-1".
    entry.onProgress(1200, 3600);
    const std::optional<RecentEntry> recorded = screens.data().recentEntry(screens.playlistId(), u"movie-1"_s);
    ASSERT_TRUE(recorded);
    EXPECT_DOUBLE_EQ(recorded->position, 1200);

    told.clear();
    // Finishing tells the smart downloads once whatever the last position was, and marks the item
    // watched.
    entry.onFinished();
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(screens.data().isWatched(screens.playlistId(), u"movie-1"_s));
}

TEST(Opening, TheEpisodeQueueLabelsAndTitles)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    const MediaItem series = item(MediaKind::series, u"Serie"_s, 12);
    const QList<Episode> season{episode(2, 3, u"Piloto"_s), episode(2, 4, u"Episodio 4"_s),
                                episode(2, 5, u"Serie - S02E05"_s)};
    TmdbEpisode named;
    named.number = 5;
    named.name = u"La vuelta"_s;
    // The lookup names only episode 5, so only that episode can take its title from the film
    // database.
    const detail_screen::TmdbEpisodeOf tmdb = [&](const Episode &e) -> std::optional<TmdbEpisode> {
        return e.episodeNumber == 5 ? std::optional(named) : std::nullopt;
    };
    // season.at(1) is episode 4, at index 1 of the three episodes.
    const PlayerQueue queue = detail_screen::episodeQueue({}, season, season.at(1), series, tmdb);
    EXPECT_EQ(queue.count, 3);
    EXPECT_EQ(queue.index, 1);
    // Labels read "T<season> · E<number>", then " · title" when the title says something.
    // "Episodio 4" and "Serie - S02E05" count as generic here. The first is dropped, and the
    // second is replaced by the database name "La vuelta".
    EXPECT_EQ(queue.labelAt(0), u"T2 · E3 · Piloto"_s);
    EXPECT_EQ(queue.labelAt(1), u"T2 · E4"_s) << "a generic title adds nothing";
    EXPECT_EQ(queue.labelAt(2), u"T2 · E5 · La vuelta"_s) << "the film database names a generic one";

    // A generic title yields neither a title nor a subtitle. A real one becomes the title, and the
    // season and episode become the subtitle.
    const auto generic = detail_screen::episodeTitles(season.at(1), series.name(), std::nullopt);
    EXPECT_EQ(generic.title, std::nullopt) << "the player shows the request's own title";
    EXPECT_EQ(generic.subtitle, std::nullopt);
    const auto pilot = detail_screen::episodeTitles(season.at(0), series.name(), std::nullopt);
    EXPECT_EQ(pilot.title, u"Piloto"_s);
    EXPECT_EQ(pilot.subtitle, u"T2 · E3"_s);

    // An episode found in no season of the page plays alone.
    const Episode lone = episode(9, 1, u"Suelto"_s);
    Season second;
    second.number = 2;
    second.episodes = season;
    // seasonOf returns the whole season that holds the episode. An episode in no season (season 9
    // here) comes back as a one-item list.
    EXPECT_EQ(detail_screen::seasonOf({second}, season.at(2)), season);
    const QList<Episode> alone = detail_screen::seasonOf({second}, lone);
    ASSERT_EQ(alone, QList<Episode>{lone});
    // An empty lookup is passed, and a one-episode list still gives a queue of one at index 0.
    const PlayerQueue single = detail_screen::episodeQueue({}, alone, lone, series, {});
    EXPECT_EQ(single.count, 1);
    EXPECT_EQ(single.index, 0);
}

TEST(Opening, AJobThatCouldNotBePreparedIsToldAndOpensNothing)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    screens.open(catalogueOf({}));
    Pages pages(screens.services->player());
    QSignalSpy messages(&screens.services->opener(), &ItemOpener::message);
    // An absent job gives exactly one message, in the interface language, and no player page.
    test_support::runTask(screens.services->opener().playJob(std::nullopt));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), u"No se pudo preparar la reproducción."_s);
    EXPECT_TRUE(pages.shown.isEmpty());
}

TEST(Opening, AChannelWhoseAddressIsRefusedIsToldWhy)
{
    Screens screens;
    MediaItemFields f;
    f.kind = MediaKind::live;
    f.id = u"live-1"_s;
    f.streamID = u"1"_s;
    f.name = u"Local"_s;
    // A file address on this machine, set as the channel's own address.
    f.directURL = Uri::parse(u"file:///etc/passwd"_s);
    PlaylistContent content;
    content.setItems(MediaKind::live, {MediaItem(f)});
    content.setUpdatedAt(Instant::fromSeconds(4'000'000'000));
    // A remote list may not open files of this machine.
    Playlist remote;
    remote.name = u"Remota"_s;
    remote.kind = PlaylistKind::remoteUrl;
    remote.sourceURLString = u"http://127.0.0.1:9/lista.m3u"_s;
    // The remote list and its catalogue are stored before the controller starts, so the channel
    // opens as an item of a remote list.
    test_support::runTask(screens.data().addPlaylist(remote, QString()));
    test_support::runTask(screens.data().saveCatalog(remote.id, content));
    test_support::runTask(screens.controller().start());

    Pages pages(screens.services->player());
    QSignalSpy messages(&screens.services->opener(), &ItemOpener::message);
    test_support::runTask(screens.services->opener().openMediaItem(MediaItem(f)));
    // Exactly one message with some text, and no player page.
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
        // The catalogue holds three live channels, two movies and one series. Only the live
        // channels get direct addresses, built from their streamIDs as in the section test above.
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
        // The PIN is set before the lock is closed, so the blocked items are hidden once
        // construction ends.
        test_support::runTask(screens.controller().setParentalPin(u"1234"_s));
        screens.controller().lockParental();
    }

    MediaItem named(MediaKind kind, const QString &name)
    {
        // Searches the controller's current content, so it sees items as the open list holds them.
        for (const MediaItem &i : screens.controller().currentContent()->items(kind))
            if (i.name() == name)
                return i;
        // A missing name records a failure and returns a default item, so the test goes on and
        // reports the name.
        ADD_FAILURE() << name.toStdString();
        return {};
    }

    // Declared before screens, so the interface language is set before the screens are built and
    // restored after they are gone.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
};

} // namespace

// Whatever screen still holds a blocked item, opening it while the lock is closed opens nothing
// and says why; with the lock open it opens as any other.
TEST(Opening, ABlockedItemOpensNothingWhileTheLockIsClosed)
{
    LockedList list;
    Pages pages(list.screens.services->player());
    QList<QPointer<DetailModel>> titles;
    QObject::connect(&list.screens.services->opener(), &ItemOpener::titlePageRequested,
                     [&](DetailModel *page) { titles.append(page); });
    QSignalSpy messages(&list.screens.services->opener(), &ItemOpener::message);
    const MediaItem blocked[] = {list.named(MediaKind::live, u"Canal XXX"_s),
                                 list.named(MediaKind::movie, u"Noche XXX"_s),
                                 list.named(MediaKind::series, u"Serie XXX"_s)};
    // Each of the three kinds is refused with one message, whichever screen it is opened from.
    for (const MediaItem &item : blocked) {
        SCOPED_TRACE(item.name().toStdString());
        messages.clear();
        test_support::runTask(list.screens.services->opener().openMediaItem(item));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(),
                  u"Este contenido está bloqueado por el control parental."_s);
    }
    EXPECT_TRUE(pages.shown.isEmpty());
    EXPECT_TRUE(titles.isEmpty());
    {
        // The language switch lasts only for this block, and the same refusal comes in English.
        test_support::InterfaceLanguage english{AppLanguage::english};
        messages.clear();
        test_support::runTask(list.screens.services->opener().openMediaItem(blocked[1]));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), u"This content is blocked by parental control."_s);
    }

    // With the lock open, the channel reaches the player and the movie gets a title page.
    list.screens.controller().setParentalUnlocked(true);
    list.screens.services->opener().open(blocked[0]);
    ASSERT_TRUE(test_support::waitUntil([&] { return !pages.shown.isEmpty(); }));
    EXPECT_EQ(pages.shown.at(0)->title(), u"Canal XXX"_s);
    list.screens.services->opener().open(blocked[1]);
    // The title page is requested before open returns, so no wait is needed, unlike the player
    // page.
    ASSERT_EQ(titles.size(), 1);
    titles.at(0)->close();
}

// The queue of a channel holds the visible channels, which leave out the blocked ones while the
// lock is closed; a queue made while it was open cannot move onto a blocked channel once it closes.
TEST(Opening, AChannelQueueNeverPlaysABlockedChannelWhileTheLockIsClosed)
{
    LockedList list;
    AppController &controller = list.screens.controller();
    controller.setSection(AppSection::live);
    // Built without a notify callback; only the queue is used here.
    const detail_screen::PlaybackServices services{&controller, &list.screens.harness.downloads,
                                                   &list.screens.harness.guide};
    const MediaItem two = list.named(MediaKind::live, u"Dos"_s);
    // With the lock closed, the visible channels are Uno and Dos, so Dos is at index 1 of 2.
    const std::optional<PlayerQueue> locked =
        detail_screen::channelQueue(services, controller.visible().items, two);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->count, 2);
    EXPECT_EQ(locked->index, 1);
    EXPECT_EQ(locked->labelAt(0), u"Uno"_s);

    controller.setParentalUnlocked(true);
    // Once unlocked, "Canal XXX" is visible again and sits between them, giving 3 channels.
    const std::optional<PlayerQueue> open =
        detail_screen::channelQueue(services, controller.visible().items, two);
    ASSERT_TRUE(open);
    ASSERT_EQ(open->count, 3);
    ASSERT_EQ(open->labelAt(1), u"Canal XXX"_s);
    // entryAt re-checks the lock when asked: the same queue gives an entry for "Canal XXX" while
    // the lock is open and none after lockParental, while the other channels still play.
    EXPECT_TRUE(test_support::runTask(open->entryAt(1)));
    controller.lockParental();
    EXPECT_EQ(test_support::runTask(open->entryAt(1)), std::nullopt);
    EXPECT_TRUE(test_support::runTask(open->entryAt(0))) << "the others still play";
}

TEST(Opening, FilmsAndSeriesOpenTheirTitlePage)
{
    Screens screens;
    screens.open(catalogueOf({{MediaKind::movie, u"Película"_s}, {MediaKind::series, u"Serie"_s}}));
    QList<QPointer<DetailModel>> titles;
    QObject::connect(&screens.services->opener(), &ItemOpener::titlePageRequested,
                     [&](DetailModel *page) { titles.append(page); });
    for (const MediaKind kind : {MediaKind::movie, MediaKind::series})
        screens.services->opener().open(screens.controller().currentContent()->items(kind).at(0));
    ASSERT_EQ(titles.size(), 2);
    EXPECT_FALSE(titles.at(0)->isSeries());
    EXPECT_TRUE(titles.at(1)->isSeries());
    for (const QPointer<DetailModel> &page : titles)
        page->close();
    // Closing leaves the models waiting for deferred deletion. The posted DeferredDelete events
    // are sent on each poll until both QPointers read null.
    ASSERT_TRUE(test_support::waitUntil([&] {
        // The test runs no outer event loop, where deferred deletions normally happen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !titles.at(0) && !titles.at(1);
    }))
        << "a closed page's model goes";
}
