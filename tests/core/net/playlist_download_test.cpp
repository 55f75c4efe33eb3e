/*
 * Tests playlist_download against a local HttpTestServer, with runTask driving each download to
 * its end and letting its exceptions reach the test. Text downloads must decode the whole body,
 * falling back to Latin-1 when it is not UTF-8, and must send the given user agent. Byte downloads
 * keep a large body in memory that can be released as it is read. Failures keep distinct exception
 * types: HTTP status, timeouts by phase, cut connections, oversized bodies and failed allocation.
 * The last test checks how XtreamError prints, compares and hashes.
 */
#include <gtest/gtest.h>

#include "core/net/network_error.h"
#include "core/net/playlist_download.h"
#include "core/util/out_of_memory.h"
#include "core/xtream/xtream_error.h"
#include "support/http_test_server.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <limits>

using namespace std::chrono_literals;
using test_support::HttpTestServer;
using test_support::runTask;
using test_support::TestReply;

TEST(PlaylistDownload, DecodesUtf8ElseLatin1)
{
    HttpTestServer server;
    server.route("/utf8.m3u", TestReply::text("#EXTINF:-1,Espa\xc3\xb1"
                                              "a\n"));
    server.route("/latin1.m3u", TestReply::text("#EXTINF:-1,Espa\xf1"
                                                "a Canci\xf3n\n"));
    server.route("/empty", TestReply::withStatus(204));
    EXPECT_EQ(runTask(playlist_download::downloadPlaylistText(server.url(QStringLiteral("/utf8.m3u")),
                                                              QStringLiteral("UA"))),
              QStringLiteral("#EXTINF:-1,España\n"));
    EXPECT_EQ(runTask(playlist_download::downloadPlaylistText(server.url(QStringLiteral("/latin1.m3u")),
                                                              QStringLiteral("UA"))),
              QStringLiteral("#EXTINF:-1,España Canción\n"));
    // A 204 reply carries no body and yields an empty QString rather than an error.
    EXPECT_EQ(runTask(playlist_download::downloadPlaylistText(server.url(QStringLiteral("/empty")),
                                                              QStringLiteral("UA"))),
              QString());
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), QByteArray("UA"));
    EXPECT_EQ(server.requests().at(0).header("Accept"), QByteArray("*/*"));
}

TEST(PlaylistDownload, LargeBodyDecodedWhole)
{
    HttpTestServer server;
    QByteArray big;
    // Each of the 40000 lines holds a non-ASCII character and is about 64 bytes, so the body is
    // about 2.5 MB. Comparing it with QString::fromUtf8 of all of it shows that no part was cut or
    // decoded as Latin-1.
    for (int i = 0; i < 40000; ++i)
        big += "#EXTINF:-1 group-title=\"Noticias\",Canal " + QByteArray::number(i) + " \xc3\xb1\nhttp://h/" +
               QByteArray::number(i) + "\n";
    server.route("/big.m3u", TestReply::text(big));
    const QString text =
        runTask(playlist_download::downloadPlaylistText(server.url(QStringLiteral("/big.m3u")), {}));
    EXPECT_EQ(text, QString::fromUtf8(big));
}

// A large list is kept in memory of its own that the readers give back as they read it, whether
// its length was announced or not (chunked, it outgrows the room first made for it).
TEST(PlaylistDownload, LargeBodyCanBeGivenBackAsItIsRead)
{
    HttpTestServer server;
    QByteArray big;
    // Grows until the body is at least 5 MiB. The same bytes are served once with a Content-Length
    // and once chunked, without one.
    for (int i = 0; big.size() < 5 * 1024 * 1024; ++i)
        big += "#EXTINF:-1 tvg-id=\"c" + QByteArray::number(i) + "\",Canal\nhttp://h:8080/u/p/" +
               QByteArray::number(i) + ".ts\n";
    server.route("/sized.m3u", TestReply::text(big));
    TestReply chunked = TestReply::text(big);
    chunked.chunked = true;
    server.route("/chunked.m3u", chunked);
    for (const char *path : {"/sized.m3u", "/chunked.m3u"}) {
        SCOPED_TRACE(path);
        PlaylistBytes bytes =
            runTask(playlist_download::downloadPlaylistBytes(server.url(QString::fromLatin1(path)), {}));
        EXPECT_EQ(bytes.bytes(), big);
        // Releasing the first half must succeed on both routes, so the chunked body also ends up
        // in memory that can be given back.
        EXPECT_TRUE(bytes.release(0, bytes.size() / 2));
    }
}

