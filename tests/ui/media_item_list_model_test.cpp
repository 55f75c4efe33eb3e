#include "ui/widgets/media_item_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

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

} // namespace
