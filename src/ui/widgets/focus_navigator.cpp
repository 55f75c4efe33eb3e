#include "ui/widgets/focus_navigator.h"

#include "ui/widgets/tv_focus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

bool isItemView(const QQuickItem *item)
{
    return item->inherits("QQuickItemView");
}

bool isTextField(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isFlickable(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

bool isPopup(const QQuickItem *item)
{
    return item->inherits("QQuickPopupItem");
}

// The focus scope a move stays in: the pop-up holding `from`, or else the window's content.
QQuickItem *scopeOf(QQuickItem *from)
{
    for (QQuickItem *p = from; p; p = p->parentItem()) {
        if (isPopup(p))
            return p;
    }
    return from->window() ? from->window()->contentItem() : nullptr;
}

// The innermost list or grid holding `item`, or none.
QQuickItem *viewOf(QQuickItem *item)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (isItemView(p))
            return p;
    }
    return nullptr;
}

// The part of the item's rectangle left visible by the clipping items above it, in the scene.
QRectF visibleRect(const QQuickItem *item)
{
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (p->clip())
            rect &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
    }
    return rect;
}

// Where the item stands for a move of the focus from `from`: as visibleRect, but a list or page
// that scrolls and holds `from` does not hide what lies past its edge, since it scrolls a control
// that takes the focus into view (reveal). So Down from the last control in view goes on to the
// next one below, while from outside the list only what it shows counts.
QRectF reachableRect(const QQuickItem *item, const QQuickItem *from)
{
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        const bool scrollsTo =
            from && isFlickable(p) && p->property("interactive").toBool() && p->isAncestorOf(from);
        if (p->clip() && !scrollsTo)
            rect &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
    }
    return rect;
}

bool canTakeFocus(const QQuickItem *item)
{
    return item->isVisible() && item->isEnabled() && item->activeFocusOnTab() && item->width() > 0 &&
           item->height() > 0;
}

QQuickItem *firstFocusable(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (canTakeFocus(item))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = firstFocusable(child))
            return found;
    }
    return nullptr;
}

// A list moves between its cells with its own keys, giving up an arrow only at its edges.
bool navigatesByKeys(const QQuickItem *view)
{
    return view->property("keyNavigationEnabled").toBool();
}

// A list is a place for the focus when it takes it itself or its cells hold controls; a row of
// pictures (a title's cast) is passed over.
bool holdsControls(const QQuickItem *view)
{
    if (view->activeFocusOnTab())
        return true;
    const QQuickItem *content = view->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *cell : content ? content->childItems() : QList<QQuickItem *>{}) {
        if (cell->isVisible() && firstFocusable(cell))
            return true;
    }
    return false;
}

struct Target
{
    QQuickItem *item = nullptr; // a control, or a view entered as a whole
    QRectF rect;
};

// The places for the focus in and below `item`. The list the focus is in (`skipView`) gave the
// arrow up at its edge and is left out, unless it has no keys of its own: then its cells are
// controls like any other.
void collect(QQuickItem *item, QQuickItem *skipView, const QQuickItem *from, QList<Target> &out)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (isItemView(item) && (item != skipView || navigatesByKeys(item))) {
        if (item == skipView)
            return;
        const QRectF r = reachableRect(item, from);
        if (!r.isEmpty() && item->property("count").toInt() > 0 && holdsControls(item))
            out.append({item, r});
        return;
    }
    if (canTakeFocus(item)) {
        const QRectF r = reachableRect(item, from);
        if (!r.isEmpty())
            out.append({item, r});
    }
    for (QQuickItem *child : item->childItems())
        collect(child, skipView, from, out);
}

