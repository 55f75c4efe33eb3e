/*
 * Tests TmdbService look-ups against FakeFilmDatabase, a local HTTP fake whose replies each test
 * can script. Basic records come from searches, complete records from details requests, and
 * episodes from season requests. The tests also cover cache use, misses, retries after failures,
 * the limit of requests at once, shared requests, lenient reading, trailer ranking, image
 * addresses and keeping the key out of logs. The fixture builds the service over a memory store,
 * with a 400 ms request limit by default, a 50 ms save delay and a language flag read from
 * `english` on each request. The helpers run each task to completion on the event loop.
 * db.requests() lists what reached the server.
 */
#include "core/models/media_item.h"
#include "core/tmdb/tmdb_replies.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/json.h"

#include "support/fake_film_database.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>

#include <functional>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using test_support::FakeFilmDatabase;
using test_support::MemoryTmdbCacheStore;
using test_support::runTask;
using test_support::spinFor;
using test_support::TestReply;
using test_support::TestRequest;

namespace {

// The default ids are fixed, so separate calls that keep them refer to the same item.
MediaItem movie(const QString &name, const QString &id = QStringLiteral("movie-1"))
{
    MediaItemFields f;
    f.id = id;
    f.name = name;
    f.kind = MediaKind::movie;
    return MediaItem(std::move(f));
}

MediaItem series(const QString &name, const QString &id = QStringLiteral("series-1"))
{
    MediaItemFields f;
    f.id = id;
    f.name = name;
    f.kind = MediaKind::series;
    return MediaItem(std::move(f));
}

// Builds an address the way the service expands image paths from replies: the fake's base, then
// size and path.
QString image(const char *sizeAndPath)
{
    return QString::fromLatin1(FakeFilmDatabase::kImageBase) + QString::fromLatin1(sizeAndPath);
}

TestReply json(int status, QByteArray body)
{
    // Any status can be paired with a JSON body, to make error replies.
    TestReply r = TestReply::text(std::move(body), "application/json");
    r.status = status;
    return r;
}

// Waits on the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = 5s)
{
    QElapsedTimer clock;
    clock.start();
    // Polls every 5 ms while spinning the event loop, so replies and timers go on running; returns
    // false once the limit passes.
    while (!done()) {
        if (clock.elapsed() > limit.count())
            return false;
        spinFor(5ms);
    }
    return true;
}

class TmdbServiceTest : public ::testing::Test
{
protected:
    std::unique_ptr<TmdbService> make(TmdbSettings settings, std::chrono::milliseconds requestLimit = 400ms)
    {
        // The language callback reads `english` through `this`, so a test can switch the language
        // after the service is built.
        return std::make_unique<TmdbService>(
            std::move(settings), store, [this] { return english; }, nullptr,
            TmdbTimings{.requestLimit = requestLimit, .saveDelay = 50ms});
    }

    std::optional<TmdbTitle> basic(const MediaItem &item) { return runTask(service->basic(item)); }
    std::optional<TmdbTitle> full(const MediaItem &item) { return runTask(service->full(item)); }
    QMap<qint64, TmdbEpisode> episodes(qint64 id, qint64 season)
    {
        return runTask(service->episodes(id, season));
    }

