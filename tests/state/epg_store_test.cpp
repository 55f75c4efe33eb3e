/*
 * Tests EpgStore, which fetches a short programme guide for each playlist/stream key through a
 * fetcher it is given, against a FakeGuide whose recorded calls are answered or failed by index,
 * and a ManualClock moved by hand. The fixture installs the fetcher and a short-guide test that
 * accepts only playlist "xt" before any request. Each test then requests keys, settles fetches in
 * a chosen order, and checks the queue, the in-flight count, the stored entries and the changed
 * notices. Separate tests cover which items and playback requests get a key, and the static hour
 * and remaining-time texts under a fixed zone and language.
 */
#include "state/epg_store.h"

#include "core/models/media_item.h"
#include "core/models/playback_request.h"
#include "support/fake_guide.h"
#include "support/interface_language.h"
#include "support/local_zone.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using test_support::FakeGuide;
using test_support::ManualClock;
using test_support::programme;

// Lets gtest print an EpgKey in failure messages as playlist/stream, for example xt/4.
inline void PrintTo(const EpgKey &key, std::ostream *os)
{
    *os << key.playlistId.toStdString() << "/" << key.streamId.toStdString();
}

namespace {

// Every key uses playlist "xt", the only one the fixture's short-guide test accepts, so only the
// stream part varies between keys.
EpgKey key(const char *stream)
{
    return EpgKey{.playlistId = u"xt"_s, .streamId = QString::fromLatin1(stream)};
}

class EpgStoreTest : public ::testing::Test
{
protected:
    EpgStoreTest()
    {
        // Both hooks are set before any request; NothingIsFetchedWithoutAKeyOrAFetcher shows that
        // a store with no fetcher neither starts nor queues anything.
        store.setFetcher(guide.fetcher());
        store.setSupportsShortEpg([](const QString &id) { return id == u"xt"; });
    }

    ManualClock clock;
    FakeGuide guide; // outlives the store: its destructor ends the fetches left waiting
    // TicksWhileSomeoneListens expects at least two changed notices within a 150 ms spin, so this
    // 20 ms argument is kept short.
    EpgStore store{clock, 20ms};
};

// The cases trace each staleness bound. A guide with a programme on air is fetched again between 5
// and 31 minutes, and at 30 when empty. One where everything has ended is fetched again between 30
// s and 2 min. One with only future programmes is fetched again at 10 min but not at 9. A failed
// fetch is retried between 29 and 31 min.
TEST_F(EpgStoreTest, FetchesAgainOnlyWhenTheGuideHasGoneStale)
{
    struct Case
    {
        const char *what;
        // Each pair gives the start and end in minutes from the fetch; {-10, 120} began 10 minutes
        // before it and ends two hours after.
        std::optional<std::vector<std::pair<int, int>>> guide; // minutes from the fetch; none: fails
        std::chrono::seconds age;
        bool fetchedAgain;
    };
    const std::vector<Case> cases{
        {"on air, 5 minutes", {{{-10, 120}}}, 5min, false},
        {"on air, 31 minutes", {{{-10, 120}}}, 31min, true},
        {"all ended, 2 minutes", {{{-60, -30}, {-30, -5}}}, 2min, true},
        {"all ended, 30 seconds", {{{-60, -30}, {-30, -5}}}, 30s, false},
        {"only future, 9 minutes", {{{60, 90}}}, 9min, false},
        {"only future, 10 minutes", {{{60, 90}}}, 10min, true},
        {"empty, 29 minutes", std::vector<std::pair<int, int>>{}, 29min, false},
        {"empty, 30 minutes", std::vector<std::pair<int, int>>{}, 30min, true},
        {"failed, 29 minutes", std::nullopt, 29min, false},
        {"failed, 31 minutes", std::nullopt, 31min, true},
    };
    int stream = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new stream per case keeps guides stored by earlier cases out of the way. guide.calls
        // grows across cases, so first marks where this case's fetch lands.
        const EpgKey k = key(std::to_string(++stream).c_str());
        const size_t first = guide.calls.size();
        store.request(k);
        ASSERT_EQ(guide.calls.size(), first + 1);
        if (c.guide) {
            QList<EpgEntry> entries;
            for (const auto &[from, to] : *c.guide)
                entries.append(programme(clock.now(), std::chrono::minutes(from), std::chrono::minutes(to)));
            guide.answer(first, entries);
        } else {
            guide.fail(first);
        }
        ASSERT_FALSE(store.isLoading(k));

        clock.advance(c.age);
        store.request(k);
        // Only three fetches run at once, so an unanswered refetch would hold a slot. After five
        // such cases a later first request would wait in the queue and the ASSERT above would
        // fail, which is why each refetch is answered.
        EXPECT_EQ(guide.calls.size(), first + (c.fetchedAgain ? 2 : 1));
        if (c.fetchedAgain)
            guide.answer(first + 1, {});
    }
}

