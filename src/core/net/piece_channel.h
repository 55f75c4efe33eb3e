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

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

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

    // Reader side.
    // The next piece, waiting for it; none at the end of the body or once abandoned.
    std::optional<QByteArray> next();
    bool abandoned() const;
    // The reader is done, at the end or before it: the loop side no longer waits.
    void stopReading();

    // The threads that read bodies while they arrive. They wait on the network, so they are kept
    // apart from the global pool's short tasks.
    static QThreadPool &readers();

private:
    std::optional<QPromise<void>> takeWaiterIfRoom();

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
