#pragma once

#include "core/tmdb/tmdb_cache.h"
#include "core/tmdb/tmdb_episode.h"
#include "core/tmdb/tmdb_title.h"
#include "core/util/json_fwd.h"
#include "core/util/uri.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class MediaItem;

// Where the film database is reached; deployment values, none built in.
struct TmdbSettings
{
    // The API key, sent as the "api_key" query parameter. Empty: no look-ups at all.
    QString apiKey;
    // Every request address is this base followed by the request path ("https://api.themoviedb.org/3"
    // gives "https://api.themoviedb.org/3/search/movie?...").
    QString apiBase;
    // Image addresses are this base, the size word and the image path ("https://image.tmdb.org/t/p/"
    // gives "https://image.tmdb.org/t/p/w500/abc.jpg").
    QString imageBase;
};

// The client's intervals; tests shorten them.
struct TmdbTimings
{
    // The whole request, body included.
    std::chrono::milliseconds requestLimit{15000};
    // The cache is saved this long after its last change.
    std::chrono::milliseconds saveDelay{2000};
};

// Enriches movies and series of the catalogue from the film database (API version 3): a basic
// record from a title search, a complete one from the details with credits and videos, and the
// episodes of a season. Every answer is kept in the cache, and searches that found nothing are
// remembered, until the cache is cleared. Overlapping look-ups of one thing share one request,
// and at most four requests run at once; the rest wait in arrival order. Look-ups never fail
// towards the caller: a failure gives no record (or the basic one, or an empty map) and is
// tried again next time. The API key never appears in an error text or a log line.
//
// Lives on the event loop's thread. Work still running when the service is destroyed finishes
// quietly and saves nothing.
class TmdbService
{
public:
    using UsesEnglish = std::function<bool()>;
    static constexpr int kMaxRequests = 4;
    // A title's details with its credits and videos are some hundred kilobytes.
    static constexpr qint64 kMaxReplyBytes = 8LL * 1024 * 1024;
    // More titles than this are dropped at the next save and fetched again on demand.
    static constexpr qsizetype kTitleCap = 6000;

    // `usesEnglish` is asked for every request; no client means the process's shared one.
    TmdbService(TmdbSettings settings, std::shared_ptr<TmdbCacheStore> store, UsesEnglish usesEnglish,
                std::shared_ptr<HttpClient> client = {}, TmdbTimings timings = {});
    ~TmdbService();
    TmdbService(const TmdbService &) = delete;
    TmdbService &operator=(const TmdbService &) = delete;

    // False without an API key: every look-up then gives nothing, without a request.
    bool isEnabled() const;

    // "en-US" while the interface uses English, else "es-MX".
    QString language() const;

    // The basic record of a movie or series, from the cache or a search.
    QCoro::Task<std::optional<TmdbTitle>> basic(MediaItem item);
    // Whatever the cache holds for the item, basic or complete; never a request.
    std::optional<TmdbTitle> cached(const MediaItem &item) const;
    // The complete record when it can be had, else the basic one.
    QCoro::Task<std::optional<TmdbTitle>> full(MediaItem item);
    // The episodes of one season of a series by episode number; empty when nothing is known.
    QCoro::Task<QMap<qint64, TmdbEpisode>> episodes(qint64 seriesId, qint64 seasonNumber);
    // The genres that full() found for a catalogue item.
    std::optional<QList<QString>> genresOfItemId(const QString &itemId) const;

    // The address of an image of the film database; none for a missing or empty path.
    std::optional<Uri> image(const std::optional<QString> &path, QStringView size) const;

    // Replaces the cache with the stored one; a missing or damaged store changes nothing.
    QCoro::Task<> load();
    // Saves now. A save asked for while one runs is run once after it.
    QCoro::Task<> flush();
    // Empties the cache and deletes the stored one (its errors reach the caller). A pending save
    // does not happen.
    QCoro::Task<> clearCache();

    // What the cache holds now.
    const TmdbCacheContents &cache() const;

private:
    struct Core;
    std::shared_ptr<Core> d;
};
