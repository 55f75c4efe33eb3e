// The engine on real libmpv over loopback: time from open to playing for an HLS stream and a
// live MPEG-TS channel, beside the mpv command-line player on the same addresses in the same run
// (from the moment it begins to open the address to its first frame, with the engine's log
// level); the time of a channel switch; the memory of a playing engine. No picture and no sound
// are output.
#include "player/mpv_engine.h"

#include "bench_support.h"
#include "mpv_cli.h"

#include "player_test_support.h"
#include "support/http_test_server.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <memory>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

test_support::HttpTestServer &server()
{
    static test_support::HttpTestServer instance;
    static const bool served = [] {
        player_test::serveMedia(instance);
        return true;
    }();
    (void)served;
    return instance;
}

QString hlsAddress()
{
    return server().url(QStringLiteral("/hls/master.m3u8"));
}

QString channelAddress(const char *file)
{
    return server().url(QStringLiteral("/live/jane/s3cret/") + QString::fromUtf8(file));
}

PlaybackSource source(const QString &address, bool live)
{
    PlaybackSource s;
    s.url = *Uri::parse(address);
    s.isLive = live;
    return s;
}

// Seconds from open to playing, or a negative number when it did not play.
double openToPlaying(MpvEngine &engine, const PlaybackSource &what)
{
    const auto started = Clock::now();
    test_support::runTask(engine.open(what));
    if (!player_test::waitUntil([&] { return engine.status() == PlaybackStatus::playing; }, 20s))
        return -1;
    return std::chrono::duration<double>(Clock::now() - started).count();
}

void engineOpen(benchmark::State &state, const QString &address, bool live)
{
    qint64 longestLoopPauseMs = 0;
    for (auto _ : state) {
        auto engine = player_test::makeEngine();
        bench_support::LoopWatch watch;
        const double seconds = openToPlaying(*engine, source(address, live));
        longestLoopPauseMs = std::max(longestLoopPauseMs, watch.longestGapMs);
        test_support::runTask(engine->dispose());
        if (seconds < 0) {
            state.SkipWithError("the stream did not play");
            break;
        }
        state.SetIterationTime(seconds);
    }
    // How long the event loop stood still at worst while the engine opened.
    state.counters["loop_pause_ms"] = double(longestLoopPauseMs);
}

void mpvOpen(benchmark::State &state, const QString &address)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        state.SkipWithError("the mpv program is not installed (scripts/install-deps.sh)");
        return;
    }
    for (auto _ : state) {
        const double seconds = mpv_cli::openToFirstFrame(address);
        if (seconds < 0) {
            state.SkipWithError("mpv did not show a frame");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_EngineOpenHls(benchmark::State &state)
{
    engineOpen(state, hlsAddress(), false);
}

void BM_MpvOpenHls(benchmark::State &state)
{
    mpvOpen(state, hlsAddress());
}

void BM_EngineOpenLiveTs(benchmark::State &state)
{
    engineOpen(state, channelAddress("live-a.ts"), true);
}

void BM_MpvOpenLiveTs(benchmark::State &state)
{
    mpvOpen(state, channelAddress("live-a.ts"));
}

// A second live channel opened while one plays, alternating between two.
void BM_ChannelSwitch(benchmark::State &state)
{
    auto engine = player_test::makeEngine();
    if (openToPlaying(*engine, source(channelAddress("live-a.ts"), true)) < 0) {
        state.SkipWithError("the first channel did not play");
        return;
    }
    bool toB = true;
    for (auto _ : state) {
        const double seconds =
            openToPlaying(*engine, source(channelAddress(toB ? "live-b.ts" : "live-a.ts"), true));
        if (seconds < 0) {
            state.SkipWithError("the next channel did not play");
            break;
        }
        state.SetIterationTime(seconds);
        toB = !toB;
        // Let the channel play for a moment, as a viewer does before switching again.
        player_test::spin(300ms);
    }
    test_support::runTask(engine->dispose());
}

// What one engine playing a live channel for a few seconds adds to the process, and what
// twenty switches add on top (the log and the caches stay bounded).
void BM_PlayingEngineMemory(benchmark::State &state)
{
    for (auto _ : state) {
        const qint64 before = bench_support::statusField("VmRSS:");
        auto engine = player_test::makeEngine();
        if (openToPlaying(*engine, source(channelAddress("live-a.ts"), true)) < 0) {
            state.SkipWithError("the channel did not play");
            break;
        }
        player_test::spin(3s);
        const qint64 playing = bench_support::statusField("VmRSS:");
        for (int i = 0; i < 20; ++i)
            openToPlaying(*engine, source(channelAddress(i % 2 ? "live-a.ts" : "live-b.ts"), true));
        player_test::spin(3s);
        const qint64 afterSwitches = bench_support::statusField("VmRSS:");
        test_support::runTask(engine->dispose());
        state.counters["engine_MiB"] = double(playing - before) / (1024.0 * 1024.0);
        state.counters["after_20_switches_MiB"] = double(afterSwitches - before) / (1024.0 * 1024.0);
        state.SetIterationTime(1);
    }
}

} // namespace

BENCHMARK(BM_EngineOpenHls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MpvOpenHls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EngineOpenLiveTs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MpvOpenLiveTs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ChannelSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlayingEngineMemory)->UseManualTime()->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStandardPaths::setTestModeEnabled(true);
    // The media the player tests use, made by the same script.
    const QString media = QStringLiteral(PALIMOR_PLAYER_BENCH_MEDIA);
    if (QProcess::execute(QStringLiteral("bash"), {QStringLiteral(PALIMOR_MAKE_PLAYER_MEDIA), media}) != 0) {
        std::fprintf(stderr, "could not make the test media with ffmpeg\n");
        return 1;
    }
    qputenv("PALIMOR_PLAYER_MEDIA", media.toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
