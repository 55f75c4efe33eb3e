#pragma once

#include "core/data/secret_store.h"

// The desktop's Secret Service through qtkeychain. The insecure file fallback stays off: a secret
// is kept in the secure store or not at all.
class KeychainSecretBackend final : public SecretBackend
{
public:
    static constexpr auto kServiceName = "PalimorDURUPlayer";

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};