// hasNoGuide is false before any fetch and while one runs, and true only after the failure. A
// priority request 29 minutes later still does not refetch, because a failed guide is not yet
// stale.
TEST_F(EpgStoreTest, AFailedFetchMeansNoGuideUntilAskedAgain)
{
    const EpgKey k = key("9");
    EXPECT_FALSE(store.hasNoGuide(k)); // never fetched
    store.request(k);
    EXPECT_TRUE(store.isLoading(k));
    EXPECT_FALSE(store.hasNoGuide(k));
    guide.fail(0);
    EXPECT_FALSE(store.isLoading(k));
    EXPECT_TRUE(store.hasNoGuide(k));
    EXPECT_TRUE(store.entries(k).isEmpty());

    clock.advance(29min);
    store.request(k, true);
    EXPECT_EQ(guide.calls.size(), 1u);
    EXPECT_TRUE(store.hasNoGuide(k));
}

// Fetches beyond three wait in request order. Each answer or failure starts the key at the front
// of the queue, and each call carries limit 12.
TEST_F(EpgStoreTest, RunsThreeFetchesAtOnceAndStartsTheNextAsEachEnds)
{
    for (const char *s : {"1", "2", "3", "4", "5"})
        store.request(key(s));
    ASSERT_EQ(guide.calls.size(), 3u);
    EXPECT_EQ(store.inFlight(), 3);
    EXPECT_EQ(store.queued(), (QList<EpgKey>{key("4"), key("5")}));
    for (const char *s : {"1", "2", "3"})
        EXPECT_TRUE(store.isLoading(key(s))) << s;
    EXPECT_EQ(guide.calls[0]->playlistId, u"xt"_s);
    EXPECT_EQ(guide.calls[0]->streamId, u"1"_s);
    EXPECT_EQ(guide.calls[0]->limit, 12);

    // A key being fetched is not queued again, with priority or without.
    store.request(key("2"), true);
    store.request(key("2"));
    EXPECT_EQ(store.queued(), (QList<EpgKey>{key("4"), key("5")}));

    // Answering call 1 (stream 2) frees a slot, so stream 4 becomes call 3. Failing call 0 then
    // starts stream 5 as call 4.
    guide.answer(1, {});
    ASSERT_EQ(guide.calls.size(), 4u);
    EXPECT_EQ(guide.calls[3]->streamId, u"4"_s);
    EXPECT_EQ(store.inFlight(), 3);
    guide.fail(0);
    ASSERT_EQ(guide.calls.size(), 5u);
    EXPECT_EQ(guide.calls[4]->streamId, u"5"_s);
    EXPECT_TRUE(store.queued().isEmpty());
    guide.answer(2, {});
    guide.answer(3, {});
    guide.answer(4, {});
    EXPECT_EQ(store.inFlight(), 0);
    EXPECT_EQ(guide.calls.size(), 5u);
}

