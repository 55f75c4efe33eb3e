#include "core/tmdb/file_tmdb_cache_store.h"

#include "core/util/file_system_error.h"
#include "core/util/json.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <memory>

namespace {

QString fileName()
{
    return QString::fromLatin1(FileTmdbCacheStore::kFileName);
}

} // namespace

FileTmdbCacheStore::FileTmdbCacheStore(QString dataFolder)
    : m_files(std::move(dataFolder))
{}

QString FileTmdbCacheStore::filePath() const
{
    return QDir(m_files.folder()).filePath(fileName());
}

QCoro::Task<std::optional<TmdbCacheContents>> FileTmdbCacheStore::read()
{
    std::optional<TmdbCacheContents> contents;
    // Runs on a worker for a large file; it only writes the result this frame waits for.
    std::function<void(const json::Value &)> consume = [&contents](const json::Value &document) {
        contents = TmdbCacheContents::fromJson(document);
    };
    const QString name = fileName();
    try {
        co_await m_files.readWith(name, std::move(consume));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    co_return contents;
}

QCoro::Task<> FileTmdbCacheStore::write(TmdbCacheContents contents)
{
    auto shared = std::make_shared<const TmdbCacheContents>(std::move(contents));
    // Named, not a temporary: g++ 12 destroys a temporary bound to a reference inside a co_await
    // expression twice.
    std::function<void(json::Writer &)> encode = [shared](json::Writer &w) { shared->toJson(w); };
    const QString name = fileName();
    co_await m_files.writeLargeWith(name, std::move(encode));
}

QCoro::Task<> FileTmdbCacheStore::remove()
{
    const QString name = fileName();
    co_await m_files.remove(name);
    if (QFileInfo::exists(filePath()))
        throw FileSystemError(FileSystemError::Reason::other,
                              QStringLiteral("The title data file could not be deleted."));
}
