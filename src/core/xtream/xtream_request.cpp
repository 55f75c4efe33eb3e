/*
 * Sends one API GET and gathers its body. send adds the user agent, a JSON Accept header, the idle
 * time-out and the body limits, and rejects any status outside 2xx. fetch drains the body chunk by
 * chunk, gives the event loop a turn between chunks, and keeps the chunks unjoined until
 * Body::take.
 */
#include "core/xtream/xtream_request.h"

#include "core/net/http_client.h"

#include <utility>

namespace xtream_request {

QCoro::Task<HttpResponse> send(std::shared_ptr<const Context> state, QString url, BodyLimits limits)
{
    // The request getWithIdleTimeout() makes; the body is then read piece by piece, so that tens
    // of megabytes are neither joined nor read on the event loop.
    HttpRequest request = http_client::idleTimeoutGet(
        std::move(url), {{"User-Agent", state->userAgent.toUtf8()}, {"Accept", "application/json"}},
        state->timeout);
    request.bodyLimits = limits;
    HttpResponse response = co_await state->client->send(std::move(request));
    const int status = response.statusCode();
    if (status < 200 || status > 299)
        throw XtreamError::http(status);
    co_return response;
}

QCoro::Task<> yieldToLoop()
{
    const std::chrono::milliseconds noDelay{0};
    // A zero-length sleep only hands control back through the event loop before the coroutine
    // resumes.
    co_await QCoro::sleepFor(noDelay);
}

QByteArray Body::take()
{
    // A body of one piece is handed back as it is, with no joining.
    if (pieces.size() == 1)
        return std::exchange(pieces, {}).first();
    QByteArray all;
    // reserve relies on size being the sum of the pieces, which fetch keeps up to date.
    all.reserve(size);
    for (QByteArray &piece : pieces) {
        all.append(piece);
        piece = QByteArray();
    }
    pieces.clear();
    return all;
}

QCoro::Task<Body> fetch(std::shared_ptr<const Context> state, QString url)
{
    // Plain answers use the answers limits; lists are sent separately, under the lists limits.
    const BodyLimits limits = state->limits.answers;
    HttpResponse response = co_await send(std::move(state), std::move(url), limits);
    Body body;
    for (;;) {
        QByteArray piece = co_await response.readChunk();
        if (piece.isEmpty())
            break;
        body.size += piece.size();
        body.pieces.append(std::move(piece));
        co_await yieldToLoop();
    }
    // A 2xx head with no body bytes fails here, so decoding never sees an empty body.
    if (body.size == 0)
        throw XtreamError(XtreamErrorKind::emptyResponse);
    co_return body;
}

} // namespace xtream_request
