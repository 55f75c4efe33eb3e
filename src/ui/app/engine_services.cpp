#include "ui/app/engine_services.h"

#include "ui/base/ui_services.h"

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
    auto *services = engine ? qobject_cast<UiServices *>(engine->property(kServicesProperty).value<QObject *>())
                            : nullptr;
    return new EngineServices(services);
}

EngineServices::EngineServices(UiServices *services)
    : m_services(services)
{}
