// Offline downloads: one large file through the download facility from a loopback server, and the
// cost of a progress update in a manager that holds a few hundred records.
#include "bench_support.h"

#include "core/data/directory_json_files.h"
#include "core/models/json_write.h"
#include "data/download_facility.h"
#include "data/download_manager.h"

#include "support/http_test_server.h"
#include "support/run_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using bench_support::app;
using bench_support::LoopWatch;
using test_support::HttpTestServer;
using test_support::TestReply;

namespace {

// The data folder's store, counting the writes it is asked for.
class CountingStore final : public JsonFileStore
{
public:
    explicit CountingStore(QString folder)
        : m_files(std::move(folder))
    {}

    // The count rises as soon as a write is asked for, before the folder's store carries it out,
    // so a write still in progress already counts.
    QCoro::Task<> writeWith(QString name, std::function<void(json::Writer &)> encode) override
    {
        ++writes;
        co_await m_files.writeWith(std::move(name), std::move(encode));
    }
    // Reads, text reads and removals pass straight to the folder's store and are not counted.
    QCoro::Task<bool> readWith(QString name, std::function<void(const json::Value &)> consume) override
    {
        co_return co_await m_files.readWith(std::move(name), std::move(consume));
    }
    QCoro::Task<bool> readTextWith(QString name, TextConsumer consume) override
    {
        co_return co_await m_files.readTextWith(std::move(name), std::move(consume));
    }
    QCoro::Task<> remove(QString name) override { co_await m_files.remove(std::move(name)); }

    // Left public so the benchmark can read it before and after its loop; only writes made through
    // this store add to it.
    int writes = 0;

private:
    DirectoryJsonFiles m_files;
};

// A 200 MB body at loopback speed: the facility's own cost per byte, the longest stall of the
// event loop while it writes the file, and how much the resident memory grows.
void BM_DownloadLargeFile(benchmark::State &state)
{
    app();
    // The server generates a body of this size, and the same figure checks the written file after
    // each round.
    constexpr qint64 kSize = 200'000'000;
    HttpTestServer server;
    TestReply reply;
    reply.generatedSize = kSize;
    server.route("/big.mp4", reply);
    QTemporaryDir base;
    DownloadFacilityOptions options;
    options.baseDirectory = base.path();
    DownloadFacility facility(options);
    bool complete = false;
    // The wait loop below reads this flag; only a status update saying complete sets it, so
    // progress updates leave it false.
    QObject::connect(&facility, &DownloadFacility::updated, [&](const DownloadTaskUpdate &u) {
        if (u.kind == DownloadTaskUpdate::Kind::status && u.status == DownloadTaskStatus::complete)
            complete = true;
    });
    // Each round enqueues this same task, so each round writes the same file at
    // facility.filePath(task), which is then checked for size.
    DownloadTask task;
    task.taskId = QStringLiteral("p1_movie-1");
    task.url = server.url(QStringLiteral("/big.mp4"));
    task.fileName = QStringLiteral("p1_movie-1.mp4");
    task.directory = QStringLiteral("Downloads");
    task.group = QStringLiteral("palimor");

    double seconds = 0;
    qint64 gap = 0;
    qint64 growth = 0;
    for (auto _ : state) {
        complete = false;
        // The peak is reset first, so VmHWM read after the round gives this round's high point;
        // growth is that peak minus the resident size read just before.
        bench_support::resetPeakMemory();
        const qint64 before = bench_support::statusField("VmRSS:");
        LoopWatch watch;
        QElapsedTimer elapsed;
        elapsed.start();
        test_support::runTask(facility.enqueue(task));
        // Waits for events for up to 50 ms at a time, so the facility's work on this thread keeps
        // moving while the LoopWatch records the longest stall.
        while (!complete)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        seconds = elapsed.nsecsElapsed() / 1e9;
        gap = watch.longestGapMs;
        growth = bench_support::statusField("VmHWM:") - before;
        if (QFileInfo(facility.filePath(task)).size() != kSize)
            state.SkipWithError("the file is not complete");
    }
    // Each of seconds, gap and growth is overwritten every round, so the counters show the last
    // round only; for example, 200 MB in 2 s gives 100 MB_per_s.
    state.counters["MB_per_s"] = kSize / 1e6 / seconds;
    state.counters["longest_loop_gap_ms"] = double(gap);
    state.counters["peak_growth_MB"] = double(growth) / 1e6;
}
BENCHMARK(BM_DownloadLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Progress of one download among 300 records: memory and a notification only, no file write.
void BM_ProgressUpdate(benchmark::State &state)
{
    app();
    QTemporaryDir base;
    // The folder has to exist before downloads.json is written into it.
    QDir(base.path()).mkpath(QStringLiteral("data"));
    QList<DownloadRecord> records;
    for (int i = 0; i < 300; ++i) {
        DownloadRecord r;
        r.id = QStringLiteral("p1|episode-") + QString::number(i);
        r.playlistID = QStringLiteral("p1");
        r.itemID = QStringLiteral("episode-") + QString::number(i);
        r.title = QStringLiteral("Serie · T1E") + QString::number(i);
        r.remoteURL = *Uri::parse(QStringLiteral("http://127.0.0.1:9/series/u/***/") + QString::number(i) +
                                  QStringLiteral(".mkv"));
        r.fileName = DownloadManager::taskId(r.id) + QStringLiteral(".mkv");
        r.state = DownloadState::paused;
        records.append(r);
    }
    // The 300 records go into the manager's saved file before start(), so the manager starts out
    // holding all of them.
    QFile file(QDir(base.path()).filePath(QStringLiteral("data/downloads.json")));
    file.open(QIODevice::WriteOnly);
    file.write(json_write::encode(records));
    file.close();

    DownloadFacilityOptions options;
    options.baseDirectory = base.path();
    DownloadFacility facility(options);
    DownloadManager manager(facility);
    auto store = std::make_shared<CountingStore>(QDir(base.path()).filePath(QStringLiteral("data")));
    test_support::runTask(manager.start(store));
    // Lets the work that start() left queued finish, so its writes land before writesBefore is
    // taken.
    test_support::spinFor(std::chrono::milliseconds(50));
    int notices = 0;
    QObject::connect(&manager, &DownloadManager::changed, [&] { ++notices; });

    DownloadTaskUpdate update;
    // Only the last record, index 299, gets updates, so finding it means passing over the others.
    update.task.taskId = DownloadManager::taskId(records[299].id);
    update.kind = DownloadTaskUpdate::Kind::progress;
    update.expectedFileSize = 1'500'000'000;
    update.networkSpeed = 4.2;
    const int writesBefore = store->writes;
    double progress = 0;
    for (auto _ : state) {
        // Steps 0, 0.001, 0.002 and so on; after about a thousand rounds the value reaches 1 and
        // goes back to 0.
        progress = progress >= 1 ? 0 : progress + 0.001;
        update.progress = progress;
        // The signal is emitted on the facility by hand, so the manager takes the update without
        // any network or file transfer.
        Q_EMIT facility.updated(update);
    }
    // Only the writes and notices made during the loop are counted here, not those from start-up.
    state.counters["file_writes"] = store->writes - writesBefore;
    state.counters["notified"] = notices;
}
BENCHMARK(BM_ProgressUpdate);

} // namespace

// Supplies the program's main, which runs the registered benchmarks.
BENCHMARK_MAIN();
