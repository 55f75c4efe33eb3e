#include "core/data/memory_secret_backend.h"

QCoro::Task<std::optional<QString>> MemorySecretBackend::read(QString key)
{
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
