#include "core/data/directory_json_files.h"

#include "core/util/json.h"
#include "core/util/json_writer.h"
#include "core/util/private_files.h"

#include <boost/json/monotonic_resource.hpp>

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPromise>
#include <QtConcurrent>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

QString DataFiles::catalog(const QString &playlistId)
{
    return QStringLiteral("cache-") + playlistId + QStringLiteral(".json");
}

namespace {

// The last queued change of every file path, process-wide: each write or delete waits for the
// one before it on the same path, so changes of one file never overlap and land in queue order.
QHash<QString, QFuture<void>> &changeQueue()
{
    static QHash<QString, QFuture<void>> queue;
    return queue;
}

// A place in a file's queue, taken on construction (before anything can interleave) and given
// up on destruction.
class QueuePlace
{
public:
    explicit QueuePlace(QString path)
        : m_path(std::move(path))
    {
        m_done.start();
        auto &queue = changeQueue();
        m_previous = queue.value(m_path);
        queue.insert(m_path, m_done.future());
    }
    ~QueuePlace()
    {
        m_done.finish();
        auto &queue = changeQueue();
        const auto it = queue.constFind(m_path);
        if (it != queue.constEnd() && it->isFinished())
            queue.erase(it);
    }
    QueuePlace(const QueuePlace &) = delete;
    QueuePlace &operator=(const QueuePlace &) = delete;

    QCoro::Task<> waitTurn()
    {
        if (m_previous.isValid() && !m_previous.isFinished())
            co_await m_previous;
    }

private:
    QString m_path;
    QPromise<void> m_done;
    QFuture<void> m_previous;
};

// Writes the bytes to a temporary file of a name of its own beside the path, flushes them to disk
// and renames it over the path. Returns an error text, empty on success. Runs on a worker: it
// touches nothing shared. The name is unique, so two writers of one file (two copies of the
// program on one data folder) never write into the same temporary file: each rename puts one
// whole document in place.
QString replaceFile(const QString &folder, const QString &path, const QByteArray &bytes)
{
    if (!private_files::makeFolder(folder))
        return QStringLiteral("cannot create the data folder");
    QByteArray pattern =
        QFile::encodeName(path + QLatin1StringView(DirectoryJsonFiles::kTemporaryMark)) + "XXXXXX";
    // mkostemp makes the file for its owner alone (0600), the mode of every data file.
    const int handle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (handle < 0)
        return QStringLiteral("cannot open a temporary file: ") +
               QString::fromLocal8Bit(std::strerror(errno));
    const QString temporary = QFile::decodeName(pattern);
    QFile file;
    if (!file.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        QFile::remove(temporary);
        return QStringLiteral("cannot open a temporary file: ") + file.errorString();
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        QFile::remove(temporary);
        return QStringLiteral("cannot write a temporary file: ") + error;
    }
    // The data must be on disk before the rename makes it the file, or a power cut could leave
    // an empty file under the real name.
    if (::fsync(file.handle()) != 0) {
        file.close();
        QFile::remove(temporary);
        return QStringLiteral("cannot flush a temporary file");
    }
    file.close();
    // rename(2) replaces the target atomically; QFile::rename refuses to replace.
    if (std::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        QFile::remove(temporary);
        return QStringLiteral("cannot replace the file: ") + QString::fromLocal8Bit(std::strerror(error));
    }
    return QString();
}

// A temporary file of this store: "<name>.json.tmp-" and six characters of mkostemp, or the
// "<name>.json.tmp" of earlier versions. Nothing else in the data folder has such a name (the
// copies of local playlists are "<id>.<extension>").
bool isTemporaryName(const QString &name)
{
    static const QString mark = QLatin1StringView(DirectoryJsonFiles::kTemporaryMark);
    if (name.endsWith(u".json.tmp"))
        return true;
    const qsizetype at = name.lastIndexOf(mark);
    return at > 0 && name.first(at).endsWith(u".json") && name.size() - at - mark.size() == 6;
}

QByteArray encodeDocument(const std::function<void(json::Writer &)> &encode)
{
    std::string out;
    json::Writer w(out);
    encode(w);
    return QByteArray(out.data(), qsizetype(out.size()));
}

std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Reads, decodes and hands the document over. The document lives in an arena: it is dropped as
// soon as `consume` returns, and an arena is built and freed far faster than one allocation per
// value (catalogue caches hold millions of values).
bool consumeDocument(const QString &path, const std::function<void(const json::Value &)> &consume)
{
    const auto bytes = readBytes(path);
    if (!bytes)
        return false;
    boost::json::monotonic_resource arena;
    const auto value = json::parseDocument(*bytes, boost::json::storage_ptr(&arena));
    if (!value)
        return false;
    consume(*value);
    return true;
}

// Hands the file's bytes over: the file mapped where it can be, so that a large catalogue takes
// no fresh memory of its size. Files are replaced by a rename, never rewritten in place, so the
// mapped bytes stay as they were while they are read, and a page let go as read through comes
// back the same if it is read again.
bool consumeText(const QString &path, const JsonFileStore::TextConsumer &consume)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size > 0) {
        if (uchar *mapped = file.map(0, size)) {
            const QByteArrayView text(reinterpret_cast<const char *>(mapped), size);
            // The whole pages of a part read through leave the process's memory, so that the
            // file's pages and what is read from them do not add up at their peak.
            const JsonFileStore::ReadThrough letGo = [text](QByteArrayView part) {
                static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
                const auto from = reinterpret_cast<uintptr_t>(std::max(part.data(), text.data()));
                const auto to = reinterpret_cast<uintptr_t>(
                    std::min(part.data() + part.size(), text.data() + text.size()));
                const uintptr_t begin = (from + page - 1) & ~(page - 1);
                const uintptr_t end = to & ~(page - 1);
                if (begin < end)
                    ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
            };
            const bool consumed = consume(text, letGo);
            file.unmap(mapped);
            return consumed;
        }
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    return consume(bytes, [](QByteArrayView) {});
}

} // namespace

