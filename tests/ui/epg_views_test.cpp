// The guide views over a guide store whose fetches the test answers: what a watching view requests
// and abandons, the line about the programme on air, the guide sheet's states and its expanded
// row, and the programme bar.
#include "state/epg_store.h"
#include "ui/app/app_services.h"
#include "ui/epg/channel_guide_model.h"
#include "ui/epg/epg_watch.h"
#include "ui/epg/now_on_channel_model.h"

#include "support/fake_guide.h"
#include "support/interface_language.h"
#include "support/local_zone.h"
#include "support/manual_clock.h"
#include "support/qml_components.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using test_support::FakeGuide;
using test_support::ManualClock;
using test_support::programme;

// Google Test uses this overload to print keys in failure messages, as "xt/3", instead of raw
// bytes.
inline void PrintTo(const EpgKey &key, std::ostream *os)
{
    *os << key.playlistId.toStdString() << "/" << key.streamId.toStdString();
}

namespace {

// Every key shares the playlist "xt", so the tests name a channel by its stream alone.
EpgKey key(const QString &stream)
{
    return EpgKey{.playlistId = u"xt"_s, .streamId = stream};
}

// Drops the playlist part, so queue order reads as a list of stream ids; where the playlist
// differs the test compares whole keys instead.
QList<QString> streams(const QList<EpgKey> &keys)
{
    QList<QString> out;
    for (const EpgKey &k : keys)
        out.append(k.streamId);
    return out;
}

// Takes the entry by value and returns the changed copy, so a shared programme can be given
// details inline.
EpgEntry withDetails(EpgEntry entry, const QString &details)
{
    entry.details = details;
    return entry;
}

class EpgViewsTest : public ::testing::Test
{
protected:
    // Every fetch the store starts lands in guide.calls, where the test answers or fails it by
    // index.
    EpgViewsTest() { store.setFetcher(guide.fetcher()); }

    // The latest fetch of a channel.
    size_t callFor(const QString &stream) const
    {
        // Walks from the end with the post-decrement test, so i runs size-1 down to 0 without
        // wrapping below zero, and the latest fetch wins.
        for (size_t i = guide.calls.size(); i-- > 0;) {
            if (guide.calls[i]->streamId == stream)
                return i;
        }
        // A non-fatal failure: the test goes on, using call 0.
        ADD_FAILURE() << "no fetch of " << stream.toStdString();
        return 0;
    }
    int fetchesOf(const QString &stream) const
    {
        int n = 0;
        // Adds the bool, so each matching call counts one.
        for (const auto &call : guide.calls)
            n += call->streamId == stream;
        return n;
    }

    // Sets properties and only then calls componentComplete, in the order QML uses; after it the
    // tests expect the watch's request in the queue, a priority one at the front and any other at
    // the back.
    std::unique_ptr<EpgWatch> shownWatch(std::optional<EpgKey> k, bool priority)
    {
        auto watch = std::make_unique<EpgWatch>();
        watch->setServices(&services);
        watch->setKey(k);
        watch->setPriority(priority);
        watch->componentComplete();
        return watch;
    }

    EpgEntry show(int fromMinutes, int toMinutes, const QString &title) const
    {
        // Times are minutes from the manual clock's now, so show(-10, 30, …) runs 20:05–20:45.
        return programme(clock.now(), std::chrono::minutes(fromMinutes), std::chrono::minutes(toMinutes),
                         title);
    }

