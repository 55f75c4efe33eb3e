#include "data/image_loader.h"

#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/util/file_system_error.h"
#include "core/util/private_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileSystemError folderError(int error)
{
    FileSystemError::Reason reason = FileSystemError::Reason::other;
    if (error == EACCES || error == EPERM)
        reason = FileSystemError::Reason::accessDenied;
    else if (error == ENOENT)
        reason = FileSystemError::Reason::notFound;
    return FileSystemError(reason, QStringLiteral("The artwork cache could not be read: ") +
                                       QString::fromStdString(std::generic_category().message(error)));
}

// The folder opened for listing; closed when it goes out of scope.
class OpenFolder
{
public:
    // A folder that does not exist (or is not a folder) opens as nothing; other errors throw.
    explicit OpenFolder(const QString &path)
        : m_dir(::opendir(QFile::encodeName(path).constData()))
    {
        if (!m_dir && errno != ENOENT && errno != ENOTDIR)
            throw folderError(errno);
    }
    ~OpenFolder()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    bool exists() const { return m_dir != nullptr; }
    int fd() const { return ::dirfd(m_dir); }

    struct Entry
    {
        QByteArray name;
        struct stat info;
    };

    // Every entry but "." and "..", with its own metadata (links are not followed). An entry that
    // disappears while it is listed (a write renaming its temporary file) is left out.
    std::vector<Entry> entries() const
    {
        std::vector<Entry> out;
        for (;;) {
            errno = 0;
            const dirent *e = ::readdir(m_dir);
            if (!e) {
                if (errno != 0)
                    throw folderError(errno);
                return out;
            }
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            Entry entry{name, {}};
            if (::fstatat(fd(), e->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue;
                throw folderError(errno);
            }
            out.push_back(std::move(entry));
        }
    }

private:
    DIR *m_dir;
};

qint64 modifiedNs(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

qint64 usageOf(const QString &folder)
{
    const OpenFolder dir(folder);
    if (!dir.exists())
        return 0;
    qint64 total = 0;
    for (const auto &entry : dir.entries()) {
        if (S_ISREG(entry.info.st_mode))
            total += entry.info.st_size;
    }
    return total;
}

// Trims never overlap, whoever starts them: two at once would each delete down to the target.
std::mutex &trimMutex()
{
    static std::mutex mutex;
    return mutex;
}

void trimFolder(const QString &folder, qint64 maxBytes)
{
    const std::lock_guard lock(trimMutex());
    const OpenFolder dir(folder);
    if (!dir.exists())
        return;
    struct File
    {
        QByteArray name;
        qint64 size;
        qint64 modified;
    };
    std::vector<File> files;
    qint64 total = 0;
    for (const auto &entry : dir.entries()) {
        if (!S_ISREG(entry.info.st_mode))
            continue;
        files.push_back({entry.name, qint64(entry.info.st_size), modifiedNs(entry.info)});
        total += entry.info.st_size;
    }
    if (total <= maxBytes)
        return;
    std::sort(files.begin(), files.end(),
              [](const File &a, const File &b) { return a.modified < b.modified; });
    const double target = 0.9 * double(maxBytes);
    for (const File &file : files) {
        if (double(total) <= target)
            break;
        if (::unlinkat(dir.fd(), file.name.constData(), 0) == 0)
            total -= file.size;
    }
}

void emptyFolder(const QString &folder)
{
    const OpenFolder dir(folder);
    if (!dir.exists())
        return;
    for (const auto &entry : dir.entries()) {
        // A folder goes only when it is empty; failures leave the entry where it is.
        ::unlinkat(dir.fd(), entry.name.constData(), S_ISDIR(entry.info.st_mode) ? AT_REMOVEDIR : 0);
    }
}

// Runs a job on the cache's workers and resumes the awaiting coroutine on the loop's thread
// with its result or its exception. One posted event per job and no watcher object: a grid asks
// for hundreds of files in one turn.
// The cache's own workers. Few, so that a grid's hundreds of reads leave the interface thread its
// share of the processor (with a thread per core its pauses grew to 40-100 ms in the benchmark),
// and apart from the global pool, so that posters never wait behind a catalogue being decoded.
QThreadPool &filePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(3);
        p->setObjectName(QStringLiteral("artwork-files"));
        return p;
    }();
    return *pool;
}

