// Loading whole catalogues end to end from the loopback server: a large Xtream Codes account
// (20,000 channels, 150,000 films, 30,000 series, about 80 MB of answers) and an M3U address of
// 200,000 entries. Each figure covers the requests, the decoding and mapping of the answers and
// the assembly of the catalogue (and, for a list whose items hold the account's password, its
// masking). Counters:
//   longest_loop_gap_ms  the longest wait between two ticks of a 5 ms timer on the event loop
//                        while loading (how long the interface could have frozen);
//   peak_heap_MB         the heap growth at its highest while loading (the test server's copy of
//                        the answers is made beforehand and not counted);
//   catalogue_MB         what the loaded catalogue keeps; answers_MB the bytes sent.
#include "bench_support.h"
#include "heap_counter.h"
#include "playlist_bench_data.h"
#include "xtream_bench_data.h"

#include "core/catalog/catalog_loader.h"
#include "support/fake_xtream_panel.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>

using test_support::FakeXtreamPanel;
using test_support::HttpTestServer;
using test_support::TestReply;

namespace {

void dropDeferred()
{
    // Workers drop what their tasks captured once they are done, a little after the result.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Figures
{
    double gapMs = 0;
    double peakMB = 0;
    double keptMB = 0;
    qsizetype items = 0;
};

Figures loadOnce(benchmark::State &state, const CatalogLoader &loader, const Playlist &playlist,
                 const QString &password)
{
    Figures f;
    std::optional<LoadedCatalog> catalog;
    dropDeferred();
    heap_counter::resetPeak();
    const std::int64_t before = heap_counter::currentBytes();
    {
        bench_support::LoopWatch watch;
        catalog.emplace(test_support::runTask(
            loader.load(playlist, password, QStringLiteral("DuruBench/1.0")), std::chrono::seconds(120)));
        // The stretch since the last tick counts too.
        f.gapMs = double(std::max(watch.longestGapMs, watch.clock.elapsed() - watch.last));
    }
    state.PauseTiming();
    // What the coroutines handed to deleteLater() (watchers of finished futures, with the
    // results they hold) goes once the loop runs again: not part of what a load keeps.
    dropDeferred();
    f.peakMB = double(heap_counter::peakBytes() - before) / 1e6;
    f.keptMB = double(heap_counter::currentBytes() - before) / 1e6;
    f.items = catalog->content.totalItems();
    catalog.reset();
    dropDeferred();
    state.ResumeTiming();
    return f;
}

void report(benchmark::State &state, const Figures &f, double answersMB)
{
    state.counters["items"] = double(f.items);
    state.counters["answers_MB"] = answersMB;
    state.counters["longest_loop_gap_ms"] = f.gapMs;
    state.counters["peak_heap_MB"] = f.peakMB;
    state.counters["catalogue_MB"] = f.keptMB;
}

struct XtreamAccount
{
    FakeXtreamPanel panel{QStringLiteral("demo"), QStringLiteral("demo")};
    double answersMB = 0;

    XtreamAccount()
    {
        namespace data = xtream_bench_data;
        const struct
        {
            const char *action;
            QByteArray body;
        } answers[] = {
            {"", data::account()},
            {"get_live_categories", data::categories(400, 1, "Canales ", 40)},
            {"get_live_streams", data::liveStreams(20'000, 400, 1)},
            {"get_vod_categories", data::categories(150, 1000, "Películas ")},
            {"get_vod_streams", data::movies(150'000, 150, 1000)},
            {"get_series_categories", data::categories(80, 2000, "Series ")},
            {"get_series", data::series(30'000, 80, 2000)},
        };
        for (const auto &a : answers) {
            answersMB += double(a.body.size()) / 1e6;
            panel.answer(QString::fromUtf8(a.action), TestReply::text(a.body, "application/json"));
        }
    }
};

struct M3uAddress
{
    HttpTestServer server;
    QByteArray list = playlist_bench_data::m3u(200'000);

    M3uAddress() { server.route("/get.php", TestReply::text(list, "audio/x-mpegurl")); }
};

// Made on first use, dropped before the application object (their servers run threads).
std::unique_ptr<XtreamAccount> g_account;
std::unique_ptr<M3uAddress> g_m3u;

void BM_LoadXtreamAccount(benchmark::State &state)
{
    if (!g_account)
        g_account = std::make_unique<XtreamAccount>();
    XtreamAccount &account = *g_account;
    Playlist playlist;
    playlist.kind = PlaylistKind::xtream;
    playlist.serverURL = account.panel.serverUrl();
    playlist.username = account.panel.username();
    const CatalogLoader loader(catalog_loader::dataFolderReader(QString()));
    Figures figures;
    for (auto _ : state)
        figures = loadOnce(state, loader, playlist, account.panel.password());
    report(state, figures, account.answersMB);
}
BENCHMARK(BM_LoadXtreamAccount)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadM3uAddress(benchmark::State &state)
{
    if (!g_m3u)
        g_m3u = std::make_unique<M3uAddress>();
    Playlist playlist;
    playlist.kind = PlaylistKind::remoteUrl;
    playlist.sourceURLString =
        g_m3u->server.url(QStringLiteral("/get.php?username=demo&password=demo&type=m3u_plus"));
    const CatalogLoader loader(catalog_loader::dataFolderReader(QString()));
    Figures figures;
    for (auto _ : state)
        figures = loadOnce(state, loader, playlist, {});
    report(state, figures, double(g_m3u->list.size()) / 1e6);
}
BENCHMARK(BM_LoadM3uAddress)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same list as an account's: 85% of its item addresses hold the account's password ("pw2"),
// which the catalogue keeps masked.
void BM_LoadM3uAddressMaskingItsPassword(benchmark::State &state)
{
    if (!g_m3u)
        g_m3u = std::make_unique<M3uAddress>();
    Playlist playlist;
    playlist.kind = PlaylistKind::remoteUrl;
    playlist.sourceURLString =
        g_m3u->server.url(QStringLiteral("/get.php?username=usr1&password=***&type=m3u_plus"));
    const CatalogLoader loader(catalog_loader::dataFolderReader(QString()));
    Figures figures;
    for (auto _ : state)
        figures = loadOnce(state, loader, playlist, QStringLiteral("pw2"));
    report(state, figures, double(g_m3u->list.size()) / 1e6);
}
BENCHMARK(BM_LoadM3uAddressMaskingItsPassword)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench_support::app();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_account.reset();
    g_m3u.reset();
    return 0;
}
