/*
 * Tests how TmdbService keeps its cache through a TmdbCacheStore: loading, delayed saves, the file
 * format, lenient reading, damaged files, the title cap, clearing and saves that never overlap.
 * The fixture offers two stores, a FileTmdbCacheStore over a temporary folder and a
 * MemoryTmdbCacheStore that records write times and how many writes run at once. Each test passes
 * one of them to make(). It usually calls load() before any look-up. FakeFilmDatabase answers
 * every request the service sends.
 */
#include "core/models/json_write.h"
#include "core/models/media_item.h"
#include "core/tmdb/file_tmdb_cache_store.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/file_system_error.h"

#include "support/fake_film_database.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QDir>

#include <vector>

using namespace std::chrono_literals;
using test_support::FakeFilmDatabase;
using test_support::MemoryTmdbCacheStore;
using test_support::runTask;
using test_support::spinFor;
using test_support::TempDir;
using test_support::TestReply;
using test_support::TestRequest;
using test_support::waitUntil;

namespace {

// The id is "movie-" plus the name, so movies with different names never share an id.
MediaItem movie(const QString &name)
{
    MediaItemFields f;
    f.id = QStringLiteral("movie-") + name;
    f.name = name;
    f.kind = MediaKind::movie;
    return MediaItem(std::move(f));
}

// Only the id and a title built from it are set; title(7) gives "Título 7".
TmdbTitle title(qint64 id)
{
    TmdbTitle t;
    t.id = id;
    t.title = QStringLiteral("Título %1").arg(id);
    return t;
}

// Caches are compared through their JSON encoding, so two contents count as equal when they encode
// to the same bytes.
QByteArray encoded(const TmdbCacheContents &c)
{
    return json_write::encode(c);
}

// The service and the waits share this delay; tests wait the delay plus a margin to see whether a
// save happened.
constexpr auto kSaveDelay = 300ms;

class TmdbCacheTest : public ::testing::Test
{
protected:
    // The language callback always returns false, and every test here uses a 2 s request limit.
    std::unique_ptr<TmdbService> make(std::shared_ptr<TmdbCacheStore> store)
    {
        return std::make_unique<TmdbService>(
            db.settings(), std::move(store), [] { return false; }, nullptr,
            TmdbTimings{.requestLimit = 2s, .saveDelay = kSaveDelay});
    }

    // This is the only file the file store writes under dir.
    QString cacheFile() const { return dir.filePath(QStringLiteral("tmdb-cache.json")); }

    FakeFilmDatabase db;
    TempDir dir;
    // dir is declared before files, so dir.path() is already valid when this member is
    // initialized.
    std::shared_ptr<FileTmdbCacheStore> files = std::make_shared<FileTmdbCacheStore>(dir.path());
    std::shared_ptr<MemoryTmdbCacheStore> memory = std::make_shared<MemoryTmdbCacheStore>();
};

TEST_F(TmdbCacheTest, WithoutAFileNothingIsWrittenUntilTheFirstChange)
{
    auto service = make(files);
    runTask(service->load());
    EXPECT_TRUE(service->cache().isEmpty());
    // Waiting past the delay shows that a load alone schedules no save.
    spinFor(kSaveDelay + 100ms);
    EXPECT_FALSE(QFile::exists(cacheFile()));

    ASSERT_TRUE(runTask(service->basic(movie(QStringLiteral("Fight Club")))));
    // The save waits for the delay, so right after the change there is still no file.
    EXPECT_FALSE(QFile::exists(cacheFile()));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(cacheFile()); }, 5s)) << "the change is saved after the delay";
    // Only the final file is left in the folder after the write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tmdb-cache.json")})
        << "no temporary file is left";

    // A new service over the same store must read back identical contents and answer from its
    // cache.
    auto restarted = make(files);
    runTask(restarted->load());
    EXPECT_EQ(encoded(restarted->cache()), encoded(service->cache()));
    EXPECT_TRUE(restarted->cached(movie(QStringLiteral("Fight Club"))));
}

