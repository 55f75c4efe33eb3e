#pragma once

#include <QtGlobal>

#include <atomic>
#include <stdexcept>

// How many entries one playlist may bring into a catalogue. A byte limit alone does not bound
// memory: a list of the shortest entries makes several times more items per megabyte than a
// real one, and each item costs some hundreds of bytes whatever its text. Two million entries
// are far more than any real list holds and keep the whole program well under 2 GB.
namespace entry_limit {

inline constexpr qint64 kMaxEntries = 2'000'000;

} // namespace entry_limit

// A list held more entries than entry_limit allows; nothing of it was kept.
class TooManyEntriesError : public std::runtime_error
{
public:
    explicit TooManyEntriesError(qint64 limit = entry_limit::kMaxEntries);

    qint64 limit;
};

// The entries the readers of one catalogue may still make, shared by readers that run at the
// same time (the lists of a panel arrive together).
class EntryBudget
{
public:
    explicit EntryBudget(qint64 limit = entry_limit::kMaxEntries)
        : m_limit(limit)
        , m_left(limit)
    {}

    // Takes `count` entries; throws TooManyEntriesError when fewer are left.
    void take(qint64 count = 1)
    {
        if (m_left.fetch_sub(count, std::memory_order_relaxed) < count)
            throw TooManyEntriesError(m_limit);
    }

    qint64 limit() const { return m_limit; }

private:
    const qint64 m_limit;
    std::atomic<qint64> m_left;
};
