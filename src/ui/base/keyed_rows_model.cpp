/*
 * Shows rows given as maps, keyed by their "key" text, with one role per named field; setRows
 * leaves the in-place update by key to KeyedListModel.
 */
#include "ui/base/keyed_rows_model.h"

KeyedRowsModel::KeyedRowsModel(QByteArrayList roles, QObject *parent)
    : KeyedListModel(parent)
    , m_roles(std::move(roles))
{
    // The key is always a role, put first when it was not named, so QML can read it.
    if (!m_roles.contains("key"))
        m_roles.prepend("key");
}

bool KeyedRowsModel::setRows(const QList<QVariantMap> &rows)
{
    return applyKeyedRows(m_rows, rows,
                          [](const QVariantMap &row) { return row.value(QStringLiteral("key")).toString(); });
}

int KeyedRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KeyedRowsModel::data(const QModelIndex &index, int role) const
{
    // Roles are numbered from Qt::UserRole + 1 in list order: with roles key and title, role
    // UserRole + 2 reads "title"; a row without that field gives an empty QVariant.
    const int r = role - (Qt::UserRole + 1);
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
