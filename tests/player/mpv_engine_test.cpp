// The engine on real libmpv with media made for the run: no picture and no sound are output,
// everything else (demuxing, decoding, the cache, the network over loopback) is real.
#include "player/mpv_engine.h"
#include "player/playback_failure.h"

#include "player_test_support.h"
#include "support/http_test_server.h"
#include "support/interface_language.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QUrl>
#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using player_test::localSource;
using player_test::makeEngine;
using player_test::mediaPath;
using player_test::reaches;
using player_test::StatusLog;
using player_test::waitUntil;
using test_support::HttpTestServer;
using test_support::runTask;
using test_support::TestReply;

namespace {

PlaybackSource remote(const QString &url)
{
    // Only the url is set. Every other field keeps its default. The helper is also used for file,
    // edl and other addresses, so the name does not limit the scheme.
    PlaybackSource source;
    source.url = *Uri::parse(url);
    return source;
}

// A port of 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free loopback port. The probe closes when it goes
    // out of scope on return, so nothing listens on the returned port afterward. The restart case
    // later binds a server to that same port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

bool near(std::chrono::milliseconds value, std::chrono::milliseconds expected,
          std::chrono::milliseconds slack)
{
    // The window is inclusive on both ends. For example, expected 6s with 100ms slack accepts 5900
    // ms through 6100 ms.
    return value >= expected - slack && value <= expected + slack;
}

} // namespace

TEST(MpvEngineTest, PlaysAFileToItsEndAndAgainFromTheStart)
{
    auto engine = makeEngine();
    StatusLog statuses(*engine);
    EXPECT_EQ(engine->status(), PlaybackStatus::idle);
    runTask(engine->open(localSource(QStringLiteral("clip.mp4"))));
    // Waits up to 20s for the whole clip to play.
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::ended, 20s));
    // A short clip: nothing but the open, its start, its play and its end.
    EXPECT_EQ(statuses.all().first(), PlaybackStatus::loading);
    // text() gives the status names joined by spaces. Only the start is checked, because ended and
    // anything before it may follow.
    EXPECT_TRUE(statuses.text().startsWith(u"loading buffering playing")) << statuses.text().toStdString();
    EXPECT_FALSE(statuses.contains(PlaybackStatus::failed));
    // The clip runs 6 seconds, and the duration has to be within 100 ms of that.
    EXPECT_TRUE(near(engine->duration(), 6s, 100ms)) << engine->duration().count();
    EXPECT_GT(engine->position(), 5s);
    EXPECT_EQ(engine->videoWidth(), 320);
    EXPECT_EQ(engine->videoHeight(), 240);
    EXPECT_GT(engine->audioBitrate(), 0);
    // A plain file with one video stream offers no quality variants.
    EXPECT_TRUE(engine->qualities().isEmpty());
    EXPECT_EQ(engine->lastError(), std::nullopt);

    // play() after the end starts again from the beginning, so the position drops below 2s.
    engine->play();
    ASSERT_TRUE(waitUntil([&] { return engine->position() < 2s; })) << engine->position().count();
    EXPECT_TRUE(reaches(*engine, PlaybackStatus::playing));
}

// A machine without a working sound device still plays the picture: the audio is decoded and
// dropped, and the engine says that there is no sound instead of failing the source.
TEST(MpvEngineTest, WithoutAnAudioOutputThePicturePlaysWithoutSound)
{
    QTemporaryDir cacheDir;
    MpvEngine::Options options;
    // The engine is built by hand instead of through makeEngine so that it can be given an audio
    // device name that does not exist.
    options.videoOutput = false;
    options.audioDevice = QStringLiteral("alsa/palimor-no-such-device");
    options.cacheDir = cacheDir.path();
    MpvEngine engine(options);
    StatusLog statuses(engine);
    runTask(engine.open(localSource(QStringLiteral("tracks.mkv"))));
    ASSERT_TRUE(reaches(engine, PlaybackStatus::playing));
    // The missing output shows up in audioOutputFailed while lastError stays empty, so playback
    // continues instead of failing.
    EXPECT_TRUE(waitUntil([&] { return engine.audioOutputFailed(); }));
    EXPECT_EQ(engine.lastError(), std::nullopt);
    EXPECT_TRUE(reaches(engine, PlaybackStatus::ended, 20s));
    EXPECT_FALSE(statuses.contains(PlaybackStatus::failed)) << statuses.text().toStdString();
    EXPECT_GT(engine.position(), 5s);
    // The audio tracks stay selectable, for when sound comes back.
    ASSERT_EQ(engine.audioTracks().size(), 2);
    engine.selectAudio(engine.audioTracks()[1]);
    // The property text confirms that the selection reached libmpv as track 2.
    EXPECT_EQ(engine.propertyText("aid"), QStringLiteral("2"));

    // No sound on purpose (the engine of tests and probes) is not a missing output.
    auto quiet = makeEngine();
    runTask(quiet->open(localSource(QStringLiteral("clip.mp4"))));
    ASSERT_TRUE(reaches(*quiet, PlaybackStatus::playing));
    player_test::spin(300ms);
    // After 300 ms of playback, the engine from makeEngine still reports no audio failure, even
    // though it outputs no sound.
    EXPECT_FALSE(quiet->audioOutputFailed());
}

