#pragma once

#include "core/util/json_fwd.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

// A failed write of a data file (disk full, access denied, a name that is not a plain file name).
struct FileStoreError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Names of the data files that several parts of the program share.
struct DataFiles
{
    // The catalogue cache of a playlist: "cache-" + id + ".json".
    static QString catalog(const QString &playlistId);
};

// The JSON files of the data folder as the stores that own them see them.
class JsonFileStore
{
public:
    virtual ~JsonFileStore() = default;
    virtual QCoro::Task<> writeWith(QString name, std::function<void(json::Writer &)> encode) = 0;
    virtual QCoro::Task<bool> readWith(QString name, std::function<void(const json::Value &)> consume) = 0;
    // Told by a reader of a part of the text it has read through and will not look at again, so
    // that the owner of the bytes can let that part go: a mapped file's pages leave the process's
    // memory (read again, they come back from the file). Other bytes stay as they are.
    using ReadThrough = std::function<void(QByteArrayView part)>;
    using TextConsumer = std::function<bool(QByteArrayView text, const ReadThrough &readThrough)>;
    // The file's bytes as they stand, for a reader of its own; false when there was nothing to
    // read or `consume` returned false.
    virtual QCoro::Task<bool> readTextWith(QString name, TextConsumer consume) = 0;
    virtual QCoro::Task<> remove(QString name) = 0;
    QCoro::Task<std::optional<json::Value>> read(QString name);
};

// Reads, writes and deletes the JSON files of one folder. Writes go to a temporary file of a name
// of their own ("<name>.tmp-" and six random characters) and replace the file by a rename, so a
// crash leaves the old or the new file, never a broken one, and two processes writing one file
// never mix their documents; writes of one file are queued one after another, even across
// instances. Catalogue caches
// ("cache-" names) are encoded on a worker; files above 262,144 bytes are decoded on one.
// A missing or damaged file reads as nothing. The folder (when a write makes it) and the files are
// for their owner only.
class DirectoryJsonFiles : public JsonFileStore
{
public:
    static constexpr qint64 kInPlaceLimit = 262144;

    explicit DirectoryJsonFiles(QString folder);

    const QString &folder() const { return m_folder; }

    // True for a plain file name: not empty, no "/" or "\", not "." or "..", no NUL.
    static bool isPlainName(const QString &name);

    // What follows a file's name in the names of its temporary files.
    static constexpr const char *kTemporaryMark = ".tmp-";
    // Deletes the temporary files that writes cut short (a crash, a power cut) left in the folder;
    // returns how many. Only for a folder no write is going to at the moment: start-up calls it
    // once it knows that no other copy of the program uses the data folder.
    static int removeLeftoverTemporaries(const QString &folder);

    // Throws FileStoreError on failure; the previous file then stays as it was.
    QCoro::Task<> write(QString name, json::Value value);
    // Writes the document that `encode` produces. For "cache-" names `encode` runs on a worker,
    // so it may only touch what it owns (capture copies).
    QCoro::Task<> writeWith(QString name, std::function<void(json::Writer &)> encode) override;
    // The same with `encode` on a worker whatever the name: for other large documents.
    QCoro::Task<> writeLargeWith(QString name, std::function<void(json::Writer &)> encode);

    // Reads and hands the decoded document to `consume`; for large files both run on a worker,
    // so `consume` may only touch what it owns. The document is gone once `consume` returns:
    // copy what must stay. False when there was nothing to read.
    QCoro::Task<bool> readWith(QString name, std::function<void(const json::Value &)> consume) override;
    // Hands the file's bytes to `consume`, on a worker for large files (the same rule). The bytes
    // are the file mapped into memory where it can be (no copy of a large file is made), and are
    // gone once `consume` returns.
    QCoro::Task<bool> readTextWith(QString name, TextConsumer consume) override;

    // Removes the file if it exists; failures are ignored.
    QCoro::Task<> remove(QString name) override;

private:
    QCoro::Task<> writeBytes(QString name, bool encodeOnWorker, std::function<void(json::Writer &)> encode);
    template <typename Read>
    QCoro::Task<bool> readFile(QString name, Read read);

    QString m_folder;
};
