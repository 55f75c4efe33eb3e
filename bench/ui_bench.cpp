// The screens over a stored catalogue of 200,000 channels, each figure what the user waits for in
// a fresh process (the first start, the first switch, the first search, the first scroll of the
// process), beside the smallest Qt Quick program of the same shape (minimal_quick.cpp) started,
// pinned and timed alike. The two sides run in turn, five processes each; each row prints both
// medians and the median of the ratios pair by pair, and a summary follows the rows.
//
// - start-up with the catalogue stored, to the first frame that shows the first row of cards,
//   and the resident memory at that frame;
// - a click on the live section's tab to the first frame that shows its grid;
// - a search keystroke in the grid's section to the frame that shows the filtered grid, from the
//   key and from the end of the typing pause (the call its timer makes, the filter included);
// - the grid flicked through while its pictures load from a loopback server: the longest frame.
//
// Every time runs from the input (the click or key posted to the window) to the first frame
// presented after a scene sync that saw the change (frame_probe.h). Runs on a display: `make
// bench` starts it on a virtual X server. PALIMOR_BENCH_CPUS picks the cores both sides run on
// ("0,1" unless set; "all" for none).
#include "ui_bench.h"

#include "app/program.h"
#include "frame_probe.h"

#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/secret_store.h"
#include "core/data/user_data.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"

#include "support/http_test_server.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using child_process::Pairs;
using child_process::Run;
using frame_probe::ms;

