#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class FilePicker;
class Navigator;
class Notices;
class QJSEngine;
class QQmlEngine;
class UiServices;

// How the services reach QML, the one way: the engine that shows the screens is given them before
// it makes its first component, and every QML file reads them here. A page hands `services` to its
// view models; the window follows the navigator (the full pages to push and the playlist editor),
// the notices and the file picker.
class EngineServices : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/base/file_picker.h")
    Q_MOC_INCLUDE("ui/base/notices.h")
    Q_MOC_INCLUDE("ui/base/ui_services.h")
    Q_MOC_INCLUDE("ui/navigation/navigator.h")
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(UiServices *services READ services CONSTANT)
    Q_PROPERTY(Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(Notices *notices READ notices CONSTANT)
    Q_PROPERTY(FilePicker *filePicker READ filePicker CONSTANT)

public:
    // Gives an engine its services; done once, before the engine makes its first component.
    static void attach(QQmlEngine &engine, UiServices &services);
    static EngineServices *create(QQmlEngine *engine, QJSEngine *);

    UiServices *services() const { return m_services; }
    Navigator *navigator() const;
    Notices *notices() const;
    FilePicker *filePicker() const;

private:
    explicit EngineServices(UiServices *services);

    QPointer<UiServices> m_services;
};