// How far `to` lies from `from` in the direction, or infinity when it does not lie that way: its
// near edge must be past the middle of `from`.
double score(const QRectF &from, const QRectF &to, FocusNavigator::Direction d)
{
    const double eps = 0.5;
    double along = 0;
    double fromLow = 0, fromHigh = 0, toLow = 0, toHigh = 0;
    switch (d) {
    case FocusNavigator::Right:
        if (to.left() < from.center().x() - eps || to.right() <= from.right() + eps)
            return std::numeric_limits<double>::infinity();
        along = std::max(0.0, to.left() - from.right());
        fromLow = from.top(), fromHigh = from.bottom(), toLow = to.top(), toHigh = to.bottom();
        break;
    case FocusNavigator::Left:
        if (to.right() > from.center().x() + eps || to.left() >= from.left() - eps)
            return std::numeric_limits<double>::infinity();
        along = std::max(0.0, from.left() - to.right());
        fromLow = from.top(), fromHigh = from.bottom(), toLow = to.top(), toHigh = to.bottom();
        break;
    case FocusNavigator::Down:
        if (to.top() < from.center().y() - eps || to.bottom() <= from.bottom() + eps)
            return std::numeric_limits<double>::infinity();
        along = std::max(0.0, to.top() - from.bottom());
        fromLow = from.left(), fromHigh = from.right(), toLow = to.left(), toHigh = to.right();
        break;
    case FocusNavigator::Up:
        if (to.bottom() > from.center().y() + eps || to.top() >= from.top() - eps)
            return std::numeric_limits<double>::infinity();
        along = std::max(0.0, from.top() - to.bottom());
        fromLow = from.left(), fromHigh = from.right(), toLow = to.left(), toHigh = to.right();
        break;
    }
    // Across the direction: the gap between the two spans, and the distance of their middles to
    // break ties between overlapping ones.
    const double gap = std::max(0.0, std::max(toLow - fromHigh, fromLow - toHigh));
    const double middles = std::abs((toLow + toHigh) / 2 - (fromLow + fromHigh) / 2);
    return along + 4 * gap + 0.01 * middles;
}

// Focuses the cell of `view` nearest to `origin` (scene coordinates).
bool enterView(QQuickItem *view, const QRectF &origin, FocusNavigator::Direction d, const QQuickItem *from)
{
    const QRectF area = reachableRect(view, from);
    QPointF point = origin.center();
    point.setX(std::clamp(point.x(), area.left() + 1, area.right() - 1));
    point.setY(std::clamp(point.y(), area.top() + 1, area.bottom() - 1));
    switch (d) {
    case FocusNavigator::Down:
        point.setY(area.top() + 1);
        break;
    case FocusNavigator::Up:
        point.setY(area.bottom() - 1);
        break;
    case FocusNavigator::Right:
        point.setX(area.left() + 1);
        break;
    case FocusNavigator::Left:
        point.setX(area.right() - 1);
        break;
    }
    const QPointF local = view->mapFromScene(point);
    const double contentX = view->property("contentX").toDouble();
    const double contentY = view->property("contentY").toDouble();
    int index = -1;
    QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, local.x() + contentX),
                              Q_ARG(qreal, local.y() + contentY));
    if (index < 0) {
        // Between cells or past the last one: the nearest cell on screen.
        double best = std::numeric_limits<double>::infinity();
        const QQuickItem *contentItem = view->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *cell : contentItem ? contentItem->childItems() : QList<QQuickItem *>{}) {
            if (!cell->isVisible())
                continue;
            const QRectF r = reachableRect(cell, from);
            if (r.isEmpty())
                continue;
            const double dist = QLineF(r.center(), point).length();
            if (dist < best) {
                int i = -1;
                const QPointF c = view->mapFromScene(r.center());
                QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, i),
                                          Q_ARG(qreal, c.x() + contentX), Q_ARG(qreal, c.y() + contentY));
                if (i >= 0) {
                    best = dist;
                    index = i;
                }
            }
        }
    }
    if (index < 0)
        return false;
    view->setProperty("currentIndex", index);
    view->forceActiveFocus(Qt::OtherFocusReason);
    QQuickItem *cell = view->property("currentItem").value<QQuickItem *>();
    if (QQuickItem *control = firstFocusable(cell)) {
        control->forceActiveFocus(Qt::OtherFocusReason);
        return true;
    }
    return cell != nullptr;
}

} // namespace

FocusNavigator &FocusNavigator::shared()
{
    static FocusNavigator *navigator = [] {
        auto *n = new FocusNavigator(nullptr);
        QJSEngine::setObjectOwnership(n, QJSEngine::CppOwnership);
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(n);
        return n;
    }();
    return *navigator;
}

namespace {

// The pop-up (dialog, sheet, menu) whose item holds `item`, or null.
QQuickItem *popupOf(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->inherits("QQuickPopupItem"))
            return p;
    }
    return nullptr;
}

} // namespace

