/*
 * Maps logical keys onto the backend's namespaced ones and turns backend failures into outcomes: a
 * failed read becomes unavailable and a failed remove is dropped, while a failed write reaches the
 * caller.
 */
#include "core/data/secret_store.h"

SecureSecretStore::SecureSecretStore(std::shared_ptr<SecretBackend> backend)
    : m_backend(std::move(backend))
{}

QString SecureSecretStore::storageKey(const QString &key)
{
    // Example: "parental-pin" becomes "palimor.parental-pin".
    return QLatin1StringView(kPrefix) + key;
}

QCoro::Task<SecretLookup> SecureSecretStore::get(QString key)
{
    std::optional<QString> value;
    try {
        value = co_await m_backend->read(storageKey(key));
    } catch (const std::exception &) {
        co_return SecretLookup::unavailable();
    }
    co_return value ? SecretLookup::found(std::move(*value)) : SecretLookup::absent();
}

QCoro::Task<> SecureSecretStore::set(QString key, QString value)
{
    co_await m_backend->write(storageKey(key), std::move(value));
}

QCoro::Task<> SecureSecretStore::remove(QString key)
{
    try {
        co_await m_backend->remove(storageKey(key));
    } catch (const std::exception &) {
    }
}
