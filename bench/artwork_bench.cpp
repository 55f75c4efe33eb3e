// The artwork loader under a grid's worth of posters: downloads through the six slots from a slow
// loopback server, repeats served from the disk cache, and trimming a large cache.
#include "bench_data.h"
#include "bench_support.h"

#include "data/image_loader.h"

#include "support/http_test_server.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using bench_support::app;
using bench_support::LoopWatch;
using test_support::HttpTestServer;
using test_support::TestReply;
using test_support::TestRequest;

namespace {

using Bytes = std::optional<QByteArray>;

// Posters of 20 to 80 KB, the same every run.
QList<QByteArray> posters(int count)
{
    bench_data::Rng rng(20240501);
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        QByteArray poster(20'000 + rng.below(60'001), Qt::Uninitialized);
        for (qsizetype k = 0; k < poster.size(); ++k)
            poster[k] = char(rng.next());
        out.append(poster);
    }
    return out;
}

QCoro::Task<int> countLoaded(std::vector<QCoro::Task<Bytes>> tasks)
{
    int loaded = 0;
    for (auto &task : tasks) {
        const Bytes bytes = co_await std::move(task);
        loaded += bytes ? 1 : 0;
    }
    co_return loaded;
}

// Every request of a batch at once, as a grid that appears asks for its posters.
int loadAll(ImageLoader &loader, const QStringList &addresses)
{
    std::vector<QCoro::Task<Bytes>> tasks;
    tasks.reserve(size_t(addresses.size()));
    for (const QString &address : addresses)
        tasks.push_back(loader.bytes(address));
    return test_support::runTask(countLoaded(std::move(tasks)), std::chrono::minutes(2));
}

void waitForFileWork()
{
    ImageLoader::waitForFileWork();
    QCoreApplication::processEvents();
}

// 200 distinct posters asked for at once from a server that answers each after 50 ms. Six slots
// allow no better than ceil(200 / 6) × 50 ms = 1,700 ms.
void BM_DownloadPostersThroughSixSlots(benchmark::State &state)
{
    app();
    constexpr int kCount = 200;
    const QList<QByteArray> bodies = posters(kCount);
    HttpTestServer server;
    server.setHandler([&bodies](const TestRequest &r) {
        TestReply reply = TestReply::text(bodies.value(r.path.mid(8).toInt()), "image/jpeg");
        reply.headDelayMs = 50;
        return reply;
    });
    QStringList addresses;
    for (int i = 0; i < kCount; ++i)
        addresses.append(server.url(QStringLiteral("/poster/%1").arg(i)));

    qint64 gap = 0;
    qint64 peakGrowth = 0;
    int loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir data;
        ImageLoader loader;
        loader.attach(data.path());
        const qint64 before = bench_support::statusField("VmRSS:");
        bench_support::resetPeakMemory();
        state.ResumeTiming();

        LoopWatch watch;
        loaded = loadAll(loader, addresses);
        gap = std::max(gap, watch.longestGapMs);

        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, bench_support::statusField("VmHWM:") - before);
        waitForFileWork();
        state.ResumeTiming();
    }
    state.counters["loaded"] = loaded;
    state.counters["slot_bound_ms"] = std::ceil(kCount / 6.0) * 50;
    state.counters["longest_loop_gap_ms"] = double(gap);
    state.counters["peak_growth_MB"] = double(peakGrowth) / 1e6;
}
BENCHMARK(BM_DownloadPostersThroughSixSlots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 1,000 posters already in the disk cache, asked for at once by a loader that has not seen them.
void BM_ServeCachedPosters(benchmark::State &state)
{
    app();
    constexpr int kCount = 1000;
    QTemporaryDir data;
    QStringList addresses;
    {
        ImageLoader seeding;
        seeding.attach(data.path());
        const QList<QByteArray> bodies = posters(kCount);
        for (int i = 0; i < kCount; ++i) {
            // Port 9 answers nothing here: a poster missing from the disk would count as not loaded.
            addresses.append(QStringLiteral("http://127.0.0.1:9/poster/%1.jpg").arg(i));
            QFile file(seeding.filePath(addresses.last()));
            if (!file.open(QIODevice::WriteOnly) || file.write(bodies[i]) != bodies[i].size())
                state.SkipWithError("cannot write the cache");
        }
    }
    qint64 gap = 0;
    int loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ImageLoader loader;
        loader.attach(data.path());
        state.ResumeTiming();

        LoopWatch watch;
        loaded = loadAll(loader, addresses);
        gap = std::max(gap, watch.longestGapMs);
    }
    state.counters["loaded"] = loaded;
    state.counters["longest_loop_gap_ms"] = double(gap);
}
BENCHMARK(BM_ServeCachedPosters)->Unit(benchmark::kMillisecond)->UseRealTime();

// A trim over 20,000 files of 25 KB (sparse, so the disk holds little): with the limit above the
// total (listing only) and with the total 10 % over the limit (about 3,600 deletions).
void BM_Trim20000Files(benchmark::State &state)
{
    app();
    constexpr int kCount = 20000;
    constexpr qint64 kSize = 25'000;
    const bool over = state.range(0) != 0;
    QTemporaryDir data;
    ImageLoader loader;
    loader.attach(data.path());
    loader.setMaxBytes(over ? qint64(kCount * kSize / 1.1) : qint64(kCount) * kSize * 2);
    const QDir cache(loader.directory());
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    const auto fill = [&] {
        for (int i = 0; i < kCount; ++i) {
            QFile file(cache.filePath(QStringLiteral("f%1").arg(i)));
            if (file.exists())
                continue;
            if (!file.open(QIODevice::WriteOnly) || !file.resize(kSize))
                state.SkipWithError("cannot write the cache");
            file.setFileTime(start.addSecs(i), QFileDevice::FileModificationTime);
        }
    };
    qint64 gap = 0;
    qsizetype left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill();
        state.ResumeTiming();

        LoopWatch watch;
        test_support::runTask(loader.trim(), std::chrono::minutes(2));
        gap = std::max(gap, watch.longestGapMs);

        state.PauseTiming();
        left = cache.entryList(QDir::Files).size();
        state.ResumeTiming();
    }
    state.counters["files_left"] = double(left);
    state.counters["longest_loop_gap_ms"] = double(gap);
}
BENCHMARK(BM_Trim20000Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
