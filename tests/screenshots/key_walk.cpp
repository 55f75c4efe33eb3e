#include "key_walk.h"

#include "scene.h"

#include "ui/widgets/focus_navigator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <utility>

namespace screenshots {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Presses before the Tab chain counts as endless.
constexpr int kMaxTabs = 400;
// How long a key's effects take to land: queued focus corrections, a list's scroll, a loader.
constexpr int kKeySettleMs = 12;
// Pixels that differ by less than this (summed over the three channels) count as equal.
constexpr int kColourTolerance = 48;

bool isView(const QQuickItem *item)
{
    return item && item->inherits("QQuickItemView");
}

bool isTextField(const QQuickItem *item)
{
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

bool isMenuEntry(const QQuickItem *item)
{
    return item && item->inherits("QQuickMenuItem");
}

bool isInside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

// What the focus may rest on for the user to see it: a control that takes the focus, a text
// field, a list (its current cell shows), or an entry of a menu.
bool isControl(const QQuickItem *item)
{
    if (!item)
        return false;
    const bool takesFocus = item->activeFocusOnTab() && item->isEnabled();
    return takesFocus || isView(item) || isTextField(item) || isMenuEntry(item);
}

QString shortClass(const QObject *object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    for (const QString &cut : {u"_QMLTYPE_"_s, u"_QML_"_s}) {
        if (const qsizetype at = name.indexOf(cut); at > 0)
            name.truncate(at);
    }
    if (name.startsWith(u"QQuick"_s))
        name.remove(0, 6);
    return name;
}

// The words a control shows or names itself by, for the report.
QString wordsOf(const QQuickItem *item)
{
    for (const char *property :
         {"text", "label", "title", "placeholderText", "placeholder", "icon", "name"}) {
        const QVariant value = item->property(property);
        if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed().left(40);
    }
    // A control whose words lie in a text inside it.
    QString found;
    visitItems(const_cast<QQuickItem *>(item), [&](QQuickItem *child) {
        if (found.isEmpty() && child != item && child->inherits("QQuickText") && child->isVisible())
            found = child->property("text").toString().trimmed().left(40);
    });
    return found;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// "“Ajustes” (Tappable) in settingsPage at 120,300 40×40"
QString describe(const QQuickItem *item)
{
    if (!item)
        return u"nothing"_s;
    QString out;
    const QString words = wordsOf(item);
    if (!words.isEmpty())
        out += u"“"_s + words + u"” "_s;
    out += u'(' + shortClass(item) + (item->objectName().isEmpty() ? QString() : u' ' + item->objectName()) +
           u')';
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->objectName().isEmpty()) {
            out += u" in "_s + p->objectName();
            break;
        }
    }
    const QRectF r = sceneRect(item);
    out += u" at %1,%2 %3×%4"_s.arg(qRound(r.x()))
               .arg(qRound(r.y()))
               .arg(qRound(r.width()))
               .arg(qRound(r.height()));
    return out;
}

// The list or grid whose cell holds the item, and that cell (the delegate's root).
struct Cell
{
    QQuickItem *view = nullptr;
    QQuickItem *cell = nullptr;
};

Cell cellOf(QQuickItem *item)
{
    for (QQuickItem *p = item; p && p->parentItem(); p = p->parentItem()) {
        QQuickItem *content = p->parentItem();
        QQuickItem *view = content->parentItem();
        if (isView(view) && view->property("contentItem").value<QQuickItem *>() == content)
            return {view, p};
    }
    return {};
}

// The path from a cell to a control inside it, the same in every cell.
QString pathInCell(QQuickItem *cell, QQuickItem *item)
{
    QStringList steps;
    for (QQuickItem *p = item; p && p != cell; p = p->parentItem()) {
        if (!p->objectName().isEmpty()) {
            steps.prepend(p->objectName());
            continue;
        }
        const QList<QQuickItem *> siblings =
            p->parentItem() ? p->parentItem()->childItems() : QList<QQuickItem *>();
        steps.prepend(shortClass(p) + u'#' + QString::number(siblings.indexOf(p)));
    }
    return steps.join(u'/');
}

// The effective opacity of an item: what is left of it once every item round it is drawn.
double shownOpacity(const QQuickItem *item)
{
    double opacity = 1;
    for (const QQuickItem *p = item; p; p = p->parentItem())
        opacity *= p->opacity();
    return opacity;
}

// The part of the item's rectangle that the clipping items round it and the window leave in view.
QRectF visiblePart(const QQuickItem *item, const QQuickWindow &window)
{
    QRectF rect = sceneRect(item);
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (p->clip())
            rect &= sceneRect(p);
    }
    return rect & QRectF(0, 0, window.width(), window.height());
}