    // With the zone at UTC the clock's 20:15 UTC formats as 20:15.
    const test_support::LocalZone zone{"UTC0"};
    const test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    ManualClock clock; // 20:15 UTC
    FakeGuide guide;   // outlives the store: its destructor ends the fetches left waiting
    EpgStore store{clock, 20ms};
    // Declared after the store, so it is built after it and destroyed before it while holding its
    // address.
    AppServices services{UiServices::Inputs{.guide = &store}};
};

TEST_F(EpgViewsTest, ZappingAbandonsTheOldChannelAndRequestsTheNewOneFirst)
{
    // Three fetches in flight, so that every later request waits in the queue.
    for (const QString &s : {u"a"_s, u"b"_s, u"c"_s})
        store.request(key(s));
    // The three earlier requests are in flight, so "x" has to wait in the queue.
    store.request(key(u"x"_s));
    ASSERT_EQ(streams(store.queued()), (QList<QString>{u"x"_s}));

    auto player = shownWatch(key(u"1"_s), true);
    EXPECT_EQ(streams(store.queued()), (QList<QString>{u"1"_s, u"x"_s}));
    // The new key takes the old one's place at the front; "1" is no longer asked for.
    player->setKey(key(u"2"_s));
    EXPECT_EQ(streams(store.queued()), (QList<QString>{u"2"_s, u"x"_s}));

    // From QML the parts change one by one; the view switches once both are set.
    player->setPlaylistId(u"xt2"_s);
    // Neither setter alone switches the key: the queue is unchanged until the event loop runs.
    player->setStreamId(u"3"_s);
    EXPECT_EQ(streams(store.queued()), (QList<QString>{u"2"_s, u"x"_s}));
    test_support::spinFor(5ms);
    // Whole keys are compared because the playlist changed too, which streams() would hide.
    EXPECT_EQ(store.queued(),
              (QList<EpgKey>{EpgKey{.playlistId = u"xt2"_s, .streamId = u"3"_s}, key(u"x"_s)}));

    // A card waits behind; a card of a channel already waiting keeps its place.
    auto card = shownWatch(key(u"9"_s), false);
    // "x" is already queued, so this card adds no second entry.
    auto sameCard = shownWatch(key(u"x"_s), false);
    EXPECT_EQ(streams(store.queued()), (QList<QString>{u"3"_s, u"x"_s, u"9"_s}));

    // Destroying a watch withdraws its request, "3"; "x" stays, still wanted by sameCard and the
    // direct request.
    player.reset();
    EXPECT_EQ(streams(store.queued()), (QList<QString>{u"x"_s, u"9"_s}));
    card.reset();
    EXPECT_EQ(streams(store.queued()), (QList<QString>{u"x"_s}));

    // A view without a key asks for nothing.
    auto none = shownWatch(std::nullopt, true);
    EXPECT_EQ(streams(store.queued()), (QList<QString>{u"x"_s}));
}

TEST_F(EpgViewsTest, FollowsTheStoreAndAsksAgainWhileNothingIsOnAir)
{
    auto watch = shownWatch(key(u"1"_s), false);
    int redraws = 0;
    QObject::connect(watch.get(), &EpgWatch::refreshed, [&] { ++redraws; });
    ASSERT_EQ(fetchesOf(u"1"_s), 1);

    // Only a later programme answers, so nothing is on air yet, but the watch still redraws.
    guide.answer(callFor(u"1"_s), {show(60, 90, u"Más tarde"_s)});
    EXPECT_GT(redraws, 0);
    EXPECT_FALSE(watch->onAir());

    // Ten minutes on, a guide with only later programmes is stale: the next redraw asks again.
    clock.advance(11min);
    // Another channel's request makes the store work, and by then the stale "1" has been fetched
    // again.
    store.request(key(u"otro"_s));
    EXPECT_EQ(fetchesOf(u"1"_s), 2);
    guide.answer(callFor(u"1"_s), {show(-5, 45, u"Noticias"_s), show(45, 90, u"Cine"_s)});
    EXPECT_TRUE(watch->onAir());
    EXPECT_EQ(watch->currentTitle(), u"Noticias"_s);
    // 5 minutes into a 50-minute programme: 5 / 50 = 0.1.
    EXPECT_DOUBLE_EQ(watch->currentProgress(), 0.1);

    // With something on air nothing more is asked, and the bar moves on with the store's tick.
    clock.advance(10min);
    ASSERT_TRUE(test_support::waitUntil([&] { return watch->currentProgress() > 0.1; }));
    // Ten minutes later: 15 / 50 = 0.3, with no new fetch.
    EXPECT_DOUBLE_EQ(watch->currentProgress(), 0.3);
    EXPECT_EQ(fetchesOf(u"1"_s), 2);

    // Without a key the view is drawn once and does not follow the store.
    auto keyless = std::make_unique<EpgWatch>();
    int keylessRedraws = 0;
    QObject::connect(keyless.get(), &EpgWatch::refreshed, [&] { ++keylessRedraws; });
    keyless->setServices(&services);
    keyless->componentComplete();
    store.request(key(u"más"_s));
    test_support::spinFor(50ms);
    // The one redraw is its first; store activity after it triggers none.
    EXPECT_EQ(keylessRedraws, 1);
}

TEST_F(EpgViewsTest, LineAboutTheProgrammeOnAir)
{
    struct Case
    {
        const char *what;
        // Each pair becomes a programme titled P0, P1… by its position.
        std::vector<std::pair<int, int>> minutes; // relative to now
        bool compact;
        AppLanguage language;
        const char16_t *line;
    };
    const std::vector<Case> cases{
        {"on air and next",
         {{-10, 30}, {30, 90}},
         false,
         AppLanguage::spanish,
         u"Ahora: P0 · quedan 30 min   A continuación: P1 20:45"},
        {"compact", {{-10, 30}, {30, 90}}, true, AppLanguage::spanish, u"Ahora: P0 · quedan 30 min"},
        {"nothing after", {{-10, 100}}, false, AppLanguage::spanish, u"Ahora: P0 · quedan 1 h 40 min"},
        {"nothing after, compact",
         {{-10, 100}},
         true,
         AppLanguage::spanish,
         u"Ahora: P0 · quedan 1 h 40 min"},
        {"in English",
         {{-10, 30}, {30, 90}},
         false,
         AppLanguage::english,
         u"Now: P0 · 30 min left   Up next: P1 20:45"},
        {"nothing on air", {{30, 90}}, false, AppLanguage::spanish, u""},
        {"no guide", {}, false, AppLanguage::spanish, u""},
    };
    // Each case gets its own stream number, so its fetch is separate and callFor finds it.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const test_support::InterfaceLanguage language(c.language);
        const QString stream = QString::number(++n);
        NowOnChannelModel line;
        line.setServices(&services);
        line.setPlaylistId(u"xt"_s);
        line.setStreamId(stream);
        line.setCompact(c.compact);
        line.componentComplete();
        // Nothing shows until the guide answers.
        EXPECT_FALSE(line.shown());
        QList<EpgEntry> entries;
        for (const auto &[from, to] : c.minutes)
            entries.append(show(from, to, u"P"_s + QString::number(entries.size())));
        guide.answer(callFor(stream), entries);
        // At 20:15, -10..30 leaves 30 min and the next starts 20:45; -10..100 leaves 100 min,
        // written "1 h 40 min"; compact drops the "next" part only when there is one.
        EXPECT_EQ(line.text(), QString::fromUtf16(c.line));
        EXPECT_EQ(line.shown(), !line.text().isEmpty());
        if (line.shown()) {
            // The first span is the label, dimmed, the second the title, strong and not dimmed.
            const QVariantMap label = line.spans().at(0).toMap();
            const QVariantMap title = line.spans().at(1).toMap();
            EXPECT_TRUE(label.value(u"dim"_s).toBool());
            EXPECT_TRUE(title.value(u"strong"_s).toBool());
            EXPECT_FALSE(title.value(u"dim"_s).toBool());
        }
    }
}

