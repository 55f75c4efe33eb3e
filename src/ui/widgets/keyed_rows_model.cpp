/*
 * A list model over role-name maps whose setRows() chooses between a full reset and per-row
 * dataChanged by comparing the rows' keys position by position. Roles are numbered from
 * Qt::UserRole + 1 in the order of the role list, with "key" put first unless the list already has
 * it.
 */
#include "ui/widgets/keyed_rows_model.h"

KeyedRowsModel::KeyedRowsModel(QByteArrayList roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
{
    if (!m_roles.contains("key"))
        m_roles.prepend("key");
}

void KeyedRowsModel::setRows(QList<QVariantMap> rows)
{
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows.at(i).value(QStringLiteral("key")) == m_rows.at(i).value(QStringLiteral("key"));
    if (!sameKeys) {
        // Compared before the move, since `rows` is moved from on the next lines.
        const bool countChanges = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (countChanges)
            Q_EMIT countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

int KeyedRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KeyedRowsModel::data(const QModelIndex &index, int role) const
{
    // With "key" prepended to ("name", "year"), role UserRole + 3 gives r = 2 and reads "year".
    const int r = role - (Qt::UserRole + 1);
    // Rows past the end and roles outside the list give an invalid QVariant.
    if (!index.isValid() || index.row() >= m_rows.size() || r < 0 || r >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(QString::fromLatin1(m_roles.at(r)));
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const
{
    QHash<int, QByteArray> out;
    for (qsizetype i = 0; i < m_roles.size(); ++i)
        out.insert(Qt::UserRole + 1 + int(i), m_roles.at(i));
    return out;
}
