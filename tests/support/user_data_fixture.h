#pragma once

// A user data store on a temporary folder with an in-memory secure store, a manual clock and a
// file store that records every write in the order it was issued.

#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/user_data.h"
#include "core/util/json.h"

#include "support/manual_clock.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace test_support {

class RecordingFileStore final : public JsonFileStore
{
public:
    explicit RecordingFileStore(QString folder)
        : m_files(std::move(folder))
    {}

    QCoro::Task<> writeWith(QString name, std::function<void(json::Writer &)> encode) override
    {
        writes.append(name);
        co_await m_files.writeWith(std::move(name), std::move(encode));
    }
    QCoro::Task<bool> readWith(QString name, std::function<void(const json::Value &)> consume) override
    {
        co_return co_await m_files.readWith(std::move(name), std::move(consume));
    }
    QCoro::Task<bool> readTextWith(QString name, TextConsumer consume) override
    {
        co_return co_await m_files.readTextWith(std::move(name), std::move(consume));
    }
    QCoro::Task<> remove(QString name) override
    {
        removals.append(name);
        co_await m_files.remove(std::move(name));
    }

    QStringList writes;
    QStringList removals;

private:
    DirectoryJsonFiles m_files;
};

class UserDataTest : public ::testing::Test
{
protected:
    UserDataTest()
    {
        store = std::make_unique<UserData>(files, secrets, clock);
        QObject::connect(store.get(), &UserData::changes, [this] { ++signalCount; });
        store->onSyncableChange = [this] { ++syncableChanges; };
    }

    // Waits for every queued write.
    void flush() { runTask(store->flush()); }

    // The file's JSON as compact text, or "" when it is missing.
    std::string file(const QString &name)
    {
        flush();
        QFile f(QDir(dir.path()).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().toStdString();
    }

    // Every byte of every file in the data folder, for looking for what must not be there.
    QByteArray allFiles()
    {
        flush();
        QByteArray all;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

    std::unique_ptr<UserData> reopen()
    {
        flush();
        return runTask(UserData::open(std::make_shared<DirectoryJsonFiles>(dir.path()), secrets, clock));
    }

    TempDir dir;
    std::shared_ptr<RecordingFileStore> files = std::make_shared<RecordingFileStore>(dir.path());
    std::shared_ptr<MemorySecretBackend> backend = std::make_shared<MemorySecretBackend>();
    std::shared_ptr<SecureSecretStore> secrets = std::make_shared<SecureSecretStore>(backend);
    ManualClock clock;
    std::unique_ptr<UserData> store;
    int signalCount = 0;
    int syncableChanges = 0;
};

} // namespace test_support
