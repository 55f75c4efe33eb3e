/*
 * Resolves a host name to a single IP literal, first through the system resolver under a time
 * limit and then through the configured DNS-over-HTTPS resolvers in turn. Concurrent callers for
 * one host share a Resolution: the first does the work while the others suspend on it and are
 * resumed when it finishes. Found addresses stay in m_cache for the object's life, and hosts whose
 * system lookup failed go into m_systemFailed. A process-wide instance is kept behind a mutex, and
 * the client factory gives every HTTP client it builds this fallback.
 */
#include "data/dns_fallback.h"
#include "data/doh_answer.h"

#include <QTimer>

#include <coroutine>
#include <mutex>
#include <vector>

#include "core/net/http_client.h"
#include "core/net/ip_address.h"
#include "core/util/text.h"
#include "data/system_resolver.h"

namespace {

// Guards only the process-wide pointer read by shared() and replaced by install(); the lookup
// state of an instance is not locked.
std::mutex g_sharedMutex;
std::shared_ptr<DnsFallback> g_shared;

// The resolvers' request forms, in the order they are asked.
constexpr const char *kPaths[] = {"/dns-query", "/resolve", "/dns-query"};

} // namespace

// The shared state of one host's lookup: the owner sets the address and `finished`, then resumes
// every suspended waiter.
struct DnsFallback::Resolution
{
    bool finished = false;
    std::optional<QString> address;
    std::vector<std::coroutine_handle<>> waiters;

    struct Awaiter
    {
        Resolution *r;
        // A finished resolution does not suspend the caller, which reads the stored address at
        // once.
        bool await_ready() const { return r->finished; }
        void await_suspend(std::coroutine_handle<> h) { r->waiters.push_back(h); }
        void await_resume() const {}
    };
};

DnsFallback::DnsFallback(QList<QString> resolvers, std::shared_ptr<SystemResolver> system, Limits limits)
    : m_resolvers(std::move(resolvers))
    , m_system(std::move(system))
    , m_limits(limits)
{}

DnsFallback::DnsFallback(QList<QString> resolvers, std::shared_ptr<SystemResolver> system)
    : DnsFallback(std::move(resolvers), std::move(system), Limits{})
{}

DnsFallback::~DnsFallback() = default;

std::shared_ptr<DnsFallback> DnsFallback::shared()
{
    std::lock_guard lock(g_sharedMutex);
    return g_shared;
}

void DnsFallback::install(std::shared_ptr<DnsFallback> fallback)
{
    std::lock_guard lock(g_sharedMutex);
    g_shared = std::move(fallback);
}

bool DnsFallback::systemFailed(const QString &host) const
{
    return m_systemFailed.contains(host);
}

QCoro::Task<std::optional<QString>> DnsFallback::resolve(QString host)
{
    // An IP literal needs no lookup and is neither cached nor marked as a system failure.
    if (ip_address::isLiteral(host))
        co_return host;
    // The caller holds its own shared_ptr to the entry, so the Resolution stays alive even if the
    // owner removes it from the cache after a failure.
    if (const auto existing = m_cache.value(host)) {
        Resolution::Awaiter wait{existing.get()};
        co_await wait;
        co_return existing->address;
    }
    const auto resolution = std::make_shared<Resolution>();
    // Inserted before the first suspension, so a second caller for the same host arriving during
    // the lookup finds it and waits instead of starting another.
    m_cache.insert(host, resolution);

    std::optional<QString> address = co_await systemLookup(host);
    if (!address) {
        // Recorded before trying DNS-over-HTTPS, so systemFailed() is true for this host even when
        // a resolver then finds it.
        m_systemFailed.insert(host);
        address = co_await viaDoh(host);
    }
    resolution->address = address;
    resolution->finished = true;
    // A failed resolution is not kept: the next caller starts a new one.
    if (!address && m_cache.value(host) == resolution)
        m_cache.remove(host);
    // The waiter list is taken out before resuming, so each handle is resumed once, in the order
    // the callers suspended.
    for (const auto h : std::exchange(resolution->waiters, {}))
        h.resume();
    co_return address;
}

