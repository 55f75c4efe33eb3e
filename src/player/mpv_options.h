#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct PlaybackSource;

// The libmpv options and properties the engine sets, as data, so that tests can read them.
namespace mpv_options {

// One property; `list` is set for the ones libmpv takes as a list of texts.
struct Setting
{
    const char *name;
    QString text;
    std::optional<QStringList> list;
};

// Settings in force for every engine once the core is initialised.
QList<Setting> afterInitialisation();

// FFmpeg's "protocol_whitelist" value: "file" only for a file on this machine that the source
// allows, so that a playlist from a server cannot make FFmpeg read local files.
QString protocolWhitelist(bool localFile);

// What every open sets, in order, before the file is loaded. `defaultUserAgent` stands in when
// the source names none, so that an earlier source's user agent does not carry over.
QList<Setting> forOpen(const PlaybackSource &source, int networkTimeoutSeconds,
                       const QString &defaultUserAgent);

// libmpv's "start" for the file, in seconds with three decimals; none plays from the beginning.
std::optional<QString> startOption(const PlaybackSource &source);

// A seek target in seconds with four decimals; positions before the start go to the start.
QString seekTarget(qint64 milliseconds);

} // namespace mpv_options
