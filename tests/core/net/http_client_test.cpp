#include <gtest/gtest.h>

#include <QCoroTask>
#include <QTimer>

#include "core/net/http_client.h"
#include "core/net/network_error.h"
#include "support/http_test_server.h"
#include "support/run_task.h"

using namespace std::chrono_literals;
using test_support::HttpTestServer;
using test_support::runTask;
using test_support::TestReply;
using test_support::TestRequest;

namespace {

QCoro::Task<FetchedBody> get(std::shared_ptr<HttpClient> client, QString url,
                             std::chrono::milliseconds timeout = 10s, HttpHeaders headers = {})
{
    co_return co_await http_client::getWithIdleTimeout(std::move(client), std::move(url), std::move(headers),
                                                       timeout);
}

template <typename E>
E errorOf(QCoro::Task<FetchedBody> task)
{
    try {
        runTask(std::move(task));
    } catch (const E &e) {
        return e;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "unexpected error: " << e.what();
        throw;
    }
    ADD_FAILURE() << "no error";
    throw std::runtime_error("no error");
}

TestReply piecesEvery(int ms, int count)
{
    TestReply r;
    for (int i = 0; i < count; ++i)
        r.pieces.append({ms, QByteArray("piece") + QByteArray::number(i) + '\n'});
    return r;
}

class HttpClientTest : public ::testing::Test
{
protected:
    HttpTestServer server;
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>();
};

} // namespace

TEST_F(HttpClientTest, SendsHeadersAndReturnsStatusAndBody)
{
    server.route("/list.m3u", TestReply::text("#EXTM3U\n"));
    server.route("/missing", TestReply::withStatus(404, "gone"));
    const FetchedBody ok = runTask(get(client, server.url(QStringLiteral("/list.m3u?x=1")), 2s,
                                       {{"User-Agent", "Palimor/1"}, {"Accept", "*/*"}}));
    EXPECT_EQ(ok.statusCode, 200);
    EXPECT_EQ(ok.bytes, "#EXTM3U\n");
    const FetchedBody missing = runTask(get(client, server.url(QStringLiteral("/missing"))));
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_EQ(missing.bytes, "gone");

    const TestRequest first = server.requests().at(0);
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.target, "/list.m3u?x=1");
    EXPECT_EQ(first.header("User-Agent"), QByteArray("Palimor/1"));
    EXPECT_EQ(first.header("Accept"), QByteArray("*/*"));
    EXPECT_TRUE(first.header("Accept-Encoding").has_value());
    // Both requests went over one kept-alive connection.
    EXPECT_EQ(server.connectionCount(), 1);

    // A value from outside with a line break in it cannot add a header of its own.
    runTask(get(client, server.url(QStringLiteral("/list.m3u")), 2s,
                {{"User-Agent", "Palimor/1\r\nX-Injected: yes"}}));
    const TestRequest third = server.requests().at(2);
    EXPECT_FALSE(third.header("X-Injected").has_value());
    EXPECT_EQ(third.header("User-Agent"), QByteArray("Palimor/1X-Injected: yes"));
}

TEST_F(HttpClientTest, IdleTimeoutBoundsSilenceNotTheWholeTransfer)
{
    TestReply silent;
    silent.stallAfterHead = true;
    server.route("/silent", silent);
    server.route("/slow", piecesEvery(120, 6));
    TestReply chunkedSlow = piecesEvery(120, 4);
    chunkedSlow.chunked = true;
    server.route("/slow-chunked", chunkedSlow);

    const auto timeout = errorOf<TimeoutError>(get(client, server.url(QStringLiteral("/silent")), 300ms));
    EXPECT_EQ(timeout.phase, TimeoutError::Phase::idle);

    // 6 pieces 120 ms apart take longer than the 300 ms limit in all, never between two pieces.
    const FetchedBody slow = runTask(get(client, server.url(QStringLiteral("/slow")), 300ms));
    EXPECT_EQ(slow.bytes, "piece0\npiece1\npiece2\npiece3\npiece4\npiece5\n");
    const FetchedBody chunked = runTask(get(client, server.url(QStringLiteral("/slow-chunked")), 300ms));
    EXPECT_EQ(chunked.bytes, "piece0\npiece1\npiece2\npiece3\n");
}

