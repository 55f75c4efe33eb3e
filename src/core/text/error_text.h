#pragma once

#include "core/models/enums.h"
#include "core/util/instant.h"

#include <QString>

#include <exception>
#include <optional>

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
// "La cuenta venció el 5 mar 2018. …" for an account whose expiry lies before `now`: the panel
// still answers, but the account cannot play. None while it has not expired.
std::optional<QString> expiredText(const XtreamAccountInfo &account, Instant now);
// The local date in the interface's language: "4 mar 2026", in English "Mar 4, 2026".
QString mediumDate(Instant instant);

} // namespace error_text
