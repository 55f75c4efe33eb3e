/*
 * Tests MediaItemListModel, the model behind media cards. setItems turns a new list into inserts,
 * removals, moves, data changes or a reset by item id. showRows asks the guide store for the
 * programme of the shown rows only and updates those rows as answers arrive. The card's texts are
 * read from the model's roles. Helpers build movie items whose id doubles as their stream id and,
 * unless given, their name.
 */
#include "ui/widgets/media_item_list_model.h"

#include "state/epg_store.h"

#include "support/fake_guide.h"
#include "support/manual_clock.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// With the name defaulting to the id, items differ only by id unless a test names them.
MediaItem item(const QString &id, const QString &name = {})
{
    MediaItemFields f;
    f.id = id;
    f.streamID = id;
    f.name = name.isEmpty() ? id : name;
    f.kind = MediaKind::movie;
    return MediaItem(f);
}

// Ids written as one text, "a b c".
QStringList ids(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

QList<MediaItem> items(const QStringList &ids)
{
    QList<MediaItem> out;
    for (const QString &id : ids)
        out.append(item(id));
    return out;
}

QStringList idsOf(const MediaItemListModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.data(model.index(i), MediaItemListModel::ItemIdRole).toString());
    return out;
}

struct Signals
{
    explicit Signals(MediaItemListModel &model)
        : resets(&model, &QAbstractItemModel::modelReset)
        , inserts(&model, &QAbstractItemModel::rowsInserted)
        , removes(&model, &QAbstractItemModel::rowsRemoved)
        , moves(&model, &QAbstractItemModel::rowsMoved)
        , changes(&model, &QAbstractItemModel::dataChanged)
    {}
    // Made after the first setItems, so they count only the signals of the second list.
    QSignalSpy resets, inserts, removes, moves, changes;
};

TEST(MediaItemListModel, NewListsChangeRowsInPlace)
{
    struct Case
    {
        const char *name;
        const char *before;
        const char *after;
        int resets, inserts, removes, moves;
    };
    // "a search narrows" drops a, c and e at three separate places, hence 3 removals; widening
    // back adds them at three places, hence 3 inserts. From empty, the first list resets.
    const Case cases[] = {
        {"the same ids", "a b c", "a b c", 0, 0, 0, 0},
        {"a search narrows the list", "a b c d e", "b d", 0, 0, 3, 0},
        {"and widens it again", "b d", "a b c d e", 0, 3, 0, 0},
        {"a run of new rows is one insert", "a e", "a b c d e", 0, 1, 0, 0},
        {"a reorder moves rows", "a b c", "c a b", 0, 0, 0, 1},
        {"a list of other items resets", "a b", "x y", 1, 0, 0, 0},
        {"a first list resets", "", "a", 1, 0, 0, 0},
        {"repeated ids reset", "a b", "a a", 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MediaItemListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setItems(items(ids(c.before)));
        Signals spy(model);
        model.setItems(items(ids(c.after)));
        EXPECT_EQ(idsOf(model), ids(c.after));
        EXPECT_EQ(spy.resets.size(), c.resets);
        EXPECT_EQ(spy.inserts.size(), c.inserts);
        EXPECT_EQ(spy.removes.size(), c.removes);
        EXPECT_EQ(spy.moves.size(), c.moves);
    }
}

TEST(MediaItemListModel, SameIdsWithOtherFieldsRefreshOnlyThoseRows)
{
    MediaItemListModel model;
    model.setItems({item(u"a"_s, u"Uno"_s), item(u"b"_s, u"Dos"_s), item(u"c"_s, u"Tres"_s)});
    Signals spy(model);
    // Only b's name changes, so one dataChanged for row 1 and a true return.
    EXPECT_TRUE(model.setItems({item(u"a"_s, u"Uno"_s), item(u"b"_s, u"Dos (2)"_s), item(u"c"_s, u"Tres"_s)}));
    ASSERT_EQ(spy.changes.size(), 1);
    EXPECT_EQ(spy.changes[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), MediaItemListModel::NameRole).toString(), u"Dos (2)"_s);
    EXPECT_EQ(spy.resets.size() + spy.inserts.size() + spy.removes.size(), 0);

    // The same list object again is seen at once and tells nobody.
    const QList<MediaItem> same = model.items();
    spy.changes.clear();
    EXPECT_FALSE(model.setItems(same));
    EXPECT_TRUE(spy.changes.isEmpty());
}

