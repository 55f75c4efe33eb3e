#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace curl_engine {
struct Transfer;
}

// A response whose head has arrived; its body is read as it comes. Destroying the response
// before the end of the body cancels the exchange.
class HttpResponse
{
public:
    HttpResponse() = default;
    explicit HttpResponse(std::shared_ptr<curl_engine::Transfer> transfer);
    HttpResponse(HttpResponse &&) noexcept;
    HttpResponse &operator=(HttpResponse &&) noexcept;
    ~HttpResponse();

    int statusCode() const;
    // Header lines of the final response as (name, value), names as the server wrote them.
    const QList<std::pair<QByteArray, QByteArray>> &headers() const;
    // Every value of a header, compared without case.
    QList<QByteArray> headerValues(QByteArrayView name) const;
    std::optional<QByteArray> header(QByteArrayView name) const;
    // Content-Length when the server sent one.
    std::optional<qint64> contentLength() const;
    // The address that answered, after redirects (carries credentials: never log it).
    QString url() const;
    // Where a redirect response points, resolved against url(); empty when it is not one.
    QString redirectUrl() const;

    // The next piece of the body; empty at its end. Throws the engine's errors (time-out,
    // socket, TLS, cancelled).
    QCoro::Task<QByteArray> readChunk();
    // The rest of the body in one buffer.
    QCoro::Task<QByteArray> readAll();
    // Stops the exchange; a pending read fails with RequestCancelled.
    void cancel();

private:
    std::shared_ptr<curl_engine::Transfer> m_transfer;
};