TEST_F(HttpClientTest, HeadMustArriveWithinTheTimeout)
{
    TestReply late = TestReply::text("late");
    late.headDelayMs = 1000;
    server.route("/late", late);
    TestReply never;
    never.stallForever = true;
    server.route("/never", never);
    EXPECT_EQ(errorOf<TimeoutError>(get(client, server.url(QStringLiteral("/late")), 200ms)).phase,
              TimeoutError::Phase::head);
    EXPECT_EQ(errorOf<TimeoutError>(get(client, server.url(QStringLiteral("/never")), 200ms)).phase,
              TimeoutError::Phase::head);
}

TEST_F(HttpClientTest, TotalTimeoutBoundsTheWholeExchange)
{
    server.route("/slow", piecesEvery(100, 10));
    HttpRequest request;
    request.url = server.url(QStringLiteral("/slow"));
    request.timeouts.total = 350ms;
    auto task = [](std::shared_ptr<HttpClient> c, HttpRequest r) -> QCoro::Task<FetchedBody> {
        HttpResponse response = co_await c->send(std::move(r));
        co_return FetchedBody{response.statusCode(), co_await response.readAll()};
    };
    EXPECT_EQ(errorOf<TimeoutError>(task(client, request)).phase, TimeoutError::Phase::total);
}

// Bodies that never end, expand without end or barely come stop with their own error as soon as
// they pass their limits; bodies within the limits are read whole, also when the reader holds the
// transfer back for longer than a window.
TEST_F(HttpClientTest, BodyLimitsStopHostileServers)
{
    // Above what the engine buffers before it pauses the transfer.
    constexpr qint64 kMax = 4 * 1024 * 1024;
    const BodyLimits limits{.maxBytes = kMax, .minimumBytes = 16 * 1024, .window = 150ms};
    TestReply exact;
    exact.generatedSize = kMax;
    server.route("/endless", TestReply::endless());
    server.route("/bomb", TestReply::gzipBomb(8 * kMax));
    // 512 MiB from 16 kB: more than libcurl keeps for a paused transfer comes out of one read.
    server.route("/zstd-bomb", TestReply::zstdBomb(4096));
    server.route("/trickle", TestReply::trickle("#EXTM3U\n", 20, 100));
    server.route("/exact", exact);
    TestReply held;
    held.generatedSize = 8 * kMax;
    server.route("/held", held);

    auto fetch = [](std::shared_ptr<HttpClient> c, QString url, BodyLimits l,
                    std::chrono::milliseconds holdBack) -> QCoro::Task<qint64> {
        HttpRequest r;
        r.url = url;
        r.bodyLimits = l;
        HttpResponse response = co_await c->send(std::move(r));
        qint64 total = 0;
        for (;;) {
            const QByteArray chunk = co_await response.readChunk();
            if (chunk.isEmpty())
                break;
            if (total == 0 && holdBack.count() > 0)
                co_await test_support::Delay{holdBack}; // the transfer fills its buffer and pauses
            total += chunk.size();
        }
        co_return total;
    };
    EXPECT_THROW(runTask(fetch(client, server.url(QStringLiteral("/endless")), limits, 0ms)), BodyTooLargeError);
    // Counted as it is decoded: the 32 kB that arrive would pass a limit on the wire.
    try {
        runTask(fetch(client, server.url(QStringLiteral("/bomb")), limits, 0ms));
        ADD_FAILURE() << "no error";
    } catch (const BodyTooLargeError &e) {
        EXPECT_EQ(e.limit, kMax);
    }
    try {
        runTask(fetch(client, server.url(QStringLiteral("/zstd-bomb")), limits, 0ms));
        ADD_FAILURE() << "no error";
    } catch (const BodyTooLargeError &e) {
        EXPECT_EQ(e.limit, kMax);
    }
    try {
        runTask(fetch(client, server.url(QStringLiteral("/trickle")), limits, 0ms));
        ADD_FAILURE() << "no error";
    } catch (const TimeoutError &e) {
        EXPECT_EQ(e.phase, TimeoutError::Phase::slow);
    }
    EXPECT_EQ(runTask(fetch(client, server.url(QStringLiteral("/exact")), limits, 0ms)), kMax);
    EXPECT_EQ(runTask(fetch(client, server.url(QStringLiteral("/held")), {.minimumBytes = 16 * 1024, .window = 150ms},
                            600ms)),
              8 * kMax);
}

