#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// A failure of the platform's secure store.
struct SecretStoreError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The platform side of the secure store: raw keys, failures thrown as SecretStoreError.
class SecretBackend
{
public:
    virtual ~SecretBackend() = default;
    // None when the key is absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent key is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Passwords and the parental PIN, namespaced under "palimor." in the secure store. A broken or
// locked store reads as empty instead of stopping the program; only storing reports failure.
class SecureSecretStore
{
public:
    static constexpr auto kPrefix = "palimor.";
    static constexpr auto kParentalPinKey = "parental-pin";

    explicit SecureSecretStore(std::shared_ptr<SecretBackend> backend);

    // The value, or none when absent or when the store fails.
    QCoro::Task<std::optional<QString>> get(QString key);
    // Throws SecretStoreError when the store fails.
    QCoro::Task<> set(QString key, QString value);
    // Absent keys and failures are ignored.
    QCoro::Task<> remove(QString key);

private:
    static QString storageKey(const QString &key);

    std::shared_ptr<SecretBackend> m_backend;
};