TEST(MpvEngineTest, PauseSeekAndResume)
{
    auto engine = makeEngine();
    runTask(engine->open(localSource(QStringLiteral("clip.mp4"))));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));

    // The log starts after playback is under way, so it records only what pause and seek cause.
    StatusLog statuses(*engine);
    engine->pause();
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::paused));
    engine->seek(4s);
    // A seek while paused moves the position to within 100 ms of 4s.
    ASSERT_TRUE(waitUntil([&] { return near(engine->position(), 4s, 100ms); })) << engine->position().count();
    // Gives the engine 300 ms in which a late status could still appear before the pause is
    // checked again.
    player_test::spin(300ms);
    EXPECT_EQ(engine->status(), PlaybackStatus::paused);
    // A pause of the user never shows as buffering.
    EXPECT_EQ(statuses.text(), QStringLiteral("paused"));

    engine->play();
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    // A position past 4.2s shows that playback resumed from the seek point and not from the start.
    ASSERT_TRUE(waitUntil([&] { return engine->position() > 4200ms; }));

    // Before the start means the start.
    engine->seek(-5s);
    // A negative seek lands at the start, so the position falls under 1s.
    ASSERT_TRUE(waitUntil([&] { return engine->position() < 1s; })) << engine->position().count();
    EXPECT_TRUE(reaches(*engine, PlaybackStatus::playing));
}

// libmpv pauses at the end of a file; a seek back from there plays on from the new position.
TEST(MpvEngineTest, ASeekBackFromTheEndPlaysOn)
{
    auto engine = makeEngine();
    runTask(engine->open(localSource(QStringLiteral("clip.mp4"))));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::ended, 20s));
    StatusLog statuses(*engine);
    // Only a seek is issued after the end, with no play(). The next check expects playing anyway.
    engine->seek(2s);
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    // The position has to land between 2.5s and 4s: past the seek target, so playback is moving,
    // but not yet near the end.
    EXPECT_TRUE(waitUntil([&] { return engine->position() > 2500ms && engine->position() < 4s; }))
        << "it plays on from where it went: " << engine->position().count();
    EXPECT_FALSE(statuses.contains(PlaybackStatus::failed)) << statuses.text().toStdString();
    EXPECT_TRUE(reaches(*engine, PlaybackStatus::ended, 20s)) << "and to the end again";
}

TEST(MpvEngineTest, StartPositionAppliesToItsOwnFile)
{
    auto engine = makeEngine();
    PlaybackSource source = localSource(QStringLiteral("clip.mp4"));
    // A start of 3.5s is set on this source only.
    source.start = 3500ms;
    QList<std::chrono::milliseconds> positions;
    QObject::connect(engine.get(), &PlayerEngine::positionChanged,
                     [&](std::chrono::milliseconds p) { positions.append(p); });
    runTask(engine->open(source));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    ASSERT_FALSE(positions.isEmpty());
    // The first position reported is already near 3.5s, so no position from zero comes out before
    // the start is applied.
    EXPECT_GE(positions.first(), 3400ms);

    positions.clear();
    runTask(engine->open(localSource(QStringLiteral("clip.mp4"))));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    // The second open of the same file sets no start and plays from near zero.
    ASSERT_TRUE(waitUntil([&] { return !positions.isEmpty() && positions.last() < 2s; }));
    // libmpv's start option is back to "none", so a start applies only to the file it was given
    // with.
    EXPECT_EQ(engine->propertyText("start"), QStringLiteral("none"));
}

