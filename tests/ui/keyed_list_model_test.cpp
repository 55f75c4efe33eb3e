// The screens' lists take a new list in place, key by key, under Qt's model checker.
#include "ui/base/keyed_rows_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Rows written as one text: "a b=2 c" is the rows a, b and c, b with the value "2".
QList<QVariantMap> rows(const QString &text)
{
    // Each space-separated token becomes one row, and "=" splits it into key and value.
    // parts.value(1) yields an empty value when there is no "=", so "a b=2" gives {a, ""} and {b,
    // "2"}.
    QList<QVariantMap> out;
    for (const QString &row : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = row.split(u'=');
        out.append({{u"key"_s, parts.at(0)}, {u"value"_s, parts.value(1)}});
    }
    return out;
}

QString textOf(const KeyedRowsModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        // Reads the first two custom roles, which these tests read as key and value.
        const QString key = model.data(model.index(i), Qt::UserRole + 1).toString();
        const QString value = model.data(model.index(i), Qt::UserRole + 2).toString();
        // A row with an empty value is written as its key alone, so textOf gives back the text
        // that rows() was made from, for example "a b=2 c".
        out.append(value.isEmpty() ? key : key + u'=' + value);
    }
    return out.join(u' ');
}

// "k0 k1 … k(n-1)", backwards when asked.
QString numbered(int n, bool backwards = false)
{
    QStringList out;
    // For example, numbered(3) is "k0 k1 k2" and numbered(3, true) is "k2 k1 k0".
    for (int i = 0; i < n; ++i)
        out.append(u"k"_s + QString::number(backwards ? n - 1 - i : i));
    return out.join(u' ');
}

struct Signals
{
    explicit Signals(KeyedRowsModel &model)
        : resets(&model, &QAbstractItemModel::modelReset)
        , inserts(&model, &QAbstractItemModel::rowsInserted)
        , removes(&model, &QAbstractItemModel::rowsRemoved)
        , moves(&model, &QAbstractItemModel::rowsMoved)
        , changes(&model, &QAbstractItemModel::dataChanged)
        , counts(&model, &KeyedListModel::countChanged)
    {}
    // The spies are made after the first setRows, so they count only the signals of the second
    // one.
    QSignalSpy resets, inserts, removes, moves, changes, counts;
};

