/*
 * Builds the libmpv settings the engine applies, as plain name and value lists: a fixed set for
 * every engine once the core is initialised, and a per-source set for each open that overwrites
 * whatever an earlier source left. Two helpers turn millisecond times into the seconds texts used
 * for the start of a file and for seeks. Nothing here talks to libmpv; the engine applies the
 * lists in the order they are built.
 */
#include "player/mpv_options.h"

#include "core/models/playback_source.h"
#include "core/util/number_format.h"

#include <algorithm>
#include <cmath>

namespace mpv_options {

namespace {

// A single-text setting; list is left empty so the value is set as one string.
Setting text(const char *name, QString value)
{
    return Setting{.name = name, .text = std::move(value), .list = std::nullopt};
}

} // namespace

// Keeps the protocols in a fixed order and drops only "file" for remote sources, e.g.
// protocolWhitelist(false) gives protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto].
QString protocolWhitelist(bool localFile)
{
    QStringList protocols = {QStringLiteral("udp"),  QStringLiteral("rtp"),   QStringLiteral("tcp"),
                             QStringLiteral("tls"),  QStringLiteral("data"),  QStringLiteral("file"),
                             QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto")};
    if (!localFile)
        protocols.removeAll(QStringLiteral("file"));
    return QStringLiteral("protocol_whitelist=[") + protocols.join(u',') + u']';
}

// The network-timeout of 5 seconds and the demuxer-lavf-o value here are only a starting point:
// forOpen sets both again on every open, and this demuxer-lavf-o never allows "file".
QList<Setting> afterInitialisation()
{
    const QString no = QStringLiteral("no");
    const QString yes = QStringLiteral("yes");
    QList<Setting> settings = {
        text("idle", yes),
        text("pause", yes),
        text("keep-open", yes),
        text("audio-display", no),
        text("network-timeout", QStringLiteral("5")),
        text("tls-verify", yes),
        text("scale", QStringLiteral("bilinear")),
        text("dscale", QStringLiteral("bilinear")),
    };
    // Rendering refinements turned off, alongside the bilinear scalers above.
    for (const char *name : {"dither", "correct-downscaling", "linear-downscaling", "sigmoid-upscaling",
                             "hdr-compute-peak", "hr-seek-framedrop"})
        settings.append(text(name, no));
    for (const char *name :
         {"cache", "cache-on-disk", "hr-seek", "subs-fallback", "subs-with-matching-audio"})
        settings.append(text(name, yes));
    settings.append({
        text("osc", no),
        text("osd-level", QStringLiteral("0")),
        text("title", QStringLiteral("Palimor")),
        text("demuxer-max-bytes", QStringLiteral("33554432")),
        text("demuxer-max-back-bytes", QStringLiteral("33554432")),
        text("vo", QStringLiteral("null")),
        text("demuxer-lavf-o", QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,") +
                                   protocolWhitelist(false)),
        // libmpv draws no subtitles: the page's video view shows the subtitle text.
        text("sub-ass", no),
        text("sub-visibility", no),
        text("secondary-sub-visibility", no),
    });
    return settings;
}

QList<Setting> forOpen(const PlaybackSource &source, int networkTimeoutSeconds,
                       const QString &defaultUserAgent)
{
    QList<Setting> settings;
    // An empty user agent counts as none, so the default is sent instead of an empty header.
    const bool hasUserAgent = source.userAgent && !source.userAgent->isEmpty();
    settings.append(text("user-agent", hasUserAgent ? *source.userAgent : defaultUserAgent));
    // Replaces the whole value set at construction, so the protocol white list goes in again.
    settings.append(
        text("demuxer-lavf-o",
             QStringLiteral("allowed_extensions=ALL,allowed_segment_extensions=ALL,extension_picky=0,") +
                 protocolWhitelist(source.localFileAllowed && source.isLocalFile())));
    settings.append(
        text("stream-lavf-o", QStringLiteral("reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,"
                                             "reconnect_delay_max=5")));
    settings.append(text("network-timeout", QString::number(networkTimeoutSeconds)));
    // Each header becomes "Name: value"; with no headers the text and the list are both empty,
    // which clears the headers of the previous open.
    QStringList headers;
    for (const auto &[name, value] : source.headers)
        headers.append(name + QStringLiteral(": ") + value);
    settings.append(Setting{.name = "http-header-fields", .text = headers.join(u','), .list = headers});
    settings.append(text("tls-verify", QStringLiteral("yes")));
    settings.append(text("cache", QStringLiteral("yes")));
    // Live sources read six seconds ahead; others use bufferSeconds rounded to whole seconds, e.g.
    // 12.6 gives 13, and a non-finite value adds no setting at all.
    if (source.isLive)
        settings.append(text("demuxer-readahead-secs", QStringLiteral("6")));
    else if (std::isfinite(source.bufferSeconds))
        settings.append(text("demuxer-readahead-secs", QString::number(std::llround(source.bufferSeconds))));
    // Track choices belong to the file they were made for.
    for (const char *name : {"aid", "sid", "vid"})
        settings.append(text(name, QStringLiteral("auto")));
    return settings;
}

std::optional<QString> startOption(const PlaybackSource &source)
{
    // A start of zero or less plays from the beginning; otherwise milliseconds become seconds,
    // e.g. 1500 ms gives 1.5 written with three decimals.
    if (source.start.count() <= 0)
        return std::nullopt;
    return number_format::fixed(double(source.start.count()) / 1000.0, 3);
}

QString seekTarget(qint64 milliseconds)
{
    // Negative positions are clamped to 0 before the division, e.g. -200 ms and 0 ms both give 0
    // seconds, while 1234 ms gives 1.234 written with four decimals.
    return number_format::fixed(double(std::max<qint64>(milliseconds, 0)) / 1000.0, 4);
}

} // namespace mpv_options