template <typename T>
class WorkerJob
{
public:
    explicit WorkerJob(std::function<T()> work)
        : m_work(std::move(work))
    {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        filePool().start([this, handle] {
            try {
                m_result.emplace(m_work());
            } catch (...) {
                m_error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    T await_resume()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(*m_result);
    }

private:
    std::function<T()> m_work;
    std::optional<T> m_result;
    std::exception_ptr m_error;
};

// The whole file, its modification time then set to now (the mark of its last use). An empty,
// missing or unreadable file gives none.
std::optional<QByteArray> readAndTouch(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    const bool ok = file.error() == QFileDevice::NoError;
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    if (!ok || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// Written to a temporary file beside it and renamed over it, so a reader sees the old file or the
// whole new one. Not synced to the disk: after a power cut a cache file may be empty or damaged,
// and such a file is fetched again or marked failed like any other.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = true;
    for (qsizetype written = 0; ok && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += ok ? n : 0;
    }
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.constData(), target.constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
}

// Never throws: every failure is none.
QCoro::Task<std::optional<QByteArray>> fetch(std::shared_ptr<HttpClient> client, QString address,
                                             QByteArray userAgent, qint64 maxBodyBytes)
{
    try {
        HttpRequest request;
        request.url = std::move(address);
        request.headers = {{"user-agent", std::move(userAgent)}, {"accept", "image/*,*/*"}};
        HttpResponse response = co_await client->send(std::move(request));
        const bool success = response.statusCode() >= 200 && response.statusCode() <= 299;
        // An error body is read to its end (so the connection can be used again) and dropped.
        QByteArray body;
        if (const auto length = response.contentLength(); success && length && *length <= maxBodyBytes)
            body.reserve(qsizetype(*length));
        qint64 received = 0;
        for (;;) {
            QByteArray chunk = co_await response.readChunk();
            if (chunk.isEmpty())
                break;
            received += chunk.size();
            if (received > maxBodyBytes)
                co_return std::nullopt;
            if (success)
                body += chunk;
        }
        if (!success || body.isEmpty())
            co_return std::nullopt;
        co_return body;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

// A load that several callers await; they are resumed with its result when it completes.
struct ImageLoader::PendingLoad
{
    bool done = false;
    std::optional<QByteArray> result;
    std::vector<std::coroutine_handle<>> waiting;

    void complete(std::optional<QByteArray> value)
    {
        result = std::move(value);
        done = true;
        for (const auto handle : std::exchange(waiting, {}))
            handle.resume();
    }
};

struct ImageLoader::PendingWait
{
    std::shared_ptr<PendingLoad> load;

    bool await_ready() const noexcept { return load->done; }
    void await_suspend(std::coroutine_handle<> handle) { load->waiting.push_back(handle); }
    std::optional<QByteArray> await_resume() const { return load->result; }
};

// Waits at the end of the queue for a download slot; the slot is handed over by releaseSlot().
struct ImageLoader::SlotWait
{
    ImageLoader *loader;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { loader->m_waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

QString ImageLoader::defaultUserAgent()
{
    return QStringLiteral("VLC/3.0.20 LibVLC/3.0.20");
}

ImageLoader &ImageLoader::shared()
{
    // Kept until the process ends; never destroyed after the event loop is gone.
    static auto *instance = new ImageLoader();
    return *instance;
}

ImageLoader::ImageLoader(ImageLoaderOptions options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_userAgent(defaultUserAgent())
{
    HttpClientOptions client;
    client.maxConnectionsPerHost = options.connectionsPerHost;
    client.idleConnectionTimeout = options.idleConnectionTimeout;
    client.timeouts.connect = options.connectTimeout;
    client.timeouts.head = options.headTimeout;
    client.timeouts.idle = options.bodySilence;
    client.followRedirects = true;
    m_client = http_client_factory::create(client);
}

ImageLoader::~ImageLoader() = default;

void ImageLoader::attach(const QString &dataFolder)
{
    const QString folder = QDir(dataFolder).filePath(QStringLiteral("ImageCache"));
    // The files show what the user browsed; each is made for its owner alone (mkstemp).
    if (!private_files::makeFolder(folder))
        throw FileSystemError(FileSystemError::Reason::other,
                              QStringLiteral("The artwork cache folder could not be created."));
    m_directory = folder;
}

void ImageLoader::waitForFileWork()
{
    filePool().waitForDone();
}

QString ImageLoader::fileName(QStringView addressText)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const QChar unit : addressText) {
        hash ^= unit.unicode();
        hash *= 0x100000001b3ULL;
    }
    const QString digits =
        qint64(hash) < 0 ? u'-' + QString::number(0 - hash, 16) : QString::number(hash, 16);
    return digits.rightJustified(16, u'0');
}

QString ImageLoader::filePath(const QString &address) const
{
    if (m_directory.isEmpty())
        return {};
    return QDir(m_directory).filePath(fileName(address));
}

QCoro::Task<std::optional<QByteArray>> ImageLoader::bytes(QString address)
{
    if (m_failed.contains(address))
        co_return std::nullopt;
    std::shared_ptr<PendingLoad> pending = m_inFlight.value(address);
    if (!pending) {
        pending = std::make_shared<PendingLoad>();
        m_inFlight.insert(address, pending);
        load(address, pending);
    }
    PendingWait wait{pending};
    co_return co_await wait;
}

QCoro::Task<> ImageLoader::load(QString key, std::shared_ptr<PendingLoad> pending)
{
    const QPointer<ImageLoader> self(this);
    std::optional<QByteArray> result;
    try {
        QCoro::Task<std::optional<QByteArray>> read = readDisk(key);
        result = co_await std::move(read);
        if (self && !result) {
            QCoro::Task<std::optional<QByteArray>> download = throttledDownload(key);
            result = co_await std::move(download);
            if (self) {
                if (result)
                    writeDisk(key, *result); // not waited for
                else
                    m_failed.insert(key);
            }
        }
    } catch (...) {
        result.reset();
    }
    if (self)
        scheduleRemoval(key, pending);
    pending->complete(std::move(result));
}

void ImageLoader::scheduleRemoval(const QString &key, const std::shared_ptr<PendingLoad> &pending)
{
    // Removed one turn later, so that callers arriving in this turn still share the result; one
    // queued call takes every load that completed in the turn.
    m_finished.append({key, pending});
    if (m_finished.size() > 1)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (const auto &[key, pending] : std::exchange(m_finished, {})) {
                const auto it = m_inFlight.constFind(key);
                if (it != m_inFlight.constEnd() && *it == pending)
                    m_inFlight.erase(it);
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::optional<QByteArray>> ImageLoader::readDisk(QString key)
{
    if (m_directory.isEmpty())
        co_return std::nullopt;
    WorkerJob<std::optional<QByteArray>> read([path = filePath(key)] { return readAndTouch(path); });
    co_return co_await read;
}

QCoro::Task<std::optional<QByteArray>> ImageLoader::throttledDownload(QString address)
{
    if (m_active >= m_options.maxDownloads) {
        SlotWait wait{this};
        co_await wait; // woken with a slot already counted as ours
    } else {
        ++m_active;
    }
    const QPointer<ImageLoader> self(this);
    QCoro::Task<std::optional<QByteArray>> job =
        fetch(m_client, std::move(address), m_userAgent.toUtf8(), m_options.maxBodyBytes);
    std::optional<QByteArray> result = co_await std::move(job);
    if (self)
        releaseSlot();
    co_return result;
}

void ImageLoader::releaseSlot()
{
    if (m_waiters.empty()) {
        --m_active;
        return;
    }
    // The slot passes straight to the first waiter: `m_active` stays at the limit while callers
    // wait, so a newcomer cannot take the slot before the woken caller runs.
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(
        this, [next] { next.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> ImageLoader::writeDisk(QString key, QByteArray bytes)
{
    if (m_directory.isEmpty())
        co_return;
    const QPointer<ImageLoader> self(this);
    WorkerJob<bool> written([path = filePath(key), bytes] { return writeAtomically(path, bytes); });
    const bool ok = co_await written;
    if (!self || !ok)
        co_return;
    if (++m_writes < m_options.writesPerTrim)
        co_return;
    m_writes = 0;
    try {
        QCoro::Task<> trimming = trim();
        co_await std::move(trimming);
    } catch (const std::exception &) {
        // A trim that cannot list the folder is tried again after the next writes.
    }
}

QCoro::Task<> ImageLoader::trim()
{
    if (m_directory.isEmpty())
        co_return;
    WorkerJob<bool> trimmed([folder = m_directory, limit = m_maxBytes] {
        trimFolder(folder, limit);
        return true;
    });
    co_await trimmed;
}

QCoro::Task<qint64> ImageLoader::diskUsage()
{
    if (m_directory.isEmpty())
        co_return 0;
    WorkerJob<qint64> usage([folder = m_directory] { return usageOf(folder); });
    co_return co_await usage;
}

QCoro::Task<> ImageLoader::clear()
{
    m_failed.clear();
    const QPointer<ImageLoader> self(this);
    std::exception_ptr error;
    if (!m_directory.isEmpty()) {
        WorkerJob<bool> emptied([folder = m_directory] {
            emptyFolder(folder);
            return true;
        });
        try {
            co_await emptied;
        } catch (const FileSystemError &) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
    }
    // Raised once the files are gone, so that pictures shown again are fetched anew.
    ++m_generation;
    Q_EMIT generationChanged(m_generation);
    if (error)
        std::rethrow_exception(error);
}