    FakeFilmDatabase db;
    std::shared_ptr<MemoryTmdbCacheStore> store = std::make_shared<MemoryTmdbCacheStore>();
    bool english = false;
    // This is declared after db and store, because its initializer uses both.
    std::unique_ptr<TmdbService> service = make(db.settings());
};

TEST_F(TmdbServiceTest, ItemsWithoutAQueryAskForNothing)
{
    // None of these items leads to a search: one has no kind, one is radio, one is a movie with an
    // "episode-" id, and one is a decorated name.
    const std::vector<MediaItem> items{
        [] {
            MediaItemFields f;
            f.id = QStringLiteral("live-3");
            f.name = QStringLiteral("Fight Club");
            return MediaItem(f);
        }(),
        [] {
            MediaItemFields f;
            f.id = QStringLiteral("radio-3");
            f.name = QStringLiteral("Fight Club");
            f.kind = MediaKind::radio;
            return MediaItem(f);
        }(),
        movie(QStringLiteral("Fight Club"), QStringLiteral("episode-77")),
        movie(QStringLiteral("[4K] X (1999)")),
    };
    for (const MediaItem &item : items) {
        SCOPED_TRACE(item.id().toStdString());
        EXPECT_FALSE(basic(item));
        EXPECT_FALSE(full(item));
        EXPECT_FALSE(service->cached(item));
    }
    // None of the three calls per item sent anything.
    EXPECT_EQ(db.requestCount(), 0);
}

TEST_F(TmdbServiceTest, WithoutAKeyNothingIsAsked)
{
    TmdbSettings settings = db.settings();
    // With an empty key the service reports itself disabled and answers every call with nothing.
    settings.apiKey.clear();
    service = make(settings);
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(basic(movie(QStringLiteral("Fight Club"))));
    EXPECT_FALSE(full(movie(QStringLiteral("Fight Club"))));
    EXPECT_TRUE(episodes(1399, 1).isEmpty());
    EXPECT_FALSE(service->cached(movie(QStringLiteral("Fight Club"))));
    EXPECT_EQ(db.requestCount(), 0);
}

TEST_F(TmdbServiceTest, BasicRecordFromTheFirstSearchResult)
{
    // The "ES | " prefix, the year in brackets and the "[4K]" tag are stripped; the year goes into
    // its own parameter, as the checks below show.
    const auto t = basic(movie(QStringLiteral("ES | Fight Club (1999) [4K]")));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->id, 550);
    EXPECT_FALSE(t->isSeries);
    EXPECT_EQ(t->title, QStringLiteral("Fight Club"));
    EXPECT_TRUE(t->overview && t->overview->startsWith(u"A ticking-time-bomb insomniac"));
    EXPECT_EQ(t->year, QStringLiteral("1999"));
    EXPECT_EQ(t->rating, 8.433);
    EXPECT_EQ(t->poster->toString(), image("w500/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg"));
    EXPECT_EQ(t->backdrop->toString(), image("w1280/hZkgoQYus5vegHoetLkCJzb17zJ.jpg"));
    EXPECT_FALSE(t->complete);
    EXPECT_TRUE(t->genres.isEmpty() && t->cast.isEmpty() && !t->detailsVersion && !t->trailerKeys);

    const auto sent = db.requests("/3/search/movie");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("query")), QStringLiteral("Fight Club"));
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("year")), QStringLiteral("1999"));
    // es-MX is used while `english` is false.
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("language")), QStringLiteral("es-MX"));
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("include_adult")), QStringLiteral("false"));
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("api_key")), QString::fromLatin1(FakeFilmDatabase::kApiKey));
    EXPECT_EQ(sent[0].header("Accept"), QByteArray("application/json"));

    // Answered from the cache from now on, under the same query key.
    EXPECT_EQ(basic(movie(QStringLiteral("Fight Club (1999)"), QStringLiteral("movie-2"))), t);
    EXPECT_EQ(service->cached(movie(QStringLiteral("Fight Club 1999"))), t);
    // Only the first search reached the server.
    EXPECT_EQ(db.requestCount(), 1);
    EXPECT_EQ(service->cache().titles.value(QStringLiteral("movie|fight club|1999")), *t);

    // Switching the flag changes the language of the very next request to en-US.
    english = true;
    ASSERT_TRUE(basic(series(QStringLiteral("Breaking Bad"))));
    EXPECT_EQ(db.requests("/3/search/tv").at(0).queryValue(QStringLiteral("language")),
              QStringLiteral("en-US"));
}

