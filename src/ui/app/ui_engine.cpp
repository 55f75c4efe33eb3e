/*
 * Prepares a QML engine for the program's screens and starts heavy components compiling early.
 * prepare() adds the resource import path, attaches the services, adds the artwork picture
 * provider, registers the shared language object as a singleton and retranslates on a change of
 * language; compileAhead() returns asynchronous components that the engine owns.
 */
#include "ui/app/ui_engine.h"

#include "core/l10n/localized.h"
#include "ui/app/engine_services.h"
#include "ui/base/ui_services.h"
#include "ui/widgets/art_image_provider.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

void ui_engine::prepare(QQmlEngine &engine, UiServices &services)
{
    // The program's QML modules sit there in the resources (a default import path from Qt 6.5 on).
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    EngineServices::attach(engine, services);
    // Network pictures come through the artwork loader only.
    const QString art = QString::fromLatin1(art_image_provider::kProviderId);
    // Skipped when there is no image loader, or when the engine already has this provider, so a
    // second prepare keeps the first one.
    if (services.images() && !engine.imageProvider(art))
        engine.addImageProvider(art, new ArtImageProvider(*services.images()));
    // Being static, the registration runs once per process however many engines are prepared.
    static const int localizedType =
        qmlRegisterSingletonInstance("Palimor.Core", 1, 0, "Localized", Localized::shared());
    (void)localizedType;
    QObject::connect(Localized::shared(), &Localized::languageChanged, &engine, &QQmlEngine::retranslate,
                     Qt::UniqueConnection);
}

QList<QQmlComponent *> ui_engine::compileAhead(QQmlEngine &engine)
{
    static const char *const ahead[] = {"qrc:/qt/qml/Palimor/Ui/widgets/HeroBlur.qml"};
    QList<QQmlComponent *> components;
    for (const char *url : ahead)
        components.append(
            new QQmlComponent(&engine, QUrl(QString::fromLatin1(url)), QQmlComponent::Asynchronous, &engine));
    return components;
}