TEST(MpvEngineTest, AudioAndSubtitleTracksAndTheirSelection)
{
    auto engine = makeEngine();
    runTask(engine->open(localSource(QStringLiteral("tracks.mkv"))));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    // Paused so that the track checks run on a stable state.
    engine->pause();

    // The ids and titles are compared exactly as the engine reports them, in libmpv's order.
    EXPECT_EQ(
        engine->audioTracks(),
        (QList<MediaTrack>{MediaTrack{.id = QStringLiteral("1"), .title = QStringLiteral("spa")},
                           MediaTrack{.id = QStringLiteral("2"), .title = QStringLiteral("Director")}}));
    ASSERT_EQ(engine->subtitleTracks(),
              (QList<MediaTrack>{MediaTrack{.id = QStringLiteral("1"), .title = QStringLiteral("spa")}}));
    // Before any choice, both current ids read "auto", which leaves the pick to libmpv.
    EXPECT_EQ(engine->currentAudioId(), QStringLiteral("auto"));
    EXPECT_EQ(engine->currentSubtitleId(), QStringLiteral("auto"));

    engine->selectAudio(engine->audioTracks()[1]);
    EXPECT_EQ(engine->currentAudioId(), QStringLiteral("2"));
    EXPECT_EQ(engine->propertyText("aid"), QStringLiteral("2"));
    // A track the engine does not list changes nothing.
    engine->selectAudio(MediaTrack{.id = QStringLiteral("7"), .title = QStringLiteral("?")});
    EXPECT_EQ(engine->currentAudioId(), QStringLiteral("2"));
    EXPECT_EQ(engine->propertyText("aid"), QStringLiteral("2"));

    // libmpv draws no subtitles; their text is offered for the page to show.
    engine->selectSubtitle(engine->subtitleTracks()[0]);
    EXPECT_EQ(engine->currentSubtitleId(), QStringLiteral("1"));
    engine->seek(1s);
    // The seek to 1s puts playback where the subtitle text is shown, and the case waits until the
    // engine reports it.
    ASSERT_TRUE(waitUntil([&] { return !engine->subtitleText().isEmpty(); }));
    EXPECT_EQ(engine->subtitleText(), QStringLiteral("Hola desde el subtítulo"));
    // sub-visibility "no" means libmpv draws nothing itself, even with a subtitle track selected.
    EXPECT_EQ(engine->propertyText("sub-visibility"), QStringLiteral("no"));
    // nullopt turns subtitles off. libmpv's sid becomes "no" and the offered text empties.
    engine->selectSubtitle(std::nullopt);
    EXPECT_EQ(engine->currentSubtitleId(), QStringLiteral("no"));
    EXPECT_EQ(engine->propertyText("sid"), QStringLiteral("no"));
    ASSERT_TRUE(waitUntil([&] { return engine->subtitleText().isEmpty(); }));

    // Choices belong to their file: the next one starts with libmpv's own.
    runTask(engine->open(localSource(QStringLiteral("tracks.mkv"))));
    // Right after reopening, the choices are back to "auto" even before playback starts.
    EXPECT_EQ(engine->currentAudioId(), QStringLiteral("auto"));
    EXPECT_EQ(engine->currentSubtitleId(), QStringLiteral("auto"));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    // Once playing, libmpv has picked track 1 by itself, not the 2 chosen for the previous file.
    EXPECT_EQ(engine->propertyText("aid"), QStringLiteral("1"));
}

TEST(MpvEngineTest, HlsVariantsAreTheQualities)
{
    HttpTestServer server;
    player_test::serveMedia(server);
    auto engine = makeEngine();
    // A short read-ahead leaves the other variant to be fetched after the switch.
    PlaybackSource source = remote(server.url(QStringLiteral("/hls/master.m3u8")));
    // With 3 seconds of read-ahead, the 180-line variant is not already buffered when the switch
    // comes.
    source.bufferSeconds = 3;
    runTask(engine->open(source));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    // The variants are listed only once the master playlist is parsed, so the case waits for both.
    ASSERT_TRUE(waitUntil([&] { return engine->qualities().size() == 2; }));
    const QList<QualityOption> qualities = engine->qualities();
    EXPECT_EQ(qualities[0].height, 360);
    // The second variant has 180 lines, and its label is the height followed by "p".
    EXPECT_EQ(qualities[1].height, 180);
    EXPECT_EQ(qualities[1].label(), QStringLiteral("180p"));
    // No variant is chosen at the start, and playback begins on the 360-line one.
    EXPECT_EQ(engine->chosenQuality(), std::nullopt);
    EXPECT_EQ(engine->videoHeight(), 360);

    // libmpv switches variants with a seek to where it plays, which fails in the first second.
    ASSERT_TRUE(waitUntil([&] { return engine->position() > 3s; }));
    // Selecting writes the variant's id into libmpv's vid and records it as the chosen quality.
    engine->selectQuality(qualities[1].id);
    EXPECT_EQ(engine->chosenQuality(), qualities[1].id);
    EXPECT_EQ(engine->propertyText("vid"), qualities[1].id);
    EXPECT_TRUE(waitUntil([&] { return engine->videoHeight() == 180; }));
    // The switch does not drop the engine out of playing.
    EXPECT_EQ(engine->status(), PlaybackStatus::playing);
    // An id that is not among the qualities leaves the earlier choice in place.
    engine->selectQuality(QStringLiteral("99"));
    EXPECT_EQ(engine->chosenQuality(), qualities[1].id);
    engine->selectQuality(std::nullopt);
    EXPECT_EQ(engine->chosenQuality(), std::nullopt);
    // nullopt clears the choice and sets libmpv's vid option back to "auto".
    EXPECT_EQ(engine->propertyText("options/vid"), QStringLiteral("auto"));
}

