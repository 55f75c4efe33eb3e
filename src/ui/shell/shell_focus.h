#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

// The shell's focus correction, run on every change of the focused control: moving up from the
// content lands on the tab of the section shown, moving down from the bar on the first card in
// view of the grid, or on where the page of a section without a grid starts its focus
// (TvFocus.start), whatever control lies nearest. Up from the grid's first row lands on the tab
// even where the logo or the search lies above the card.
class ShellFocus : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE(<QQuickItem>)
    QML_ELEMENT

    // The tab of the section shown; none in a section without one.
    Q_PROPERTY(QQuickItem *tab READ tab WRITE setTab NOTIFY itemsChanged)
    // The row of the tabs, and the whole bar around it.
    Q_PROPERTY(QQuickItem *tabRow READ tabRow WRITE setTabRow NOTIFY itemsChanged)
    Q_PROPERTY(QQuickItem *bar READ bar WRITE setBar NOTIFY itemsChanged)
    // The grid view of the section's cards and the focus group round it; none outside the grid's
    // sections.
    Q_PROPERTY(QQuickItem *grid READ grid WRITE setGrid NOTIFY itemsChanged)
    Q_PROPERTY(QQuickItem *gridGroup READ gridGroup WRITE setGridGroup NOTIFY itemsChanged)
    // The page of a section without a grid (downloads, playlists, settings); none otherwise.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY itemsChanged)

public:
    explicit ShellFocus(QObject *parent = nullptr);

    QQuickItem *tab() const { return m_tab; }
    void setTab(QQuickItem *item);
    QQuickItem *tabRow() const { return m_tabRow; }
    void setTabRow(QQuickItem *item);
    QQuickItem *bar() const { return m_bar; }
    void setBar(QQuickItem *item);
    QQuickItem *grid() const { return m_grid; }
    void setGrid(QQuickItem *item);
    QQuickItem *gridGroup() const { return m_gridGroup; }
    void setGridGroup(QQuickItem *item);
    QQuickItem *page() const { return m_page; }
    void setPage(QQuickItem *item);

    // Down is about to leave the bar: the card it is to land on is the first in view now, before
    // the move scrolls the grid.
    Q_INVOKABLE void noteDownFromBar();
    // The grid gave up Up at its first row.
    Q_INVOKABLE void noteUpFromGrid();
    // The focused control changed to `now` (none when nothing has the focus): corrects it after
    // this change, which would otherwise take it back.
    Q_INVOKABLE void focusChanged(QQuickItem *now);

Q_SIGNALS:
    void itemsChanged();

private:
    void focusLater(QQuickItem *item);
    void set(QPointer<QQuickItem> &field, QQuickItem *item);

    QPointer<QQuickItem> m_tab;
    QPointer<QQuickItem> m_tabRow;
    QPointer<QQuickItem> m_bar;
    QPointer<QQuickItem> m_grid;
    QPointer<QQuickItem> m_gridGroup;
    QPointer<QQuickItem> m_page;
    // Down was pressed in the bar: the next change of the focus is its move.
    bool m_downFromBar = false;
    // The control focused before and its rectangle in the scene when it was.
    QPointer<QQuickItem> m_last;
    std::optional<QRectF> m_lastRect;
    int m_firstShownBeforeDown = -1;
    bool m_upFromGrid = false;
};
