#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

#include <clocale>

#include "data/deployment_config.h"
#include "data/network_setup.h"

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
    try {
        network_setup::install(DeploymentConfig::load(DeploymentConfig::defaultPath()));
    } catch (const DeploymentConfigError &e) {
        qCritical("%s", e.what());
        return 1;
    }

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/app/Main.qml")));
    return app.exec();
}