TEST(MpvEngineTest, RequestsCarryTheSourcesUserAgentAndHeaders)
{
    HttpTestServer server;
    player_test::serveMedia(server);
    auto engine = makeEngine();

    PlaybackSource live = remote(server.url(QStringLiteral("/live/jane/s3cret/live-a.ts")));
    live.isLive = true;
    // Asks for 90 seconds of read-ahead on a live source. The check below expects libmpv to hold
    // 6.
    live.bufferSeconds = 90;
    live.userAgent = QStringLiteral("PalimorTest/1.0");
    // A Host header given by the source replaces the one derived from the URL. A value with a
    // comma arrives in one piece.
    live.headers.insert(QStringLiteral("Host"), QStringLiteral("panel.example:8080"));
    live.headers.insert(QStringLiteral("X-Token"), QStringLiteral("a,b"));
    runTask(engine->open(live));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    // Only the first request to the server is checked for the source's user agent and headers.
    const test_support::TestRequest first = server.requests().first();
    EXPECT_EQ(first.header("User-Agent"), QByteArray("PalimorTest/1.0"));
    EXPECT_EQ(first.header("Host"), QByteArray("panel.example:8080"));
    EXPECT_EQ(first.header("X-Token"), QByteArray("a,b"));
    EXPECT_EQ(engine->propertyText("demuxer-readahead-secs")->toDouble(), 6.0);
    // Every source gets a 20-second network time-out, TLS verification, and no ytdl.
    EXPECT_EQ(engine->propertyText("network-timeout")->toDouble(), 20.0);
    EXPECT_EQ(engine->propertyText("tls-verify"), QStringLiteral("yes"));
    EXPECT_EQ(engine->propertyText("ytdl"), QStringLiteral("no"));
    const QString lavf = engine->propertyText("demuxer-lavf-o").value_or(QString());
    EXPECT_TRUE(lavf.contains(u"protocol_whitelist")) << lavf.toStdString();
    // For a remote source, lavf's options include a protocol whitelist that does not contain
    // "file".
    EXPECT_FALSE(lavf.contains(u"file")) << lavf.toStdString();

    // The next source names no user agent: libmpv's own goes out, not the previous one's.
    server.clearRequests();
    PlaybackSource film = remote(server.url(QStringLiteral("/clip.mp4")));
    film.bufferSeconds = 12.5;
    runTask(engine->open(film));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    EXPECT_TRUE(server.requests().first().header("User-Agent").value_or(QByteArray()).startsWith("libmpv"));
    // Neither the user agent nor the headers of the previous source carry over to the next one.
    EXPECT_EQ(server.requests().first().header("X-Token"), std::nullopt);
    // A read-ahead of 12.5 seconds arrives in libmpv as 13.
    EXPECT_EQ(engine->propertyText("demuxer-readahead-secs")->toDouble(), 13.0);
}

TEST(MpvEngineTest, SeekingOverHttpAsksForAByteRange)
{
    HttpTestServer server;
    player_test::serveMedia(server);
    auto engine = makeEngine();
    // A short read-ahead keeps the file's end on the server, so that the seek has to ask for it.
    PlaybackSource film = remote(server.url(QStringLiteral("/live-b.ts")));
    // One second of read-ahead leaves most of the file on the server when the seek to 25s is made.
    film.bufferSeconds = 1;
    runTask(engine->open(film));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    engine->seek(25s);
    ASSERT_TRUE(waitUntil([&] { return engine->position() > 25s; }));
    EXPECT_TRUE(reaches(*engine, PlaybackStatus::playing));
    bool ranged = false;
    for (const auto &request : server.requests()) {
        const QByteArray range = request.header("Range").value_or(QByteArray());
        // Counts any request whose range starts past byte zero. One such request anywhere in the
        // list is enough.
        ranged |= range.startsWith("bytes=") && !range.startsWith("bytes=0-");
    }
    EXPECT_TRUE(ranged);
}

