#pragma once

#include "ui/base/keyed_list_model.h"

#include <QByteArrayList>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// A small list of rows given as maps of role name to value, each with a "key" (a text) that
// names the row; new rows are applied in place by key.
class KeyedRowsModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the view models")

public:
    KeyedRowsModel(QByteArrayList roles, QObject *parent = nullptr);

    // Returns false when nothing changed.
    bool setRows(const QList<QVariantMap> &rows);
    const QList<QVariantMap> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QByteArrayList m_roles;
    QList<QVariantMap> m_rows;
};
