#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class UiServices;

// The services of the QML engine that shows the screens, for the parts of a page that make a
// helper model of their own (a picture, the programme on air, a backdrop): page roots receive
// the services from the window; everything inside a page reads them here instead of being handed
// them by every component in between.
class EngineServices : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/base/ui_services.h")
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(UiServices *services READ services CONSTANT)

public:
    // Gives an engine its services; done once, before the engine makes its first component.
    static void attach(QQmlEngine &engine, UiServices &services);
    static EngineServices *create(QQmlEngine *engine, QJSEngine *);

    UiServices *services() const { return m_services; }

private:
    explicit EngineServices(UiServices *services);

    QPointer<UiServices> m_services;
};
