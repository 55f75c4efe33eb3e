#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <type_traits>
#include <utility>

// The base of the screens' lists. Each row has a key, and a new list of rows is applied in place
// by key: rows that went are removed, new ones inserted, rows out of place moved and rows that
// differ refreshed, so delegates, the focus in them and the current item survive. Only a list with
// nothing in common with the shown one, repeated keys (unless the keys stay as they were) or a
// reorder of many rows show the list afresh.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the list models")

    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }
    // How many times rows on show were shown afresh since the model was made (the views lose their
    // place then); the first rows after none are not counted.
    int resets() const { return m_resets; }

Q_SIGNALS:
    void countChanged();

protected:
    // Brings `shown`, the rows this model shows, to `next`, telling the views each step; `keyOf`
    // gives a row's key and `same` tells whether two rows of one key show the same. Afterwards
    // `shown` is `next` itself. Returns false when nothing changed.
    template <typename Row, typename KeyOf, typename Same = std::equal_to<>>
    bool applyKeyedRows(QList<Row> &shown, const QList<Row> &next, KeyOf keyOf, Same same = {});

private:
    template <typename Row, typename KeyOf, typename Same>
    bool applyDifference(QList<Row> &shown, const QList<Row> &next, KeyOf &keyOf, Same &same);
    template <typename Row>
    void resetTo(QList<Row> &shown, const QList<Row> &next);

    int m_resets = 0;
};

template <typename Row, typename KeyOf, typename Same>
bool KeyedListModel::applyKeyedRows(QList<Row> &shown, const QList<Row> &next, KeyOf keyOf, Same same)
{
    const qsizetype before = shown.size();
    const bool changed = applyDifference(shown, next, keyOf, same);
    // The rows are equal by now; keeping the list handed in lets a caller see it again at once.
    shown = next;
    if (shown.size() != before)
        Q_EMIT countChanged();
    return changed;
}

template <typename Row>
void KeyedListModel::resetTo(QList<Row> &shown, const QList<Row> &next)
{
    if (!shown.isEmpty())
        ++m_resets;
    beginResetModel();
    shown = next;
    endResetModel();
}

template <typename Row, typename KeyOf, typename Same>
bool KeyedListModel::applyDifference(QList<Row> &shown, const QList<Row> &next, KeyOf &keyOf, Same &same)
{
    // Beyond this many moves a reorder is shown afresh: finding each moved row is a linear search.
    constexpr int maxMoves = 64;
    using Key = std::remove_cvref_t<std::invoke_result_t<KeyOf &, const Row &>>;
    const QList<Row> &old = shown; // reads that leave a shared list shared

    if (old.isEmpty() && next.isEmpty())
        return false;
    // The same keys in the same order, repeated ones included: only the rows that differ change.
    if (old.size() == next.size()) {
        qsizetype i = 0;
        while (i < next.size() && keyOf(old.at(i)) == keyOf(next.at(i)))
            ++i;
        if (i == next.size()) {
            bool changed = false;
            for (i = 0; i < next.size(); ++i) {
                if (same(old.at(i), next.at(i)))
                    continue;
                shown[i] = next.at(i);
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
                changed = true;
            }
            return changed;
        }
    }
    if (old.isEmpty() || next.isEmpty()) {
        resetTo(shown, next);
        return true;
    }
    QSet<Key> wanted;
    wanted.reserve(next.size());
    for (const Row &row : next)
        wanted.insert(keyOf(row));
    QSet<Key> shownKeys;
    shownKeys.reserve(old.size());
    qsizetype common = 0;
    for (const Row &row : old) {
        decltype(auto) key = keyOf(row); // a reference where the key is one
        shownKeys.insert(key);
        if (wanted.contains(key))
            ++common;
    }
    if (wanted.size() != next.size() || shownKeys.size() != old.size() || common == 0) {
        resetTo(shown, next);
        return true;
    }

    // Rows that go, from the end, in runs.
    bool changed = false;
    for (qsizetype end = old.size() - 1; end >= 0;) {
        if (wanted.contains(keyOf(old.at(end)))) {
            --end;
            continue;
        }
        qsizetype start = end;
        while (start > 0 && !wanted.contains(keyOf(old.at(start - 1))))
            --start;
        beginRemoveRows({}, int(start), int(end));
        shown.remove(start, end - start + 1);
        endRemoveRows();
        changed = true;
        end = start - 1;
    }

    // Every row left is wanted: walk the new order, inserting runs of new rows and moving rows that
    // are out of place.
    int moves = 0;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (i < old.size() && keyOf(old.at(i)) == keyOf(next.at(i))) {
            if (!same(old.at(i), next.at(i))) {
                shown[i] = next.at(i);
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
                changed = true;
            }
            continue;
        }
        if (!shownKeys.contains(keyOf(next.at(i)))) {
            qsizetype last = i;
            while (last + 1 < next.size() && !shownKeys.contains(keyOf(next.at(last + 1))))
                ++last;
            beginInsertRows({}, int(i), int(last));
            shown.insert(i, last - i + 1, Row());
            for (qsizetype k = i; k <= last; ++k)
                shown[k] = next.at(k);
            endInsertRows();
            changed = true;
            i = last;
            continue;
        }
        if (++moves > maxMoves) {
            resetTo(shown, next);
            return true;
        }
        qsizetype from = i + 1;
        while (from < old.size() && keyOf(old.at(from)) != keyOf(next.at(i)))
            ++from;
        if (from >= old.size()) {
            resetTo(shown, next);
            return true;
        }
        beginMoveRows({}, int(from), int(from), {}, int(i));
        shown.move(from, i);
        endMoveRows();
        if (!same(old.at(i), next.at(i))) {
            shown[i] = next.at(i);
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
        changed = true;
    }
    return changed;
}