TEST_F(TmdbServiceTest, AYearThatFindsNothingIsDroppedOnce)
{
    // The fake finds nothing for 2001, so the search is repeated once without the year; the result
    // is stored under the key that includes 2001.
    const auto t = basic(movie(QStringLiteral("Fight Club (2001)")));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->year, QStringLiteral("1999"));
    const auto movies = db.requests("/3/search/movie");
    ASSERT_EQ(movies.size(), 2);
    EXPECT_EQ(movies[0].queryValue(QStringLiteral("year")), QStringLiteral("2001"));
    EXPECT_FALSE(movies[1].queryValue(QStringLiteral("year")));
    EXPECT_TRUE(service->cache().titles.contains(QStringLiteral("movie|fight club|2001")));

    // Series searches send the year as first_air_date_year and drop it the same way.
    ASSERT_TRUE(basic(series(QStringLiteral("Breaking Bad 2011"))));
    const auto shows = db.requests("/3/search/tv");
    ASSERT_EQ(shows.size(), 2);
    EXPECT_EQ(shows[0].queryValue(QStringLiteral("first_air_date_year")), QStringLiteral("2011"));
    EXPECT_FALSE(shows[1].queryValue(QStringLiteral("first_air_date_year")));

    // Without a year there is nothing to drop: one request, and the miss is remembered.
    EXPECT_FALSE(basic(movie(QStringLiteral("Una película que no existe"))));
    EXPECT_EQ(db.requests("/3/search/movie").size(), 3);
    // The miss is stored with an empty year part.
    EXPECT_TRUE(service->cache().isMiss(QStringLiteral("movie|una película que no existe|")));
    EXPECT_FALSE(basic(movie(QStringLiteral("Una película que no existe"))));
    // The remembered miss answers the repeat without a request.
    EXPECT_EQ(db.requests("/3/search/movie").size(), 3);
}

TEST_F(TmdbServiceTest, AMissIsRecordedOnlyAfterTheSearchWithoutTheYear)
{
    db.script([](const TestRequest &r) -> std::optional<TestReply> {
        TestReply empty = json(200, FakeFilmDatabase::emptySearchReply());
        // Both searches find nothing, and the one without the year answers 300 ms late.
        if (!r.queryValue(QStringLiteral("year")))
            empty.headDelayMs = 300;
        return empty;
    });
    const QString key = QStringLiteral("movie|nada|2020");
    auto lookup = service->basic(movie(QStringLiteral("Nada (2020)")));
    // The search with the year has already failed, yet no miss is recorded while the second one is
    // running.
    ASSERT_TRUE(waitFor([&] { return db.requests("/3/search/movie").size() == 2; }));
    EXPECT_FALSE(service->cache().isMiss(key));
    EXPECT_FALSE(runTask(std::move(lookup)));
    // The miss is recorded only after both searches fail, under the key that includes the year.
    EXPECT_TRUE(service->cache().isMiss(key));
    EXPECT_EQ(service->cache().misses(), QList<QString>{key});
}