// A control Tab stops on, with its key as it was then (the carousel's buttons change names).
struct Stop
{
    QString key;
    QPointer<QQuickItem> item;
};

class Walker
{
public:
    explicit Walker(Scene &scene)
        : m_scene(scene)
        , m_window(scene.window())
    {}

    QStringList run()
    {
        m_popup = openPopup();
        m_scope = m_popup ? m_popup.data() : currentPage();
        if (!m_scope)
            return {u"no page is shown"_s};
        m_nowhere = std::make_unique<QQuickItem>();
        m_nowhere->setParentItem(m_popup ? m_popup->property("contentItem").value<QQuickItem *>()
                                               ? m_popup->property("contentItem").value<QQuickItem *>()
                                               : m_popup.data()
                                         : m_scope.data());
        m_shellFocus = findShellFocus();
        // The carousel turns by itself while the focus is elsewhere, as the walk's focus often is;
        // held still, its buttons stay where the walk found them.
        holdCarousels();
        const auto release = qScopeGuard([this] {
            for (const QPointer<QObject> &timer : std::exchange(m_heldTimers, {})) {
                if (timer)
                    timer->setProperty("running", true);
            }
        });

        QQuickItem *first = firstControl();
        if (!first)
            return m_faults;
        const QList<Stop> tabbed = tabChain(first);
        const QHash<QString, QPointer<QQuickItem>> reached = arrowsFrom(first);
        if (qEnvironmentVariableIsSet("PALIMOR_KEY_WALK_TRACE")) {
            std::printf("  first: %s\n", qPrintable(describe(first)));
            for (const Stop &stop : tabbed)
                std::printf("  tab: %s = %s\n", qPrintable(stop.key), qPrintable(describe(stop.item)));
            for (auto it = reached.begin(); it != reached.end(); ++it)
                std::printf("  arrows: %s = %s\n", qPrintable(it.key()), qPrintable(describe(it.value())));
        }
        for (const auto &[key, item] : tabbed) {
            if (!item)
                continue;
            if (!reached.contains(key)) {
                if (canBeSeenFocused(item))
                    fault(u"Tab reaches "_s + describe(item) + u"; no arrow key does"_s);
                continue;
            }
        }
        for (const Stop &stop : tabbed) {
            if (stop.item)
                checkLook(stop.item);
        }
        // Back to nowhere and the lists at their starts, so the next page starts as a user finds it.
        focusNowhere();
        visitItems(m_window.contentItem(), [](QQuickItem *item) {
            if (isView(item)) {
                QMetaObject::invokeMethod(item, "positionViewAtBeginning");
                if (item->property("count").toInt() > 0)
                    item->setProperty("currentIndex", 0);
            }
        });
        settle();
        m_nowhere.reset();
        return m_faults;
    }

private:
    void fault(const QString &text)
    {
        if (!m_faults.contains(text))
            m_faults.append(text);
    }

    static void settle(int ms = kKeySettleMs)
    {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while (t.elapsed() < ms);
    }

    QQuickItem *focused() const { return m_window.activeFocusItem(); }

    // The carousels on the window. A page made by a loader or a stack is not a child object of
    // the window's content, only a child item: they are looked for in the tree of items.
    QList<QQuickItem *> carousels() const
    {
        QList<QQuickItem *> found;
        visitItems(m_window.contentItem(), [&](QQuickItem *item) {
            if (item->objectName() == u"hero"_s && item->property("turning").isValid())
                found.append(item);
        });
        return found;
    }

    // Stops the carousels' own turning, those the page made since the walk began too.
    void holdCarousels()
    {
        for (QQuickItem *carousel : carousels()) {
            for (QObject *timer : carousel->findChildren<QObject *>(u"heroTimer"_s)) {
                if (timer->property("running").toBool()) {
                    timer->setProperty("running", false);
                    m_heldTimers.append(timer);
                }
            }
        }
    }