TEST(MpvEngineTest, SourcesThatCannotPlayFailWithLibmpvsError)
{
    HttpTestServer server;
    player_test::serveMedia(server);
    // Two extra routes give a 404 and an HTML page that no demuxer recognises.
    server.route("/gone.ts", TestReply::withStatus(404, "no such stream"));
    server.route("/page.html",
                 TestReply::text("<!doctype html><html><body>Log in</body></html>", "text/html"));
    // A second server speaks TLS. Its certificate is not trusted, which gives the certificate
    // case.
    HttpTestServer tls(HttpTestServer::Tls::on);
    player_test::serveMedia(tls);

    // libmpv's own line, and the reason the page reads from it and the log in the user's words.
    struct Case
    {
        // Goes into SCOPED_TRACE so a failure shows which case it came from.
        const char *name;
        QString url;
        // Text that has to appear somewhere in lastError, as libmpv worded it.
        QString error;
        // The exact sentence playback_failure::reason has to derive from the error and the log, in
        // the Spanish interface.
        QString reason;
    };
    // Sets the interface language for the whole loop, so every expected reason is in Spanish.
    const test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    const std::vector<Case> cases = {
        {"not found", server.url(QStringLiteral("/gone.ts")),
         QStringLiteral("Failed to open ") + server.url(QStringLiteral("/gone.ts")) + u'.',
         QStringLiteral("El servidor dice que este vídeo no existe (error 404).")},
        {"a web page", server.url(QStringLiteral("/page.html")),
         QStringLiteral("Failed to recognize file format."),
         QStringLiteral("Este vídeo está en un formato que no se puede abrir.")},
        {"nothing listens", QStringLiteral("http://127.0.0.1:%1/x.ts").arg(closedPort()),
         QStringLiteral("Connection refused"), QStringLiteral("Sin conexión con el servidor.")},
        {"an untrusted certificate", tls.url(QStringLiteral("/clip.mp4")),
         QStringLiteral("Failed to open ") + tls.url(QStringLiteral("/clip.mp4")) + u'.',
         QStringLiteral("No se pudo establecer una conexión segura con el servidor.")},
        {"no such file",
         QUrl::fromLocalFile(mediaPath(QStringLiteral("clip.mp4")) + QStringLiteral(".missing")).toString(),
         QStringLiteral("Failed to open "), QStringLiteral("No se encontró el archivo del vídeo.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = makeEngine();
        StatusLog statuses(*engine);
        PlaybackSource source = remote(c.url);
        // A local file is allowed only for the missing-file case. That case therefore gets past
        // the engine's own refusal and fails inside libmpv.
        source.localFileAllowed = source.isLocalFile();
        runTask(engine->open(source));
        EXPECT_TRUE(reaches(*engine, PlaybackStatus::failed, 20s));
        // A new StatusLog is made for each case, so the first status recorded is this case's
        // loading.
        EXPECT_EQ(statuses.all().first(), PlaybackStatus::loading);
        EXPECT_FALSE(statuses.contains(PlaybackStatus::playing)) << statuses.text().toStdString();
        EXPECT_TRUE(engine->lastError().value_or(QString()).contains(c.error))
            << engine->lastError().value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(playback_failure::reason(engine->lastError(), engine->log()), c.reason)
            << engine->log().join(u'\n').toStdString();
    }
}

// A server that goes away a twentieth of the way into a film: libmpv plays what it has and then
// reaches an end that is not the film's. On demand that fails the source, so that the page can
// rescue it and nothing counts the film as seen; a channel's end stays an end.
TEST(MpvEngineTest, AFilmCutOffByItsServerFailsInsteadOfEnding)
{
    // The handler below serves only the first twentieth of this file's bytes.
    const QByteArray bytes = player_test::mediaBytes(QStringLiteral("film.mp4"));
    HttpTestServer server;
    // The first answer promises the whole file and stops short; every later one finds nothing.
    server.setHandler([bytes, served = std::make_shared<QSet<QByteArray>>()](
                          const test_support::TestRequest &request) {
        // The served set is shared by every copy of the handler. Each path gets one partial
        // answer, and every later request for it gets a 404, so a reconnection finds nothing more.
        if (served->contains(request.path))
            return TestReply::withStatus(404);
        served->insert(request.path);
        TestReply reply;
        // Content-Length promises the whole file, but the body stops at bytes.size()/20. The
        // connection ends with the file incomplete.
        reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\nContent-Length: " +
                    QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes.first(bytes.size() / 20);
        return reply;
    });

    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "channel" : "film");
        const test_support::InterfaceLanguage spanish(AppLanguage::spanish);
        auto engine = makeEngine();
        StatusLog statuses(*engine);
        PlaybackSource source =
            remote(server.url(live ? QStringLiteral("/live.mp4") : QStringLiteral("/film.mp4")));
        source.isLive = live;
        runTask(engine->open(source));
        ASSERT_TRUE(waitUntil(
            [&] {
                return engine->status() == PlaybackStatus::failed ||
                       engine->status() == PlaybackStatus::ended;
            },
            40s))
            << statuses.text().toStdString();
        EXPECT_TRUE(statuses.contains(PlaybackStatus::playing)) << statuses.text().toStdString();
        // The duration is read from the full 90-second file, although only a small part is ever
        // served.
        EXPECT_TRUE(near(engine->duration(), 90s, 100ms)) << engine->duration().count();
        // Playback stops well before the end. Under 20s shows it ran out of data.
        EXPECT_LT(engine->position(), 20s);
        if (live) {
            // For a channel, running out of data counts as a normal end with no error.
            EXPECT_EQ(engine->status(), PlaybackStatus::ended);
            EXPECT_EQ(engine->lastError(), std::nullopt);
        } else {
            EXPECT_FALSE(statuses.contains(PlaybackStatus::ended)) << statuses.text().toStdString();
            EXPECT_EQ(engine->status(), PlaybackStatus::failed);
            // On demand, the early end becomes failed with this Spanish message, and ended is
            // never recorded.
            EXPECT_EQ(engine->lastError(), QStringLiteral("La emisión se cortó antes del final."));
        }
    }
}