TEST_F(TmdbCacheTest, TheFileIsOneCompactObjectInFieldOrder)
{
    TmdbCacheContents c;
    TmdbTitle t = title(7);
    t.genres = {QStringLiteral("Drama")};
    // "b" is inserted before "a", and the expected text keeps that order, so titles are written in
    // insertion order, not sorted.
    c.titles.insert(QStringLiteral("movie|b|"), t);
    c.titles.insert(QStringLiteral("movie|a|"), title(8));
    c.addMiss(QStringLiteral("tv|nada|"));
    TmdbEpisode e;
    e.number = 1;
    e.name = QStringLiteral("Piloto");
    c.seasons.insert(QStringLiteral("7|1"), {e});
    // An empty season is written as [] and read back as an entry of its own.
    c.seasons.insert(QStringLiteral("7|2"), {});
    c.itemGenres.insert(QStringLiteral("movie-7"), {QStringLiteral("Drama")});
    runTask(files->write(c));
    EXPECT_EQ(
        dir.readFile(QStringLiteral("tmdb-cache.json")),
        QByteArray(R"({"titles":{"movie|b|":{"id":7,"isSeries":false,"title":"Título 7","genres":["Drama"],)"
                   R"("cast":[],"directors":[],"complete":false},"movie|a|":{"id":8,"isSeries":false,)"
                   R"("title":"Título 8","genres":[],"cast":[],"directors":[],"complete":false}},)"
                   R"("misses":["tv|nada|"],"seasons":{"7|1":[{"number":1,"name":"Piloto"}],"7|2":[]},)"
                   R"("itemGenres":{"movie-7":["Drama"]}})"));
    const auto back = runTask(files->read());
    ASSERT_TRUE(back);
    EXPECT_EQ(encoded(*back), encoded(c));
}

TEST_F(TmdbCacheTest, EntriesOfTheWrongTypeAreSkippedOneByOne)
{
    // Titles are given as a list, misses hold non-strings and a duplicate, one season is an
    // object, and one item's genres are a bare string.
    dir.writeFile(QStringLiteral("tmdb-cache.json"),
                  R"({"titles":[{"id":1}],"misses":["movie|a|",3,null,"movie|b|","movie|a|"],)"
                  R"("seasons":{"1399|1":{"number":1},"1399|2":[{"number":4},"x",{"number":5}]},)"
                  R"("itemGenres":{"movie-1":["Drama",4,"Crimen"],"movie-2":"Drama"}})");
    auto service = make(files);
    runTask(service->load());
    const TmdbCacheContents &c = service->cache();
    EXPECT_TRUE(c.titles.isEmpty());
    // Non-string misses are dropped, and the repeated "movie|a|" appears only once.
    EXPECT_EQ(c.misses(), (QList<QString>{QStringLiteral("movie|a|"), QStringLiteral("movie|b|")}));
    ASSERT_EQ(c.seasons.size(), 2);
    // The season whose value is an object is still kept, as an empty season.
    EXPECT_TRUE(c.seasons.value(QStringLiteral("1399|1")).isEmpty());
    // The string "x" among the episodes is dropped, leaving two.
    EXPECT_EQ(c.seasons.value(QStringLiteral("1399|2")).size(), 2);
    // "movie-2", whose genres are not a list, is dropped whole.
    EXPECT_EQ(c.itemGenres.size(), 1);
    EXPECT_EQ(service->genresOfItemId(QStringLiteral("movie-1")),
              (QList<QString>{QStringLiteral("Drama"), QStringLiteral("Crimen")}));

    // A season known to be empty is answered without asking.
    EXPECT_TRUE(runTask(service->episodes(1399, 1)).isEmpty());
    // The two episodes read from the file, numbers 4 and 5, come from the cache.
    EXPECT_EQ(runTask(service->episodes(1399, 2)).keys(), (QList<qint64>{4, 5}));
    // Neither season call reached the server.
    EXPECT_EQ(db.requestCount(), 0);
}

