#pragma once

#include "core/tmdb/tmdb_episode.h"
#include "core/tmdb/tmdb_title.h"
#include "core/util/json_fwd.h"
#include "core/util/ordered_map.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Everything the film-database client has learnt, in insertion order (also the order of the
// file). The file is one compact JSON object:
//     {"titles": {query key: title, ...}, "misses": [query key, ...],
//      "seasons": {season key: [episode, ...], ...}, "itemGenres": {item id: [genre, ...], ...}}
struct TmdbCacheContents
{
    // Query key ("movie|dune|2021", "tv|the office|") to a basic or complete title.
    OrderedMap<QString, TmdbTitle> titles;
    // Season key ("1399|2") to the episodes of that season in reply order; an empty list counts.
    OrderedMap<QString, QList<TmdbEpisode>> seasons;
    // Catalogue item id to the genre names of that item.
    OrderedMap<QString, QList<QString>> itemGenres;

    // Query keys whose search found nothing.
    const QList<QString> &misses() const { return m_missOrder; }
    bool isMiss(const QString &key) const { return m_missSet.contains(key); }
    // False when the key was already there.
    bool addMiss(const QString &key);

    bool isEmpty() const;
    void clear();

    void toJson(json::Writer &w) const;
    // Members of the wrong type, and entries of the wrong type inside them, are skipped.
    // None when the document is not an object.
    static std::optional<TmdbCacheContents> fromJson(const json::Value &document);

private:
    QList<QString> m_missOrder;
    QSet<QString> m_missSet;
};

// Where the film-database cache is kept. Reading never fails: a missing or damaged store reads
// as none.
class TmdbCacheStore
{
public:
    virtual ~TmdbCacheStore() = default;
    virtual QCoro::Task<std::optional<TmdbCacheContents>> read() = 0;
    virtual QCoro::Task<> write(TmdbCacheContents contents) = 0;
    // Errors reach the caller.
    virtual QCoro::Task<> remove() = 0;
};