// The server refuses the first connection and is there a moment later: libmpv's own reconnection
// plays the film, and the engine, which reported the refusal as a failure, reports the playback.
TEST(MpvEngineTest, ASourceThatPlaysAfterItsFailureIsPlayingAgain)
{
    // Nothing listens on this port yet. The server takes it further down.
    const quint16 port = closedPort();
    auto engine = makeEngine();
    StatusLog statuses(*engine);
    runTask(engine->open(remote(QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(port))));
    // The refused connection is reported as failed first.
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::failed));
    EXPECT_TRUE(engine->lastError().value_or(QString()).contains(u"Connection refused"));

    // The server is bound to the same port after the failure. libmpv's own retries then reach it,
    // with no new open from the test.
    HttpTestServer server(HttpTestServer::Tls::off, port);
    player_test::serveMedia(server);
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing, 20s));
    // Reaching playing clears the earlier error.
    EXPECT_EQ(engine->lastError(), std::nullopt);
    // The engine's log keeps libmpv's line about the tcp connection, with the level tag the engine
    // writes.
    EXPECT_TRUE(engine->log().join(u'\n').contains(u"[aviso] tcp: Connection to"))
        << engine->log().join(u'\n').toStdString();
    EXPECT_TRUE(reaches(*engine, PlaybackStatus::ended, 20s)) << statuses.text().toStdString();
}

TEST(MpvEngineTest, LogAndErrorNeverShowTheAccountPassword)
{
    HttpTestServer server;
    auto engine = makeEngine();
    // The path carries an account password segment. The server has no route for it, so the open
    // fails.
    runTask(engine->open(remote(server.url(QStringLiteral("/movie/jane/s3cret/404.mkv")))));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::failed));
    // The error repeats the URL with "***" in place of that segment.
    EXPECT_EQ(engine->lastError(), QStringLiteral("Failed to open ") +
                                       server.url(QStringLiteral("/movie/jane/***/404.mkv")) + u'.');
    EXPECT_FALSE(engine->log().isEmpty());
    for (const QString &line : engine->log())
        EXPECT_FALSE(line.contains(u"s3cret")) << line.toStdString();
}

TEST(MpvEngineTest, AStalledServerIsSlowUntilTheTimeOut)
{
    HttpTestServer server;
    TestReply stall;
    // The server accepts the request and never answers it.
    stall.stallForever = true;
    server.route("/stall.ts", stall);
    auto engine = makeEngine(1);
    runTask(engine->open(remote(server.url(QStringLiteral("/stall.ts")))));
    player_test::spin(1500ms);
    // After 1.5 seconds the source is still waiting: neither failed nor in error.
    EXPECT_NE(engine->status(), PlaybackStatus::failed);
    EXPECT_EQ(engine->lastError(), std::nullopt);
    // libmpv waits for the time-out on each of its reconnection attempts.
    EXPECT_TRUE(reaches(*engine, PlaybackStatus::failed, 40s));
    // At least two requests show that libmpv retried before giving up.
    EXPECT_GE(server.requestCount("/stall.ts"), 2);
}

