#include "data/keychain_secret_backend.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <string>

namespace {

// The job deletes itself once finished. It must not go earlier, even when the caller stops waiting:
// the backend's callback still holds a plain pointer to it.
template <typename Job>
Job *makeJob(const QString &key)
{
    auto *job = new Job(QLatin1StringView(KeychainSecretBackend::kServiceName));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// The job is still alive afterwards: its finished signal reaches us before its deferred deletion.
QCoro::Task<> run(QKeychain::Job *job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

// The backend's text names the cause only; the value is never part of it.
SecretStoreError failure(const char *what, const QKeychain::Job *job)
{
    return SecretStoreError(std::string(what) + ": " + job->errorString().toStdString());
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecretBackend::read(QString key)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await run(job);
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        // Most backend failures arrive as OtherError; all of them mean the store is out of reach.
        throw failure("cannot read from the secure store", job);
    }
}

QCoro::Task<> KeychainSecretBackend::write(QString key, QString value)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await run(job);
    if (job->error() != QKeychain::NoError)
        throw failure("cannot write to the secure store", job);
}

QCoro::Task<> KeychainSecretBackend::remove(QString key)
{
    auto *job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await run(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure("cannot remove from the secure store", job);
}
