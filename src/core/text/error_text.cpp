/*
 * Turns the app's failures, parse warnings and panel account details into sentences in the
 * interface language. errorText tests the exception's dynamic type in a fixed order and returns
 * the text of the first type that matches. An exception that also derives from a type tested later
 * gets the earlier, more specific text. Generic HTTP status failures reuse xtreamErrorText, so
 * panel and plain HTTP errors read the same. connectionTestText and expiredText build on
 * expiresText and mediumDate, which pick the month names and the word order by the interface
 * language.
 */
#include "core/text/error_text.h"

#include "core/data/secret_store.h"
#include "core/l10n/localized.h"
#include "core/models/blocked_content_error.h"
#include "core/net/network_error.h"
#include "core/parsers/parse_warning.h"
#include "core/util/address_policy.h"
#include "core/util/entry_limit.h"
#include "core/util/file_system_error.h"
#include "core/util/out_of_memory.h"
#include "core/util/text.h"
#include "core/xtream/xtream_account_info.h"
#include "core/xtream/xtream_error.h"

#include <QDate>
#include <QDateTime>

using localized::tr;
using localized::trf;

namespace error_text {

QString errorText(const std::exception &error)
{
    // Panel errors come first and go through xtreamErrorText, which picks the sentence by their
    // kind.
    if (const auto *xtream = dynamic_cast<const XtreamError *>(&error))
        return xtreamErrorText(*xtream);
    // Only the slow phase means data arrived too slowly; every other phase reads as a connection
    // that took too long.
    if (const auto *timeout = dynamic_cast<const TimeoutError *>(&error)) {
        if (timeout->phase == TimeoutError::Phase::slow)
            return tr(u"El servidor envía los datos demasiado despacio.");
        return tr(u"La conexión tardó demasiado.");
    }
    if (dynamic_cast<const SocketError *>(&error))
        return tr(u"Sin conexión con el servidor.");
    // The limit is divided by a million before it is shown, so a limit of 50'000'000 reads "más de
    // 50 MB".
    if (const auto *large = dynamic_cast<const BodyTooLargeError *>(&error))
        return trf(u"La respuesta del servidor es demasiado grande: más de %d MB.", {large->limit / 1'000'000});
    // A bare HTTP status is wrapped as a panel http error so it gets the same text: status 404
    // gives "El servidor respondió con el código HTTP 404."
    if (const auto *status = dynamic_cast<const HttpStatusError *>(&error))
        return xtreamErrorText(XtreamError::http(status->status));
    // The engine's own messages are libcurl's, in English: never shown.
    if (dynamic_cast<const TlsError *>(&error))
        return tr(u"No se pudo establecer una conexión segura con el servidor.");
    // Each listed reason has its own sentence; badAnswer leaves the switch and falls through to
    // the generic invalid-answer text below it.
    if (const auto *protocol = dynamic_cast<const ProtocolError *>(&error)) {
        switch (protocol->reason) {
        case ProtocolError::Reason::badAddress:
            return tr(u"La dirección no es válida.");
        case ProtocolError::Reason::unsupportedScheme:
            return tr(u"Solo se pueden usar direcciones que empiezan por http:// o https://.");
        case ProtocolError::Reason::tooManyRedirects:
            return tr(u"El servidor redirigió demasiadas veces.");
        case ProtocolError::Reason::badRedirect:
            return tr(u"El servidor redirigió a una dirección que no es http ni https.");
        case ProtocolError::Reason::badAnswer:
            break;
        }
        return tr(u"El servidor mandó una respuesta no válida.");
    }
    if (dynamic_cast<const RequestCancelled *>(&error))
        return tr(u"La petición se canceló.");
    // Comes after the specific network types, so it only catches a network error none of those
    // checks matched.
    if (dynamic_cast<const NetworkError *>(&error))
        return tr(u"Falló la comunicación con el servidor.");
    if (dynamic_cast<const OutOfMemoryError *>(&error))
        return tr(u"No hay memoria suficiente para leer estos datos.");
    // The entry limit is shown in millions: a limit of 5'000'000 reads "más de 5 millones".
    if (const auto *many = dynamic_cast<const TooManyEntriesError *>(&error))
        return trf(u"La lista tiene más de %d millones de entradas: es demasiado grande para cargarla.",
                   {many->limit / 1'000'000});
    // The store's own text names the desktop's services ("D-Bus", "Secret Service"): not the
    // user's words.
    if (dynamic_cast<const SecretStoreError *>(&error)) {
        // clang-format off
        return tr(u"No se pudo guardar la contraseña: el almacén seguro del sistema no está disponible. Desbloquéalo e inténtalo de nuevo.");
        // clang-format on
    }
    // The file error's own message is appended after the colon and a space.
    if (const auto *file = dynamic_cast<const FileSystemError *>(&error))
        return tr(u"No se pudo leer el archivo:") + u' ' + file->message();
    if (dynamic_cast<const BlockedContentError *>(&error))
        return tr(u"Este contenido está bloqueado por el control parental.");
    // The scheme is quoted in both texts; only the download use gets the shorter, http/https-only
    // sentence.
    if (const auto *refused = dynamic_cast<const RefusedAddressError *>(&error)) {
        // clang-format off
        if (refused->use == RefusedAddressError::Use::download)
            return localized::trf(u"Esta dirección de tipo «%s» no se puede descargar: solo se descargan direcciones http y https.", {refused->scheme});
        return localized::trf(u"Por seguridad no se abre esta dirección de tipo «%s»: solo se reproducen direcciones de red (http, https, rtsp, rtmp, udp, rtp, mms) y los archivos de tus listas locales y de tus descargas.", {refused->scheme});
        // clang-format on
    }
    // For any other exception, what() is read as UTF-8 and a leading "Exception: " is cut off,
    // which is 11 characters.
    QString message = QString::fromUtf8(error.what());
    if (message.startsWith(u"Exception: "))
        message.remove(0, 11);
    return message;
}

// Rethrows the stored exception to recover its dynamic type. A null pointer, or anything that is
// not a std::exception, gives an empty string.
QString errorText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
    }
    return QString();
}

