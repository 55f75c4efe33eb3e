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

// What a read of the secure store gave: the value, nothing under the key, or no answer at all (a
// locked, unreachable or damaged store). "Unavailable" says nothing about whether a value exists.
struct SecretLookup
{
    enum class Outcome { found, absent, unavailable };

    Outcome outcome = Outcome::absent;
    QString value; // only when found

    static SecretLookup found(QString value) { return {Outcome::found, std::move(value)}; }
    static SecretLookup absent() { return {Outcome::absent, {}}; }
    static SecretLookup unavailable() { return {Outcome::unavailable, {}}; }

    bool isFound() const { return outcome == Outcome::found; }
    bool isAbsent() const { return outcome == Outcome::absent; }
    bool isUnavailable() const { return outcome == Outcome::unavailable; }

    friend bool operator==(const SecretLookup &, const SecretLookup &) = default;
};

// Passwords and the parental PIN, namespaced under "palimor." in the secure store. A broken or
// locked store never stops the program: reading reports it as unavailable, so that callers can
// tell it from an absent value, and deleting ignores it; only storing throws.
class SecureSecretStore
{
public:
    static constexpr auto kPrefix = "palimor.";
    static constexpr auto kParentalPinKey = "parental-pin";

    explicit SecureSecretStore(std::shared_ptr<SecretBackend> backend);

    // Never throws.
    QCoro::Task<SecretLookup> get(QString key);
    // Throws SecretStoreError when the store fails.
    QCoro::Task<> set(QString key, QString value);
    // Absent keys and failures are ignored.
    QCoro::Task<> remove(QString key);

private:
    static QString storageKey(const QString &key);

    std::shared_ptr<SecretBackend> m_backend;
};
