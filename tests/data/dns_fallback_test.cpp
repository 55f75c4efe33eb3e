/*
 * Tests DnsFallback, which resolves a host through an injected system resolver and, when that
 * fails or runs too long, through DNS-over-HTTPS resolvers served by a local stub. The fixture
 * installs DnsFallbackHttpOverrides as the global HTTP client factory, so clients created
 * afterwards connect through the fallback; the destructor uninstalls it. Answers are kept per host
 * for the run, failures are not, and concurrent resolutions of one host share a single lookup.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <coroutine>

#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/net/network_error.h"
#include "data/dns_fallback.h"
#include "data/system_resolver.h"
#include "support/doh_stub.h"
#include "support/http_test_server.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

using namespace std::chrono_literals;
using test_support::HttpTestServer;
using test_support::runTask;
using test_support::TestReply;
using test_support::TestRequest;

namespace {

// Answers from a table after an optional delay; unknown hosts fail, "hang" hosts never answer.
class FakeSystemResolver : public SystemResolver
{
public:
    // Host to addresses; a host missing here makes lookup() throw after any delay.
    QHash<QString, QList<QString>> answers;
    // Hosts in this set wait 800 ms before answering, four times the 200 ms limit given to the
    // fallback.
    QSet<QString> hanging;
    int delayMs = 0;
    // Counted before any delay, so a lookup that the fallback abandoned still counts once.
    QHash<QString, int> lookups;

    QCoro::Task<QList<QString>> lookup(QString host) override
    {
        ++lookups[host];
        if (hanging.contains(host) || delayMs > 0) {
            // A hanging lookup answers long after the fallback's limit (tests wait it out).
            test_support::Delay delay{std::chrono::milliseconds(hanging.contains(host) ? 800 : delayMs)};
            co_await delay;
        }
        if (!answers.contains(host))
            throw std::runtime_error("no such host");
        co_return answers.value(host);
    }
};

class DnsFallbackTest : public ::testing::Test
{
protected:
    DnsFallbackTest()
    {
        // The stub's addresses are the resolver list, so every DoH query reaches it. The base
        // options carry the test CA bundle, so TLS tests can verify the test servers'
        // certificates.
        fallback = std::make_shared<DnsFallback>(doh.resolverAddresses(), system,
                                                 DnsFallback::Limits{200ms, 2000ms});
        HttpClientOptions base;
        base.caBundlePath = test_support::TestCertificates::get().caPath;
        http_client_factory::install(std::make_shared<DnsFallbackHttpOverrides>(fallback, base));
    }
    // Installing nullptr undoes the override, so later tests do not connect through this fixture's
    // fallback.
    ~DnsFallbackTest() override { http_client_factory::install(nullptr); }

    std::optional<QString> resolve(const QString &host) { return runTask(fallback->resolve(host)); }

    test_support::DohStub doh;
    std::shared_ptr<FakeSystemResolver> system = std::make_shared<FakeSystemResolver>();
    std::shared_ptr<DnsFallback> fallback;
};

QCoro::Task<FetchedBody> fetch(std::shared_ptr<HttpClient> client, QString url)
{
    // The 3 s idle timeout makes a stalled connection fail the test instead of hanging it.
    co_return co_await http_client::getWithIdleTimeout(std::move(client), std::move(url), {}, 3s);
}

} // namespace

// Literals short-circuit: neither the system resolver nor any DoH resolver is asked.
TEST_F(DnsFallbackTest, IpLiteralsResolveToThemselves)
{
    EXPECT_EQ(resolve(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(resolve(QStringLiteral("::1")), QStringLiteral("::1"));
    EXPECT_TRUE(system->lookups.isEmpty());
    EXPECT_EQ(doh.queryCount(), 0);
}

TEST_F(DnsFallbackTest, SystemAnswerPrefersIpv4AndStays)
{
    // The first IPv4 address in the system answer wins, and with none the first IPv6 address is
    // taken. The repeated call for mixed.example comes from the kept answer, so the system is
    // asked once.
    system->answers = {
        {QStringLiteral("mixed.example"),
         {QStringLiteral("2001:db8::1"), QStringLiteral("192.0.2.7"), QStringLiteral("192.0.2.8")}},
        {QStringLiteral("v6.example"), {QStringLiteral("2001:db8::2"), QStringLiteral("2001:db8::3")}},
    };
    EXPECT_EQ(resolve(QStringLiteral("mixed.example")), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(resolve(QStringLiteral("v6.example")), QStringLiteral("2001:db8::2"));
    EXPECT_EQ(resolve(QStringLiteral("mixed.example")), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(system->lookups.value(QStringLiteral("mixed.example")), 1);
    EXPECT_FALSE(fallback->systemFailed(QStringLiteral("mixed.example")));
    EXPECT_EQ(doh.queryCount(), 0);
}

TEST_F(DnsFallbackTest, FailedSystemLookupAsksTheResolversAndSkipsAliases)
{
    // The alias record (type 5) is skipped and the address record (type 1) is used. A cached
    // success means a second resolve makes neither a system lookup nor a DoH query.
    doh.setRecords(QStringLiteral("blocked.invalid"),
                   R"({"name":"blocked.invalid","type":5,"data":"cdn.invalid."},)"
                   R"({"name":"cdn.invalid","type":1,"data":"203.0.113.9"})");
    EXPECT_EQ(resolve(QStringLiteral("blocked.invalid")), QStringLiteral("203.0.113.9"));
    EXPECT_TRUE(fallback->systemFailed(QStringLiteral("blocked.invalid")));
    const TestRequest r = doh.server().requests().at(0);
    EXPECT_EQ(r.path, "/dns-query");
    EXPECT_EQ(r.queryValue(QStringLiteral("type")), QStringLiteral("A"));
    EXPECT_EQ(r.header("accept"), QByteArray("application/dns-json"));
    // Found once, kept for the run.
    EXPECT_EQ(resolve(QStringLiteral("blocked.invalid")), QStringLiteral("203.0.113.9"));
    EXPECT_EQ(system->lookups.value(QStringLiteral("blocked.invalid")), 1);
    EXPECT_EQ(doh.queryCount(), 1);
}

TEST_F(DnsFallbackTest, SystemLookupThatHangsIsGivenUp)
{
    system->hanging.insert(QStringLiteral("slow.invalid"));
    doh.setAddress(QStringLiteral("slow.invalid"), QStringLiteral("198.51.100.4"));
    // The system would answer, but only after the limit: the resolvers' answer is taken.
    system->answers.insert(QStringLiteral("slow.invalid"), {QStringLiteral("192.0.2.99")});
    // runTask gets 3 s, more than the hang, yet the DoH answer must win because the system answer
    // arrives only after 800 ms.
    EXPECT_EQ(runTask(fallback->resolve(QStringLiteral("slow.invalid")), 3s), QStringLiteral("198.51.100.4"));
    EXPECT_TRUE(fallback->systemFailed(QStringLiteral("slow.invalid")));
    test_support::spinFor(900ms); // let the abandoned lookup finish
}

TEST_F(DnsFallbackTest, ResolversAreTriedInOrderUntilOneAnswers)
{
    // The first two resolvers fail, so the third is asked. The recorded paths show one request per
    // resolver in list order, each resolver with its own path.
    doh.failFirst(2); // a server error, then a body that is not JSON
    doh.setAddress(QStringLiteral("third.invalid"), QStringLiteral("198.51.100.5"));
    EXPECT_EQ(resolve(QStringLiteral("third.invalid")), QStringLiteral("198.51.100.5"));
    QList<QByteArray> paths;
    for (const TestRequest &r : doh.server().requests())
        paths.append(r.path);
    EXPECT_EQ(paths, (QList<QByteArray>{"/dns-query", "/resolve", "/dns-query"}));
}

TEST_F(DnsFallbackTest, AnswersLargerThanAResolverGivesAreRefused)
{
    // The body starts with a valid record but is at least kMaxAnswerBytes long. All three
    // resolvers are tried and every answer is refused.
    doh.setRecords(QStringLiteral("padded.invalid"),
                   R"({"type":1,"data":"203.0.113.7"})" + QByteArray(DnsFallback::kMaxAnswerBytes, ' '));
    EXPECT_EQ(resolve(QStringLiteral("padded.invalid")), std::nullopt);
    EXPECT_EQ(doh.queryCount(), 3);
}

TEST_F(DnsFallbackTest, FailedResolutionIsForgotten)
{
    // A failure is not kept: the second call repeats the system lookup and all three DoH queries,
    // giving 2 lookups and 6 queries.
    EXPECT_EQ(resolve(QStringLiteral("nowhere.invalid")), std::nullopt);
    EXPECT_EQ(doh.queryCount(), 3);
    EXPECT_EQ(resolve(QStringLiteral("nowhere.invalid")), std::nullopt);
    EXPECT_EQ(system->lookups.value(QStringLiteral("nowhere.invalid")), 2);
    EXPECT_EQ(doh.queryCount(), 6);
}

TEST_F(DnsFallbackTest, ConcurrentCallersShareOneResolution)
{
    system->delayMs = 50;
    system->answers.insert(QStringLiteral("shared.example"), {QStringLiteral("192.0.2.1")});
    // Both tasks are created before either is awaited. The 50 ms system delay keeps the first in
    // flight while the second starts, so one lookup shows the second joined it.
    auto both = [](std::shared_ptr<DnsFallback> f) -> QCoro::Task<QString> {
        auto a = f->resolve(QStringLiteral("shared.example"));
        auto b = f->resolve(QStringLiteral("shared.example"));
        const auto first = co_await std::move(a);
        const auto second = co_await std::move(b);
        co_return first.value_or(QString()) + u'|' + second.value_or(QString());
    };
    EXPECT_EQ(runTask(both(fallback)), QStringLiteral("192.0.2.1|192.0.2.1"));
    EXPECT_EQ(system->lookups.value(QStringLiteral("shared.example")), 1);
}

TEST_F(DnsFallbackTest, HostIsPercentEncodedInTheQuery)
{
    // The name holds &, = and spaces. Only with percent-encoding does the stub still read type=A
    // as the one type and look up the whole name.
    const QString odd = QStringLiteral("odd&type=AAAA name.invalid");
    doh.setAddress(odd, QStringLiteral("198.51.100.6"));
    EXPECT_EQ(resolve(odd), QStringLiteral("198.51.100.6"));
    EXPECT_EQ(doh.server().requests().at(0).queryValue(QStringLiteral("type")), QStringLiteral("A"));
}

TEST_F(DnsFallbackTest, ConnectionsReachHostsOnlyTheResolversKnow)
{
    HttpTestServer site;
    site.route("/list.m3u", TestReply::text("#EXTM3U\n"));
    doh.setAddress(QStringLiteral("tv.palimor.invalid"), QStringLiteral("127.0.0.1"));
    const auto client = http_client_factory::create();
    // The site listens on loopback under a name only the stub knows. The client dials the stub's
    // address but still sends the original name and port in Host. A second, new client repeats
    // neither the system lookup nor the DoH query.
    const QString url = site.url(QStringLiteral("/list.m3u"), QStringLiteral("tv.palimor.invalid"));
    EXPECT_EQ(runTask(fetch(client, url)).bytes, "#EXTM3U\n");
    EXPECT_EQ(site.requests().at(0).header("Host"), "tv.palimor.invalid:" + QByteArray::number(site.port()));
    // The host's system lookup failed: later connections go straight to the known address.
    EXPECT_EQ(runTask(fetch(http_client_factory::create(), url)).bytes, "#EXTM3U\n");
    EXPECT_EQ(system->lookups.value(QStringLiteral("tv.palimor.invalid")), 1);
    EXPECT_EQ(doh.queryCount(), 1);
}

TEST_F(DnsFallbackTest, TlsThroughAFallbackAddressChecksTheHostName)
{
    // Both servers sit at the fallback address. The one whose certificate names another host must
    // fail with TlsError, so the certificate is checked against the requested name, not the
    // address.
    HttpTestServer good(HttpTestServer::Tls::on);
    HttpTestServer wrong(HttpTestServer::Tls::wrongName);
    good.route("/x", TestReply::text("secure"));
    wrong.route("/x", TestReply::text("secure"));
    doh.setAddress(QStringLiteral("tv.palimor.invalid"), QStringLiteral("127.0.0.1"));
    const auto client = http_client_factory::create();
    EXPECT_EQ(
        runTask(fetch(client, good.url(QStringLiteral("/x"), QStringLiteral("tv.palimor.invalid")))).bytes,
        "secure");
    EXPECT_THROW(
        runTask(fetch(client, wrong.url(QStringLiteral("/x"), QStringLiteral("tv.palimor.invalid")))),
        TlsError);
}

TEST_F(DnsFallbackTest, UnknownHostFailsAsALookupError)
{
    // The URL path carries a password segment, which must not appear in the lookup error's
    // message.
    const auto client = http_client_factory::create();
    try {
        runTask(fetch(client, QStringLiteral("http://gone.invalid/live/user/pass/1.ts")));
        ADD_FAILURE() << "no error";
    } catch (const SocketError &e) {
        EXPECT_TRUE(e.isLookupError());
        EXPECT_FALSE(e.message().contains(u"pass")) << e.what();
    }
    // From now on the host is known to fail and the fallback's own message is given.
    try {
        runTask(fetch(client, QStringLiteral("http://gone.invalid/")));
        ADD_FAILURE() << "no error";
    } catch (const SocketError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Failed host lookup: gone.invalid"));
    }
}

TEST_F(DnsFallbackTest, ProxyBypassesTheFallback)
{
    // With a fixed proxy the request goes to the proxy with the absolute URL as its target. No DoH
    // query is added, even though the host is already marked as failed.
    HttpTestServer proxy;
    proxy.setHandler([](const TestRequest &) { return TestReply::text("via proxy"); });
    doh.setAddress(QStringLiteral("tv.palimor.invalid"), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(resolve(QStringLiteral("tv.palimor.invalid")));
    ASSERT_TRUE(fallback->systemFailed(QStringLiteral("tv.palimor.invalid")));
    const int before = doh.queryCount();

    HttpClientOptions options;
    options.proxy = ProxyChoice::fixed;
    options.proxyUrl = proxy.baseUrl();
    const auto client = http_client_factory::create(options);
    EXPECT_EQ(runTask(fetch(client, QStringLiteral("http://tv.palimor.invalid/list.m3u"))).bytes,
              "via proxy");
    EXPECT_EQ(proxy.requests().at(0).target, "http://tv.palimor.invalid/list.m3u");
    EXPECT_EQ(doh.queryCount(), before);
}