TEST_F(EpgViewsTest, GuideSheetSaysWhetherItIsLoadingOrThereIsNoGuide)
{
    const auto sheet = [this](const QString &stream) {
        auto model = std::make_unique<ChannelGuideModel>();
        model->setServices(&services);
        model->setPlaylistId(u"xt"_s);
        model->setStreamId(stream);
        model->componentComplete();
        return model;
    };
    auto empty = sheet(u"vacío"_s);
    auto failing = sheet(u"roto"_s);
    auto ended = sheet(u"pasado"_s);
    // Before any answer each sheet shows Loading.
    EXPECT_EQ(empty->body(), ChannelGuideModel::Body::Loading);
    EXPECT_EQ(failing->body(), ChannelGuideModel::Body::Loading);

    guide.answer(callFor(u"vacío"_s), {});
    guide.fail(callFor(u"roto"_s));
    guide.answer(callFor(u"pasado"_s), {show(-90, -30, u"Ayer"_s)});
    // An empty answer, a failed fetch and a guide of only ended programmes all end in NoGuide.
    EXPECT_EQ(empty->body(), ChannelGuideModel::Body::NoGuide);
    EXPECT_EQ(failing->body(), ChannelGuideModel::Body::NoGuide);
    EXPECT_EQ(ended->body(), ChannelGuideModel::Body::NoGuide);
    // Ended programmes are dropped from the rows.
    EXPECT_EQ(ended->rowCount(), 0);

    auto listed = sheet(u"lleno"_s);
    guide.answer(callFor(u"lleno"_s),
                 {show(-120, -60, u"Terminado"_s), show(-10, 30, u"Noticias"_s), show(30, 90, u"Cine"_s)});
    EXPECT_EQ(listed->body(), ChannelGuideModel::Body::Programmes);
    // "Terminado" ended an hour ago, so three entries give two rows.
    ASSERT_EQ(listed->rowCount(), 2);
    const auto value = [&](int row, ChannelGuideModel::Role role) {
        return listed->data(listed->index(row), role);
    };
    EXPECT_EQ(value(0, ChannelGuideModel::TitleRole).toString(), u"Noticias"_s);
    EXPECT_EQ(value(0, ChannelGuideModel::TimeRangeRole).toString(), u"20:05 – 20:45"_s);
    EXPECT_TRUE(value(0, ChannelGuideModel::OnAirRole).toBool());
    // 10 minutes into a 40-minute programme: 10 / 40 = 0.25.
    EXPECT_DOUBLE_EQ(value(0, ChannelGuideModel::ProgressRole).toDouble(), 0.25);
    EXPECT_EQ(value(0, ChannelGuideModel::RemainingRole).toString(), u"quedan 30 min"_s);
    EXPECT_EQ(value(1, ChannelGuideModel::TimeRangeRole).toString(), u"20:45 – 21:45"_s);
    EXPECT_FALSE(value(1, ChannelGuideModel::OnAirRole).toBool());
    // Only the programme on air has a remaining time.
    EXPECT_EQ(value(1, ChannelGuideModel::RemainingRole).toString(), QString());

    // Asked again once stale: loading while the new fetch runs.
    clock.advance(31min);
    // After 31 minutes the request starts a new fetch, and the sheet goes back to Loading while it
    // runs.
    store.request(key(u"vacío"_s));
    EXPECT_EQ(empty->body(), ChannelGuideModel::Body::Loading);
}