TEST_F(TmdbServiceTest, FailuresGiveNothingAndAreTriedAgain)
{
    struct Case
    {
        const char *what;
        TestReply reply;
    };
    TestReply stalled;
    stalled.stallAfterHead = true; // a head, then a body that never ends
    TestReply silent;
    silent.stallForever = true;
    TestReply closed;
    closed.closeWithoutReply = true;
    const std::vector<Case> cases{
        {"key refused", json(401, R"({"status_code":7})")},
        {"server error", json(503, "{}")},
        {"not JSON", TestReply::text("<html>busy</html>")},
        {"a list", json(200, "[1,2]")},
        {"body stalls", stalled},
        {"no answer", silent},
        {"connection closed", closed},
        {"larger than a reply can be",
         json(200, R"({"results":[{"id":550,"title":"Fight Club"}]})" + QByteArray(TmdbService::kMaxReplyBytes, ' '))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db.server.clearRequests();
        // Every request in this case gets the same reply.
        db.script([&c](const TestRequest &) { return c.reply; });
        const MediaItem item = movie(QStringLiteral("Fight Club"));
        EXPECT_FALSE(basic(item));
        EXPECT_FALSE(basic(item));
        // Two requests show that a failure is neither cached nor remembered as a miss.
        EXPECT_EQ(db.requests("/3/search/movie").size(), 2);
        EXPECT_TRUE(service->cache().misses().isEmpty());
        EXPECT_TRUE(service->cache().titles.isEmpty());
    }
}

TEST_F(TmdbServiceTest, FailedDetailsOrSeasonsLeaveTheCacheAsItWas)
{
    const MediaItem item = movie(QStringLiteral("Fight Club"));
    const auto found = basic(item);
    ASSERT_TRUE(found);
    // Searches keep the fake's default replies; every other path refuses the key.
    db.script([](const TestRequest &r) -> std::optional<TestReply> {
        if (r.path.startsWith("/3/search/"))
            return std::nullopt;
        return json(401, R"({"status_code":7})");
    });
    // When details fail, full() returns the basic record it already has.
    EXPECT_EQ(full(item), found);
    EXPECT_EQ(full(item), found);
    // Details are asked for again on each call.
    EXPECT_EQ(db.requests("/3/movie/550").size(), 2);
    EXPECT_EQ(service->cached(item), found);
    // No genres are recorded for an item whose details failed.
    EXPECT_FALSE(service->genresOfItemId(item.id()));

    EXPECT_TRUE(episodes(1399, 1).isEmpty());
    EXPECT_TRUE(episodes(1399, 1).isEmpty());
    EXPECT_EQ(db.requests("/3/tv/1399/season/1").size(), 2);
    // A failed season stores nothing, not even an empty season.
    EXPECT_TRUE(service->cache().seasons.isEmpty());
    EXPECT_TRUE(service->cache().misses().isEmpty());
}

TEST_F(TmdbServiceTest, AtMostFourRequestsAtOnceInArrivalOrder)
{
    // A 5 s limit keeps the slow replies from timing out.
    service = make(db.settings(), 5s);
    db.script([](const TestRequest &r) {
        const QString query = r.queryValue(QStringLiteral("query")).value_or(QString());
        TestReply reply = json(200, FakeFilmDatabase::searchReply("search-movie.json", 1, query.toUtf8()));
        // The first one answers soon, the next three hold their slots much longer.
        reply.headDelayMs = query == u"Alpha" ? 200 : query == u"Echo" ? 0 : 1500;
        return reply;
    });
    const QStringList names{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                            QStringLiteral("Delta"), QStringLiteral("Echo")};
    std::vector<QCoro::Task<std::optional<TmdbTitle>>> lookups;
    for (const QString &name : names)
        lookups.push_back(service->basic(movie(name, QStringLiteral("movie-") + name)));

    // Four requests go out at once; the fifth waits for a free slot.
    ASSERT_TRUE(waitFor([&] { return db.requestCount() == 4; }));
    spinFor(100ms);
    EXPECT_EQ(db.requestCount(), 4);
    // The fifth goes out when the first finishes, while the other three still hold theirs.
    ASSERT_TRUE(waitFor([&] { return db.requestCount() == 5; }, 1200ms));
    // Alpha has finished, while Bravo still holds its slot.
    EXPECT_TRUE(service->cache().titles.contains(QStringLiteral("movie|alpha|")));
    EXPECT_FALSE(service->cache().titles.contains(QStringLiteral("movie|bravo|")));

    QStringList order;
    for (const TestRequest &r : db.requests("/3/search/movie"))
        order.append(r.queryValue(QStringLiteral("query")).value_or(QString()));
    // The first four went out in call order, and Echo went out last.
    EXPECT_EQ(order.mid(0, 4), names.mid(0, 4)) << order.join(u',').toStdString();
    EXPECT_EQ(order.last(), QStringLiteral("Echo"));
    for (auto &lookup : lookups)
        EXPECT_TRUE(runTask(std::move(lookup)));
}

TEST_F(TmdbServiceTest, OverlappingLookupsShareOneRequest)
{
    // Slow enough that the second look-up of each pair starts before the first ends.
    TestReply slowSearch = json(200, test_support::fixture(QStringLiteral("tmdb/search-movie.json")));
    slowSearch.headDelayMs = 200;
    db.script([slowSearch](const TestRequest &r) -> std::optional<TestReply> {
        if (r.path == "/3/search/movie")
            return slowSearch;
        return std::nullopt;
    });
    const MediaItem item = movie(QStringLiteral("Fight Club"));
    auto first = service->basic(item);
    // Another item id with the same query key joins the request that is already running.
    auto second = service->basic(movie(QStringLiteral("Fight Club"), QStringLiteral("movie-9")));
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(db.requests("/3/search/movie").size(), 1);

    auto fullA = service->full(item);
    auto fullB = service->full(item);
    EXPECT_EQ(runTask(std::move(fullA)), runTask(std::move(fullB)));
    // Two overlapping full() calls for one item send a single details request.
    EXPECT_EQ(db.requests("/3/movie/550").size(), 1);

    auto seasonA = service->episodes(1399, 1);
    auto seasonB = service->episodes(1399, 1);
    EXPECT_EQ(runTask(std::move(seasonA)), runTask(std::move(seasonB)));
    // Overlapping requests for the same season share one request too.
    EXPECT_EQ(db.requests("/3/tv/1399/season/1").size(), 1);
}

TEST_F(TmdbServiceTest, CompleteRecordOfAMovie)
{
    const MediaItem item = movie(QStringLiteral("Fight Club"), QStringLiteral("movie-550"));
    const auto t = full(item);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->complete);
    // A complete record carries details version 3.
    EXPECT_EQ(t->detailsVersion, 3);
    EXPECT_EQ(t->id, 550);
    EXPECT_EQ(t->title, QStringLiteral("Star Wars"));
    EXPECT_EQ(t->tagline, QStringLiteral("A long time ago in a galaxy far, far away..."));
    EXPECT_EQ(t->genres, QList<QString>{QStringLiteral("Adventure")});
    EXPECT_EQ(t->runtime, 121);
    EXPECT_EQ(t->year, QStringLiteral("1977"));
    EXPECT_EQ(t->rating, 8.2);
    EXPECT_EQ(t->voteCount, 22061);
    EXPECT_EQ(t->poster->toString(), image("w500/6FfCtAuVAW8XJjZ7eWeLibRLWTw.jpg"));
    ASSERT_EQ(t->cast.size(), 1);
    EXPECT_EQ(t->cast[0].id, 819);
    EXPECT_EQ(t->cast[0].name, QStringLiteral("Edward Norton"));
    EXPECT_EQ(t->cast[0].character, QStringLiteral("The Narrator"));
    EXPECT_EQ(t->cast[0].photo->toString(), image("w185/8nytsqL59SFJTVYVrN72k6qkGgJ.jpg"));
    EXPECT_TRUE(t->directors.isEmpty()); // the crew has an executive producer only
    EXPECT_EQ(t->trailerKeys, QList<QString>{QStringLiteral("O-b2VfmmbyA")});
    EXPECT_EQ(t->trailerKey, QStringLiteral("O-b2VfmmbyA"));

    const auto sent = db.requests("/3/movie/550");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("language")), QStringLiteral("es-MX"));
    // One request fetches the credits and the videos along with the details.
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("append_to_response")), QStringLiteral("credits,videos"));
    // Videos are asked for in Spanish, then English, then with no language.
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("include_video_language")), QStringLiteral("es,en,null"));

    // The complete record replaces the basic one; the item's genres are remembered.
    EXPECT_EQ(service->cached(item), t);
    EXPECT_EQ(service->genresOfItemId(QStringLiteral("movie-550")),
              QList<QString>{QStringLiteral("Adventure")});
    // Genres are kept per item id, and another id has none.
    EXPECT_FALSE(service->genresOfItemId(QStringLiteral("movie-551")));
    EXPECT_EQ(full(item), t);
    // The second full() is answered from the cache: one search plus one details request in all.
    EXPECT_EQ(db.requestCount(), 2);
}

