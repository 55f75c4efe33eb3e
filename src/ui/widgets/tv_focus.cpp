#include "ui/widgets/tv_focus.h"

#include "ui/widgets/focus_navigator.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickItem>
#include <QtQml/qqml.h>

TvFocus::TvFocus(QObject *parent)
    : QObject(parent)
{
    // Before the item's own key handlers, as one of them would be; the keys of the items inside it
    // come first all the same, since a key goes to the focused item before the items around it.
    if (parent)
        parent->installEventFilter(this);
}

TvFocus *TvFocus::qmlAttachedProperties(QObject *object)
{
    return new TvFocus(object);
}

TvFocus *TvFocus::of(QObject *item)
{
    return item ? qobject_cast<TvFocus *>(qmlAttachedPropertiesObject<TvFocus>(item, false)) : nullptr;
}

void TvFocus::setActivationKeys(bool on)
{
    if (on == m_activationKeys)
        return;
    m_activationKeys = on;
    Q_EMIT activationKeysChanged();
}

QQuickItem *TvFocus::start() const
{
    return m_start;
}

void TvFocus::setStart(QQuickItem *item)
{
    m_namesStart = true;
    if (item == m_start)
        return;
    m_start = item;
    Q_EMIT startChanged();
}

bool TvFocus::hasActivation() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TvFocus::activated);
    // A handler written in QML counts as a connection.
    return isSignalConnected(signal);
}

bool TvFocus::hasMenu() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TvFocus::menuRequested);
    return isSignalConnected(signal);
}

bool TvFocus::activate()
{
    if (!hasActivation())
        return false;
    Q_EMIT activated();
    return true;
}

bool TvFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != parent())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (m_activationKeys && FocusNavigator::isActivationKey(key->key()) && activate()) {
        event->accept();
        return true;
    }
    if (FocusNavigator::isMenuKey(key->key(), key->modifiers()) && hasMenu()) {
        Q_EMIT menuRequested();
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
