// The secure store over the real Secret Service. These cases are run by CTest in two set-ups:
// inside tests/support/run-with-keyring.sh (a private, unlocked gnome-keyring), and with the
// session bus pointing at nothing. Run by hand elsewhere they skip, so that they never write
// into the keyring of whoever runs them.

#include "core/data/secret_store.h"
#include "data/keychain_secret_backend.h"
#include "support/run_task.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using test_support::runTask;

// GoogleTest prints a failed comparison of lookups through this overload, so a failing EXPECT_EQ
// on a SecretLookup shows only which of its three states each side is in.
inline void PrintTo(const SecretLookup &lookup, std::ostream *os)
{
    // The value stays out of the test's output.
    *os << (lookup.isFound() ? "found" : lookup.isAbsent() ? "absent" : "unavailable");
}

namespace {

// Both fixtures call this in SetUp. When PALIMOR_SECRET_STORE is unset or holds any other text, it
// matches neither "session" nor "unreachable", and every case skips.
bool storeSetUpIs(const char *setUp)
{
    return qEnvironmentVariable("PALIMOR_SECRET_STORE") == QLatin1StringView(setUp);
}

// Reads an entry the way any other qtkeychain client would, bypassing the program's backend.
QCoro::Task<std::optional<QString>> readWithQtKeychain(QString service, QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    job->start();
    // Suspends until the job emits finished. Only after that is error() final and textData()
    // filled in.
    co_await qCoro(job, &QKeychain::Job::finished);
    // A missing entry gives nullopt, the same answer the backend's read gives, so both kinds of
    // read can be compared with one expectation.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    // Every other qtkeychain error becomes a SecretStoreError with fixed text, so the surrounding
    // EXPECT_EQ fails with an exception instead of comparing a wrong value.
    if (job->error() != QKeychain::NoError)
        throw SecretStoreError("direct read failed");
    co_return job->textData();
}

class KeychainSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!storeSetUpIs("session"))
            GTEST_SKIP() << "needs the private keyring of run-with-keyring.sh";
    }

    // Each case builds a fresh backend before SetUp runs, including cases that are then skipped.
    // It is a shared_ptr because SecureSecretStore is built from it in the store cases.
    std::shared_ptr<KeychainSecretBackend> backend = std::make_shared<KeychainSecretBackend>();
};

TEST_F(KeychainSessionTest, WritesReadsAndRemoves)
{
    const QString key = QStringLiteral("palimor.account-1");
    // Expects the private keyring to hold nothing under this key when the case starts, so the case
    // depends on the last remove below having run in earlier runs.
    EXPECT_EQ(runTask(backend->read(key)), std::nullopt);

    runTask(backend->write(key, QStringLiteral("first")));
    EXPECT_EQ(runTask(backend->read(key)), QStringLiteral("first"));

    // A second write to the same key replaces the first value rather than adding an entry beside
    // it.
    runTask(backend->write(key, QStringLiteral("second")));
    EXPECT_EQ(runTask(backend->read(key)), QStringLiteral("second"));

    runTask(backend->remove(key));
    EXPECT_EQ(runTask(backend->read(key)), std::nullopt);
    // Removing a key that is already gone must not throw, so remove can be repeated.
    EXPECT_NO_THROW(runTask(backend->remove(key)));
    EXPECT_EQ(runTask(backend->read(key)), std::nullopt);
}

TEST_F(KeychainSessionTest, ValuesComeBackUnchanged)
{
    // Covers an empty QString, spaces, non-ASCII text, control characters and a 2000-character
    // value. Read has to return an engaged optional even for the empty value, so an empty secret
    // is told apart from no entry.
    const QString values[] = {
        QString(),
        QStringLiteral("p4ss word"),
        QStringLiteral("contraseña ünïcødé 密码 🔑"),
        QStringLiteral("line one\nline two\ttab"),
        QString(2000, QLatin1Char('x')),
    };
    const QString key = QStringLiteral("palimor.value");
    for (const QString &value : values) {
        // Only the first 40 characters go into the trace, so the 2000-character value does not
        // flood a failure message.
        SCOPED_TRACE(value.left(40).toStdString());
        runTask(backend->write(key, value));
        EXPECT_EQ(runTask(backend->read(key)), value);
    }
    // Removes the shared key so the next run starts from no entry.
    runTask(backend->remove(key));
}