TEST(MpvEngineTest, AChannelThatStallsAfterStartingIsBufferingNotFailed)
{
    // Two seconds of the channel, then the server keeps the connection and sends nothing, and
    // answers libmpv's reconnections with nothing at all.
    HttpTestServer server;
    const QByteArray bytes = player_test::mediaBytes(QStringLiteral("live-a.ts"));
    server.route("/live/jane/s3cret/1.ts", [bytes, first = std::make_shared<std::atomic_bool>(true)](
                                               const test_support::TestRequest &) {
        TestReply reply;
        // exchange returns true only for the first call. Every later request, meaning each
        // reconnection, gets a reply that never arrives.
        if (!first->exchange(false)) {
            reply.stallForever = true;
            return reply;
        }
        reply.chunked = true;
        // Sends about a fifteenth of the channel, cut down to a whole number of 188-byte transport
        // stream packets. For example, 1,000,000 bytes gives 66,666, which becomes 354 packets, or
        // 66,552 bytes.
        reply.pieces.append(std::pair<int, QByteArray>(0, bytes.first(bytes.size() / 15 / 188 * 188)));
        reply.stallAfterHead = true;
        return reply;
    });

    auto engine = makeEngine(1);
    PlaybackSource channel = remote(server.url(QStringLiteral("/live/jane/s3cret/1.ts")));
    channel.isLive = true;
    StatusLog statuses(*engine);
    runTask(engine->open(channel));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    // Once the sent part runs out, the engine shows buffering.
    EXPECT_TRUE(reaches(*engine, PlaybackStatus::buffering));
    // libmpv's time-outs and reconnection attempts come and go; the source stays alive.
    player_test::spin(4s);
    // After four more seconds of libmpv's time-outs and retries, it is still buffering and not
    // failed.
    EXPECT_EQ(engine->status(), PlaybackStatus::buffering);
    EXPECT_FALSE(statuses.contains(PlaybackStatus::failed)) << statuses.text().toStdString();
    EXPECT_EQ(engine->lastError(), std::nullopt);
}

TEST(MpvEngineTest, SwitchingLiveChannelsGoesThroughLoadingToPlaying)
{
    HttpTestServer server;
    player_test::serveMedia(server);
    auto engine = makeEngine();
    // Builds a live source for one file under the same path, so only the file name differs between
    // channels.
    const auto channel = [&](const char *file) {
        PlaybackSource source =
            remote(server.url(QStringLiteral("/live/jane/s3cret/") + QString::fromUtf8(file)));
        source.isLive = true;
        return source;
    };
    runTask(engine->open(channel("live-a.ts")));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    EXPECT_EQ(engine->videoWidth(), 320);

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Even rounds switch to live-b and odd rounds back to live-a. The two files differ in
        // width, 352 against 320, which shows which one is playing.
        const bool toB = round % 2 == 0;
        // A new log for each round, so its first entry has to be the loading of this round's open.
        StatusLog statuses(*engine);
        runTask(engine->open(channel(toB ? "live-b.ts" : "live-a.ts")));
        ASSERT_FALSE(statuses.all().isEmpty());
        EXPECT_EQ(statuses.all().first(), PlaybackStatus::loading);
        ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
        EXPECT_EQ(engine->videoWidth(), toB ? 352 : 320);
        EXPECT_FALSE(statuses.contains(PlaybackStatus::failed)) << statuses.text().toStdString();
        player_test::spin(500ms);
        // Half a second later the engine is still playing, so the switch left no stale status
        // behind.
        EXPECT_EQ(engine->status(), PlaybackStatus::playing) << statuses.text().toStdString();
    }
}