    void press(Qt::Key key)
    {
        holdCarousels();
        QTest::keyClick(&m_window, key);
        settle();
        // A key that turns the carousel moves the focus once the turn ends.
        QElapsedTimer waited;
        waited.start();
        while (turning() && waited.elapsed() < 5000)
            settle(20);
    }

    bool turning() const
    {
        for (QQuickItem *carousel : carousels()) {
            if (!carousel->property("pendingFocus").toString().isEmpty() ||
                carousel->property("turning").toBool())
                return true;
        }
        return false;
    }

    // The page on top of the window's stack.
    QQuickItem *currentPage() const
    {
        QObject *stack = m_window.property("stack").value<QObject *>();
        return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
    }

    // The dialog, sheet or menu that holds the keys: the topmost open pop-up that is modal or
    // takes the focus (a notice does neither). Its item in the window's overlay.
    QPointer<QQuickItem> openPopup() const
    {
        QQuickItem *best = nullptr;
        int bestOrder = -1;
        visitItems(m_window.contentItem(), [&](QQuickItem *item) {
            for (QObject *child : item->children()) {
                if (!child->inherits("QQuickPopup") || !child->property("opened").toBool())
                    continue;
                if (!child->property("modal").toBool() && !child->property("focus").toBool())
                    continue;
                QQuickItem *content = child->property("contentItem").value<QQuickItem *>();
                QQuickItem *popupItem = content;
                while (popupItem && !popupItem->inherits("QQuickPopupItem"))
                    popupItem = popupItem->parentItem();
                if (!popupItem || !popupItem->parentItem())
                    continue;
                const int order = int(popupItem->z() * 1000) +
                                  int(popupItem->parentItem()->childItems().indexOf(popupItem));
                if (order > bestOrder) {
                    bestOrder = order;
                    best = popupItem;
                }
            }
        });
        return best;
    }

    QObject *findShellFocus() const
    {
        QObject *shell = m_scene.shell();
        if (!shell)
            return nullptr;
        for (QObject *child : shell->findChildren<QObject *>()) {
            if (child->inherits("ShellFocus"))
                return child;
        }
        return nullptr;
    }

    // The focus put somewhere by the walk, not by a key: the shell's correction must not take
    // it for a move of the user's, and must start from it at the next key.
    void place(QQuickItem *item)
    {
        m_window.blockSignals(true);
        item->forceActiveFocus(Qt::OtherFocusReason);
        m_window.blockSignals(false);
        if (m_shellFocus) {
            QMetaObject::invokeMethod(m_shellFocus, "focusChanged", Q_ARG(QQuickItem *, nullptr));
            QMetaObject::invokeMethod(m_shellFocus, "focusChanged", Q_ARG(QQuickItem *, focused()));
        }
        settle();
    }

    void focusNowhere()
    {
        if (m_nowhere)
            place(m_nowhere.get());
    }

    // Puts the focus on a control as the keys would leave it: a cell of a list is its current one.
    void focusOn(QQuickItem *item)
    {
        const Cell cell = cellOf(item);
        if (cell.view) {
            int index = -1;
            const QPointF middle =
                cell.cell->position() + QPointF(cell.cell->width() / 2, cell.cell->height() / 2);
            QMetaObject::invokeMethod(cell.view, "indexAt", Q_RETURN_ARG(int, index),
                                      Q_ARG(qreal, middle.x()), Q_ARG(qreal, middle.y()));
            if (index >= 0)
                cell.view->setProperty("currentIndex", index);
        }
        place(item);
    }

    // What the focus rests on, as the user sees it: a list stands for its current cell.
    QQuickItem *shownFocus() const
    {
        QQuickItem *item = focused();
        if (isView(item)) {
            if (QQuickItem *current = item->property("currentItem").value<QQuickItem *>())
                return current;
        }
        return item;
    }

    // One key for the same control in every cell of a list; the item itself elsewhere.
    QString keyOf(QQuickItem *item) const
    {
        // A list that holds the focus itself stands for its current cell.
        if (isView(item))
            return describeView(item) + u" › "_s;
        // The carousel's buttons are those of the slide shown, whichever slide that is: the keys
        // turn it while the walk goes on.
        if (const QString name = item->objectName(); name == u"heroPlay"_s || name == u"heroInfo"_s)
            return name;
        // Also while a slide is on its way out, when it no longer bears the names of the shown one.
        if (shortClass(item) == u"HeroButton"_s)
            return item->property("icon").toString() == u"play_arrow"_s ? u"heroPlay"_s : u"heroInfo"_s;
        const Cell cell = cellOf(item);
        if (cell.view)
            return describeView(cell.view) + u" › "_s + pathInCell(cell.cell, item);
        return u"0x"_s + QString::number(quintptr(item), 16);
    }

