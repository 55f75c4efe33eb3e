#pragma once

// The mpv command-line player as the yardstick of the player's benchmarks: its command line on an
// address, run until its first frame is shown. It runs as the program's engine does: no scripts
// of its own, no youtube-dl hook, the cache on, and warnings as the only log (the engine asks
// libmpv for warnings only). A script given on the command line prints kFirstFrameLine once the
// first frame was shown, followed by the seconds since mpv began to open the address, and ends
// mpv: a driver times the process from its start to that line, or reads the open alone from it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace mpv_cli {

inline constexpr char kFirstFrameLine[] = "palimor-first-frame-shown";

enum class Output {
    none,   // no video output, as the engine without a surface
    window, // a window on the display, drawn with OpenGL as the program's video view
};

inline std::string firstFrameScript()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("first-frame.lua"));
        QFile script(file);
        if (script.open(QIODevice::WriteOnly)) {
            // "start-file" comes as the open begins, "playback-restart" after the first frame shown.
            script.write("local opened = 0\n"
                         "mp.register_event(\"start-file\", function() opened = mp.get_time() end)\n"
                         "mp.register_event(\"playback-restart\", function()\n"
                         "    io.stdout:write(string.format(\"");
            script.write(kFirstFrameLine);
            script.write(" %.6f\\n\", mp.get_time() - opened))\n"
                         "    io.stdout:flush()\n"
                         "    mp.command(\"quit\")\n"
                         "end)\n");
        }
        return file;
    }();
    return path.toStdString();
}

inline std::vector<std::string> toFirstFrame(const std::string &address, Output output)
{
    std::vector<std::string> args = {
        "mpv",       "--no-config", "--msg-level=all=warn",          "--ao=null", "--load-scripts=no",
        "--ytdl=no", "--cache=yes", "--script=" + firstFrameScript()};
    if (output == Output::window) {
        // mpv refuses a software renderer unless told; the display's is one (Mesa llvmpipe).
        for (const char *option :
             {"--vo=gpu", "--gpu-context=x11egl", "--gpu-sw", "--hwdec=auto-safe", "--geometry=1280x720"})
            args.emplace_back(option);
    } else {
        args.emplace_back("--vo=null");
    }
    args.push_back(address);
    return args;
}

// Seconds from the moment mpv begins to open the address to its first frame (no video output);
// negative when it showed none. Its start-up before that is left out, as for an engine that is
// already made.
inline double openToFirstFrame(const QString &address)
{
    const std::vector<std::string> args = toFirstFrame(address.toStdString(), Output::none);
    QStringList arguments;
    for (size_t i = 1; i < args.size(); ++i)
        arguments.append(QString::fromStdString(args[i]));
    QProcess mpv;
    mpv.setProgram(QString::fromStdString(args[0]));
    mpv.setArguments(arguments);
    mpv.start();
    // The loopback server answers on its own thread, so waiting here blocks nothing it needs.
    if (!mpv.waitForFinished(30000))
        return -1;
    for (const QByteArray &line : mpv.readAllStandardOutput().split('\n')) {
        if (line.startsWith(kFirstFrameLine))
            return line.mid(qsizetype(sizeof kFirstFrameLine)).trimmed().toDouble();
    }
    return -1;
}

} // namespace mpv_cli
