/*
 * Runs HTTP downloads into folders under a base directory and reports progress and status changes
 * through the queued `updated` signal. Each task is an Entry in m_entries, and each start gives it
 * a fresh Run that the transfer coroutine checks after every suspension, so stopRun() ends a
 * transfer silently and cancels its response while one is exposed. Once trackTasks() has read the
 * task file back, every change rewrites it; unfinished tasks from the file are restarted by
 * resumeFromBackground(), and those whose address was stored masked are held paused. A failed
 * attempt is retried the task's number of times after a fixed delay, continuing the partial file
 * with a Range request when the server honours it.
 */
#include "data/download_facility.h"

#include "core/data/directory_json_files.h"
#include "core/l10n/localized.h"
#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/net/http_response.h"
#include "core/net/network_error.h"
#include "core/util/address_credentials.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/json_writer.h"
#include "core/util/private_files.h"
#include "core/util/uri.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace {

// The longest the transfers hold the event loop without giving it back.
constexpr qint64 kLongestRunMs = 4;

// Indexed by the status's numeric value in both directions, so this order must match the
// enumerators of DownloadTaskStatus.
constexpr std::array<std::string_view, 8> kStatusNames{"enqueued", "running",  "complete",       "notFound",
                                                       "failed",   "canceled", "waitingToRetry", "paused"};

std::string_view statusName(DownloadTaskStatus s)
{
    return kStatusNames[size_t(s)];
}

// An unknown or non-string status gives none, which makes readTask drop the record.
std::optional<DownloadTaskStatus> statusFromName(const json::Value *v)
{
    if (!v || !v->is_string())
        return std::nullopt;
    const auto &s = v->get_string();
    const std::string_view text(s.data(), s.size());
    for (size_t k = 0; k < kStatusNames.size(); ++k) {
        if (kStatusNames[k] == text)
            return DownloadTaskStatus(k);
    }
    return std::nullopt;
}

// Accepts paths such as "movies/2024" and refuses empty, absolute, backslashed or NUL-bearing ones
// and any "." or ".." part, so a task's file cannot land outside the base directory; repeated
// slashes are tolerated since empty parts are skipped.
bool isPlainRelativeFolder(const QString &folder)
{
    if (folder.isEmpty() || QDir::isAbsolutePath(folder) || folder.contains(u'\\') ||
        folder.contains(QChar(0)))
        return false;
    const auto parts = folder.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == u"." || part == u"..")
            return false;
    }
    return !parts.isEmpty();
}

// The address as it may be written down: any password masked.
QString maskedAddress(const QString &address)
{
    // An address that does not parse is written as empty text.
    const auto uri = Uri::parse(address);
    return uri ? address_credentials::mask(*uri).toString() : QString();
}

bool carriesMask(const QString &address)
{
    // An address that does not parse counts as masked, so its task is treated as not fetchable.
    const auto uri = Uri::parse(address);
    return !uri || address_credentials::isMasked(*uri);
}

// Picks the user-facing text by the error's kind: timeout, lookup failure, other connection
// failure, TLS, and anything else as an invalid response.
QString networkFailureText(const NetworkError &error)
{
    if (dynamic_cast<const TimeoutError *>(&error))
        return QStringLiteral("El servidor dejó de responder.");
    if (const auto *socket = dynamic_cast<const SocketError *>(&error))
        return socket->isLookupError() ? QStringLiteral("No se encontró el servidor.")
                                       : QStringLiteral("No se pudo conectar con el servidor.");
    if (dynamic_cast<const TlsError *>(&error))
        return QStringLiteral("La conexión segura con el servidor falló.");
    return QStringLiteral("El servidor mandó una respuesta no válida.");
}

