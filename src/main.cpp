#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

#include <clocale>
#include <memory>

#include "app/startup.h"
#include "core/l10n/localized.h"
#include "core/l10n/table_translator.h"
#include "data/deployment_config.h"
#include "data/network_setup.h"
#include "player/mpv_library.h"
#include "state/app_controller.h"

// The player's QML module (VideoView) is linked in statically.
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace Qt::Literals::StringLiterals;

namespace {

// Shows the reason start-up stopped, in a window of its own; closing it ends the program.
void showFailure(QQmlApplicationEngine &engine, const QString &message)
{
    engine.setInitialProperties({{u"message"_s, message}});
    engine.load(QUrl(u"qrc:/app/StartupFailure.qml"_s));
}

// Wires the services, then shows the application with its controller.
QCoro::Task<> run(QQmlApplicationEngine &engine, DeploymentConfig config,
                  std::unique_ptr<AppController> &controller, bool &failed)
{
    try {
        auto wiring = startup::wire(std::move(config), startup::Environment::program());
        controller = co_await wiring;
    } catch (const startup::StartupError &e) {
        qCritical("The program cannot start: %s", e.what());
        failed = true;
        showFailure(engine, e.message);
        co_return;
    } catch (const std::exception &e) {
        qCritical("The program cannot start: %s", e.what());
        failed = true;
        showFailure(engine, localized::tr(u"Algo impidió que el programa se iniciara."));
        co_return;
    }
    engine.rootContext()->setContextProperty(u"controller"_s, controller.get());
    engine.load(QUrl(u"qrc:/app/Main.qml"_s));
}

} // namespace

int main(int argc, char *argv[])
{
    // Video is rendered through OpenGL, which has to be chosen before the application exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("palimor-duru-player"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Palimor DURU Player"));
    // libmpv refuses to run under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");

    // Every HTTP client made from here on connects through the DNS fallback.
    DeploymentConfig config;
    try {
        config = DeploymentConfig::load(DeploymentConfig::defaultPath());
        network_setup::install(config);
    } catch (const DeploymentConfigError &e) {
        qCritical("%s", e.what());
        return 1;
    }

    // The toolkit's side first: the text table behind qsTr() and the program's QML types.
    TableTranslator translator;
    QGuiApplication::installTranslator(&translator);
    qmlRegisterSingletonInstance("Palimor.Core", 1, 0, "Localized", Localized::shared());

    // Declared before the engine, so the screens are gone before the controller they show.
    std::unique_ptr<AppController> controller;
    bool failed = false;

    QQmlApplicationEngine engine;
    // The program's QML modules sit there in the resources (a default import path from Qt 6.5 on).
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QObject::connect(Localized::shared(), &Localized::languageChanged, &engine, &QQmlEngine::retranslate);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);

    // The player library is opened once the first window has drawn its first frame: before it, it
    // would delay that frame; after it, the first stream does not wait for it.
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject *object) {
        if (auto *window = qobject_cast<QQuickWindow *>(object))
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [] { mpv_library::loadAhead(); });
    });

    QCoro::Task<> starting = run(engine, std::move(config), controller, failed);
    const int code = app.exec();
    return failed ? 1 : code;
}
