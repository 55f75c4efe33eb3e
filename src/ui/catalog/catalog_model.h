#pragma once

#include "core/models/enums.h"
#include "core/models/media_item.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppController;
class MediaItemListModel;
class QQuickItem;
#include "ui/base/services_model.h"

// The section catalogue: the visible items of a catalogue or library section as a grid of cards,
// the genre header above it and the empty state in its place.
class CatalogModel : public ServicesModel
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/widgets/media_item_list_model.h")
    Q_MOC_INCLUDE(<QQuickItem>)
    QML_ELEMENT

    // The item that shows the grid: a channel opened from it plays only if it is still shown once
    // its playback is ready.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(MediaItemListModel *items READ items CONSTANT)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY layoutChanged)
    Q_PROPERTY(double rowHeight READ rowHeight NOTIFY layoutChanged)
    // The poster box of every card: the first item's, so that a list of mixed kinds keeps its rows.
    Q_PROPERTY(double posterHeight READ posterHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool portrait READ portrait NOTIFY layoutChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY textsChanged)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY textsChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY textsChanged)
    Q_PROPERTY(QString emptyHelp READ emptyHelp NOTIFY textsChanged)
    Q_PROPERTY(bool hasGenre READ hasGenre NOTIFY textsChanged)
    Q_PROPERTY(QString genreTitle READ genreTitle NOTIFY textsChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY textsChanged)

public:
    static constexpr double kSpacingX = 14;
    static constexpr double kSpacingY = 18;
    static constexpr double kPadding = 20;

    explicit CatalogModel(QObject *parent = nullptr);
    ~CatalogModel() override;

    QQuickItem *page() const;
    void setPage(QQuickItem *page);
    MediaItemListModel *items() const { return m_items; }

    double cardWidth() const { return m_cardWidth; }
    double rowHeight() const { return m_rowHeight; }
    double posterHeight() const { return m_posterHeight; }
    bool portrait() const { return m_portrait; }
    bool empty() const { return m_empty; }
    QString emptyIcon() const { return m_emptyIcon; }
    QString emptyTitle() const { return m_emptyTitle; }
    QString emptyHelp() const { return m_emptyHelp; }
    bool hasGenre() const { return m_hasGenre; }
    QString genreTitle() const { return m_genreTitle; }
    QString countLine() const { return m_countLine; }

    // Columns of a grid `width` wide: as many cards as fit between the paddings, 1 to 100.
    Q_INVOKABLE int columnsFor(double width) const;
    // The entries of a card's menu: {action, label, icon, destructive}.
    Q_INVOKABLE QVariantList actionsAt(int row) const;
    Q_INVOKABLE void runAction(int row, const QString &action);
    Q_INVOKABLE void clearGenre();
    // Opens the item of a card.
    Q_INVOKABLE void open(int row);

    // The genre as a title: the first letter of every blank-separated word upper-cased.
    static QString capitalize(const QString &text);
    static int columns(double width, double cardWidth);

Q_SIGNALS:
    void pageChanged();
    void layoutChanged();
    void textsChanged();

private:
    void useServices(UiServices *services) override;
    void refresh();
    bool keepsHiddenRows(const AppController &controller) const;
    const MediaItem *itemAt(int row) const;

    QPointer<QQuickItem> m_page;
    MediaItemListModel *m_items = nullptr;
    // The catalogue list the rows were taken from, while they come from a catalogue section.
    QList<MediaItem> m_rowsSource;
    MediaKind m_rowsKind = MediaKind::live;
    double m_cardWidth;
    double m_rowHeight = 0;
    double m_posterHeight = 0;
    bool m_portrait = false;
    bool m_empty = true;
    QString m_emptyIcon;
    QString m_emptyTitle;
    QString m_emptyHelp;
    bool m_hasGenre = false;
    QString m_genreTitle;
    QString m_countLine;
};