TEST(KeyedListModel, NewRowsApplyInPlaceByKey)
{
    struct Case
    {
        const char *name;
        QString before;
        QString after;
        int resets, inserts, removes, moves, changes;
    };
    // Columns: resets, inserts, removes, moves, changes. Traced for "all at once": a b c d becomes
    // x d a=1 c y. b goes (1 removal), x and y arrive at separate places (2 inserts), d moves
    // ahead of a (1 move) and a's value changes (1 change).
    const std::vector<Case> cases = {
        {"the same rows tell nobody", u"a b c"_s, u"a b c"_s, 0, 0, 0, 0, 0},
        {"an insert at the front", u"b c"_s, u"a b c"_s, 0, 1, 0, 0, 0},
        {"an insert in the middle", u"a c"_s, u"a b c"_s, 0, 1, 0, 0, 0},
        {"an insert at the end", u"a b"_s, u"a b c"_s, 0, 1, 0, 0, 0},
        {"a run of new rows is one insert", u"a e"_s, u"a b c d e"_s, 0, 1, 0, 0, 0},
        {"removals at the front, middle and end", u"a b c d e"_s, u"b d"_s, 0, 0, 3, 0, 0},
        {"a run of removed rows is one removal", u"a b c d e"_s, u"a e"_s, 0, 0, 1, 0, 0},
        {"a row moved up", u"a b c d"_s, u"d a b c"_s, 0, 0, 0, 1, 0},
        {"a row moved down: the rows it passes move up", u"a b c d"_s, u"b c a d"_s, 0, 0, 0, 2, 0},
        {"a row's data changes", u"a b=1 c"_s, u"a b=2 c"_s, 0, 0, 0, 0, 1},
        {"a moved row with new data", u"a b c=1"_s, u"c=2 a b"_s, 0, 0, 0, 1, 1},
        {"all at once", u"a b c d"_s, u"x d a=1 c y"_s, 0, 2, 1, 1, 1},
        {"empty to full is shown afresh", u""_s, u"a b"_s, 1, 0, 0, 0, 0},
        {"full to empty is shown afresh", u"a b"_s, u""_s, 1, 0, 0, 0, 0},
        {"nothing in common is shown afresh", u"a b"_s, u"x y"_s, 1, 0, 0, 0, 0},
        {"repeated keys in the new rows", u"a b"_s, u"a a"_s, 1, 0, 0, 0, 0},
        {"repeated keys in the rows shown", u"a a"_s, u"a b"_s, 1, 0, 0, 0, 0},
        {"repeated keys that stay as they were change in place", u"a a=1 b"_s, u"a a=2 b"_s, 0, 0, 0, 0, 1},
        {"a reorder of many rows ends shown afresh", numbered(200), numbered(200, true), 1, 0, 0, 64, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyedRowsModel model({"key", "value"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The first setRows fills the model; the spies and the reset counter are read only for the
        // second.
        model.setRows(rows(c.before));
        ASSERT_EQ(textOf(model), c.before);
        const int resetsBefore = model.resets();
        Signals spy(model);
        const bool changed = model.setRows(rows(c.after));
        EXPECT_EQ(textOf(model), c.after);
        EXPECT_EQ(model.rows(), rows(c.after));
        // setRows reports a change exactly when the two texts differ.
        EXPECT_EQ(changed, c.before != c.after);
        EXPECT_EQ(spy.resets.size(), c.resets);
        EXPECT_EQ(spy.inserts.size(), c.inserts);
        EXPECT_EQ(spy.removes.size(), c.removes);
        EXPECT_EQ(spy.moves.size(), c.moves);
        EXPECT_EQ(spy.changes.size(), c.changes);
        // countChanged fires once when the number of rows differs, and never otherwise.
        EXPECT_EQ(spy.counts.size(), rows(c.before).size() != rows(c.after).size() ? 1 : 0);
        // The model's own reset counter leaves out a reset from an empty model, since no rows were
        // on show to lose their place.
        EXPECT_EQ(model.resets() - resetsBefore, c.before.isEmpty() ? 0 : c.resets)
            << "only rows on show lose their place";
    }
}

// What a view holds on to (its current item, the focused delegate) follows its row through moves,
// inserts and removals; only a row that went loses it.
TEST(KeyedListModel, HeldRowsFollowTheirKeys)
{
    struct Case
    {
        const char *name;
        QString before;
        QString after;
    };
    const std::vector<Case> cases = {
        {"moves up and down", u"a b c d e"_s, u"e c a b d"_s},
        {"inserts and removals around them", u"a b c d"_s, u"x b y d z"_s},
        {"moves, inserts, removals and changes", u"a b c d e"_s, u"d=1 x a e c"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyedRowsModel model({"key", "value"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows(rows(c.before));
        // One persistent index per key stands for what a view holds on to.
        QHash<QString, QPersistentModelIndex> held;
        for (int i = 0; i < model.rowCount(); ++i)
            held.insert(model.rows().at(i).value(u"key"_s).toString(), QPersistentModelIndex(model.index(i)));
        const int resetsBefore = model.resets();
        model.setRows(rows(c.after));
        // None of these cases may fall back to a reset, which would invalidate every held index.
        EXPECT_EQ(model.resets(), resetsBefore);
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const bool kept =
                std::any_of(model.rows().begin(), model.rows().end(),
                            [&](const QVariantMap &r) { return r.value(u"key"_s).toString() == it.key(); });
            // A held index stays valid exactly when its key is still among the new rows.
            ASSERT_EQ(it.value().isValid(), kept);
            if (kept) {
                // A surviving index still points at the row with its own key, wherever that row
                // moved.
                EXPECT_EQ(it.value().data(Qt::UserRole + 1).toString(), it.key());
            }
        }
    }
}

} // namespace
