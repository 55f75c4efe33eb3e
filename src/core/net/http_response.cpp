/*
 * Wraps a shared engine transfer, reading head fields from it or falling back to zero, empty or
 * none without one. The body drains through readChunk, which readAll loops on until an empty
 * chunk; assigning over or destroying a response cancels its transfer.
 */
#include "core/net/http_response.h"

#include "core/net/curl_engine.h"

using curl_engine::Transfer;

HttpResponse::HttpResponse(std::shared_ptr<Transfer> transfer)
    : m_transfer(std::move(transfer))
{}
HttpResponse::HttpResponse(HttpResponse &&) noexcept = default;
HttpResponse &HttpResponse::operator=(HttpResponse &&other) noexcept
{
    if (this != &other) {
        // The transfer being replaced is cancelled first, and the moved-from side is left holding
        // none.
        cancel();
        m_transfer = std::move(other.m_transfer);
    }
    return *this;
}

HttpResponse::~HttpResponse()
{
    cancel();
}

int HttpResponse::statusCode() const
{
    return m_transfer ? m_transfer->statusCode : 0;
}

const QList<std::pair<QByteArray, QByteArray>> &HttpResponse::headers() const
{
    static const QList<std::pair<QByteArray, QByteArray>> none;
    return m_transfer ? m_transfer->headers : none;
}

QList<QByteArray> HttpResponse::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto &[n, v] : headers()) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            values.append(v);
    }
    return values;
}

std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[n, v] : headers()) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return std::nullopt;
}

std::optional<qint64> HttpResponse::contentLength() const
{
    const auto value = header("Content-Length");
    if (!value)
        return std::nullopt;
    bool ok = false;
    // Unparsable or negative values count as absent: "12abc" or "-5" give none, " 42 " gives 42.
    const qint64 n = value->trimmed().toLongLong(&ok);
    return ok && n >= 0 ? std::optional(n) : std::nullopt;
}

QString HttpResponse::url() const
{
    return m_transfer ? m_transfer->effectiveUrl : QString();
}

QString HttpResponse::redirectUrl() const
{
    return m_transfer ? m_transfer->redirectUrl : QString();
}

QCoro::Task<QByteArray> HttpResponse::readChunk()
{
    const auto t = m_transfer;
    if (!t)
        co_return QByteArray();
    curl_engine::TransferAwaiter awaiter{t.get(),
                                         [raw = t.get()] { return raw->hasData() || raw->finished(); }};
    while (!awaiter.await_ready())
        co_await awaiter;
    if (t->hasData()) {
        // With an engine attached the chunk comes from it; otherwise it is popped from the queue
        // and the buffered count lowered.
        if (t->multi)
            co_return t->multi->take(*t);
        QByteArray out = std::move(t->chunks.front());
        t->chunks.pop_front();
        t->buffered -= out.size();
        co_return out;
    }
    // No data left: a failed transfer rethrows its stored error, otherwise the empty chunk marks
    // the end.
    if (t->state == Transfer::State::failed)
        std::rethrow_exception(t->error);
    co_return QByteArray();
}

QCoro::Task<QByteArray> HttpResponse::readAll()
{
    QByteArray all;
    // Reserves from Content-Length only up to 64 MiB, so a large announced length forces no large
    // allocation.
    if (const auto length = contentLength(); length && *length <= 64 * 1024 * 1024)
        all.reserve(qsizetype(*length));
    for (;;) {
        QByteArray chunk = co_await readChunk();
        if (chunk.isEmpty())
            break;
        // The first chunk is taken over instead of copied when less was reserved than it holds.
        if (all.isEmpty() && all.capacity() < chunk.size())
            all = std::move(chunk);
        else
            all.append(chunk);
    }
    co_return all;
}

void HttpResponse::cancel()
{
    if (m_transfer && m_transfer->multi)
        m_transfer->multi->cancel(*m_transfer);
}