// The programme on air comes with the rows the view shows: their guide is asked for while they
// are shown, not before and not for the rest of the list, and the rows follow the answers.
TEST(MediaItemListModel, ShownChannelsFollowTheirProgrammeOnAir)
{
    test_support::ManualClock clock;
    test_support::FakeGuide guide;
    EpgStore store{clock, 20ms};
    store.setFetcher(guide.fetcher());
    // Only playlist "xt" supports the short guide, which is the playlist id the context gives
    // below.
    store.setSupportsShortEpg([](const QString &playlistId) { return playlistId == u"xt"; });
    const auto channel = [](int n) {
        MediaItemFields f;
        f.id = u"live-"_s + QString::number(n);
        f.streamID = QString::number(n);
        f.name = u"Canal "_s + QString::number(n);
        f.kind = MediaKind::live;
        return MediaItem(f);
    };
    QList<MediaItem> channels;
    // Forty channels with stream ids 0 to 39, more than any shown range here.
    for (int n = 0; n < 40; ++n)
        channels.append(channel(n));
    MediaItemListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setContext({.guide = &store, .playlistId = u"xt"_s});
    model.setItems(channels);
    const auto asked = [&] {
        QStringList streams;
        for (const auto &call : guide.calls)
            streams.append(call->streamId);
        return streams;
    };
    EXPECT_TRUE(asked().isEmpty()) << "nothing shown, nothing asked";

    // Both ends of the range are asked for, so rows 1 and 2 ask for streams 1 and 2.
    model.showRows(1, 2);
    EXPECT_EQ(asked(), (QStringList{u"1"_s, u"2"_s}));
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Answering call 0 (stream 1) with a programme from 15 minutes ago to 45 minutes ahead gives
    // progress 15 / 60 = 0.25.
    guide.answer(0, {test_support::programme(clock.now(), -15min, 45min, u"Noticias"_s)});
    ASSERT_FALSE(changes.isEmpty());
    const QModelIndex shown = model.index(1);
    EXPECT_TRUE(model.data(shown, MediaItemListModel::OnAirRole).toBool());
    EXPECT_EQ(model.data(shown, MediaItemListModel::ProgrammeRole).toString(), u"Noticias"_s);
    EXPECT_DOUBLE_EQ(model.data(shown, MediaItemListModel::ProgrammeProgressRole).toDouble(), 0.25);
    // Row 2's call has no answer yet, so that row is not on air.
    EXPECT_FALSE(model.data(model.index(2), MediaItemListModel::OnAirRole).toBool());

    // Scrolled on: the rows in view are asked for, the ones that left are not asked again.
    model.showRows(30, 31);
    // Rows 1 and 2 are not asked again; only 30 and 31 follow the first two asks.
    EXPECT_EQ(asked().mid(2), (QStringList{u"30"_s, u"31"_s}));
    // A failed answer to stream 2 adds no new ask.
    guide.fail(1);
    EXPECT_EQ(asked().size(), 4);

    // A list without a guide key (another playlist) asks nothing.
    model.setContext({.guide = &store, .playlistId = u"m3u"_s});
    model.showRows(0, 5);
    EXPECT_EQ(asked().size(), 4);
    EXPECT_FALSE(model.data(shown, MediaItemListModel::OnAirRole).toBool());
}

// The texts a card shows beside its name come from the model.
TEST(MediaItemListModel, CardTextsComeWithTheRows)
{
    MediaItemFields f;
    f.id = u"s-1"_s;
    f.streamID = u"1"_s;
    f.name = u"la casa de papel"_s;
    f.kind = MediaKind::series;
    f.groupTitle = u"T1 · E3"_s;
    MediaItemListModel model;
    model.setItems({MediaItem(f)});
    const QModelIndex row = model.index(0);
    // Initials come from the first two words, upper-cased.
    EXPECT_EQ(model.data(row, MediaItemListModel::InitialsRole).toString(), u"LC"_s);
    EXPECT_EQ(model.data(row, MediaItemListModel::FallbackIconRole).toString(), u"video_library"_s);
    EXPECT_EQ(model.data(row, MediaItemListModel::SubtitleLinesRole).toString(), QString()) << "no subtitles asked";
    model.setContext({.subtitles = true});
    // With subtitles on, the group title "T1 · E3" comes back as two lines split at the middle
    // dot.
    EXPECT_EQ(model.data(row, MediaItemListModel::SubtitleLinesRole).toString(), u"T1\nE3"_s);
    EXPECT_TRUE(model.data(row, MediaItemListModel::PosterFallbackRole).toBool()) << "no logo";
}

} // namespace