// A priority request puts a new or already-queued key at the front. A plain request leaves a
// queued key where it is. abandon drops a queued key but not one in flight.
TEST_F(EpgStoreTest, PriorityRequestsGoToTheFrontOfTheQueue)
{
    for (const char *s : {"1", "2", "3", "4", "5", "6"})
        store.request(key(s));
    EXPECT_EQ(store.queued(), (QList<EpgKey>{key("4"), key("5"), key("6")}));

    store.request(key("6"), true);
    EXPECT_EQ(store.queued(), (QList<EpgKey>{key("6"), key("4"), key("5")}));
    store.request(key("4")); // already waiting: keeps its place
    EXPECT_EQ(store.queued(), (QList<EpgKey>{key("6"), key("4"), key("5")}));
    store.request(key("7"), true);
    EXPECT_EQ(store.queued(), (QList<EpgKey>{key("7"), key("6"), key("4"), key("5")}));

    store.abandon(key("4"));
    store.abandon(key("1")); // in flight: goes on
    EXPECT_EQ(store.queued(), (QList<EpgKey>{key("7"), key("6"), key("5")}));
    EXPECT_TRUE(store.isLoading(key("1")));

    guide.answer(0, {});
    // The slot freed by stream 1 goes to the front of the queue, which is stream 7 and not stream
    // 5.
    EXPECT_EQ(guide.calls.back()->streamId, u"7"_s);
}

TEST_F(EpgStoreTest, StoresTheGuideInStartOrderAndAnswersFromIt)
{
    const EpgKey k = key("1");
    const Instant t = clock.now();
    int notices = 0;
    QObject::connect(&store, &EpgStore::changed, [&] { ++notices; });

    store.request(k);
    // changed fires once when the fetch starts and once when it ends.
    EXPECT_EQ(notices, 1); // the fetch started
    guide.answer(0, {programme(t, 30min, 60min, u"later"_s), programme(t, -90min, -30min, u"ended"_s),
                     programme(t, -30min, 30min, u"on air"_s), programme(t, 60min, 90min, u"last"_s)});
    EXPECT_EQ(notices, 2); // and ended

    QStringList order;
    for (const EpgEntry &e : store.entries(k))
        order.append(e.title);
    EXPECT_EQ(order, (QStringList{u"ended"_s, u"on air"_s, u"later"_s, u"last"_s}));

    ASSERT_TRUE(store.current(k));
    EXPECT_EQ(store.current(k)->title, u"on air"_s);
    ASSERT_TRUE(store.next(k));
    EXPECT_EQ(store.next(k)->title, u"later"_s);
    // upcoming counts the programme on air plus "later" and "last"; it leaves out the one that has
    // ended.
    EXPECT_EQ(store.upcoming(k).size(), 3);
    // The programme on air runs from -30 to +30 minutes, and 30 of its 60 minutes have passed,
    // which gives 0.5.
    EXPECT_DOUBLE_EQ(store.progress(*store.current(k)), 0.5);
    EXPECT_FALSE(store.hasNoGuide(k));

    // At the very end of the programme on air the next one is on air and no longer "next".
    clock.advance(30min);
    EXPECT_EQ(store.current(k)->title, u"later"_s);
    EXPECT_EQ(store.next(k)->title, u"later"_s);
    clock.advance(1s);
    EXPECT_EQ(store.next(k)->title, u"last"_s);

    // Once everything has ended there is no guide left to show.
    clock.advance(2h);
    EXPECT_FALSE(store.current(k));
    EXPECT_FALSE(store.next(k));
    EXPECT_TRUE(store.upcoming(k).isEmpty());
    // The fetch succeeded, yet hasNoGuide turns true once every stored programme has ended.
    EXPECT_TRUE(store.hasNoGuide(k));

    // An absent key and a key never fetched both give no programme.
    EXPECT_FALSE(store.current(std::nullopt));
    EXPECT_FALSE(store.next(std::nullopt));
    EXPECT_FALSE(store.current(key("unknown")));
}