// The first byte of a "Content-Range: bytes a-b/c" value.
std::optional<qint64> rangeStart(const std::optional<QByteArray> &value)
{
    if (!value)
        return std::nullopt;
    QByteArray v = value->trimmed();
    if (!v.startsWith("bytes "))
        return std::nullopt;
    v = v.mid(6);
    const qsizetype dash = v.indexOf('-');
    if (dash <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 start = v.left(dash).toLongLong(&ok);
    return ok ? std::optional<qint64>(start) : std::nullopt;
}

// Local error kinds thrown inside transfer() only to choose the failure text in its handlers.
struct HttpFailure
{
    int code;
};
struct FileWriteFailure
{};
struct IncompleteBody
{};

// The request of a task's file, from byte `have` on when a part of it is on disk.
HttpRequest requestFor(const DownloadTask &task, qint64 have, const HttpTimeouts &timeouts)
{
    // A part of 1000 bytes on disk adds "Range: bytes=1000-"; compression is refused so that the
    // bytes received are the file's own bytes and offsets match what is on disk.
    HttpRequest request;
    request.url = task.url;
    request.headers = task.headers;
    if (have > 0)
        request.headers.append({"Range", "bytes=" + QByteArray::number(have) + '-'});
    request.acceptCompressed = false;
    request.timeouts = timeouts;
    request.followRedirects = true;
    return request;
}

// Lets a pause or a cancel reach the response while the transfer reads it.
template <typename Run>
class Exposed
{
public:
    // Publishes the response to the run for exactly its own lifetime; declared after the response
    // in transfer(), it is destroyed first, so stopRun() never reaches a response that no longer
    // exists.
    Exposed(Run &run, HttpResponse &response)
        : m_run(run)
    {
        m_run.response = &response;
    }
    ~Exposed() { m_run.response = nullptr; }
    Exposed(const Exposed &) = delete;
    Exposed &operator=(const Exposed &) = delete;

private:
    Run &m_run;
};

// The address is always written with any password masked, from storedUrl when that is set; headers
// go as two-element [name, value] lists.
void writeTask(json::Writer &w, const DownloadTask &task, DownloadTaskStatus status)
{
    w.beginObject();
    w.key("taskId");
    w.value(task.taskId);
    w.key("url");
    w.value(task.storedUrl.isEmpty() ? maskedAddress(task.url) : maskedAddress(task.storedUrl));
    w.key("headers");
    w.beginArray();
    for (const auto &[name, value] : task.headers) {
        w.beginArray();
        w.value(QString::fromUtf8(name));
        w.value(QString::fromUtf8(value));
        w.endArray();
    }
    w.endArray();
    w.key("fileName");
    w.value(task.fileName);
    w.key("directory");
    w.value(task.directory);
    w.key("group");
    w.value(task.group);
    w.key("displayName");
    w.value(task.displayName);
    w.key("allowPause");
    w.value(task.allowPause);
    w.key("retries");
    w.value(qint64(task.retries));
    w.key("wifiOnly");
    w.value(task.wifiOnly);
    w.key("status");
    w.utf8(statusName(status));
    w.endObject();
}

// Missing fields take defaults (pausing allowed, no retries, any network), retries are clamped to
// 0..100, and header entries that are not exactly two texts are dropped; a missing id, unknown
// status or unsafe name or folder rejects the whole record.
std::optional<std::pair<DownloadTask, DownloadTaskStatus>> readTask(const json::Object &o)
{
    using namespace json_helpers;
    DownloadTask task;
    task.taskId = looseString(o.if_contains("taskId")).value_or(QString());
    task.url = looseString(o.if_contains("url")).value_or(QString());
    task.fileName = looseString(o.if_contains("fileName")).value_or(QString());
    task.directory = looseString(o.if_contains("directory")).value_or(QString());
    task.group = looseString(o.if_contains("group")).value_or(QString());
    task.displayName = looseString(o.if_contains("displayName")).value_or(QString());
    task.allowPause = looseBool(o.if_contains("allowPause")).value_or(true);
    task.retries = int(std::clamp<qint64>(looseInt(o.if_contains("retries")).value_or(0), 0, 100));
    task.wifiOnly = looseBool(o.if_contains("wifiOnly")).value_or(false);
    if (const json::Value *headers = o.if_contains("headers"); headers && headers->is_array()) {
        for (const auto &pair : headers->get_array()) {
            const QList<QString> texts = readTexts(&pair);
            if (texts.size() == 2)
                task.headers.append({texts[0].toUtf8(), texts[1].toUtf8()});
        }
    }
    const auto status = statusFromName(o.if_contains("status"));
    if (task.taskId.isEmpty() || !status || !DirectoryJsonFiles::isPlainName(task.fileName) ||
        !isPlainRelativeFolder(task.directory))
        return std::nullopt;
    return std::pair{task, *status};
}

// The task list is written without anyone waiting; a failed write keeps the previous list.
QCoro::Task<> writeQuietly(std::shared_ptr<DirectoryJsonFiles> files, QString name,
                           std::function<void(json::Writer &)> encode)
{
    // Errors derived from std::exception are swallowed here because the task is started without
    // anyone awaiting it.
    try {
        auto writing = files->writeWith(std::move(name), std::move(encode));
        co_await writing;
    } catch (const std::exception &) {
    }
}

} // namespace

