// The screens over stored catalogues, each figure what the user waits for in a fresh process,
// beside the smallest Qt Quick program of the same shape (minimal_quick.cpp) started, pinned and
// timed alike. The two sides run in turn (which one starts a pair alternates), five pairs a row;
// each row prints both medians and the median of the ratios pair by pair, and a summary follows.
//
// - start-up with 200,000 mixed titles stored (anchor_catalogue.h: channels, radio, films and
//   series with everything a panel lists), to the first frame that shows the home page's cards:
//   the time, the peak of resident memory (VmHWM) and the resident memory at that frame, the
//   window's first frame, and the frames drawn per second while the catalogue loads;
// - the same with a 1,000,000-entry M3U list stored, and the size of its stored catalogue beside
//   the list's;
// - clicks on the section tabs of the 200,000 mixed titles, each to the first frame that shows the
//   section: the first switch from the home page, then every later one (other sections, the same
//   section again, the home page and back);
// - a search keystroke in a grid of 200,000 channels to the frame that shows the filtered grid,
//   from the key and from the end of the typing pause (the call its timer makes, the filter
//   included);
// - that grid flicked through, and scrolled with the mouse wheel, while its pictures load from a
//   loopback server: the longest frame, and each wheel notch to the frame that shows it.
//
// Every time runs from the input (the click, key or wheel notch posted to the window) to the first
// frame presented after a scene sync that saw the change (frame_probe.h); start-up from the start
// of the process. Every child is a fresh process on a fresh copy of the data folder whose files
// have left the page cache (a first start after the machine started; the program and the
// libraries stay cached). Runs on a display: `make bench` starts it on a virtual X server. The
// cores both sides run on are PALIMOR_BENCH_CPUS ("0,1", "all"), else the first two this process
// may use. PALIMOR_BENCH_VERBOSE prints every child's figures; PALIMOR_BENCH_HOMES keeps the data
// homes in that folder.
#include "ui_bench.h"

#include "anchor_catalogue.h"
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
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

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