void FocusNavigator::focusMoved(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item && popupOf(item)) {
        m_inPopup = true;
        return;
    }
    if (m_inPopup && item)
        popupClosed(item->window());
    if (item && canTakeFocus(item) && item != m_opener)
        followControl(item);
}

void FocusNavigator::popupClosed(QQuickWindow *window)
{
    m_inPopup = false;
    // Once what the pop-up's answer does has happened (a page pushed), the focus goes back to the
    // control that opened it.
    QMetaObject::invokeMethod(
        this,
        [opener = m_opener, window = QPointer<QQuickWindow>(window)] {
            QQuickItem *now = window ? window->activeFocusItem() : nullptr;
            if (!window || !opener || (now && popupOf(now)) || opener == now)
                return;
            if (opener->isVisible() && opener->isEnabled())
                opener->forceActiveFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void FocusNavigator::followControl(QQuickItem *item)
{
    QObject::disconnect(m_openerGone);
    m_opener = item;
    // The focused control went away (its row was deleted): the focus, fallen to the page or to
    // nothing, goes to the control nearest to where it stood.
    m_openerGone = connect(item, &QObject::destroyed, this,
                           [this, window = QPointer<QQuickWindow>(item->window()), rect = sceneRect(item)] {
                               QMetaObject::invokeMethod(
                                   this,
                                   [this, window, rect] {
                                       QQuickItem *now = window ? window->activeFocusItem() : nullptr;
                                       if (!window || (now && (popupOf(now) || canTakeFocus(now))))
                                           return;
                                       focusNearest(window->contentItem(), rect);
                                   },
                                   Qt::QueuedConnection);
                           });
}

void FocusNavigator::focusNearest(QQuickItem *root, const QRectF &rect)
{
    QList<Target> targets;
    collect(root, nullptr, nullptr, targets);
    const Target *best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const Target &t : targets) {
        if (popupOf(t.item))
            continue;
        const double distance = QLineF(t.rect.center(), rect.center()).length();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &t;
        }
    }
    if (!best)
        return;
    if (isItemView(best->item))
        enterView(best->item, rect, Down, nullptr);
    else
        best->item->forceActiveFocus(Qt::OtherFocusReason);
}

FocusNavigator *FocusNavigator::create(QQmlEngine *, QJSEngine *)
{
    return &shared();
}

FocusNavigator::FocusNavigator(QObject *parent)
    : QObject(parent)
{}

int FocusNavigator::directionOfKey(int key) const
{
    switch (key) {
    case Qt::Key_Left:
        return Left;
    case Qt::Key_Right:
        return Right;
    case Qt::Key_Up:
        return Up;
    case Qt::Key_Down:
        return Down;
    default:
        return -1;
    }
}

bool FocusNavigator::isMenuKey(int key, Qt::KeyboardModifiers modifiers)
{
    return key == Qt::Key_Menu || (key == Qt::Key_F10 && (modifiers & Qt::ShiftModifier));
}

bool FocusNavigator::isActivationKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        return true;
    default:
        return false;
    }
}

bool FocusNavigator::activate(QQuickItem *item) const
{
    TvFocus *focus = TvFocus::of(item);
    return focus && focus->activate();
}

bool FocusNavigator::arrow(QQuickItem *focused, QQuickItem *page, Direction direction)
{
    const bool nowhere = !focused || (page && isInside(page, focused)) || !restsOnControl(focused);
    if (nowhere && page) {
        if (TvFocus *focus = TvFocus::of(page); focus && focus->namesStart())
            return focusStart(page);
    }
    return move(focused, direction);
}

