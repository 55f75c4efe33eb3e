// Screenshots of the program's pages from a demo data folder: every page in dark and light,
// Spanish and English, 1280, 700 and 550 wide, as PNG files. Run on an X server with OpenGL (under
// xvfb-run: `make screenshots`); the offscreen platform draws no effects. Each picture is checked
// for cut labels, contrast and the language (page_checks.h): every fault is printed, and any
// fault makes the run fail.
//
//     palimor_screenshots [--out FOLDER] [--page NAME]... [--quick] [--report-faults] [--key-walk]

#include "demo_data.h"
#include "key_walk.h"
#include "page_checks.h"
#include "pages.h"
#include "scene.h"

#include "core/l10n/table_translator.h"
#include "data/deployment_config.h"
#include "data/network_setup.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTranslator>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <exception>

Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A fresh home for the run: the program's data folder, caches and settings land inside it, and
// no desktop service (keyring, portal, screen saver) is reachable over a session bus. The
// display and its access file stay the caller's.
void isolate(const QTemporaryDir &home)
{
    if (qEnvironmentVariableIsEmpty("XAUTHORITY")) {
        const QString cookie = QDir(qEnvironmentVariable("HOME")).filePath(u".Xauthority"_s);
        if (QFile::exists(cookie))
            qputenv("XAUTHORITY", QFile::encodeName(cookie));
    }
    const QDir dir(home.path());
    const auto set = [&dir](const char *name, const QString &relative) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    };
    set("HOME", u"."_s);
    set("XDG_DATA_HOME", u".local/share"_s);
    set("XDG_CONFIG_HOME", u".config"_s);
    set("XDG_CACHE_HOME", u".cache"_s);
    set("XDG_STATE_HOME", u".local/state"_s);
    set("XDG_RUNTIME_DIR", u"runtime"_s);
    QFile::setPermissions(dir.filePath(u"runtime"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath(u"no-session-bus"_s)));
    // Effects and the video view need OpenGL, which the offscreen platform lacks.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// The toolkit's own texts by the system language, as the program installs them.