// The lookup task, the timer and this coroutine share one Outcome; whichever of the lookup or the
// timer sets `done` first decides the result, and the other does nothing.
QCoro::Task<std::optional<QString>> DnsFallback::systemLookup(const QString &host)
{
    // The lookup may outlive its time limit: its result then lands in this shared slot
    // and is dropped.
    struct Outcome
    {
        bool done = false;
        QList<QString> addresses;
        std::coroutine_handle<> waiter;
    };
    const auto outcome = std::make_shared<Outcome>();
    // Any exception from the system resolver is treated as an empty answer.
    auto run = [](std::shared_ptr<SystemResolver> system, QString host,
                  std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
        QList<QString> addresses;
        try {
            addresses = co_await system->lookup(host);
        } catch (...) {
        }
        if (outcome->done)
            co_return;
        outcome->done = true;
        outcome->addresses = std::move(addresses);
        if (auto h = std::exchange(outcome->waiter, {}))
            h.resume();
    };
    auto lookup = run(m_system, host, outcome);
    // When the lookup finished without suspending, `done` is already set and no timer is started.
    if (!outcome->done) {
        // The timer lives in this block, so when the lookup wins it is destroyed on leaving the
        // block and its timeout cannot fire later.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [outcome] {
            if (outcome->done)
                return;
            outcome->done = true;
            // A timeout leaves the address list empty, which gives none below.
            if (auto h = std::exchange(outcome->waiter, {}))
                h.resume();
        });
        timer.start(m_limits.systemLookup);
        struct Awaiter
        {
            Outcome *o;
            bool await_ready() const { return o->done; }
            void await_suspend(std::coroutine_handle<> h) { o->waiter = h; }
            void await_resume() const {}
        } wait{outcome.get()};
        co_await wait;
    }
    const QList<QString> &addresses = outcome->addresses;
    for (const QString &a : addresses) {
        if (ip_address::isIpv4(a))
            co_return a;
    }
    if (!addresses.isEmpty())
        co_return addresses.front();
    co_return std::nullopt;
}

// Resolver i is asked with request form kPaths[i]; the loop is bounded by both lists, so fewer
// than three resolvers means fewer attempts and an empty list returns none at once.
QCoro::Task<std::optional<QString>> DnsFallback::viaDoh(QString host)
{
    for (int i = 0; i < int(std::size(kPaths)) && i < m_resolvers.size(); ++i) {
        if (auto address = co_await askResolver(i, host))
            co_return address;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DnsFallback::askResolver(int index, const QString &host)
{
    const QString url = QStringLiteral("https://") + m_resolvers[index] + QString::fromLatin1(kPaths[index]) +
                        QStringLiteral("?name=") + text::percentEncoded(host) + QStringLiteral("&type=A");
    HttpRequest request;
    request.url = url;
    request.headers = {{"accept", "application/dns-json"}};
    request.timeouts = {m_limits.dohRequest, m_limits.dohRequest, m_limits.dohRequest,
                        3 * m_limits.dohRequest};
    request.bodyLimits.maxBytes = kMaxAnswerBytes;
    QByteArray body;
    try {
        const auto client = dohClient();
        HttpResponse response = co_await client->send(std::move(request));
        body = co_await response.readAll();
    } catch (...) {
        co_return std::nullopt;
    }
    co_return doh_answer::firstAddress(body);
}

// Built on first use and then reused for every resolver request, with its connect limit equal to
// the per-request limit and the proxy taken from the environment.
std::shared_ptr<HttpClient> DnsFallback::dohClient()
{
    if (!m_doh) {
        HttpClientOptions options;
        options.timeouts.connect = m_limits.dohRequest;
        options.proxy = ProxyChoice::environment;
        m_doh = http_client_factory::create(options);
    }
    return m_doh;
}

DnsFallbackHttpOverrides::DnsFallbackHttpOverrides(std::shared_ptr<DnsFallback> fallback,
                                                   HttpClientOptions base)
    : m_fallback(std::move(fallback))
    , m_base(std::move(base))
{}

std::shared_ptr<HttpClient> DnsFallbackHttpOverrides::createHttpClient(const HttpClientOptions &options)
{
    // A client's own certificate bundle wins; the base bundle only fills an empty one.
    HttpClientOptions merged = options;
    if (merged.caBundlePath.isEmpty())
        merged.caBundlePath = m_base.caBundlePath;
    return std::make_shared<HttpClient>(merged, m_fallback);
}