TEST_F(KeychainSessionTest, KeysAreSeparate)
{
    const QString a = QStringLiteral("palimor.a");
    const QString b = QStringLiteral("palimor.b");
    runTask(backend->write(a, QStringLiteral("value a")));
    runTask(backend->write(b, QStringLiteral("value b")));
    EXPECT_EQ(runTask(backend->read(a)), QStringLiteral("value a"));
    EXPECT_EQ(runTask(backend->read(b)), QStringLiteral("value b"));

    runTask(backend->remove(a));
    EXPECT_EQ(runTask(backend->read(a)), std::nullopt);
    // Removing a leaves b untouched, which shows that remove matches the exact key and not a
    // prefix.
    EXPECT_EQ(runTask(backend->read(b)), QStringLiteral("value b"));
    runTask(backend->remove(b));
}

TEST_F(KeychainSessionTest, StoreKeepsEntriesUnderTheProgramsServiceAndPrefix)
{
    // The store wraps the same backend, so its effects can be checked both through the backend and
    // through an independent qtkeychain client.
    SecureSecretStore store(backend);
    runTask(store.set(QStringLiteral("parental-pin"), QStringLiteral("4321")));

    // Reads straight from qtkeychain under the service name given here and the key with "palimor."
    // in front, which shows where the store put the value.
    EXPECT_EQ(runTask(readWithQtKeychain(QStringLiteral("PalimorDURUPlayer"),
                                         QStringLiteral("palimor.parental-pin"))),
              QStringLiteral("4321"));
    // The backend finds nothing under the bare name, so the store's prefix is the only route to
    // the entry.
    EXPECT_EQ(runTask(backend->read(QStringLiteral("parental-pin"))), std::nullopt);
    EXPECT_EQ(runTask(store.get(QStringLiteral("parental-pin"))),
              SecretLookup::found(QStringLiteral("4321")));

    runTask(store.remove(QStringLiteral("parental-pin")));
    // After the store removes the entry, the prefixed key is gone at the backend level as well.
    EXPECT_EQ(runTask(backend->read(QStringLiteral("palimor.parental-pin"))), std::nullopt);
    EXPECT_EQ(runTask(store.get(QStringLiteral("parental-pin"))), SecretLookup::absent());
}

class KeychainUnreachableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!storeSetUpIs("unreachable"))
            GTEST_SKIP() << "needs the session bus pointed at nothing";
    }

    std::shared_ptr<KeychainSecretBackend> backend = std::make_shared<KeychainSecretBackend>();
};

TEST_F(KeychainUnreachableTest, BackendReportsEveryOperation)
{
    const QString key = QStringLiteral("palimor.account-1");
    // With no session bus, all three backend operations throw SecretStoreError, including remove.
    EXPECT_THROW(runTask(backend->read(key)), SecretStoreError);
    EXPECT_THROW(runTask(backend->write(key, QStringLiteral("value"))), SecretStoreError);
    EXPECT_THROW(runTask(backend->remove(key)), SecretStoreError);
}

// Unreachable is told apart from absent, so that no caller takes it for "nothing stored".
TEST_F(KeychainUnreachableTest, StoreReadsAsUnavailableAndRefusesToStore)
{
    SecureSecretStore store(backend);
    // The store turns a failed read into unavailable, not absent.
    EXPECT_EQ(runTask(store.get(QStringLiteral("account-1"))), SecretLookup::unavailable());
    // A failed write reaches the caller as an exception.
    EXPECT_THROW(runTask(store.set(QStringLiteral("account-1"), QStringLiteral("value"))), SecretStoreError);
    // A failed remove is swallowed, so the store's remove does not throw here.
    EXPECT_NO_THROW(runTask(store.remove(QStringLiteral("account-1"))));
}

TEST_F(KeychainUnreachableTest, FailureTextLeavesTheValueOut)
{
    try {
        // The write is expected to throw. If it returns normally, FAIL() ends the case.
        runTask(backend->write(QStringLiteral("palimor.account-1"), QStringLiteral("hunter2-secret")));
        FAIL() << "storing succeeded without a store";
    } catch (const SecretStoreError &e) {
        // Searches for the start of the written value, so a message that holds even part of the
        // secret makes the case fail.
        EXPECT_EQ(QString::fromUtf8(e.what()).indexOf(QStringLiteral("hunter2")), -1) << e.what();
    }
}

} // namespace