bool FocusNavigator::focusStart(QQuickItem *page) const
{
    TvFocus *focus = TvFocus::of(page);
    QQuickItem *start = focus ? focus->start() : nullptr;
    if (!start)
        return false;
    start->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

int FocusNavigator::firstShownIndex(QQuickItem *grid) const
{
    if (!grid)
        return -1;
    return firstShownIndex(grid->property("count").toInt(), grid->width(),
                           grid->property("cellWidth").toDouble(), grid->property("cellHeight").toDouble(),
                           grid->property("contentY").toDouble(), grid->property("originY").toDouble());
}

int FocusNavigator::firstShownIndex(int count, double width, double cellWidth, double cellHeight,
                                    double contentY, double originY)
{
    if (count <= 0)
        return -1;
    const int columns = cellWidth > 0 ? std::max(1, int(std::floor(width / cellWidth))) : 1;
    // The first row whose top is in view, a pixel allowed.
    const int row = cellHeight > 0 ? std::max(0, int(std::ceil((contentY - originY - 1) / cellHeight))) : 0;
    return std::min(row * columns, count - 1);
}

bool FocusNavigator::leavesField(const QQuickItem *field)
{
    return field->property("length").toInt() == 0 && field->property("preeditText").toString().isEmpty();
}

bool FocusNavigator::move(QQuickItem *from, Direction direction)
{
    if (!from || !from->window())
        return false;
    if ((direction == Left || direction == Right) && isTextField(from) && !leavesField(from))
        return false;
    QQuickItem *scope = scopeOf(from);
    if (!scope)
        return false;
    // A control with controls inside it (an episode row and its download button): Right goes to
    // the nearest of them from its leading edge.
    if (direction == Right) {
        QList<Target> inner;
        for (QQuickItem *child : from->childItems())
            collect(child, nullptr, from, inner);
        const QRectF whole = visibleRect(from);
        const QRectF leading(whole.left(), whole.top(), 1, whole.height());
        const Target *best = nullptr;
        double bestScore = std::numeric_limits<double>::infinity();
        for (const Target &t : inner) {
            const double s = score(leading, t.rect, direction);
            if (s < bestScore) {
                bestScore = s;
                best = &t;
            }
        }
        if (best) {
            if (isItemView(best->item))
                return enterView(best->item, leading, direction, from);
            best->item->forceActiveFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // The control holding `from`, if any: Left goes back to it once no control inside it lies
    // that way, and Right stops at its edge (past it lie the controls of other rows, or none near).
    // Not past a list, whose cells are its own targets.
    QQuickItem *holder = nullptr;
    if (direction == Left || direction == Right) {
        for (QQuickItem *p = from->parentItem(); p && p != scope && !isItemView(p); p = p->parentItem()) {
            if (canTakeFocus(p)) {
                holder = p;
                break;
            }
        }
    }
    // Leaving a view: it stands for the focus with its current cell, kept inside what is on screen.
    QQuickItem *fromView = viewOf(from);
    QRectF origin = visibleRect(from);
    if (fromView) {
        const QRectF area = visibleRect(fromView);
        const QRectF clamped = origin & area;
        origin = clamped.isEmpty() ? QRectF(area.center(), QSizeF(1, 1)) : clamped;
    }

    QList<Target> targets;
    collect(scope, fromView, from, targets);
    const Target *best = nullptr;
    double bestScore = std::numeric_limits<double>::infinity();
    for (const Target &t : targets) {
        if (t.item == from || isInside(from, t.item))
            continue;
        const double s = score(origin, t.rect, direction);
        if (s < bestScore) {
            bestScore = s;
            best = &t;
        }
    }
    if (holder && (!best || !isInside(best->item, holder))) {
        if (direction == Right)
            return false;
        holder->forceActiveFocus(Qt::OtherFocusReason);
        return true;
    }
    if (!best)
        return false;
    if (isItemView(best->item))
        return enterView(best->item, origin, direction, from);
    best->item->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

void FocusNavigator::reveal(QQuickItem *item)
{
    if (!item)
        return;
    // A cell that took the focus by Tab or a click is its list's current one from then on, so the
    // list's keys go on from it. (Only the cell itself: making a cell current moves the focus to it.)
    if (QQuickItem *content = item->parentItem();
        content && isItemView(content->parentItem()) &&
        content->parentItem()->property("contentItem").value<QQuickItem *>() == content) {
        QQuickItem *view = content->parentItem();
        int index = -1;
        const QPointF middle = item->position() + QPointF(item->width() / 2, item->height() / 2);
        QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, middle.x()),
                                  Q_ARG(qreal, middle.y()));
        if (index >= 0 && index != view->property("currentIndex").toInt())
            view->setProperty("currentIndex", index);
    }
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!isFlickable(p) || !p->property("interactive").toBool())
            continue;
        auto *content = p->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const QRectF inContent = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        // The margins of a view lie outside its content and can be scrolled to.
        const auto centreOn = [&](const char *position, double itemMiddle, double viewSize,
                                  double contentSize, double origin, double leading, double trailing) {
            const double low = origin - leading;
            const double high = origin + contentSize + trailing - viewSize;
            if (high <= low)
                return;
            const double target = std::clamp(itemMiddle - viewSize / 2, low, high);
            const double now = p->property(position).toDouble();
            // A newer reveal replaces one still running on the same list.
            for (QPropertyAnimation *running :
                 p->findChildren<QPropertyAnimation *>(Qt::FindDirectChildrenOnly)) {
                if (running->propertyName() == position)
                    running->stop();
            }
            auto *animation = new QPropertyAnimation(p, position, p);
            animation->setDuration(m_revealMs);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            animation->setStartValue(now);
            animation->setEndValue(target);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        };
        // Only along the directions the list can move in (0: whichever its content is larger in).
        const int directions = p->property("flickableDirection").toInt();
        const bool vertical =
            directions == 0 ? p->property("contentHeight").toDouble() > p->height() : (directions & 2) != 0;
        const bool horizontal =
            directions == 0 ? p->property("contentWidth").toDouble() > p->width() : (directions & 1) != 0;
        if (vertical) {
            centreOn("contentY", inContent.center().y(), p->height(), p->property("contentHeight").toDouble(),
                     p->property("originY").toDouble(), p->property("topMargin").toDouble(),
                     p->property("bottomMargin").toDouble());
        }
        if (horizontal) {
            centreOn("contentX", inContent.center().x(), p->width(), p->property("contentWidth").toDouble(),
                     p->property("originX").toDouble(), p->property("leftMargin").toDouble(),
                     p->property("rightMargin").toDouble());
        }
    }
}