TEST_F(TmdbCacheTest, ADamagedFileChangesNothing)
{
    // A valid file first sets up one known miss.
    dir.writeFile(QStringLiteral("tmdb-cache.json"), R"({"misses":["movie|a|"]})");
    auto service = make(files);
    runTask(service->load());
    ASSERT_EQ(service->cache().misses().size(), 1);
    const std::vector<QByteArray> damaged{
        "[1,2]", R"({"titles":)", "\xEF\xBB\xBF{}", "", QByteArray("\x00\x01\xff", 3), "\"text\""};
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        dir.writeFile(QStringLiteral("tmdb-cache.json"), bytes);
        runTask(service->load());
        // Loading a file it cannot read leaves the previous cache in place.
        EXPECT_EQ(service->cache().misses(), QList<QString>{QStringLiteral("movie|a|")});
    }
}

TEST_F(TmdbCacheTest, ChangesCloseTogetherGiveOneWriteAfterTheLast)
{
    // Every search answers with one result named after its query, so each look-up succeeds.
    db.script([](const TestRequest &r) -> std::optional<TestReply> {
        const QByteArray name = r.queryValue(QStringLiteral("query")).value_or(QString()).toUtf8();
        return TestReply::text(FakeFilmDatabase::searchReply("search-movie.json", 1, name),
                               "application/json");
    });
    auto service = make(memory);
    qint64 lastChange = 0;
    for (const QString &name : {QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Tres")}) {
        ASSERT_TRUE(runTask(service->basic(movie(name))));
        // This is the store's clock at the last change, the moment the single write is measured
        // against.
        lastChange = memory->clock.elapsed();
        // Changes come 150 ms apart, each inside the 300 ms delay, so each restarts the wait.
        if (name != u"Tres")
            spinFor(kSaveDelay / 2);
    }
    EXPECT_TRUE(memory->writeTimes.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !memory->writeTimes.isEmpty(); }, 5s));
    spinFor(kSaveDelay + 100ms); // room for a second write, which must not come
    ASSERT_EQ(memory->writeTimes.size(), 1);
    // The write comes at least the delay after the last change, with 5 ms of slack for timer
    // precision.
    EXPECT_GE(memory->writeTimes[0] - lastChange, kSaveDelay.count() - 5);
    ASSERT_TRUE(memory->stored);
    EXPECT_EQ(memory->stored->titles.size(), 3);
}

TEST_F(TmdbCacheTest, MoreThanTheCapDropsEveryTitleAtTheNextSave)
{
    // With exactly kTitleCap titles all of them stay; with one more, every title is dropped at the
    // first save, while misses, seasons and item genres stay.
    for (const qsizetype count : {TmdbService::kTitleCap, TmdbService::kTitleCap + 1}) {
        SCOPED_TRACE(count);
        TmdbCacheContents c;
        for (qsizetype i = 0; i < count; ++i)
            c.titles.insert(QStringLiteral("movie|t%1|").arg(i), title(i));
        c.addMiss(QStringLiteral("movie|nada|"));
        c.seasons.insert(QStringLiteral("1|1"), {TmdbEpisode{}});
        c.itemGenres.insert(QStringLiteral("movie-1"), {QStringLiteral("Drama")});
        memory->stored = c;
        auto service = make(memory);
        runTask(service->load());
        // flush() saves right away instead of waiting for the delay.
        runTask(service->flush());
        const bool capped = count > TmdbService::kTitleCap;
        EXPECT_EQ(service->cache().titles.size(), capped ? 0 : count);
        ASSERT_TRUE(memory->stored);
        EXPECT_EQ(memory->stored->titles.size(), capped ? 0 : count);
        EXPECT_EQ(memory->stored->misses().size(), 1);
        EXPECT_EQ(memory->stored->seasons.size(), 1);
        EXPECT_EQ(memory->stored->itemGenres.size(), 1);
    }
}

