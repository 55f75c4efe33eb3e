/*
 * Formats the player page's readouts from the engine's state: clock text, the quality label, the
 * localized status and fit names, and the label/value rows of the signal-health overlay. Each
 * function reads the engine when called and keeps no state, so callers recompute them whenever the
 * values should update.
 */
#include "ui/player/player_readouts.h"

#include "core/l10n/localized.h"
#include "player/player_engine.h"

#include <cmath>

using localized::tr;

namespace player_readouts {

namespace {

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString clock(std::chrono::milliseconds duration)
{
    // Negative durations show as zero and milliseconds are dropped: 3725000 ms is 3725 s, that is
    // 1 h, 2 min, 5 s, shown as "1:02:05"; 59999 ms shows "00:59".
    const qint64 total = std::max<qint64>(0, duration.count() / 1000);
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const qint64 seconds = total % 60;
    if (hours == 0)
        return twoDigits(minutes) + u':' + twoDigits(seconds);
    return QString::number(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds);
}

QString qualityValue(const PlayerEngine &engine)
{
    // A chosen id missing from the quality list falls through to the automatic label below.
    if (const std::optional<QString> &chosen = engine.chosenQuality()) {
        for (const QualityOption &q : engine.qualities()) {
            if (q.id == *chosen)
                return QString::number(q.height) + u'p';
        }
    }
    QStringList parts;
    if (!engine.qualities().isEmpty())
        parts.append(tr(u"Automática"));
    // With qualities offered and a 1080-line picture the value is the localized "Automática", then
    // " · 1080p".
    if (engine.videoHeight().value_or(0) > 0)
        parts.append(QString::number(*engine.videoHeight()) + u'p');
    return parts.join(QStringLiteral(" · "));
}

QString statusName(PlaybackStatus status)
{
    switch (status) {
    case PlaybackStatus::idle:
        return QStringLiteral("—");
    case PlaybackStatus::loading:
        return tr(u"Conectando…");
    case PlaybackStatus::playing:
        return tr(u"Reproduciendo");
    case PlaybackStatus::paused:
        return tr(u"En pausa");
    case PlaybackStatus::buffering:
        return tr(u"Cargando…");
    case PlaybackStatus::ended:
        return tr(u"Terminado");
    case PlaybackStatus::failed:
        return tr(u"Error");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString fitName(VideoFit fit)
{
    switch (fit) {
    case VideoFit::fit:
        return tr(u"Ajustar");
    case VideoFit::fill:
        return tr(u"Llenar");
    case VideoFit::stretch:
        return tr(u"Estirar");
    }
    return {};
}

QList<HealthRow> healthRows(const PlayerEngine &engine, PlaybackStatus status,
                            std::chrono::milliseconds position)
{
    QList<HealthRow> rows;
    rows.append({tr(u"Motor"), QStringLiteral("libmpv")});
    rows.append({tr(u"Estado"), statusName(status)});
    const qint64 width = engine.videoWidth().value_or(0);
    // The size shows only when both dimensions are reported and the width is at least 1; otherwise
    // a dash.
    const bool sized = engine.videoWidth() && engine.videoHeight() && width >= 1;
    rows.append({tr(u"Resolución"), sized ? QString::number(width) + QStringLiteral(" × ") +
                                                 QString::number(*engine.videoHeight())
                                           : QStringLiteral("—")});
    const QString quality = qualityValue(engine);
    rows.append({tr(u"Calidad"), quality.isEmpty() ? QStringLiteral("—") : quality});
    // The engine reports the media time cached up to; what counts is how far that is ahead.
    const qint64 ahead = std::max<qint64>(0, (engine.buffered() - position).count());
    // Whole seconds, truncated: 5400 ms ahead shows "5 s".
    rows.append({tr(u"Búfer"), QString::number(ahead / 1000) + QStringLiteral(" s")});
    // The audio row is left out unless the bitrate is positive; 128000 shows as "128 kb/s".
    if (engine.audioBitrate() > 0)
        rows.append({tr(u"Audio"),
                     QString::number(qint64(std::llround(engine.audioBitrate() / 1000))) + QStringLiteral(" kb/s")});
    return rows;
}

} // namespace player_readouts
