/*
 * An in-memory secret store whose reads, writes and removals can be set to throw SecretStoreError,
 * and whose reads can be held back while a shared flag stays set.
 */
#include "core/data/memory_secret_backend.h"

#include <QCoroTimer>

#include <chrono>

QCoro::Task<std::optional<QString>> MemorySecretBackend::read(QString key)
{
    if (*m_readsHeld) {
        // The local copy of the shared flag keeps it alive, so the loop can go on reading it even
        // after the backend is destroyed.
        const std::shared_ptr<bool> held = m_readsHeld;
        while (*held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (held.use_count() == 1)
            co_return std::nullopt; // the backend went meanwhile
    }
    // m_readsFailing affects reads only, while m_failing also makes writes and removals throw.
    if (m_failing || m_readsFailing)
        throw SecretStoreError("secure store unavailable");
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretBackend::write(QString key, QString value)
{
    if (m_failing)
        throw SecretStoreError("secure store unavailable");
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecretBackend::remove(QString key)
{
    if (m_failing)
        throw SecretStoreError("secure store unavailable");
    m_entries.remove(key);
    co_return;
}