TEST_F(EpgViewsTest, OneExpandedRowThatSurvivesARefreshedList)
{
    ChannelGuideModel model;
    model.setServices(&services);
    model.setPlaylistId(u"xt"_s);
    model.setStreamId(u"1"_s);
    model.componentComplete();
    // A and B carry details and C none, so tapping C expands nothing.
    const EpgEntry a = withDetails(show(-10, 30, u"A"_s), u"Sobre A"_s);
    const EpgEntry b = withDetails(show(30, 90, u"B"_s), u"Sobre B"_s);
    const EpgEntry c = show(90, 120, u"C"_s);
    guide.answer(callFor(u"1"_s), {a, b, c});
    ASSERT_EQ(model.rowCount(), 3);
    const auto expanded = [&] {
        QList<bool> out;
        for (int row = 0; row < model.rowCount(); ++row)
            out.append(model.data(model.index(row), ChannelGuideModel::ExpandedRole).toBool());
        return out;
    };

    struct Step
    {
        int tapped;
        QList<bool> expanded;
    };
    const std::vector<Step> steps{
        {2, {false, false, false}},                            // no details: nothing happens
        {1, {false, true, false}},  {0, {true, false, false}}, // the expansion moves
        {0, {false, false, false}},                            // tapping the expanded row collapses it
        {1, {false, true, false}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.tapped);
        model.tap(step.tapped);
        EXPECT_EQ(expanded(), step.expanded);
    }
    // The expansion is held as a row key, which is what lets it survive a new list.
    EXPECT_EQ(model.expandedKey(), ChannelGuideModel::rowKey(b));

    // A ends, and a new fetch brings the same B and a new programme: B stays expanded, in place.
    clock.advance(31min);
    // Now 20:46: A (20:05–20:45) has ended and B (20:45–21:45) is on air.
    store.request(key(u"1"_s), true);
    // 89 minutes from 20:46 is 22:15, the same start as 120 from the old 20:15.
    const EpgEntry d = show(120 - 31, 150 - 31, u"D"_s);
    guide.answer(callFor(u"1"_s), {b, c, d});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0), ChannelGuideModel::TitleRole).toString(), u"B"_s);
    EXPECT_TRUE(model.data(model.index(0), ChannelGuideModel::OnAirRole).toBool());
    // B moves to row 0 and stays expanded.
    EXPECT_EQ(expanded(), (QList<bool>{true, false, false}));
    // The rows change without a model reset.
    EXPECT_EQ(model.resets(), 0);
}

