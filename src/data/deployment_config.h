#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

// Values supplied with the deployment in "config/deployment.json", beside the program or where it
// is installed; none is built into the code. An empty value switches its feature off.
struct DeploymentConfig
{
    QString webServiceBase;
    QString downloadSite;
    QString syncAccountCode;
    QString tmdbApiKey;
    QString tmdbApiBase;
    QString tmdbImageBase;
    // Three IP literals, each with an optional port ("1.1.1.1", "[2606:4700::1111]:443").
    QList<QString> dohResolvers;
    QString trailerSite;

    // A missing file gives every feature off; a file that is not a JSON object, a value of the
    // wrong type or a resolver that is not an IP literal throws DeploymentConfigError.
    static DeploymentConfig load(const QString &path);
    static DeploymentConfig fromJson(QByteArrayView bytes);
    // pathFor() the program's folder.
    static QString defaultPath();
    // "config/deployment.json" beside a program in `programFolder` (its build folder) when it is
    // there, else in the program's folder of data files of the installed tree
    // ("<prefix>/bin/../share/palimor-duru-player/config/deployment.json").
    static QString pathFor(const QString &programFolder);
};

struct DeploymentConfigError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
