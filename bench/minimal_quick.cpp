// The smallest Qt Quick program: one empty window, nothing else. The window benchmark compares
// the program's first frame with this one's.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char **argv)
{
    // The same graphics choice as the program, so both draw through the same path.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1280; height: 800; visible: true; color: \"black\" }\n");
    return app.exec();
}
