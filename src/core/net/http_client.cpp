/*
 * Turns each request into exchanges on the curl engine. send() fills unset timeouts from the
 * client's options, fixes one total deadline and loops over redirects, calling sendHop() once per
 * address. sendHop() parses the address, picks a proxy and may pin the host to a fallback address;
 * it then starts a transfer and waits until the head arrives or the exchange fails. The shared
 * m_alive flag lets a suspended coroutine notice that the client was destroyed meanwhile.
 */
#include "core/net/http_client.h"

#include <QtGlobal>

#include "core/net/curl_engine.h"
#include "core/net/host_fallback.h"
#include "core/net/ip_address.h"
#include "core/net/network_error.h"
#include "core/util/text.h"
#include "core/util/uri.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// One hop's address, split up and checked; port already holds the scheme's default when the
// address names none.
struct Target
{
    QString scheme;
    QString host;
    int port = 0;
    QByteArray encoded;
};

Target targetOf(const QString &url)
{
    const auto uri = Uri::parse(url);
    if (!uri || !uri->hasScheme())
        throw ProtocolError(QStringLiteral("The address is not valid."), ProtocolError::Reason::badAddress);
    Target t;
    t.scheme = uri->scheme().toString();
    if (t.scheme != u"http" && t.scheme != u"https")
        throw ProtocolError(QStringLiteral("Only http and https addresses can be fetched."),
                            ProtocolError::Reason::unsupportedScheme);
    t.host = text::toLower(uri->host());
    if (t.host.isEmpty())
        throw ProtocolError(QStringLiteral("The address has no host."), ProtocolError::Reason::badAddress);
    t.port = uri->port().value_or(t.scheme == u"https" ? 443 : 80);
    t.encoded = uri->toEncoded();
    return t;
}

// The lower-case spelling wins; the upper-case one is read only when the lower is empty and a name
// is given.
QByteArray environment(const char *lower, const char *upper)
{
    QByteArray v = qgetenv(lower);
    if (v.isEmpty() && upper)
        v = qgetenv(upper);
    return v.trimmed();
}

// no_proxy: "*", or names matched as the host itself or a parent domain.
bool bypassesProxy(const QString &host)
{
    const QByteArray list = environment("no_proxy", "NO_PROXY");
    // Matching needs a dot boundary: ".example.org" or "example.org" matches "example.org" and
    // "a.example.org" but not "badexample.org".
    for (const QByteArray &raw : list.split(',')) {
        QByteArray entry = raw.trimmed().toLower();
        if (entry.isEmpty())
            continue;
        if (entry == "*")
            return true;
        if (entry.startsWith('.'))
            entry = entry.mid(1);
        const QString name = QString::fromLatin1(entry);
        if (host == name || host.endsWith(u'.' + name))
            return true;
    }
    return false;
}

// For host example.org, port 443 and address ::1 this gives "example.org:443:[::1]:443"; IPv6
// addresses are bracketed so their colons are not read as separators.
QByteArray connectToEntry(const Target &t, const QString &address)
{
    const QString pinned = ip_address::isIpv6(address) ? u'[' + address + u']' : address;
    return (t.host + u':' + QString::number(t.port) + u':' + pinned + u':' + QString::number(t.port))
        .toUtf8();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A zero or negative per-request value counts as unset and takes the client's default.
std::chrono::milliseconds orDefault(std::chrono::milliseconds value, std::chrono::milliseconds fallback)
{
    return value.count() > 0 ? value : fallback;
}

} // namespace

HttpClient::HttpClient(HttpClientOptions options, std::shared_ptr<HostFallback> fallback)
    : m_options(std::move(options))
    , m_fallback(std::move(fallback))
    , m_multi(std::make_unique<curl_engine::Multi>(m_options))
{}

// Coroutines that copied m_alive see false when they resume and throw RequestCancelled instead of
// touching this object.
HttpClient::~HttpClient()
{
    *m_alive = false;
}

