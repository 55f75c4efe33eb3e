// The player page with the real engine in the program's window, on media made by ffmpeg and served
// over loopback. The first open of an HLS stream in a fresh process, from the call that the
// user's choice makes to the first frame with video, runs side by side with the mpv command line
// started on the same address and timed from its start to its first frame (drawn in a window on
// the same display, at the same log level as the program's engine): fresh processes in turn on
// the same cores, five a side. In one warm process follow later opens, a channel up/down between
// two live streams to the new channel's first frame, and the longest stall of the event loop while
// the page opens, zaps and shows its overlays. Runs on a display: `make bench` starts it on a
// virtual X server.
#include "bench_support.h"
#include "child_process.h"
#include "mpv_cli.h"

#include "player/mpv_engine.h"
#include "player/mpv_library.h"
#include "player_test_support.h"
#include "scene.h"
#include "ui/player/player_launcher.h"
#include "ui/player/player_page_model.h"

#include "support/http_test_server.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QProcess>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Steady = std::chrono::steady_clock;

namespace {

// The program's window over a test controller, its player launcher making real engines (no sound
// output, as the mpv command line here runs with --ao=null).
struct Stage
{
    // `media`: where the media are served. With `ahead`, libmpv is opened ahead and the window
    // settles before anything is measured, as in a program that has been up for a while.
    Stage(QString media, bool ahead)
        : base(std::move(media))
    {
        scene = std::make_unique<ui_fixture::Scene>(screens);
        screens.services->player().setEngineFactory([this] {
            MpvEngine::Options options;
            options.audioOutput = false;
            options.cacheDir = cache.path();
            return std::make_unique<MpvEngine>(options);
        });
        // On the render thread, right after each frame is drawn: one pixel read back.
        QObject::connect(
            scene->window(), &QQuickWindow::afterRendering, scene->window(),
            [this] {
                QOpenGLContext *context = QOpenGLContext::currentContext();
                if (!watching || pictureAt.load() != 0 || !context)
                    return;
                unsigned char rgba[4] = {0, 0, 0, 0};
                context->functions()->glReadPixels(sample.x(), sample.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                                   rgba);
                if (rgba[0] + rgba[1] + rgba[2] > 60)
                    pictureAt = Steady::now().time_since_epoch().count();
            },
            Qt::DirectConnection);
        if (ahead) {
            // As the program does once its window is up: libmpv opened on a thread of its own.
            mpv_library::loadAhead();
            ui_fixture::Scene::settle(2s);
        }
    }

    QString address(const QString &path) const { return base + path; }

    PlayerEntry entry(const QString &title, const QString &path, bool live) const
    {
        PlayerEntry e;
        e.title = title;
        e.source.url = *Uri::parse(address(path));
        e.source.isLive = live;
        return e;
    }

    // Watches the frames the window renders from now on: the first one with a picture (not black)
    // at the middle of its upper third, above the controls, is noted with its time.
    void watchFrames()
    {
        const qreal ratio = scene->window()->effectiveDevicePixelRatio();
        sample =
            QPoint(int(scene->window()->width() * ratio / 2), int(scene->window()->height() * ratio * 2 / 3));
        pictureAt = 0;
        watching = true;
    }

    // Waits until `ready` holds (the engine plays what is wanted) and a frame with the picture was
    // rendered; with `afterReady` only frames rendered once `ready` held count (the picture of the
    // channel zapped from does not). Returns the time of that frame, or none. `loopPauseMs` gets
    // the longest stall of the event loop meanwhile.
    std::optional<Steady::time_point> firstFrame(const std::function<bool()> &ready, qint64 &loopPauseMs,
                                                 bool afterReady = false)
    {
        bench_support::LoopWatch watch;
        if (!afterReady)
            watchFrames();
        if (!test_support::waitUntil(ready, 20s))
            return std::nullopt;
        if (afterReady)
            watchFrames();
        const bool drawn = test_support::waitUntil([&] { return pictureAt.load() != 0; }, 10s);
        watching = false;
        loopPauseMs = std::max(loopPauseMs, watch.longestGapMs);
        if (!drawn)
            return std::nullopt;
        return Steady::time_point(Steady::duration(pictureAt.load()));
    }