// A held task and where it stands.
struct DownloadFacility::Entry
{
    DownloadTask task;
    DownloadTaskStatus status = DownloadTaskStatus::enqueued;
    // Non-null only while a transfer of this entry is live.
    std::shared_ptr<Run> run;
    // False for a task read back with a masked address: it cannot be fetched.
    bool fetchable = true;
};

// One transfer of a task; stopping it makes the transfer end without a report.
struct DownloadFacility::Run
{
    // `stopped` is set only by stopRun(); `response` is set only while Exposed holds it.
    bool stopped = false;
    HttpResponse *response = nullptr;
};

DownloadFacility &DownloadFacility::shared()
{
    // Built once on first call, with the per-user application data folder as the base directory.
    static DownloadFacility *facility = [] {
        DownloadFacilityOptions options;
        options.baseDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return new DownloadFacility(options);
    }();
    return *facility;
}

DownloadFacility::DownloadFacility(DownloadFacilityOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_files(std::make_shared<DirectoryJsonFiles>(m_options.baseDirectory))
{}

// Clearing the shared flag first makes any transfer that resumes later return without touching
// this object; each live run is then stopped.
DownloadFacility::~DownloadFacility()
{
    *m_alive = false;
    for (const auto &entry : std::as_const(m_entries))
        stopRun(*entry);
}

QString DownloadFacility::filePath(const DownloadTask &task) const
{
    // The base directory, then the task's folder, then its file name; the checks on folder and
    // name keep the result inside the base.
    return QDir(QDir(m_options.baseDirectory).filePath(task.directory)).filePath(task.fileName);
}

QCoro::Task<> DownloadFacility::removeFile(QString path)
{
    // An empty path or a file that is not there returns at once; otherwise the removal runs on a
    // worker thread and its result is not used.
    if (path.isEmpty() || !QFileInfo::exists(path))
        co_return;
    QFuture<bool> removing = QtConcurrent::run([path] { return QFile::remove(path); });
    co_await removing;
}

void DownloadFacility::configureNotifications(const QString &group, DownloadNotifications texts)
{
    m_notifications.insert(group, std::move(texts));
}

std::optional<DownloadNotifications> DownloadFacility::notifications(const QString &group) const
{
    const auto it = m_notifications.constFind(group);
    return it == m_notifications.constEnd() ? std::nullopt : std::optional(*it);
}

QCoro::Task<bool> DownloadFacility::requestNotificationPermission()
{
    co_return true;
}

// Works only once per facility. Tasks from the file that were enqueued, running or waiting to
// retry are marked running and queued for resumeFromBackground(), or held paused with a paused
// update kept when their address was masked; paused tasks stay paused, and every other status is
// dropped.
QCoro::Task<> DownloadFacility::trackTasks()
{
    if (m_tracked)
        co_return;
    m_tracked = true;
    const std::shared_ptr<bool> alive = m_alive;
    auto reading = m_files->read(QString::fromLatin1(kTaskListFile));
    const std::optional<json::Value> list = co_await reading;
    // The facility may have been destroyed while the file was read.
    if (!*alive || !list || !list->is_array())
        co_return;
    for (const auto &element : list->get_array()) {
        if (!element.is_object())
            continue;
        auto read = readTask(element.get_object());
        // A task already held under the same id, such as one enqueued while the file was being
        // read, wins over the file's copy.
        if (!read || find(read->first.taskId))
            continue;
        auto entry = std::make_shared<Entry>();
        entry->task = read->first;
        entry->fetchable = !carriesMask(entry->task.url);
        switch (read->second) {
        case DownloadTaskStatus::enqueued:
        case DownloadTaskStatus::running:
        case DownloadTaskStatus::waitingToRetry:
            if (entry->fetchable) {
                entry->status = DownloadTaskStatus::running;
                m_toContinue.append(entry);
            } else {
                entry->status = DownloadTaskStatus::paused;
                DownloadTaskUpdate update;
                update.task = entry->task;
                update.status = DownloadTaskStatus::paused;
                m_kept.append(update);
            }
            break;
        case DownloadTaskStatus::paused:
            entry->status = DownloadTaskStatus::paused;
            break;
        default:
            continue; // finished tasks are not held
        }
        m_entries.append(entry);
    }
    // The rewrite removes the dropped finished tasks from the file.
    saveList();
}

void DownloadFacility::resumeFromBackground()
{
    // The kept updates announce the masked tasks as paused, once.
    for (DownloadTaskUpdate &update : m_kept)
        post(std::move(update));
    m_kept.clear();
    const auto waiting = std::exchange(m_toContinue, {});
    for (const auto &entry : waiting) {
        // Skipped when the entry was cancelled, replaced under its id or already restarted
        // meanwhile; the others continue their files without a new enqueued report.
        if (find(entry->task.taskId) == entry && !entry->run)
            startRun(entry, true, false);
    }
}

QCoro::Task<QList<DownloadTask>> DownloadFacility::allTasks(QString group)
{
    QList<DownloadTask> out;
    // Only tasks of exactly this group are returned, in the order they are held.
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry->task.group == group)
            out.append(entry->task);
    }
    co_return out;
}

