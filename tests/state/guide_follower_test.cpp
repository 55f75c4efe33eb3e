// What a follower asks of the guide store as the keys it follows come and go, when it moves to
// another store and when it goes.
#include "state/guide_follower.h"

#include "state/epg_store.h"

#include "support/fake_guide.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using test_support::FakeGuide;
using test_support::ManualClock;

namespace {

EpgKey key(const QString &stream)
{
    return EpgKey{.playlistId = u"xt"_s, .streamId = stream};
}

QList<QString> streams(const QList<EpgKey> &keys)
{
    QList<QString> out;
    for (const EpgKey &k : keys)
        out.append(k.streamId);
    return out;
}

struct Store
{
    explicit Store(const Clock &clock)
        : store(clock, 20ms)
    {
        store.setFetcher(guide.fetcher());
        // Three fetches in flight, so that every later request waits in the queue.
        for (const QString &s : {u"a"_s, u"b"_s, u"c"_s})
            store.request(key(s));
    }

    FakeGuide guide; // outlives the store: its destructor ends the fetches left waiting
    EpgStore store;
};

} // namespace

TEST(GuideFollower, RequestsWhatJoinsAbandonsWhatLeavesAndAllWhenItGoes)
{
    ManualClock clock;
    Store first(clock);
    Store second(clock);
    auto follower = std::make_unique<GuideFollower>();
    follower->setStore(&first.store);

    follower->follow({key(u"1"_s), key(u"2"_s)});
    EXPECT_EQ(streams(first.store.queued()), (QList<QString>{u"1"_s, u"2"_s}));
    follower->follow({key(u"2"_s), key(u"3"_s)});
    EXPECT_EQ(streams(first.store.queued()), (QList<QString>{u"2"_s, u"3"_s})) << "2 keeps its place";
    follower->setPriority(true);
    follower->follow({key(u"2"_s), key(u"3"_s), key(u"4"_s)});
    EXPECT_EQ(streams(first.store.queued()), (QList<QString>{u"4"_s, u"2"_s, u"3"_s})) << "ahead, with priority";

    // Another store: the old one forgets the keys, the new one hears of them once followed again.
    follower->setStore(&second.store);
    EXPECT_TRUE(first.store.queued().isEmpty());
    EXPECT_TRUE(second.store.queued().isEmpty());
    EXPECT_TRUE(follower->keys().isEmpty());
    follower->follow({key(u"5"_s)});
    EXPECT_EQ(streams(second.store.queued()), QList<QString>{u"5"_s});

    follower.reset();
    EXPECT_TRUE(second.store.queued().isEmpty());
}

TEST(GuideFollower, AsksAgainWhileNothingIsOnAirAndTellsItsOwnerOnlyWithKeys)
{
    ManualClock clock;
    Store guide(clock);
    GuideFollower follower;
    int changed = 0;
    QObject::connect(&follower, &GuideFollower::changed, [&] { ++changed; });
    follower.setStore(&guide.store);

    Q_EMIT guide.store.changed();
    EXPECT_EQ(changed, 0) << "nothing followed";

    follower.follow({key(u"1"_s)});
    guide.store.abandon(key(u"1"_s));
    ASSERT_TRUE(guide.store.queued().isEmpty());
    Q_EMIT guide.store.changed();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(streams(guide.store.queued()), QList<QString>{u"1"_s}) << "nothing on air: asked again";
}
