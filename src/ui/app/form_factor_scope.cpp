#include "ui/app/form_factor_scope.h"

#include <QCoreApplication>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace {

// Every attached object alive: few (the scopes and the items that read one), all on the GUI thread.
QList<FormFactorScope *> &attached()
{
    static QList<FormFactorScope *> all;
    return all;
}

bool refreshPending = false;

} // namespace

FormFactorScope::FormFactorScope(QObject *attachee)
    : QObject(attachee)
    , m_attachee(attachee)
{
    attached().append(this);
    m_value = of(attachee);
    if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
        // A move under another scope is followed once the move is over: the item may be going.
        const auto later = [] {
            if (refreshPending)
                return;
            refreshPending = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    refreshPending = false;
                    for (FormFactorScope *scope : attached())
                        scope->follow();
                },
                Qt::QueuedConnection);
        };
        connect(item, &QQuickItem::parentChanged, this, later);
        connect(item, &QQuickItem::windowChanged, this, later);
    }
}

FormFactorScope::~FormFactorScope()
{
    attached().removeOne(this);
}

FormFactorScope *FormFactorScope::qmlAttachedProperties(QObject *object)
{
    return new FormFactorScope(object);
}

void FormFactorScope::setFormFactor(FormFactorEnum::Value value)
{
    const auto own = FormFactor(value);
    if (m_own == own)
        return;
    m_own = own;
    for (FormFactorScope *scope : attached())
        scope->follow();
}

void FormFactorScope::resetFormFactor()
{
    if (!m_own)
        return;
    m_own.reset();
    for (FormFactorScope *scope : attached())
        scope->follow();
}

void FormFactorScope::follow()
{
    const FormFactor now = of(m_attachee);
    if (now == m_value)
        return;
    m_value = now;
    Q_EMIT formFactorChanged();
}

FormFactor FormFactorScope::of(QObject *object)
{
    for (QObject *o = object; o; o = above(o)) {
        if (const std::optional<FormFactor> own = ownOf(o))
            return *own;
    }
    return FormFactor::desktop;
}

std::optional<FormFactor> FormFactorScope::ownOf(QObject *object)
{
    auto *scope = qobject_cast<FormFactorScope *>(qmlAttachedPropertiesObject<FormFactorScope>(object, false));
    return scope ? scope->m_own : std::nullopt;
}

QObject *FormFactorScope::above(QObject *object)
{
    // An item's scope comes from the items it sits in, then from its window (popups sit in the
    // window's overlay, so they see the window's scope too).
    if (auto *item = qobject_cast<QQuickItem *>(object))
        return item->parentItem() ? static_cast<QObject *>(item->parentItem()) : item->window();
    return object->parent();
}
