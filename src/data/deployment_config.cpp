/*
 * Reads the deployment's configuration file into a DeploymentConfig and turns any malformed input
 * into a DeploymentConfigError whose message starts with the file's name. Each text field is
 * optional: absent or null gives empty text, a non-string throws, and a string is trimmed. The
 * resolver list may hold only IP literals with optional ports and, when it is not empty, exactly
 * three of them. pathFor() prefers a copy beside the program and otherwise builds a path from a
 * data folder given relative to the program's folder.
 */
#include "data/deployment_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "core/net/ip_address.h"
#include "core/util/json.h"

namespace {

// Every rejection goes through here, so each message names the file before the problem.
[[noreturn]] void invalid(const QString &what)
{
    throw DeploymentConfigError((QStringLiteral("config/deployment.json: ") + what).toStdString());
}

// Absent and null both mean the feature is off; after trimming, a value of only spaces is empty as
// well, and a number or list throws with the key's name.
QString text(const json::Object &o, std::string_view key)
{
    const json::Value *v = o.if_contains(key);
    if (!v || v->is_null())
        return {};
    if (!v->is_string())
        invalid(QString::fromLatin1(key.data(), qsizetype(key.size())) + QStringLiteral(" must be a text"));
    return json::toQString(v->as_string()).trimmed();
}

// "a.b.c.d", "a.b.c.d:port" or "[v6]:port"; a bare IPv6 literal too.
bool isResolverAddress(const QString &entry)
{
    // A bare address without a port is accepted first; the remaining forms must carry a port.
    if (ip_address::isIpv4(entry) || ip_address::isIpv6(entry))
        return true;
    QString host;
    QString port;
    // Bracketed form: "[::1]:853" gives host "::1" and port "853"; no ']' or nothing but ':' after
    // it is refused.
    if (entry.startsWith(u'[')) {
        const qsizetype close = entry.indexOf(u']');
        if (close < 0 || close + 1 >= entry.size() || entry[close + 1] != u':')
            return false;
        host = entry.mid(1, close - 1);
        port = entry.mid(close + 2);
        if (!ip_address::isIpv6(host))
            return false;
    } else {
        const qsizetype colon = entry.lastIndexOf(u':');
        if (colon < 0)
            return false;
        host = entry.left(colon);
        port = entry.mid(colon + 1);
        if (!ip_address::isIpv4(host))
            return false;
    }
    bool ok = false;
    const int n = port.toInt(&ok);
    // The port must be a whole number from 1 to 65535, so "0", an empty port and one written with
    // a leading '+' are all refused.
    return ok && n > 0 && n < 65536 && !port.startsWith(u'+');
}

} // namespace

DeploymentConfig DeploymentConfig::fromJson(QByteArrayView bytes)
{
    const auto document = json::parse(bytes);
    if (!document || !document->is_object())
        invalid(QStringLiteral("not a JSON object"));
    const json::Object &o = document->as_object();
    DeploymentConfig c;
    c.webServiceBase = text(o, "webServiceBase");
    c.downloadSite = text(o, "downloadSite");
    c.syncAccountCode = text(o, "syncAccountCode");
    c.tmdbApiKey = text(o, "tmdbApiKey");
    c.tmdbApiBase = text(o, "tmdbApiBase");
    c.tmdbImageBase = text(o, "tmdbImageBase");
    c.trailerSite = text(o, "trailerSite");
    // A null list counts as absent, leaving the resolvers empty.
    if (const json::Value *list = o.if_contains("dohResolvers"); list && !list->is_null()) {
        if (!list->is_array())
            invalid(QStringLiteral("dohResolvers must be a list"));
        for (const json::Value &e : list->as_array()) {
            // A non-string entry becomes empty text and so fails the address check below.
            const QString entry = e.is_string() ? json::toQString(e.as_string()).trimmed() : QString();
            if (!isResolverAddress(entry))
                invalid(QStringLiteral("dohResolvers entries must be IP addresses with an optional port"));
            c.dohResolvers.append(entry);
        }
        // An empty list is allowed and leaves the fallback off; any other count than three, such
        // as two entries, throws.
        if (!c.dohResolvers.isEmpty() && c.dohResolvers.size() != 3)
            invalid(QStringLiteral("dohResolvers must list three resolvers"));
    }
    return c;
}

// A missing file is not an error and gives the all-empty configuration, but a file that exists and
// cannot be opened throws.
DeploymentConfig DeploymentConfig::load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        invalid(QStringLiteral("cannot be read: ") + file.errorString());
    return fromJson(file.readAll());
}

QString DeploymentConfig::defaultPath()
{
    return pathFor(QCoreApplication::applicationDirPath());
}

// The copy beside the program wins whenever it exists; otherwise the relative data path is joined
// and cleaned of its "..".
QString DeploymentConfig::pathFor(const QString &programFolder)
{
    const QDir folder(programFolder);
    const QString beside = folder.filePath(QStringLiteral("config/deployment.json"));
    if (QFile::exists(beside))
        return beside;
    // The data folder of the installed tree, relative to the program's: the prefix moves as a whole.
    return QDir::cleanPath(
        folder.filePath(QStringLiteral(PALIMOR_INSTALLED_DATA_FROM_PROGRAM "/config/deployment.json")));
}
