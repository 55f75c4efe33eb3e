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

#ifdef PALIMOR_TEST_FAIL_ON_QML_WARNINGS
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdio>

namespace {

QtMessageHandler previousHandler = nullptr;
std::atomic<int> warningsOutsideTests = 0;

// Warnings of Qt itself that a page cannot avoid, each with its reason. Keep it short.
struct Allowed
{
    const char *text;
    const char *reason;
};
constexpr Allowed allowedWarnings[] = {
    // The picture provider's answer for a picture its server would not give: Qt's Image prints
    // every picture that fails to load, and the card shows its fallback in its place.
    {"QML QQuickImage: Carátula no disponible: ", "a picture that failed, shown by its fallback"},
};

bool fromQml(const QMessageLogContext &context, const QString &message)
{
    if (context.file && QByteArrayView(context.file).endsWith(".qml"))
        return true;
    if (context.category && QByteArrayView(context.category).startsWith("qt.qml"))
        return true;
    return message.contains(QLatin1String(".qml:"));
}

// Every warning from QML fails the test it comes in: a binding loop or a type error is a fault
// of the page even where the page still looks right.
void failOnQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    if (type == QtDebugMsg || type == QtInfoMsg || !fromQml(context, message))
        return;
    for (const Allowed &allowed : allowedWarnings) {
        if (message.contains(QString::fromUtf8(allowed.text)))
            return;
    }
    if (::testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << "QML warning: " << message.toStdString();
    else
        ++warningsOutsideTests;
}

} // namespace
#endif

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
#ifdef PALIMOR_TEST_FAIL_ON_QML_WARNINGS
    previousHandler = qInstallMessageHandler(failOnQmlWarning);
    const int result = RUN_ALL_TESTS();
    if (warningsOutsideTests > 0) {
        std::fprintf(stderr, "%d QML warnings came outside any test\n", warningsOutsideTests.load());
        return 1;
    }
    return result;
#else
    return RUN_ALL_TESTS();
#endif
}
