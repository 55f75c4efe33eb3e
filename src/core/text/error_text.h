#pragma once

#include "core/models/enums.h"
#include "core/util/instant.h"

#include <QString>

#include <exception>

class XtreamError;
struct ParseWarning;
struct XtreamAccountInfo;

// The user's words for the failures and results of the content sources, in the interface
// language. All pure: they read only the current language (and the local time zone for dates).
namespace error_text {

// Any error: the content sources' own, time-outs, lost connections, answers beyond their limits
// (too large, too slow), memory running out, unreadable files, content parental control hides;
// anything else by its message.
QString errorText(const std::exception &error);
QString errorText(const std::exception_ptr &error);

QString xtreamErrorText(const XtreamError &error);
QString parseWarningText(const ParseWarning &warning);
// "Auto", "M3U", "JSON", "Enigma2".
QString playlistFormatShortTitle(PlaylistFormat format);
// "Conexión correcta. Estado: Active. Vence: 4 mar 2026. Conexiones: 1/2."
QString connectionTestText(const XtreamAccountInfo &account);
// The expiry date of an account, or that it has none.
QString expiresText(const XtreamAccountInfo &account);
// The local date in the interface's language: "4 mar 2026", in English "Mar 4, 2026".
QString mediumDate(Instant instant);

} // namespace error_text
