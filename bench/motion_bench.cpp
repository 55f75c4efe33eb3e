// What moves on screen while the user waits or scrolls, each figure from a fresh process of the
// program:
//
// - while the program waits with its spinners (a first start whose remote list answers after
//   3 s, from the first frame that shows the home page's spinner to the catalogue in the
//   controller): frames presented per second, and the cores the whole process used meanwhile;
//
// and over a stored catalogue of 200,000 mixed titles (films, series, channels):
// - the home page's build: from the catalogue in the controller to the first frame that shows a
//   home card with its picture drawn (served over loopback HTTP), as wall time and as the GUI
//   thread's own CPU time over it (the event loop's share);
// - the wheel turned over the live section's grid (a notch every 40 ms, down, as a user spins a
//   mouse wheel) while its pictures load: the longest time between two presented frames, beside
//   the smallest Qt Quick program that shows the same grid (cells of the program's size, a
//   rectangle, a picture decoded from a file on Qt's loading thread and two texts each), both
//   sides started, pinned and timed alike, in turn.
//
// Each child runs on a fresh copy of its data folder; the system libraries' caches (compiled
// shaders, fonts) are kept from child to child, as on a user's machine after the first start.
// Runs on a display (xvfb-run). PALIMOR_BENCH_CPUS picks the cores both sides run on.
#include "child_process.h"
#include "frame_probe.h"

#include "app/program.h"
#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/secret_store.h"
#include "core/data/user_data.h"
#include "core/models/media_item.h"
#include "core/models/playlist_content.h"
#include "core/util/clock.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"

#include "support/http_test_server.h"
#include "support/run_task.h"

#include <QAbstractListModel>
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using child_process::Pairs;
using child_process::Run;
using frame_probe::ms;
using frame_probe::nowNs;