namespace ui_bench {
namespace {

constexpr int kChannels = 200'000;
constexpr int kLogos = 64;

// ---- the driver's side: pictures, data homes, children ---------------------------------------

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

// Every channel has an address of its own; the pictures repeat every 64 channels.
struct LogoServer
{
    LogoServer()
    {
        for (int i = 0; i < kLogos; ++i)
            pngs.push_back(logoPng(i));
        server.setHandler([this](const test_support::TestRequest &r) {
            const int n = QString::fromLatin1(r.path).section(u'/', -1).section(u'.', 0, 0).toInt();
            test_support::TestReply reply;
            reply.headers = {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=86400"}};
            reply.body = pngs[size_t(n % kLogos)];
            return reply;
        });
    }
    std::vector<QByteArray> pngs;
    test_support::HttpTestServer server;
};

LogoServer &logos()
{
    static LogoServer instance;
    return instance;
}

PlaylistContent channels()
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
    const QString base = logoBase();
    for (int i = 0; i < kChannels; ++i) {
        MediaItemFields f;
        f.kind = MediaKind::live;
        f.streamID = QString::number(i);
        f.id = u"live-m3u-"_s + f.streamID;
        f.name = u"Canal "_s + QString::number(i);
        f.categoryID = QString::number(i % 200);
        f.logo = Uri::parse(base + u"/logo/"_s + QString::number(i) + u".png"_s);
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

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

const DataHome &liveHome()
{
    static const DataHome home = makeDataHome(u"live"_s, channels());
    return home;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

std::string beside(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(name)).toStdString();
}

// A copy of the home for one child, and the environment that points the child at it.
struct RunHome
{
    explicit RunHome(const DataHome &home)
    {
        path = QDir(scratch().path()).filePath(u"run"_s);
        QDir(path).removeRecursively();
        if (!copyTree(QDir(home.root).filePath(u"data"_s), QDir(path).filePath(u"data"_s)))
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(home.root));
        for (const char *folder : {"config", "runtime"})
            QDir().mkpath(QDir(path).filePath(QString::fromLatin1(folder)));
        // The caches of the system's libraries (compiled shaders, fonts) are the machine's and
        // kept from run to run, as on a user's machine after the first start; the program's own
        // (its pictures) are in the data folder, fresh for every run.
        cache = QDir(scratch().path()).filePath(u"cache"_s);
        QDir().mkpath(cache);
        QFile::setPermissions(QDir(path).filePath(u"runtime"_s),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        catalogue =
            QDir(path).filePath(u"data/palimor-duru-player/PalimorDURUPlayer/"_s + home.catalogueName);
    }

    child_process::Options options(std::vector<std::string> argv) const
    {
        const std::string h = path.toStdString();
        return child_process::Options{.argv = std::move(argv),
                                      .env = {"HOME=" + h, "XDG_DATA_HOME=" + h + "/data",
                                              "XDG_CONFIG_HOME=" + h + "/config",
                                              "XDG_CACHE_HOME=" + cache.toStdString(),
                                              "XDG_RUNTIME_DIR=" + h + "/runtime", "QT_QPA_PLATFORM=xcb"},
                                      .cpus = child_process::benchCpus(),
                                      .limit = 120s};
    }

    QString path;
    QString cache;
    QString catalogue;
};

struct SummaryLine
{
    std::string label;
    double program = 0;
    double minimal = 0;
    double ratio = 0;
    bool withMinimal = true;
};

std::vector<SummaryLine> &summary()
{
    static std::vector<SummaryLine> lines;
    return lines;
}

} // namespace

QString logoBase()
{
    return logos().server.baseUrl();
}

int postersServed()
{
    return logos().server.requestCount();
}

DataHome makeDataHome(const QString &name, const PlaylistContent &content)
{
    DataHome home;
    home.root = QDir(scratch().path()).filePath(name);
    const QString folder = QDir(home.root).filePath(u"data/palimor-duru-player/PalimorDURUPlayer"_s);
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
    const QString id = data.playlists().first().id;
    test_support::runTask(data.saveCatalog(id, content), 120s);
    test_support::runTask(data.flush(), 60s);
    home.catalogueName = DataFiles::catalog(id);
    return home;
}

namespace {

// With PALIMOR_BENCH_VERBOSE set, every child's figures as it printed them.
Run shown(const char *side, const std::string &task, Run run)
{
    if (qEnvironmentVariableIsSet("PALIMOR_BENCH_VERBOSE")) {
        std::string figures;
        for (const auto &[name, value] : run.figures)
            figures += " " + name + "=" + std::to_string(value);
        std::fprintf(stderr, "%s %s:%s\n", side, task.c_str(), run.ok ? figures.c_str() : run.tail().c_str());
    }
    return run;
}

} // namespace

Run runProgram(const std::string &task, const DataHome &home)
{
    const RunHome run(home);
    return shown("program", task,
                 child_process::run(
                     run.options({QCoreApplication::applicationFilePath().toStdString(), "--child", task})));
}

Run runMinimal(const std::string &task, const DataHome &home)
{
    const RunHome run(home);
    return shown("minimal", task,
                 child_process::run(run.options(
                     {beside("palimor-minimal-quick"), task, run.catalogue.toStdString(), "live"})));
}

bool succeeded(benchmark::State &state, const Run &run, const char *side)
{
    if (run.ok)
        return true;
    state.SkipWithError((std::string(side) + " failed: " + run.tail()).c_str());
    return false;
}

void report(benchmark::State &state, const std::string &label, const std::string &name, const Pairs &pairs,
            bool withMinimal)
{
    state.counters["program_" + name] = pairs.medianA();
    if (withMinimal) {
        state.counters["minimal_" + name] = pairs.medianB();
        state.counters[name + "_ratio"] = pairs.ratio();
    }
    summary().push_back(SummaryLine{label, pairs.medianA(), pairs.medianB(), pairs.ratio(), withMinimal});
}

namespace {

// ---- the rows --------------------------------------------------------------------------------

// Each pair of runs, the program first; one pair first as a warm-up (the binaries and the
// catalogue come into the page cache).
template <typename Figures>
void compare(benchmark::State &state, const std::string &task, Figures &&figures)
{
    const DataHome &home = liveHome();
    if (!succeeded(state, runProgram(task, home), "the program") ||
        !succeeded(state, runMinimal(task, home), "the minimal program"))
        return;
    int notAtRest = 0;
    for (auto _ : state) {
        const int served = postersServed();
        const Run program = runProgram(task, home);
        const int programPosters = postersServed() - served;
        const Run minimal = runMinimal(task, home);
        const int minimalPosters = postersServed() - served - programPosters;
        if (!succeeded(state, program, "the program") || !succeeded(state, minimal, "the minimal program"))
            return;
        if (program.figure("at_rest") == 0 || minimal.figure("at_rest") == 0)
            ++notAtRest;
        state.SetIterationTime(figures(program, minimal, programPosters, minimalPosters) / 1000);
    }
    // Pairs in which a side never came to rest before its input (then acted after 20 s anyway).
    if (notAtRest > 0)
        state.counters["not_at_rest"] = notAtRest;
}

void BM_StartupFirstCards200k(benchmark::State &state)
{
    Pairs time, resident, firstFrame, catalogue;
    compare(state, "startup", [&](const Run &p, const Run &m, int, int) {
        time.add(msSinceStart(p, "cards_frame_ns"), msSinceStart(m, "cards_frame_ns"));
        resident.add(p.figure("resident_kB") / 1024, m.figure("resident_kB") / 1024);
        firstFrame.add(msSinceStart(p, "first_frame_ns"), msSinceStart(m, "first_frame_ns"));
        catalogue.add(msSinceStart(p, "catalogue_ns"), msSinceStart(m, "catalogue_ns"));
        return time.a.back();
    });
    // Where the start goes: the window's first frame, and the catalogue read and ready.
    state.counters["program_first_frame_ms"] = firstFrame.medianA();
    state.counters["minimal_first_frame_ms"] = firstFrame.medianB();
    state.counters["program_catalogue_ms"] = catalogue.medianA();
    state.counters["minimal_catalogue_ms"] = catalogue.medianB();
    report(state, "start-up, 200k stored: first row of cards (ms)", "ms", time);
    report(state, "resident memory after start-up, 200k stored (MiB)", "resident_MiB", resident);
}

void BM_SectionSwitch200k(benchmark::State &state)
{
    Pairs time;
    compare(state, "switch", [&](const Run &p, const Run &m, int, int) {
        time.add(p.figure("switch_ms"), m.figure("switch_ms"));
        return time.a.back();
    });
    report(state, "section switch to 200k: click to frame (ms)", "ms", time);
}

void BM_SearchKeystroke200k(benchmark::State &state)
{
    Pairs pause, key;
    compare(state, "search", [&](const Run &p, const Run &m, int, int) {
        pause.add(p.figure("pause_to_frame_ms"), m.figure("pause_to_frame_ms"));
        key.add(p.figure("key_to_frame_ms"), m.figure("key_to_frame_ms"));
        state.counters["program_hits"] = p.figure("hits");
        state.counters["minimal_hits"] = m.figure("hits");
        return pause.a.back();
    });
    report(state, "search in 200k: end of the typing pause to frame (ms)", "pause_ms", pause);
    report(state, "search in 200k: keystroke to frame (ms)", "key_ms", key);
}

void BM_ScrollWithPosters200k(benchmark::State &state)
{
    Pairs longest, frames, posters;
    compare(state, "scroll", [&](const Run &p, const Run &m, int programPosters, int minimalPosters) {
        longest.add(p.figure("longest_frame_ms"), m.figure("longest_frame_ms"));
        frames.add(p.figure("over_16ms"), m.figure("over_16ms"));
        posters.add(programPosters, minimalPosters);
        return longest.a.back();
    });
    report(state, "scroll with posters loading: longest frame (ms, target 16)", "longest_frame_ms", longest);
    state.counters["program_frames_over_16ms"] = frames.medianA();
    state.counters["minimal_frames_over_16ms"] = frames.medianB();
    state.counters["program_posters"] = posters.medianA();
    state.counters["minimal_posters"] = posters.medianB();
}

// ---- the program's side: one task in a fresh process -----------------------------------------

// Notes when a timer of the controller fires: the end of the typing pause, before the search runs.
struct TimerWatch : QObject
{
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && firedNs == 0)
            firedNs = frame_probe::nowNs();
        return false;
    }
    qint64 firedNs = 0;
};

class ProgramTask
{
public:
    ProgramTask(QQuickWindow &window, UiServices &services, std::string task)
        : m_probe(&window)
        , m_controller(*services.controller())
        , m_task(std::move(task))
    {
        // When the stored catalogue is the controller's.
        QObject::connect(&m_controller, &AppController::changed, &window, [this] {
            if (m_catalogueNs == 0 && m_controller.currentContent())
                m_catalogueNs = frame_probe::nowNs();
        });
        // A child that cannot do its task says so instead of hanging.
        QTimer::singleShot(90s, &window,
                           [this] { frame_probe::fail("the program did not finish " + m_task); });
    }

