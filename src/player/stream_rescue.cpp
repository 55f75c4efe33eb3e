/*
 * Probes a failing stream's address by hand to find one that may play. rescueSource walks the
 * redirect chain one hop at a time through nextHop, which sends a tiny range request and never
 * reads a body. For plain http on a host the system resolver failed on but the fallback resolved,
 * withHost puts the numeric address into the URL and withHostHeader keeps the name in a Host
 * header. The result is the source with the new address and headers, or none when nothing changed.
 */
#include "player/stream_rescue.h"

#include "core/net/host_fallback.h"
#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/net/ip_address.h"
#include "core/net/url_reference.h"

namespace stream_rescue {

namespace {

// Caps the probes per rescue: after six hops the walk stops at the last target, even if that one
// redirects again.
constexpr int kMaxRequests = 6;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebScheme(const Uri &u)
{
    return u.scheme() == u"http" || u.scheme() == u"https";
}

// One probe: the redirect target, or none when the walk stops here.
QCoro::Task<std::optional<Uri>> nextHop(std::shared_ptr<HttpClient> client, const PlaybackSource &source,
                                        Uri current, Limits limits)
{
    HttpRequest request;
    request.url = current.toString();
    // Redirects are read hop by hop so each Location can be checked before it is followed.
    request.followRedirects = false;
    request.acceptCompressed = false;
    request.timeouts.connect = limits.connect;
    request.timeouts.head = limits.head;
    if (source.userAgent && !source.userAgent->isEmpty())
        request.headers.append(std::pair<QByteArray, QByteArray>("User-Agent", source.userAgent->toUtf8()));
    // Only the first two bytes are asked for, so a server answering with the stream itself sends
    // almost nothing.
    request.headers.append(std::pair<QByteArray, QByteArray>("range", "bytes=0-1"));
    QList<QByteArray> locations;
    int status = 0;
    try {
        HttpResponse response = co_await client->send(std::move(request));
        status = response.statusCode();
        locations = response.headerValues("location");
        response.cancel(); // the body is never read
    } catch (...) {
        co_return std::nullopt;
    }
    // Zero or several Location headers are ambiguous, so only a redirect status with exactly one
    // is followed.
    if (!isRedirect(status) || locations.size() != 1)
        co_return std::nullopt;
    const auto target = url_reference::resolved(current.toString(), QString::fromUtf8(locations.front()));
    const auto uri = target ? Uri::parse(*target) : std::nullopt;
    // Only web addresses are followed: a redirect elsewhere (file:, rtsp:…) ends the walk.
    if (!uri || !isWebScheme(*uri))
        co_return std::nullopt;
    co_return uri;
}

QString withHost(const Uri &u, const QString &host)
{
    QString text = u.scheme().toString() + QStringLiteral("://");
    if (!u.userInfo().isEmpty())
        text += u.userInfo().toString() + u'@';
    // An IPv6 address goes in brackets so its colons are not read as the port separator.
    text += ip_address::isIpv6(host) ? u'[' + host + u']' : host;
    if (const auto port = u.port())
        text += u':' + QString::number(*port);
    text += u.path().toString();
    if (u.hasQuery())
        text += u'?' + u.query().toString();
    if (u.hasFragment())
        text += u'#' + u.fragment().toString();
    return text;
}

// Every header named host, in any letter case, collapses into one "Host" with the new value. One
// is added when none was there. All other headers are copied unchanged.
PlaybackSource::Headers withHostHeader(const PlaybackSource::Headers &headers, const QString &value)
{
    PlaybackSource::Headers out;
    bool set = false;
    for (const auto &[name, v] : headers) {
        if (name.compare(u"host", Qt::CaseInsensitive) == 0) {
            if (!set)
                out.insert(QStringLiteral("Host"), value);
            set = true;
        } else {
            out.insert(name, v);
        }
    }
    if (!set)
        out.insert(QStringLiteral("Host"), value);
    return out;
}

} // namespace

QCoro::Task<std::optional<PlaybackSource>> rescueSource(PlaybackSource source,
                                                        std::shared_ptr<HostFallback> fallback, Limits limits)
{
    HttpClientOptions options;
    options.timeouts.connect = limits.connect;
    // The client must not follow redirects itself, or nextHop would see only the final answer
    // instead of each Location.
    options.followRedirects = false;
    auto client = http_client_factory::create(options);

    Uri current = source.url;
    if (isWebScheme(current)) {
        for (int redirects = 0; redirects < kMaxRequests; ++redirects) {
            const auto next = co_await nextHop(client, source, current, limits);
            if (!next)
                break;
            current = *next;
        }
    }
    // The client is released here because the address step below makes no requests through it.
    client.reset();

    std::optional<PlaybackSource::Headers> headers;
    const QString host = current.host().toString();
    // A numeric or empty host has no name to resolve, so the address step is skipped.
    if (fallback && !host.isEmpty() && !ip_address::isLiteral(host)) {
        const auto address = co_await fallback->resolve(host);
        // Rewritten only for plain http, and only when the system lookup failed while the fallback
        // found an address.
        if (address && fallback->systemFailed(host) && current.scheme() == u"http") {
            const auto port = current.port();
            const auto rewritten = Uri::parse(withHost(current, *address));
            if (rewritten) {
                // The Host header keeps the original name and any explicit port, e.g.
                // "example.org:8080", since the request itself now goes to the bare address.
                headers = withHostHeader(source.headers, port ? host + u':' + QString::number(*port) : host);
                current = *rewritten;
            }
        }
    }
    // Same address and no new headers: the probe found nothing, which the caller sees as none.
    if (current == source.url && !headers)
        co_return std::nullopt;
    co_return source.withUrl(current, headers ? *headers : source.headers);
}

} // namespace stream_rescue
