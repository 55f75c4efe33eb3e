#include "core/net/playlist_download.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

#include <algorithm>
#include <cstring>
#include <memory>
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

// A large body gathered in a block of its own (with huge pages), which the bytes made from it
// keep alive: the readers can then give its memory back as they read it, so that a downloaded
// list is not held whole beside the catalogue made from it. A body longer than the room made for
// it moves to a block twice as large.
struct BodyBlock
{
    std::shared_ptr<big_block::Block> block;
    size_t used = 0;

    explicit BodyBlock(size_t reserve)
        : block(std::make_shared<big_block::Block>(reserve))
    {}

    void append(const QByteArray &piece)
    {
        const size_t needed = used + size_t(piece.size());
        if (needed > block->size()) {
            auto larger = std::make_shared<big_block::Block>(std::max(needed, 2 * block->size()));
            std::memcpy(larger->data(), block->data(), used);
            block = std::move(larger);
        }
        std::memcpy(block->data() + used, piece.constData(), size_t(piece.size()));
        used = needed;
    }
};

QCoro::Task<PlaylistBytes> readBody(HttpResponse response, qint64 maxReserve)
{
    const qint64 announced = response.contentLength().value_or(0);

    QList<QByteArray> pieces;
    qsizetype size = 0;
    std::shared_ptr<PieceChannel> channel;
    // The reader's bytes come in a holder of their own: the future and whoever waits on it keep
    // copies of its result for a while, and the bytes must be held by the caller alone for their
    // memory to go back as they are read.
    std::optional<QFuture<std::shared_ptr<PlaylistBytes>>> decoding;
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
            BodyBlock body{size_t(reserve)};
            while (std::optional<QByteArray> p = from.next())
                body.append(*p);
            if (from.abandoned())
                return std::make_shared<PlaylistBytes>();
            return std::make_shared<PlaylistBytes>(PlaylistBytes::utf8OrLatin1(
                QByteArray::fromRawData(body.block->data(), qsizetype(body.used)), body.block));
        });
    }
    if (!channel)
        co_return PlaylistBytes::utf8OrLatin1(joined(pieces, size));
    channel->close();
    sender.release();
    auto future = *decoding;
    const std::shared_ptr<PlaylistBytes> bytes = co_await future;
    co_return std::move(*bytes);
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