void installToolkitTexts(QTranslator &translator)
{
    const QString language =
        QLocale::system().name().startsWith(u"es", Qt::CaseInsensitive) ? u"es"_s : u"en"_s;
    if (translator.load(u"qt_"_s + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QGuiApplication::installTranslator(&translator);
}

// A grab of one colour is a window that drew nothing (no OpenGL, a page that failed to load).
// The grid is fine enough to meet a line of text on a page that is black around it (the player's
// failure panel).
bool looksBlank(const QImage &image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary home folder\n");
        return 1;
    }
    isolate(home);

    // As the program starts: OpenGL chosen before the application exists, numbers in the "C"
    // locale for libmpv, texts sized in pixels.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"palimor-duru-player"_s);
    QGuiApplication::setApplicationDisplayName(u"Palimor DURU Player"_s);
    std::setlocale(LC_NUMERIC, "C");
    QFont font = QGuiApplication::font();
    font.setPixelSize(14);
    QGuiApplication::setFont(font);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Screenshots of the program's pages from a demo data folder."_s);
    parser.addHelpOption();
    const QCommandLineOption outOption(u"out"_s, u"Folder of the PNG files."_s, u"folder"_s,
                                       u"build/screenshots"_s);
    const QCommandLineOption pageOption(u"page"_s, u"Only this page (repeatable), e.g. shell-live."_s,
                                        u"name"_s);
    const QCommandLineOption quickOption(u"quick"_s, u"One page, in the light theme and Spanish only."_s);
    const QCommandLineOption reportOption(u"report-faults"_s,
                                          u"Print the faults the checks find without failing the run."_s);
    const QCommandLineOption walkOption(u"key-walk"_s,
                                        u"No pictures: walk every page by the keys instead."_s);
    parser.addOptions({outOption, pageOption, quickOption, reportOption, walkOption});
    parser.process(app);
    const bool quick = parser.isSet(quickOption);
    const bool walk = parser.isSet(walkOption);
    QStringList only = parser.values(pageOption);
    if (quick && !walk && only.isEmpty())
        only = {screenshots::quickPage()};

    const QDir out(QDir(parser.value(outOption)).absolutePath());
    if (!QDir().mkpath(out.path())) {
        qCritical("Cannot create the folder %s", qPrintable(out.path()));
        return 1;
    }
    if (QGuiApplication::platformName() == u"offscreen")
        qWarning("The offscreen platform draws no effects; run under xvfb-run with QT_QPA_PLATFORM=xcb.");

    // Every deployment value empty: no film database, no synchronisation, no update check, no
    // DNS-over-HTTPS resolvers. Every address the demo holds is on the loopback server.
    DeploymentConfig config;
    network_setup::install(config);

    TableTranslator translator;
    QGuiApplication::installTranslator(&translator);
    QTranslator toolkitTexts;
    installToolkitTexts(toolkitTexts);

    QList<screenshots::Page> pages;
    for (const screenshots::Page &page : screenshots::pages()) {
        if (only.isEmpty() || only.contains(page.name))
            pages.append(page);
    }
    if (pages.isEmpty()) {
        qCritical("No page is called %s", qPrintable(only.join(u", "_s)));
        return 1;
    }

    const screenshots::PageChecks checks;
    int failures = 0;
    int findings = 0;
    int faulty = 0;
    int written = 0;
    int pictures = 0;
    QElapsedTimer total;
    total.start();
    try {
        screenshots::DemoData demo;
        screenshots::Scene scene(demo);
        scene.open(config);
        if (walk)
            return screenshots::walkPages(scene, pages) == 0 ? 0 : 1;
        for (const screenshots::Page &page : pages) {
            scene.show(page);
            for (screenshots::Look look : screenshots::looks(quick)) {
                if (page.height > 0)
                    look.height = page.height;
                const QString name = look.fileName(page);
                QElapsedTimer took;
                took.start();
                scene.apply(look);
                if (page.reopenPerLook)
                    scene.show(page);
                const QString unsettled = scene.settle(page, look, 30s);
                const QImage image = scene.grab();
                if (!unsettled.isEmpty()) {
                    ++failures;
                    qCritical("%s did not settle: %s", qPrintable(name), qPrintable(unsettled));
                }
                if (looksBlank(image)) {
                    ++failures;
                    qCritical("%s is blank", qPrintable(name));
                    continue;
                }
                if (!image.save(out.filePath(name), "PNG")) {
                    ++failures;
                    qCritical("Cannot write %s", qPrintable(out.filePath(name)));
                    continue;
                }
                ++written;
                std::printf("%s  (%lld ms)\n", qPrintable(out.filePath(name)), took.elapsed());
                const QList<screenshots::Finding> found =
                    checks.run(scene.window(), look.language, image, [&scene] { return scene.grab(); });
                for (const screenshots::Finding &f : found)
                    std::printf("  %s  %s: %s  %s  %s\n", qPrintable(f.check.toUpper()), qPrintable(name),
                                qPrintable(f.item),
                                qPrintable(f.text.isEmpty() ? QString() : u'"' + f.text + u'"'),
                                qPrintable(f.figure));
                findings += int(found.size());
                faulty += found.isEmpty() ? 0 : 1;
                std::fflush(stdout);
            }
            if (page.finish)
                page.finish(scene);
        }
        pictures = demo.pictures().served();
    } catch (const std::exception &e) {
        qCritical("The screenshots stopped: %s", e.what());
        return 1;
    }
    std::printf("%d screenshots in %s, %.1f s; %d pictures served\n", written, qPrintable(out.path()),
                total.elapsed() / 1000.0, pictures);
    if (findings > 0)
        std::printf("%d faults on %d screenshots (cut labels, contrast, language)\n", findings, faulty);
    return failures == 0 && (findings == 0 || parser.isSet(reportOption)) ? 0 : 1;
}
