#pragma once

#include "core/net/http_types.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class HttpClient;
class DirectoryJsonFiles;
class HttpResponse;
class QFile;

enum class DownloadTaskStatus {
    enqueued,
    running,
    complete,
    notFound,
    failed,
    canceled,
    waitingToRetry,
    paused
};

// One download of one address into one file.
struct DownloadTask
{
    QString taskId;
    // The address as it is fetched. The task list on disk keeps it with its credentials masked.
    QString url;
    // The address as the task list writes it down, given by the owner who knows the password;
    // when empty, the passwords the shared helper finds in `url` are masked.
    QString storedUrl;
    HttpHeaders headers;
    QString fileName;
    // Relative to the facility's base folder.
    QString directory;
    QString group;
    QString displayName;
    bool allowPause = true;
    // Attempts after the first before the task is reported failed.
    int retries = 0;
    // Kept with the task; every task may use any network.
    bool wifiOnly = false;
};

// What the facility reports about a task: a status change or the progress of its transfer.
struct DownloadTaskUpdate
{
    enum class Kind { status, progress };

    DownloadTask task;
    Kind kind = Kind::status;
    DownloadTaskStatus status = DownloadTaskStatus::enqueued;
    // For failures: the reason in the user's words.
    QString description;
    // 0..1; negative while the size is unknown.
    double progress = -1;
    // Bytes; negative while unknown.
    qint64 expectedFileSize = -1;
    // Megabytes per second; negative while unknown.
    double networkSpeed = -1;
};

// Texts of the notifications of one group of tasks, with "{displayName}" and "{progress}".
struct DownloadNotifications
{
    struct Texts
    {
        QString title;
        QString body;
    };
    Texts running;
    Texts complete;
    Texts error;
    Texts paused;
    bool progressBar = false;
    bool tapOpensFile = false;
};

struct DownloadFacilityOptions
{
    // The folder that task directories are relative to; the task list lives in it too.
    QString baseDirectory;
    std::chrono::milliseconds retryDelay{5000};
    // Progress is reported at most this often per task.
    std::chrono::milliseconds progressInterval{500};
    HttpTimeouts timeouts{std::chrono::seconds(30), std::chrono::seconds(30), std::chrono::seconds(60), {}};
};

// Downloads files in the background on the program's HTTP engine: each task fetches one address
// into one file, retries on its own (continuing with a "Range" request where the server allows
// it), can be paused and resumed, and survives a restart through the task list
// "download-tasks.json" in the base folder. Tasks still unfinished at a restart continue by
// themselves, except those whose address carried a password: the list keeps it masked, so they
// come back paused and cannot be resumed; their owner enqueues them again with the full address.
//
// Every update arrives through the event loop, never inside the call that caused it.
class DownloadFacility : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kTaskListFile = "download-tasks.json";

    // The program's facility over the per-user application folder, made on first use.
    static DownloadFacility &shared();

    explicit DownloadFacility(DownloadFacilityOptions options, QObject *parent = nullptr);
    ~DownloadFacility() override;

    const QString &baseDirectory() const { return m_options.baseDirectory; }
    // Where the task's file is written.
    QString filePath(const DownloadTask &task) const;
    // Deletes a file, if it exists, on a worker: dropping a large file takes the file system a
    // while. Failures are ignored.
    static QCoro::Task<> removeFile(QString path);

    // Notifications are not shown on this platform; the texts are kept.
    void configureNotifications(const QString &group, DownloadNotifications texts);
    std::optional<DownloadNotifications> notifications(const QString &group) const;
    // Always granted.
    QCoro::Task<bool> requestNotificationPermission();

    // Reads the task list once; unfinished tasks are held from then on.
    QCoro::Task<> trackTasks();
    // Delivers what happened to the tasks read back (those that came back paused) and continues
    // the others.
    void resumeFromBackground();

    // The tasks of the group that are waiting, running or paused.
    QCoro::Task<QList<DownloadTask>> allTasks(QString group);
    QCoro::Task<std::optional<DownloadTask>> taskForId(QString taskId);

    // Starts the task; a held task with the same id is replaced silently and its file started
    // anew. False when the file name or directory is not a plain relative name.
    QCoro::Task<bool> enqueue(DownloadTask task);
    // Stops the transfer and keeps the partial file. False when the task is not held or not running.
    QCoro::Task<bool> pause(DownloadTask task);
    // Continues a paused task from its partial file. False when it cannot.
    QCoro::Task<bool> resume(DownloadTask task);
    // Stops and forgets the task and deletes its partial file. False when no such task is held.
    QCoro::Task<bool> cancelTaskWithId(QString taskId);

Q_SIGNALS:
    void updated(const DownloadTaskUpdate &update);

private:
    struct Entry;
    struct Run;

    std::shared_ptr<Entry> find(const QString &taskId) const;
    void startRun(const std::shared_ptr<Entry> &entry, bool continueFile, bool announceQueued);
    void stopRun(Entry &entry);
    QCoro::Task<> transfer(std::shared_ptr<Entry> entry, std::shared_ptr<Run> run, bool continueFile);
    // Writes the response's body to the file from `offset` on, telling the progress: the bytes the
    // file then holds, or none once the transfer is stopped. A failing write throws.
    QCoro::Task<std::optional<qint64>> receive(std::shared_ptr<Entry> entry, std::shared_ptr<Run> run,
                                               HttpResponse &response, QFile &file, qint64 offset,
                                               qint64 expected, QByteArray &buffer);
    void post(DownloadTaskUpdate update);
    void postStatus(const DownloadTask &task, DownloadTaskStatus status, QString description = {});
    void forget(const std::shared_ptr<Entry> &entry);
    void saveList();
    std::shared_ptr<HttpClient> client();

    DownloadFacilityOptions m_options;
    std::shared_ptr<DirectoryJsonFiles> m_files;
    std::shared_ptr<HttpClient> m_client;
    QList<std::shared_ptr<Entry>> m_entries;
    QHash<QString, DownloadNotifications> m_notifications;
    QList<DownloadTaskUpdate> m_kept;
    QList<std::shared_ptr<Entry>> m_toContinue;
    bool m_tracked = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
