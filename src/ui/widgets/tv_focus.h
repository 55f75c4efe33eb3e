#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// What an item tells the keyboard and remote focus, attached in QML:
// - a control runs `TvFocus.onActivated` on the activation keys (FocusNavigator::isActivationKey)
//   while it, or a control inside it that leaves them, has the focus; `TvFocus.activationKeys:
//   false` lets them pass on to the items around it. This is the one place those keys are handled.
// - a control with a menu runs `TvFocus.onMenuRequested` on the Menu key and Shift+F10
//   (FocusNavigator::isMenuKey) while it, or a control inside it, has the focus.
// - a page names where its focus starts with `TvFocus.start`: an arrow key while nothing on the page
//   has the focus goes there (FocusNavigator::arrow), as FocusNavigator::focusStart does.
class TvFocus : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE(<QQuickItem>)
    QML_ELEMENT
    QML_UNCREATABLE("attached to items only")
    QML_ATTACHED(TvFocus)

    Q_PROPERTY(bool activationKeys READ activationKeys WRITE setActivationKeys NOTIFY activationKeysChanged)
    Q_PROPERTY(QQuickItem *start READ start WRITE setStart NOTIFY startChanged)

public:
    explicit TvFocus(QObject *parent);

    static TvFocus *qmlAttachedProperties(QObject *object);
    // The item's attached object, or null when QML gave it none.
    static TvFocus *of(QObject *item);

    bool activationKeys() const { return m_activationKeys; }
    void setActivationKeys(bool on);
    QQuickItem *start() const;
    void setStart(QQuickItem *item);
    // Whether the page names a start, even one that is none at the moment (a tab not made yet).
    bool namesStart() const { return m_namesStart; }

    // Runs the item's activation; false when it has none.
    bool activate();

Q_SIGNALS:
    void activated();
    void menuRequested();
    void activationKeysChanged();
    void startChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hasActivation() const;
    bool hasMenu() const;

    bool m_activationKeys = true;
    bool m_namesStart = false;
    QPointer<QQuickItem> m_start;
};
