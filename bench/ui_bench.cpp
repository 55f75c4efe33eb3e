// The screens over a catalogue of 200,000 channels: switching to the section and a search
// keystroke until the next frame is drawn, the longest stall of the event loop while the grid
// scrolls with posters arriving from a loopback server, and a fresh program's first frame with
// the catalogue stored (and its resident memory). Runs on a display: `make bench` starts it on a
// virtual X server.
#include "app/program.h"
#include "bench_support.h"

#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/secret_store.h"
#include "core/data/user_data.h"
#include "state/app_controller.h"
#include "ui/widgets/ui_engine.h"
#include "ui/widgets/ui_services.h"

#include "support/controller_harness.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>

Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr int kChannels = 200'000;

// A logo of its own for every channel, drawn on request.
QByteArray logoPng(int n)
{
    QImage image(300, 180, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 200));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(QFont(u"DejaVu Sans"_s, 40, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

PlaylistContent channels(const QString &logoBase)
{
    QList<MediaItem> live;
    live.reserve(kChannels);
    QList<MediaCategory> categories;
    for (int c = 0; c < 200; ++c) {
        MediaCategory category;
        category.id = QString::number(c);
        category.name = u"Grupo "_s + QString::number(c);
        category.kind = MediaKind::live;
        categories.append(category);
    }
    for (int i = 0; i < kChannels; ++i) {
        MediaItemFields f;
        f.kind = MediaKind::live;
        f.streamID = QString::number(i);
        f.id = u"live-m3u-"_s + f.streamID;
        f.name = u"Canal "_s + QString::number(i);
        f.categoryID = QString::number(i % 200);
        f.logo = Uri::parse(logoBase + u"/logo/"_s + QString::number(i) + u".png"_s);
        f.directURL = Uri::parse(u"http://127.0.0.1:9/live/"_s + f.streamID + u".ts"_s);
        live.append(MediaItem(f));
    }
    PlaylistContent content;
    content.setItems(MediaKind::live, live);
    content.setCategories(MediaKind::live, categories);
    content.rebuildCounts();
    content.setUpdatedAt(Clock::system().now());
    return content;
}

// Frames of a window as they are put on screen, counted on the render thread.
struct FrameWatch
{
    explicit FrameWatch(QQuickWindow *window)
    {
        clock.start();
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const qint64 now = clock.nsecsElapsed();
                const qint64 before = last.exchange(now);
                if (before > 0)
                    longest.store(std::max(longest.load(), now - before));
                frames.fetch_add(1);
            },
            Qt::DirectConnection);
    }
    // Runs `change` and waits for the frame drawn after it; the time in milliseconds.
    double timeToFrame(const std::function<void()> &change)
    {
        const int before = frames.load();
        QElapsedTimer t;
        t.start();
        change();
        test_support::waitUntil([&] { return frames.load() > before; }, 5s);
        return t.nsecsElapsed() / 1e6;
    }

    QElapsedTimer clock;
    std::atomic<qint64> last{0};
    std::atomic<qint64> longest{0};
    std::atomic<int> frames{0};
};

// The shell in a window over the harness's controller with the big catalogue.
struct ShellWindow
{
    ShellWindow()
    {
        server.setHandler([](const test_support::TestRequest &r) {
            const int n = QString::fromLatin1(r.path).section(u'/', -1).section(u'.', 0, 0).toInt();
            test_support::TestReply reply;
            reply.headers = {{"Content-Type", "image/png"}};
            reply.body = logoPng(n);
            return reply;
        });
        playlist = harness.store(u"Grande"_s, controller_harness::m3u({}), channels(server.baseUrl()));
        UiServices::Parts parts;
        parts.controller = harness.controller.get();
        parts.guide = &harness.guide;
        parts.images = &harness.images;
        parts.downloads = &harness.downloads;
        services = std::make_unique<UiServices>(parts);
        ui_engine::prepare(engine, *services);
        engine.setInitialProperties({{u"services"_s, QVariant::fromValue(services.get())}});
        engine.load(QUrl(u"qrc:/qt/qml/Palimor/Ui/theme/PalimorApp.qml"_s));
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        window->resize(1280, 720);
        window->show();
        frames = std::make_unique<FrameWatch>(window);
        test_support::waitUntil([&] { return harness.controller->currentContent() != nullptr; }, 60s);
        test_support::spinFor(300ms);
    }
    ~ShellWindow() { harness.waitIdle(); }

    QQuickItem *find(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    }

    test_support::HttpTestServer server;
    controller_harness::Harness harness{180ms};
    Playlist playlist;
    std::unique_ptr<UiServices> services;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    std::unique_ptr<FrameWatch> frames;
};

ShellWindow &shellWindow()
{
    static ShellWindow *shell = new ShellWindow;
    return *shell;
}

void BM_SwitchToLive200k(benchmark::State &state)
{
    ShellWindow &shell = shellWindow();
    AppController &controller = *shell.harness.controller;
    for (auto _ : state) {
        controller.setSection(AppSection::home);
        test_support::spinFor(100ms);
        const double ms = shell.frames->timeToFrame([&] { controller.setSection(AppSection::live); });
        state.SetIterationTime(ms / 1000);
        test_support::spinFor(100ms);
    }
    state.counters["visible"] = double(controller.visible().items.size());
    state.counters["total"] = double(controller.visible().total);
}

