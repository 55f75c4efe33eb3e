// Plays a file or an address in the video view, for trying the view and the engine by hand:
//     palimor_video_window <file or address>
#include "player/mpv_engine.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

int main(int argc, char *argv[])
{
    // Qt Quick settles its graphics API when the first window is made, so OpenGL is chosen before
    // the application and the QML window exist; the video view draws through OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("palimor-video-window"));
    // The application's construction takes the locale from the environment, so the numeric locale
    // is put back to "C" after it, as libmpv needs.
    std::setlocale(LC_NUMERIC, "C");

    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: palimor_video_window <file or address>\n");
        return 2;
    }
    const QString given = arguments[1];
    const QString address = QFileInfo::exists(given)
                                ? QUrl::fromLocalFile(QFileInfo(given).absoluteFilePath()).toString()
                                : given;
    const std::optional<Uri> url = Uri::parse(address);
    if (!url || url->isEmpty()) {
        std::fprintf(stderr, "not a file or an address: %s\n", qPrintable(given));
        return 2;
    }

    MpvEngine player;
    // Prints every status the engine reports and, on failure, its last error or an empty line.
    QObject::connect(&player, &PlayerEngine::statusChanged, [&player](PlaybackStatus status) {
        std::fprintf(stderr, "%s\n", qPrintable(nameOf(status).toString()));
        if (status == PlaybackStatus::failed)
            std::fprintf(stderr, "%s\n", qPrintable(player.lastError().value_or(QString())));
    });

    QQmlApplicationEngine qml;
    qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
    qml.setInitialProperties({{QStringLiteral("player"), QVariant::fromValue<QObject *>(&player)}});
    // Queued, because load runs before exec: an exit asked for before the loop starts would be
    // lost, while the queued one runs inside it and ends it with 1.
    QObject::connect(
        &qml, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    qml.load(QUrl(QStringLiteral("qrc:/video_window/VideoWindow.qml")));

    PlaybackSource source;
    source.url = *url;
    // Whoever runs the window names the file on the command line.
    source.localFileAllowed = true;
    // The open starts here and goes on inside the event loop started on the next line.
    QCoro::Task<> opening = player.open(source);
    const int code = app.exec();
    // Once the window closes and the loop returns, the engine is asked to dispose before the exit
    // code is returned.
    QCoro::Task<> disposing = player.dispose();
    return code;
}