QCoro::Task<std::optional<DownloadTask>> DownloadFacility::taskForId(QString taskId)
{
    const auto entry = find(taskId);
    co_return entry ? std::optional(entry->task) : std::nullopt;
}

QCoro::Task<bool> DownloadFacility::enqueue(DownloadTask task)
{
    // Refused, with no update posted, when the id is empty, the file name or folder is unsafe, or
    // the address does not parse.
    if (task.taskId.isEmpty() || !DirectoryJsonFiles::isPlainName(task.fileName) ||
        !isPlainRelativeFolder(task.directory) || !Uri::parse(task.url))
        co_return false;
    // The same id replaces the older task: its transfer is stopped and the entry removed before
    // the new one is added.
    if (const auto old = find(task.taskId)) {
        stopRun(*old);
        m_entries.removeOne(old);
    }
    auto entry = std::make_shared<Entry>();
    entry->task = std::move(task);
    m_entries.append(entry);
    // A new task starts its file from the beginning and first reports enqueued.
    startRun(entry, false, true);
    co_return true;
}

QCoro::Task<bool> DownloadFacility::pause(DownloadTask task)
{
    const auto entry = find(task.taskId);
    // Refused when the task is unknown, does not allow pausing or is already paused.
    if (!entry || !entry->task.allowPause || entry->status == DownloadTaskStatus::paused)
        co_return false;
    // The partial file stays on disk, so resume() continues from its size.
    stopRun(*entry);
    entry->status = DownloadTaskStatus::paused;
    postStatus(entry->task, DownloadTaskStatus::paused);
    saveList();
    co_return true;
}

QCoro::Task<bool> DownloadFacility::resume(DownloadTask task)
{
    const auto entry = find(task.taskId);
    // Only a paused task whose stored address is usable can resume; it reports enqueued again and
    // continues its file.
    if (!entry || entry->status != DownloadTaskStatus::paused || !entry->fetchable)
        co_return false;
    startRun(entry, true, true);
    co_return true;
}

