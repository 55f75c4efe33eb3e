#pragma once

// The screens' harness with its download manager started over records the test stores first, and
// a loopback server for the downloads the test starts.

#include "ui_fixture.h"

#include "core/models/json_write.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>

namespace ui_fixture {

class DownloadScreens
{
public:
    explicit DownloadScreens(const PlaylistContent &content = catalogueOf({})) { screens.open(content); }

    // A record of the selected playlist in a state, with its file on disk when done.
    DownloadRecord stored(const QString &itemId, DownloadState state, qint64 bytes = 0)
    {
        screens.harness.clock.advance(std::chrono::seconds(1));
        DownloadRecord r;
        r.playlistID = screens.playlistId();
        r.itemID = itemId;
        r.id = DownloadRecord::makeId(r.playlistID, itemId);
        r.title = itemId;
        r.kind = MediaKind::movie;
        r.remoteURL = *Uri::parse(server.url(u'/' + itemId + u".mp4"_s));
        r.fileName = DownloadManager::taskId(r.id) + u".mp4"_s;
        r.state = state;
        r.totalBytes = bytes;
        r.receivedBytes = state == DownloadState::done ? bytes : bytes / 2;
        r.addedAt = screens.harness.clock.now();
        return r;
    }

    // Writes the records, makes the files of the finished ones and starts the manager.
    void start(const QList<DownloadRecord> &records = {})
    {
        QFile f(QDir(screens.harness.dir.path()).filePath(u"downloads.json"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json_write::encode(records));
        f.close();
        const QString folder = manager().folder();
        QDir().mkpath(folder);
        for (const DownloadRecord &r : records) {
            if (r.state != DownloadState::done)
                continue;
            QFile file(QDir(folder).filePath(r.fileName));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(r.totalBytes));
        }
        test_support::runTask(manager().start(screens.harness.files));
    }

    // A request of a film of the selected playlist served by the loopback server.
    PlaybackRequest request(const QString &itemId)
    {
        PlaybackRequest r;
        r.url = *Uri::parse(server.url(u'/' + itemId + u".mp4"_s));
        r.title = itemId;
        r.kind = MediaKind::movie;
        r.playlistID = screens.playlistId();
        r.itemID = itemId;
        r.progressKey = r.itemID;
        return r;
    }

    std::optional<DownloadRecord> record(const QString &itemId)
    {
        return manager().record(screens.playlistId(), itemId);
    }

    DownloadManager &manager() { return screens.harness.downloads; }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    test_support::HttpTestServer server;
    Screens screens;
};

} // namespace ui_fixture
