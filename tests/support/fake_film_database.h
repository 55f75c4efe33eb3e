#pragma once

// A film database (API version 3) on the loopback test server, answering with the API's own
// examples (tests/fixtures/tmdb), and an in-memory cache store that records its writes.
//
// Known searches: the movie "Fight Club" (1999, id 550) and the series "Breaking Bad" (2008,
// id 1396); a search that sends another year, or any other title, finds nothing. Details of any
// id are the example details with that id, with credits and videos appended when asked; a season
// of any series is the example season. A request without the right key gets 401. A script can
// answer any request in their place.

#include "core/tmdb/tmdb_cache.h"
#include "core/tmdb/tmdb_service.h"

#include "support/http_test_server.h"

#include <QElapsedTimer>
#include <QList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace test_support {

class FakeFilmDatabase
{
public:
    static constexpr auto kApiKey = "5e1f0c2a9b3d47e8a6c4b2d0f8e6a4c2";
    static constexpr auto kImageBase = "https://images.example.test/t/p/";

    FakeFilmDatabase();

    // The key, this server as the API base (with "/3") and an image base.
    TmdbSettings settings() const;

    // Answers the requests it returns a reply for, on the server's thread; the rest fall through.
    using Script = std::function<std::optional<TestReply>(const TestRequest &)>;
    void script(Script script);

    // Requests of one path ("/3/search/movie"), in arrival order.
    QList<TestRequest> requests(const QByteArray &path) const;
    int requestCount() const { return server.requestCount(); }

    // Bodies made from the examples, for scripts.
    static QByteArray searchReply(const QByteArray &fixture, qint64 id, const QByteArray &title);
    static QByteArray emptySearchReply();

    HttpTestServer server;

private:
    TestReply answer(const TestRequest &request) const;

    mutable std::mutex m_mutex;
    Script m_script;
};

// A cache store in memory that notes when each write began and ended.
class MemoryTmdbCacheStore final : public TmdbCacheStore
{
public:
    MemoryTmdbCacheStore() { clock.start(); }

    QCoro::Task<std::optional<TmdbCacheContents>> read() override { co_return stored; }
    QCoro::Task<> write(TmdbCacheContents contents) override;
    QCoro::Task<> remove() override;

    std::optional<TmdbCacheContents> stored;
    // Milliseconds since the store was made.
    QList<qint64> writeTimes;
    int removals = 0;
    // Each write takes this long, for overlapping saves.
    int writeDelayMs = 0;
    int writing = 0;
    int mostWritingAtOnce = 0;
    QElapsedTimer clock;
};

} // namespace test_support