TEST_F(EpgStoreTest, ForgetDropsGuidesAndQueueButLetsFetchesInFlightFinish)
{
    for (const char *s : {"1", "2", "3", "4"})
        store.request(key(s));
    // Answering call 0 starts the queued stream 4, so the slots are full again when stream 5 is
    // requested and stream 5 waits.
    guide.answer(0, {programme(clock.now(), -5min, 30min)});
    ASSERT_FALSE(store.entries(key("1")).isEmpty());
    ASSERT_EQ(guide.calls.size(), 4u);
    store.request(key("5"));

    int notices = 0;
    QObject::connect(&store, &EpgStore::changed, [&] { ++notices; });
    // One forget empties the guides and the queue and sends exactly one changed notice.
    store.forget();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(store.entries(key("1")).isEmpty());
    EXPECT_FALSE(store.hasNoGuide(key("1"))); // unknown again, not "no guide"
    EXPECT_TRUE(store.queued().isEmpty());
    EXPECT_TRUE(store.isLoading(key("2")));

    // Stream 2's fetch was in flight before forget and still stores its answer. The slot it frees
    // starts nothing, because the queue was emptied.
    guide.answer(1, {programme(clock.now(), -5min, 30min)});
    EXPECT_EQ(store.entries(key("2")).size(), 1);
    EXPECT_EQ(guide.calls.size(), 4u); // the forgotten "5" is not fetched

    // A forgotten key is fetched again at once.
    store.request(key("1"));
    EXPECT_EQ(guide.calls.size(), 5u);
}

// An absent key does nothing even with priority. A store without a fetcher neither queues nor
// counts anything in flight.
TEST_F(EpgStoreTest, NothingIsFetchedWithoutAKeyOrAFetcher)
{
    store.request(std::nullopt, true);
    EXPECT_TRUE(guide.calls.empty());

    EpgStore bare(clock, 20ms);
    bare.request(key("1"), true);
    EXPECT_TRUE(bare.queued().isEmpty());
    EXPECT_EQ(bare.inFlight(), 0);
}

// While a slot is connected, changed keeps firing with no new fetch, because the stored programme
// stays on air for 30 minutes.
TEST_F(EpgStoreTest, TicksWhileSomeoneListens)
{
    store.request(key("1"));
    guide.answer(0, {programme(clock.now(), -5min, 30min)});
    int notices = 0;
    QObject::connect(&store, &EpgStore::changed, [&] { ++notices; });
    test_support::spinFor(150ms);
    EXPECT_GE(notices, 2);
    EXPECT_EQ(guide.calls.size(), 1u);
}

// A key needs an installed short-guide test that accepts the playlist, and the stream part comes
// from the item's streamID.
TEST(EpgStoreKeys, OnlyLiveChannelsOfPlaylistsWithAShortGuideHaveAKey)
{
    ManualClock clock;
    EpgStore store(clock);
    const auto item = [](const char *id, MediaKind kind) {
        return MediaItem(MediaItemFields{
            .id = QString::fromLatin1(id), .streamID = u"42"_s, .name = u"Canal"_s, .kind = kind});
    };
    const MediaItem channel = item("live-42", MediaKind::live);
    PlaybackRequest playing{.title = u"Canal"_s,
                            .kind = MediaKind::live,
                            .isLive = true,
                            .playlistID = u"xt"_s,
                            .itemID = u"live-42"_s};

    // Before the controller installs its test nothing has a key.
    EXPECT_FALSE(store.keyForItem(channel, u"xt"_s));
    // With no short-guide test installed, neither an item nor a request gets a key, even for
    // playlist "xt".
    EXPECT_FALSE(store.keyForRequest(playing));

    store.setSupportsShortEpg([](const QString &id) { return id == u"xt"; });
    const EpgKey expected{.playlistId = u"xt"_s, .streamId = u"42"_s};
    EXPECT_EQ(store.keyForItem(channel, u"xt"_s), expected);
    EXPECT_EQ(store.keyForRequest(playing), expected);

    struct ItemCase
    {
        const char *what;
        MediaItem item;
        std::optional<QString> playlistId;
    };
    const std::vector<ItemCase> noKey{
        {"list that is not an Xtream account", channel, u"m3u"_s},
        {"no playlist", channel, std::nullopt},
        {"radio", item("radio-42", MediaKind::radio), u"xt"_s},
        {"live kind, other id", item("movie-42", MediaKind::live), u"xt"_s},
    };
    for (const ItemCase &c : noKey) {
        SCOPED_TRACE(c.what);
        // A live kind alone is not enough: an item with id movie-42 gets no key.
        EXPECT_FALSE(store.keyForItem(c.item, c.playlistId));
    }

    struct RequestCase
    {
        const char *what;
        void (*change)(PlaybackRequest &);
    };
    const std::vector<RequestCase> noRequestKey{
        {"not live", [](PlaybackRequest &r) { r.isLive = false; }},
        {"a film", [](PlaybackRequest &r) { r.kind = MediaKind::movie; }},
        {"other id", [](PlaybackRequest &r) { r.itemID = u"radio-42"_s; }},
        {"other playlist", [](PlaybackRequest &r) { r.playlistID = u"m3u"_s; }},
    };
    for (const RequestCase &c : noRequestKey) {
        SCOPED_TRACE(c.what);
        PlaybackRequest r = playing;
        c.change(r);
        // Each case changes one field of a request that does get a key, so that single change is
        // what removes the key.
        EXPECT_FALSE(store.keyForRequest(r));
    }
}

