/*
 * Tests the download manager end to end against a local HTTP test server, a temporary folder and a
 * manual clock. Each test writes stored records and files, opens a manager over its own download
 * facility, and drives it through enqueue, pause, resume, remove and the finished-playback hooks.
 * It then waits for record states, per-path request counts and the JSON the stores write. The
 * fixture maps an item id to "/<item>.mp4" on the server, the record id "p1|<item>" and the file
 * "p1_<item>.mp4". The stream rescue and next-episode hooks are test lambdas whose behaviour
 * fixture fields steer. A last group checks the static text formatters, task ids and file
 * extensions.
 */
#include "data/download_manager.h"

#include "core/data/directory_json_files.h"
#include "core/models/json_write.h"
#include "core/util/address_credentials.h"
#include "core/util/address_policy.h"
#include "core/util/iso_date.h"
#include "data/download_facility.h"
#include "support/http_test_server.h"
#include "support/interface_language.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using test_support::HttpTestServer;
using test_support::ManualClock;
using test_support::runTask;
using test_support::TempDir;
using test_support::TestReply;
using test_support::TestRequest;
using test_support::waitUntil;

namespace {

// Sits above the smallest answer the manager accepts as a video: the rescue cases show that
// 524,288 bytes pass and one byte fewer fails. So 600,000 bytes finish on the first request.
constexpr qint64 kVideoSize = 600'000;

// A complete answer: the server generates `size` bytes under a video content type, so the download
// ends on its own.
TestReply video(qint64 size = kVideoSize)
{
    TestReply r;
    r.generatedSize = size;
    r.headers = {{"Content-Type", "video/mp4"}};
    return r;
}

// Promises `size` bytes, sends a few and then nothing more.
TestReply stalled(qint64 size = kVideoSize)
{
    TestReply r;
    // The head promises `size` bytes but only 1000 follow. These 1000 bytes are what the restart
    // test waits to see on disk before it cuts the download.
    r.raw =
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n" + QByteArray(1000, 'x');
    // Keeps the connection open with no more data, so the record stays in the downloading state
    // and holds its slot until it is paused or removed.
    r.stallAfterHead = true;
    return r;
}

// Each test gets a fresh server, temporary folder, clock and manager. The members below that are
// steered by a test are read by the hook lambdas that `open` and `installNextEpisodes` install.
class DownloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The JSON store is rooted at "<base>/data", so `dataFile` and `writeRecords` reach the
        // same files that the manager reads and writes.
        QDir(base.path()).mkpath(QStringLiteral("data"));
        files = std::make_shared<DirectoryJsonFiles>(base.filePath(QStringLiteral("data")));
    }

    // The stores write without anyone waiting: let them land before the folder goes.
    void TearDown() override
    {
        // The manager goes before the facility because it was built over a reference to
        // `*facility`. The rounds that follow alternate event-loop spins with waits on the global
        // thread pool, so writes queued late still finish before the temporary folder is removed.
        manager.reset();
        facility.reset();
        for (int round = 0; round < 20; ++round) {
            test_support::spinFor(5ms);
            QThreadPool::globalInstance()->waitForDone();
        }
    }

    // A manager as the program makes it at start-up, over a facility of its own.
    void open(bool startNow = true)
    {
        // A retry delay of 5 ms keeps the eight requests of the failure test quick. A zero
        // progress interval lets every chunk update the record, and a 5 s idle timeout leaves
        // stalled answers hanging rather than failing during a test.
        DownloadFacilityOptions options;
        options.baseDirectory = base.path();
        options.retryDelay = 5ms;
        options.progressInterval = 0ms;
        options.timeouts = HttpTimeouts::idleEverywhere(5s);
        facility = std::make_unique<DownloadFacility>(options);
        manager = std::make_unique<DownloadManager>(*facility, clock);
        // Records each URL the manager asks to rescue and answers with whatever `rescue` holds,
        // which is empty unless a test sets it. It also checks that the manager passes its default
        // user agent.
        manager->setStreamRescue(
            [this](QString url, QString userAgent) -> QCoro::Task<std::optional<RescuedAddress>> {
                rescued.append(url);
                EXPECT_EQ(userAgent, DownloadManager::defaultUserAgent());
                co_return rescue;
            });
        // `start` reads the stored records and preferences from `files`, so the start-up tests can
        // check their effects right after `open` returns.
        if (startNow)
            runTask(manager->start(files));
    }

    // Quits and starts again once every write has landed.
    void restart()
    {
        // The 150 ms spin lets the stores finish writing. Only then are the manager and facility
        // dropped and rebuilt over the same folder, as a second run of the program would be.
        test_support::spinFor(150ms);
        manager.reset();
        facility.reset();
        open();
    }

    PlaybackRequest request(const QString &path, const QString &itemId)
    {
        // The progress key is built as "p1|<item>", the same form as a record id.
        PlaybackRequest r;
        r.url = *Uri::parse(server.url(path));
        r.title = QStringLiteral("Título ") + itemId;
        r.kind = MediaKind::movie;
        r.playlistID = QStringLiteral("p1");
        r.itemID = itemId;
        r.progressKey = r.playlistID + u'|' + itemId;
        return r;
    }

    // Enqueues the item served at "/<item>.mp4", one second after the previous one.
    void enqueue(const QString &itemId, std::optional<QString> seriesName = {}, bool smart = false)
    {
        // Each enqueue gets an `addedAt` one second after the last one, so records are ordered by
        // age and a re-enqueued record shows a new time.
        clock.advance(1s);
        runTask(
            manager->enqueue(request(u'/' + itemId + QStringLiteral(".mp4"), itemId), seriesName, {}, smart));
    }

    DownloadRecord record(const QString &itemId) const
    {
        // Throws instead of asserting, so a missing record aborts the test even when the lookup
        // sits inside a helper. `reaches` checks `has` first, so its polling never throws.
        const auto r = manager->record(QStringLiteral("p1"), itemId);
        if (!r)
            throw std::runtime_error("no such record");
        return *r;
    }

    bool has(const QString &itemId) const
    {
        return manager->record(QStringLiteral("p1"), itemId).has_value();
    }

    bool reaches(const QString &itemId, DownloadState state, std::chrono::milliseconds limit = 10s)
    {
        // Polls until the record exists and is in `state`, or until `limit` passes. It returns
        // false on timeout, so callers wrap it in ASSERT or EXPECT.
        return waitUntil([&] { return has(itemId) && record(itemId).state == state; }, limit);
    }

    QString filePath(const QString &itemId) const
    {
        // `makeFile` writes into "<base>/Downloads", and the start-up tests find those files
        // through `manager->folder()`, so the two paths agree.
        return QDir(manager->folder()).filePath(QStringLiteral("p1_") + itemId + QStringLiteral(".mp4"));
    }

    int requests(const QString &itemId) const
    {
        // Counts the requests for one item's path only, unlike the total `server.requestCount()`.
        return server.requestCount((u'/' + itemId + QStringLiteral(".mp4")).toUtf8());
    }

    QByteArray dataFile(const char *name) const
    {
        QFile f(base.filePath(QStringLiteral("data/") + QString::fromLatin1(name)));
        // Yields an empty array while the file does not exist yet, so `contains` checks stay false
        // until the store has written.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writeRecords(const QList<DownloadRecord> &records)
    {
        // Writes downloads.json directly before `open`, as if an earlier run had left these
        // records.
        QFile f(base.filePath(QStringLiteral("data/downloads.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json_write::encode(records));
    }

    DownloadRecord stored(const QString &itemId, DownloadState state)
    {
        DownloadRecord r;
        // Shapes a record like the ones the manager makes: id "p1|<item>", file "p1_<item>.mp4",
        // and `addedAt` at the clock's current time.
        r.id = QStringLiteral("p1|") + itemId;
        r.playlistID = QStringLiteral("p1");
        r.itemID = itemId;
        r.title = itemId;
        r.remoteURL = *Uri::parse(server.url(u'/' + itemId + QStringLiteral(".mp4")));
        r.fileName = QStringLiteral("p1_") + itemId + QStringLiteral(".mp4");
        r.state = state;
        r.addedAt = clock.now();
        return r;
    }

    void makeFile(const QString &itemId, qint64 size)
    {
        QDir().mkpath(QDir(base.path()).filePath(QStringLiteral("Downloads")));
        QFile f(QDir(base.filePath(QStringLiteral("Downloads")))
                    .filePath(QStringLiteral("p1_") + itemId + QStringLiteral(".mp4")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The 20 GB file of the storage test is made the same way without taking that space.
        ASSERT_TRUE(f.resize(size)); // sparse: no disk space needed
    }

    // Episode `episode` of season 1 of series `series`, served at "/<series><episode>.mp4".
    PlaybackRequest episodeRequest(const QString &series, qint64 episode)
    {
        // For example, series "a" and episode 3 give the item "a3", served at "/a3.mp4", with
        // series item id "series-a".
        const QString item = series + QString::number(episode);
        PlaybackRequest r = request(u'/' + item + QStringLiteral(".mp4"), item);
        r.kind = MediaKind::series;
        r.seriesItemID = QStringLiteral("series-") + series;
        r.seasonNumber = 1;
        r.episodeNumber = episode;
        return r;
    }

    DownloadRecord storedEpisode(const QString &series, qint64 episode, DownloadState state)
    {
        // The series name "Serie <series>" exists only on stored records, so a test can tell
        // whether queued episodes took their name from a record or from the request.
        DownloadRecord r = stored(series + QString::number(episode), state);
        r.kind = MediaKind::series;
        r.seriesItemID = QStringLiteral("series-") + series;
        r.seriesName = QStringLiteral("Serie ") + series;
        r.seasonNumber = 1;
        r.episodeNumber = episode;
        return r;
    }

    // The episodes that follow, up to the last episode of season 1; every lookup is noted in
    // `lookups` as playlist|series|season|episode|count.
    void installNextEpisodes(qint64 lastEpisode = 4)
    {
        // For example, a lookup for "series-a", season 1, episode 1 and count 2 is noted as
        // "p1|series-a|1|1|2" and returns a2 and a3.
        manager->setNextEpisodes([this, lastEpisode](QString playlistId, QString seriesItemId, qint64 season,
                                                     qint64 episode,
                                                     int count) -> QCoro::Task<QList<PlaybackRequest>> {
            lookups.append(QStringList{playlistId, seriesItemId, QString::number(season),
                                       QString::number(episode), QString::number(count)}
                               .join(u'|'));
            // While `holdLookups` is true the lookup stays suspended in 5 ms steps, so a test can
            // repeat reports and inspect `smartInFlight` mid-lookup.
            while (holdLookups) {
                test_support::Delay pause{5ms};
                co_await pause;
            }
            // Thrown from inside the coroutine, so the manager sees a lookup that failed rather
            // than one that returned no episodes.
            if (failLookups)
                throw std::runtime_error("the series information did not load");
            QList<PlaybackRequest> next;
            // Strips "series-" to get back the series letter used in item names.
            const QString series = seriesItemId.mid(QStringLiteral("series-").size());
            // Stops at `lastEpisode`. Episode 1 with count 3 and the default last episode 4 gives
            // 2, 3 and 4. Episode 3 with count 2 gives only 4.
            for (qint64 n = episode + 1; n <= std::min(lastEpisode, episode + count); ++n)
                next.append(episodeRequest(series, n));
            co_return next;
        });
    }

    bool lookupsEnd() const
    {
        // The manager keys each lookup it is running in `smartInFlight`. An empty set means every
        // lookup started by `handleFinished` has ended.
        return waitUntil([&] { return manager->smartInFlight().isEmpty(); });
    }

    using RescuedAddress = DownloadManager::RescuedAddress;

    // Members are destroyed in reverse order, so the manager and facility would go before the
    // temporary folder and the server even without TearDown.
    HttpTestServer server;
    TempDir base;
    ManualClock clock;
    std::shared_ptr<DirectoryJsonFiles> files;
    std::unique_ptr<DownloadFacility> facility;
    std::unique_ptr<DownloadManager> manager;
    QStringList rescued;
    // Empty by default, which tells the manager the rescue found no other address.
    std::optional<RescuedAddress> rescue;
    QStringList lookups;
    // Both flags are read by the lookup installed by `installNextEpisodes` on every call, so a
    // test can switch them between reports.
    bool holdLookups = false;
    bool failLookups = false;
};

TEST_F(DownloadManagerTest, DownloadsChecksAndKeepsTheFile)
{
    server.route("/m1.mp4", video());
    open();
    int notices = 0;
    // Counts every `changed` signal. The check further down only asks for more than three, as
    // progress updates make the exact number vary.
    QObject::connect(manager.get(), &DownloadManager::changed, [&] { ++notices; });
    enqueue(QStringLiteral("m1"));
    ASSERT_TRUE(reaches(QStringLiteral("m1"), DownloadState::done));

    const DownloadRecord r = record(QStringLiteral("m1"));
    EXPECT_EQ(r.totalBytes, kVideoSize);
    EXPECT_EQ(r.receivedBytes, kVideoSize);
    // The clock does not move while the download runs, so the finish time equals the current time.
    EXPECT_EQ(r.finishedAt, clock.now());
    EXPECT_EQ(r.fileName, QStringLiteral("p1_m1.mp4"));
    EXPECT_EQ(manager->localFile(r), filePath(QStringLiteral("m1")));
    EXPECT_EQ(QFileInfo(filePath(QStringLiteral("m1"))).size(), kVideoSize);
    // The request carries the manager's fixed default user agent, the same one the rescue hook
    // checks.
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), QByteArray("VLC/3.0.20 LibVLC/3.0.20"));
    EXPECT_EQ(manager->finished().size(), 1);
    EXPECT_EQ(manager->activeCount(), 0);
    EXPECT_EQ(manager->bytesOnDisk(), kVideoSize);
    EXPECT_GT(notices, 3);
    // The store writes after the state change without being awaited, so the test polls the file.
    EXPECT_TRUE(waitUntil([&] { return dataFile("downloads.json").contains(R"("state":"done")"); }));
    EXPECT_TRUE(rescued.isEmpty());
}

TEST_F(DownloadManagerTest, RunsTheOldestQueuedRecordsInTheFreeSlots)
{
    // All five answers stall, so a slot stays taken until its download is paused.
    for (const char *path : {"/e1.mp4", "/e2.mp4", "/e3.mp4", "/e4.mp4", "/e5.mp4"})
        server.route(path, stalled());
    open();
    // Queued together, so that the first pump sees all five; their times are not their order.
    std::vector<QCoro::Task<>> queued;
    for (const auto &[item, second] :
         QList<std::pair<const char *, int>>{{"e1", 50}, {"e2", 10}, {"e3", 40}, {"e4", 20}, {"e5", 30}}) {
        // Their ages run e2 (10), e4 (20), e5 (30), e3 (40), e1 (50), the opposite of the order
        // they are queued in.
        clock.set(Instant::fromSeconds(1'700'000'000 + second));
        queued.push_back(manager->enqueue(
            request(u'/' + QString::fromLatin1(item) + QStringLiteral(".mp4"), QString::fromLatin1(item))));
    }
    for (auto &task : queued)
        runTask(std::move(task));
    // With the default preferences two downloads run at a time, and the two oldest, e2 and e4, get
    // them.
    ASSERT_TRUE(reaches(QStringLiteral("e2"), DownloadState::downloading));
    ASSERT_TRUE(reaches(QStringLiteral("e4"), DownloadState::downloading));
    test_support::spinFor(100ms);
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(record(QStringLiteral("e5")).state, DownloadState::queued);
    // The active count includes the three records still queued, not only the two downloading.
    EXPECT_EQ(manager->activeCount(), 5);

    runTask(manager->pause(QStringLiteral("p1|e2")));
    ASSERT_TRUE(reaches(QStringLiteral("e2"), DownloadState::paused));
    // Pausing e2 frees a slot for e5, the oldest still queued, ahead of e3 and e1.
    ASSERT_TRUE(reaches(QStringLiteral("e5"), DownloadState::downloading));
    test_support::spinFor(50ms);
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(requests(QStringLiteral("e1")) + requests(QStringLiteral("e3")), 0);
}

TEST_F(DownloadManagerTest, FewerSlotsStopNothingAndHoldBackNewLaunches)
{
    for (const char *path : {"/a.mp4", "/b.mp4", "/c.mp4", "/d.mp4"})
        server.route(path, stalled());
    open();
    // Three slots, so a, b and c start and d waits.
    manager->preferences().simultaneous = 3;
    for (const char *item : {"a", "b", "c", "d"})
        enqueue(QString::fromLatin1(item));
    for (const char *item : {"a", "b", "c"})
        ASSERT_TRUE(reaches(QString::fromLatin1(item), DownloadState::downloading));

    // Lowering the count stops none of the three running. Only later launches obey it.
    manager->preferences().simultaneous = 1;
    runTask(manager->savePreferences());
    // `savePreferences` writes the new count to download-settings.json in the data folder.
    EXPECT_TRUE(dataFile("download-settings.json").contains(R"("simultaneous":1)"));
    runTask(manager->pause(QStringLiteral("p1|a")));
    runTask(manager->pause(QStringLiteral("p1|b")));
    ASSERT_TRUE(reaches(QStringLiteral("b"), DownloadState::paused));
    // After a and b are paused only c runs, which fills the single slot, so d gets no request.
    test_support::spinFor(100ms);
    EXPECT_EQ(record(QStringLiteral("c")).state, DownloadState::downloading);
    EXPECT_EQ(record(QStringLiteral("d")).state, DownloadState::queued);
    EXPECT_EQ(requests(QStringLiteral("d")), 0);

    runTask(manager->pause(QStringLiteral("p1|c")));
    // With c paused nothing runs, and d takes the freed slot.
    ASSERT_TRUE(reaches(QStringLiteral("d"), DownloadState::downloading));
}

TEST_F(DownloadManagerTest, TheStorageLimitCountsFinishedFilesOnly)
{
    // The stored record is dated an hour before the downloads enqueued below.
    clock.advance(-1h);
    writeRecords({stored(QStringLiteral("old"), DownloadState::done)});
    makeFile(QStringLiteral("old"), 19'999'500'000);
    server.route("/big.mp4", stalled(5'000'000'000));
    server.route("/small.mp4", video());
    open();
    // The finished file counts at once: 19,999,500,000 bytes, 500,000 short of 20 GB.
    EXPECT_EQ(manager->bytesOnDisk(), 19'999'500'000);

    enqueue(QStringLiteral("big"));
    // The big download learns its total of 5 GB from the head but never counts against the limit,
    // since it is not finished.
    ASSERT_TRUE(waitUntil([&] { return record(QStringLiteral("big")).totalBytes == 5'000'000'000; }));
    enqueue(QStringLiteral("small"));
    // The small file starts at 19,999,500,000 bytes on disk, under the limit. Once done, the disk
    // holds 20,000,100,000 bytes, over 20 GB.
    ASSERT_TRUE(reaches(QStringLiteral("small"), DownloadState::done));

    enqueue(QStringLiteral("third"));
    const DownloadRecord third = record(QStringLiteral("third"));
    // The third is refused before any request, as the finished files alone pass the limit, while
    // the big download keeps running.
    EXPECT_EQ(third.state, DownloadState::failed);
    EXPECT_EQ(third.errorText,
              QStringLiteral("Se llegó al límite de 20 GB para descargas. Borra alguna o sube el límite."));
    EXPECT_EQ(requests(QStringLiteral("third")), 0);
    EXPECT_EQ(record(QStringLiteral("big")).state, DownloadState::downloading);
}

TEST_F(DownloadManagerTest, ASmallAnswerIsRetriedOnceThroughTheRescue)
{
    struct Case
    {
        qint64 size;
        int requests;
        DownloadState state;
        std::optional<QString> error;
    };
    // The first two cases sit on either side of the accepted size. The error shows the size in
    // decimal megabytes: 524,287 bytes read as 0.5 MB and 300,000 as 0.3 MB. An empty answer gets
    // its own text.
    const QList<Case> cases{
        {524'288, 1, DownloadState::done, std::nullopt},
        {524'287, 2, DownloadState::failed,
         QStringLiteral("El servidor mandó una respuesta de 0.5 MB en vez del vídeo. Prueba más tarde.")},
        {300'000, 2, DownloadState::failed,
         QStringLiteral("El servidor mandó una respuesta de 0.3 MB en vez del vídeo. Prueba más tarde.")},
        {0, 2, DownloadState::failed,
         QStringLiteral("El servidor no mandó el vídeo (llegó un archivo vacío). Puede que tu cuenta ya esté "
                        "usando todas sus conexiones: prueba con «Descargas a la vez» en 1.")},
    };
    open();
    // Cases share one manager, each with its own item and route. `rescued` is cleared per case so
    // its size counts only this item's rescues.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const QString item = QStringLiteral("s") + QString::number(c.size);
        server.route((u'/' + item + QStringLiteral(".mp4")).toUtf8(), video(c.size));
        rescued.clear();
        enqueue(item);
        ASSERT_TRUE(reaches(item, c.state));
        EXPECT_EQ(requests(item), c.requests);
        EXPECT_EQ(record(item).errorText, c.error);
        // A refused answer asks the rescue once. The rescue finds nothing, so the same address is
        // fetched a second time and fails for good.
        EXPECT_EQ(rescued.size(), c.requests - 1);
        // The file stays on disk only when the answer was accepted.
        EXPECT_EQ(QFileInfo::exists(filePath(item)), c.state == DownloadState::done);
    }
}

TEST_F(DownloadManagerTest, TheRescuedAddressAndHeadersAreUsed)
{
    server.route("/m1.mp4", video(1000));
    server.route("/better.mp4", video());
    // The rescue answers with a new address and a Host header to send with it.
    rescue = RescuedAddress{server.url(QStringLiteral("/better.mp4")), {{"Host", "films.example"}}};
    open();
    enqueue(QStringLiteral("m1"));
    ASSERT_TRUE(reaches(QStringLiteral("m1"), DownloadState::done));
    // The first answer of 1000 bytes is too small, so the rescue is asked for the original
    // address, once.
    EXPECT_EQ(rescued, QStringList{server.url(QStringLiteral("/m1.mp4"))});
    const TestRequest better = server.requests().last();
    EXPECT_EQ(better.path, QByteArray("/better.mp4"));
    EXPECT_EQ(better.header("Host"), QByteArray("films.example"));
    // The rescued request keeps the default user agent alongside the extra Host header.
    EXPECT_EQ(better.header("User-Agent"), QByteArray("VLC/3.0.20 LibVLC/3.0.20"));
}

TEST_F(DownloadManagerTest, FacilityFailures)
{
    server.route("/broken.mp4", TestReply::withStatus(503));
    server.route("/gone.mp4", TestReply::withStatus(404));
    open();

    // While it waits for each try, the record knows why it waits; once it failed, it waits no more.
    QStringList reasons;
    // The lambda writes to local `reasons`, so it is tied to `listening`; the connection ends with
    // the test body, before TearDown drops the manager.
    QObject listening;
    QObject::connect(manager.get(), &DownloadManager::changed, &listening, [&] {
        if (const auto reason = manager->retryReason(QStringLiteral("p1|broken"));
            reason && !reasons.contains(*reason))
            reasons.append(*reason);
    });
    enqueue(QStringLiteral("broken"));
    ASSERT_TRUE(reaches(QStringLiteral("broken"), DownloadState::failed));
    // Each round is one try plus three retries. After the first round fails, the rescue finds
    // nothing, and a second round of four follows: 8 in all.
    EXPECT_EQ(requests(QStringLiteral("broken")), 8); // 1 + 3 retries, twice
    EXPECT_EQ(reasons, QStringList{QStringLiteral("El servidor respondió con el código 503.")});
    EXPECT_EQ(manager->retryReason(QStringLiteral("p1|broken")), std::nullopt);
    // A 503 answer goes through the rescue once.
    EXPECT_EQ(rescued.size(), 1);
    EXPECT_EQ(record(QStringLiteral("broken")).errorText,
              QStringLiteral("El servidor respondió con el código 503."));

    rescued.clear();
    enqueue(QStringLiteral("gone"));
    ASSERT_TRUE(reaches(QStringLiteral("gone"), DownloadState::failed));
    // A 404 answer fails after a single request and skips both the retries and the rescue.
    EXPECT_EQ(requests(QStringLiteral("gone")), 1);
    EXPECT_TRUE(rescued.isEmpty());
    EXPECT_EQ(record(QStringLiteral("gone")).errorText,
              QStringLiteral("El servidor dice que el archivo no existe."));

    // A manual retry earns a new silent retry; retrying all does not.
    runTask(manager->resume(QStringLiteral("p1|broken")));
    // A manual resume repeats both rounds: eight more requests, 16 in all.
    ASSERT_TRUE(waitUntil([&] { return requests(QStringLiteral("broken")) == 16; }));
    ASSERT_TRUE(reaches(QStringLiteral("broken"), DownloadState::failed));
    manager->retryAllFailed();
    // Retrying all gives broken only one round of four, 20 in all, and gone one more request, 2 in
    // all.
    ASSERT_TRUE(waitUntil(
        [&] { return requests(QStringLiteral("broken")) == 20 && requests(QStringLiteral("gone")) == 2; }));
    ASSERT_TRUE(reaches(QStringLiteral("broken"), DownloadState::failed));
    test_support::spinFor(100ms);
    // No second round follows the retry of all, so the count holds at 20.
    EXPECT_EQ(requests(QStringLiteral("broken")), 20);
    EXPECT_EQ(manager->failedCount(), 2);
}

TEST_F(DownloadManagerTest, StartPutsStoredRecordsBackInOrder)
{
    DownloadRecord watched = stored(QStringLiteral("watched"), DownloadState::done);
    // A done record marked for deletion is dropped at start together with its file.
    watched.pendingDeletion = true;
    // A damaged list must not reach files outside the folder.
    DownloadRecord outside = watched;
    outside.id = QStringLiteral("p1|outside");
    outside.fileName = QStringLiteral("../keep.json");
    // The target of the outside record is 700,000 bytes, big enough to pass the size check a file
    // in the folder would get.
    base.writeFile(QStringLiteral("keep.json"), QByteArray(700'000, 'k'));
    writeRecords({stored(QStringLiteral("good"), DownloadState::done),
                  stored(QStringLiteral("tiny"), DownloadState::done),
                  stored(QStringLiteral("lost"), DownloadState::done),
                  stored(QStringLiteral("running"), DownloadState::downloading),
                  stored(QStringLiteral("waiting"), DownloadState::queued), watched, outside});
    // "lost" gets no file, "tiny" gets one too small to be a video, and "good" gets one of normal
    // size.
    makeFile(QStringLiteral("good"), 700'000);
    makeFile(QStringLiteral("tiny"), 1000);
    makeFile(QStringLiteral("watched"), 700'000);
    open();

    EXPECT_EQ(record(QStringLiteral("good")).state, DownloadState::done);
    // The total of a finished record comes from the size of its file on disk.
    EXPECT_EQ(record(QStringLiteral("good")).totalBytes, 700'000);
    EXPECT_EQ(record(QStringLiteral("tiny")).state, DownloadState::failed);
    EXPECT_EQ(record(QStringLiteral("tiny")).errorText,
              QStringLiteral("El archivo descargado no es un vídeo. Pulsa Reintentar."));
    // A file too small to be a video fails the record but stays on disk.
    EXPECT_TRUE(QFileInfo::exists(filePath(QStringLiteral("tiny"))));
    EXPECT_EQ(record(QStringLiteral("lost")).errorText,
              QStringLiteral("El archivo descargado estaba vacío. Pulsa Reintentar."));
    // Records that were running or queued in the earlier run come back paused, so nothing starts
    // by itself at start-up.
    EXPECT_EQ(record(QStringLiteral("running")).state, DownloadState::paused);
    EXPECT_EQ(record(QStringLiteral("waiting")).state, DownloadState::paused);
    EXPECT_FALSE(has(QStringLiteral("watched")));
    EXPECT_FALSE(QFileInfo::exists(filePath(QStringLiteral("watched"))));
    EXPECT_FALSE(has(QStringLiteral("outside")));
    EXPECT_TRUE(base.exists(QStringLiteral("keep.json")));
    EXPECT_EQ(server.requestCount(), 0);

    // A paused record the facility does not know is downloaded anew.
    server.route("/running.mp4", video());
    runTask(manager->resume(QStringLiteral("p1|running")));
    ASSERT_TRUE(reaches(QStringLiteral("running"), DownloadState::done));
    // The facility has no task for the record, so the download starts from byte zero without a
    // Range header.
    EXPECT_FALSE(server.requests().last().header("Range"));
}

TEST_F(DownloadManagerTest, ADownloadCutByARestartContinues)
{
    server.route("/m1.mp4", stalled());
    open();
    enqueue(QStringLiteral("m1"));
    ASSERT_TRUE(reaches(QStringLiteral("m1"), DownloadState::downloading));
    // What has arrived is on disk before the program ends.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(filePath(QStringLiteral("m1"))).size() == 1000; }));
    server.route("/m1.mp4", [](const TestRequest &) {
        TestReply r = video();
        // The new answer honours Range requests, so the resumed download can continue from byte
        // 1000.
        r.ranges = true;
        return r;
    });
    restart();
    ASSERT_TRUE(reaches(QStringLiteral("m1"), DownloadState::done));
    EXPECT_EQ(server.requests().last().header("Range"), QByteArray("bytes=1000-"));
}

TEST_F(DownloadManagerTest, PasswordsStayOutOfTheStoredListsAndComeBackForTheDownload)
{
    server.route("/movie/ana/s3cret/7.mkv", stalled());
    open();
    PlaybackRequest xtream = request(QStringLiteral("/movie/ana/s3cret/7.mkv"), QStringLiteral("movie-7"));
    runTask(manager->enqueue(xtream));
    ASSERT_TRUE(reaches(QStringLiteral("movie-7"), DownloadState::downloading));
    const DownloadRecord r = record(QStringLiteral("movie-7"));
    // The extension of the local file comes from the address, here ".mkv".
    EXPECT_EQ(r.fileName, QStringLiteral("p1_movie-7.mkv"));
    // The record keeps the address with its password path segment replaced by "***".
    EXPECT_EQ(r.remoteURL.toString(), server.url(QStringLiteral("/movie/ana/***/7.mkv")));

    restart();
    const QByteArray stored = dataFile("downloads.json");
    // The facility keeps its own task list next to the data folder, and it must not hold the
    // password either.
    const QByteArray tasks = base.readFile(QString::fromLatin1(DownloadFacility::kTaskListFile));
    EXPECT_TRUE(stored.contains("/movie/ana/***/7.mkv")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_FALSE(tasks.contains("s3cret"));
    // After the restart the record comes back paused, like every download that was running.
    ASSERT_TRUE(reaches(QStringLiteral("movie-7"), DownloadState::paused));

    // Without its password the download cannot be queued again ...
    runTask(manager->resume(QStringLiteral("p1|movie-7")));
    ASSERT_TRUE(reaches(QStringLiteral("movie-7"), DownloadState::failed));
    // With only the masked address and no completer installed, the launch fails with this text.
    EXPECT_EQ(record(QStringLiteral("movie-7")).errorText, QStringLiteral("No se pudo poner en cola."));

    // ... with it, it is.
    server.route("/movie/ana/s3cret/7.mkv", video());
    QList<std::pair<QString, QString>> asked;
    // The completer gets the playlist, the item and the masked address, and returns the full one.
    manager->setAddressCompleter([&](QString playlistId, QString itemId, Uri masked) -> QCoro::Task<Uri> {
        EXPECT_EQ(itemId, QStringLiteral("movie-7"));
        asked.append({playlistId, masked.toString()});
        co_return address_credentials::complete(masked, QStringLiteral("s3cret"));
    });
    runTask(manager->resume(QStringLiteral("p1|movie-7")));
    ASSERT_TRUE(reaches(QStringLiteral("movie-7"), DownloadState::done));
    // The completer is asked once, and the request goes to the path with the password restored.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first, QStringLiteral("p1"));
    EXPECT_EQ(server.requests().last().path, QByteArray("/movie/ana/s3cret/7.mkv"));
}

// Downloads go out over http and https only: an address of any other kind makes no record, and a
// record of an earlier run that holds one fails without anything being fetched or read.
TEST_F(DownloadManagerTest, OnlyWebAddressesAreFetched)
{
    // The error texts checked below are in Spanish, so the interface language is set for this
    // test.
    const test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    base.writeFile(QStringLiteral("secreto.txt"), QByteArray(700'000, 's'));
    // A local file of 700,000 bytes would pass the size check if the manager read it.
    const QString localFile = QUrl::fromLocalFile(base.filePath(QStringLiteral("secreto.txt"))).toString();
    DownloadRecord earlier = stored(QStringLiteral("local"), DownloadState::paused);
    earlier.remoteURL = *Uri::parse(localFile);
    writeRecords({earlier});
    open();

    for (const QString &address :
         {localFile, QStringLiteral("edl://") + base.filePath(QStringLiteral("secreto.txt")),
          QStringLiteral("rtmp://127.0.0.1/app/x"), QStringLiteral("smb://nas/x.mkv"),
          QStringLiteral("ftp://127.0.0.1/x.mkv")}) {
        SCOPED_TRACE(address.toStdString());
        PlaybackRequest r = request(QStringLiteral("/x.mp4"), QStringLiteral("x"));
        r.url = *Uri::parse(address);
        // Each refused address throws `RefusedAddressError` from enqueue and leaves no record
        // behind.
        EXPECT_THROW(runTask(manager->enqueue(r)), RefusedAddressError);
        EXPECT_FALSE(has(QStringLiteral("x")));
    }
    EXPECT_FALSE(dataFile("downloads.json").contains("p1|x"));

    runTask(manager->resume(QStringLiteral("p1|local")));
    ASSERT_TRUE(reaches(QStringLiteral("local"), DownloadState::failed));
    EXPECT_EQ(record(QStringLiteral("local")).errorText,
              QStringLiteral("Esta dirección de tipo «file» no se puede descargar: solo se descargan "
                             "direcciones http y https."));
    // The resumed record fails on its address, and the local file is not copied into the downloads
    // folder.
    EXPECT_FALSE(QFileInfo::exists(filePath(QStringLiteral("local"))));
}

TEST_F(DownloadManagerTest, EnqueueKeepsWhatExists)
{
    server.route("/m1.mp4", video());
    server.route("/gone.mp4", TestReply::withStatus(404));
    server.route("/ep.mp4", stalled());
    open();
    enqueue(QStringLiteral("m1"));
    ASSERT_TRUE(reaches(QStringLiteral("m1"), DownloadState::done));
    const DownloadRecord done = record(QStringLiteral("m1"));
    enqueue(QStringLiteral("m1"));
    // Enqueuing a finished item again leaves its record as it was, with the same time and state.
    EXPECT_EQ(record(QStringLiteral("m1")), done);

    enqueue(QStringLiteral("gone"));
    ASSERT_TRUE(reaches(QStringLiteral("gone"), DownloadState::failed));
    server.route("/gone.mp4", video());
    enqueue(QStringLiteral("gone"), QStringLiteral("Serie"));
    // Enqueuing a failed item renews it: a new `addedAt` and the series name now given.
    EXPECT_EQ(record(QStringLiteral("gone")).addedAt, clock.now());
    EXPECT_EQ(record(QStringLiteral("gone")).seriesName, QStringLiteral("Serie"));
    ASSERT_TRUE(reaches(QStringLiteral("gone"), DownloadState::done));
    // The renewed record is now the most recently added one and heads `all()`.
    EXPECT_EQ(manager->all().first().id, QStringLiteral("p1|gone"));

    enqueue(QStringLiteral("ep"), {}, true);
    EXPECT_TRUE(record(QStringLiteral("ep")).smart);
    enqueue(QStringLiteral("ep"), {}, true);
    // A second smart enqueue keeps the flag set.
    EXPECT_TRUE(record(QStringLiteral("ep")).smart);
    enqueue(QStringLiteral("ep"));
    // A plain enqueue of the same item clears it.
    EXPECT_FALSE(record(QStringLiteral("ep")).smart);
}

TEST_F(DownloadManagerTest, DeletingOrCancellingRemovesTheRecord)
{
    server.route("/a.mp4", stalled());
    server.route("/b.mp4", stalled());
    open();
    enqueue(QStringLiteral("a"));
    enqueue(QStringLiteral("b"));
    ASSERT_TRUE(reaches(QStringLiteral("a"), DownloadState::downloading));
    ASSERT_TRUE(reaches(QStringLiteral("b"), DownloadState::downloading));
    // The test waits until the file exists, so the removal has a file to delete.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(filePath(QStringLiteral("a"))); }));

    runTask(manager->remove(QStringLiteral("p1|a")));
    EXPECT_FALSE(has(QStringLiteral("a")));
    EXPECT_FALSE(QFileInfo::exists(filePath(QStringLiteral("a"))));
    // `remove` drops the record, deletes the partial file and cancels the facility task.
    EXPECT_FALSE(runTask(facility->taskForId(QStringLiteral("p1_a"))));

    // Cancelled from outside the manager.
    runTask(facility->cancelTaskWithId(QStringLiteral("p1_b")));
    ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("b")); }));
    EXPECT_TRUE(manager->all().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return dataFile("downloads.json") == "[]"; }));
}

// Deleted while its launch waits for the full address: nothing is queued or written afterwards.
TEST_F(DownloadManagerTest, ADownloadDeletedDuringItsLaunchLeavesNoTaskAndNoFile)
{
    server.route("/movie/ana/s3cret/9.mkv", video());
    // A queued record with a masked address comes back paused at start, and resuming it needs the
    // completer.
    DownloadRecord left = stored(QStringLiteral("movie-9"), DownloadState::queued);
    left.remoteURL = *Uri::parse(server.url(QStringLiteral("/movie/ana/***/9.mkv")));
    left.fileName = QStringLiteral("p1_movie-9.mkv");
    writeRecords({left});
    open();
    bool hold = true;
    int asked = 0;
    // Holds the launch in the completer until `hold` is cleared, so the removal happens
    // mid-launch.
    manager->setAddressCompleter([&](QString, QString, Uri masked) -> QCoro::Task<Uri> {
        ++asked;
        while (hold) {
            test_support::Delay pause{5ms};
            co_await pause;
        }
        co_return address_credentials::complete(masked, QStringLiteral("s3cret"));
    });
    ASSERT_TRUE(reaches(QStringLiteral("movie-9"), DownloadState::paused));

    auto resuming = manager->resume(QStringLiteral("p1|movie-9"));
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
    // The remove completes while the resume is still waiting for the address.
    runTask(manager->remove(QStringLiteral("p1|movie-9")));
    hold = false;
    runTask(std::move(resuming));
    // The spin leaves room for any late launch step to show up in the checks below.
    test_support::spinFor(100ms);

    EXPECT_FALSE(has(QStringLiteral("movie-9")));
    EXPECT_FALSE(runTask(facility->taskForId(QStringLiteral("p1_movie-9"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(manager->folder()).filePath(QStringLiteral("p1_movie-9.mkv"))));
    // The full address is never requested.
    EXPECT_EQ(server.requestCount("/movie/ana/s3cret/9.mkv"), 0);
}

TEST_F(DownloadManagerTest, PreferencesAreReadAtStart)
{
    QFile f(base.filePath(QStringLiteral("data/download-settings.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"simultaneous":1,"limitGB":750,"wifiOnly":false})");
    f.close();
    open();
    EXPECT_EQ(manager->preferences().simultaneous, 1);
    // A stored limit of 750 comes back as 500, while the other values are taken as written.
    EXPECT_EQ(manager->preferences().limitGB, 500);
    EXPECT_FALSE(manager->preferences().wifiOnly);
}

TEST_F(DownloadManagerTest, AWatchedEpisodeMakesWayForTheNextOnes)
{
    // Every request stalls, so queued episodes stay downloading rather than finishing.
    server.setHandler([](const TestRequest &) { return stalled(); });
    writeRecords({storedEpisode(QStringLiteral("a"), 1, DownloadState::done),
                  storedEpisode(QStringLiteral("a"), 2, DownloadState::done)});
    makeFile(QStringLiteral("a1"), 700'000);
    makeFile(QStringLiteral("a2"), 700'000);
    open();
    installNextEpisodes();

    // Progress past the end arrives several times while the lookup runs.
    holdLookups = true;
    // Marking the watched episode happens synchronously, before the lookup ends. The in-flight key
    // is playlist|series|season|episode.
    manager->handleFinished(episodeRequest(QStringLiteral("a"), 1));
    EXPECT_TRUE(record(QStringLiteral("a1")).pendingDeletion);
    EXPECT_EQ(manager->smartInFlight(), QSet<QString>{QStringLiteral("p1|series-a|1|1")});
    // A report for the same episode while its lookup is still running starts no second lookup.
    manager->handleFinished(episodeRequest(QStringLiteral("a"), 1));
    holdLookups = false;
    ASSERT_TRUE(lookupsEnd());
    // With the default preferences the lookup asks for two episodes after episode 1.
    EXPECT_EQ(lookups, QStringList{QStringLiteral("p1|series-a|1|1|2")});

    // The episode already on disk stays as it is; the one after it is queued.
    EXPECT_EQ(record(QStringLiteral("a2")).state, DownloadState::done);
    // The episode already on disk is neither requeued nor turned smart.
    EXPECT_FALSE(record(QStringLiteral("a2")).smart);
    const DownloadRecord a3 = record(QStringLiteral("a3"));
    EXPECT_TRUE(a3.smart);
    // The series name is taken from a1's stored record.
    EXPECT_EQ(a3.seriesName, QStringLiteral("Serie a"));
    EXPECT_EQ(a3.seriesItemID, QStringLiteral("series-a"));
    EXPECT_EQ(a3.episodeNumber, 3);
    // The lookup returned a2 and a3 only, so a4 is never queued.
    EXPECT_FALSE(has(QStringLiteral("a4")));
    ASSERT_TRUE(reaches(QStringLiteral("a3"), DownloadState::downloading));
    // The deletion mark is written to the store as well.
    EXPECT_TRUE(waitUntil([&] { return dataFile("downloads.json").contains(R"("pendingDeletion":true)"); }));

    // A later report runs a new lookup, which adds nothing.
    manager->handleFinished(episodeRequest(QStringLiteral("a"), 1));
    ASSERT_TRUE(lookupsEnd());
    // Each report after a lookup has ended starts a new one.
    EXPECT_EQ(lookups.size(), 2);
    // The same record goes on downloading (its byte counts move meanwhile).
    EXPECT_EQ(record(QStringLiteral("a3")).id, a3.id);
    EXPECT_EQ(record(QStringLiteral("a3")).addedAt, a3.addedAt);
    EXPECT_EQ(record(QStringLiteral("a3")).fileName, a3.fileName);
    EXPECT_FALSE(has(QStringLiteral("a4")));

    // The watched file stays while it is played again, and goes with the next other playback.
    EXPECT_TRUE(QFileInfo::exists(filePath(QStringLiteral("a1"))));
    // Purging with the watched episode itself keeps the file, as it is being played again.
    runTask(manager->purgePending(episodeRequest(QStringLiteral("a"), 1)));
    EXPECT_TRUE(has(QStringLiteral("a1")));
    EXPECT_TRUE(QFileInfo::exists(filePath(QStringLiteral("a1"))));
    // Purging with another episode deletes a1 but not a2, which was never marked.
    runTask(manager->purgePending(episodeRequest(QStringLiteral("a"), 2)));
    EXPECT_FALSE(has(QStringLiteral("a1")));
    EXPECT_FALSE(QFileInfo::exists(filePath(QStringLiteral("a1"))));
    EXPECT_TRUE(has(QStringLiteral("a2")));
    EXPECT_TRUE(QFileInfo::exists(filePath(QStringLiteral("a2"))));
}

TEST_F(DownloadManagerTest, WhatAFinishedTitleSetsOff)
{
    server.setHandler([](const TestRequest &) { return stalled(); });
    DownloadRecord movie = stored(QStringLiteral("m"), DownloadState::done);
    writeRecords({storedEpisode(QStringLiteral("a"), 1, DownloadState::done),
                  storedEpisode(QStringLiteral("b"), 1, DownloadState::done),
                  storedEpisode(QStringLiteral("c"), 1, DownloadState::failed),
                  storedEpisode(QStringLiteral("d"), 1, DownloadState::done), movie});
    for (const char *item : {"a1", "b1", "d1", "m"})
        makeFile(QString::fromLatin1(item), 700'000);
    open();
    installNextEpisodes();
    // One slot, so episodes queued by the cases stay queued behind the one that runs.
    manager->preferences().simultaneous = 1;

    struct Case
    {
        const char *label;
        bool smartEnabled;
        bool deleteWatched;
        int episodesAhead;
        PlaybackRequest finished;
        QString watchedItem; // whose mark is checked
        bool marked;
        QStringList lookups;
        QStringList queued;
        std::optional<QString> seriesName;
        QStringList absent;
    };
    // Played from somewhere that does not carry the series: the record does.
    PlaybackRequest bare = request(QStringLiteral("/d1.mp4"), QStringLiteral("d1"));
    // The cases share one manager, and each changes the preferences before its report. Smart
    // downloads off means neither a mark nor a lookup. Kept files mean a lookup without a mark. An
    // episode with no record gives no series name. A series whose only record failed gets no
    // lookup. A movie gets no mark. A bare request is resolved through its stored record.
    const QList<Case> cases{
        {"smart downloads off",
         false,
         true,
         2,
         episodeRequest(QStringLiteral("a"), 1),
         QStringLiteral("a1"),
         false,
         {},
         {},
         {},
         {QStringLiteral("a2")}},
        {"watched files kept",
         true,
         false,
         2,
         episodeRequest(QStringLiteral("a"), 1),
         QStringLiteral("a1"),
         false,
         {QStringLiteral("p1|series-a|1|1|2")},
         {QStringLiteral("a2"), QStringLiteral("a3")},
         QStringLiteral("Serie a"),
         {QStringLiteral("a4")}},
        {"watched online",
         true,
         true,
         2,
         episodeRequest(QStringLiteral("b"), 2),
         QStringLiteral("b1"),
         false,
         {QStringLiteral("p1|series-b|1|2|2")},
         {QStringLiteral("b3"), QStringLiteral("b4")},
         std::nullopt,
         {QStringLiteral("b2")}},
        {"only failed downloads",
         true,
         true,
         2,
         episodeRequest(QStringLiteral("c"), 2),
         QStringLiteral("c1"),
         false,
         {},
         {},
         {},
         {QStringLiteral("c3")}},
        {"a downloaded movie",
         true,
         true,
         2,
         request(QStringLiteral("/m.mp4"), QStringLiteral("m")),
         QStringLiteral("m"),
         false,
         {},
         {},
         {},
         {}},
        {"the record carries the series",
         true,
         true,
         3,
         bare,
         QStringLiteral("d1"),
         true,
         {QStringLiteral("p1|series-d|1|1|3")},
         {QStringLiteral("d2"), QStringLiteral("d3"), QStringLiteral("d4")},
         QStringLiteral("Serie d"),
         {QStringLiteral("d5")}},
    };
    // The checks run in order, so records queued by an earlier case are still present for the
    // later ones.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        lookups.clear();
        manager->preferences().smartEnabled = c.smartEnabled;
        manager->preferences().deleteWatched = c.deleteWatched;
        manager->preferences().episodesAhead = c.episodesAhead;
        manager->handleFinished(c.finished);
        ASSERT_TRUE(lookupsEnd());
        // Only the case whose finished request matches a done episode record with deletion on
        // expects a mark.
        EXPECT_EQ(record(c.watchedItem).pendingDeletion, c.marked);
        EXPECT_EQ(lookups, c.lookups);
        for (const QString &item : c.queued) {
            ASSERT_TRUE(has(item)) << item.toStdString();
            EXPECT_TRUE(record(item).smart) << item.toStdString();
            EXPECT_EQ(record(item).seriesName, c.seriesName) << item.toStdString();
        }
        for (const QString &item : c.absent)
            EXPECT_FALSE(has(item)) << item.toStdString();
    }
}

TEST_F(DownloadManagerTest, AMissingOrFailingLookupQueuesNothing)
{
    writeRecords({storedEpisode(QStringLiteral("a"), 1, DownloadState::done)});
    makeFile(QStringLiteral("a1"), 700'000);
    open();

    // Until the hook is installed, marking works and nothing is queued.
    manager->handleFinished(episodeRequest(QStringLiteral("a"), 1));
    // Without the lookup hook the watched episode is still marked, but no lookup starts and no
    // record is added.
    EXPECT_TRUE(record(QStringLiteral("a1")).pendingDeletion);
    EXPECT_TRUE(manager->smartInFlight().isEmpty());
    EXPECT_EQ(manager->all().size(), 1);

    installNextEpisodes();
    failLookups = true;
    manager->handleFinished(episodeRequest(QStringLiteral("a"), 1));
    ASSERT_TRUE(lookupsEnd());
    // A lookup that throws is counted but adds no record and leaves nothing in flight.
    EXPECT_EQ(lookups.size(), 1);
    EXPECT_EQ(manager->all().size(), 1);

    // The handler is set before the next lookup queues a2 and a3, so their requests stall.
    server.setHandler([](const TestRequest &) { return stalled(); });
    failLookups = false;
    manager->handleFinished(episodeRequest(QStringLiteral("a"), 1));
    ASSERT_TRUE(lookupsEnd());
    EXPECT_EQ(lookups.size(), 2);
    // The same report, now with a working lookup, queues the next two episodes.
    EXPECT_TRUE(has(QStringLiteral("a2")));
    EXPECT_TRUE(has(QStringLiteral("a3")));
}

TEST_F(DownloadManagerTest, APurgeSparesARecordMadeAnewWhileItRuns)
{
    server.setHandler([](const TestRequest &) { return stalled(); });
    writeRecords({storedEpisode(QStringLiteral("a"), 1, DownloadState::done),
                  storedEpisode(QStringLiteral("a"), 2, DownloadState::done)});
    makeFile(QStringLiteral("a1"), 700'000);
    makeFile(QStringLiteral("a2"), 700'000);
    open();
    manager->handleFinished(episodeRequest(QStringLiteral("a"), 1));
    manager->handleFinished(episodeRequest(QStringLiteral("a"), 2));
    // Both reports marked their episodes, so the purge below has two to delete.
    ASSERT_TRUE(record(QStringLiteral("a2")).pendingDeletion);

    // While the first deletion runs, the user deletes the second episode and downloads it again.
    auto purging = manager->purgePending(std::nullopt);
    auto deleting = manager->remove(QStringLiteral("p1|a2"));
    // The new a2 gets a later `addedAt` than the marked one it replaces.
    clock.advance(1s);
    auto downloading = manager->enqueue(episodeRequest(QStringLiteral("a"), 2));
    runTask(std::move(deleting));
    runTask(std::move(downloading));
    runTask(std::move(purging));
    EXPECT_FALSE(has(QStringLiteral("a1")));
    ASSERT_TRUE(has(QStringLiteral("a2")));
    // The purge deletes a1 but spares the new a2, which carries no mark and keeps downloading.
    EXPECT_FALSE(record(QStringLiteral("a2")).pendingDeletion);
    EXPECT_TRUE(reaches(QStringLiteral("a2"), DownloadState::downloading));
}

TEST(DownloadTexts, SizesSpeedsDurationsAndNames)
{
    // Sizes use decimal units. Below 10 MB they show one decimal (9,949,999 gives 9.9), then whole
    // megabytes, and gigabytes show two decimals, as in 1.23 GB.
    const QList<std::pair<qint64, const char *>> sizes{{0, "0 MB"},
                                                       {2'500'000, "2.5 MB"},
                                                       {9'949'999, "9.9 MB"},
                                                       {734'200'000, "734 MB"},
                                                       {1'234'600'000, "1.23 GB"},
                                                       {20'000'000'000, "20.00 GB"}};
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(DownloadManager::format(bytes), QString::fromUtf8(text)) << bytes;
    // Speeds at or above 1 MB/s show one decimal. Slower ones show whole kilobytes: 820,400 gives
    // 820 KB/s.
    EXPECT_EQ(DownloadManager::formatSpeed(1'500'000), QStringLiteral("1.5 MB/s"));
    EXPECT_EQ(DownloadManager::formatSpeed(820'400), QStringLiteral("820 KB/s"));
    // Durations drop fractions: 45.8 s shows as 45 s, 725 s as 12 min, and 3959 s as 1 h 5 min.
    EXPECT_EQ(DownloadManager::formatDuration(45.8), QStringLiteral("45 s"));
    EXPECT_EQ(DownloadManager::formatDuration(12 * 60 + 5), QStringLiteral("12 min"));
    EXPECT_EQ(DownloadManager::formatDuration(3600 + 5 * 60 + 59), QStringLiteral("1 h 5 min"));

    EXPECT_EQ(DownloadManager::taskId(QStringLiteral("p1|episode-552")), QStringLiteral("p1_episode-552"));
    // The separator, the space and the accented letter each become an underscore.
    EXPECT_EQ(DownloadManager::taskId(QStringLiteral("mi lista|canción")),
              QStringLiteral("mi_lista_canci_n"));
    // Extensions are lowercased and taken from the path, not the query. An unknown extension, no
    // extension, a dot file, a bare host or a trailing slash all give mp4.
    const QList<std::pair<const char *, const char *>> extensions{{"http://h/movie.MKV", "mkv"},
                                                                  {"http://h/live/index.m3u8?x=1", "m3u8"},
                                                                  {"http://h/a/stream.ts", "ts"},
                                                                  {"http://h/clip.mpeg4", "mp4"},
                                                                  {"http://h/play", "mp4"},
                                                                  {"http://h/.hidden", "mp4"},
                                                                  {"http://h", "mp4"},
                                                                  {"http://h/dir.avi/", "mp4"}};
    for (const auto &[address, extension] : extensions)
        EXPECT_EQ(DownloadManager::extension(*Uri::parse(QString::fromLatin1(address))),
                  QString::fromLatin1(extension))
            << address;
}

} // namespace