TEST_F(TmdbCacheTest, ClearingCancelsAPendingSaveAndDeletesTheFile)
{
    auto service = make(files);
    ASSERT_TRUE(runTask(service->basic(movie(QStringLiteral("Fight Club")))));
    runTask(service->flush());
    ASSERT_TRUE(QFile::exists(cacheFile()));

    // The season look-up changes the cache, so a save is now scheduled.
    ASSERT_TRUE(runTask(service->episodes(1399, 1)).size() == 1); // a change: a save is pending
    runTask(service->clearCache());
    EXPECT_TRUE(service->cache().isEmpty());
    EXPECT_FALSE(QFile::exists(cacheFile()));
    // The save that was pending before the clearing never recreates the file.
    spinFor(kSaveDelay + 200ms);
    EXPECT_FALSE(QFile::exists(cacheFile()));

    // A look-up that was running during the clearing stores its answer and saves as usual.
    TestReply slow =
        TestReply::text(test_support::fixture(QStringLiteral("tmdb/search-tv.json")), "application/json");
    // The 200 ms delay keeps the look-up waiting for its reply while clearCache() runs.
    slow.headDelayMs = 200;
    db.script([slow](const TestRequest &r) -> std::optional<TestReply> {
        return r.path == "/3/search/tv" ? std::optional(slow) : std::nullopt;
    });
    MediaItemFields f;
    f.id = QStringLiteral("series-1");
    f.name = QStringLiteral("Breaking Bad");
    f.kind = MediaKind::series;
    auto running = service->basic(MediaItem(f));
    runTask(service->clearCache());
    ASSERT_TRUE(runTask(std::move(running)));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(cacheFile()); }, 5s));
    auto restarted = make(files);
    runTask(restarted->load());
    EXPECT_EQ(restarted->cache().titles.size(), 1);
    // The new service finds only the title from the look-up that ran across the clearing.
    EXPECT_TRUE(restarted->cache().titles.contains(QStringLiteral("tv|breaking bad|")));
}

TEST_F(TmdbCacheTest, SavesNeverOverlap)
{
    // Each write takes 200 ms, so the next flushes are asked for while the first is still running.
    memory->writeDelayMs = 200;
    auto service = make(memory);
    ASSERT_TRUE(runTask(service->basic(movie(QStringLiteral("Fight Club")))));
    auto first = service->flush();
    // The first flush is already writing when the second change is made.
    ASSERT_EQ(memory->writing, 1);
    ASSERT_TRUE(runTask(service->episodes(1399, 1)).size() == 1);
    auto second = service->flush();
    auto third = service->flush();
    runTask(std::move(second));
    runTask(std::move(third));
    runTask(std::move(first));
    // The save asked for twice during the first one ran once after it, with everything.
    EXPECT_EQ(memory->writeTimes.size(), 2);
    // No two writes ever ran at the same time.
    EXPECT_EQ(memory->mostWritingAtOnce, 1);
    ASSERT_TRUE(memory->stored);
    // The second write holds both the season and the title.
    EXPECT_EQ(memory->stored->seasons.size(), 1);
    EXPECT_EQ(memory->stored->titles.size(), 1);
}

TEST_F(TmdbCacheTest, AFailedDeletionReachesTheCaller)
{
    // A folder in the file's place: it cannot be read nor deleted as a file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmdb-cache.json/inside")));
    auto service = make(files);
    runTask(service->load());
    EXPECT_TRUE(service->cache().isEmpty());
    // load() on the same path only gave an empty cache, but a failed deletion is thrown to the
    // caller as FileSystemError.
    EXPECT_THROW(runTask(service->clearCache()), FileSystemError);
}

} // namespace
