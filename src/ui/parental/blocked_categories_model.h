#pragma once

#include "core/models/enums.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "ui/base/keyed_list_model.h"
#include "ui/base/services_model.h"

// The categories of the selected playlist that the user blocks by hand, one kind at a time,
// narrowed by a filter. A tick applies at once.
class BlockedCategoriesModel : public ServicesListModel
{
    Q_OBJECT
    QML_ELEMENT

    // MediaKind as an int.
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    // {value, label} of the kinds in the order of the choice.
    Q_PROPERTY(QVariantList kinds READ kinds NOTIFY kindsChanged)

public:
    enum Role {
        CategoryIdRole = Qt::UserRole + 1,
        NameRole,
        BlockedRole,
    };
    Q_ENUM(Role)

    explicit BlockedCategoriesModel(QObject *parent = nullptr);

    int kind() const { return int(m_kind); }
    void setKind(int kind);
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    QVariantList kinds() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Live channels first, and an empty filter.
    Q_INVOKABLE void begin();
    // Blocks the category, or lets it show again.
    Q_INVOKABLE void setBlocked(const QString &categoryId, bool blocked);

Q_SIGNALS:
    void kindChanged();
    void filterChanged();
    void kindsChanged();

private:
    void useServices(UiServices *services) override;
    struct Row
    {
        QString id;
        QString name;
        bool blocked = false;
        friend bool operator==(const Row &, const Row &) = default;
    };

    void refresh();
    QList<Row> rowsNow() const;

    MediaKind m_kind = MediaKind::live;
    QString m_filter;
    QList<Row> m_rows;
};