    static QString describeView(QQuickItem *view)
    {
        QString name = view->objectName();
        for (QQuickItem *p = view->parentItem(); name.isEmpty() && p; p = p->parentItem())
            name = p->objectName();
        return shortClass(view) + u' ' + name + u"@0x"_s + QString::number(quintptr(view), 16);
    }

    bool inScope(const QQuickItem *item) const { return item && isInside(item, m_scope); }

    // Why the focus on the item cannot be seen; empty when it can.
    QString unseen(const QQuickItem *item) const
    {
        if (!item->isVisible())
            return u"hidden"_s;
        if (shownOpacity(item) < 0.05)
            return u"transparent"_s;
        const QRectF part = visiblePart(item, m_window);
        if (part.width() < 4 || part.height() < 4)
            return u"outside the window or the list round it"_s;
        if (m_popup && !isInside(item, m_popup))
            return u"under the open dialog or menu"_s;
        return {};
    }

    bool canBeSeenFocused(QQuickItem *item)
    {
        focusOn(item);
        return unseen(shownFocus()).isEmpty();
    }

    // Where the focus lands from nowhere on the page: the focus a dialog gives itself, else the
    // first arrow key's.
    QQuickItem *firstControl()
    {
        QQuickItem *now = shownFocus();
        if (m_popup && inScope(now) && isControl(now) && unseen(now).isEmpty() && now != m_nowhere.get())
            return now;
        if (m_popup)
            fault(u"the dialog or menu holds no focus; it rests on "_s + describe(now));
        focusNowhere();
        press(Qt::Key_Down);
        now = shownFocus();
        if (!now || now == m_nowhere.get() || !isControl(now)) {
            fault(u"Down from nowhere on the page lands on no control ("_s + describe(now) + u')');
            // Tab, then, so the rest is still walked.
            focusNowhere();
            press(Qt::Key_Tab);
            now = shownFocus();
            if (!now || now == m_nowhere.get() || !isControl(now))
                return nullptr;
        }
        if (const QString why = unseen(now); !why.isEmpty())
            fault(u"Down from nowhere lands on "_s + describe(now) + u", which is "_s + why);
        return now;
    }

    // The controls that Tab passes, from the first one round to it again, once per key.
    QList<Stop> tabChain(QQuickItem *first)
    {
        QList<Stop> chain{{keyOf(first), first}};
        QSet<QString> keys{keyOf(first)};
        QSet<QQuickItem *> passed{first};
        focusOn(first);
        for (int i = 0; i < kMaxTabs; ++i) {
            press(Qt::Key_Tab);
            QQuickItem *now = focused();
            if (!now || now == first || passed.contains(now))
                break;
            passed.insert(now);
            if (!inScope(now)) {
                if (m_popup) {
                    fault(u"Tab leaves the dialog for "_s + describe(now));
                    break;
                }
                continue;
            }
            if (!isControl(now))
                continue;
            if (const QString why = unseen(now); !why.isEmpty())
                fault(u"Tab stops on "_s + describe(now) + u", which is "_s + why);
            const QString key = keyOf(now);
            if (!keys.contains(key)) {
                keys.insert(key);
                chain.append({key, now});
            }
        }
        return chain;
    }

    // The control at `path` in the first and the last cell of the list that are wholly in view:
    // the arrows leave a list from the cell they are on, and its ends have other neighbours.
    QList<QQuickItem *> endCells(const Cell &cell, const QString &path) const
    {
        QQuickItem *content = cell.view->property("contentItem").value<QQuickItem *>();
        QQuickItem *first = nullptr;
        QQuickItem *last = nullptr;
        const auto before = [](QQuickItem *a, QQuickItem *b) {
            return a->y() < b->y() || (a->y() == b->y() && a->x() < b->x());
        };
        for (QQuickItem *c : content ? content->childItems() : QList<QQuickItem *>()) {
            if (!c->isVisible() || c->width() <= 0 || visiblePart(c, m_window).size() != sceneRect(c).size())
                continue;
            if (!first || before(c, first))
                first = c;
            if (!last || before(last, c))
                last = c;
        }
        QList<QQuickItem *> out;
        for (QQuickItem *c : {first, last}) {
            QQuickItem *found = nullptr;
            visitItems(c, [&](QQuickItem *i) {
                if (!found && pathInCell(c, i) == path)
                    found = i;
            });
            if (found && found != cell.cell && !out.contains(found))
                out.append(found);
        }
        return out;
    }