QCoro::Task<bool> DownloadFacility::cancelTaskWithId(QString taskId)
{
    const auto entry = find(taskId);
    if (!entry)
        co_return false;
    // Cancels a task in any state: the transfer stops, the task leaves the list, canceled is
    // reported and the file on disk, partial or whole, is removed.
    stopRun(*entry);
    forget(entry);
    postStatus(entry->task, DownloadTaskStatus::canceled);
    auto removing = removeFile(filePath(entry->task));
    co_await removing;
    co_return true;
}

std::shared_ptr<DownloadFacility::Entry> DownloadFacility::find(const QString &taskId) const
{
    for (const auto &entry : m_entries) {
        if (entry->task.taskId == taskId)
            return entry;
    }
    return nullptr;
}

void DownloadFacility::startRun(const std::shared_ptr<Entry> &entry, bool continueFile, bool announceQueued)
{
    // Stopping first guarantees at most one transfer per entry.
    stopRun(*entry);
    entry->run = std::make_shared<Run>();
    if (announceQueued) {
        entry->status = DownloadTaskStatus::enqueued;
        postStatus(entry->task, DownloadTaskStatus::enqueued);
    }
    // Saves even without the announcement, so the file lists a task as soon as its transfer
    // starts.
    saveList();
    (void)transfer(entry, entry->run, continueFile);
}

void DownloadFacility::stopRun(Entry &entry)
{
    if (!entry.run)
        return;
    // The transfer keeps its own pointer to this Run, so it still sees `stopped` after the entry
    // drops it below.
    entry.run->stopped = true;
    if (entry.run->response)
        entry.run->response->cancel();
    entry.run.reset();
}

void DownloadFacility::forget(const std::shared_ptr<Entry> &entry)
{
    // The entry is removed from the list and the file rewritten; its transfer is not stopped here.
    m_entries.removeOne(entry);
    saveList();
}