TEST(PlaylistDownload, FailuresKeepTheirKind)
{
    HttpTestServer server;
    server.route("/missing", TestReply::withStatus(404, "not here"));
    TestReply silent;
    // With stallAfterHead the reply never goes on, so the 200 ms timeout passed as the third
    // argument fires instead of the default.
    silent.stallAfterHead = true;
    server.route("/silent", silent);
    try {
        runTask(playlist_download::downloadPlaylistText(server.url(QStringLiteral("/missing")), {}));
        ADD_FAILURE() << "no error";
    } catch (const HttpStatusError &e) {
        EXPECT_EQ(e.status, 404);
    }
    EXPECT_THROW(
        runTask(playlist_download::downloadPlaylistText(server.url(QStringLiteral("/silent")), {}, 200ms)),
        TimeoutError);

    // A large body whose connection is lost half-way is an error, not the half that came.
    const QByteArray half(3 * 1024 * 1024, '#');
    TestReply cut;
    // The head announces 6 MiB (twice half) but only 3 MiB follow, so the download must throw
    // NetworkError instead of returning 3 MiB of text.
    cut.raw = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(2 * half.size()) + "\r\n\r\n" + half;
    server.route("/cut.m3u", cut);
    EXPECT_THROW(runTask(playlist_download::downloadPlaylistText(server.url(QStringLiteral("/cut.m3u")), {})),
                 NetworkError);
}

// A body that never ends, expands without end, barely comes, or outgrows the reader's memory
// stops with an error of its own, and the transfer stops with it.
TEST(PlaylistDownload, HostileBodiesStopWithTheirOwnError)
{
    constexpr qint64 kMax = 4 * 1024 * 1024;
    // Limits small enough for the hostile routes to hit quickly: 4 MiB in all, and at least 16 KiB
    // in each 150 ms window.
    const BodyLimits limits{.maxBytes = kMax, .minimumBytes = 16 * 1024, .window = 150ms};
    HttpTestServer server;
    server.route("/endless.m3u", TestReply::endless());
    server.route("/bomb.m3u", TestReply::gzipBomb(4 * kMax));
    // The trickle sends "#EXTM3U\n" 20 times, 160 bytes in all, far below 16 KiB, so it ends as a
    // TimeoutError of the slow phase rather than a size error.
    server.route("/trickle.m3u", TestReply::trickle("#EXTM3U\n", 20, 100));
    // Announces more than any memory holds: the reader cannot make room for it and fails. The
    // rest is not read: the server's early end would otherwise be the error.
    TestReply huge;
    huge.raw = "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\n\r\n" + QByteArray(8 * 1024 * 1024, '#');
    server.route("/huge.m3u", huge);

    // Only the path and the limits vary; the user agent is empty and the timeout is kTimeout.
    const auto download = [&](const char *path, BodyLimits l) {
        return playlist_download::downloadPlaylistText(server.url(QString::fromLatin1(path)), {},
                                                       playlist_download::kTimeout, l);
    };
    EXPECT_THROW(runTask(download("/endless.m3u", limits)), BodyTooLargeError);
    EXPECT_THROW(runTask(download("/bomb.m3u", limits)), BodyTooLargeError);
    try {
        runTask(download("/trickle.m3u", limits));
        ADD_FAILURE() << "no error";
    } catch (const TimeoutError &e) {
        EXPECT_EQ(e.phase, TimeoutError::Phase::slow);
    }
    // maxBytes is raised to the largest qint64 so the size limit cannot fire first, which leaves
    // the failed allocation for the announced length as the error.
    EXPECT_THROW(runTask(download("/huge.m3u", {.maxBytes = std::numeric_limits<qint64>::max()})),
                 OutOfMemoryError);
}

TEST(XtreamErrorText, NamesKindAndPresentFieldsOnly)
{
    // Each case pairs an error with the text that both toString and what() must give: the kind
    // first, then only the fields that error has.
    const struct
    {
        XtreamError error;
        const char16_t *text;
    } cases[] = {
        {XtreamError::http(404), u"XtreamError(XtreamErrorKind.http, httpCode: 404)"},
        {XtreamError::accountDisabled(QStringLiteral("Expired")),
         u"XtreamError(XtreamErrorKind.accountDisabled, status: Expired)"},
        {XtreamError(XtreamErrorKind::emptyResponse), u"XtreamError(XtreamErrorKind.emptyResponse)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.error.toString(), QString::fromUtf16(c.text));
        EXPECT_STREQ(c.error.what(), QString::fromUtf16(c.text).toUtf8().constData());
    }
    // Equality and hash follow the kind and its fields, so only the status code separates these
    // two.
    EXPECT_NE(XtreamError::http(404), XtreamError::http(500));
    EXPECT_EQ(XtreamError::http(404), XtreamError::http(404));
    EXPECT_EQ(XtreamError::http(404).hash(), XtreamError::http(404).hash());
    // An absent status and an empty status are different errors.
    EXPECT_NE(XtreamError::accountDisabled(std::nullopt), XtreamError::accountDisabled(QString()));
}