TEST_F(HttpClientTest, FollowsRedirectsOverHttpAndHttpsOnly)
{
    server.route("/start", TestReply::redirect(302, "next?step=2"));
    server.route("/next", TestReply::redirect(301, "/final"));
    server.route("/final", TestReply::text("arrived"));
    server.route("/to-file", TestReply::redirect(302, "file:///etc/passwd"));
    server.route("/to-ftp", TestReply::redirect(307, "ftp://127.0.0.1/x"));
    server.route("/loop", TestReply::redirect(302, "/loop"));

    const FetchedBody body = runTask(get(client, server.url(QStringLiteral("/start"))));
    EXPECT_EQ(body.statusCode, 200);
    EXPECT_EQ(body.bytes, "arrived");
    EXPECT_EQ(server.requests().at(1).target, "/next?step=2");

    for (const char *path : {"/to-file", "/to-ftp"}) {
        SCOPED_TRACE(path);
        const auto error = errorOf<ProtocolError>(get(client, server.url(QString::fromLatin1(path))));
        EXPECT_FALSE(error.message().contains(u"passwd"));
        EXPECT_EQ(error.reason, ProtocolError::Reason::badRedirect);
    }
    server.clearRequests();
    EXPECT_EQ(errorOf<ProtocolError>(get(client, server.url(QStringLiteral("/loop")))).reason,
              ProtocolError::Reason::tooManyRedirects);
    EXPECT_EQ(server.requestCount("/loop"), 6); // the first request and five redirects
}

// Addresses that are never sent say why, so that the user can be told.
TEST_F(HttpClientTest, RefusesAddressesItCannotFetch)
{
    using Reason = ProtocolError::Reason;
    const struct
    {
        const char *address;
        Reason reason;
    } cases[] = {
        {"servidor.example:8080/lista.m3u", Reason::unsupportedScheme}, // the scheme "servidor.example"
        {"ftp://127.0.0.1/lista.m3u", Reason::unsupportedScheme},
        {"http:lista.m3u", Reason::badAddress},
        {"lista.m3u", Reason::badAddress},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(errorOf<ProtocolError>(get(client, QString::fromLatin1(c.address))).reason, c.reason);
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HttpClientTest, RedirectNotFollowedWhenTurnedOff)
{
    server.route("/start", TestReply::redirect(302, "/final"));
    HttpRequest request;
    request.url = server.url(QStringLiteral("/start"));
    request.followRedirects = false;
    auto task = [](std::shared_ptr<HttpClient> c, HttpRequest r) -> QCoro::Task<QString> {
        HttpResponse response = co_await c->send(std::move(r));
        co_return QString::number(response.statusCode()) + u' ' + response.redirectUrl();
    };
    EXPECT_EQ(runTask(task(client, request)), QStringLiteral("302 ") + server.url(QStringLiteral("/final")));
}

TEST_F(HttpClientTest, DecodesCompressedBodies)
{
    TestReply gz;
    gz.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
    gz.body =
        QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\x53\x76\x8d\x08\xf1\x35\x0e\xe5\x52\x06\xd2\x9e"
                   "\x7e\x6e\x56\xba\x86\x3a\xce\xf9\xb9\x05\x45\xa9\xc5\xc5\xa9\x29\x5c\x19\x25\x25\x05\x56"
                   "\xfa\xfa\x89\xfa\x49\x5c\x00\xc6\x94\xaa\x89\x29\x00\x00\x00",
                   59);
    server.route("/gz", gz);
    EXPECT_EQ(runTask(get(client, server.url(QStringLiteral("/gz")))).bytes,
              "#EXTM3U\n#EXTINF:-1,Compressed\nhttp://a/b\n");
}

TEST_F(HttpClientTest, LargeBodyIsStreamedWhole)
{
    TestReply big;
    big.generatedSize = 24 * 1024 * 1024 + 7;
    server.route("/big", big);
    auto task = [](std::shared_ptr<HttpClient> c, QString url) -> QCoro::Task<qint64> {
        HttpRequest r;
        r.url = url;
        r.timeouts.idle = 2s;
        HttpResponse response = co_await c->send(std::move(r));
        qint64 total = 0;
        qint64 largest = 0;
        for (;;) {
            const QByteArray chunk = co_await response.readChunk();
            if (chunk.isEmpty())
                break;
            if (total == 0 && chunk.front() != 'a')
                co_return -1;
            total += chunk.size();
            largest = std::max<qint64>(largest, chunk.size());
        }
        // Reading pauses the transfer: buffered data never grows far beyond a few megabytes.
        co_return largest <= 8 * 1024 * 1024 ? total : -largest;
    };
    EXPECT_EQ(runTask(task(client, server.url(QStringLiteral("/big"))), 30s), 24 * 1024 * 1024 + 7);
}

