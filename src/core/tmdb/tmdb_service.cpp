/*
 * Looks up catalogue movies and series in the film database, keeps every answer in a cache and
 * saves that cache after a delay. All state sits in Core, which is held by shared_ptr; every
 * public coroutine copies `d` and every Core coroutine takes shared_from_this, so a look-up that
 * outlives the service still has its Core. full() runs basicOf (cache, remembered miss, a shared
 * in-flight search, else a new search) and then completeOf (a details request). Every request goes
 * through get, which waits for a gate slot, sends, checks the status and decodes JSON. Each cache
 * change calls scheduleSave, whose single-shot timer runs flush and then saveOnce to write the
 * store.
 */
#include "core/tmdb/tmdb_service.h"

#include "core/models/media_item.h"
#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/net/http_response.h"
#include "core/net/http_types.h"
#include "core/tmdb/request_gate.h"
#include "core/tmdb/tmdb_error.h"
#include "core/tmdb/tmdb_query.h"
#include "core/tmdb/tmdb_replies.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/text.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QLoggingCategory>
#include <QPromise>
#include <QTimer>

#include <utility>

using namespace json_helpers;

namespace {

// The category lets these warnings be filtered on their own.
Q_LOGGING_CATEGORY(lcTmdb, "palimor.tmdb")

QString withoutTrailingSlashes(QString base)
{
    base = text::trimmed(base);
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

using Params = QList<std::pair<QString, QString>>;

} // namespace

// Everything the service holds. Each running look-up keeps it alive, so work that outlives the
// service finishes without touching freed memory.
struct TmdbService::Core : std::enable_shared_from_this<Core>
{
    // A null client falls back to the process's shared client.
    Core(TmdbSettings s, std::shared_ptr<TmdbCacheStore> store, UsesEnglish usesEnglish,
         std::shared_ptr<HttpClient> client, TmdbTimings timings)
        : apiKey(std::move(s.apiKey))
        , apiBase(withoutTrailingSlashes(std::move(s.apiBase)))
        , imageBase(withoutTrailingSlashes(std::move(s.imageBase)))
        , store(std::move(store))
        , usesEnglish(std::move(usesEnglish))
        , client(client ? std::move(client) : http_client_factory::shared())
        , timings(timings)
    {
        // Each scheduleSave restarts the single shot, so the save runs saveDelay after the last
        // change, not after the first.
        saveTimer.setSingleShot(true);
        saveTimer.setTimerType(Qt::PreciseTimer);
        saveTimer.setInterval(timings.saveDelay);
        // The raw `this` is enough because the timer is a member and dies with Core. The flush
        // task is started and not awaited.
        QObject::connect(&saveTimer, &QTimer::timeout, [this] { static_cast<void>(flush()); });
    }

    // Without a callback the language is Spanish.
    bool english() const { return usesEnglish && usesEnglish(); }
    QString language() const { return english() ? QStringLiteral("en-US") : QStringLiteral("es-MX"); }

    std::optional<Uri> image(const std::optional<QString> &path, QStringView size) const
    {
        if (!path || path->isEmpty() || imageBase.isEmpty())
            return std::nullopt;
        QString address = imageBase;
        address += u'/';
        address += size;
        if (!path->startsWith(u'/'))
            address += u'/';
        address += *path;
        return Uri::parse(address);
    }

    tmdb_replies::ImageAddress imageAddress() const
    {
        // The raw `this` capture is only used by the synchronous tmdb_replies calls made inside
        // Core coroutines, which hold `self`.
        return [this](const std::optional<QString> &path, QStringView size) { return image(path, size); };
    }

    void scheduleSave()
    {
        // After the service is destroyed, changes no longer lead to saves.
        if (!disposed)
            saveTimer.start();
    }

    QCoro::Task<json::Object> get(QString path, Params params);
    QCoro::Task<std::optional<TmdbTitle>> search(TmdbQuery q);
    QCoro::Task<TmdbTitle> details(qint64 id, bool isSeries);
    QCoro::Task<std::optional<TmdbTitle>> basicOf(TmdbQuery q);
    QCoro::Task<TmdbTitle> completeOf(TmdbQuery q, TmdbTitle basic);
    QCoro::Task<QList<TmdbEpisode>> seasonOf(qint64 seriesId, qint64 seasonNumber);
    QCoro::Task<> flush();
    QCoro::Task<> saveOnce();