QRectF FocusNavigator::sceneRect(QQuickItem *item) const
{
    if (!item)
        return {};
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool FocusNavigator::isInside(QQuickItem *item, QQuickItem *ancestor) const
{
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

bool FocusNavigator::restsOnControl(QQuickItem *item) const
{
    return item && item->isVisible() && (canTakeFocus(item) || isItemView(item) || isTextField(item));
}

bool FocusNavigator::entersAt(QQuickItem *entry, QQuickItem *now, QQuickItem *previous,
                              const QRectF &previousRect, QQuickItem *region, Direction direction,
                              QQuickItem *area) const
{
    if (!entry || !now || !region || !isInside(now, region) || isInside(now, entry))
        return false;
    if (!entry->isVisible() || !firstFocusable(entry))
        return false;
    if (area && previous)
        return !isInside(previous, area);
    constexpr double slack = 2;
    const QRectF edge = sceneRect(region);
    switch (direction) {
    case Up:
        return previousRect.top() >= edge.bottom() - slack;
    case Down:
        return previousRect.bottom() <= edge.top() + slack;
    case Left:
        return previousRect.left() >= edge.right() - slack;
    case Right:
        return previousRect.right() <= edge.left() + slack;
    }
    return false;
}

void FocusNavigator::setHighlight(bool on)
{
    if (on == m_highlight)
        return;
    m_highlight = on;
    Q_EMIT highlightChanged();
}

void FocusNavigator::setRevealMs(int ms)
{
    if (ms == m_revealMs)
        return;
    m_revealMs = ms;
    Q_EMIT revealMsChanged();
}

bool FocusNavigator::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        setHighlight(true);
        break;
    case QEvent::TouchBegin:
        setHighlight(false);
        break;
    case QEvent::FocusIn:
        if (auto *item = qobject_cast<QQuickItem *>(watched))
            focusMoved(item);
        break;
    case QEvent::FocusOut:
        // Leaving a pop-up for no control at all: told once the focus has settled.
        if (auto *item = qobject_cast<QQuickItem *>(watched); item && m_inPopup && popupOf(item)) {
            QMetaObject::invokeMethod(
                this,
                [this, window = QPointer<QQuickWindow>(item->window())] {
                    QQuickItem *now = window ? window->activeFocusItem() : nullptr;
                    if (m_inPopup && window && !(now && popupOf(now)))
                        popupClosed(window);
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusNavigator::focusSoon(QQuickItem *item, int ms)
{
    QTimer::singleShot(ms, this, [item = QPointer<QQuickItem>(item)] {
        if (item && item->isVisible() && item->activeFocusOnTab())
            item->forceActiveFocus(Qt::OtherFocusReason);
    });
}