TEST(EpgStoreTexts, HourIsLocalTwentyFourHourTime)
{
    // In the POSIX zone string XST-2 local time is two hours ahead of UTC. This turns 05:05Z into
    // 07:05, and 21:59:59Z into 23:59, with one second later wrapping to 00:00.
    const test_support::LocalZone zone("XST-2");
    // 2024-05-01T05:05:00Z and 2024-05-01T21:59:59Z
    EXPECT_EQ(EpgStore::hour(Instant::fromSeconds(1714539900)), u"07:05"_s);
    EXPECT_EQ(EpgStore::hour(Instant::fromSeconds(1714600799)), u"23:59"_s);
    EXPECT_EQ(EpgStore::hour(Instant::fromSeconds(1714600800)), u"00:00"_s);
}

// Remaining time rounds to the nearest minute with a floor of one. 30 s and a programme that ended
// 10 minutes ago both read 1 min; 89 s reads 1 and 90 s reads 2. 59 min 30 s rounds to 60 and
// reads 1 h. 89 min 40 s rounds to 90 and reads 1 h 30 min.
TEST(EpgStoreTexts, RemainingIsRoundedToMinutesAndAtLeastOne)
{
    const Instant now = Instant::fromSeconds(1714594500);
    struct Case
    {
        std::chrono::seconds left;
        AppLanguage language;
        QString expected;
    };
    const std::vector<Case> cases{
        {30s, AppLanguage::spanish, u"quedan 1 min"_s},
        {-10min, AppLanguage::spanish, u"quedan 1 min"_s},
        {89s, AppLanguage::spanish, u"quedan 1 min"_s},
        {90s, AppLanguage::spanish, u"quedan 2 min"_s},
        {59min + 29s, AppLanguage::spanish, u"quedan 59 min"_s},
        {59min + 30s, AppLanguage::spanish, u"quedan 1 h"_s},
        {89min + 40s, AppLanguage::spanish, u"quedan 1 h 30 min"_s},
        {120min, AppLanguage::spanish, u"quedan 2 h"_s},
        {89min + 40s, AppLanguage::english, u"1 h 30 min left"_s},
        {120min, AppLanguage::english, u"2 h left"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // The interface language is set only for this case, so the Spanish and English texts don't
        // leak into one another.
        const test_support::InterfaceLanguage language(c.language);
        // The programme began an hour before now and ends c.left after it, so only its end affects
        // the text.
        EXPECT_EQ(EpgStore::remaining(programme(now, -1h, c.left), now), c.expected);
    }
}

} // namespace
