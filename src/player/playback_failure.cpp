/*
 * Turns the engine's last error and log into one sentence for the user. Lines are read error
 * first, then the log from newest to oldest. The first HTTP status found decides the sentence.
 * Otherwise each category of message is tried in a fixed order against all lines, and the first
 * category that matches gives the sentence.
 */
#include "player/playback_failure.h"

#include "core/l10n/localized.h"
#include "core/l10n/text_table.h"
#include "core/util/ecma_regex.h"

#include <QRegularExpression>

namespace playback_failure {

namespace {

// The lines to read, the error first, then the log from its newest line.
QStringList linesOf(const std::optional<QString> &lastError, const QStringList &log)
{
    QStringList lines;
    if (lastError)
        lines.append(*lastError);
    for (qsizetype i = log.size() - 1; i >= 0; --i)
        lines.append(log[i]);
    return lines;
}

bool anyMatches(const QStringList &lines, const QRegularExpression &pattern)
{
    for (const QString &line : lines) {
        if (pattern.match(line).hasMatch())
            return true;
    }
    return false;
}

QString httpReason(int code)
{
    // For example, "HTTP error 404 Not Found" yields 404 and the sentence that the video does not
    // exist, while 418 falls through to the plain code sentence.
    if (code == 404 || code == 410)
        return localized::trf(u"El servidor dice que este vídeo no existe (error %d).", {code});
    if (code == 401 || code == 403)
        return localized::trf(u"El servidor no deja ver este vídeo (error %d). Puede que la cuenta no tenga "
                              u"permiso o esté usando todas sus conexiones.",
                              {code});
    if (code >= 500)
        return localized::trf(u"El servidor tuvo un fallo (error %d). Prueba más tarde.", {code});
    return localized::trf(u"El servidor respondió con el código %d.", {code});
}

} // namespace

QString reason(const std::optional<QString> &lastError, const QStringList &log)
{
    // The program's own words (a stream cut before its end) need no reading.
    if (lastError && !text_table::english(*lastError).isNull())
        return localized::tr(*lastError);

    const QStringList lines = linesOf(lastError, log);
    // \d{3}\b needs exactly three digits ending at a word boundary, so "Server returned 4040" does
    // not match.
    static const QRegularExpression http =
        ecma_regex::compile(QStringLiteral("(?:HTTP error|Server returned) (\\d{3})\\b"), true);
    // The first line with a code wins, so a code in the last error beats any in the log, and newer
    // log lines beat older ones.
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch m = http.match(line); m.hasMatch())
            return httpReason(m.captured(1).toInt());
    }
    static const QRegularExpression lookup = ecma_regex::compile(
        QStringLiteral(
            "resolve|Name or service not known|name resolution|Could not resolve|No address associated"),
        true);
    // Categories are checked in this order across all lines, so a lookup line anywhere wins over a
    // timeout line anywhere, whatever their positions.
    if (anyMatches(lines, lookup))
        return localized::tr(u"No se encontró el servidor.");
    static const QRegularExpression timeout = ecma_regex::compile(QStringLiteral("timed out|timeout"), true);
    if (anyMatches(lines, timeout))
        return localized::tr(u"La conexión tardó demasiado.");
    static const QRegularExpression secure =
        ecma_regex::compile(QStringLiteral("\\bTLS\\b|\\bSSL\\b|certificate|handshake"), true);
    if (anyMatches(lines, secure))
        return localized::tr(u"No se pudo establecer una conexión segura con el servidor.");
    static const QRegularExpression refused = ecma_regex::compile(
        QStringLiteral("Connection refused|Connection reset|No route to host|Network is unreachable|"
                       "Broken pipe|End of file|Input/output error"),
        true);
    if (anyMatches(lines, refused))
        return localized::tr(u"Sin conexión con el servidor.");
    static const QRegularExpression missing = ecma_regex::compile(QStringLiteral("No such file"), true);
    if (anyMatches(lines, missing))
        return localized::tr(u"No se encontró el archivo del vídeo.");
    static const QRegularExpression format = ecma_regex::compile(
        QStringLiteral("recognize file format|Invalid data found|No video or audio streams|unsupported|"
                       "Failed to initialize a decoder|could not find codec"),
        true);
    if (anyMatches(lines, format))
        return localized::tr(u"Este vídeo está en un formato que no se puede abrir.");
    // Nothing was recognised, so the general sentence is returned.
    return localized::tr(u"No se pudo abrir el vídeo.");
}

} // namespace playback_failure