    // Every control the arrows reach from the first one, by key, each with one item for it.
    QHash<QString, QPointer<QQuickItem>> arrowsFrom(QQuickItem *first)
    {
        QHash<QString, QPointer<QQuickItem>> reached;
        std::deque<QPointer<QQuickItem>> queue;
        const auto reach = [&](QQuickItem *item) {
            const QString key = keyOf(item);
            if (reached.contains(key))
                return;
            reached.insert(key, item);
            queue.push_back(item);
            if (const Cell cell = cellOf(item); cell.view) {
                for (QQuickItem *other : endCells(cell, pathInCell(cell.cell, item)))
                    queue.push_back(other);
            }
        };
        reach(first);
        static const struct
        {
            Qt::Key key;
            const char16_t *name;
        } arrows[] = {
            {Qt::Key_Up, u"Up"}, {Qt::Key_Down, u"Down"}, {Qt::Key_Left, u"Left"}, {Qt::Key_Right, u"Right"}};
        while (!queue.empty()) {
            const QPointer<QQuickItem> start = queue.front();
            queue.pop_front();
            for (const auto &arrow : arrows) {
                QQuickItem *from = start;
                if (!from)
                    break;
                focusOn(from);
                if (focused() != from) {
                    if (qEnvironmentVariableIsSet("PALIMOR_KEY_WALK_TRACE"))
                        std::printf("  cannot focus %s: %s has it\n", qPrintable(describe(from)),
                                    qPrintable(describe(focused())));
                    break;
                }
                press(arrow.key);
                QQuickItem *now = shownFocus();
                if (qEnvironmentVariableIsSet("PALIMOR_KEY_WALK_TRACE"))
                    std::printf("  step: %s from %s -> %s\n", qPrintable(QString::fromUtf16(arrow.name)),
                                qPrintable(describe(from)), qPrintable(describe(now)));
                if (!now || now == from)
                    continue;
                const QString step =
                    QString::fromUtf16(arrow.name) + u" from "_s + describe(from) + u" lands on "_s;
                // A stop that Tab passes by (a row of a list that only shows) must still show the
                // focus when the arrows land on it.
                if (!isControl(now) && !isControl(focused())) {
                    QPointer<QQuickItem> landedOn = focused();
                    if (!looksFocused(landedOn))
                        fault(step + describe(now) + u", which shows no focus"_s);
                    continue;
                }
                if (const QString why = unseen(now); !why.isEmpty()) {
                    fault(step + describe(now) + u", which is "_s + why);
                    continue;
                }
                if (inScope(now))
                    reach(focused());
            }
        }
        return reached;
    }

    QImage grabbed()
    {
        settle();
        return m_window.grabWindow();
    }

    // The control's rectangle, focused and not, must differ by more than a blinking cursor: at
    // least half its outline's length in pixels.
    void checkLook(QQuickItem *item)
    {
        focusOn(item);
        if (focused() != item || !unseen(shownFocus()).isEmpty())
            return;
        if (const int differing = pixelsChangedByFocus(item);
            differing >= 0 && differing < outlineOf(item) / 2)
            fault(describe(item) + u" looks the same focused and unfocused ("_s + QString::number(differing) +
                  u" pixels differ)"_s);
    }

    // The same for a stop the focus is on now; the focus is left on it.
    bool looksFocused(const QPointer<QQuickItem> &item)
    {
        if (!item)
            return false;
        const int differing = pixelsChangedByFocus(item);
        focusOn(item);
        return differing < 0 || differing >= outlineOf(item) / 2;
    }

    // The length of the control's outline, where its rings lie.
    double outlineOf(QQuickItem *item) const
    {
        const QRectF area = sceneRect(item);
        return 2 * (area.width() + area.height()) * m_window.devicePixelRatio();
    }