QString xtreamErrorText(const XtreamError &error)
{
    switch (error.kind) {
    case XtreamErrorKind::badServerUrl:
        return tr(u"La dirección del servidor no es válida. Usa el formato http://servidor:puerto");
    case XtreamErrorKind::authFailed:
        return tr(u"Usuario o contraseña incorrectos.");
    // The status is appended after the label and the result is trimmed, so a missing status leaves
    // "…Estado:" with no trailing space.
    case XtreamErrorKind::accountDisabled:
        return text::trimmed(
            QString(tr(u"La cuenta no está activa. Estado:") + u' ' + error.status.value_or(QString())));
    // A missing code prints as 0.
    case XtreamErrorKind::http:
        return tr(u"El servidor respondió con el código HTTP") + u' ' +
               QString::number(error.httpCode.value_or(0)) + u'.';
    case XtreamErrorKind::emptyResponse:
        return tr(u"El servidor no devolvió datos.");
    case XtreamErrorKind::decoding:
        return tr(u"No se pudo interpretar la respuesta del servidor.");
    }
    // Reached only for a kind value outside the listed cases; gives an empty string.
    return QString();
}

QString parseWarningText(const ParseWarning &warning)
{
    switch (warning.code) {
    case ParseWarningCode::formatMismatch:
        // Names the expected format and the format actually used; a missing side prints as "Auto".
        return tr(u"El contenido no coincidía con") + u' ' +
               playlistFormatShortTitle(warning.from.value_or(PlaylistFormat::auto_)) + QStringLiteral("; ") +
               tr(u"se leyó como") + u' ' +
               playlistFormatShortTitle(warning.to.value_or(PlaylistFormat::auto_)) + u'.';
    case ParseWarningCode::invalidJson:
        return tr(u"El archivo no es JSON válido.");
    case ParseWarningCode::jsonWithoutStreams:
        return tr(u"El JSON se leyó pero no se encontró ningún campo con una dirección de stream.");
    case ParseWarningCode::enigma2WithoutHttp:
        return tr(
            u"Se encontraron líneas #SERVICE pero ninguna traía una dirección http. Los bouquets que apuntan "
            u"a servicios DVB del receptor no se pueden reproducir desde este equipo.");
    }
    return QString();
}

QString playlistFormatShortTitle(PlaylistFormat format)
{
    switch (format) {
    case PlaylistFormat::auto_:
        return tr(u"Auto");
    case PlaylistFormat::m3u:
        return QStringLiteral("M3U");
    case PlaylistFormat::json:
        return QStringLiteral("JSON");
    case PlaylistFormat::enigma2:
        return QStringLiteral("Enigma2");
    }
    return QString();
}

// Connections are printed as active/maximum, for example 1/2.
QString connectionTestText(const XtreamAccountInfo &account)
{
    return tr(u"Conexión correcta. Estado:") + u' ' + account.status + QStringLiteral(". ") + tr(u"Vence:") +
           u' ' + expiresText(account) + QStringLiteral(". ") + tr(u"Conexiones:") + u' ' +
           QString::number(account.activeConnections) + u'/' + QString::number(account.maxConnections) + u'.';
}

// An expiry equal to now already counts as expired, because only a later expiry returns none. An
// account with no expiry never expires.
std::optional<QString> expiredText(const XtreamAccountInfo &account, Instant now)
{
    if (!account.expiresAt || *account.expiresAt > now)
        return std::nullopt;
    return tr(u"La cuenta venció el") + u' ' + mediumDate(*account.expiresAt) + QStringLiteral(". ") +
           tr(u"Pide a tu proveedor que la renueve.");
}

QString expiresText(const XtreamAccountInfo &account)
{
    if (!account.expiresAt)
        return tr(u"Sin vencimiento");
    return mediumDate(*account.expiresAt);
}

// Converts to local time before taking the date. The month (1 to 12) selects entry month-1 of the
// table. The year is zero-padded to four digits, so year 987 prints as "0987". English puts the
// month first and a comma before the year.
QString mediumDate(Instant instant)
{
    static const char16_t *const months[] = {u"ene", u"feb", u"mar", u"abr", u"may", u"jun",
                                             u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"};
    static const char16_t *const englishMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                    u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    const QDate date = instant.toDateTime().toLocalTime().date();
    const QString day = QString::number(date.day());
    const QString year = QString::number(date.year()).rightJustified(4, u'0');
    if (Localized::usesEnglish())
        return QString::fromUtf16(englishMonths[date.month() - 1]) + u' ' + day + QStringLiteral(", ") + year;
    return day + u' ' + QString::fromUtf16(months[date.month() - 1]) + u' ' + year;
}

} // namespace error_text