TEST_F(TmdbServiceTest, CompleteRecordOfASeries)
{
    english = true;
    const auto t = full(series(QStringLiteral("Breaking Bad")));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isSeries);
    EXPECT_EQ(t->id, 1396);
    EXPECT_EQ(t->title, QStringLiteral("Game of Thrones"));
    EXPECT_EQ(t->directors, QList<QString>{QStringLiteral("David Benioff")});
    EXPECT_EQ(t->runtime, 60); // from the episode run times
    EXPECT_EQ(t->year, QStringLiteral("2011"));
    // With `english` set the list starts with en instead of es.
    EXPECT_EQ(db.requests("/3/tv/1396").at(0).queryValue(QStringLiteral("include_video_language")),
              QStringLiteral("en,en,null"));
}

TEST_F(TmdbServiceTest, DetailsReadLeniently)
{
    db.script([](const TestRequest &r) -> std::optional<TestReply> {
        if (r.path != "/3/movie/550")
            return std::nullopt;
        QByteArray cast;
        // Seventeen cast entries, each with a blank character.
        for (int i = 1; i <= 17; ++i)
            cast += (i > 1 ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) +
                    R"(,"name":"Actor )" + QByteArray::number(i) + R"(","character":"  "})";
        return json(200,
                    R"({"title":"","name":"Nombre","genres":[{"name":"Drama"},{"name":18},{"id":3},"x"],)"
                    R"("credits":{"cast":[)" +
                        cast +
                        R"(],"crew":[{"job":"Director","name":"Uno"},{"job":"Writer","name":"No"},)"
                        R"({"job":"Director","name":{"x":1}},{"job":"Director","name":2},)"
                        R"({"job":"Director","name":true},{"job":"Director","name":"Cinco"}]},)"
                        R"("videos":{"results":[{"site":"YouTube","key":"t1","type":"Trailer"}]},)"
                        R"("episode_run_time":[44]})");
    });
    const auto t = full(movie(QStringLiteral("Fight Club")));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->id, 550);          // the id asked for, as the reply has none
    EXPECT_EQ(t->title, QString()); // an empty "title" is still a title
    // A numeric name becomes the text "18"; a genre with no name, and one that is not an object,
    // are dropped.
    EXPECT_EQ(t->genres, (QList<QString>{QStringLiteral("Drama"), QStringLiteral("18")}));
    // The cast stops at 15 of the 17 entries.
    ASSERT_EQ(t->cast.size(), 15);
    EXPECT_EQ(t->cast.last().name, QStringLiteral("Actor 15"));
    EXPECT_FALSE(t->cast[0].character);
    EXPECT_FALSE(t->cast[0].photo);
    // Other jobs and a name that is an object are dropped; numbers and booleans become text, and
    // "Cinco" is not included here.
    EXPECT_EQ(t->directors,
              (QList<QString>{QStringLiteral("Uno"), QStringLiteral("2"), QStringLiteral("true")}));
    // episode_run_time gives the runtime even for a movie.
    EXPECT_EQ(t->runtime, 44);
    EXPECT_EQ(t->trailerKey, QStringLiteral("t1"));
    // The reply has no date, so no year.
    EXPECT_FALSE(t->year);
}

