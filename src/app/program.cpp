#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTranslator>
#include <QUrl>

#include <clocale>
#include <memory>
#include <optional>

#include "app/program.h"
#include "app/qml_module_check.h"
#include "app/self_drive.h"
#include "app/startup.h"
#include "core/l10n/localized.h"
#include "core/l10n/table_translator.h"
#include "data/app_data_directory.h"
#include "data/deployment_config.h"
#include "data/dns_fallback.h"
#include "data/download_manager.h"
#include "data/image_loader.h"
#include "data/network_setup.h"
#include "data/single_instance.h"
#include "player/mpv_library.h"
#include "state/app_controller.h"
#include "state/epg_store.h"
#include "state/update_checker.h"
#include "ui/app/app_services.h"
#include "ui/app/player_warm_up.h"
#include "ui/app/ui_engine.h"

Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)

// The player's QML module (VideoView) is linked in statically.
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace Qt::Literals::StringLiterals;

namespace {

// Shows the reason start-up stopped, in a window of its own; closing it ends the program.
void showFailure(QQmlApplicationEngine &engine, const QString &message)
{
    engine.addImportPath(u"qrc:/qt/qml"_s);
    engine.setInitialProperties({{u"message"_s, message}});
    engine.load(QUrl(u"qrc:/qt/qml/Palimor/Ui/app/StartupFailure.qml"_s));
}

// Shows the reason start-up stopped; a self-drive says what that screen shows.
QCoro::Task<> stop(QQmlApplicationEngine &engine, const QString &message)
{
    showFailure(engine, message);
    if (self_drive::requested())
        co_await self_drive::reportFailure(engine);
}

// The toolkit's own texts (dialogs, menus, text-field tools) in Spanish or English, by the system
// language; anything else gets the English ones.
void installToolkitTexts(QTranslator &translator)
{
    const QString language = QLocale::system().name().startsWith(u"es", Qt::CaseInsensitive)
                                 ? QStringLiteral("es")
                                 : QStringLiteral("en");
    if (translator.load(QStringLiteral("qt_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QGuiApplication::installTranslator(&translator);
}

// A later start on the same data folder asked for the window: it comes to the front as it is
// (full screen stays full screen), out of the task bar when it was minimised.
void bringToFront(QQuickWindow &window)
{
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    if (!window.isVisible())
        window.setVisible(true);
    window.raise();
    window.requestActivate();
}

// Wires the services, then shows the application with its controller.
QCoro::Task<> start(QQmlApplicationEngine &engine, DeploymentConfig config,
                    std::unique_ptr<AppController> &controller, std::unique_ptr<UiServices> &services,
                    bool &failed, const program::Hooks &hooks)
{
    const QString trailerSite = config.trailerSite;
    // Every QML module the pages load must be there before the first is made: a missing one would
    // stop a page, or crash the program, only once that page is needed. The settings are not read
    // yet, so this is said in the system's language.
    if (const QList<qml_module_check::Missing> missing =
            qml_module_check::missingModules(qml_module_check::programModules(), engine.importPathList());
        !missing.isEmpty()) {
        for (const qml_module_check::Missing &m : missing)
            qCritical("The program cannot start: the QML module %s is not installed (no %s)",
                      qPrintable(m.module), qPrintable(m.file));
        failed = true;
        co_await stop(engine, qml_module_check::failureText(missing));
        co_return;
    }
    std::optional<QString> failure;
    try {
        auto wiring = startup::wire(std::move(config), startup::Environment::program());
        controller = co_await wiring;
    } catch (const startup::AlreadyRunning &e) {
        if (e.told) {
            // The copy that has the data folder comes to the front; this one has nothing to do.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        } else {
            qWarning("Another copy of the program has the data folder and does not answer");
            failed = true;
            showFailure(engine, e.message);
        }
        co_return;
    } catch (const startup::StartupError &e) {
        qCritical("The program cannot start: %s", e.what());
        failure = e.message;
    } catch (const std::exception &e) {
        qCritical("The program cannot start: %s", e.what());
        failure = localized::tr(u"Algo impidió que el programa se iniciara.");
    }
    if (failure) {
        failed = true;
        co_await stop(engine, *failure);
        co_return;
    }
    QString dataFolder;
    try {
        // Start-up has made the folder already; this only names it.
        dataFolder = co_await app_data_directory::appDataDirectory();
    } catch (const std::exception &e) {
        qWarning("The data folder is not known to the screens: %s", e.what());
    }
    UiServices::Inputs inputs;
    inputs.controller = controller.get();
    inputs.guide = &EpgStore::shared();
    inputs.images = &ImageLoader::shared();
    inputs.downloads = &DownloadManager::shared();
    inputs.updates = &UpdateChecker::shared();
    inputs.buildNumber = QStringLiteral(PALIMOR_BUILD_NUMBER);
    inputs.version = QStringLiteral(PALIMOR_VERSION);
    inputs.dataFolder = dataFolder;
    inputs.hostFallback = DnsFallback::shared();
    inputs.trailerSite = trailerSite;
    services = std::make_unique<AppServices>(inputs);
    ui_engine::prepare(engine, *services);
    engine.load(QUrl(u"qrc:/qt/qml/Palimor/Ui/app/PalimorApp.qml"_s));
    // The blur of the home's first backdrop, compiled while the catalogue loads.
    ui_engine::compileAhead(engine);
    if (!engine.rootObjects().isEmpty()) {
        if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst())) {
            QObject::connect(&SingleInstance::shared(), &SingleInstance::raiseRequested, window,
                             [window] { bringToFront(*window); });
            // Once the first screen is drawn: the player library, and what only searches read.
            auto *warmUp = new PlayerWarmUp(window, controller.get(),
                                            [controller = QPointer<AppController>(controller.get())] {
                                                mpv_library::loadAhead();
                                                if (controller)
                                                    controller->firstScreenShown();
                                            });
            QQmlProperty(window, u"shellDrawn"_s).connectNotifySignal(warmUp, SLOT(shellDrawn()));
            if (hooks.windowCreated)
                hooks.windowCreated(*window, *services);
            if (self_drive::requested())
                co_await self_drive::drive(*window, *services);
        }
    }
}

} // namespace

int program::run(int argc, char *argv[], const Hooks &hooks)
{
    // Video is rendered through OpenGL, which has to be chosen before the application exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("palimor-duru-player"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Palimor DURU Player"));
    // The desktop entry the window belongs to, and its icon: a desktop shell shows both.
    QGuiApplication::setDesktopFileName(QStringLiteral(PALIMOR_APP_ID));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/palimor/assets/images/palimor-logo.png")));
    // libmpv refuses to run under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");
    // Texts keep their designed sizes whatever the desktop's font size: sizes are set in pixels.
    QFont font = QGuiApplication::font();
    font.setPixelSize(14);
    QGuiApplication::setFont(font);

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
    QTranslator toolkitTexts;
    installToolkitTexts(toolkitTexts);

    // Declared before the engine, so the screens are gone before the controller they show.
    std::unique_ptr<AppController> controller;
    std::unique_ptr<UiServices> services;
    bool failed = false;

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);

    QCoro::Task<> starting = start(engine, std::move(config), controller, services, failed, hooks);
    const int code = app.exec();
    return failed ? 1 : code;
}
