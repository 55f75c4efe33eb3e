#include "core/net/playlist_download.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

#include <optional>

#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/net/network_error.h"
#include "core/net/piece_channel.h"
#include "core/util/big_block.h"
#include "core/util/out_of_memory.h"
#include "core/util/text.h"

namespace playlist_download {

namespace {

// Checking tens of megabytes takes longer than a frame: larger bodies are joined and checked for
// UTF-8 on a worker while they arrive, so that the event loop neither copies nor reads them. The
// readers decode them.
constexpr qsizetype kWorkerThreshold = 256 * 1024;
// What is reserved at most from the announced length before any of it has arrived, when the
// body has no size limit.
constexpr qint64 kMaxReserve = 512 * 1024 * 1024;

QByteArray joined(const QList<QByteArray> &pieces, qsizetype size)
{
    if (pieces.size() == 1)
        return pieces.front();
    QByteArray all;
    all.reserve(size);
    for (const QByteArray &piece : pieces)
        all.append(piece);
    return all;
}

QCoro::Task<PlaylistBytes> readBody(HttpResponse response, qint64 maxReserve)
{
    const qint64 announced = response.contentLength().value_or(0);

    QList<QByteArray> pieces;
    qsizetype size = 0;
    std::shared_ptr<PieceChannel> channel;
    std::optional<QFuture<PlaylistBytes>> decoding;
    // However this coroutine ends, a worker still waiting for pieces is let go.
    PieceChannel::Sender sender;
    for (;;) {
        QByteArray piece = co_await response.readChunk();
        if (piece.isEmpty())
            break;
        size += piece.size();
        if (channel) {
            channel->push(std::move(piece));
            auto room = channel->room();
            co_await room;
            // A reader that failed takes nothing more: the transfer stops and its error is passed on.
            if (channel->readerStopped()) {
                response.cancel();
                break;
            }
            continue;
        }
        pieces.append(std::move(piece));
        if (size <= kWorkerThreshold)
            continue;
        channel = std::make_shared<PieceChannel>();
        sender.hold(channel);
        for (QByteArray &p : pieces)
            channel->push(std::move(p));
        pieces.clear();
        const qsizetype reserve = qsizetype(std::min(std::max<qint64>(announced, size), maxReserve));
        decoding = PieceChannel::startReader(channel, [reserve](PieceChannel &from) {
            QByteArray all;
            all.reserve(reserve);
            big_block::adviseHugePages(all.data(), size_t(reserve));
            while (std::optional<QByteArray> p = from.next())
                all.append(*p);
            return from.abandoned() ? PlaylistBytes() : PlaylistBytes::utf8OrLatin1(std::move(all));
        });
    }
    if (!channel)
        co_return PlaylistBytes::utf8OrLatin1(joined(pieces, size));
    channel->close();
    sender.release();
    auto future = *decoding;
    co_return co_await future;
}

} // namespace

QCoro::Task<QString> downloadPlaylistText(QString url, QString userAgent, std::chrono::milliseconds timeout,
                                          BodyLimits limits)
{
    const PlaylistBytes bytes =
        co_await downloadPlaylistBytes(std::move(url), std::move(userAgent), timeout, limits);
    try {
        co_return bytes.toString();
    } catch (const std::bad_alloc &) {
        throw OutOfMemoryError();
    }
}

QCoro::Task<PlaylistBytes> downloadPlaylistBytes(QString url, QString userAgent, std::chrono::milliseconds timeout,
                                                 BodyLimits limits)
{
    // The GET getWithIdleTimeout() makes, with the status judged on the head and the body taken
    // piece by piece.
    HttpRequest request = http_client::idleTimeoutGet(
        std::move(url), {{"User-Agent", userAgent.toUtf8()}, {"Accept", "*/*"}}, timeout);
    request.bodyLimits = limits;
    HttpResponse response = co_await http_client_factory::shared()->send(std::move(request));
    const int status = response.statusCode();
    if (status < 200 || status > 299)
        throw HttpStatusError(status);
    const qint64 maxReserve = limits.maxBytes > 0 ? limits.maxBytes : kMaxReserve;
    auto reading = readBody(std::move(response), maxReserve);
    try {
        co_return co_await std::move(reading);
    } catch (...) {
        // The reader's failure arrives wrapped by its worker's future.
        std::rethrow_exception(out_of_memory::typed(std::current_exception()));
    }
}

} // namespace playlist_download
