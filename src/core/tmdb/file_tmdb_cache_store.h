#pragma once

#include "core/data/directory_json_files.h"
#include "core/tmdb/tmdb_cache.h"

#include <QString>

// The film-database cache as "tmdb-cache.json" in the data folder. Writes replace the file
// atomically and never overlap; encoding and decoding of a large file run on a worker.
class FileTmdbCacheStore final : public TmdbCacheStore
{
public:
    static constexpr auto kFileName = "tmdb-cache.json";

    explicit FileTmdbCacheStore(QString dataFolder);

    QString filePath() const;

    QCoro::Task<std::optional<TmdbCacheContents>> read() override;
    // Throws FileStoreError when the file cannot be written.
    QCoro::Task<> write(TmdbCacheContents contents) override;
    // Throws FileSystemError when the file is still there afterwards.
    QCoro::Task<> remove() override;

private:
    DirectoryJsonFiles m_files;
};