    // The window's stack is still moving a page in or out.
    bool pushing() const
    {
        QObject *stack = scene->window()->property("stack").value<QObject *>();
        return stack && stack->property("busy").toBool();
    }

    // A key of the remote, pressed and let go.
    void press(Qt::Key key) const
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QGuiApplication::sendEvent(scene->window(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QGuiApplication::sendEvent(scene->window(), &up);
    }

    void closePage(QPointer<PlayerPageModel> &page)
    {
        press(Qt::Key_Escape);
        test_support::waitUntil([&] { return page.isNull(); }, 5s);
        // The engine is released after the page; let it go before the next one.
        ui_fixture::Scene::settle(300ms);
    }

    QString base;
    QTemporaryDir cache;
    ui_fixture::Screens screens;
    std::unique_ptr<ui_fixture::Scene> scene;
    // Where the frames are sampled (OpenGL's rows count from the bottom), whether they are
    // watched, and the steady clock's count at the first one with a picture.
    QPoint sample;
    std::atomic<bool> watching{false};
    std::atomic<Steady::rep> pictureAt{0};
};

test_support::HttpTestServer &mediaServer()
{
    static test_support::HttpTestServer *server = [] {
        auto *made = new test_support::HttpTestServer;
        player_test::serveMedia(*made);
        return made;
    }();
    return *server;
}

// Made on first use, gone before the application object.
std::unique_ptr<Stage> g_stage;

Stage &stage()
{
    if (!g_stage)
        g_stage = std::make_unique<Stage>(mediaServer().baseUrl(), true);
    return *g_stage;
}

const QString kHlsPath = u"/hls/master.m3u8"_s;

double seconds(Steady::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The first open in a fresh process (`--first-open-child MEDIA`): the window up with its shell
// drawn, libmpv opened ahead on its thread as the program does at that moment, and at once the
// page shown on the HLS address. Prints the time from the call to the first frame with the
// picture, and that frame's time.
int firstOpenChild(const QString &media)
{
    Stage s(media, false);
    qint64 loopPauseMs = 0;
    mpv_library::loadAhead();
    const Steady::time_point called = Steady::now();
    QPointer<PlayerPageModel> opened = s.screens.services->player().show(
        PlayerPageParams{s.entry(u"Película"_s, kHlsPath, false), std::nullopt, 60});
    const double showCallMs = std::chrono::duration<double, std::milli>(Steady::now() - called).count();
    const auto frame =
        s.firstFrame([&] { return opened && opened->status() == PlaybackStatus::playing && !s.pushing(); },
                     loopPauseMs, true);
    if (!frame) {
        std::fprintf(stderr, "the page showed no picture\n");
        return 1;
    }
    std::printf("open_to_frame_ms=%.3f frame_ns=%lld show_call_ms=%.3f loop_pause_ms=%lld\n",
                std::chrono::duration<double, std::milli>(*frame - called).count(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(frame->time_since_epoch()).count()),
                showCallMs, static_cast<long long>(loopPauseMs));
    std::fflush(stdout);
    ::_exit(0);
}

// Fresh pairs in turn: the page's first open in a fresh program, and the mpv command line started
// on the same address. Each is timed from what its user does (the choice of the stream; the
// start of mpv) to its first frame with the picture.
void BM_PageFirstOpenHlsAgainstMpv(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(u"mpv"_s).isEmpty()) {
        state.SkipWithError("the mpv program is not installed (scripts/install-deps.sh)");
        return;
    }
    const std::string address = mediaServer().url(kHlsPath).toStdString();
    const std::vector<int> cpus = child_process::benchCpus();
    const child_process::Options page{.argv = {QCoreApplication::applicationFilePath().toStdString(),
                                               "--first-open-child", mediaServer().baseUrl().toStdString()},
                                      .cpus = cpus,
                                      .limit = 60s};
    const child_process::Options mpv{.argv = mpv_cli::toFirstFrame(address, mpv_cli::Output::window),
                                     .cpus = cpus,
                                     .untilLine = mpv_cli::kFirstFrameLine,
                                     .limit = 30s};
    const auto failed = [&](const child_process::Run &run, const char *side) {
        if (run.ok)
            return false;
        state.SkipWithError((std::string(side) + " failed: " + run.tail()).c_str());
        return true;
    };
    // A warm-up pair: the binaries and the media come into the page cache.
    if (failed(child_process::run(page), "the page") || failed(child_process::run(mpv), "mpv"))
        return;
    child_process::Pairs open, fromStart;
    for (auto _ : state) {
        const child_process::Run p = child_process::run(page);
        const child_process::Run m = child_process::run(mpv);
        if (failed(p, "the page") || failed(m, "mpv"))
            return;
        open.add(p.figure("open_to_frame_ms"), m.wallSeconds * 1000);
        fromStart.add(double(qint64(p.figure("frame_ns")) - p.startedNs) / 1e6, m.wallSeconds * 1000);
        state.SetIterationTime(open.a.back() / 1000);
    }
    state.counters["page_ms"] = open.medianA();
    state.counters["mpv_ms"] = open.medianB();
    state.counters["page_to_mpv"] = open.ratio();
    // The page's process from its own start, for comparison.
    state.counters["page_process_start_to_frame_ms"] = fromStart.medianA();
    state.SetLabel("cores " + child_process::describeCpus(cpus));
}

// Opens of the page on the HLS address in one process that has been up a while (libmpv opened
// ahead, the window settled), one after the other.
void BM_PageOpenHlsAgain(benchmark::State &state)
{
    Stage &s = stage();
    std::vector<double> page;
    qint64 loopPauseMs = 0;
    // The push of the page and the start of its engine run on the event loop before it returns.
    double showCallMs = 0;
    for (auto _ : state) {
        const Steady::time_point started = Steady::now();
        QPointer<PlayerPageModel> opened = s.screens.services->player().show(
            PlayerPageParams{s.entry(u"Película"_s, kHlsPath, false), std::nullopt, 60});
        showCallMs =
            std::max(showCallMs, std::chrono::duration<double, std::milli>(Steady::now() - started).count());
        // The picture counts once the page covers the window (its push is over) and plays.
        const auto frame = s.firstFrame(
            [&] { return opened && opened->status() == PlaybackStatus::playing && !s.pushing(); },
            loopPauseMs, true);
        s.closePage(opened);
        if (!frame) {
            state.SkipWithError("the page showed no picture");
            break;
        }
        page.push_back(seconds(*frame - started));
        state.SetIterationTime(page.back());
    }
    state.counters["page_ms"] = median(page) * 1000;
    state.counters["loop_pause_ms"] = double(loopPauseMs);
    state.counters["show_call_ms"] = showCallMs;
}

// A live queue of two channels; each iteration zaps with Channel Down or Channel Up while the
// controls are hidden, as the remote does, to the first frame of the other channel.
void BM_PageChannelZap(benchmark::State &state)
{
    Stage &s = stage();
    const QStringList files = {u"live-a.ts"_s, u"live-b.ts"_s};
    const int heights[] = {240, 288};
    PlayerQueue queue;
    queue.count = 2;
    queue.index = 0;
    queue.labelAt = [](int i) { return i == 0 ? u"Canal A"_s : u"Canal B"_s; };
    queue.entryAt = [&s, files](int i) -> QCoro::Task<std::optional<PlayerEntry>> {
        co_return s.entry(i == 0 ? u"Canal A"_s : u"Canal B"_s, u"/live/jane/s3cret/"_s + files[i], true);
    };
    QPointer<PlayerPageModel> page = s.screens.services->player().show(
        PlayerPageParams{s.entry(u"Canal A"_s, u"/live/jane/s3cret/live-a.ts"_s, true), queue, 60});
    auto plays = [&](int index) {
        return [&page, &heights, index] {
            return page && page->index() == index && page->status() == PlaybackStatus::playing &&
                   page->engine() && page->engine()->videoHeight().value_or(0) == heights[index];
        };
    };
    qint64 openPauseMs = 0;
    if (!s.firstFrame(plays(0), openPauseMs)) {
        state.SkipWithError("the first channel did not play");
        s.closePage(page);
        return;
    }
    qint64 loopPauseMs = 0;
    std::vector<double> zaps;
    for (auto _ : state) {
        const int target = 1 - page->index();
        // The remote's keys zap while the controls are hidden.
        if (page->controlsShown())
            page->tapPage();
        ui_fixture::Scene::settle(50ms);
        const Steady::time_point started = Steady::now();
        s.press(target == 1 ? Qt::Key_ChannelDown : Qt::Key_ChannelUp);
        const auto frame = s.firstFrame(plays(target), loopPauseMs, true);
        if (!frame) {
            state.SkipWithError("the other channel did not play");
            break;
        }
        zaps.push_back(seconds(*frame - started));
        state.SetIterationTime(zaps.back());
        // A moment on the channel, as a viewer stays before zapping again.
        ui_fixture::Scene::settle(300ms);
    }
    s.closePage(page);
    state.counters["zap_median_ms"] = median(zaps) * 1000;
    state.counters["zap_worst_ms"] = zaps.empty() ? 0 : *std::max_element(zaps.begin(), zaps.end()) * 1000;
    state.counters["loop_pause_ms"] = double(std::max(loopPauseMs, openPauseMs));
}

// While a live channel plays: first three seconds untouched with the controls hidden (what the
// window and the video cost the loop on their own), then three seconds of the health overlay on
// and off, the controls shown and faded out, the settings sheet opened and closed, and pause and
// play. The iteration's time is the longest stall of the event loop with the overlays.
void BM_PageOverlaysLoopPause(benchmark::State &state)
{
    Stage &s = stage();
    QPointer<PlayerPageModel> page = s.screens.services->player().show(
        PlayerPageParams{s.entry(u"Canal A"_s, u"/live/jane/s3cret/live-a.ts"_s, true), std::nullopt, 60});
    qint64 openPauseMs = 0;
    if (!s.firstFrame([&] { return page && page->status() == PlaybackStatus::playing; }, openPauseMs)) {
        state.SkipWithError("the channel did not play");
        s.closePage(page);
        return;
    }
    QQuickItem *shown = s.scene->find(u"player"_s);
    QObject *sheet = shown ? shown->property("settingsSheet").value<QObject *>() : nullptr;
    if (!sheet) {
        state.SkipWithError("the page has no settings sheet");
        s.closePage(page);
        return;
    }
    qint64 untouched = 0;
    qint64 worst = 0;
    for (auto _ : state) {
        if (page->controlsShown())
            page->tapPage();
        ui_fixture::Scene::settle(400ms);
        {
            bench_support::LoopWatch watch;
            ui_fixture::Scene::settle(3s);
            untouched = std::max(untouched, watch.longestGapMs);
        }
        bench_support::LoopWatch watch;
        for (int step = 0; step < 8; ++step) {
            switch (step % 4) {
            case 0:
                page->toggleHealth();
                break;
            case 1:
                page->tapPage();
                break;
            case 2:
                QMetaObject::invokeMethod(sheet, "open");
                break;
            case 3:
                QMetaObject::invokeMethod(sheet, "close");
                page->handleKey(Qt::Key_MediaPause);
                page->handleKey(Qt::Key_MediaPlay);
                break;
            }
            ui_fixture::Scene::settle(375ms);
        }
        worst = std::max(worst, watch.longestGapMs);
        state.SetIterationTime(double(watch.longestGapMs) / 1000.0);
    }
    s.closePage(page);
    state.counters["loop_pause_ms"] = double(worst);
    state.counters["untouched_loop_pause_ms"] = double(untouched);
    state.counters["open_loop_pause_ms"] = double(openPauseMs);
}

} // namespace

BENCHMARK(BM_PageFirstOpenHlsAgainstMpv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PageOpenHlsAgain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_PageChannelZap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PageOverlaysLoopPause)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    QStandardPaths::setTestModeEnabled(true);
    // As the program starts: OpenGL before the application exists, numbers in the "C" locale.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc == 3 && std::strcmp(argv[1], "--first-open-child") == 0)
        return firstOpenChild(QString::fromLocal8Bit(argv[2]));
    // The media the player tests use, made by the same script.
    const QString media = QStringLiteral(PALIMOR_PLAYER_BENCH_MEDIA);
    if (QProcess::execute(u"bash"_s, {QStringLiteral(PALIMOR_MAKE_PLAYER_MEDIA), media}) != 0) {
        std::fprintf(stderr, "could not make the test media with ffmpeg\n");
        return 1;
    }
    qputenv("PALIMOR_PLAYER_MEDIA", media.toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_stage.reset();
    return 0;
}
