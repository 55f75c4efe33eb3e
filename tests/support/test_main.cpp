// GoogleTest entry point for every test executable: creates the Qt application first so that
// event loops, timers and coroutines work inside the tests.
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef PALIMOR_TEST_GUI
#include <QGuiApplication>
#endif
#ifdef PALIMOR_TEST_OPENGL
#include <QQuickWindow>
#include <QSGRendererInterface>
#endif

#include <gtest/gtest.h>

#include <clocale>
#include <memory>

int main(int argc, char **argv)
{
    // Test discovery runs the executables without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QTemporaryDir> runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir = std::make_unique<QTemporaryDir>();
        QFile::setPermissions(runtimeDir->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir->path().toLocal8Bit());
    }
    // Nothing a test does may reach the user's real folders.
    QStandardPaths::setTestModeEnabled(true);

    ::testing::InitGoogleTest(&argc, argv);
#ifdef PALIMOR_TEST_OPENGL
    // Video is drawn through OpenGL, chosen before the application exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
#endif
#ifdef PALIMOR_TEST_GUI
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
