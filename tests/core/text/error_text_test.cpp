/*
 * Checks the texts that error_text shows the user for each kind of failure, parse warning, account
 * test and date, in Spanish and in English. Each case holds a builder and both expected texts, and
 * check runs the builder once under each interface language, which InterfaceLanguage objects set
 * for their scope. textOf wraps a typed error in such a builder, and some cases pass the error as
 * an exception pointer instead, which must give the same text. Dates depend on the process's time
 * zone, so TimeZone sets it around the date checks and puts it back afterwards.
 */
#include "core/data/secret_store.h"
#include "core/net/network_error.h"
#include "core/parsers/parse_warning.h"
#include "core/text/error_text.h"
#include "core/tmdb/tmdb_error.h"
#include "core/util/address_policy.h"
#include "core/util/file_system_error.h"
#include "core/util/iso_date.h"
#include "core/util/out_of_memory.h"
#include "core/xtream/xtream_account_info.h"
#include "core/xtream/xtream_error.h"

#include "support/interface_language.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QUnhandledException>

#include <ctime>
#include <functional>
#include <vector>

using test_support::InterfaceLanguage;

namespace {

// One case: build is called again for each language so the text is made under the language set at
// that moment, and both expected texts are UTF-16 literals so non-ASCII letters compare exactly.
struct Texts
{
    const char *what;
    std::function<QString()> build;
    const char16_t *spanish;
    const char16_t *english;
};

// Spanish is set in an inner block so that its InterfaceLanguage ends before the English one is
// made, and the English one then lasts to the end of the loop body.
void check(const std::vector<Texts> &cases)
{
    for (const Texts &c : cases) {
        SCOPED_TRACE(c.what);
        {
            InterfaceLanguage spanish(AppLanguage::spanish);
            EXPECT_EQ(c.build(), QString::fromUtf16(c.spanish));
        }
        InterfaceLanguage english(AppLanguage::english);
        EXPECT_EQ(c.build(), QString::fromUtf16(c.english));
    }
}

// The error is captured by value, so the builder can outlive the argument and be run once per
// language.
template <typename E>
std::function<QString()> textOf(E error)
{
    return [error] { return error_text::errorText(error); };
}

// Several kinds share one text: the total and idle time-outs both read "took too long", a refused
// socket reads "No connection", and an HttpStatusError reads like an Xtream http error. A status,
// code or file reason is appended as given, an http error without a code shows 0, and a disabled
// account without a status ends at the colon. The size limit is shown in decimal megabytes: 512 ×
// 1024 × 1024 = 536,870,912 bytes reads "536 MB".
TEST(ErrorText, EveryKindOfError)
{
    check({
        {"bad server address", textOf(XtreamError(XtreamErrorKind::badServerUrl)),
         u"La dirección del servidor no es válida. Usa el formato http://servidor:puerto",
         u"The server address isn't valid. Use the form http://server:port"},
        {"wrong login", textOf(XtreamError(XtreamErrorKind::authFailed)),
         u"Usuario o contraseña incorrectos.", u"Wrong username or password."},
        {"disabled, no status", textOf(XtreamError::accountDisabled(std::nullopt)),
         u"La cuenta no está activa. Estado:", u"The account is not active. Status:"},
        {"disabled", textOf(XtreamError::accountDisabled(QStringLiteral("Banned"))),
         u"La cuenta no está activa. Estado: Banned", u"The account is not active. Status: Banned"},
        {"http", textOf(XtreamError::http(403)), u"El servidor respondió con el código HTTP 403.",
         u"The server replied with HTTP code 403."},
        {"http, no code", textOf(XtreamError(XtreamErrorKind::http)),
         u"El servidor respondió con el código HTTP 0.", u"The server replied with HTTP code 0."},
        {"empty", textOf(XtreamError(XtreamErrorKind::emptyResponse)), u"El servidor no devolvió datos.",
         u"The server returned no data."},
        {"decoding", textOf(XtreamError(XtreamErrorKind::decoding)),
         u"No se pudo interpretar la respuesta del servidor.", u"The server response could not be read."},
        {"time-out", textOf(TimeoutError(TimeoutError::Phase::total, QStringLiteral("Timed out"))),
         u"La conexión tardó demasiado.", u"The connection took too long."},
        {"body time-out", textOf(TimeoutError(TimeoutError::Phase::idle, QStringLiteral("Timed out"))),
         u"La conexión tardó demasiado.", u"The connection took too long."},
        {"socket", textOf(SocketError(QStringLiteral("Connection refused"), false, 111)),
         u"Sin conexión con el servidor.", u"No connection to the server."},
        {"too slow", textOf(TimeoutError(TimeoutError::Phase::slow, QStringLiteral("Too slow"))),
         u"El servidor envía los datos demasiado despacio.", u"The server is sending the data too slowly."},
        {"too large", textOf(BodyTooLargeError(512LL * 1024 * 1024)),
         u"La respuesta del servidor es demasiado grande: más de 536 MB.",
         u"The server's answer is too large: over 536 MB."},
        {"list address refused", textOf(HttpStatusError(404)), u"El servidor respondió con el código HTTP 404.",
         u"The server replied with HTTP code 404."},
        {"memory", textOf(OutOfMemoryError()), u"No hay memoria suficiente para leer estos datos.",
         u"There is not enough memory to read this data."},
        {"memory, from a worker",
         [] {
             // A bad_alloc thrown in a worker arrives wrapped in a QUnhandledException;
             // out_of_memory::typed is given that wrapper, and the resulting text must match the
             // one for a direct OutOfMemoryError.
             return error_text::errorText(out_of_memory::typed(
                 std::make_exception_ptr(QUnhandledException(std::make_exception_ptr(std::bad_alloc())))));
         },
         u"No hay memoria suficiente para leer estos datos.", u"There is not enough memory to read this data."},
        {"missing file",
         textOf(
             FileSystemError(FileSystemError::Reason::notFound, QStringLiteral("No such file or directory"))),
         u"No se pudo leer el archivo: No such file or directory",
         u"The file could not be read: No such file or directory"},
        {"access denied",
         textOf(FileSystemError(FileSystemError::Reason::accessDenied, QStringLiteral("Permission denied"))),
         u"No se pudo leer el archivo: Permission denied", u"The file could not be read: Permission denied"},
        {"plain exception", textOf(std::runtime_error("Exception: La lista está vacía")),
         u"La lista está vacía", u"La lista está vacía"},
        {"tls", textOf(TlsError(QStringLiteral("Certificate rejected for host panel.example"))),
         u"No se pudo establecer una conexión segura con el servidor.",
         u"A secure connection to the server could not be made."},
        {"secure store",
         textOf(SecretStoreError("cannot write to the secure store: The name org.freedesktop.secrets was not "
                                 "provided by any .service files (dbus-launch)")),
         u"No se pudo guardar la contraseña: el almacén seguro del sistema no está disponible. "
         u"Desbloquéalo e inténtalo de nuevo.",
         u"The password could not be saved: the system's secure store is not available. Unlock it and try "
         u"again."},
        {"film database", textOf(TmdbError::http(500)), u"TmdbError(TmdbErrorKind.http, 500)",
         u"TmdbError(TmdbErrorKind.http, 500)"},
        {"refused to play",
         textOf(RefusedAddressError(RefusedAddressError::Use::play, *Uri::parse(u"EDL://x;y"))),
         u"Por seguridad no se abre esta dirección de tipo «edl»: solo se reproducen direcciones de red "
         u"(http, https, rtsp, rtmp, udp, rtp, mms) y los archivos de tus listas locales y de tus descargas.",
         u"This “edl” address is not opened, for your safety: only network addresses (http, https, rtsp, "
         u"rtmp, udp, rtp, mms) and the files of your local playlists and your downloads are played."},
        {"refused to play a path",
         textOf(RefusedAddressError(RefusedAddressError::Use::play, *Uri::parse(u"/etc/passwd"))),
         u"Por seguridad no se abre esta dirección de tipo «file»: solo se reproducen direcciones de red "
         u"(http, https, rtsp, rtmp, udp, rtp, mms) y los archivos de tus listas locales y de tus descargas.",
         u"This “file” address is not opened, for your safety: only network addresses (http, https, rtsp, "
         u"rtmp, udp, rtp, mms) and the files of your local playlists and your downloads are played."},
        {"refused to download",
         textOf(RefusedAddressError(RefusedAddressError::Use::download, *Uri::parse(u"rtmp://h/x"))),
         u"Esta dirección de tipo «rtmp» no se puede descargar: solo se descargan direcciones http y https.",
         u"This “rtmp” address can't be downloaded: only http and https addresses are downloaded."},
        {"caught as a pointer",
         [] { return error_text::errorText(std::make_exception_ptr(XtreamError::http(404))); },
         u"El servidor respondió con el código HTTP 404.", u"The server replied with HTTP code 404."},
    });
}

// Whatever the HTTP engine fails with is said in the user's words, never in libcurl's.
TEST(ErrorText, EveryFailureOfTheHttpEngine)
{
    using Reason = ProtocolError::Reason;
    // Each protocol case carries the same raw text, "raw", which never appears in the results, so
    // the sentence comes from the reason alone.
    const auto protocol = [](Reason reason) { return textOf(ProtocolError(QStringLiteral("raw"), reason)); };
    // A cancelled request and any other NetworkError get their own sentences, while a failed
    // lookup and the connect and head time-outs share the socket and time-out texts above.
    check({
        {"not an address", protocol(Reason::badAddress), u"La dirección no es válida.",
         u"The address is not valid."},
        {"not http", protocol(Reason::unsupportedScheme),
         u"Solo se pueden usar direcciones que empiezan por http:// o https://.",
         u"Only addresses that start with http:// or https:// can be used."},
        {"redirect loop", protocol(Reason::tooManyRedirects), u"El servidor redirigió demasiadas veces.",
         u"The server redirected too many times."},
        {"redirect elsewhere", protocol(Reason::badRedirect),
         u"El servidor redirigió a una dirección que no es http ni https.",
         u"The server redirected to an address that is not http or https."},
        {"malformed answer", protocol(Reason::badAnswer), u"El servidor mandó una respuesta no válida.",
         u"The server sent an invalid response."},
        {"cancelled", textOf(RequestCancelled()), u"La petición se canceló.", u"The request was cancelled."},
        {"anything else of the engine", textOf(NetworkError(QStringLiteral("Failure when receiving data"))),
         u"Falló la comunicación con el servidor.", u"Communication with the server failed."},
        {"lookup", textOf(SocketError(QStringLiteral("Could not resolve host: x.invalid"), true)),
         u"Sin conexión con el servidor.", u"No connection to the server."},
        {"connect time-out", textOf(TimeoutError(TimeoutError::Phase::connect, QStringLiteral("Timeout"))),
         u"La conexión tardó demasiado.", u"The connection took too long."},
        {"head time-out", textOf(TimeoutError(TimeoutError::Phase::head, QStringLiteral("Timeout"))),
         u"La conexión tardó demasiado.", u"The connection took too long."},
    });
}

// The mismatch text names the warning's two formats, and a mismatch made without formats names
// Auto on both sides.
TEST(ErrorText, ParseWarningsAndFormats)
{
    using W = ParseWarning;
    // Turns a warning into a builder of the same shape that textOf gives for errors, so check can
    // run it under both languages.
    const auto text = [](W w) { return [w] { return error_text::parseWarningText(w); }; };
    check({
        {"mismatch", text(W(ParseWarningCode::formatMismatch, PlaylistFormat::json, PlaylistFormat::m3u)),
         u"El contenido no coincidía con JSON; se leyó como M3U.",
         u"The content did not match JSON; it was read as M3U."},
        {"mismatch without formats", text(W(ParseWarningCode::formatMismatch)),
         u"El contenido no coincidía con Auto; se leyó como Auto.",
         u"The content did not match Auto; it was read as Auto."},
        {"invalid JSON", text(W(ParseWarningCode::invalidJson)), u"El archivo no es JSON válido.",
         u"The file is not valid JSON."},
        {"no streams", text(W(ParseWarningCode::jsonWithoutStreams)),
         u"El JSON se leyó pero no se encontró ningún campo con una dirección de stream.",
         u"The JSON was read but no field with a stream address was found."},
        {"no http services", text(W(ParseWarningCode::enigma2WithoutHttp)),
         u"Se encontraron líneas #SERVICE pero ninguna traía una dirección http. Los bouquets que apuntan a "
         u"servicios DVB del receptor no se pueden reproducir desde este equipo.",
         u"#SERVICE lines were found but none carried an http address. Bouquets pointing to the receiver's "
         u"DVB services cannot be played from this computer."},
        {"enigma2", [] { return error_text::playlistFormatShortTitle(PlaylistFormat::enigma2); }, u"Enigma2",
         u"Enigma2"},
    });
}

// The process's time zone for the life of the object.
class TimeZone
{
public:
    // Records whether TZ was set and its value before overwriting it; tzset makes the C library
    // read TZ again, so local-time conversions use the new zone at once.
    explicit TimeZone(const char *tz)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    // Puts TZ back as it was, unsetting it when it had not been set before, and calls tzset again
    // so later conversions see the restored zone.
    ~TimeZone()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // Tells an empty TZ apart from an absent one, which m_previous alone cannot do, since qgetenv
    // gives an empty array in both cases.
    bool m_had;
    QByteArray m_previous;
};

// Parses an ISO date text and dereferences the result, so each text given here has to parse.
Instant at(const char16_t *iso)
{
    return *iso_date::parse(QString::fromUtf16(iso));
}

TEST(ErrorText, AccountTestLineAndDates)
{
    XtreamAccountInfo account;
    account.status = QStringLiteral("Active");
    account.activeConnections = 1;
    account.maxConnections = 2;
    XtreamAccountInfo expiring = account;
    // Half past midnight UTC on 5 March.
    expiring.expiresAt = at(u"2026-03-05T00:30:00Z");

    // In the POSIX form "<-05>5" the zone is five hours behind UTC, so 00:30 UTC on 5 March is
    // 19:30 on 4 March locally, which is why the expiry reads 4 March.
    const TimeZone fiveHoursBehind("<-05>5");
    check({
        {"no expiry", [account] { return error_text::connectionTestText(account); },
         u"Conexión correcta. Estado: Active. Vence: Sin vencimiento. Conexiones: 1/2.",
         u"Connection works. Status: Active. Expires: No expiry date. Connections: 1/2."},
        {"local date", [expiring] { return error_text::connectionTestText(expiring); },
         u"Conexión correcta. Estado: Active. Vence: 4 mar 2026. Conexiones: 1/2.",
         u"Connection works. Status: Active. Expires: Mar 4, 2026. Connections: 1/2."},
    });

    // Made while fiveHoursBehind is alive, this object is destroyed first, so TZ goes back to five
    // hours behind and then to what it was before the test; in UTC, noon on the 9th stays the 9th.
    const TimeZone utc("UTC0");
    InterfaceLanguage spanish(AppLanguage::spanish);
    // Spanish short month names, lower case and without a period, indexed by month minus one.
    const char16_t *months[] = {u"ene", u"feb", u"mar", u"abr", u"may", u"jun",
                                u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"};
    for (int m = 1; m <= 12; ++m) {
        // Pads the month to two digits, so month 3 gives "2024-03-09T12:00:00Z".
        const QString iso = QStringLiteral("2024-%1-09T12:00:00Z").arg(m, 2, 10, QLatin1Char('0'));
        // utf16 gives the QString's own buffer, which lives as long as iso does, so the pointer
        // holds for the call to at.
        EXPECT_EQ(error_text::mediumDate(at(reinterpret_cast<const char16_t *>(iso.utf16()))),
                  QStringLiteral("9 ") + QString::fromUtf16(months[m - 1]) + QStringLiteral(" 2024"));
    }
    // A year below 1000 keeps four digits, "0987", and 23:00 UTC stays on the 31st because the
    // zone is now UTC.
    EXPECT_EQ(error_text::mediumDate(at(u"0987-12-31T23:00:00Z")), QStringLiteral("31 dic 0987"));
    // English puts the month first and a comma after the day, as in "Dec 23, 2026".
    InterfaceLanguage english(AppLanguage::english);
    EXPECT_EQ(error_text::mediumDate(at(u"2026-12-23T12:00:00Z")), QStringLiteral("Dec 23, 2026"));
    EXPECT_EQ(error_text::mediumDate(at(u"0987-12-31T23:00:00Z")), QStringLiteral("Dec 31, 0987"));
}

} // namespace
