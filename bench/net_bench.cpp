// The HTTP engine over loopback: a large download against the curl command on the same
// address, and many small requests with the event loop's longest pause.

#include <QProcess>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "core/net/http_client.h"
#include "heap_counter.h"
#include "support/http_test_server.h"
#include "support/run_task.h"

using namespace std::chrono_literals;

namespace {

// 200000000 bytes; the MBps counters divide by 1e6, so both sides use the same decimal megabytes.
constexpr qint64 kLargeBody = 200LL * 1000 * 1000;

// Reads the response chunk by chunk until an empty chunk and counts the bytes without keeping
// them. The heap peak therefore reflects the client's own buffering, not a copy of the whole body.
QCoro::Task<qint64> download(std::shared_ptr<HttpClient> client, QString url)
{
    HttpRequest request;
    request.url = std::move(url);
    request.timeouts = HttpTimeouts::idleEverywhere(10s);
    HttpResponse response = co_await client->send(std::move(request));
    qint64 total = 0;
    for (;;) {
        const QByteArray chunk = co_await response.readChunk();
        if (chunk.isEmpty())
            break;
        total += chunk.size();
    }
    co_return total;
}

// Bytes per second of `curl -o /dev/null` on the same address.
double curlSpeed(const QString &url)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                        QStringLiteral("-w"), QStringLiteral("%{speed_download}"), url});
    // The server answers on its own thread; this thread only waits.
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0)
        return 0;
    // With -s silencing progress and -o discarding the body, the only output is -w's average speed
    // in bytes per second.
    return curl.readAllStandardOutput().trimmed().toDouble();
}

void BM_LargeDownload(benchmark::State &state)
{
    bench_support::app();
    test_support::HttpTestServer server;
    test_support::TestReply body;
    body.generatedSize = kLargeBody;
    server.route("/big", body);
    const QString url = server.url(QStringLiteral("/big"));
    auto client = std::make_shared<HttpClient>();
    double oursTotal = 0, curlTotal = 0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        // The baseline is taken and the peak reset before the download, so peak minus before is
        // what this one transfer added on top of the heap already in use.
        const std::int64_t before = heap_counter::currentBytes();
        heap_counter::resetPeak();
        QElapsedTimer clock;
        clock.start();
        const qint64 bytes = test_support::runTask(download(client, url), 120s);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (bytes != kLargeBody)
            state.SkipWithError("short body");
        peak = std::max(peak, heap_counter::peakBytes() - before);
        // Each iteration's speed is summed and averaged over the iterations at the end; for
        // example 200 MB in 0.5 s adds 400e6.
        oursTotal += double(bytes) / seconds;
        // The curl run is left out of the benchmark's own time, so the reported time covers only
        // our download.
        state.PauseTiming();
        curlTotal += curlSpeed(url);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ours_MBps"] = oursTotal / n / 1e6;
    state.counters["curl_MBps"] = curlTotal / n / 1e6;
    // Above 1 means our client was faster than curl. It is 0 when every curl run failed, because
    // curlSpeed then returned 0 each time.
    state.counters["ratio"] = curlTotal > 0 ? oursTotal / curlTotal : 0;
    state.counters["peak_heap_MB"] = double(peak) / 1e6;
}
BENCHMARK(BM_LargeDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

QCoro::Task<int> worker(std::shared_ptr<HttpClient> client, QString url, int count)
{
    int ok = 0;
    for (int i = 0; i < count; ++i) {
        const FetchedBody body = co_await http_client::getWithIdleTimeout(client, url, {}, 10s);
        // A request counts only with status 200 and a non-empty body.
        ok += body.statusCode == 200 && !body.bytes.isEmpty();
    }
    co_return ok;
}

QCoro::Task<int> smallGets(std::shared_ptr<HttpClient> client, QString url)
{
    std::vector<QCoro::Task<int>> workers;
    // Four workers of 167 and two of 166 make exactly 1000 requests, the number checked after each
    // run. All six are created before the first is awaited, so they share the client concurrently.
    for (int i = 0; i < 6; ++i)
        workers.push_back(worker(client, url, i < 4 ? 167 : 166));
    int ok = 0;
    for (auto &w : workers)
        ok += co_await std::move(w);
    co_return ok;
}

void BM_SmallRequests(benchmark::State &state)
{
    bench_support::app();
    test_support::HttpTestServer server;
    server.route("/item.json", test_support::TestReply::text(R"({"id":1,"name":"Canal 1"})", "application/json"));
    const QString url = server.url(QStringLiteral("/item.json"));
    auto client = std::make_shared<HttpClient>();
    qint64 longestGap = 0;
    double perSecond = 0;
    for (auto _ : state) {
        // Covers only this iteration, so the longest event-loop gap is the one seen while the 1000
        // requests ran.
        bench_support::LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        const int ok = test_support::runTask(smallGets(client, url), 60s);
        // Successful requests per second for this run, for example 1000 in 0.25 s adds 4000. The
        // sum is divided by the iterations at the end.
        perSecond += ok / (clock.nsecsElapsed() / 1e9);
        longestGap = std::max(longestGap, watch.longestGapMs);
        if (ok != 1000)
            state.SkipWithError("failed requests");
    }
    state.counters["requests_per_s"] = perSecond / double(state.iterations());
    state.counters["longest_gap_ms"] = double(longestGap);
}
BENCHMARK(BM_SmallRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