namespace {

// Each benchmark below runs this many timed iterations, and each iteration starts fresh children,
// after one untimed warm-up run whose only job is to fill the kept library caches.
constexpr int kProcesses = 5;
// The three counts add up to 200,000 titles; kChannels is also the row count of the smallest
// program's model, so both grids hold the same number of cells.
constexpr int kMovies = 110'000;
constexpr int kSeries = 50'000;
constexpr int kChannels = 40'000;
// Pictures are reused in a cycle: title n is served picture n % 64, and row i of the smallest
// program shows file i % 64.
constexpr int kPictures = 64;
// 40 notches at 40 ms each make about 1.6 s of scrolling, followed by a 300 ms tail before the
// frames are counted.
constexpr int kNotches = 40;
constexpr int kNotchMs = 40;
constexpr int kListDelayMs = 3000;

// Reads the CPU time of the calling thread only, not of the whole process, in nanoseconds; for
// example, 2 s and 5 ns gives 2,000,000,005.
qint64 threadCpuNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// ---- the driver's side -----------------------------------------------------------------------

QTemporaryDir &scratch()
{
    // One scratch folder serves the whole driver run and holds the pictures, the two homes, the
    // run folder and the shared cache; QTemporaryDir removes it when the process ends.
    static QTemporaryDir dir;
    return dir;
}

// The pictures as files (the smallest program's) and over loopback HTTP (the program's).
struct Pictures
{
    // Draws 64 pictures of 300×180, each tinted with hue (n × 37) % 360 and showing its number (n
    // = 10 gives hue 10), and encodes each one once as PNG.
    Pictures()
    {
        folder = QDir(scratch().path()).filePath(u"pictures"_s);
        QDir().mkpath(folder);
        for (int n = 0; n < kPictures; ++n) {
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
            // The same encoded bytes go both to the file and to `pngs`, so both sides decode
            // identical pictures.
            image.save(&buffer, "PNG");
            QFile file(QDir(folder).filePath(QString::number(n) + u".png"_s));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            pngs.push_back(bytes);
        }
        // The handler captures `this`; the object lives in a function-local static, so the pointer
        // stays valid for as long as the server answers.
        server.setHandler([this](const test_support::TestRequest &r) {
            // A remote list that takes its time to answer: the program waits with its spinners.
            if (r.path.endsWith("/list.m3u")) {
                test_support::TestReply list;
                list.headDelayMs = kListDelayMs;
                list.headers = {{"Content-Type", "audio/x-mpegurl"}};
                list.body = "#EXTM3U\n#EXTINF:-1 group-title=\"Noticias\",Canal 1\nhttp://127.0.0.1:9/1.ts\n";
                return list;
            }
            // The picture number is the last path segment up to its first dot: "/logo/12345.png"
            // gives 12345, which is served as picture 12345 % 64 = 57; a segment that is not a
            // number reads as 0.
            const int n = QString::fromLatin1(r.path).section(u'/', -1).section(u'.', 0, 0).toInt();
            test_support::TestReply reply;
            reply.headers = {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=86400"}};
            reply.body = pngs[size_t(n % kPictures)];
            return reply;
        });
    }
    QString folder;
    std::vector<QByteArray> pngs;
    test_support::HttpTestServer server;
};

// Built on first use; mixedCatalogue, makeHome and the wheel benchmark all reach it, so the server
// is up before any child needs it.
Pictures &pictures()
{
    static Pictures instance;
    return instance;
}

// Numbers every title with one running n across the three kinds, so stream ids never repeat:
// channels take 0–39,999, films 40,000–149,999 and series 150,000–199,999. Each logo URL carries
// that n.
PlaylistContent mixedCatalogue()
{
    static const QStringList words = {u"noche"_s,  u"amor"_s,  u"ciudad"_s, u"guerra"_s, u"casa"_s,
                                      u"sombra"_s, u"rojo"_s,  u"viaje"_s,  u"mar"_s,    u"fuego"_s,
                                      u"tiempo"_s, u"reino"_s, u"lobo"_s,   u"verano"_s};
    PlaylistContent content;
    const QString base = pictures().server.baseUrl();
    int n = 0;
    const auto make = [&](MediaKind kind, int count) {
        QList<MediaItem> items;
        items.reserve(count);
        const QString kindName = wireString(kind);
        for (int i = 0; i < count; ++i, ++n) {
            MediaItemFields f;
            f.kind = kind;
            f.streamID = QString::number(n);
            f.id = kindName + u'-' + f.streamID;
            // Channel names match the smallest program's "Canal i". Other titles join two words:
            // the first film (n = 40,000, i = 0) gets words[40,000 % 14] = "ciudad", then
            // words[8,000 % 14] = "rojo", giving "ciudad rojo 0".
            f.name = kind == MediaKind::live ? u"Canal "_s + QString::number(i)
                                             : words[n % words.size()] + u' ' +
                                                   words[(n / 5) % words.size()] + u' ' + QString::number(i);
            // i % 50 points at one of the 50 groups made below, so each channel group holds 800
            // channels.
            f.categoryID = kindName + QString::number(i % 50);
            f.logo = Uri::parse(base + u"/logo/"_s + f.streamID + u".png"_s);
            f.directURL = Uri::parse(u"http://127.0.0.1:9/"_s + kindName + u'/' + f.streamID + u".ts"_s);
            if (kind != MediaKind::live) {
                // Spreads the added dates over 100,000,000 s; the largest product, 199,999 × 7919
                // ≈ 1.58e9, still fits in an int.
                f.addedAt = 1'600'000'000.0 + (n * 7919 % 100'000'000);
                // Ratings run from 0.0 to 8.9 and years from 1970 to 2024.
                f.rating = (n % 90) / 10.0;
                f.year = QString::number(1970 + n % 55);
                f.genre = u"Drama"_s;
                f.plot = u"Una historia de "_s + words[n % words.size()];
            }
            items.append(MediaItem(f));
        }
        QList<MediaCategory> categories;
        for (int c = 0; c < 50; ++c) {
            MediaCategory group;
            group.id = kindName + QString::number(c);
            group.name = u"Grupo "_s + QString::number(c);
            group.kind = kind;
            categories.append(group);
        }
        content.setItems(kind, items);
        content.setCategories(kind, categories);
    };
    // This call order fixes the ranges of n described above.
    make(MediaKind::live, kChannels);
    make(MediaKind::movie, kMovies);
    make(MediaKind::series, kSeries);
    // Called once, after every kind has its items and groups.
    content.rebuildCounts();
    content.setUpdatedAt(Clock::system().now());
    return content;
}

// A home folder with one playlist, made once per run: with its catalogue stored ("stored"), or a
// remote list that is not loaded yet and answers after kListDelayMs ("waiting").
QString makeHome(const QString &name)
{
    // The data path sits under the home's "data" folder; the child gets XDG_DATA_HOME set to
    // run/data, where that folder is copied.
    const QString home = QDir(scratch().path()).filePath(name);
    const QString folder = QDir(home).filePath(u"data/palimor-duru-player/PalimorDURUPlayer"_s);
    QDir().mkpath(folder);
    auto files = std::make_shared<DirectoryJsonFiles>(folder);
    UserData data(files, std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>()));
    test_support::runTask(data.load());
    Playlist playlist;
    playlist.name = u"Grande"_s;
    // Only the name "waiting" gets the remote list; every other name gets the stored 200,000-title
    // catalogue.
    if (name == u"waiting") {
        playlist.kind = PlaylistKind::remoteUrl;
        playlist.sourceURLString = pictures().server.baseUrl() + u"/list.m3u"_s;
        test_support::runTask(data.addPlaylist(playlist, QString()));
    } else {
        playlist.kind = PlaylistKind::localFile;
        playlist.localFileName = u"grande.m3u"_s;
        // The list file holds only the header line; the titles reach the folder through
        // saveCatalog, keyed by the id of the one playlist just added.
        QFile list(QDir(folder).filePath(*playlist.localFileName));
        list.open(QIODevice::WriteOnly);
        list.write("#EXTM3U\n");
        list.close();
        test_support::runTask(data.addPlaylist(playlist, QString()));
        test_support::runTask(data.saveCatalog(data.playlists().first().id, mixedCatalogue()), 120s);
    }
    // Flushes so everything is on disk before runChild copies the folder.
    test_support::runTask(data.flush(), 60s);
    return home;
}

const QString &home(const QString &name)
{
    // Each home is built at most once per driver run, so every child starts from the same stored
    // folder.
    static QHash<QString, QString> made;
    if (!made.contains(name))
        made.insert(name, makeHome(name));
    return made[name];
}

// A child on a fresh copy of the stored home (no picture cache, no settings of an earlier run).
Run runChild(std::vector<std::string> argv, const QString &from = u"stored"_s)
{
    // Children run one after another in the same "run" folder, which is wiped first so nothing
    // from an earlier child survives.
    const QString run = QDir(scratch().path()).filePath(u"run"_s);
    QDir(run).removeRecursively();
    QDir().mkpath(run);
    // A failed copy is only reported; the child still starts.
    if (QProcess::execute(u"cp"_s, {u"-r"_s, QDir(home(from)).filePath(u"data"_s), run}) != 0)
        std::fprintf(stderr, "cannot copy the stored home\n");
    for (const char *folder : {"config", "runtime"})
        QDir().mkpath(QDir(run).filePath(QString::fromLatin1(folder)));
    // Owner-only access, as the XDG base directory spec requires of XDG_RUNTIME_DIR.
    QFile::setPermissions(QDir(run).filePath(u"runtime"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The caches of the system's libraries (compiled shaders, fonts) are the machine's and kept
    // from run to run, as on a user's machine after the first start.
    const QString cache = QDir(scratch().path()).filePath(u"cache"_s);
    QDir().mkpath(cache);
    const std::string h = run.toStdString();
    // A label for the verbose log: argv[1] plus argv[2], so a program child reads "--child wheel"
    // and the smallest one reads "--minimal" followed by its cell width.
    const std::string argv0 = argv.size() > 1 ? argv[1] + (argv.size() > 2 ? " " + argv[2] : "") : "";
    // Children are pinned to the benchmark cores, draw through X11 (xcb) and are stopped after 120
    // s.
    Run result = child_process::run(child_process::Options{
        .argv = std::move(argv),
        .env = {"HOME=" + h, "XDG_DATA_HOME=" + h + "/data", "XDG_CONFIG_HOME=" + h + "/config",
                "XDG_CACHE_HOME=" + cache.toStdString(), "XDG_RUNTIME_DIR=" + h + "/runtime",
                "QT_QPA_PLATFORM=xcb"},
        .cpus = child_process::benchCpus(),
        .limit = 120s});
    // On success a tail of at most 300 is printed, on failure the default tail.
    if (qEnvironmentVariableIsSet("PALIMOR_BENCH_VERBOSE"))
        std::fprintf(stderr, "%s: %s\n", argv0.c_str(),
                     result.ok ? result.tail(300).c_str() : result.tail().c_str());
    return result;
}

// Relaunches this same executable as a program child; "wait" starts from the waiting home and any
// other task from the stored one.
Run runProgram(const std::string &task)
{
    return runChild({QCoreApplication::applicationFilePath().toStdString(), "--child", task},
                    task == "wait" ? u"waiting"_s : u"stored"_s);
}

// On failure the benchmark is marked skipped with the child's output tail, and the caller returns
// at once.
bool succeeded(benchmark::State &state, const Run &run, const char *side)
{
    if (run.ok)
        return true;
    state.SkipWithError((std::string(side) + " failed: " + run.tail()).c_str());
    return false;
}

// The first run is the warm-up; its result is neither checked nor counted.
void BM_WhileTheListLoads(benchmark::State &state)
{
    std::vector<double> fps, cores, loadMs;
    runProgram("wait");
    for (auto _ : state) {
        const Run run = runProgram("wait");
        if (!succeeded(state, run, "the program"))
            return;
        fps.push_back(run.figure("frames_per_s"));
        cores.push_back(run.figure("cores"));
        loadMs.push_back(run.figure("load_ms"));
        // Manual time is in seconds: load_ms = 3,120 is reported as 3.12 s.
        state.SetIterationTime(run.figure("load_ms") / 1000);
    }
    // Each figure is the median over the kProcesses runs.
    state.counters["frames_per_s"] = child_process::median(fps);
    state.counters["cores_used"] = child_process::median(cores);
    state.counters["load_ms"] = child_process::median(loadMs);
}

void BM_HomeBuild200k(benchmark::State &state)
{
    std::vector<double> wall, gui;
    runProgram("home");
    for (auto _ : state) {
        const Run run = runProgram("home");
        if (!succeeded(state, run, "the program"))
            return;
        wall.push_back(run.figure("build_ms"));
        gui.push_back(run.figure("gui_cpu_ms"));
        state.SetIterationTime(run.figure("build_ms") / 1000);
    }
    state.counters["build_ms"] = child_process::median(wall);
    state.counters["gui_thread_cpu_ms"] = child_process::median(gui);
}

void BM_WheelOverGrid200k(benchmark::State &state)
{
    // This first run is both the warm-up and the source of the grid geometry, so unlike the others
    // it must succeed.
    const Run first = runProgram("wheel");
    if (!succeeded(state, first, "the program"))
        return;
    // The smallest program draws the program's grid: the same cells in a view of the same size.
    std::vector<std::string> minimal = {QCoreApplication::applicationFilePath().toStdString(), "--minimal"};
    // The program child reports these four figures as whole numbers; they become argv[2..5] of the
    // smallest program, and the picture folder becomes argv[6], which minimalChild's argc check
    // expects.
    for (const char *figure : {"cell_width", "cell_height", "grid_width", "grid_height"})
        minimal.push_back(std::to_string(int(first.figure(figure))));
    minimal.push_back(pictures().folder.toStdString());
    // The smallest program's own warm-up run, checked but not counted.
    if (!succeeded(state, runChild(minimal), "the minimal program"))
        return;
    Pairs longest, over;
    for (auto _ : state) {
        // The two sides take turns within each iteration, so both see much the same state of the
        // machine.
        const Run program = runProgram("wheel");
        const Run small = runChild(minimal);
        if (!succeeded(state, program, "the program") || !succeeded(state, small, "the minimal program"))
            return;
        // Each pair records the program's figure beside the smallest program's figure from the
        // same iteration.
        longest.add(program.figure("longest_frame_ms"), small.figure("longest_frame_ms"));
        over.add(program.figure("over_16ms"), small.figure("over_16ms"));
        state.SetIterationTime(program.figure("longest_frame_ms") / 1000);
    }
    state.counters["program_longest_frame_ms"] = longest.medianA();
    state.counters["minimal_longest_frame_ms"] = longest.medianB();
    state.counters["longest_frame_ratio"] = longest.ratio();
    state.counters["program_frames_over_16ms"] = over.medianA();
    state.counters["minimal_frames_over_16ms"] = over.medianB();
}

// ---- the children ----------------------------------------------------------------------------

// Turns the wheel over `view`'s centre, a notch down every kNotchMs, and hands the frames
// presented from the first notch to 300 ms after the last to `done`.
void turnWheel(frame_probe::Probe &probe, QQuickItem *view, const std::string &figures = {})
{
    // The timer is a child of the view and goes with it. The counter and start time sit in shared
    // pointers, so every copy of the lambdas sees one value. The timer fires 41 times: 40 notches,
    // then the stop.
    auto *timer = new QTimer(view);
    auto n = std::make_shared<int>(0);
    auto from = std::make_shared<qint64>(0);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kNotchMs);
    QQuickWindow *window = view->window();
    const QPointF at = frame_probe::centreOf(view);
    QObject::connect(timer, &QTimer::timeout, view, [=, &probe] {
        // On the tick after the 40th notch, waits 300 ms so that late frames reach the log, then
        // measures the gaps from the first notch to now.
        if (*n == kNotches) {
            timer->stop();
            QTimer::singleShot(300, view, [=, &probe] {
                const std::vector<qint64> log = probe.stopLog();
                const frame_probe::FrameGaps g = frame_probe::gaps(log, *from, nowNs());
                frame_probe::finish(figures + "longest_frame_ms=" + std::to_string(g.longestMs) + " frames=" +
                                    std::to_string(g.frames) + " over_16ms=" + std::to_string(g.over16ms));
            });
            return;
        }
        // Logging starts at the first notch, so frames drawn before the scrolling are left out.
        if (*n == 0) {
            probe.startLog();
            *from = nowNs();
        }
        ++*n;
        // An angle delta of −120 eighths of a degree is one standard downward notch, placed at the
        // view's centre.
        auto *wheel = new QWheelEvent(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // Stamped as the system stamps its input: a view that sees notches without times takes
        // them as one and stops scrolling after a few.
        wheel->setTimestamp(ulong(nowNs() / 1'000'000));
        // Posted to the window, so the event takes the normal delivery path to the item under the
        // point; Qt takes ownership of a posted event.
        QCoreApplication::postEvent(window, wheel);
    });
    timer->start();
}

// Drives one program child through its stages: spinner, catalogue in the controller, home card
// with a drawn picture, click on the live tab, grid shown, then the wheel. "wait" reports at the
// catalogue, "home" at the home card, and "wheel" after the wheel.
class ProgramTask
{
public:
    ProgramTask(QQuickWindow &window, UiServices &services, std::string task)
        : m_probe(&window)
        , m_controller(*services.controller())
        , m_task(std::move(task))
    {
        // The log starts at construction, so no frame after the window exists is missed; "wait"
        // later counts only frames after the spinner.
        m_probe.startLog();
        // `changed` may fire many times; checking m_catalogueNs == 0 makes loaded run only once,
        // at the first change that has content.
        QObject::connect(&m_controller, &AppController::changed, &window, [this] {
            if (m_catalogueNs == 0 && m_controller.currentContent())
                loaded();
        });
        // A 90 s watchdog, below the driver's 120 s limit, so the child reports its own failure.
        QTimer::singleShot(90s, &window,
                           [this] { frame_probe::fail("the program did not finish " + m_task); });
    }

private:
    QQuickItem *root() const { return m_probe.window()->contentItem(); }

    // Searches the item tree depth first, skipping whole subtrees that are hidden or fully
    // transparent, and returns the first item that passes `test` and is shown in the window.
    QQuickItem *shown(const std::function<bool(QQuickItem *)> &test) const
    {
        std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
            if (!item->isVisible() || item->opacity() <= 0)
                return nullptr;
            if (test(item) && frame_probe::shownInWindow(item))
                return item;
            for (QQuickItem *child : item->childItems()) {
                if (QQuickItem *found = find(child))
                    return found;
            }
            return nullptr;
        };
        return find(root());
    }

    // A home card whose picture is drawn.
    bool cardWithPicture() const
    {
        // Status 1 is Image.Ready; the source prefix picks images served through the "art" image
        // provider.
        return shown([](QQuickItem *i) {
                   return i->metaObject()->className() == QByteArrayLiteral("QQuickImage") &&
                          i->property("status").toInt() == 1 &&
                          i->property("source").toString().startsWith(u"image://art");
               }) != nullptr;
    }

    void loaded()
    {
        // The home build is measured from here, in wall time and in the GUI thread's CPU time.
        m_catalogueNs = nowNs();
        m_guiCpuNs = threadCpuNs();
        if (m_task == "wait") {
            const std::vector<qint64> frames = m_probe.stopLog();
            // Without a spinner frame there is no start for the rate, so the child fails instead.
            if (m_spinnerNs == 0)
                frame_probe::fail("the catalogue came before the spinner was drawn");
            const auto drawn =
                std::count_if(frames.begin(), frames.end(), [&](qint64 f) { return f > m_spinnerNs; });
            const double seconds = double(m_catalogueNs - m_spinnerNs) / 1e9;
            frame_probe::finish(
                "frames_per_s=" + std::to_string(double(drawn) / seconds) +
                " cores=" + std::to_string(double(frame_probe::cpuNs() - m_spinnerCpuNs) / 1e9 / seconds) +
                " load_ms=" + std::to_string(seconds * 1000));
        }
        // Every task goes on to wait for a home card with its picture drawn.
        m_probe.expect([this] { return cardWithPicture(); }, [this](qint64 frame) { homeShown(frame); });
    }

public:
    // Counts from the first frame that shows the home page's spinner.
    void start()
    {
        // Records the time of the first frame showing the spinner named "homeLoading", and the
        // process CPU time when that frame is reported.
        m_probe.expect(
            [this] { return shown([](QQuickItem *i) { return i->objectName() == u"homeLoading"; }); },
            [this](qint64 frame) {
                m_spinnerNs = frame;
                m_spinnerCpuNs = frame_probe::cpuNs();
            });
    }

private:
    // The "home" figures run from the catalogue's arrival to this frame.
    void homeShown(qint64 frame)
    {
        if (m_task == "home")
            frame_probe::finish("build_ms=" + std::to_string(ms(frame - m_catalogueNs)) +
                                " gui_cpu_ms=" + std::to_string(ms(threadCpuNs() - m_guiCpuNs)));
        // The live section is opened only once frame_probe reports the window at rest.
        frame_probe::whenAtRest(m_probe.window(), [this](bool) { switchToLive(); });
    }

    void switchToLive()
    {
        // With no visible live tab the child fails.
        QQuickItem *tab = shown([](QQuickItem *i) { return i->objectName() == u"liveTab"; });
        if (!tab)
            frame_probe::fail("the live section's tab is not shown");
        // The expectation is set before the click is posted, so the first frame that meets it
        // after the click is the one caught.
        m_probe.expect(
            [this] {
                // The grid is looked up again at each check; the condition needs the live section,
                // the grid, and its first cell shown.
                m_grid = shown([](QQuickItem *i) { return i->objectName() == u"catalogGrid"; });
                return m_controller.section() == AppSection::live && m_grid &&
                       frame_probe::shownInWindow(frame_probe::viewItem(m_grid, 0));
            },
            [this](qint64) {
                frame_probe::whenAtRest(m_probe.window(), [this](bool) {
                    // Each figure becomes "name=whole number " with the fraction cut off: a cell
                    // width of 173.6 prints as "cell_width=173 ". These four figures come before
                    // the frame figures in the child's report.
                    const auto figure = [this](const char *name, qreal value) {
                        return std::string(name) + "=" + std::to_string(int(value)) + " ";
                    };
                    turnWheel(m_probe, m_grid,
                              figure("cell_width", m_grid->property("cellWidth").toReal()) +
                                  figure("cell_height", m_grid->property("cellHeight").toReal()) +
                                  figure("grid_width", m_grid->width()) +
                                  figure("grid_height", m_grid->height()));
                });
            });
        // Clicks at the centre of the live tab.
        frame_probe::postClick(m_probe.window(), frame_probe::centreOf(tab));
    }

    frame_probe::Probe m_probe;
    AppController &m_controller;
    std::string m_task;
    QQuickItem *m_grid = nullptr;
    qint64 m_catalogueNs = 0;
    qint64 m_guiCpuNs = 0;
    qint64 m_spinnerNs = 0;
    qint64 m_spinnerCpuNs = 0;
};

// The task is static because the hook runs later, inside program::run, and the task must outlive
// that call. argc is passed as 1, so the program sees only argv[0] and not "--child TASK".
int programChild(char **argv)
{
    static std::unique_ptr<ProgramTask> task;
    const std::string name = argv[2];
    program::Hooks hooks;
    hooks.windowCreated = [name](QQuickWindow &window, UiServices &services) {
        task = std::make_unique<ProgramTask>(window, services, name);
        task->start();
    };
    return program::run(1, argv, hooks);
}

// The channel names and pictures of the stored catalogue's live section, in its order.
class Channels : public QAbstractListModel
{
public:
    explicit Channels(QString folder)
        : m_folder(std::move(folder))
    {}
    // A flat list of 40,000 rows at the root and none under any valid parent.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : kChannels; }
    // Every value is computed from the row alone: row 130 gives "Canal 130", "Grupo 30" and
    // folder/2.png (130 % 64 = 2). Any role other than the first two, the logo role among them,
    // returns the file URL.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int i = index.row();
        switch (role) {
        case Qt::UserRole:
            return QString(u"Canal "_s + QString::number(i));
        case Qt::UserRole + 1:
            return u"Grupo "_s + QString::number(i % 50);
        default:
            return QUrl::fromLocalFile(m_folder + u'/' + QString::number(i % kPictures) + u".png"_s);
        }
    }
    QHash<int, QByteArray> roleNames() const override
    {
        // These names match the delegate's required properties.
        return {{Qt::UserRole, "name"}, {Qt::UserRole + 1, "detail"}, {Qt::UserRole + 2, "logo"}};
    }

private:
    QString m_folder;
};

// A 1280×800 window with the grid set against its bottom edge, sized from the program's figures.
// Each card is 155 wide and its picture is decoded off the GUI thread at 143×86; StopAtBounds
// keeps the wheel from scrolling past either end.
constexpr char kGrid[] = R"(
import QtQuick
Window {
    id: win
    width: 1280; height: 800; visible: true; color: "#111318"
    required property var channels
    required property int cellWidth
    required property int cellHeight
    required property int gridWidth
    required property int gridHeight
    GridView {
        objectName: "grid"
        x: 0; y: parent.height - height
        width: win.gridWidth; height: win.gridHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: win.cellWidth; cellHeight: win.cellHeight
        model: win.channels
        delegate: Item {
            id: card
            required property string name
            required property string detail
            required property url logo
            width: 155; height: GridView.view.cellHeight - 18
            Rectangle {
                width: 155; height: 98; radius: 10; color: "#22252d"
                Image {
                    anchors.fill: parent; anchors.margins: 6
                    asynchronous: true; fillMode: Image.PreserveAspectFit
                    sourceSize.width: 143; sourceSize.height: 86
                    source: card.logo
                }
            }
            Text { y: 105; width: 155; text: card.name; color: "white"; font.pixelSize: 12; elide: Text.ElideRight }
            Text { y: 123; width: 155; text: card.detail; color: "#9aa0ac"; font.pixelSize: 10; elide: Text.ElideRight }
        }
    }
}
)";

