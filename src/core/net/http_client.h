#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

#include "core/net/http_response.h"
#include "core/net/http_types.h"

class HostFallback;

namespace curl_engine {
class Multi;
}

// The result of a GET: status and the whole body.
struct FetchedBody
{
    int statusCode = 0;
    QByteArray bytes;
};

// A pool of HTTP connections with its own limits. Requests are sent from the thread that made
// the client, awaited as tasks; redirects are followed hop by hop so that each hop gets the
// same connection procedure (the DNS fallback when one is given; it is held weakly, since the
// fallback's own client is made through the same factory). Only http and https are spoken,
// certificates are always checked against the host name.
class HttpClient
{
public:
    explicit HttpClient(HttpClientOptions options = {}, std::shared_ptr<HostFallback> fallback = {});
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    const HttpClientOptions &options() const { return m_options; }

    // Resolves once the head of the final response has arrived.
    QCoro::Task<HttpResponse> send(HttpRequest request);

private:
    struct Hop;
    QCoro::Task<HttpResponse> sendHop(const HttpRequest &request, const QString &url,
                                      std::optional<std::chrono::steady_clock::time_point> deadline);
    QByteArray proxyFor(const QString &scheme, const QString &host) const;

    HttpClientOptions m_options;
    std::weak_ptr<HostFallback> m_fallback;
    std::unique_ptr<curl_engine::Multi> m_multi;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

namespace http_client {

// The request getWithIdleTimeout() sends, for callers that read the body themselves.
HttpRequest idleTimeoutGet(QString url, HttpHeaders headers, std::chrono::milliseconds timeout);

// GET whose time-out bounds the connection, the wait for the head and every wait for the next
// body chunk, but not the whole transfer. The status is not judged.
QCoro::Task<FetchedBody> getWithIdleTimeout(std::shared_ptr<HttpClient> client, QString url,
                                            HttpHeaders headers, std::chrono::milliseconds timeout);

} // namespace http_client
