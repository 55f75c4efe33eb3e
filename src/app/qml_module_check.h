#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Before the screens load: whether every QML module the program loads is installed, so that a
// missing one is told in the user's words instead of failing, or crashing, once a page needs it.
// The modules are looked up as the QML engine looks for them, without loading them: what the
// screens load later (the file dialog, the title page's effects) costs nothing at start-up.
namespace qml_module_check {

// The QML modules the program loads: those its screens import and what those import in turn,
// gathered from the sources when the program was built. The program's own modules are compiled
// in and are not among them.
QStringList programModules();

struct Missing
{
    QString module;
    // The file that is not there: the module's "qmldir", or the library of a plugin it names.
    QString file;
};

// The modules that the engine would not find on its import paths (local folders or "qrc:" ones,
// in the engine's order): a module is the "qmldir" file of its folder under the first path that
// has one, with the library of every plugin that it does not mark optional beside it.
QList<Missing> missingModules(const QStringList &modules, const QStringList &importPaths);

// What the start-up failure screen says about the missing modules, in the interface language.
QString failureText(const QList<Missing> &missing);

} // namespace qml_module_check
