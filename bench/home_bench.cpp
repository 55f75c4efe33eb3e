// The home page over a catalogue of 200,000 movies, series and channels: a fresh program's first
// frame with the home page's rows (the same measure as the shell's start-up figure, in a child
// process the ui benchmark's driver starts), and a global-search keystroke, from the end of the
// typing pause to the frame that shows the results. Runs on a display, beside ui_bench.cpp.
#include "bench_support.h"

#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/secret_store.h"
#include "core/data/user_data.h"
#include "state/app_controller.h"
#include "ui/widgets/ui_engine.h"
#include "ui/widgets/ui_services.h"

#include "support/controller_harness.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr int kMovies = 110'000;
constexpr int kSeries = 50'000;
constexpr int kChannels = 40'000;

// Names made of a few common words, so that searches find many hits as in a real catalogue.
const QStringList kWords = {u"noche"_s, u"amor"_s,   u"ciudad"_s, u"guerra"_s, u"casa"_s,  u"sombra"_s,
                            u"rojo"_s,  u"último"_s, u"viaje"_s,  u"mar"_s,    u"fuego"_s, u"tiempo"_s,
                            u"reino"_s, u"lobo"_s,   u"silencio"_s, u"verano"_s};
const QStringList kGenres = {u"Drama"_s, u"Acción, Aventura"_s, u"Comedia"_s, u"Crimen / Drama"_s, u"Terror"_s};

PlaylistContent homeCatalogue()
{
    PlaylistContent content;
    int n = 0;
    const auto make = [&](MediaKind kind, int count, const QString &category) {
        QList<MediaItem> items;
        items.reserve(count);
        for (int i = 0; i < count; ++i, ++n) {
            MediaItemFields f;
            f.kind = kind;
            f.streamID = QString::number(n);
            f.id = wireString(kind) + u'-' + f.streamID;
            f.name = kWords[n % kWords.size()] + u' ' + kWords[(n / 7) % kWords.size()] + u' ' + QString::number(i);
            f.categoryID = category + QString::number(i % 50);
            f.logo = Uri::parse(u"http://127.0.0.1:9/logo/"_s + f.streamID + u".jpg"_s);
            if (kind != MediaKind::live) {
                f.addedAt = 1'600'000'000.0 + (n * 7919 % 100'000'000);
                f.rating = (n % 90) / 10.0;
                f.genre = kGenres[n % kGenres.size()];
                f.year = QString::number(1970 + n % 55);
                f.plot = u"Una historia de "_s + kWords[n % kWords.size()] + u" y de "_s + kWords[(n / 3) % kWords.size()];
            }
            items.append(MediaItem(f));
        }
        QList<MediaCategory> categories;
        for (int c = 0; c < 50; ++c) {
            MediaCategory group;
            group.id = category + QString::number(c);
            group.name = (c == 0 ? (kind == MediaKind::series ? u"Series 2025"_s : u"Estrenos 2025"_s)
                                     : u"Grupo "_s + QString::number(c));
            group.kind = kind;
            categories.append(group);
        }
        content.setItems(kind, items);
        content.setCategories(kind, categories);
    };
    make(MediaKind::movie, kMovies, u"m"_s);
    make(MediaKind::series, kSeries, u"s"_s);
    make(MediaKind::live, kChannels, u"l"_s);
    content.rebuildCounts();
    content.setUpdatedAt(Clock::system().now());
    return content;
}

// The data home the program starts on: the catalogue stored and fresh.
QString prepareHome(QTemporaryDir &home)
{
    const QString folder = QDir(home.path()).filePath(u"palimor-duru-player/PalimorDURUPlayer"_s);
    QDir().mkpath(folder);
    auto files = std::make_shared<DirectoryJsonFiles>(folder);
    auto secrets = std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>());
    UserData data(files, secrets);
    test_support::runTask(data.load());
    Playlist p;
    p.name = u"Mixta"_s;
    p.kind = PlaylistKind::localFile;
    p.localFileName = u"mixta.m3u"_s;
    QFile list(QDir(folder).filePath(*p.localFileName));
    list.open(QIODevice::WriteOnly);
    list.write("#EXTM3U\n");
    list.close();
    test_support::runTask(data.addPlaylist(p, QString()));
    test_support::runTask(data.saveCatalog(p.id, homeCatalogue()), 120s);
    test_support::runTask(data.flush(), 60s);
    return folder;
}

// The program on the data home, started as ui_bench.cpp's child: it prints its first frame, its
// first frame with the catalogue (the home page's rows) and its resident memory.
void BM_HomeFirstFrame200k(benchmark::State &state)
{
    static QTemporaryDir home;
    static const QString folder = prepareHome(home);
    double withCatalogue = 0;
    double memory = 0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, home.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"--startup-child"_s});
        child.waitForFinished(60000);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() < 3) {
            state.SkipWithError("the program did not report its first frame");
            return;
        }
        state.SetIterationTime(fields[0].toDouble() / 1000);
        withCatalogue = fields[1].toDouble();
        memory = fields[2].toDouble();
    }
    state.counters["first_frame_with_home_rows_ms"] = withCatalogue;
    state.counters["resident_MB"] = memory / 1e6;
}

// The program's window over the harness's controller with the catalogue, on the home page.
struct HomeWindow
{
    HomeWindow()
    {
        playlist = harness.store(u"Mixta"_s, controller_harness::m3u({}), homeCatalogue());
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
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [this] { frames.fetch_add(1); }, Qt::DirectConnection);
        test_support::waitUntil([&] { return harness.controller->currentContent() != nullptr; }, 60s);
        test_support::spinFor(500ms);
    }
    ~HomeWindow() { harness.waitIdle(); }

    controller_harness::Harness harness{180ms};
    Playlist playlist;
    std::unique_ptr<UiServices> services;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    std::atomic<int> frames{0};
};

void BM_HomeSearchKeystroke200k(benchmark::State &state)
{
    static HomeWindow *shell = new HomeWindow;
    AppController &controller = *shell->harness.controller;
    controller.setSection(AppSection::home);
    test_support::spinFor(200ms);
    const QStringList queries = {u"noche"_s, u"noche am"_s, u"ciudad 12"_s, u"lobo"_s, u"mar"_s, u"silencio v"_s};
    int n = 0;
    double slowestSearch = 0;
    double searches = 0;
    for (auto _ : state) {
        const QString query = queries[n++ % queries.size()];
        controller.setSearch(query);
        // From the end of the typing pause to the frame that shows the results.
        test_support::waitUntil([&] { return controller.searchApplied() == query; }, 5s);
        QElapsedTimer t;
        t.start();
        const int before = shell->frames.load();
        test_support::waitUntil([&] { return shell->frames.load() > before; }, 5s);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        test_support::spinFor(100ms);
        // The controller's search alone, for comparison.
        QElapsedTimer s;
        s.start();
        benchmark::DoNotOptimize(controller.globalSearch(query));
        const double searchMs = s.nsecsElapsed() / 1e6;
        slowestSearch = std::max(slowestSearch, searchMs);
        searches += searchMs;
    }
    state.counters["search_alone_ms"] = searches / double(state.iterations());
    state.counters["slowest_search_alone_ms"] = slowestSearch;
    controller.setSearch(QString());
    test_support::spinFor(300ms);
}

} // namespace

BENCHMARK(BM_HomeFirstFrame200k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HomeSearchKeystroke200k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