    // The pixels of the item's rectangle (and its cell's) that differ between the item focused, as
    // it is now, and the focus nowhere; -1 when the window could not be grabbed.
    int pixelsChangedByFocus(QQuickItem *item)
    {
        const Cell cell = cellOf(item);
        QRectF area = sceneRect(item);
        if (cell.view)
            area |= sceneRect(cell.cell);
        const QImage on = grabbed();
        // A menu paints its current entry whatever holds the focus: unfocused, it has none.
        QObject *menu = isMenuEntry(item) ? menuOf(item) : nullptr;
        const int current = menu ? menu->property("currentIndex").toInt() : -1;
        if (menu)
            menu->setProperty("currentIndex", -1);
        focusNowhere();
        const QImage off = grabbed();
        if (menu)
            menu->setProperty("currentIndex", current);
        if (on.isNull() || off.isNull() || on.size() != off.size())
            return -1;
        const double ratio = on.width() / double(m_window.width());
        const QRect pixels =
            QRectF(area.adjusted(-6, -6, 6, 6).topLeft() * ratio, area.adjusted(-6, -6, 6, 6).size() * ratio)
                .toAlignedRect() &
            on.rect();
        int differing = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb a = on.pixel(x, y);
                const QRgb b = off.pixel(x, y);
                const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
                if (d > kColourTolerance)
                    ++differing;
            }
        }
        return differing;
    }

    // The menu holding an entry: the pop-up whose item holds it.
    QObject *menuOf(QQuickItem *entry) const
    {
        QObject *found = nullptr;
        visitItems(m_window.contentItem(), [&](QQuickItem *item) {
            for (QObject *child : item->children()) {
                if (!found && child->inherits("QQuickMenu")) {
                    auto *content = child->property("contentItem").value<QQuickItem *>();
                    if (content && isInside(entry, content))
                        found = child;
                }
            }
        });
        return found;
    }

    Scene &m_scene;
    QQuickWindow &m_window;
    QPointer<QQuickItem> m_popup;
    QPointer<QQuickItem> m_scope;
    std::unique_ptr<QQuickItem> m_nowhere;
    QList<QPointer<QObject>> m_heldTimers;
    QObject *m_shellFocus = nullptr;
    QStringList m_faults;
};

// QML's warnings while the walk runs: each one is a fault of the page it came on.
QStringList &qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

QtMessageHandler previousHandler = nullptr;

void collectQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(u".qml:"_s))
        qmlWarnings().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

QStringList walkKeys(Scene &scene)
{
    Walker walker(scene);
    return walker.run();
}

int walkPages(Scene &scene, const QList<Page> &pages)
{
    previousHandler = qInstallMessageHandler(collectQmlWarnings);
    // The lists jump to a focused control at once: the walk presses the next key without waiting
    // for a scroll to end.
    FocusNavigator::shared().setRevealMs(0);
    const Look look = looks(true).constFirst();
    int faults = 0;
    QElapsedTimer total;
    total.start();
    for (const Page &page : pages) {
        QElapsedTimer took;
        took.start();
        qmlWarnings().clear();
        scene.show(page);
        Look pageLook = look;
        if (page.height > 0)
            pageLook.height = page.height;
        scene.apply(pageLook);
        if (page.reopenPerLook)
            scene.show(page);
        QStringList found;
        if (const QString unsettled = scene.settle(page, pageLook, 30s); !unsettled.isEmpty())
            found.append(u"did not settle: "_s + unsettled);
        else
            found = walkKeys(scene);
        for (const QString &warning : std::as_const(qmlWarnings()))
            found.append(u"QML warning: "_s + warning);
        if (page.finish)
            page.finish(scene);
        faults += int(found.size());
        std::printf("%s: %s  (%lld ms)\n", qPrintable(page.name),
                    found.isEmpty() ? "every control reached and seen" : "FAULTS", took.elapsed());
        for (const QString &line : std::as_const(found))
            std::printf("    %s\n", qPrintable(line));
        std::fflush(stdout);
    }
    std::printf("%d faults over %lld pages, %.1f s\n", faults, qsizetype(pages.size()),
                total.elapsed() / 1000.0);
    qInstallMessageHandler(previousHandler);
    return faults;
}

} // namespace screenshots
