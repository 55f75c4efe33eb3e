#include "core/tmdb/request_gate.h"

#include <QCoroFuture>
#include <QFuture>

QCoro::Task<RequestGate::Slot> RequestGate::acquire()
{
    if (m_active < m_limit) {
        ++m_active;
        co_return Slot(this);
    }
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    m_waiters.append(turn);
    QFuture<void> granted = turn->future();
    co_await granted;
    // The releasing request passed its slot on: the count stays as it is.
    co_return Slot(this);
}

void RequestGate::release()
{
    if (m_waiters.isEmpty()) {
        --m_active;
        return;
    }
    const auto next = m_waiters.takeFirst();
    next->finish();
}