TEST_F(HttpClientTest, ConnectionErrorsAreSocketErrorsWithoutTheAddress)
{
    // A port nobody listens on: take a server's port and close it.
    quint16 closedPort;
    {
        HttpTestServer gone;
        closedPort = gone.port();
    }
    const QString url =
        QStringLiteral("http://user:secret@127.0.0.1:%1/live/user/secret/1.ts?password=secret")
            .arg(closedPort);
    const auto error = errorOf<SocketError>(get(client, url));
    EXPECT_FALSE(error.isLookupError());
    EXPECT_FALSE(error.message().contains(u"secret")) << error.what();

    TestReply dropped;
    dropped.closeWithoutReply = true;
    server.route("/drop", dropped);
    errorOf<SocketError>(get(client, server.url(QStringLiteral("/drop"))));
}

TEST_F(HttpClientTest, CancellingStopsTheExchange)
{
    TestReply silent;
    silent.stallAfterHead = true;
    server.route("/silent", silent);
    auto task = [](std::shared_ptr<HttpClient> c, QString url) -> QCoro::Task<bool> {
        HttpRequest r;
        r.url = url;
        HttpResponse response = co_await c->send(std::move(r));
        response.cancel();
        try {
            co_await response.readChunk();
        } catch (const RequestCancelled &) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_TRUE(runTask(task(client, server.url(QStringLiteral("/silent")))));
}

TEST_F(HttpClientTest, ConnectionsPerHostAreCapped)
{
    TestReply slow = TestReply::text("ok");
    slow.headDelayMs = 80;
    server.route("/slow", slow);
    HttpClientOptions options;
    options.maxConnectionsPerHost = 2;
    auto capped = std::make_shared<HttpClient>(options);
    auto all = [](std::shared_ptr<HttpClient> c, QString url) -> QCoro::Task<int> {
        std::vector<QCoro::Task<FetchedBody>> tasks;
        for (int i = 0; i < 6; ++i)
            tasks.push_back(http_client::getWithIdleTimeout(c, url, {}, 5s));
        int ok = 0;
        for (auto &t : tasks)
            ok += (co_await std::move(t)).statusCode == 200;
        co_return ok;
    };
    EXPECT_EQ(runTask(all(capped, server.url(QStringLiteral("/slow")))), 6);
    EXPECT_LE(server.connectionCount(), 2);
}

TEST_F(HttpClientTest, IdleConnectionsAreNotReusedAfterTheirTime)
{
    server.route("/x", TestReply::text("ok"));
    HttpClientOptions options;
    options.idleConnectionTimeout = 1s;
    auto expiring = std::make_shared<HttpClient>(options);
    runTask(get(expiring, server.url(QStringLiteral("/x"))));
    runTask(get(expiring, server.url(QStringLiteral("/x"))));
    EXPECT_EQ(server.connectionCount(), 1);
    test_support::spinFor(2100ms); // idle time is counted in whole seconds
    runTask(get(expiring, server.url(QStringLiteral("/x"))));
    EXPECT_EQ(server.connectionCount(), 2);
}

class HttpsClientTest : public ::testing::Test
{
protected:
    static std::shared_ptr<HttpClient> trusting()
    {
        HttpClientOptions options;
        options.caBundlePath = test_support::TestCertificates::get().caPath;
        return std::make_shared<HttpClient>(options);
    }
};

TEST_F(HttpsClientTest, CertificatesAreAlwaysChecked)
{
    HttpTestServer good(HttpTestServer::Tls::on);
    HttpTestServer wrongName(HttpTestServer::Tls::wrongName);
    good.route("/x", TestReply::text("secure"));
    wrongName.route("/x", TestReply::text("secure"));

    EXPECT_EQ(runTask(get(trusting(), good.url(QStringLiteral("/x"), QStringLiteral("localhost")))).bytes,
              "secure");
    // The system's authorities do not know the test authority.
    errorOf<TlsError>(
        get(std::make_shared<HttpClient>(), good.url(QStringLiteral("/x"), QStringLiteral("localhost"))));
    // A valid certificate, but for another name.
    errorOf<TlsError>(get(trusting(), wrongName.url(QStringLiteral("/x"), QStringLiteral("localhost"))));
}
