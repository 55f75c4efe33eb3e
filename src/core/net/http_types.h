#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

// Request headers in the order they are sent; names as written.
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Each limit is separate; zero means none.
struct HttpTimeouts
{
    // Name lookup, TCP and TLS handshake of a new connection.
    std::chrono::milliseconds connect{0};
    // From the connection being ready to the end of the response head.
    std::chrono::milliseconds head{0};
    // The longest silence between two body chunks (the wait for the first one included).
    std::chrono::milliseconds idle{0};
    // The whole exchange, redirects and body included.
    std::chrono::milliseconds total{0};

    // The same limit for the connection, the head and every wait for body data.
    static HttpTimeouts idleEverywhere(std::chrono::milliseconds t) { return {t, t, t, {}}; }
};

// What a body may be, against servers that never stop or barely send. Zero fields set no bound.
struct BodyLimits
{
    // The body's size, counted as it is decoded: a small compressed body that expands past it fails
    // as soon as it does, with BodyTooLargeError.
    qint64 maxBytes = 0;
    // At least `minimumBytes` must arrive in every `window` of the body, else it fails with
    // TimeoutError slow. The time the reader holds the transfer back does not count.
    qint64 minimumBytes = 0;
    std::chrono::milliseconds window{0};
};

struct HttpRequest
{
    QByteArray method = "GET";
    QString url;
    HttpHeaders headers;
    QByteArray body;
    // Zero fields take the client's defaults.
    HttpTimeouts timeouts;
    // Ask for a compressed body (gzip, deflate, br) and decode it transparently. Off for byte
    // ranges of media files.
    bool acceptCompressed = true;
    // None: the client's choice.
    std::optional<bool> followRedirects;
    BodyLimits bodyLimits;
};

enum class ProxyChoice {
    // The usual variables: http_proxy, https_proxy/HTTPS_PROXY, all_proxy/ALL_PROXY, no_proxy.
    environment,
    none,
    // HttpClientOptions::proxyUrl.
    fixed
};

struct HttpClientOptions
{
    // Connections open at once to one host and port; further requests wait. Zero: no cap.
    int maxConnectionsPerHost = 0;
    // An idle connection older than this is closed instead of reused.
    std::chrono::seconds idleConnectionTimeout{15};
    // Defaults for requests that set none.
    HttpTimeouts timeouts;
    bool followRedirects = true;
    int maxRedirects = 5;
    ProxyChoice proxy = ProxyChoice::environment;
    QString proxyUrl;
    // Certificates to trust instead of the system's (tests use their own authority).
    QString caBundlePath;
};