QByteArray HttpClient::proxyFor(const QString &scheme, const QString &host) const
{
    switch (m_options.proxy) {
    case ProxyChoice::none:
        return {};
    case ProxyChoice::fixed:
        return m_options.proxyUrl.toUtf8();
    case ProxyChoice::environment:
        break;
    }
    // As curl reads them: only the lower-case http_proxy (the upper-case one can be set by
    // a CGI environment), both spellings of the others.
    QByteArray proxy =
        scheme == u"https" ? environment("https_proxy", "HTTPS_PROXY") : environment("http_proxy", nullptr);
    if (proxy.isEmpty())
        proxy = environment("all_proxy", "ALL_PROXY");
    if (proxy.isEmpty() || bypassesProxy(host))
        return {};
    return proxy;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    request.timeouts.connect = orDefault(request.timeouts.connect, m_options.timeouts.connect);
    request.timeouts.head = orDefault(request.timeouts.head, m_options.timeouts.head);
    request.timeouts.idle = orDefault(request.timeouts.idle, m_options.timeouts.idle);
    request.timeouts.total = orDefault(request.timeouts.total, m_options.timeouts.total);
    // Computed once here, so the total timeout spans every redirect hop, not each one.
    std::optional<SteadyClock::time_point> deadline;
    if (request.timeouts.total.count() > 0)
        deadline = SteadyClock::now() + request.timeouts.total;
    const bool follow = request.followRedirects.value_or(m_options.followRedirects);

    QString url = request.url;
    // With maxRedirects 3, three redirects are followed and a fourth redirect response throws,
    // since redirects is then 3.
    for (int redirects = 0;; ++redirects) {
        HttpResponse response = co_await sendHop(request, url, deadline);
        // A redirect status without a target address is returned to the caller as a normal
        // response.
        if (!follow || !isRedirect(response.statusCode()) || response.redirectUrl().isEmpty())
            co_return response;
        if (redirects >= m_options.maxRedirects)
            throw ProtocolError(QStringLiteral("The server redirected too many times."),
                                ProtocolError::Reason::tooManyRedirects);
        const QString next = response.redirectUrl();
        // The redirect's own exchange is ended before the next hop, so its body is never read.
        response.cancel();
        const auto nextUri = Uri::parse(next);
        const QString scheme = nextUri ? nextUri->scheme().toString() : QString();
        if (scheme != u"http" && scheme != u"https")
            throw ProtocolError(
                QStringLiteral("The server redirected to an address that is not http or https."),
                ProtocolError::Reason::badRedirect);
        const int status = response.statusCode();
        // 303 always becomes GET, and 301 or 302 does so only after a POST; HEAD keeps its method
        // but loses the body. 307 and 308 resend method and body unchanged.
        if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
            if (request.method != "HEAD")
                request.method = "GET";
            request.body.clear();
        }
        url = next;
    }
}

QCoro::Task<HttpResponse> HttpClient::sendHop(const HttpRequest &request, const QString &url,
                                              std::optional<SteadyClock::time_point> deadline)
{
    const Target target = targetOf(url);
    // Copied before any suspension, because this object may be gone by the time the coroutine
    // resumes.
    const auto alive = m_alive;
    curl_engine::StartParams params;
    params.method = request.method;
    params.encodedUrl = target.encoded;
    params.host = target.host;
    params.headers = request.headers;
    params.body = request.body;
    params.timeouts = request.timeouts;
    params.limits = request.bodyLimits;
    params.acceptCompressed = request.acceptCompressed;
    params.proxy = proxyFor(target.scheme, target.host);
    params.totalDeadline = deadline;

    // Through a proxy the proxy resolves names; otherwise a host whose system lookup failed
    // before goes straight to the fallback's address.
    const std::shared_ptr<HostFallback> fallback =
        params.proxy.isEmpty() && !ip_address::isLiteral(target.host) ? m_fallback.lock() : nullptr;
    const bool fallbackApplies = bool(fallback);
    if (fallbackApplies && fallback->systemFailed(target.host)) {
        const auto address = co_await fallback->resolve(target.host);
        if (!address)
            throw SocketError(QStringLiteral("Failed host lookup: ") + target.host, true);
        params.connectTo = connectToEntry(target, *address);
    }
    if (!*alive)
        throw RequestCancelled();

    // At most one retry: it needs attempt 0 and no pinned address, and the retry itself sets
    // connectTo.
    for (int attempt = 0;; ++attempt) {
        auto transfer = m_multi->start(params);
        curl_engine::TransferAwaiter awaiter{transfer.get(), [t = transfer.get()] {
                                                 return t->state != curl_engine::Transfer::State::connecting;
                                             }};
        // The awaiter resumes on any state change, so the condition is checked again until the
        // state leaves connecting.
        while (!awaiter.await_ready())
            co_await awaiter;
        // Either the head has arrived, and the response takes over the transfer to read its body,
        // or the exchange failed with an error.
        if (transfer->headArrived())
            co_return HttpResponse(transfer);

        bool retry = false;
        try {
            // Errors other than SocketError propagate unchanged; a SocketError is retried only
            // when it is a lookup error.
            std::rethrow_exception(transfer->error);
        } catch (const SocketError &e) {
            retry = fallbackApplies && attempt == 0 && params.connectTo.isEmpty() && e.isLookupError();
            if (!retry)
                throw;
        }
        // The ordinary lookup failed: ask the fallback, and pass the original error on when
        // it has no address either.
        const auto original = transfer->error;
        const auto address = co_await fallback->resolve(target.host);
        if (!*alive)
            throw RequestCancelled();
        if (!address)
            std::rethrow_exception(original);
        params.connectTo = connectToEntry(target, *address);
    }
}

namespace http_client {

HttpRequest idleTimeoutGet(QString url, HttpHeaders headers, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.timeouts = HttpTimeouts::idleEverywhere(timeout);
    return request;
}

QCoro::Task<FetchedBody> getWithIdleTimeout(std::shared_ptr<HttpClient> client, QString url,
                                            HttpHeaders headers, std::chrono::milliseconds timeout)
{
    HttpRequest request = idleTimeoutGet(std::move(url), std::move(headers), timeout);
    HttpResponse response = co_await client->send(std::move(request));
    FetchedBody result;
    result.statusCode = response.statusCode();
    result.bytes = co_await response.readAll();
    co_return result;
}

} // namespace http_client
