#pragma once

#include "ui/base/keyed_list_model.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <type_traits>
#include <utility>

class UiServices;

// The services a page's view model holds and the connections it made to what they hold.
class ServicesLink
{
public:
    UiServices *services() const;
    // Takes other services, dropping the connections kept for the ones before; false when these
    // are the ones held.
    bool take(UiServices *services);
    void keep(QMetaObject::Connection connection) { m_kept.append(std::move(connection)); }

private:
    QPointer<UiServices> m_services;
    QList<QMetaObject::Connection> m_kept;
};

// The services part of a page's view model, mixed into the two bases below: the services it reads,
// set by the page (or given when C++ makes the model). A subclass starts working with them in
// useServices(), which runs every time other services are set (none too), and follows their
// signals through follow(): those connections are dropped before the next call. `Model` is the
// QObject class it is mixed into, which declares the `services` property and its signal.
template <typename Model>
class ServicesMixin
{
public:
    UiServices *services() const { return m_link.services(); }
    void setServices(UiServices *services)
    {
        if (!m_link.take(services))
            return;
        useServices(services);
        Q_EMIT static_cast<Model *>(this)->servicesChanged();
    }

protected:
    ServicesMixin() = default;
    // A model made in C++ with its services, which it reads from its constructor on.
    explicit ServicesMixin(UiServices *services) { m_link.take(services); }
    virtual ~ServicesMixin() = default;

    // The services to work with from now on; null for none.
    virtual void useServices(UiServices *services) { (void)services; }

    // Connects a signal of something the services hold (a null sender connects nothing) until other
    // services are set.
    template <typename Sender, typename Signal, typename Slot>
    void follow(Sender *sender, Signal signal, Slot &&slot)
    {
        if (!sender)
            return;
        Model *self = static_cast<Model *>(this);
        if constexpr (std::is_member_function_pointer_v<std::decay_t<Slot>>) {
            using Receiver = typename QtPrivate::FunctionPointer<std::decay_t<Slot>>::Object;
            m_link.keep(QObject::connect(sender, signal, static_cast<Receiver *>(self), slot));
        } else {
            m_link.keep(QObject::connect(sender, signal, self, std::forward<Slot>(slot)));
        }
    }

private:
    ServicesLink m_link;
};

// The base of a page's view model.
class ServicesModel : public QObject, public ServicesMixin<ServicesModel>
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/base/ui_services.h")
    QML_ANONYMOUS

    Q_PROPERTY(UiServices *services READ services WRITE setServices NOTIFY servicesChanged)

public:
    explicit ServicesModel(QObject *parent = nullptr);
    // A model made in C++ with its services, which it reads from its constructor on.
    ServicesModel(UiServices *services, QObject *parent);

Q_SIGNALS:
    void servicesChanged();
};

// The same for a page's view model that is itself a list.
class ServicesListModel : public KeyedListModel, public ServicesMixin<ServicesListModel>
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/base/ui_services.h")
    QML_ANONYMOUS

    Q_PROPERTY(UiServices *services READ services WRITE setServices NOTIFY servicesChanged)

public:
    explicit ServicesListModel(QObject *parent = nullptr);

Q_SIGNALS:
    void servicesChanged();
};
