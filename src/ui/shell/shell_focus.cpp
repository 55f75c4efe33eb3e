/*
 * Keeps the shell's landmark items and, on each focus change, decides whether the new focus must
 * move to the current tab, a grid card or a page's start item. Key handlers in QML leave one-shot
 * notes before a move (noteDownFromBar, noteUpFromGrid). focusChanged consumes them together with
 * the previously focused item and its scene rectangle, then queues the correction.
 */
#include "ui/shell/shell_focus.h"

#include "ui/widgets/focus_navigator.h"
#include "ui/widgets/tv_focus.h"

#include <QQuickItem>

#include <utility>

ShellFocus::ShellFocus(QObject *parent)
    : QObject(parent)
{}

void ShellFocus::set(QPointer<QQuickItem> &field, QQuickItem *item)
{
    // Setting the same item again emits nothing.
    if (field == item)
        return;
    field = item;
    Q_EMIT itemsChanged();
}

void ShellFocus::setTab(QQuickItem *item)
{
    set(m_tab, item);
}

void ShellFocus::setTabRow(QQuickItem *item)
{
    set(m_tabRow, item);
}

void ShellFocus::setBar(QQuickItem *item)
{
    set(m_bar, item);
}

void ShellFocus::setGrid(QQuickItem *item)
{
    set(m_grid, item);
}

void ShellFocus::setGridGroup(QQuickItem *item)
{
    set(m_gridGroup, item);
}

void ShellFocus::setPage(QQuickItem *item)
{
    set(m_page, item);
}

void ShellFocus::noteDownFromBar()
{
    // Taken now because once the move lands the grid may already have scrolled; -1 when no grid is
    // set.
    m_firstShownBeforeDown = m_grid ? FocusNavigator::shared().firstShownIndex(m_grid) : -1;
    m_downFromBar = true;
}

void ShellFocus::noteUpFromGrid()
{
    m_upFromGrid = true;
}

void ShellFocus::focusChanged(QQuickItem *now)
{
    const FocusNavigator &focus = FocusNavigator::shared();
    const std::optional<QRectF> previousRect = m_lastRect;
    QQuickItem *previous = m_last;
    // Recorded even when returning early below, so the next change compares with the latest focus.
    m_lastRect = now ? std::optional<QRectF>(focus.sceneRect(now)) : std::nullopt;
    m_last = now;
    // The notes of the keys wait for a change that comes from a control.
    if (!now || !previousRect)
        return;
    // Each note is read and reset here, but only after the early return, so notes survive a change
    // with no focus or no previous rectangle.
    const bool upFromGrid = std::exchange(m_upFromGrid, false);
    const int firstBeforeDown = std::exchange(m_firstShownBeforeDown, -1);
    const bool downFromBar = std::exchange(m_downFromBar, false);

    QQuickItem *tab = m_tab;
    if (focus.entersAt(tab, now, previous, *previousRect, m_tabRow, FocusNavigator::Up, m_bar)) {
        focusLater(tab);
    } else if (upFromGrid && tab && m_grid && previous && focus.isInside(previous, m_grid) &&
               focus.isInside(now, m_bar) && !focus.isInside(now, tab)) {
        // Up from the grid's first row, under the logo or the search as well.
        focusLater(tab);
    } else if (m_grid) {
        // The index noted before Down wins over the one visible now; -1 from both leaves first
        // null.
        const int index = firstBeforeDown >= 0 ? firstBeforeDown : focus.firstShownIndex(m_grid);
        QQuickItem *first = nullptr;
        if (index >= 0)
            QMetaObject::invokeMethod(m_grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first),
                                      Q_ARG(int, index));
        if (focus.entersAt(first, now, previous, *previousRect, m_gridGroup, FocusNavigator::Down)) {
            // The grid's current index is moved to the chosen card before the grid is given the
            // focus.
            m_grid->setProperty("currentIndex", index);
            focusLater(m_grid);
        }
    } else if (m_page && downFromBar) {
        // Only the Down key: a click or a control focused by the page itself stays where it is.
        const TvFocus *pageFocus = TvFocus::of(m_page);
        QQuickItem *start = pageFocus ? pageFocus->start() : nullptr;
        if (focus.entersAt(start, now, previous, *previousRect, m_page, FocusNavigator::Down))
            focusLater(start);
    }
}

void ShellFocus::focusLater(QQuickItem *item)
{
    // Queued so the correction runs after the change being handled has finished; the QPointer
    // drops the call when the item is destroyed by then.
    QMetaObject::invokeMethod(
        this,
        [item = QPointer<QQuickItem>(item)] {
            if (item)
                item->forceActiveFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}