// Expects argv as built by BM_WheelOverGrid200k and fails if it has fewer than seven entries.
int minimalChild(int argc, char **argv)
{
    if (argc < 7)
        frame_probe::fail("--minimal CELL_WIDTH CELL_HEIGHT GRID_WIDTH GRID_HEIGHT PICTURES");
    // The graphics API has to be chosen before any window is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    Channels channels(QString::fromLocal8Bit(argv[6]));
    QQmlApplicationEngine engine;
    // The initial properties are set before loading, because the window declares them as required.
    engine.setInitialProperties({{u"channels"_s, QVariant::fromValue<QObject *>(&channels)},
                                 {u"cellWidth"_s, std::atoi(argv[2])},
                                 {u"cellHeight"_s, std::atoi(argv[3])},
                                 {u"gridWidth"_s, std::atoi(argv[4])},
                                 {u"gridHeight"_s, std::atoi(argv[5])}});
    engine.loadData(kGrid);
    // The root object of kGrid is a Window, which is a QQuickWindow.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        frame_probe::fail("the grid did not load");
    frame_probe::Probe probe(window);
    QQuickItem *grid = frame_probe::findNamed(window->contentItem(), u"grid"_s);
    // Follows the program's sequence (first cell shown, window at rest, then the wheel) but adds
    // no geometry figures.
    probe.expect([grid] { return frame_probe::shownInWindow(frame_probe::viewItem(grid, 0)); },
                 [&probe, grid](qint64) {
                     frame_probe::whenAtRest(grid, [&probe, grid](bool) { turnWheel(probe, grid); });
                 });
    return app.exec();
}

} // namespace

// Each benchmark reports the manual time the children measured, in milliseconds, over kProcesses
// iterations.
#define MOTION_ROW(name)                                                                                     \
    BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kProcesses)
MOTION_ROW(BM_WhileTheListLoads);
MOTION_ROW(BM_HomeBuild200k);
MOTION_ROW(BM_WheelOverGrid200k);

// Child modes are picked before the driver makes its own QGuiApplication; the driver needs one to
// draw the pictures with QPainter and to know its own path.
int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return programChild(argv);
    if (argc >= 2 && std::strcmp(argv[1], "--minimal") == 0)
        return minimalChild(argc, argv);
    QGuiApplication app(argc, argv);
    // Records in the benchmark's context which cores both sides ran on.
    benchmark::AddCustomContext("cores_of_both_sides",
                                child_process::describeCpus(child_process::benchCpus()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