void BM_SearchKeystroke200k(benchmark::State &state)
{
    ShellWindow &shell = shellWindow();
    AppController &controller = *shell.harness.controller;
    controller.setSection(AppSection::live);
    test_support::spinFor(200ms);
    int n = 0;
    const QStringList queries = {u"canal 12"_s, u"canal 123"_s, u"canal 1"_s, u"canal 19"_s};
    for (auto _ : state) {
        const QString query = queries[n++ % queries.size()];
        controller.setSearch(query);
        // From the end of the typing pause to the frame that shows the new grid.
        test_support::waitUntil([&] { return controller.searchApplied() == query; }, 5s);
        QElapsedTimer t;
        t.start();
        const int before = shell.frames->frames.load();
        test_support::waitUntil([&] { return shell.frames->frames.load() > before; }, 5s);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        test_support::spinFor(50ms);
    }
    controller.setSearch(QString());
    test_support::spinFor(300ms);
}

void BM_ScrollGridWithPosters(benchmark::State &state)
{
    ShellWindow &shell = shellWindow();
    AppController &controller = *shell.harness.controller;
    controller.setSection(AppSection::live);
    test_support::spinFor(200ms);
    QQuickItem *grid = shell.find(shell.window->contentItem(), u"catalogGrid"_s);
    for (auto _ : state) {
        shell.frames->longest = 0;
        const int before = shell.frames->frames.load();
        bench_support::LoopWatch loop;
        loop.timer.setInterval(1);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 12; ++i) {
            QMetaObject::invokeMethod(grid, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, i % 4 == 3 ? 6000 : -4000));
            test_support::spinFor(250ms);
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["longest_loop_stall_ms"] = double(loop.longestGapMs);
        state.counters["longest_frame_ms"] = shell.frames->longest.load() / 1e6;
        state.counters["frames"] = double(shell.frames->frames.load() - before);
        state.counters["posters_requested"] = double(shell.server.requestCount());
    }
}

// A data folder with the catalogue stored and fresh, for the program's own start-up.
QString prepareDataHome(QTemporaryDir &home, const QString &logoBase)
{
    const QString folder = QDir(home.path()).filePath(u"palimor-duru-player/PalimorDURUPlayer"_s);
    QDir().mkpath(folder);
    auto files = std::make_shared<DirectoryJsonFiles>(folder);
    auto secrets = std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>());
    UserData data(files, secrets);
    test_support::runTask(data.load());
    Playlist p;
    p.name = u"Grande"_s;
    p.kind = PlaylistKind::localFile;
    p.localFileName = u"grande.m3u"_s;
    QFile list(QDir(folder).filePath(*p.localFileName));
    list.open(QIODevice::WriteOnly);
    list.write("#EXTM3U\n");
    list.close();
    test_support::runTask(data.addPlaylist(p, QString()));
    test_support::runTask(data.saveCatalog(p.id, channels(logoBase)), 120s);
    test_support::runTask(data.flush(), 60s);
    return folder;
}

void BM_StartupFirstFrame200k(benchmark::State &state)
{
    static QTemporaryDir home;
    static const QString folder = prepareDataHome(home, u"http://127.0.0.1:9"_s);
    double memory = 0;
    double withCatalogue = 0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, home.path());
        child.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        child.start(QCoreApplication::applicationFilePath(), {u"--startup-child"_s});
        child.waitForFinished(60000);
        // The child prints when its first frame, and the first frame with the catalogue, were shown.
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() < 3) {
            state.SkipWithError("the program did not report its first frame");
            return;
        }
        state.SetIterationTime(fields[0].toDouble() / 1000);
        withCatalogue = fields[1].toDouble();
        memory = fields[2].toDouble();
    }
    state.counters["first_frame_with_catalogue_ms"] = withCatalogue;
    state.counters["resident_MB"] = memory / 1e6;
}

// The program itself, reporting its first frames in milliseconds since the process started.
int startupChild(int argc, char **argv)
{
    static QElapsedTimer sinceStart;
    sinceStart.start();
    // Process start to here (loading the program) is added from the kernel's start time.
    const auto processAgeMs = [] {
        QFile stat(u"/proc/self/stat"_s);
        stat.open(QIODevice::ReadOnly);
        const QList<QByteArray> fields = stat.readAll().split(' ');
        QFile uptime(u"/proc/uptime"_s);
        uptime.open(QIODevice::ReadOnly);
        const double up = uptime.readAll().split(' ').value(0).toDouble();
        const double started = fields.value(21).toDouble() / double(sysconf(_SC_CLK_TCK));
        return (up - started) * 1000;
    };
    const double atMain = processAgeMs();
    static double first = -1;
    static double catalogue = -1;
    program::Hooks hooks;
    hooks.windowCreated = [&](QQuickWindow &window, UiServices &services) {
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&window, &services, atMain] {
            const double now = atMain + sinceStart.nsecsElapsed() / 1e6;
            if (first < 0)
                first = now;
            if (catalogue < 0 && services.controller()->currentContent()) {
                catalogue = now;
                std::printf("%.1f %.1f %lld\n", first, catalogue,
                            static_cast<long long>(bench_support::statusField("VmRSS:")));
                std::fflush(stdout);
                QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            } else {
                // Keep drawing until the catalogue is on screen.
                window.update();
            }
        });
    };
    return program::run(argc, argv, hooks);
}

} // namespace

BENCHMARK(BM_SwitchToLive200k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_SearchKeystroke200k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ScrollGridWithPosters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StartupFirstFrame200k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--startup-child") == 0)
            return startupChild(1, argv);
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
