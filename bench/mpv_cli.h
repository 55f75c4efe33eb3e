#pragma once

// The mpv command-line player as the yardstick of the player's benchmarks: how long it takes
// from opening an address to its first frame, read from its own log.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

namespace mpv_cli {

// From the moment mpv starts opening the address to its first frame, in seconds; negative when
// it showed none. Its start-up before that (scripts, fonts, the youtube-dl hook) is left out.
inline double openToFirstFrame(const QString &address)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("mpv.log"));
    QProcess mpv;
    mpv.setProgram(QStringLiteral("mpv"));
    mpv.setArguments({QStringLiteral("--vo=null"), QStringLiteral("--ao=null"), QStringLiteral("--no-config"),
                      QStringLiteral("--frames=1"), QStringLiteral("--log-file=") + log, address});
    mpv.setProcessChannelMode(QProcess::MergedChannels);
    mpv.start();
    // The loopback server answers on its own thread, so waiting here blocks nothing it needs.
    if (!mpv.waitForFinished(30000))
        return -1;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // "[   0.111][v][ffmpeg] Opening http://..." then "... first video frame after restart shown".
    static const QRegularExpression stamp(QStringLiteral("^\\[\\s*([0-9.]+)\\]"));
    double start = -1;
    double frame = -1;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        const auto match = stamp.match(line);
        if (!match.hasMatch())
            continue;
        if (start < 0 && line.contains(QStringLiteral("Opening ") + address))
            start = match.captured(1).toDouble();
        if (frame < 0 && line.contains(u"first video frame after restart shown"))
            frame = match.captured(1).toDouble();
    }
    return start >= 0 && frame >= start ? frame - start : -1;
}

} // namespace mpv_cli