TEST(MpvEngineTest, APlaylistFromAServerCannotReadLocalFiles)
{
    // The same playlist: a server's may not reach into the files of this machine, a local one may.
    const QString segment = QUrl::fromLocalFile(mediaPath(QStringLiteral("live-a.ts"))).toString();
    const QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:30\n#EXTINF:30.0,\n" +
                                segment.toUtf8() + "\n#EXT-X-ENDLIST\n";
    HttpTestServer server;
    server.route("/list.m3u8", TestReply::text(playlist, "application/vnd.apple.mpegurl"));
    auto fromServer = makeEngine();
    StatusLog statuses(*fromServer);
    runTask(fromServer->open(remote(server.url(QStringLiteral("/list.m3u8")))));
    // Waits for any settled outcome, so that the checks below can tell which one it was.
    EXPECT_TRUE(waitUntil([&] {
        return fromServer->status() == PlaybackStatus::failed ||
               fromServer->status() == PlaybackStatus::ended ||
               fromServer->status() == PlaybackStatus::playing;
    }));
    EXPECT_FALSE(statuses.contains(PlaybackStatus::playing)) << statuses.text().toStdString();
    EXPECT_FALSE(fromServer->videoWidth().has_value());
    // libmpv refuses the segment because "file" is not on the whitelist given to a remote source.
    EXPECT_TRUE(fromServer->log().join(u'\n').contains(u"Protocol 'file' not on whitelist"))
        << fromServer->log().join(u'\n').toStdString();

    test_support::TempDir dir;
    dir.writeFile(QStringLiteral("list.m3u8"), playlist);
    auto local = makeEngine();
    PlaybackSource offline;
    offline.url = *Uri::parse(QUrl::fromLocalFile(dir.filePath(QStringLiteral("list.m3u8"))).toString());
    // The same playlist opened from a local file, with local files allowed, reaches its segment
    // and plays.
    offline.localFileAllowed = true;
    runTask(local->open(offline));
    EXPECT_TRUE(reaches(*local, PlaybackStatus::playing));
}

// Whatever a list or a server names, only network addresses and the files a source allows are
// loaded; anything else fails with the user's words and leaves libmpv with nothing to play.
TEST(MpvEngineTest, AddressesThatAreNotStreamsNeverReachLibmpv)
{
    const QString path = mediaPath(QStringLiteral("clip.mp4"));
    const QString file = QUrl::fromLocalFile(path).toString();
    const test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    // %1 is filled with the scheme of each case.
    const QString refusal = QStringLiteral("Por seguridad no se abre esta dirección de tipo «%1»");
    const struct
    {
        QString address;
        QString scheme;
    } cases[] = {
        {file, QStringLiteral("file")},
        {path, QStringLiteral("file")},
        {QStringLiteral("edl://") + path, QStringLiteral("edl")},
        {QStringLiteral("lavf://") + file, QStringLiteral("lavf")},
        {QStringLiteral("slice://0-100000@") + file, QStringLiteral("slice")},
    };
    auto engine = makeEngine();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // Each case starts from a clip that is playing. The check on "path" then shows that the
        // refusal also unloads what was loaded before.
        runTask(engine->open(localSource(QStringLiteral("clip.mp4"))));
        ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
        StatusLog statuses(*engine);
        runTask(engine->open(remote(c.address)));
        EXPECT_TRUE(reaches(*engine, PlaybackStatus::failed));
        // The refusal message names the scheme. A bare path counts as "file".
        EXPECT_TRUE(engine->lastError().value_or(QString()).startsWith(refusal.arg(c.scheme)))
            << engine->lastError().value_or(QStringLiteral("none")).toStdString();
        // The previous clip is unloaded, so libmpv has no path at all.
        EXPECT_TRUE(waitUntil([&] { return !engine->propertyText("path").has_value(); }))
            << "still loaded: " << engine->propertyText("path").value_or(QString()).toStdString();
        // Even a refused local address does not add "file" to lavf's options.
        EXPECT_FALSE(engine->propertyText("demuxer-lavf-o").value_or(QString()).contains(u"file"));
        player_test::spin(300ms);
        EXPECT_FALSE(statuses.contains(PlaybackStatus::playing)) << statuses.text().toStdString();
    }
}

TEST(MpvEngineTest, DisposeEndsObservationAndReleasesTheCore)
{
    auto engine = makeEngine();
    runTask(engine->open(localSource(QStringLiteral("clip.mp4"))));
    ASSERT_TRUE(reaches(*engine, PlaybackStatus::playing));
    StatusLog statuses(*engine);
    runTask(engine->dispose());
    // After dispose, property reads find no core and return nullopt.
    EXPECT_EQ(engine->propertyText("pause"), std::nullopt);
    // Controls and a new open after dispose emit no status at all, as the empty log below shows.
    engine->pause();
    engine->seek(1s);
    runTask(engine->open(localSource(QStringLiteral("clip.mp4"))));
    player_test::spin(300ms);
    EXPECT_TRUE(statuses.all().isEmpty()) << statuses.text().toStdString();
    // A second dispose on an engine that is already disposed is allowed.
    runTask(engine->dispose());
}
