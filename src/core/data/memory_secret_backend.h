#pragma once

#include "core/data/secret_store.h"

#include <QHash>

#include <memory>

// A secure-store backend held in memory: for tests, with switchable failures.
class MemorySecretBackend final : public SecretBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // While failing, every operation throws SecretStoreError.
    void setFailing(bool failing) { m_failing = failing; }
    // While set, only reading throws: a store that takes a value it cannot give back.
    void setReadsFailing(bool failing) { m_readsFailing = failing; }
    // While set, reads wait until it is cleared: a store slow to answer.
    void setReadsHeld(bool held) { *m_readsHeld = held; }
    const QHash<QString, QString> &entries() const { return m_entries; }

private:
    QHash<QString, QString> m_entries;
    bool m_failing = false;
    bool m_readsFailing = false;
    // Shared with the reads waiting on it, which may outlive the backend.
    std::shared_ptr<bool> m_readsHeld = std::make_shared<bool>(false);
};