    void start()
    {
        m_probe.expect(
            [this] { return shown([](QQuickItem *i) { return frame_probe::isOfType(i, "Card", true); }); },
            [this](qint64 frame) { startedUp(frame); });
    }

private:
    QQuickItem *root() const { return m_probe.window()->contentItem(); }

    // The first item shown in the window (its subtree searched only while shown) that passes `test`.
    QQuickItem *shown(const std::function<bool(QQuickItem *)> &test, QQuickItem *under = nullptr) const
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
        return find(under ? under : root());
    }

    void startedUp(qint64 frame)
    {
        if (m_task == "startup")
            frame_probe::finish("cards_frame_ns=" + std::to_string(frame) +
                                " first_frame_ns=" + std::to_string(m_probe.firstFrameNs()) +
                                " catalogue_ns=" + std::to_string(m_catalogueNs) +
                                " resident_kB=" + std::to_string(frame_probe::statusKb("VmRSS:")) +
                                " peak_resident_kB=" + std::to_string(frame_probe::statusKb("VmHWM:")));
        frame_probe::whenAtRest(m_probe.window(), [this](bool rested) {
            m_rested = rested;
            if (m_task == "home-search")
                typeOnHome();
            else
                switchToLive();
        });
    }

    bool gridShows()
    {
        if (!m_grid || !m_grid->isVisible())
            m_grid = shown([](QQuickItem *i) { return i->objectName() == u"catalogGrid"; });
        const qsizetype count = m_controller.visible().items.size();
        return m_grid && count > 0 && m_grid->property("count").toInt() == count &&
               frame_probe::shownInWindow(frame_probe::viewItem(m_grid, 0));
    }