QCoro::Task<> DownloadFacility::transfer(std::shared_ptr<Entry> entry, std::shared_ptr<Run> run,
                                         bool continueFile)
{
    const std::shared_ptr<bool> alive = m_alive;
    // False once the facility is gone or this run was stopped; checked after every suspension, and
    // a false answer ends the transfer without a report.
    const auto current = [&] { return *alive && !run->stopped; };
    const QString path = filePath(entry->task);
    int attemptsLeft = entry->task.retries;
    QByteArray readBuffer;

    // Yield once so that "running" follows the "enqueued" of the same call.
    auto first = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await first;

    // Each pass is one attempt.
    while (current()) {
        entry->status = DownloadTaskStatus::running;
        postStatus(entry->task, DownloadTaskStatus::running);
        saveList();

        QString failure;
        bool finished = false;
        // The server answered: a connection lost after that cut the transfer, it did not fail to
        // connect.
        bool answered = false;
        try {
            // What the user downloads is the user's alone: the folder and every file.
            if (!private_files::makeFolder(QFileInfo(path).absolutePath()))
                throw FileWriteFailure();
            // The size of the partial file when continuing; QFileInfo gives 0 for a missing file.
            const qint64 have = continueFile ? QFileInfo(path).size() : 0;
            const std::shared_ptr<HttpClient> http = client();
            auto sending = http->send(requestFor(entry->task, have, m_options.timeouts));
            HttpResponse response = co_await sending;
            // Stopped while the request was in flight: return without a report.
            if (!current())
                co_return;
            answered = true;
            const Exposed exposed(*run, response);
            const int code = response.statusCode();
            // A gone resource ends the task at once, without using a retry.
            if (code == 404 || code == 410) {
                forget(entry);
                postStatus(entry->task, DownloadTaskStatus::notFound);
                co_return;
            }
            if (code == 416 && have > 0) {
                // The partial file no longer fits the resource: start it again.
                continueFile = false;
                // Restarting this way does not use up a retry; the next pass reports running
                // again.
                continue;
            }
            // Any other code outside 2xx becomes a failure that shows the code.
            if (code < 200 || code > 299)
                throw HttpFailure{code};
            // A server that ignores the range sends the whole body again.
            const bool appending =
                have > 0 && code == 206 && rangeStart(response.header("Content-Range")) == have;
            // With 1000 bytes held, a 206 whose range starts at 1000 appends; a 200, or a range
            // starting elsewhere, removes the old file and writes from the start.
            if (!appending && QFileInfo::exists(path)) {
                auto removing = removeFile(path);
                co_await removing;
                if (!current())
                    co_return;
            }
            // Unbuffered: the pieces are large, and what the file holds on disk is always what has
            // arrived, which is where a download cut off by the end of the program continues.
            QFile file(path);
            const QIODevice::OpenMode mode =
                appending ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate);
            if (!file.open(mode | QIODevice::Unbuffered, private_files::kFilePermissions))
                throw FileWriteFailure();
            // The bytes already on disk count towards the total.
            const qint64 offset = appending ? have : 0;
            const std::optional<qint64> length = response.contentLength();
            // 1000 bytes held and a Content-Length of 4000 give 5000; an unknown length gives -1
            // and no size check.
            const qint64 expected = length ? offset + *length : -1;
            auto receiving = receive(entry, run, response, file, offset, expected, readBuffer);
            const std::optional<qint64> received = co_await std::move(receiving);
            // None means the run was stopped while receiving.
            if (!received)
                co_return;
            if (!file.flush())
                throw FileWriteFailure();
            file.close();
            // A body shorter or longer than announced is a failure, retried from what is on disk.
            if (expected >= 0 && *received != expected)
                throw IncompleteBody();
            finished = true;
        } catch (const HttpFailure &e) {
            failure = localized::spanishf(u"El servidor respondió con el código %d.", {e.code});
        } catch (const FileWriteFailure &) {
            failure = QStringLiteral("No se pudo guardar el archivo de la descarga.");
        } catch (const IncompleteBody &) {
            // A cancellation made by stopRun() returns silently; any other cancellation counts as
            // an interruption.
            failure = QStringLiteral("La descarga se cortó antes de terminar.");
        } catch (const RequestCancelled &) {
            if (!current())
                co_return;
            failure = QStringLiteral("La descarga se interrumpió.");
        } catch (const NetworkError &e) {
            const auto *socket = dynamic_cast<const SocketError *>(&e);
            // A socket error marked as a cut-off, or any non-timeout error after the server
            // answered, reads as a cut transfer; other errors get the connection texts.
            const bool cut =
                (socket && socket->cutOff) || (answered && !dynamic_cast<const TimeoutError *>(&e));
            failure = cut ? QStringLiteral("La descarga se cortó antes de terminar.") : networkFailureText(e);
        }
        if (!current())
            co_return;
        // The task leaves the list before the reports, which are a final progress with the file's
        // real size and then complete.
        if (finished) {
            forget(entry);
            DownloadTaskUpdate done;
            done.task = entry->task;
            done.kind = DownloadTaskUpdate::Kind::progress;
            done.progress = 1;
            done.expectedFileSize = QFileInfo(path).size();
            post(std::move(done));
            postStatus(entry->task, DownloadTaskStatus::complete);
            co_return;
        }
        // With retries = 2 a task gets three attempts; when none are left it is removed and fails
        // with the last failure text.
        if (attemptsLeft <= 0) {
            forget(entry);
            postStatus(entry->task, DownloadTaskStatus::failed, failure);
            co_return;
        }
        --attemptsLeft;
        entry->status = DownloadTaskStatus::waitingToRetry;
        postStatus(entry->task, DownloadTaskStatus::waitingToRetry, failure);
        saveList();
        auto pause = QCoro::sleepFor(m_options.retryDelay);
        co_await pause;
        // Every retry continues the file, even when the failed attempt had started from zero.
        continueFile = true;
    }
}