// Every channel has an address of its own; the pictures repeat every 64 channels (the anchor
// catalogues' addresses are names, each shown as one of the 64).
struct LogoServer
{
    LogoServer()
    {
        for (int i = 0; i < kLogos; ++i)
            pngs.push_back(logoPng(i));
        server.setHandler([this](const test_support::TestRequest &r) {
            // "<n>.png" is picture n; any other name one picked by the name.
            const QString name = QString::fromLatin1(r.path).section(u'/', -1).section(u'.', 0, 0);
            bool numbered = false;
            const int number = name.toInt(&numbered);
            const int n = numbered ? number : int(qHash(name) % kLogos);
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

// The data homes and the children's copies: a temporary folder, or one kept inside
// PALIMOR_BENCH_HOMES when that is set (to profile a child by hand afterwards).
QTemporaryDir &scratch()
{
    static QTemporaryDir dir = [] {
        const QString kept = qEnvironmentVariable("PALIMOR_BENCH_HOMES");
        if (kept.isEmpty())
            return QTemporaryDir();
        QDir().mkpath(kept);
        QTemporaryDir inside(QDir(kept).filePath(u"homes-XXXXXX"_s));
        inside.setAutoRemove(false);
        return inside;
    }();
    return dir;
}

const DataHome &liveHome()
{
    static const DataHome home = makeDataHome(u"live"_s, channels());
    return home;
}

// The cores of both sides, said with every row.
std::string coresLabel()
{
    return "cores " + child_process::describeCpus(child_process::benchCpus()) +
           "; data files out of the page cache, program and libraries cached";
}

// The copy's files keep their times, and are written out and dropped from the page cache, as
// after a restart of the machine.
bool copyFileCold(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        return false;
    QFile copy(to);
    copy.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
    const int fd = ::open(QFile::encodeName(to).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    return true;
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
        } else if (!copyFileCold(path, target)) {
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

DataHome makeDataHome(const QString &name, const PlaylistContent &content, std::string kinds,
                      qint64 listBytes)
{
    DataHome home;
    home.kinds = std::move(kinds);
    home.listBytes = listBytes;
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

const DataHome &mixedHome()
{
    static const DataHome home = [] {
        const anchor_catalogue::Answers answers = anchor_catalogue::answers(200'000, logoBase());
        return makeDataHome(u"mixed"_s, anchor_catalogue::mixed(answers), "movie,series,live",
                            answers.bytes());
    }();
    return home;
}

const DataHome &millionHome()
{
    static const DataHome home = [] {
        const anchor_catalogue::List list = anchor_catalogue::m3u(1'000'000, logoBase());
        return makeDataHome(u"million"_s, list.content, "live,movie,series", list.text.size());
    }();
    return home;
}

qint64 catalogueFileBytes(const DataHome &home)
{
    const QDir folder(QDir(home.root).filePath(u"data/palimor-duru-player/PalimorDURUPlayer"_s));
    const QString stem = home.catalogueName.chopped(int(QStringLiteral(".json").size()));
    qint64 bytes = 0;
    for (const QFileInfo &file : folder.entryInfoList({stem + u"*"_s}, QDir::Files))
        bytes += file.size();
    return bytes;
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
                     {beside("palimor-minimal-quick"), task, run.catalogue.toStdString(), home.kinds})));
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

// ---- the rows --------------------------------------------------------------------------------

void compare(benchmark::State &state, const DataHome &home, const std::string &task,
             const std::function<double(const Run &, const Run &, int, int)> &figures)
{
    if (!succeeded(state, runProgram(task, home), "the program") ||
        !succeeded(state, runMinimal(task, home), "the minimal program"))
        return;
    int notAtRest = 0;
    int pair = 0;
    for (auto _ : state) {
        Run program, minimal;
        int programPosters = 0, minimalPosters = 0;
        const auto runOne = [&](bool ofProgram) {
            const int served = postersServed();
            if (ofProgram)
                program = runProgram(task, home);
            else
                minimal = runMinimal(task, home);
            (ofProgram ? programPosters : minimalPosters) = postersServed() - served;
        };
        const bool programFirst = pair++ % 2 == 0;
        runOne(programFirst);
        runOne(!programFirst);
        if (!succeeded(state, program, "the program") || !succeeded(state, minimal, "the minimal program"))
            return;
        if (program.figure("at_rest") == 0 || minimal.figure("at_rest") == 0)
            ++notAtRest;
        state.SetIterationTime(figures(program, minimal, programPosters, minimalPosters) / 1000);
    }
    // Pairs in which a side never came to rest before its input (then acted after 20 s anyway).
    if (notAtRest > 0)
        state.counters["not_at_rest"] = notAtRest;
    state.SetLabel(coresLabel());
}

namespace {

// Start-up to the first frame that shows cards, with the memory and the frames drawn meanwhile.
void startup(benchmark::State &state, const DataHome &home, const std::string &what)
{
    Pairs time, peak, resident, firstFrame, catalogue, loadingFps;
    compare(state, home, "startup", [&](const Run &p, const Run &m, int, int) {
        time.add(msSinceStart(p, "cards_frame_ns"), msSinceStart(m, "cards_frame_ns"));
        peak.add(p.figure("peak_resident_kB") / 1000, m.figure("peak_resident_kB") / 1000);
        resident.add(p.figure("resident_kB") / 1000, m.figure("resident_kB") / 1000);
        firstFrame.add(msSinceStart(p, "first_frame_ns"), msSinceStart(m, "first_frame_ns"));
        catalogue.add(msSinceStart(p, "catalogue_ns"), msSinceStart(m, "catalogue_ns"));
        // The frames of the window from its first one to the one with the cards: the loading page.
        const auto fps = [](const Run &r) {
            const double seconds = (r.figure("cards_frame_ns") - r.figure("first_frame_ns")) / 1e9;
            return seconds > 0 ? r.figure("frames_to_cards") / seconds : 0;
        };
        loadingFps.add(fps(p), 0);
        return time.a.back();
    });
    // Where the start goes: the window's first frame, and the catalogue read and ready.
    state.counters["program_first_frame_ms"] = firstFrame.medianA();
    state.counters["minimal_first_frame_ms"] = firstFrame.medianB();
    state.counters["program_catalogue_ms"] = catalogue.medianA();
    state.counters["minimal_catalogue_ms"] = catalogue.medianB();
    state.counters["program_resident_MB"] = resident.medianA();
    state.counters["minimal_resident_MB"] = resident.medianB();
    report(state, "start-up, " + what + ": to the home's cards (ms)", "ms", time);
    report(state, "peak memory to the home's cards, " + what + " (MB, VmHWM)", "peak_MB", peak);
    report(state, "frames a second drawn while loading, " + what, "loading_fps", loadingFps, false);
}

void BM_StartupMixed200k(benchmark::State &state)
{
    startup(state, mixedHome(), "200k mixed stored");
}

void BM_StartupM3u1M(benchmark::State &state)
{
    const DataHome &home = millionHome();
    startup(state, home, "1M stored");
    state.counters["list_MB"] = double(home.listBytes) / 1e6;
    state.counters["catalogue_files_MB"] = double(catalogueFileBytes(home)) / 1e6;
    Pairs files;
    files.add(double(catalogueFileBytes(home)) / 1e6, double(home.listBytes) / 1e6);
    report(state, "stored catalogue against its list, 1M (MB)", "catalogue_files_MB", files, false);
}

void BM_SectionSwitchesMixed200k(benchmark::State &state)
{
    Pairs first, later, worst;
    compare(state, mixedHome(), "switches", [&](const Run &p, const Run &m, int, int) {
        first.add(p.figure("first_switch_ms"), m.figure("first_switch_ms"));
        later.add(p.figure("later_switch_ms"), m.figure("later_switch_ms"));
        worst.add(p.figure("later_switch_max_ms"), m.figure("later_switch_max_ms"));
        return later.a.back();
    });
    report(state, "first section switch, 200k mixed: click to frame (ms)", "first_ms", first);
    report(state, "later section switches, 200k mixed: median click to frame (ms)", "later_ms", later);
    report(state, "later section switches, 200k mixed: slowest (ms)", "later_max_ms", worst);
}

void BM_SearchKeystroke200k(benchmark::State &state)
{
    Pairs pause, key;
    compare(state, liveHome(), "search", [&](const Run &p, const Run &m, int, int) {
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
    compare(state, liveHome(), "scroll",
            [&](const Run &p, const Run &m, int programPosters, int minimalPosters) {
                longest.add(p.figure("longest_frame_ms"), m.figure("longest_frame_ms"));
                frames.add(p.figure("over_16ms"), m.figure("over_16ms"));
                posters.add(programPosters, minimalPosters);
                return longest.a.back();
            });
    report(state, "flick with posters loading: longest frame (ms, target 16)", "longest_frame_ms", longest);
    state.counters["program_frames_over_16ms"] = frames.medianA();
    state.counters["minimal_frames_over_16ms"] = frames.medianB();
    state.counters["program_posters"] = posters.medianA();
    state.counters["minimal_posters"] = posters.medianB();
}

void BM_WheelWithPosters200k(benchmark::State &state)
{
    Pairs longest, median;
    compare(state, liveHome(), "wheel", [&](const Run &p, const Run &m, int, int) {
        longest.add(p.figure("longest_notch_ms"), m.figure("longest_notch_ms"));
        median.add(p.figure("median_notch_ms"), m.figure("median_notch_ms"));
        return longest.a.back();
    });
    report(state, "wheel with posters loading: slowest notch to frame (ms)", "longest_notch_ms", longest);
    report(state, "wheel with posters loading: median notch to frame (ms)", "median_notch_ms", median);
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
        m_probe.startLog();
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
        const std::vector<qint64> frames = m_probe.stopLog();
        if (m_task == "startup")
            frame_probe::finish("cards_frame_ns=" + std::to_string(frame) +
                                " first_frame_ns=" + std::to_string(m_probe.firstFrameNs()) +
                                " catalogue_ns=" + std::to_string(m_catalogueNs) +
                                " frames_to_cards=" + std::to_string(frames.size()) +
                                " resident_kB=" + std::to_string(frame_probe::statusKb("VmRSS:")) +
                                " peak_resident_kB=" + std::to_string(frame_probe::statusKb("VmHWM:")));
        frame_probe::whenAtRest(m_probe.window(), [this](bool rested) {
            m_rested = rested;
            if (m_task == "home-search")
                typeOnHome();
            else if (m_task == "switches")
                nextSwitch();
            else
                switchTo("live", [this] { afterSwitch(); });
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

    static AppSection sectionOf(const std::string &step)
    {
        if (step == "movie")
            return AppSection::movies;
        if (step == "series")
            return AppSection::series;
        if (step == "home")
            return AppSection::home;
        return AppSection::live;
    }

    bool showsSection(AppSection section)
    {
        if (m_controller.section() != section)
            return false;
        if (section != AppSection::home)
            return gridShows();
        QQuickItem *home = shown([](QQuickItem *i) { return frame_probe::isOfType(i, "HomePage"); });
        return home && shown([](QQuickItem *i) { return frame_probe::isOfType(i, "Card", true); }, home);
    }

    // A click on the tab of `step` ("live", "movie", "series", "home"), timed to the frame that
    // shows its section.
    void switchTo(const std::string &step, std::function<void()> then)
    {
        static const std::map<std::string, QString> tabs = {{"live", u"liveTab"_s},
                                                            {"movie", u"moviesTab"_s},
                                                            {"series", u"seriesTab"_s},
                                                            {"home", u"homeTab"_s}};
        const QString name = tabs.at(step);
        QQuickItem *tab = shown([&](QQuickItem *i) { return i->objectName() == name; });
        if (!tab)
            frame_probe::fail("the tab " + name.toStdString() + " is not shown");
        const AppSection section = sectionOf(step);
        m_probe.expect([this, section] { return showsSection(section); },
                       [this, then](qint64 frame) {
                           m_switches.push_back(ms(frame - m_inputNs));
                           m_lastStages = m_probe.stages(m_inputNs, frame);
                           then();
                       });
        m_inputNs = frame_probe::postClick(m_probe.window(), frame_probe::centreOf(tab));
        m_probe.inputPosted();
    }

    void nextSwitch()
    {
        const std::vector<std::string> &steps = frame_probe::switchSteps();
        if (m_switches.size() == steps.size())
            frame_probe::finish(frame_probe::switchFigures(m_switches) +
                                " at_rest=" + std::to_string(int(m_rested)));
        switchTo(steps[m_switches.size()], [this] {
            frame_probe::whenAtRest(m_probe.window(), [this](bool rested) {
                m_rested = m_rested && rested;
                nextSwitch();
            });
        });
    }

    void afterSwitch()
    {
        frame_probe::whenAtRest(m_probe.window(), [this](bool rested) {
            m_rested = m_rested && rested;
            if (m_task == "search")
                type();
            else if (m_task == "wheel")
                wheel();
            else
                scroll();
        });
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

    void wheel()
    {
        frame_probe::wheelThrough(m_probe, m_grid, [this](std::vector<double> notches) {
            frame_probe::finish("longest_notch_ms=" + std::to_string(frame_probe::largestOf(notches)) +
                                " median_notch_ms=" + std::to_string(frame_probe::medianOf(notches)) +
                                " notches=" + std::to_string(notches.size()) +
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
    std::vector<double> m_switches;
    std::string m_lastStages;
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
    std::printf("\n%-70s %10s %10s %8s\n", "first time in a fresh process, median of each side", "program",
                "minimal", "ratio");
    for (const SummaryLine &line : summary()) {
        if (line.withMinimal)
            std::printf("%-70s %10.1f %10.1f %7.2fx\n", line.label.c_str(), line.program, line.minimal,
                        line.ratio);
        else if (line.minimal > 0)
            std::printf("%-70s %10.1f %10s %7.2fx of %.1f\n", line.label.c_str(), line.program, "-",
                        line.ratio, line.minimal);
        else
            std::printf("%-70s %10.1f %10s %8s\n", line.label.c_str(), line.program, "-", "-");
    }
    std::printf("%s\n", coresLabel().c_str());
    std::fflush(stdout);
}

} // namespace
} // namespace ui_bench

#define UI_ROW(name)                                                                                         \
    BENCHMARK(ui_bench::name)                                                                                \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(ui_bench::kProcesses)
UI_ROW(BM_StartupMixed200k);
UI_ROW(BM_StartupM3u1M);
UI_ROW(BM_SectionSwitchesMixed200k);
UI_ROW(BM_SearchKeystroke200k);
UI_ROW(BM_ScrollWithPosters200k);
UI_ROW(BM_WheelWithPosters200k);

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
