#include "core/net/piece_channel.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace {

void release(std::optional<QPromise<void>> waiter)
{
    if (waiter)
        waiter->finish();
}

} // namespace

PieceChannel::PieceChannel(qsizetype capacity)
    : m_capacity(std::max<qsizetype>(capacity, 1))
{}

PieceChannel::~PieceChannel()
{
    // A loop side still waiting goes on (and finds the channel closed or abandoned).
    release(std::exchange(m_roomWaiter, std::nullopt));
}

void PieceChannel::push(QByteArray piece)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_readerStopped || m_abandoned)
            return;
        m_bytes += piece.size();
        m_pieces.push_back(std::move(piece));
    }
    m_ready.notify_one();
}

QFuture<void> PieceChannel::room()
{
    std::lock_guard lock(m_mutex);
    if (m_bytes < m_capacity || m_readerStopped || m_abandoned)
        return QtFuture::makeReadyFuture();
    if (!m_roomWaiter) {
        m_roomWaiter.emplace();
        m_roomWaiter->start();
    }
    return m_roomWaiter->future();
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
    end(m_abandoned);
}

std::optional<QByteArray> PieceChannel::next()
{
    std::optional<QByteArray> piece;
    std::optional<QPromise<void>> waiter;
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_abandoned || m_closed || !m_pieces.empty(); });
        if (m_abandoned || m_pieces.empty())
            return std::nullopt;
        piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        m_bytes -= piece->size();
        waiter = takeWaiterIfRoom();
    }
    release(std::move(waiter));
    return piece;
}

bool PieceChannel::readerStopped() const
{
    std::lock_guard lock(m_mutex);
    return m_readerStopped;
}

bool PieceChannel::abandoned() const
{
    std::lock_guard lock(m_mutex);
    return m_abandoned;
}

void PieceChannel::stopReading()
{
    end(m_readerStopped);
}

void PieceChannel::end(bool &flag)
{
    std::optional<QPromise<void>> waiter;
    {
        std::lock_guard lock(m_mutex);
        flag = true;
        m_pieces.clear();
        m_bytes = 0;
        waiter = std::exchange(m_roomWaiter, std::nullopt);
    }
    // A reader waiting for a piece finds the channel abandoned; a sender waiting for room goes on.
    m_ready.notify_one();
    release(std::move(waiter));
}

std::optional<QPromise<void>> PieceChannel::takeWaiterIfRoom()
{
    if (m_roomWaiter && m_bytes <= m_capacity / 2)
        return std::exchange(m_roomWaiter, std::nullopt);
    return std::nullopt;
}

QThreadPool &PieceChannel::readers()
{
    // Never destroyed: a reader whose download was cut off by the end of the program must not
    // hold the exit up.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // Enough for every body of a few loads at once; idle workers leave after a while.
        p->setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}