TEST_F(TmdbServiceTest, OnlyOlderCompleteRecordsAreReadAgain)
{
    struct Case
    {
        std::optional<qint64> version;
        bool complete;
        int detailRequests;
    };
    const std::vector<Case> cases{
        {std::nullopt, true, 1}, {2, true, 1}, {3, true, 0}, {4, true, 0}, {3, false, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version.value_or(-1));
        db.server.clearRequests();
        TmdbTitle stored;
        stored.id = 550;
        stored.title = QStringLiteral("Fight Club");
        stored.complete = c.complete;
        stored.detailsVersion = c.version;
        // The stored cache is set before the new service loads it.
        store->stored = TmdbCacheContents();
        store->stored->titles.insert(QStringLiteral("movie|fight club|"), stored);
        service = make(db.settings());
        runTask(service->load());
        const auto t = full(movie(QStringLiteral("Fight Club")));
        ASSERT_TRUE(t);
        EXPECT_EQ(db.requests("/3/movie/550").size(), c.detailRequests);
        // The title is already cached, so no search is needed.
        EXPECT_EQ(db.requests("/3/search/movie").size(), 0);
        EXPECT_EQ(t->detailsVersion, c.detailRequests ? 3 : c.version);
    }
}

TEST_F(TmdbServiceTest, EpisodesOfASeason)
{
    const auto map = episodes(1399, 1);
    ASSERT_EQ(map.size(), 1);
    const TmdbEpisode &e = map.value(1);
    EXPECT_EQ(e.number, 1);
    EXPECT_EQ(e.name, QStringLiteral("Winter Is Coming"));
    EXPECT_TRUE(e.overview && e.overview->startsWith(u"Jon Arryn"));
    EXPECT_EQ(e.runtime, 62);
    EXPECT_EQ(e.still->toString(), image("w300/9hGF3WUkBf7cSjMg0cdMDHJkByd.jpg"));
    EXPECT_EQ(db.requests("/3/tv/1399/season/1").at(0).queryValue(QStringLiteral("language")),
              QStringLiteral("es-MX"));
    // The second call comes from the cache.
    EXPECT_EQ(episodes(1399, 1), map);
    EXPECT_EQ(db.requestCount(), 1);

    db.script([](const TestRequest &r) -> std::optional<TestReply> {
        if (r.path != "/3/tv/7/season/2")
            return std::nullopt;
        // The reply has a repeated number 3, an episode with no number and an entry that is not an
        // object.
        return json(
            200, R"({"episodes":[{"episode_number":3,"name":" Primero "},{"episode_number":3,"name":"Otro"},)"
                 R"({"name":"Sin número","overview":"  "},5]})");
    });
    const auto repeated = episodes(7, 2);
    // The map is keyed by episode number. For the repeated 3 the first entry wins, with its name
    // trimmed, and the missing number becomes 0.
    EXPECT_EQ(repeated.keys(), (QList<qint64>{0, 3}));
    EXPECT_EQ(repeated.value(3).name, QStringLiteral("Primero"));
    EXPECT_FALSE(repeated.value(0).overview);
    // The season keeps every episode in reply order.
    const auto *stored = service->cache().seasons.pointer(QStringLiteral("7|2"));
    ASSERT_TRUE(stored);
    // The stored season keeps the three episodes read, the repeat included, while the map has two.
    EXPECT_EQ(stored->size(), 3);
}

