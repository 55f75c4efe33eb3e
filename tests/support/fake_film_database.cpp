/*
 * Answers film-database requests on the loopback server. A test's script is tried first, then the
 * API key is checked, then the path picks a search, a details reply or a season from the example
 * files; any other path gets the example error with 404. Replies are JSON built from the fixtures
 * with ids and titles patched in. The memory cache store notes when writes start and how many run
 * at once, for tests of how saves overlap.
 */
#include "support/fake_film_database.h"

#include "core/util/json.h"
#include "core/util/text.h"

#include "support/run_task.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>

namespace test_support {

namespace {

json::Object fixtureObject(const QString &name)
{
    // Throws when the fixture does not parse or is not an object, so a broken example fails the
    // test at once.
    auto value = json::parse(fixture(QStringLiteral("tmdb/") + name));
    if (!value || !value->is_object())
        throw std::runtime_error("a film database example is not an object");
    return std::move(value->get_object());
}

QByteArray encoded(const json::Object &o)
{
    return json::encode(json::Value(o));
}

TestReply jsonReply(int status, QByteArray body)
{
    TestReply r = TestReply::text(std::move(body), "application/json;charset=utf-8");
    r.status = status;
    return r;
}

struct KnownTitle
{
    const char *fixture;
    const char *query; // lower case
    const char *year;
    const char *yearParameter;
};

constexpr KnownTitle kMovies[] = {{"search-movie.json", "fight club", "1999", "year"}};
constexpr KnownTitle kSeries[] = {{"search-tv.json", "breaking bad", "2008", "first_air_date_year"}};

TestReply search(const TestRequest &request, const KnownTitle &known)
{
    // The query is lower-cased before the match, so "Fight Club" and "FIGHT CLUB" both find the
    // example.
    const QString query = text::toLower(request.queryValue(QStringLiteral("query")).value_or(QString()));
    const auto year = request.queryValue(QString::fromLatin1(known.yearParameter));
    // The year only counts when it is sent: no year still matches, but year=2000 with "fight club"
    // gets the empty search.
    if (query != QLatin1StringView(known.query) || (year && *year != QLatin1StringView(known.year)))
        return jsonReply(200, FakeFilmDatabase::emptySearchReply());
    return jsonReply(200, fixture(QStringLiteral("tmdb/") + QString::fromLatin1(known.fixture)));
}

// "/3/movie/550" gives 550; none when the path is not of that form.
std::optional<qint64> idAfter(const QByteArray &path, const QByteArray &prefix, QByteArray *rest = nullptr)
{
    if (!path.startsWith(prefix))
        return std::nullopt;
    QByteArray tail = path.mid(prefix.size());
    const qsizetype slash = tail.indexOf('/');
    // For "/3/tv/1396/season/1", `rest` becomes "/season/1" and the id 1396; with no slash after
    // the id it is empty.
    if (rest)
        *rest = slash < 0 ? QByteArray() : tail.mid(slash);
    bool ok = false;
    // A tail that is not a number, as in "/3/movie/popular", fails toLongLong and gives none.
    const qint64 id = tail.left(slash < 0 ? tail.size() : slash).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

TestReply details(const TestRequest &request, const QString &fixtureName, qint64 id)
{
    json::Object o = fixtureObject(fixtureName);
    // The example's own id is overwritten, so details echo whatever id was asked.
    o["id"] = id;
    const QString appended = request.queryValue(QStringLiteral("append_to_response")).value_or(QString());
    // With no append_to_response the split gives one empty part, and nothing is appended.
    const QStringList parts = appended.split(u',');
    if (parts.contains(u"credits"))
        o["credits"] = fixtureObject(QStringLiteral("movie-credits.json"));
    if (parts.contains(u"videos"))
        o["videos"] = fixtureObject(QStringLiteral("movie-videos.json"));
    return jsonReply(200, encoded(o));
}

} // namespace

FakeFilmDatabase::FakeFilmDatabase()
{
    server.setHandler([this](const TestRequest &request) { return answer(request); });
}

TmdbSettings FakeFilmDatabase::settings() const
{
    return {QString::fromLatin1(kApiKey), server.url(QStringLiteral("/3")), QString::fromLatin1(kImageBase)};
}

void FakeFilmDatabase::script(Script script)
{
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

QList<TestRequest> FakeFilmDatabase::requests(const QByteArray &path) const
{
    QList<TestRequest> out;
    for (const TestRequest &r : server.requests()) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

QByteArray FakeFilmDatabase::searchReply(const QByteArray &fixtureName, qint64 id, const QByteArray &title)
{
    json::Object o = fixtureObject(QString::fromLatin1(fixtureName));
    // The first result takes the id and title; movie examples carry "title" and series examples
    // "name", so whichever key the example has is the one set.
    json::Object &first = o["results"].as_array()[0].as_object();
    first["id"] = id;
    first[first.contains("title") ? "title" : "name"] = json::toJsonString(QString::fromUtf8(title));
    return encoded(o);
}

QByteArray FakeFilmDatabase::emptySearchReply()
{
    return QByteArrayLiteral(R"({"page":1,"results":[],"total_pages":1,"total_results":0})");
}

TestReply FakeFilmDatabase::answer(const TestRequest &request) const
{
    Script script;
    {
        std::lock_guard lock(m_mutex);
        // The script is copied under the lock and called outside it, so a test can replace it
        // while the server thread is still running the old one.
        script = m_script;
    }
    if (script) {
        // A script that returns none lets the request fall through to the default answers below.
        if (auto reply = script(request))
            return std::move(*reply);
    }
    // A missing key compares unequal to the expected one, so it gets 401 too.
    if (request.queryValue(QStringLiteral("api_key")) != QLatin1StringView(kApiKey))
        return jsonReply(401, QByteArrayLiteral(R"({"status_code":7,"status_message":"Invalid API key: You )"
                                                R"(must be granted a valid key.","success":false})"));
    if (request.path == "/3/search/movie")
        return search(request, kMovies[0]);
    if (request.path == "/3/search/tv")
        return search(request, kSeries[0]);
    // Without a `rest` pointer, anything after the id is ignored, so "/3/movie/550/credits" also
    // gets the details of 550.
    if (const auto id = idAfter(request.path, "/3/movie/"))
        return details(request, QStringLiteral("movie-details.json"), *id);
    QByteArray rest;
    if (const auto id = idAfter(request.path, "/3/tv/", &rest)) {
        if (rest.isEmpty())
            return details(request, QStringLiteral("tv-series-details.json"), *id);
        // Other tails after a series id, such as "/images", fall through to 404.
        if (rest.startsWith("/season/"))
            return jsonReply(200, fixture(QStringLiteral("tmdb/tv-season-details.json")));
    }
    return jsonReply(404, fixture(QStringLiteral("tmdb/error.json")));
}

QCoro::Task<> MemoryTmdbCacheStore::write(TmdbCacheContents contents)
{
    // The start time and the running count are taken before the delay, so a second write begun
    // while the first waits makes mostWritingAtOnce 2.
    writeTimes.append(clock.elapsed());
    ++writing;
    mostWritingAtOnce = std::max(mostWritingAtOnce, writing);
    if (writeDelayMs > 0) {
        Delay delay{std::chrono::milliseconds(writeDelayMs)};
        co_await delay;
    }
    stored = std::move(contents);
    --writing;
}

QCoro::Task<> MemoryTmdbCacheStore::remove()
{
    // Removal counts and clears at once, with no delay.
    ++removals;
    stored.reset();
    co_return;
}

} // namespace test_support
