/*
 * Keeps the services on the engine as a dynamic property and, when QML first asks for the
 * singleton, reads them back into an EngineServices that forwards the navigator, notices and file
 * picker.
 */
#include "ui/app/engine_services.h"

#include "ui/base/file_picker.h"
#include "ui/base/notices.h"
#include "ui/base/ui_services.h"
#include "ui/navigation/navigator.h"

#include <QQmlEngine>

namespace {

constexpr char kServicesProperty[] = "palimorUiServices";

} // namespace

void EngineServices::attach(QQmlEngine &engine, UiServices &services)
{
    engine.setProperty(kServicesProperty, QVariant::fromValue<QObject *>(&services));
}

EngineServices *EngineServices::create(QQmlEngine *engine, QJSEngine *)
{
    // With no engine, no property or an object that is not a UiServices, the singleton's accessors
    // all return null, as they do once the services are destroyed.
    auto *services =
        engine ? qobject_cast<UiServices *>(engine->property(kServicesProperty).value<QObject *>()) : nullptr;
    return new EngineServices(services);
}

EngineServices::EngineServices(UiServices *services)
    : m_services(services)
{}

Navigator *EngineServices::navigator() const
{
    return m_services ? &m_services->navigator() : nullptr;
}

Notices *EngineServices::notices() const
{
    return m_services ? &m_services->notices() : nullptr;
}

FilePicker *EngineServices::filePicker() const
{
    return m_services ? m_services->filePicker() : nullptr;
}