TEST_F(TmdbServiceTest, TrailerRanking)
{
    struct Case
    {
        const char *what;
        const char *videos;
        bool english;
        QList<QString> keys;
    };
    // Turns a list of C strings into the expected QList of keys.
    const auto k = [](std::initializer_list<const char *> keys) {
        QList<QString> out;
        for (const char *key : keys)
            out.append(QString::fromLatin1(key));
        return out;
    };
    const std::vector<Case> cases{
        {"an unofficial trailer in French outranks an official Spanish teaser",
         R"([{"site":"YouTube","key":"teaser","type":"Teaser","official":true,"iso_639_1":"es"},
             {"site":"YouTube","key":"fr","type":"Trailer","iso_639_1":"fr"}])",
         false, k({"fr", "teaser"})},
        {"a key already taken is skipped",
         R"([{"site":"YouTube","key":"A","type":"Trailer","official":true,"iso_639_1":"es"},
             {"site":"YouTube","key":"B","type":"Teaser"},
             {"site":"YouTube","key":"A","type":"Trailer"}])",
         false, k({"A", "B"})},
        {"other sites, no key and other types are never ranked",
         R"([{"site":"Vimeo","key":"v","type":"Trailer"},{"site":"YouTube","type":"Trailer"},
             {"site":"YouTube","key":"","type":"Trailer"},{"site":"YouTube","key":"c","type":"Clip"},
             {"site":"youtube","key":"l","type":"Trailer"},{"site":"YouTube","key":"t","type":"trailer"},
             "YouTube",{"site":"YouTube","key":"ok","type":"Teaser"}])",
         false, k({"ok"})},
        {"the preferred languages follow the flag",
         R"([{"site":"YouTube","key":"es","type":"Trailer","iso_639_1":"es"},
             {"site":"YouTube","key":"en","type":"Trailer","iso_639_1":"en"},
             {"site":"YouTube","key":"de","type":"Trailer","iso_639_1":"de"}])",
         true, k({"en", "es", "de"})},
        {"official counts only as true",
         R"([{"site":"YouTube","key":"a","type":"Trailer","official":"true"},
             {"site":"YouTube","key":"b","type":"Trailer","official":true},
             {"site":"YouTube","key":7,"type":"Trailer"}])",
         false, k({"b", "a", "7"})},
        {"equal points keep the reply order, six at most",
         R"([{"site":"YouTube","key":"1","type":"Teaser"},{"site":"YouTube","key":"2","type":"Teaser"},
             {"site":"YouTube","key":"3","type":"Teaser"},{"site":"YouTube","key":"4","type":"Teaser"},
             {"site":"YouTube","key":"5","type":"Teaser"},{"site":"YouTube","key":"6","type":"Teaser"},
             {"site":"YouTube","key":"7","type":"Trailer"}])",
         false, k({"7", "1", "2", "3", "4", "5"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto videos = json::parse(QByteArray(c.videos));
        ASSERT_TRUE(videos && videos->is_array());
        // rankTrailers takes the video list and the language flag and returns the ranked keys, at
        // most six.
        EXPECT_EQ(tmdb_replies::rankTrailers(videos->get_array(), c.english), c.keys);
    }
}