DirectoryJsonFiles::DirectoryJsonFiles(QString folder)
    : m_folder(std::move(folder))
{}

bool DirectoryJsonFiles::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

QCoro::Task<> DirectoryJsonFiles::write(QString name, json::Value value)
{
    auto shared = std::make_shared<json::Value>(std::move(value));
    const bool onWorker = name.startsWith(u"cache-");
    // Named, not a temporary: g++ 12 destroys a temporary bound to a reference inside a co_await
    // expression twice (here the lambda that std::function takes by reference).
    std::function<void(json::Writer &)> encode = [shared](json::Writer &w) { w.value(*shared); };
    co_await writeBytes(std::move(name), onWorker, std::move(encode));
}

QCoro::Task<> DirectoryJsonFiles::writeWith(QString name, std::function<void(json::Writer &)> encode)
{
    const bool onWorker = name.startsWith(u"cache-");
    co_await writeBytes(std::move(name), onWorker, std::move(encode));
}

QCoro::Task<> DirectoryJsonFiles::writeLargeWith(QString name, std::function<void(json::Writer &)> encode)
{
    co_await writeBytes(std::move(name), true, std::move(encode));
}

QCoro::Task<> DirectoryJsonFiles::writeBytes(QString name, bool encodeOnWorker,
                                             std::function<void(json::Writer &)> encode)
{
    if (!isPlainName(name))
        throw FileStoreError("not a plain file name");
    const QString folder = m_folder;
    const QString path = QDir(folder).filePath(name);

    QueuePlace place(path);
    QByteArray bytes;
    if (!encodeOnWorker)
        bytes = encodeDocument(encode); // the data of this moment, whatever changes meanwhile
    co_await place.waitTurn();

    // The future is named for the same reason as the encoder in write().
    QFuture<QString> written = QtConcurrent::run([folder, path, bytes, encodeOnWorker, encode]() {
        return replaceFile(folder, path, encodeOnWorker ? encodeDocument(encode) : bytes);
    });
    const QString error = co_await written;
    if (!error.isEmpty())
        throw FileStoreError(error.toStdString());
}

QCoro::Task<std::optional<json::Value>> JsonFileStore::read(QString name)
{
    std::optional<json::Value> result;
    // A copy with its own memory: the document given to `consume` lives in an arena.
    std::function<void(const json::Value &)> consume = [&result](const json::Value &v) {
        result.emplace(v, boost::json::storage_ptr());
    };
    co_await readWith(std::move(name), std::move(consume)); // named: see write()
    co_return result;
}

// Reads a plain-named file of the folder with `read` (path → whether it was consumed): in place
// when small, on a worker otherwise; false when there is no such file.
template <typename Read>
QCoro::Task<bool> DirectoryJsonFiles::readFile(QString name, Read read)
{
    if (!isPlainName(name))
        co_return false;
    const QString path = QDir(m_folder).filePath(name);
    const QFileInfo info(path);
    if (!info.isFile())
        co_return false;
    if (info.size() <= kInPlaceLimit)
        co_return read(path);
    QFuture<bool> worker = QtConcurrent::run([path, read]() { return read(path); });
    co_return co_await worker;
}

QCoro::Task<bool> DirectoryJsonFiles::readWith(QString name, std::function<void(const json::Value &)> consume)
{
    return readFile(std::move(name), [consume](const QString &path) { return consumeDocument(path, consume); });
}

QCoro::Task<bool> DirectoryJsonFiles::readTextWith(QString name, TextConsumer consume)
{
    return readFile(std::move(name), [consume](const QString &path) { return consumeText(path, consume); });
}

int DirectoryJsonFiles::removeLeftoverTemporaries(const QString &folder)
{
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (isTemporaryName(name) && QFile::remove(QDir(folder).filePath(name)))
            ++removed;
    }
    return removed;
}

QCoro::Task<> DirectoryJsonFiles::remove(QString name)
{
    if (!isPlainName(name))
        co_return;
    const QString path = QDir(m_folder).filePath(name);
    QueuePlace place(path);
    co_await place.waitTurn();
    QFile::remove(path);
}