    void switchToLive()
    {
        QQuickItem *tab = shown([](QQuickItem *i) { return i->objectName() == u"liveTab"; });
        if (!tab)
            frame_probe::fail("the live section's tab is not shown");
        m_probe.expect([this] { return m_controller.section() == AppSection::live && gridShows(); },
                       [this](qint64 frame) {
                           if (m_task == "switch")
                               frame_probe::finish("switch_ms=" + std::to_string(ms(frame - m_inputNs)) +
                                                   m_probe.stages(m_inputNs, frame) +
                                                   " at_rest=" + std::to_string(int(m_rested)));
                           frame_probe::whenAtRest(m_probe.window(), [this](bool rested) {
                               m_rested = m_rested && rested;
                               if (m_task == "search")
                                   type();
                               else
                                   scroll();
                           });
                       });
        m_inputNs = frame_probe::postClick(m_probe.window(), frame_probe::centreOf(tab));
        m_probe.inputPosted();
    }

    // The text field of the search pill `pill`, given the focus.
    QQuickItem *focusField(QQuickItem *pill)
    {
        auto *field = pill ? qobject_cast<QQuickItem *>(pill->property("field").value<QObject *>()) : nullptr;
        if (!field)
            frame_probe::fail("the search field is not shown");
        field->forceActiveFocus();
        if (m_probe.window()->activeFocusItem() != field)
            frame_probe::fail("the search field did not take the focus");
        return field;
    }

    // The controller's pause before a search: its single-shot timer (it has no other).
    void watchPause()
    {
        for (QTimer *timer : m_controller.findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
            if (timer->isSingleShot())
                timer->installEventFilter(&m_pause);
        }
    }

    std::string searchFigures(qint64 frame, const std::string &extra)
    {
        if (m_pause.firedNs == 0)
            frame_probe::fail("the end of the typing pause was not seen");
        return "key_to_frame_ms=" + std::to_string(ms(frame - m_inputNs)) +
               " pause_to_frame_ms=" + std::to_string(ms(frame - m_pause.firedNs)) +
               m_probe.stages(m_pause.firedNs, frame, false) + extra +
               " at_rest=" + std::to_string(int(m_rested));
    }