TEST_F(TmdbServiceTest, ImageAddresses)
{
    // No path, or an empty one, gives no address.
    EXPECT_FALSE(service->image(std::nullopt, u"w500"));
    EXPECT_FALSE(service->image(QString(), u"w500"));
    EXPECT_EQ(service->image(QStringLiteral("/abc.jpg"), u"w500")->toString(),
              QStringLiteral("https://images.example.test/t/p/w500/abc.jpg"));
    TmdbSettings settings = db.settings();
    // A base set in the settings is joined with the size and the path.
    settings.imageBase = QStringLiteral("https://images.example.test/t/p");
    EXPECT_EQ(make(settings)->image(QStringLiteral("/abc.jpg"), u"w185")->toString(),
              QStringLiteral("https://images.example.test/t/p/w185/abc.jpg"));
}

// Every log line of the test, for looking for what must not be there.
class LogCapture
{
public:
    // Every message goes into a static list, because a QtMessageHandler is a plain function and
    // its lambda cannot capture; the mutex guards the list against messages from other threads.
    LogCapture()
    {
        s_lines.clear();
        m_previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
                std::lock_guard lock(s_mutex);
                s_lines.append(message);
            });
    }
    // Puts back the handler that was there before.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const
    {
        std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    QtMessageHandler m_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
};

TEST_F(TmdbServiceTest, TheKeyNeverShowsAndTitlesCannotAddParameters)
{
    // The title holds &, +, =, #, ? and a non-ASCII letter; it must reach the server as one query
    // value.
    const QString tricky = QStringLiteral("Tom & Jerry + 1=2 #api_key=x?ñ");
    // Movie searches fail with a server error, and series searches never answer, so both failures
    // get logged.
    db.script([](const TestRequest &r) -> std::optional<TestReply> {
        if (r.path == "/3/search/movie")
            return json(500, "{}");
        if (r.path == "/3/search/tv") {
            TestReply silent;
            silent.stallForever = true;
            return silent;
        }
        return std::nullopt;
    });
    LogCapture log;
    EXPECT_FALSE(basic(movie(tricky)));
    EXPECT_FALSE(basic(series(QStringLiteral("Breaking Bad"))));

    // A port where nobody listens.
    quint16 closedPort = 0;
    {
        // Listens on a free port and closes it at the end of the block, leaving a port where
        // nothing listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    TmdbSettings unreachable = db.settings();
    unreachable.apiBase = QStringLiteral("http://127.0.0.1:%1/3").arg(closedPort);
    service = make(unreachable);
    EXPECT_FALSE(basic(movie(QStringLiteral("Fight Club"))));
    EXPECT_TRUE(runTask(service->episodes(1, 1)).isEmpty());

    const auto sent = db.requests("/3/search/movie");
    ASSERT_EQ(sent.size(), 1);
    // The title arrives whole, so none of its characters added a parameter.
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("query")), QStringLiteral("Tom & Jerry + 1=2 #api_key=x?ñ"));
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("api_key")), QString::fromLatin1(FakeFilmDatabase::kApiKey));
    // The key is sent exactly once.
    EXPECT_EQ(QString::fromUtf8(sent[0].query).count(QStringLiteral("api_key=")), 1);

    const QStringList lines = log.lines();
    // There are at least four log lines from the failures, and none of them may hold the key.
    EXPECT_GE(lines.size(), 4) << lines.join(u'\n').toStdString();
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QString::fromLatin1(FakeFilmDatabase::kApiKey))) << line.toStdString();
}

TEST_F(TmdbServiceTest, ATimedOutRequestFreesItsSlot)
{
    db.script([](const TestRequest &r) -> std::optional<TestReply> {
        if (r.queryValue(QStringLiteral("query")) != u"Fight Club") {
            TestReply silent;
            silent.stallForever = true;
            return silent;
        }
        return std::nullopt;
    });
    std::vector<QCoro::Task<std::optional<TmdbTitle>>> stalled;
    // Four silent requests take all four slots.
    for (int i = 0; i < 4; ++i)
        stalled.push_back(service->basic(movie(QStringLiteral("Silencio %1").arg(i))));
    // Waits behind the four stalled ones and gets its slot once they give up.
    EXPECT_TRUE(runTask(service->basic(movie(QStringLiteral("Fight Club")))));
    // Each stalled look-up gives nothing once its 400 ms limit runs out.
    for (auto &task : stalled)
        EXPECT_FALSE(runTask(std::move(task)));
}

} // namespace
