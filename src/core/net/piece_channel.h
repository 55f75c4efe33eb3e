#pragma once

// The pieces of a response body on their way from the event loop, where they arrive, to a worker
// that reads them while the rest is still arriving. The channel holds a bounded amount: once the
// reader is `capacity` bytes behind, the loop side waits for it to catch up, so a body read more
// slowly than it arrives is held back at the transfer (which then pauses) instead of piling up in
// memory, and the pieces the reader is done with go back to the engine to be filled again.

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QtGlobal>

#include <QtConcurrentRun>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

class QThreadPool;

class PieceChannel
{
public:
    static constexpr qsizetype kDefaultCapacity = 1024 * 1024;

    explicit PieceChannel(qsizetype capacity = kDefaultCapacity);
    ~PieceChannel();
    PieceChannel(const PieceChannel &) = delete;
    PieceChannel &operator=(const PieceChannel &) = delete;

    // Loop side.
    // Hands a piece over; dropped once the reader has stopped.
    void push(QByteArray piece);
    // Finished at once while less than the capacity waits; otherwise once the reader has brought
    // it down to half, or has stopped, or the channel was abandoned.
    QFuture<void> room();
    // The body is complete.
    void close();
    // The body will not be complete: the reader gets no further piece.
    void abandon();
    // The reader is done before the end of the body (it failed, or needs no more): the rest of
    // the body is of no use, and the transfer can stop.
    bool readerStopped() const;

    // Reader side.
    // The next piece, waiting for it; none at the end of the body or once abandoned.
    std::optional<QByteArray> next();
    bool abandoned() const;
    // The reader is done, at the end or before it: the loop side no longer waits.
    void stopReading();

    // The threads that read bodies while they arrive. They wait on the network, so they are kept
    // apart from the global pool's short tasks.
    static QThreadPool &readers();

    // Runs read(channel) on one of the readers; the channel learns that its reader has stopped
    // once read returns, however it returns.
    template <typename Read>
    static auto startReader(std::shared_ptr<PieceChannel> channel, Read read)
        -> QFuture<std::invoke_result_t<Read &, PieceChannel &>>
    {
        return QtConcurrent::run(&readers(),
                                 [channel = std::move(channel), read = std::move(read)]() mutable {
                                     struct Stop
                                     {
                                         PieceChannel &channel;
                                         ~Stop() { channel.stopReading(); }
                                     } stop{*channel};
                                     return read(*channel);
                                 });
    }

    // The loop side's hold on a channel: abandons it when destroyed, unless released first (after
    // `close`), so that a reader waiting for the rest of a body that will not come is let go.
    class Sender
    {
    public:
        Sender() = default;
        Sender(const Sender &) = delete;
        Sender &operator=(const Sender &) = delete;
        ~Sender()
        {
            if (m_channel)
                m_channel->abandon();
        }
        void hold(std::shared_ptr<PieceChannel> channel) { m_channel = std::move(channel); }
        void release() { m_channel.reset(); }

    private:
        std::shared_ptr<PieceChannel> m_channel;
    };

private:
    std::optional<QPromise<void>> takeWaiterIfRoom();
    // Sets `flag` (abandoned, or reader stopped): what waits is dropped and nobody waits any more.
    void end(bool &flag);

    const qsizetype m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<QByteArray> m_pieces;
    qsizetype m_bytes = 0;
    std::optional<QPromise<void>> m_roomWaiter;
    bool m_closed = false;
    bool m_abandoned = false;
    bool m_readerStopped = false;
};