TEST_F(EpgViewsTest, ProgrammeBarGrowsFromTheMiddle)
{
    test_support::QmlComponents qml(services);
    QObject *scene = qml.create(R"(
        import QtQuick
        import Palimor.Ui
        Item {
            property alias value: bar.value
            EpgProgressBar { id: bar; objectName: "bar"; width: 200 }
        })");
    ASSERT_TRUE(scene);
    auto *fill = scene->findChild<QQuickItem *>(u"bar"_s)->findChild<QQuickItem *>(u"fill"_s);
    auto *track = scene->findChild<QQuickItem *>(u"bar"_s)->findChild<QQuickItem *>(u"track"_s);
    ASSERT_TRUE(fill && track);
    EXPECT_EQ(track->width(), 200);
    EXPECT_EQ(track->height(), 3);
    struct Case
    {
        double value;
        double width;
        double x;
    };
    // The value is clamped to 0..1; the fill is 200 × value wide, centred: 0.25 gives 50 wide at x
    // = (200 − 50) / 2 = 75, and -0.3 gives nothing at the middle, 100.
    for (const Case &c : std::vector<Case>{{1.4, 200, 0}, {0.5, 100, 50}, {0.25, 50, 75}, {-0.3, 0, 100}}) {
        SCOPED_TRACE(c.value);
        scene->setProperty("value", c.value);
        EXPECT_DOUBLE_EQ(fill->width(), c.width);
        EXPECT_DOUBLE_EQ(fill->x(), c.x);
    }
}

TEST_F(EpgViewsTest, GuideSheetRisesOverTheWindowAndEndsWhenClosed)
{
    test_support::QmlComponents qml(services);
    QObject *scene = qml.create(R"(
        import QtQuick
        import Palimor.Ui
        Item {
            id: scene
            anchors.fill: parent
            Item { id: deep; width: 10; height: 10 }
            function open() { return EpgViews.showChannelGuide(deep, "xt", "1", "Canal Uno") }
        })");
    ASSERT_TRUE(scene);
    struct Case
    {
        QSize window;
        double width;
    };
    int sheets = 0;
    // A wide window gives the sheet 620, a narrow one of 500 gives it the whole width.
    for (const Case &c : std::vector<Case>{{QSize(1000, 700), 620}, {QSize(500, 700), 500}}) {
        SCOPED_TRACE(c.window.width());
        QQuickWindow window;
        window.resize(c.window);
        qobject_cast<QQuickItem *>(scene)->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        QVariant opened;
        ASSERT_TRUE(QMetaObject::invokeMethod(scene, "open", Q_RETURN_ARG(QVariant, opened)));
        QPointer<QObject> sheet = opened.value<QObject *>();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(test_support::waitUntil([&] { return sheet->property("opened").toBool(); }));
        EXPECT_DOUBLE_EQ(sheet->property("width").toDouble(), c.width);
        // The sheet stays below 85% of the window height, plus 40.
        EXPECT_LE(sheet->property("height").toDouble(), 0.85 * c.window.height() + 40);
        // The sheet's bottom edge meets the window's bottom.
        EXPECT_DOUBLE_EQ(sheet->property("y").toDouble() + sheet->property("height").toDouble(),
                         c.window.height());
        auto *loading = sheet->findChild<QQuickItem *>(u"loadingRow"_s);
        ASSERT_TRUE(loading);
        // No answer yet, so the loading row shows.
        EXPECT_TRUE(loading->isVisible());
        EXPECT_EQ(fetchesOf(u"1"_s), ++sheets); // asked with priority: fetched at once

        QSignalSpy finished(sheet.data(), SIGNAL(finished()));
        QMetaObject::invokeMethod(sheet.data(), "close");
        // Closing destroys the sheet, which emits finished exactly once.
        ASSERT_TRUE(test_support::waitUntil([&] { return sheet.isNull(); }));
        EXPECT_EQ(finished.size(), 1);
        // Detached before the window is destroyed at the end of the loop.
        qobject_cast<QQuickItem *>(scene)->setParentItem(nullptr);
        // Answers the fetch left waiting, then makes that answer stale, so the next pass's sheet
        // fetches again and the count reaches 2.
        guide.answer(callFor(u"1"_s), {});
        clock.advance(31min);
    }
}

} // namespace
