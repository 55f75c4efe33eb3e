#include "player_test_support.h"

#include "player/mpv_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace player_test {

QString mediaPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("PALIMOR_PLAYER_MEDIA");
    if (dir.isEmpty())
        ADD_FAILURE() << "PALIMOR_PLAYER_MEDIA is not set (run the tests through ctest)";
    const QString path = QDir(dir).filePath(name);
    if (!QFile::exists(path))
        ADD_FAILURE() << "missing test media " << path.toStdString();
    return path;
}

QByteArray mediaBytes(const QString &name)
{
    // The live channels are read for every request; keep each file once.
    static std::mutex mutex;
    static std::map<QString, QByteArray> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it == cache.end()) {
        QFile file(mediaPath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        it = cache.emplace(name, file.readAll()).first;
    }
    return it->second;
}

PlaybackSource localSource(const QString &name)
{
    PlaybackSource source;
    source.url = *Uri::parse(QUrl::fromLocalFile(mediaPath(name)).toString());
    source.localFileAllowed = true;
    return source;
}

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    if (done())
        return true;
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.elapsed() > limit.count())
            loop.quit();
    });
    tick.start();
    loop.exec();
    return done();
}

void spin(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

StatusLog::StatusLog(PlayerEngine &player)
{
    m_connection = QObject::connect(&player, &PlayerEngine::statusChanged,
                                    [this](PlaybackStatus status) { m_statuses.append(status); });
}

StatusLog::~StatusLog()
{
    QObject::disconnect(m_connection);
}

QString StatusLog::text() const
{
    QStringList names;
    for (PlaybackStatus status : m_statuses)
        names.append(nameOf(status).toString());
    return names.join(u' ');
}

std::unique_ptr<MpvEngine> makeEngine(int networkTimeoutSeconds)
{
    static QTemporaryDir cacheDir;
    MpvEngine::Options options;
    options.videoOutput = false;
    options.audioOutput = false;
    options.cacheDir = cacheDir.path();
    options.networkTimeoutSeconds = networkTimeoutSeconds;
    return std::make_unique<MpvEngine>(options);
}

::testing::AssertionResult reaches(PlayerEngine &player, PlaybackStatus status,
                                   std::chrono::milliseconds limit)
{
    if (waitUntil([&] { return player.status() == status; }, limit))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << nameOf(status).toString().toStdString() << ", the engine stayed "
           << nameOf(player.status()).toString().toStdString()
           << "; last error: " << player.lastError().value_or(QStringLiteral("none")).toStdString()
           << "; log:\n"
           << player.log().join(u'\n').toStdString();
}

void serveMedia(test_support::HttpTestServer &server)
{
    using test_support::TestReply;
    using test_support::TestRequest;
    server.setHandler([](const TestRequest &request) {
        const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path));
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        if (parts.size() == 4 && parts[0] == u"live") {
            // A channel: the file in small pieces about as fast as it plays, with no length.
            const QByteArray bytes = mediaBytes(parts[3]);
            if (bytes.isEmpty())
                return TestReply::withStatus(404);
            TestReply reply;
            reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "video/mp2t"));
            reply.chunked = true;
            // The channels last 30 seconds: the first two at once, as channel servers send a
            // burst to start with, then the rest in about the time it plays.
            constexpr qsizetype kPiece = 188 * 64;
            const qsizetype burst = bytes.size() / 15 / 188 * 188;
            const int delayMs = int(30'000 * kPiece / bytes.size());
            reply.pieces.append(std::pair<int, QByteArray>(0, bytes.first(burst)));
            for (qsizetype at = burst; at < bytes.size(); at += kPiece)
                reply.pieces.append(std::pair<int, QByteArray>(delayMs, bytes.mid(at, kPiece)));
            return reply;
        }
        if (path.contains(u"..") || parts.isEmpty())
            return TestReply::withStatus(404);
        const QString dir = qEnvironmentVariable("PALIMOR_PLAYER_MEDIA");
        QFile file(QDir(dir).filePath(parts.join(u'/')));
        if (!file.open(QIODevice::ReadOnly))
            return TestReply::withStatus(404, "not found");
        TestReply reply;
        reply.body = file.readAll();
        reply.ranges = true;
        const QByteArray type = path.endsWith(u".m3u8")  ? QByteArray("application/vnd.apple.mpegurl")
                                : path.endsWith(u".ts")  ? QByteArray("video/mp2t")
                                : path.endsWith(u".mkv") ? QByteArray("video/x-matroska")
                                                         : QByteArray("video/mp4");
        reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", type));
        return reply;
    });
}

} // namespace player_test
