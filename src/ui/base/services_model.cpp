/*
 * Holds a view model's services through a QPointer, so they read as null once destroyed, and drops
 * the connections made for them when others are taken.
 */
#include "ui/base/services_model.h"

#include "ui/base/ui_services.h"

UiServices *ServicesLink::services() const
{
    return m_services;
}

bool ServicesLink::take(UiServices *services)
{
    // The same services keep their connections, and the caller skips useServices.
    if (services == m_services)
        return false;
    for (const QMetaObject::Connection &c : std::as_const(m_kept))
        QObject::disconnect(c);
    m_kept.clear();
    m_services = services;
    return true;
}

ServicesModel::ServicesModel(QObject *parent)
    : QObject(parent)
{}

ServicesModel::ServicesModel(UiServices *services, QObject *parent)
    : QObject(parent)
    , ServicesMixin(services)
{}

ServicesListModel::ServicesListModel(QObject *parent)
    : KeyedListModel(parent)
{}
