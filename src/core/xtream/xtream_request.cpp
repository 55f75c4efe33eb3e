#include "core/xtream/xtream_request.h"

#include "core/net/http_client.h"

#include <QThread>

#include <algorithm>

namespace xtream_request {

QCoro::Task<HttpResponse> send(std::shared_ptr<const XtreamClient::State> state, QString url)
{
    // The request getWithIdleTimeout() makes; the body is then read piece by piece, so that tens
    // of megabytes are neither joined nor read on the event loop.
    HttpRequest request;
    request.url = std::move(url);
    request.headers = {{"User-Agent", state->userAgent.toUtf8()}, {"Accept", "application/json"}};
    request.timeouts = HttpTimeouts::idleEverywhere(state->timeout);
    HttpResponse response = co_await state->client->send(std::move(request));
    const int status = response.statusCode();
    if (status < 200 || status > 299)
        throw XtreamError::http(status);
    co_return response;
}

QCoro::Task<> yieldToLoop()
{
    const std::chrono::milliseconds noDelay{0};
    co_await QCoro::sleepFor(noDelay);
}

QByteArray Body::take()
{
    if (pieces.size() == 1)
        return std::exchange(pieces, {}).first();
    QByteArray all;
    all.reserve(size);
    for (QByteArray &piece : pieces) {
        all.append(piece);
        piece = QByteArray();
    }
    pieces.clear();
    return all;
}

QCoro::Task<Body> fetch(std::shared_ptr<const XtreamClient::State> state, QString url)
{
    HttpResponse response = co_await send(std::move(state), std::move(url));
    Body body;
    for (;;) {
        QByteArray piece = co_await response.readChunk();
        if (piece.isEmpty())
            break;
        body.size += piece.size();
        body.pieces.append(std::move(piece));
        co_await yieldToLoop();
    }
    if (body.size == 0)
        throw XtreamError(XtreamErrorKind::emptyResponse);
    co_return body;
}

void PieceChannel::push(QByteArray piece)
{
    {
        std::lock_guard lock(m_mutex);
        m_pieces.push_back(std::move(piece));
    }
    m_ready.notify_one();
}

void PieceChannel::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_ready.notify_one();
}

void PieceChannel::abandon()
{
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_pieces.clear();
    }
    m_ready.notify_one();
}

std::optional<QByteArray> PieceChannel::next()
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return m_abandoned || m_closed || !m_pieces.empty(); });
    if (m_abandoned || m_pieces.empty())
        return std::nullopt;
    QByteArray piece = std::move(m_pieces.front());
    m_pieces.pop_front();
    return piece;
}

QThreadPool &listReaders()
{
    // Never destroyed: a reader whose download was cut off by the end of the program must not
    // hold the exit up.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // Enough for every list of a few loads at once; idle workers leave after a while.
        p->setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

} // namespace xtream_request
