#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What made a playback fail, in the user's words, read from the engine's last error and its log:
// libmpv's own lines ("Failed to open http://…", "HTTP error 404 Not Found") are English and name
// the address, not the reason, so the page shows this first and the raw line only as detail.
namespace playback_failure {

// "El servidor dice que este vídeo no existe (error 404).", "No se encontró el servidor.", …;
// a general sentence when nothing known is found. In the interface's language.
QString reason(const std::optional<QString> &lastError, const QStringList &log);

} // namespace playback_failure
