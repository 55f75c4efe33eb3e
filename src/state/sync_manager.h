#pragma once

#include "core/util/json_fwd.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class AppController;
class Clock;
class HttpClient;
class JsonFileStore;
struct Playlist;

// Keeps the favourites, watch later, watched marks and history of the selected playlist in step
// across the user's devices through the program's web service. After local changes (debounced)
// and whenever the selected playlist changes it sends what changed since the last accepted
// exchange, receives the merged state of every device and merges it into the user data store.
//
// A playlist is known at the service only by a digest of its source and login, so the same
// playlist on two devices shares its data and no address or password leaves the machine.
// Stored-file playlists are not synchronised. Everything runs on the event loop's thread; one
// pass at a time, and a request during a pass causes exactly one more pass after it. A reply is
// merged only when no mark or history line changed while it was awaited; otherwise one more pass
// sends those changes first.
class SyncManager : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTimeout{20'000};
    // The merged state of a playlist's marks and history: a few megabytes at most.
    static constexpr qint64 kMaxReplyBytes = 16LL * 1024 * 1024;
    // The last photo the service accepted, by sync key.
    static const QString kFile;
    // The installation id sent in "device", kept as a JSON string.
    static const QString kInstallationFile;
    // The first line of every hashed text; the same on every device and at the service.
    static const QString kVersionTag;

    // An empty service address or account code leaves the feature off. `client` null: one made
    // through the process's HTTP client factory.
    explicit SyncManager(QString webServiceBase = {}, QString accountCode = {},
                         std::shared_ptr<HttpClient> client = {}, const Clock *clock = nullptr,
                         QObject *parent = nullptr);
    ~SyncManager() override;

    // The process's manager, made on first use and kept until the end. Its service address is the
    // update checker's unless one is set here.
    static SyncManager &shared();

    QString webServiceBase() const;
    void setWebServiceBase(QString address) { m_webServiceBase = std::move(address); }
    const QString &accountCode() const { return m_accountCode; }
    void setAccountCode(QString code) { m_accountCode = std::move(code); }
    // Made once and kept in the data folder by start() unless set before it.
    const QString &installationId() const { return m_installationId; }
    void setInstallationId(QString id) { m_installationId = std::move(id); }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Reads the stored photos, hooks the user data store and the controller, and schedules the
    // first pass after 2 seconds. The controller must outlive the manager's use of it.
    QCoro::Task<> start(AppController &controller, std::shared_ptr<JsonFileStore> files);
    // (Re)arms the one-shot pass timer: a burst of calls leads to one pass after the last one.
    void schedule(double seconds = 8);
    bool isScheduled() const { return m_timer.isActive(); }
    // The wait left before the scheduled pass; negative when none is scheduled.
    std::chrono::milliseconds timeUntilPass() const
    {
        return std::chrono::milliseconds(m_timer.remainingTime());
    }
    // Runs passes until no further one is requested. Never throws.
    QCoro::Task<> syncNow();

    // The stored photos by sync key.
    const json::Object &photos() const { return *m_photos; }

    // The digest that names the playlist's data at the service; none for a stored-file playlist
    // or a list without an address.
    static std::optional<QString> keyFor(const Playlist &playlist, const QString &password);
    // A panel address reduced to lower-case scheme and host, default port dropped, path without
    // a final "/player_api.php" and trailing "/".
    static QString normalizedServer(QStringView text);

private:
    QCoro::Task<> pass();
    void saveFile();

    QString m_webServiceBase;
    QString m_accountCode;
    QString m_installationId;
    std::shared_ptr<HttpClient> m_client;
    const Clock *m_clock;
    std::chrono::milliseconds m_timeout = kTimeout;

    QPointer<AppController> m_controller;
    std::shared_ptr<JsonFileStore> m_files;
    std::unique_ptr<json::Object> m_photos;
    QTimer m_timer;
    bool m_applying = false;
    bool m_running = false;
    bool m_again = false;
    std::optional<QString> m_lastPlaylistId;
};
