// The start-up check of the program's QML modules in a process of its own, started by
// palimor-process-bench, as start-up runs it before the first page: with a fresh engine, nothing
// of the modules loaded yet.
//
//   palimor-cold-modules lookup   the program's check: each module's qmldir and plugin library
//                                 looked up on the engine's import paths
//   palimor-cold-modules import   the same modules imported by the engine instead, one small
//                                 component each, which loads their plugins
#include "cold_support.h"

#include "app/qml_module_check.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 2 || (std::strcmp(argv[1], "lookup") != 0 && std::strcmp(argv[1], "import") != 0)) {
        std::fprintf(stderr, "usage: %s lookup|import\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    const QStringList modules = qml_module_check::programModules();
    QElapsedTimer t;
    t.start();
    qsizetype missing = 0;
    if (std::strcmp(argv[1], "lookup") == 0) {
        missing = qml_module_check::missingModules(modules, engine.importPathList()).size();
    } else {
        for (const QString &module : modules) {
            QQmlComponent component(&engine);
            component.setData(
                (QStringLiteral("import QtQml\nimport ") + module + QStringLiteral("\nQtObject {}\n"))
                    .toUtf8(),
                QUrl(QStringLiteral("qrc:/module-check.qml")));
            if (component.isError())
                ++missing;
        }
    }
    const double ms = cold_support::msSince(t);
    cold_support::finish("check_ms=" + std::to_string(ms) + " modules=" + std::to_string(modules.size()) +
                         " missing=" + std::to_string(missing));
}