    void logFailure(const QString &what, const std::exception *e) const
    {
        // Never the address: it carries the key. The engine's and the client's error texts name
        // at most a host.
        qCWarning(lcTmdb).noquote() << "film database" << what << "failed:"
                                    << (e ? QString::fromUtf8(e->what()) : QStringLiteral("unknown error"));
    }

    const QString apiKey;
    const QString apiBase;
    const QString imageBase;
    const std::shared_ptr<TmdbCacheStore> store;
    const UsesEnglish usesEnglish;
    const std::shared_ptr<HttpClient> client;
    const TmdbTimings timings;

    // Filled by load and by the look-ups, written by saveOnce and emptied by clearCache.
    TmdbCacheContents cache;
    // Each look-up running now, keyed like the cache: searches and details by the query key,
    // seasons by "series|season". A second caller awaits the stored future instead of sending its
    // own request.
    QHash<QString, QFuture<std::optional<TmdbTitle>>> searchesInFlight;
    QHash<QString, QFuture<TmdbTitle>> fullInFlight;
    QHash<QString, QFuture<QList<TmdbEpisode>>> seasonsInFlight;
    // At most kMaxRequests requests hold a slot at once.
    RequestGate gate{kMaxRequests};

    QTimer saveTimer;
    // `saving` is true while flush's loop runs. `saveAgain` asks that loop for one more pass.
    bool saving = false;
    bool saveAgain = false;
    // Finished when the save asked for during the running one is done.
    std::shared_ptr<QPromise<void>> followUp;
    bool disposed = false;
};

QCoro::Task<json::Object> TmdbService::Core::get(QString path, Params params)
{
    // `self` keeps Core alive across every suspension below.
    const auto self = shared_from_this();
    // Each parameter is encoded and followed by '&', and the key always comes last:
    // ".../search/movie?query=...&language=es-MX&include_adult=false&api_key=...".
    QString url = apiBase + path + u'?';
    for (const auto &[name, value] : params)
        url += name + u'=' + text::percentEncoded(value) + u'&';
    url += QStringLiteral("api_key=") + text::percentEncoded(apiKey);

    HttpRequest request;
    request.url = std::move(url);
    request.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    request.timeouts.total = timings.requestLimit;
    request.bodyLimits.maxBytes = kMaxReplyBytes;

    int status = 0;
    QByteArray body;
    {
        // The slot is held only inside this block, through the send and the body read. The status
        // checks and JSON decoding run after it is freed.
        const RequestGate::Slot slot = co_await gate.acquire();
        HttpResponse response = co_await client->send(std::move(request));
        status = response.statusCode();
        body = co_await response.readAll();
    }
    // A 401 is reported as a bad key, and any other status outside 200–299 as an HTTP error with
    // that status.
    if (status == 401)
        throw TmdbError::badKey();
    if (status < 200 || status > 299)
        throw TmdbError::http(status);
    std::optional<json::Object> reply = jsonDecodeObject(body);
    // A body that does not decode to a JSON object is reported as an HTTP error with status 0.
    if (!reply)
        throw TmdbError::http(0);
    co_return std::move(*reply);
}

QCoro::Task<std::optional<TmdbTitle>> TmdbService::Core::search(TmdbQuery q)
{
    const auto self = shared_from_this();
    // Series and movies are searched separately, and their year parameters are named differently
    // below.
    const QString path = q.isSeries ? QStringLiteral("/search/tv") : QStringLiteral("/search/movie");
    auto params = [&](bool withYear) {
        Params p{{QStringLiteral("query"), q.query},
                 {QStringLiteral("language"), language()},
                 {QStringLiteral("include_adult"), QStringLiteral("false")}};
        if (withYear && q.year)
            p.append({q.isSeries ? QStringLiteral("first_air_date_year") : QStringLiteral("year"), *q.year});
        return p;
    };
    // Arguments are named locals: g++ 12 destroys temporaries of a co_await expression twice.
    const Params withYear = params(true);
    json::Object reply = co_await get(path, withYear);
    std::optional<TmdbTitle> found = tmdb_replies::searchResult(reply, q, imageAddress());
    // A search with a year that finds nothing is tried once more without the year. Without a year
    // there is only the one request.
    if (!found && q.year) {
        const Params withoutYear = params(false);
        reply = co_await get(path, withoutYear);
        found = tmdb_replies::searchResult(reply, q, imageAddress());
    }
    co_return found;
}

QCoro::Task<TmdbTitle> TmdbService::Core::details(qint64 id, bool isSeries)
{
    const auto self = shared_from_this();
    const QString lang = language();
    // Credits and videos come with the details in one request. The video languages are the
    // interface's two-letter code, then "en", then "null", e.g. "es,en,null".
    const Params params{
        {QStringLiteral("language"), lang},
        {QStringLiteral("append_to_response"), QStringLiteral("credits,videos")},
        {QStringLiteral("include_video_language"), lang.left(2) + QStringLiteral(",en,null")}};
    const QString path =
        (isSeries ? QStringLiteral("/tv/") : QStringLiteral("/movie/")) + QString::number(id);
    const json::Object reply = co_await get(path, params);
    co_return tmdb_replies::details(reply, id, isSeries, english(), imageAddress());
}

QCoro::Task<std::optional<TmdbTitle>> TmdbService::Core::basicOf(TmdbQuery q)
{
    const auto self = shared_from_this();
    // A stored title is used first, then a remembered miss, then a search already running. Only
    // after these is a new search sent.
    if (const TmdbTitle *stored = cache.titles.pointer(q.key))
        co_return *stored;
    if (cache.isMiss(q.key))
        co_return std::nullopt;
    if (const auto pending = searchesInFlight.constFind(q.key); pending != searchesInFlight.constEnd()) {
        QFuture<std::optional<TmdbTitle>> answer = *pending;
        co_return co_await answer;
    }

    QPromise<std::optional<TmdbTitle>> promise;
    promise.start();
    // The future is registered before the first suspension, so any caller arriving during the
    // search joins it.
    searchesInFlight.insert(q.key, promise.future());
    std::optional<TmdbTitle> result;
    // On failure `result` stays none and nothing is cached or remembered, so the next call
    // searches again. Callers that joined get none too.
    try {
        result = co_await search(q);
        if (result)
            cache.titles.insert(q.key, *result);
        else
            cache.addMiss(q.key);
        scheduleSave();
    } catch (const std::exception &e) {
        logFailure(QStringLiteral("search"), &e);
    } catch (...) {
        logFailure(QStringLiteral("search"), nullptr);
    }
    // The entry is removed before the promise finishes, so later callers find the cache instead of
    // a finished future.
    searchesInFlight.remove(q.key);
    promise.addResult(result);
    promise.finish();
    co_return result;
}

QCoro::Task<TmdbTitle> TmdbService::Core::completeOf(TmdbQuery q, TmdbTitle basic)
{
    const auto self = shared_from_this();
    // A complete record of the current details version is final. Older versions and basic records
    // are fetched again.
    if (basic.complete && basic.detailsVersion.value_or(0) >= TmdbTitle::kDetailsVersion)
        co_return basic;
    if (const auto pending = fullInFlight.constFind(q.key); pending != fullInFlight.constEnd()) {
        QFuture<TmdbTitle> answer = *pending;
        co_return co_await answer;
    }

    QPromise<TmdbTitle> promise;
    promise.start();
    fullInFlight.insert(q.key, promise.future());
    // When the details request fails, the basic record is returned and the cache keeps it
    // unchanged.
    TmdbTitle result = basic;
    try {
        result = co_await details(basic.id, basic.isSeries);
        // The complete record replaces the basic one under the same key.
        cache.titles.insert(q.key, result);
        scheduleSave();
    } catch (const std::exception &e) {
        logFailure(QStringLiteral("details"), &e);
    } catch (...) {
        logFailure(QStringLiteral("details"), nullptr);
    }
    fullInFlight.remove(q.key);
    promise.addResult(result);
    promise.finish();
    co_return result;
}

QCoro::Task<QList<TmdbEpisode>> TmdbService::Core::seasonOf(qint64 seriesId, qint64 seasonNumber)
{
    const auto self = shared_from_this();
    // Series 1399, season 2 gives the key "1399|2".
    const QString key = QString::number(seriesId) + u'|' + QString::number(seasonNumber);
    if (const auto *stored = cache.seasons.pointer(key))
        co_return *stored;
    if (const auto pending = seasonsInFlight.constFind(key); pending != seasonsInFlight.constEnd()) {
        QFuture<QList<TmdbEpisode>> answer = *pending;
        co_return co_await answer;
    }

    QPromise<QList<TmdbEpisode>> promise;
    promise.start();
    seasonsInFlight.insert(key, promise.future());
    QList<TmdbEpisode> episodes;
    // A failure gives an empty list that is not cached, so it is tried again. An empty list from a
    // successful reply is cached.
    try {
        const QString path = QStringLiteral("/tv/") + QString::number(seriesId) + QStringLiteral("/season/") +
                             QString::number(seasonNumber);
        const Params params{{QStringLiteral("language"), language()}};
        const json::Object reply = co_await get(path, params);
        episodes = tmdb_replies::season(reply, imageAddress());
        cache.seasons.insert(key, episodes);
        scheduleSave();
    } catch (const std::exception &e) {
        logFailure(QStringLiteral("season"), &e);
    } catch (...) {
        logFailure(QStringLiteral("season"), nullptr);
    }
    seasonsInFlight.remove(key);
    promise.addResult(episodes);
    promise.finish();
    co_return episodes;
}

QCoro::Task<> TmdbService::Core::flush()
{
    const auto self = shared_from_this();
    // Stopping the timer folds a pending delayed save into this one.
    saveTimer.stop();
    // Every caller that arrives during a running save waits on the one shared follow-up promise.
    if (saving) {
        // One more save after the running one covers every request made meanwhile.
        saveAgain = true;
        if (!followUp) {
            followUp = std::make_shared<QPromise<void>>();
            followUp->start();
        }
        QFuture<void> done = followUp->future();
        co_await done;
        co_return;
    }
    saving = true;
    // Each pass takes the follow-up that was waiting when it began, writes, then finishes it. A
    // flush that arrives mid-write therefore resumes only after a write that started after its
    // request.
    do {
        saveAgain = false;
        const auto served = std::exchange(followUp, nullptr);
        co_await saveOnce();
        if (served)
            served->finish();
    } while (saveAgain && !disposed);
    // A follow-up left when the loop stops early (after dispose) is finished anyway, so its
    // waiters do not hang.
    if (const auto waiting = std::exchange(followUp, nullptr))
        waiting->finish();
    saving = false;
}

QCoro::Task<> TmdbService::Core::saveOnce()
{
    const auto self = shared_from_this();
    // Past the cap every title is dropped, not just the extra ones: 6001 titles become 0. Seasons
    // and genres stay.
    if (cache.titles.size() > kTitleCap)
        cache.titles.clear();
    try {
        // Only std::exception is caught here. A failed write leaves the cache in memory as it was.
        co_await store->write(cache);
    } catch (const std::exception &e) {
        // Not retried: the next save writes everything again.
        qCWarning(lcTmdb).noquote() << "title data not saved:" << QString::fromUtf8(e.what());
    }
}

TmdbService::TmdbService(TmdbSettings settings, std::shared_ptr<TmdbCacheStore> store,
                         UsesEnglish usesEnglish, std::shared_ptr<HttpClient> client, TmdbTimings timings)
    : d(std::make_shared<Core>(std::move(settings), std::move(store), std::move(usesEnglish),
                               std::move(client), timings))
{}

TmdbService::~TmdbService()
{
    // Core can outlive the service through running look-ups. `disposed` stops both new scheduled
    // saves and further passes of flush.
    d->disposed = true;
    d->saveTimer.stop();
}

bool TmdbService::isEnabled() const
{
    return !d->apiKey.isEmpty();
}

QString TmdbService::language() const
{
    return d->language();
}

QCoro::Task<std::optional<TmdbTitle>> TmdbService::basic(MediaItem item)
{
    if (!isEnabled())
        co_return std::nullopt;
    std::optional<TmdbQuery> q = TmdbQuery::from(item);
    if (!q)
        co_return std::nullopt;
    // The copy of `d` in the frame keeps Core alive if the service is destroyed during the await.
    const auto core = d;
    co_return co_await core->basicOf(std::move(*q));
}

std::optional<TmdbTitle> TmdbService::cached(const MediaItem &item) const
{
    if (!isEnabled())
        return std::nullopt;
    const std::optional<TmdbQuery> q = TmdbQuery::from(item);
    if (!q)
        return std::nullopt;
    // The key is the one basicOf uses, so this gives whichever record is stored, basic or
    // complete. A remembered miss gives none.
    if (const TmdbTitle *stored = d->cache.titles.pointer(q->key))
        return *stored;
    return std::nullopt;
}

QCoro::Task<std::optional<TmdbTitle>> TmdbService::full(MediaItem item)
{
    if (!isEnabled())
        co_return std::nullopt;
    std::optional<TmdbQuery> q = TmdbQuery::from(item);
    if (!q)
        co_return std::nullopt;
    const auto core = d; // the service may be gone when a step finishes
    std::optional<TmdbTitle> basicTitle = co_await core->basicOf(*q);
    if (!basicTitle)
        co_return std::nullopt;
    TmdbTitle answer = co_await core->completeOf(std::move(*q), std::move(*basicTitle));
    // Genres are remembered by catalogue item id only from complete records that have some, and a
    // save is scheduled only when they changed.
    if (answer.complete && !answer.genres.isEmpty()) {
        const QList<QString> *stored = core->cache.itemGenres.pointer(item.id());
        if (!stored || *stored != answer.genres) {
            core->cache.itemGenres.insert(item.id(), answer.genres);
            core->scheduleSave();
        }
    }
    co_return answer;
}

QCoro::Task<QMap<qint64, TmdbEpisode>> TmdbService::episodes(qint64 seriesId, qint64 seasonNumber)
{
    QMap<qint64, TmdbEpisode> byNumber;
    if (!isEnabled())
        co_return byNumber;
    const auto core = d;
    const QList<TmdbEpisode> list = co_await core->seasonOf(seriesId, seasonNumber);
    // When two episodes share a number, the first in reply order is kept. Episodes without a
    // number share 0.
    for (const TmdbEpisode &e : list) {
        if (!byNumber.contains(e.number))
            byNumber.insert(e.number, e);
    }
    co_return byNumber;
}

std::optional<QList<QString>> TmdbService::genresOfItemId(const QString &itemId) const
{
    if (!isEnabled())
        return std::nullopt;
    if (const QList<QString> *genres = d->cache.itemGenres.pointer(itemId))
        return *genres;
    return std::nullopt;
}

std::optional<Uri> TmdbService::image(const std::optional<QString> &path, QStringView size) const
{
    return d->image(path, size);
}

QCoro::Task<> TmdbService::load()
{
    const auto core = d;
    std::optional<TmdbCacheContents> stored;
    try {
        // Only std::exception is caught. A read that gives none leaves the cache as it is.
        stored = co_await core->store->read();
    } catch (const std::exception &e) {
        qCWarning(lcTmdb).noquote() << "title data not read:" << QString::fromUtf8(e.what());
    }
    // The stored contents replace the whole cache, including anything looked up before the load
    // finished.
    if (stored)
        core->cache = std::move(*stored);
}

QCoro::Task<> TmdbService::flush()
{
    const auto core = d;
    co_await core->flush();
}

QCoro::Task<> TmdbService::clearCache()
{
    const auto core = d;
    // Cancelling the timer, the extra pass and the follow-up means no pending save runs. Callers
    // waiting on the follow-up resume without it.
    core->saveTimer.stop();
    core->saveAgain = false;
    if (const auto waiting = std::exchange(core->followUp, nullptr))
        waiting->finish();
    core->cache.clear();
    // Errors from removing the store are not caught and reach the caller.
    co_await core->store->remove();
}

const TmdbCacheContents &TmdbService::cache() const
{
    return d->cache;
}