    void type()
    {
        focusField(shown([](QQuickItem *i) { return frame_probe::isOfType(i, "SearchField"); }));
        watchPause();
        const QString query = u"5"_s;
        m_probe.expect([this, query] { return m_controller.searchApplied() == query && gridShows(); },
                       [this](qint64 frame) {
                           frame_probe::finish(
                               searchFigures(frame, " hits=" + std::to_string(m_controller.visible().total)));
                       });
        m_inputNs = frame_probe::postKey(m_probe.window(), Qt::Key_5, query);
        m_probe.inputPosted();
    }

    // The global search of the home page: a word typed at once, its results' first row on screen.
    void typeOnHome()
    {
        focusField(shown([](QQuickItem *i) { return i->objectName() == u"homeSearch"; }));
        watchPause();
        const QString query = u"noche"_s;
        m_probe.expect(
            [this, query] {
                if (m_controller.searchApplied() != query)
                    return false;
                QQuickItem *results =
                    shown([](QQuickItem *i) { return frame_probe::isOfType(i, "GlobalSearchResults"); });
                return results && results->property("query").toString() == query &&
                       shown([](QQuickItem *i) { return frame_probe::isOfType(i, "SearchRow"); }, results);
            },
            [this](qint64 frame) { frame_probe::finish(searchFigures(frame, "")); });
        for (const QChar c : query)
            m_inputNs =
                frame_probe::postKey(m_probe.window(), Qt::Key(Qt::Key_A + (c.unicode() - u'a')), QString(c));
        m_probe.inputPosted();
    }

    void scroll()
    {
        m_probe.startLog();
        frame_probe::flickThrough(m_grid, [this](qint64 from, qint64 to) {
            const frame_probe::FrameGaps g = frame_probe::gaps(m_probe.stopLog(), from, to);
            frame_probe::finish("longest_frame_ms=" + std::to_string(g.longestMs) + " frames=" +
                                std::to_string(g.frames) + " over_16ms=" + std::to_string(g.over16ms) +
                                " cell_width=" + std::to_string(m_grid->property("cellWidth").toDouble()) +
                                " cell_height=" + std::to_string(m_grid->property("cellHeight").toDouble()) +
                                " at_rest=" + std::to_string(int(m_rested)));
        });
    }

    frame_probe::Probe m_probe;
    AppController &m_controller;
    std::string m_task;
    QPointer<QQuickItem> m_grid;
    TimerWatch m_pause;
    qint64 m_inputNs = 0;
    qint64 m_catalogueNs = 0;
    bool m_rested = true;
};

int programChild(char **argv)
{
    static std::unique_ptr<ProgramTask> task;
    const std::string name = argv[2];
    program::Hooks hooks;
    hooks.windowCreated = [name](QQuickWindow &window, UiServices &services) {
        task = std::make_unique<ProgramTask>(window, services, name);
        task->start();
    };
    // The program sees no arguments but its name.
    return program::run(1, argv, hooks);
}

void printSummary()
{
    if (summary().empty())
        return;
    std::printf("\n%-62s %12s %12s %8s\n", "first time in a fresh process, median of each side", "program",
                "minimal", "ratio");
    for (const SummaryLine &line : summary()) {
        if (line.withMinimal)
            std::printf("%-62s %12.1f %12.1f %7.2fx\n", line.label.c_str(), line.program, line.minimal,
                        line.ratio);
        else
            std::printf("%-62s %12.1f %12s %8s\n", line.label.c_str(), line.program, "-", "-");
    }
    std::printf("cores of both sides: %s\n", child_process::describeCpus(child_process::benchCpus()).c_str());
    std::fflush(stdout);
}

} // namespace
} // namespace ui_bench

#define UI_ROW(name)                                                                                         \
    BENCHMARK(ui_bench::name)                                                                                \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(ui_bench::kProcesses)
UI_ROW(BM_StartupFirstCards200k);
UI_ROW(BM_SectionSwitch200k);
UI_ROW(BM_SearchKeystroke200k);
UI_ROW(BM_ScrollWithPosters200k);

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return ui_bench::programChild(argv);
    QGuiApplication app(argc, argv);
    benchmark::AddCustomContext("cores_of_both_sides",
                                child_process::describeCpus(child_process::benchCpus()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui_bench::printSummary();
    return 0;
}
