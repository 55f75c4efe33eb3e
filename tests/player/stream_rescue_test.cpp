#include <gtest/gtest.h>

#include "core/net/host_fallback.h"
#include "player/stream_rescue.h"
#include "support/http_test_server.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

using namespace std::chrono_literals;
using test_support::HttpTestServer;
using test_support::runTask;
using test_support::TestReply;

namespace {

// Knows the hosts it is given; counts what it is asked.
class FakeFallback : public HostFallback
{
public:
    QHash<QString, QString> addresses;
    QSet<QString> failedSystem;
    int resolves = 0;

    bool systemFailed(const QString &host) const override { return failedSystem.contains(host); }
    QCoro::Task<std::optional<QString>> resolve(QString host) override
    {
        ++resolves;
        if (addresses.contains(host))
            co_return addresses.value(host);
        co_return std::nullopt;
    }
};

PlaybackSource sourceAt(const QString &url)
{
    PlaybackSource s;
    s.url = *Uri::parse(url);
    s.userAgent = QStringLiteral("PalimorTest/1");
    s.isLive = true;
    s.start = 42s;
    s.bufferSeconds = 12;
    s.fallbackUrl = Uri::parse(QStringLiteral("http://127.0.0.1:1/fallback.ts"));
    s.headers.insert(QStringLiteral("Referer"), QStringLiteral("http://panel.example/"));
    return s;
}

QList<std::pair<QString, QString>> entries(const PlaybackSource::Headers &headers)
{
    return QList<std::pair<QString, QString>>(headers.begin(), headers.end());
}

std::optional<PlaybackSource> rescue(const PlaybackSource &s, std::shared_ptr<HostFallback> f = {})
{
    return runTask(stream_rescue::rescueSource(s, std::move(f), {500ms, 500ms}), 20s);
}

} // namespace

TEST(StreamRescue, DirectAnswerChangesNothing)
{
    HttpTestServer server;
    server.route("/live.ts", TestReply::text("ts"));
    auto fallback = std::make_shared<FakeFallback>();
    EXPECT_EQ(rescue(sourceAt(server.url(QStringLiteral("/live.ts"))), fallback), std::nullopt);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("range"), QByteArray("bytes=0-1"));
    EXPECT_EQ(request.header("User-Agent"), QByteArray("PalimorTest/1"));
    // A numeric host is never looked up.
    EXPECT_EQ(fallback->resolves, 0);
}

TEST(StreamRescue, FollowsTheChainToItsEnd)
{
    HttpTestServer server;
    server.route("/a", TestReply::redirect(302, server.url(QStringLiteral("/b")).toUtf8()));
    server.route("/b", TestReply::redirect(301, server.url(QStringLiteral("/c/start")).toUtf8()));
    server.route("/c/start", TestReply::redirect(307, "end.ts?token=1"));
    server.route("/c/end.ts", TestReply::text("ts"));
    const PlaybackSource source = sourceAt(server.url(QStringLiteral("/a")));
    const auto rescued = rescue(source);
    ASSERT_TRUE(rescued);
    EXPECT_EQ(rescued->url.toString(), server.url(QStringLiteral("/c/end.ts?token=1")));
    EXPECT_EQ(entries(rescued->headers), entries(source.headers));
    EXPECT_EQ(rescued->userAgent, source.userAgent);
    EXPECT_EQ(rescued->start, 42s);
    EXPECT_TRUE(rescued->isLive);
    EXPECT_EQ(rescued->bufferSeconds, 12);
    EXPECT_EQ(rescued->fallbackUrl, std::nullopt);
}

TEST(StreamRescue, StopsAfterSixRequests)
{
    HttpTestServer server;
    server.setHandler([&server](const test_support::TestRequest &r) {
        const int n = r.path.mid(1).toInt();
        return TestReply::redirect(302, server.url(QStringLiteral("/%1").arg(n + 1)).toUtf8());
    });
    const auto rescued = rescue(sourceAt(server.url(QStringLiteral("/0"))));
    ASSERT_TRUE(rescued);
    EXPECT_EQ(server.requestCount(), 6);
    EXPECT_EQ(rescued->url.toString(), server.url(QStringLiteral("/6")));
}

TEST(StreamRescue, WalkStopsAtWhatItCannotFollow)
{
    HttpTestServer server;
    server.route("/to-file", TestReply::redirect(302, "file:///etc/passwd"));
    server.route("/hop", TestReply::redirect(302, "/to-file"));
    TestReply twoLocations;
    twoLocations.raw = "HTTP/1.1 302 Found\r\nLocation: /a\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n";
    server.route("/two", twoLocations);
    TestReply silent;
    silent.stallForever = true;
    server.route("/silent", silent);
    server.route("/to-silent", TestReply::redirect(302, "/silent"));

    EXPECT_EQ(rescue(sourceAt(server.url(QStringLiteral("/to-file")))), std::nullopt);
    const auto hop = rescue(sourceAt(server.url(QStringLiteral("/hop"))));
    ASSERT_TRUE(hop);
    EXPECT_EQ(hop->url.toString(), server.url(QStringLiteral("/to-file")));
    EXPECT_EQ(rescue(sourceAt(server.url(QStringLiteral("/two")))), std::nullopt);
    // A stalled server ends the walk with the address reached so far.
    const auto stalled = rescue(sourceAt(server.url(QStringLiteral("/to-silent"))));
    ASSERT_TRUE(stalled);
    EXPECT_EQ(stalled->url.toString(), server.url(QStringLiteral("/silent")));
}

TEST(StreamRescue, PlainHttpOnAFallbackHostGetsTheNumericAddress)
{
    auto fallback = std::make_shared<FakeFallback>();
    fallback->addresses.insert(QStringLiteral("tv.palimor.invalid"), QStringLiteral("203.0.113.7"));
    fallback->failedSystem.insert(QStringLiteral("tv.palimor.invalid"));

    const PlaybackSource http = sourceAt(QStringLiteral("http://tv.palimor.invalid:8080/live/u/p/1.ts"));
    const auto rescued = rescue(http, fallback);
    ASSERT_TRUE(rescued);
    EXPECT_EQ(rescued->url.toString(), QStringLiteral("http://203.0.113.7:8080/live/u/p/1.ts"));
    PlaybackSource::Headers expected = http.headers;
    expected.insert(QStringLiteral("Host"), QStringLiteral("tv.palimor.invalid:8080"));
    EXPECT_EQ(entries(rescued->headers), entries(expected));

    const auto noPort = rescue(sourceAt(QStringLiteral("http://tv.palimor.invalid/1.ts")), fallback);
    ASSERT_TRUE(noPort);
    EXPECT_EQ(noPort->headers.value(QStringLiteral("Host")), QStringLiteral("tv.palimor.invalid"));

    // https keeps its name (the certificate is checked against it).
    EXPECT_EQ(rescue(sourceAt(QStringLiteral("https://tv.palimor.invalid:8080/1.ts")), fallback),
              std::nullopt);
    // A host the system resolver knows is left alone.
    fallback->failedSystem.clear();
    EXPECT_EQ(rescue(http, fallback), std::nullopt);
}
