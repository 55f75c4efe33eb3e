#pragma once

#include <QString>

#include <stdexcept>

// Failures of the HTTP engine. Their messages name at most a host, never a full address:
// addresses carry account passwords and API keys.
struct NetworkError : std::runtime_error
{
    explicit NetworkError(const QString &message);
    QString message() const;
};

// The connection, the response head, the silence between two body chunks or the whole
// exchange took longer than allowed, or the body came in more slowly than the least rate its
// reader accepts (`slow`).
struct TimeoutError : NetworkError
{
    enum class Phase { connect, head, idle, total, slow };
    TimeoutError(Phase phase, const QString &message);
    Phase phase;
};

// The connection could not be made or broke: refused, reset, unreachable, or the host name
// could not be resolved (`lookupFailed`). `osError` is the operating system's error number
// when there is one, else 0. `cutOff`: the server had answered with success and the connection
// broke during the body.
struct SocketError : NetworkError
{
    SocketError(const QString &message, bool lookupFailed, int osError = 0, bool cutOff = false);
    bool lookupFailed;
    int osError;
    bool cutOff;

    // Whether this is a failed name lookup (so another resolver is worth asking).
    bool isLookupError() const;
};

// The TLS handshake failed or the certificate was not accepted for the host name.
struct TlsError : NetworkError
{
    using NetworkError::NetworkError;
};

// The exchange was cancelled by its caller.
struct RequestCancelled : NetworkError
{
    RequestCancelled();
};

// The address cannot be fetched, or the server's answer could not be followed or read.
struct ProtocolError : NetworkError
{
    enum class Reason {
        badAddress,        // not an address, or one without a host
        unsupportedScheme, // neither http nor https
        tooManyRedirects,
        badRedirect, // to a protocol other than http or https
        badAnswer,   // a malformed response
    };
    explicit ProtocolError(const QString &message, Reason reason = Reason::badAnswer);
    Reason reason;
};

// The server answered with a status outside 200..299 where only a successful answer can be read.
struct HttpStatusError : NetworkError
{
    explicit HttpStatusError(int status);
    int status;
};

// The body grew past what its reader takes, counted as it is decoded (a compressed body counts at
// its decoded size).
struct BodyTooLargeError : NetworkError
{
    explicit BodyTooLargeError(qint64 limit);
    qint64 limit;
};
