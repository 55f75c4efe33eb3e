#pragma once

#include "core/models/enums.h"
#include "core/models/media_category.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/base/keyed_list_model.h"
#include "ui/base/services_model.h"

// The categories column: "Todas" and the categories of the section that hold the filter text,
// each with its count, the current one selected; and the filter field's text, kept in step with
// the controller.
class CategoriesModel : public ServicesListModel
{
    Q_OBJECT
    QML_ELEMENT

    // How many categories the section has before the filter; 0 hides the filter and the count.
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    Q_PROPERTY(QString filter READ filter NOTIFY filterChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectedIdChanged)

public:
    enum Role { CategoryIdRole = Qt::UserRole + 1, NameRole, CountRole, HasCountRole, SelectedRole };
    Q_ENUM(Role)

    explicit CategoriesModel(QObject *parent = nullptr);

    int total() const { return m_total; }
    QString filter() const { return m_filter; }
    QString selectedId() const { return m_selectedId; }

    Q_INVOKABLE void select(const QString &categoryId);
    Q_INVOKABLE void setFilter(const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void totalChanged();
    void filterChanged();
    void selectedIdChanged();

private:
    void useServices(UiServices *services) override;
    struct Row
    {
        QString id;
        QString name;
        // As the interface language writes it ("1,234"), so a change of language changes the row.
        QString count;
        bool hasCount = false;
        bool operator==(const Row &) const = default;
    };

    void refresh();

    QList<Row> m_rows;
    // The catalogue's categories the rows were made from.
    QList<MediaCategory> m_rowsSource;
    MediaKind m_rowsKind = MediaKind::live;
    int m_total = 0;
    QString m_filter;
    QString m_selectedId;
};
