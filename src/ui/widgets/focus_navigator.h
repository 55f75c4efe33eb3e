#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// Arrow-key focus for the whole window: the nearest focusable control in the arrow's direction
// inside the current focus scope (the open pop-up, or else the window). A list or grid counts as
// one target: entering it focuses the cell nearest to where the focus came from, and inside it the
// view moves with its own keys until it gives an arrow up at its edge; a list without keys of its
// own has its cells taken as controls, and a list whose cells hold no controls (a row of pictures)
// is passed over. A control with controls inside it (a row and its buttons) is entered with Right
// and left back with Left. A text field that holds text keeps Left and Right for its cursor, at its
// ends too, so the keys that follow (Backspace) still edit it; an empty one lets them move on.
//
// It also knows whether focus is to be shown (after key or mouse input, not after a touch),
// scrolls a newly focused control to the middle of every list around it, holds the rule of the
// activation keys (handled for every control by TvFocus) and gives an arrow key that no control
// took to where the page's focus starts.
class FocusNavigator : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE(<QQuickItem>)
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool highlight READ highlight NOTIFY highlightChanged)
    Q_PROPERTY(int revealMs READ revealMs WRITE setRevealMs NOTIFY revealMsChanged)

public:
    enum Direction { Left, Right, Up, Down };
    Q_ENUM(Direction)

    static FocusNavigator &shared();
    static FocusNavigator *create(QQmlEngine *, QJSEngine *);

    // Not default-constructible, so QML takes the shared instance from create().
    explicit FocusNavigator(QObject *parent);

    // Moves the focus from `from` one step in `direction`; false when nothing lies that way.
    Q_INVOKABLE bool move(QQuickItem *from, Direction direction);
    // Maps a Qt key to a direction, or -1 for other keys.
    Q_INVOKABLE int directionOfKey(int key) const;
    // The keys that activate the focused control: Return, the keypad's Enter, Space and a
    // remote's Select.
    static bool isActivationKey(int key);
    // The keys that open the focused control's menu: the Menu key and Shift+F10.
    static bool isMenuKey(int key, Qt::KeyboardModifiers modifiers);
    // Runs the activation of `item` (its TvFocus.onActivated) as an activation key would, whether
    // its keys are on or not; false when it has none.
    Q_INVOKABLE bool activate(QQuickItem *item) const;
    // An arrow key that no control took, on the page shown: when the focus rests nowhere on the
    // page (nothing, the page or a scope round it, or a control that went away) and the page names
    // where its focus starts (TvFocus.start), it goes there; else one step in the arrow's
    // direction. False when the focus did not move.
    Q_INVOKABLE bool arrow(QQuickItem *focused, QQuickItem *page, Direction direction);
    // Gives the focus to where the page's focus starts; false when it names none.
    Q_INVOKABLE bool focusStart(QQuickItem *page) const;
    // The first cell of the top row of a grid view that is wholly in view (a row cut at the top is
    // passed over); -1 without cells.
    Q_INVOKABLE int firstShownIndex(QQuickItem *grid) const;
    static int firstShownIndex(int count, double width, double cellWidth, double cellHeight, double contentY,
                               double originY);
    // Scrolls every list around `item` so that it stands at the middle of the visible area. A cell
    // of a list that took the focus becomes the list's current one.
    Q_INVOKABLE void reveal(QQuickItem *item);
    // Gives `item` the focus after `ms`, if it is still there, shown and able to take it.
    Q_INVOKABLE void focusSoon(QQuickItem *item, int ms);
    // The item's rectangle in scene coordinates.
    Q_INVOKABLE QRectF sceneRect(QQuickItem *item) const;
    // `item` is `ancestor` or lies inside it.
    Q_INVOKABLE bool isInside(QQuickItem *item, QQuickItem *ancestor) const;
    // Whether the focus rests on a control there: one that takes the focus, a text field or a list.
    // A scope that the focus fell back to (the page round a control that went away) is none.
    Q_INVOKABLE bool restsOnControl(QQuickItem *item) const;

    // The entry point of a region (the tab of the section shown in the tab row, the first card of
    // a grid): whether the focus, just gone from `previous` to `now`, is to go on to `entry`. So it
    // is when the focus has come into `region` moving in `direction`: `now` lies inside the region,
    // and the previous focus lay beyond the edge that the move crossed. That is judged by the
    // previous item lying outside `area`, when an area is given and the item still exists (a card
    // that took the focus while scrolling into view may still lie under the bar); else by its last
    // rectangle in the scene, `previousRect`, lying past that edge (2 px of overlap allowed). The
    // entry must be shown and hold a control that can take the focus, and not hold `now` already.
    Q_INVOKABLE bool entersAt(QQuickItem *entry, QQuickItem *now, QQuickItem *previous,
                              const QRectF &previousRect, QQuickItem *region, Direction direction,
                              QQuickItem *area = nullptr) const;

    bool highlight() const { return m_highlight; }
    void setHighlight(bool on);
    int revealMs() const { return m_revealMs; }
    void setRevealMs(int ms);

Q_SIGNALS:
    void highlightChanged();
    void revealMsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Follows the focus: when it comes back from a pop-up, it goes to the control that opened the
    // pop-up; when the focused control is gone (a deleted row), to the control nearest to where it
    // stood.
    void focusMoved(QObject *object);
    void popupClosed(QQuickWindow *window);
    void followControl(QQuickItem *item);
    void focusNearest(QQuickItem *root, const QRectF &rect);

    // An empty text field has no cursor to move: Left and Right move the focus out of it.
    static bool leavesField(const QQuickItem *field);

    bool m_highlight = true;
    bool m_inPopup = false;
    // The control outside every pop-up that had the focus last.
    QPointer<QQuickItem> m_opener;
    QMetaObject::Connection m_openerGone;
    int m_revealMs = 220;
};
