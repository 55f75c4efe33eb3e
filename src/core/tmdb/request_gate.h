#pragma once

#include <QCoroTask>
#include <QList>
#include <QPromise>

#include <memory>

// Lets at most `limit` requests run at once; the others wait their turn in arrival order. A
// request that finishes hands its slot straight to the first one waiting.
class RequestGate
{
public:
    explicit RequestGate(int limit)
        : m_limit(limit)
    {}

    // Holds a slot from acquire() to its destruction.
    class Slot
    {
    public:
        explicit Slot(RequestGate *gate)
            : m_gate(gate)
        {}
        Slot(Slot &&other) noexcept
            : m_gate(std::exchange(other.m_gate, nullptr))
        {}
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        Slot &operator=(Slot &&) = delete;
        ~Slot()
        {
            if (m_gate)
                m_gate->release();
        }

    private:
        RequestGate *m_gate;
    };

    // Completes once the caller holds a slot. The gate must outlive the slot.
    QCoro::Task<Slot> acquire();

    int active() const { return m_active; }
    int waiting() const { return int(m_waiters.size()); }

private:
    void release();

    int m_limit;
    int m_active = 0;
    QList<std::shared_ptr<QPromise<void>>> m_waiters;
};
