#include "app/qml_module_check.h"

#include "core/l10n/localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

QStringList qml_module_check::programModules()
{
    return {
#include "qml_modules.inc"
    };
}

namespace {

// An import path as a folder QFile reads: "qrc:/x" is the resource folder ":/x".
QString folderOf(const QString &importPath)
{
    if (importPath.startsWith(u"qrc:"))
        return u":"_s + importPath.mid(4);
    if (importPath.startsWith(u"file:"))
        return QUrl(importPath).toLocalFile();
    return importPath;
}

// The library of a plugin named in a qmldir, as the engine finds it in `folder`; empty when none
// is there. On this platform the file is "lib<name>.so", or "<name>.so".
QString pluginLibrary(const QDir &folder, const QString &name)
{
    for (const QString &file : {u"lib"_s + name + u".so"_s, name + u".so"_s}) {
        if (QFileInfo::exists(folder.filePath(file)))
            return folder.filePath(file);
    }
    return {};
}

} // namespace

QList<qml_module_check::Missing> qml_module_check::missingModules(const QStringList &modules,
                                                                  const QStringList &importPaths)
{
    QList<Missing> missing;
    for (const QString &module : modules) {
        const QString relative = QString(module).replace(u'.', u'/');
        QString qmldir;
        for (const QString &path : importPaths) {
            const QString candidate = QDir(folderOf(path)).filePath(relative + u"/qmldir"_s);
            if (QFileInfo::exists(candidate)) {
                qmldir = candidate;
                break;
            }
        }
        if (qmldir.isEmpty()) {
            missing.append({module, relative + u"/qmldir"_s});
            continue;
        }
        QFile file(qmldir);
        if (!file.open(QIODevice::ReadOnly)) {
            missing.append({module, qmldir});
            continue;
        }
        const QDir folder = QFileInfo(qmldir).dir();
        // "plugin <name> [<folder>]". An optional plugin may be left out when a library the
        // program links holds the module's types (QtQml and QtQuick have their qmldir files in
        // those libraries' resources), so only the others are looked for.
        while (!file.atEnd()) {
            const QStringList words =
                QString::fromUtf8(file.readLine()).simplified().split(u' ', Qt::SkipEmptyParts);
            if (words.size() < 2 || words.constFirst() != u"plugin")
                continue;
            const QDir pluginFolder = words.size() > 2 ? QDir(folder.filePath(words.at(2))) : folder;
            if (pluginLibrary(pluginFolder, words.at(1)).isEmpty()) {
                missing.append({module, pluginFolder.filePath(u"lib"_s + words.at(1) + u".so"_s)});
                break;
            }
        }
    }
    return missing;
}

QString qml_module_check::failureText(const QList<Missing> &missing)
{
    QStringList names;
    for (const Missing &m : missing)
        names.append(m.module);
    return localized::trf(
        u"El programa no encuentra partes del sistema que necesita: %s. Vuelve a instalar el "
        u"programa desde su paquete, que instala también lo que necesita.",
        {names.join(u", "_s)});
}