QCoro::Task<std::optional<qint64>> DownloadFacility::receive(std::shared_ptr<Entry> entry,
                                                             std::shared_ptr<Run> run, HttpResponse &response,
                                                             QFile &file, qint64 offset, qint64 expected,
                                                             QByteArray &buffer)
{
    const std::shared_ptr<bool> alive = m_alive;
    const auto current = [&] { return *alive && !run->stopped; };
    // Counting starts at the offset, so progress and speed cover the whole file, not only this
    // response.
    qint64 received = offset;
    QElapsedTimer sinceReport;
    sinceReport.start();
    qint64 receivedAtReport = received;
    QElapsedTimer sinceYield;
    sinceYield.start();
    while (true) {
        // A fast server keeps pieces ready, so reading would never give the loop back.
        if (sinceYield.elapsed() >= kLongestRunMs) {
            auto yielding = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await yielding;
            if (!current())
                co_return std::nullopt;
            sinceYield.restart();
        }
        auto reading = response.readChunk();
        buffer = co_await reading;
        if (!current())
            co_return std::nullopt;
        // An empty chunk is taken as the end of the body, and the count so far is returned.
        if (buffer.isEmpty())
            co_return received;
        // A short write is a file failure, which the caller turns into a retry or a failed task.
        if (file.write(buffer) != buffer.size())
            throw FileWriteFailure();
        received += buffer.size();
        const qint64 elapsed = sinceReport.elapsed();
        // Progress goes out at most once per progressInterval: 2500 of 5000 bytes gives 0.5, and
        // 2,000,000 bytes in 1000 ms gives a speed of 2.0 (10^6 bytes per second); an unknown size
        // gives progress -1.
        if (elapsed >= m_options.progressInterval.count()) {
            DownloadTaskUpdate update;
            update.task = entry->task;
            update.kind = DownloadTaskUpdate::Kind::progress;
            update.expectedFileSize = expected;
            update.progress = expected > 0 ? std::min(1.0, double(received) / double(expected)) : -1;
            update.networkSpeed = elapsed > 0 ? double(received - receivedAtReport) / 1000.0 / elapsed : -1;
            post(std::move(update));
            sinceReport.restart();
            receivedAtReport = received;
        }
    }
}

void DownloadFacility::post(DownloadTaskUpdate update)
{
    // Queued so that receivers get every update on a later pass of the event loop, in posting
    // order, never inside the call that caused it.
    QMetaObject::invokeMethod(
        this, [this, update = std::move(update)] { Q_EMIT updated(update); }, Qt::QueuedConnection);
}

void DownloadFacility::postStatus(const DownloadTask &task, DownloadTaskStatus status, QString description)
{
    DownloadTaskUpdate update;
    update.task = task;
    update.status = status;
    update.description = std::move(description);
    post(std::move(update));
}

void DownloadFacility::saveList()
{
    // Nothing is written before trackTasks(), so the stored list is not overwritten before it has
    // been read.
    if (!m_tracked)
        return;
    QList<std::pair<DownloadTask, DownloadTaskStatus>> held;
    held.reserve(m_entries.size());
    for (const auto &entry : std::as_const(m_entries))
        held.append({entry->task, entry->status});
    // The encoder owns a snapshot of the tasks and statuses, so later changes do not alter a write
    // in progress.
    std::function<void(json::Writer &)> encode = [held = std::move(held)](json::Writer &w) {
        w.beginArray();
        for (const auto &[task, status] : held)
            writeTask(w, task, status);
        w.endArray();
    };
    (void)writeQuietly(m_files, QString::fromLatin1(kTaskListFile), std::move(encode));
}

std::shared_ptr<HttpClient> DownloadFacility::client()
{
    // Built on first use and shared by every transfer, with the facility's timeouts and redirects
    // followed.
    if (!m_client) {
        HttpClientOptions options;
        options.timeouts = m_options.timeouts;
        options.followRedirects = true;
        m_client = http_client_factory::create(options);
    }
    return m_client;
}
