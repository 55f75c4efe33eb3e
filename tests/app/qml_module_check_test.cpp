// The start-up check of the QML modules the program loads: the list made from the sources when it
// was built, the look-up as the engine does it, and what the failure screen says.
#include "app/qml_module_check.h"

#include "support/interface_language.h"
#include "support/qt_printers.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using qml_module_check::missingModules;

namespace {

TEST(QmlModuleCheck, TheListHoldsWhatTheScreensAndTheToolkitsModulesLoad)
{
    const QStringList modules = qml_module_check::programModules();
    for (const QString &module :
         {u"QtQuick"_s, u"QtQuick.Controls.Basic"_s, u"QtQuick.Templates"_s, u"QtQuick.Shapes"_s,
          u"QtQuick.Dialogs"_s, u"Qt5Compat.GraphicalEffects"_s,
          // What the modules above import in turn, which no QML file of the program names: the
          // file dialog's own window and the folder list it shows, the effects' private part.
          u"QtQuick.Dialogs.quickimpl"_s, u"Qt.labs.folderlistmodel"_s,
          u"Qt5Compat.GraphicalEffects.private"_s, u"QtQml.WorkerScript"_s}) {
        EXPECT_TRUE(modules.contains(module)) << module.toStdString();
    }
}

// What start-up does on this machine: every module is found on the engine's own paths. This is
// what fails when scripts/packages/runtime.txt misses a module the program loads.
TEST(QmlModuleCheck, EveryModuleIsInstalledHere)
{
    QQmlEngine engine;
    const QList<qml_module_check::Missing> missing =
        missingModules(qml_module_check::programModules(), engine.importPathList());
    for (const qml_module_check::Missing &m : missing)
        ADD_FAILURE() << m.module.toStdString() << ": no " << m.file.toStdString();
}

TEST(QmlModuleCheck, LooksModulesUpAsTheEngineDoes)
{
    struct Case
    {
        const char *name;
        // Files under the first and the second import path.
        QStringList first;
        QStringList second;
        // The file reported missing, relative to the first path; none when the module is there.
        QString missing;
    };
    const QString qmldir = u"Qt/labs/folderlistmodel/qmldir"_s;
    const QString library = u"Qt/labs/folderlistmodel/libqmlfolderlistmodelplugin.so"_s;
    const std::vector<Case> cases = {
        {"whole", {qmldir, library}, {}, {}},
        {"in the second path", {}, {qmldir, library}, {}},
        {"nowhere", {}, {}, qmldir},
        {"its library gone", {qmldir}, {}, library},
        {"the first path's copy is the one used", {qmldir}, {qmldir, library}, library},
        {"a library without the prefix",
         {qmldir, u"Qt/labs/folderlistmodel/qmlfolderlistmodelplugin.so"_s},
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir first;
        test_support::TempDir second;
        const auto lay = [](const test_support::TempDir &root, const QStringList &files) {
            for (const QString &file : files) {
                QDir().mkpath(QFileInfo(root.filePath(file)).path());
                root.writeFile(file, file.endsWith(u"qmldir"_s) ? "module Qt.labs.folderlistmodel\n"
                                                                  "plugin qmlfolderlistmodelplugin\n"
                                                                  "classname QmlFolderListModelPlugin\n"
                                                                : "");
            }
        };
        lay(first, c.first);
        lay(second, c.second);
        const QList<qml_module_check::Missing> missing =
            missingModules({u"Qt.labs.folderlistmodel"_s}, {first.path(), second.path()});
        if (c.missing.isEmpty()) {
            EXPECT_TRUE(missing.isEmpty()) << missing.constFirst().file.toStdString();
            continue;
        }
        ASSERT_EQ(missing.size(), 1);
        EXPECT_EQ(missing.constFirst().module, u"Qt.labs.folderlistmodel"_s);
        EXPECT_TRUE(missing.constFirst().file.endsWith(c.missing)) << missing.constFirst().file.toStdString();
    }
}

// A plugin marked optional may live in a library the program links (QtQuick's does), and one named
// with a folder is looked for there.
TEST(QmlModuleCheck, OptionalPluginsAndPluginFolders)
{
    test_support::TempDir root;
    QDir().mkpath(root.filePath(u"QtQuick/Layouts/lib"_s));
    QDir().mkpath(root.filePath(u"QtQuick/Shapes"_s));
    root.writeFile(u"QtQuick/Layouts/qmldir"_s,
                   "module QtQuick.Layouts\noptional plugin qquicklayoutsplugin\n"
                   "plugin helper lib\n");
    root.writeFile(u"QtQuick/Layouts/lib/libhelper.so"_s, "");
    root.writeFile(u"QtQuick/Shapes/qmldir"_s, "module QtQuick.Shapes\nplugin   qmlshapesplugin   lib\n");
    const QList<qml_module_check::Missing> missing =
        missingModules({u"QtQuick.Layouts"_s, u"QtQuick.Shapes"_s}, {root.path()});
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing.constFirst().module, u"QtQuick.Shapes"_s);
    EXPECT_EQ(missing.constFirst().file, root.filePath(u"QtQuick/Shapes/lib/libqmlshapesplugin.so"_s));
}

TEST(QmlModuleCheck, TheFailureNamesEveryMissingModuleInTheInterfaceLanguage)
{
    const QList<qml_module_check::Missing> missing = {{u"Qt.labs.folderlistmodel"_s, u"a"_s},
                                                      {u"QtQuick.Dialogs"_s, u"b"_s}};
    {
        test_support::InterfaceLanguage spanish(AppLanguage::spanish);
        EXPECT_EQ(
            qml_module_check::failureText(missing),
            u"El programa no encuentra partes del sistema que necesita: Qt.labs.folderlistmodel, "
            u"QtQuick.Dialogs. Vuelve a instalar el programa desde su paquete, que instala también lo que "
            u"necesita."_s);
    }
    test_support::InterfaceLanguage english(AppLanguage::english);
    EXPECT_EQ(
        qml_module_check::failureText(missing),
        u"The program cannot find parts of the system that it needs: Qt.labs.folderlistmodel, "
        u"QtQuick.Dialogs. Install the program again from its package, which also installs what it needs."_s);
}

} // namespace
