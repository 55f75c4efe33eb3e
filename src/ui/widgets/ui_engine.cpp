#include "ui/widgets/ui_engine.h"

#include "core/l10n/localized.h"
#include "ui/widgets/ui_services.h"

#include <QQmlEngine>

void ui_engine::prepare(QQmlEngine &engine, UiServices &services)
{
    (void)services;
    // The program's QML modules sit there in the resources (a default import path from Qt 6.5 on).
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    static const int localizedType =
        qmlRegisterSingletonInstance("Palimor.Core", 1, 0, "Localized", Localized::shared());
    (void)localizedType;
    QObject::connect(Localized::shared(), &Localized::languageChanged, &engine, &QQmlEngine::retranslate,
                     Qt::UniqueConnection);
}
