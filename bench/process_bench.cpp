// What a user waits for, each figure from a process of its own: the time from starting the process
// to the result (file reading, decoding and the first use of every page and code path included)
// and the process's peak resident memory. Each benchmark runs five fresh processes or more and
// reports their median; the warm figures of the other benchmarks stay as the secondary rows.
//
// - a stored 200,000- and 1,000,000-entry M3U file and a 100,000-object JSON list loaded into
//   their catalogues, on every core and on two (child_process::benchCpus: PALIMOR_BENCH_CPUS, else
//   the first two cores the caller gives); the M3U lists downloaded from an
//   address too; the 200,000-entry list beside the fastest M3U reader on npm, in turn on the same
//   cores (skipped without node or that package: scripts/install-deps.sh bench installs it);
// - lists beyond what memory allows: 100 MB of the shortest M3U entries, 512 MiB of usual ones and
//   a panel's endless list, with the peak memory of each;
// - a stored 100,000-item catalogue cache read back, with the longest stall of the event loop;
// - the controller started on a stored 200,000-item catalogue: the wait for its first library
//   lists and home rows, with the longest stalls of the event loop then and after a change of the
//   user's data;
// - the first open of a stream in a fresh process against the mpv command line on the same
//   address, in turn on the same two cores, both from their start to their first frame;
// - 1,000 hostile channel logos (pictures that claim far more pixels than their bytes hold) through
//   the program's picture provider, beside 1,000 ordinary ones, with the peak memory of each;
// - the program's window with an empty data folder against the smallest Qt Quick program, to
//   the first frame each draws (under the X server of $DISPLAY, or an Xvfb started here), and
//   the program to the first frame that shows its shell;
// - start-up's check of the QML modules the program loads against importing them all.
#include "bench_data.h"
#include "playlist_bench_data.h"

#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/secret_store.h"
#include "core/data/user_data.h"
#include "core/util/clock.h"

#include "child_process.h"
#include "mpv_cli.h"
#include "player_test_support.h"
#include "support/fake_xtream_panel.h"
#include "support/http_test_server.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kProcesses = 5;

// ---- running a child -----------------------------------------------------------------------

using ChildRun = child_process::Run;
using ChildOptions = child_process::Options;

// The two cores of the rows that run on two: those the caller gives (child_process::benchCpus).
std::vector<int> twoCores()
{
    return child_process::benchCpus();
}

std::string beside(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(name)).toStdString();
}

// One repetition: one fresh child, its wall time as the iteration's time and its figures as
// counters. False when the child failed (the benchmark is then skipped with its output).
bool measure(benchmark::State &state, const ChildOptions &o,
             const std::function<double(const ChildRun &)> &seconds = {})
{
    for (auto _ : state) {
        const ChildRun run = child_process::run(o);
        if (!run.ok) {
            const std::string tail = run.output.substr(run.output.size() > 600 ? run.output.size() - 600 : 0);
            state.SkipWithError(("the child failed: " + tail).c_str());
            return false;
        }
        state.SetIterationTime(seconds ? seconds(run) : run.wallSeconds);
        state.counters["peak_rss_MB"] = run.peakResidentMB;
        for (const auto &[name, value] : run.figures)
            state.counters[name] = value;
    }
    return true;
}

// ---- the data, made once -------------------------------------------------------------------

struct Data
{
    QTemporaryDir dir;
    QString playlists; // folder of the stored playlist files
    QString catalogue; // folder with cache-bench.json (100,000 items)
    QString views;     // a data folder with one playlist and its 200,000-item catalogue
    QString emptyHome; // an empty home for the program's window

    // In PALIMOR_BENCH_DATA when it is set (kept, and made only once), else in a temporary folder.
    Data()
    {
        const QString kept = qEnvironmentVariable("PALIMOR_BENCH_DATA");
        const QDir root(kept.isEmpty() ? dir.path() : kept);
        playlists = root.filePath(QStringLiteral("playlists"));
        catalogue = root.filePath(QStringLiteral("catalogue"));
        views = root.filePath(QStringLiteral("views"));
        emptyHome = root.filePath(QStringLiteral("home"));
        const bool made =
            !kept.isEmpty() && QFile::exists(QDir(views).filePath(QStringLiteral("playlists.json")));
        // A kept catalogue older than the controller's refresh age would be loaded again from its
        // list, which the folder does not have: it is made anew.
        const bool viewsMade = made && youngerThanAnHour(views);
        if (made && !viewsMade)
            QDir(views).removeRecursively();
        for (const QString &d : {playlists, catalogue, views, emptyHome})
            QDir().mkpath(d);
        const auto secrets = [] {
            return std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>());
        };
        if (!made) {
            write(QStringLiteral("m3u-200k.m3u"), playlist_bench_data::m3u(200'000));
            write(QStringLiteral("m3u-1m.m3u"), playlist_bench_data::m3u(1'000'000));
            write(QStringLiteral("json-100k.json"), playlist_bench_data::json(100'000));
            write(QStringLiteral("m3u-shortest-100mb.m3u"), shortestEntries(100'000'000));
            write(QStringLiteral("m3u-512mib.m3u"), m3uOfBytes(512LL * 1024 * 1024));
            UserData store(std::make_shared<DirectoryJsonFiles>(catalogue), secrets());
            test_support::runTask(store.saveCatalog(QStringLiteral("bench"), content(100'000)),
                                  std::chrono::minutes(2));
        }
        if (!viewsMade) {
            UserData store(std::make_shared<DirectoryJsonFiles>(views), secrets());
            Playlist p;
            p.name = QStringLiteral("Lista");
            p.kind = PlaylistKind::localFile;
            p.localFileName = QStringLiteral("lista.m3u");
            test_support::runTask(store.addPlaylist(p, QString()));
            test_support::runTask(store.saveCatalog(p.id, content(200'000)), std::chrono::minutes(2));
            test_support::runTask(store.flush(), std::chrono::minutes(1));
        }
    }

    // An M3U list of the shortest entries (a name of one letter, a short address) up to `bytes`.
    static QByteArray shortestEntries(qint64 bytes)
    {
        QByteArray out = "#EXTM3U\n";
        out.reserve(bytes + 64);
        for (qint64 i = 0; out.size() < bytes; ++i)
            out += "#EXTINF:-1,a\nhttp://h/" + QByteArray::number(i % 1000) + '\n';
        return out;
    }

    // Entries shaped like the large lists users load (about 290 bytes each), up to `bytes`.
    static QByteArray m3uOfBytes(qint64 bytes)
    {
        QByteArray out = playlist_bench_data::m3u(int(bytes / 280));
        const qsizetype cut = out.lastIndexOf("\n#EXTINF", bytes);
        if (cut > 0)
            out.truncate(cut + 1);
        return out;
    }

    static bool youngerThanAnHour(const QString &folder)
    {
        const QFileInfoList caches =
            QDir(folder).entryInfoList({QStringLiteral("cache-*.json")}, QDir::Files, QDir::Time);
        return !caches.isEmpty() && caches.first().lastModified().secsTo(QDateTime::currentDateTime()) < 3600;
    }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(QDir(playlists).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
    }

    // A third movies, the rest channels, as the controller's benchmark.
    static PlaylistContent content(int count)
    {
        QList<MediaItem> live, movies;
        for (MediaItem &item : bench_data::mediaItems(count))
            (item.kind() == MediaKind::movie ? movies : live).append(std::move(item));
        QList<MediaCategory> categories;
        for (int i = 0; i < 300; ++i)
            categories.append(
                MediaCategory{{}, QString::number(i), QStringLiteral("Grupo %1").arg(i), MediaKind::live});
        PlaylistContent c;
        c.setItems(MediaKind::live, live);
        c.setItems(MediaKind::movie, movies);
        c.setCategories(MediaKind::live, categories);
        c.rebuildCounts();
        c.setUpdatedAt(Clock::system().now());
        return c;
    }
};

Data &data()
{
    static Data instance;
    return instance;
}

// ---- playlists and catalogues ----------------------------------------------------------------

void playlistLoad(benchmark::State &state, const char *file, bool onTwo)
{
    Data &d = data();
    measure(state,
            ChildOptions{.argv = {beside("palimor-cold-read"), "playlist", d.playlists.toStdString(), file},
                         .cpus = onTwo ? twoCores() : std::vector<int>{}});
}

void BM_ColdM3u200k(benchmark::State &state)
{
    playlistLoad(state, "m3u-200k.m3u", false);
}
void BM_ColdM3u200kTwoCores(benchmark::State &state)
{
    playlistLoad(state, "m3u-200k.m3u", true);
}
void BM_ColdM3u1M(benchmark::State &state)
{
    playlistLoad(state, "m3u-1m.m3u", false);
}
// The same lists downloaded from an address, as lists mostly come (from a loopback server of this
// process): the body is gathered while it arrives, then read.
test_support::HttpTestServer &listServer()
{
    static test_support::HttpTestServer instance;
    static const bool served = [] {
        for (const char *name : {"m3u-200k.m3u", "m3u-1m.m3u"}) {
            QFile f(QDir(data().playlists).filePath(QString::fromLatin1(name)));
            if (f.open(QIODevice::ReadOnly))
                instance.route(QByteArray("/") + name,
                               test_support::TestReply::text(f.readAll(), "audio/x-mpegurl"));
        }
        return true;
    }();
    (void)served;
    return instance;
}

void playlistDownload(benchmark::State &state, const char *file)
{
    const std::string address =
        listServer().url(QStringLiteral("/") + QString::fromLatin1(file)).toStdString();
    measure(state, ChildOptions{.argv = {beside("palimor-cold-read"), "playlist-address", address}});
}

void BM_ColdM3u200kFromAddress(benchmark::State &state)
{
    playlistDownload(state, "m3u-200k.m3u");
}
void BM_ColdM3u1MFromAddress(benchmark::State &state)
{
    playlistDownload(state, "m3u-1m.m3u");
}

// The 200,000-entry list read by the program and by the fastest IPTV list reader on npm
// (m3u-parser-generator: on these lists iptv-playlist-parser takes about 1.5 times as long and
// @iptv/playlist nearly 3 times), fresh processes in turn on the same cores, each timed from its
// start to its result: the program's whole load into a catalogue, node's read and parse of the
// file. npm_to_program is how many times the program's time the npm side takes; each side's peak
// memory is its own high-water mark.
void BM_ColdM3u200kAgainstNpm(benchmark::State &state)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QDir npm(QStringLiteral(PALIMOR_NPM_BENCH_DIR));
    if (node.isEmpty()) {
        state.SkipWithError("node is not installed: the npm side cannot run");
        return;
    }
    if (!npm.exists(QStringLiteral("node_modules/m3u-parser-generator/package.json"))) {
        state.SkipWithError("the npm M3U reader is not installed (scripts/install-deps.sh bench)");
        return;
    }
    Data &d = data();
    const std::vector<int> cpus = child_process::benchCpus();
    const ChildOptions program{
        .argv = {beside("palimor-cold-read"), "playlist", d.playlists.toStdString(), "m3u-200k.m3u"},
        .cpus = cpus};
    const ChildOptions reader{
        .argv = {node.toStdString(), npm.filePath(QStringLiteral("parse_m3u.mjs")).toStdString(),
                 QDir(d.playlists).filePath(QStringLiteral("m3u-200k.m3u")).toStdString()},
        .cpus = cpus};
    const auto failed = [&](const ChildRun &run, const char *side) {
        if (run.ok)
            return false;
        state.SkipWithError((std::string(side) + " failed: " + run.tail()).c_str());
        return true;
    };
    // A warm-up pair: the binaries, the modules and the list come into the page cache.
    if (failed(child_process::run(program), "the program") || failed(child_process::run(reader), "node"))
        return;
    child_process::Pairs time, peak;
    double items = 0, npmItems = 0, npmParse = 0;
    for (auto _ : state) {
        const ChildRun p = child_process::run(program);
        const ChildRun n = child_process::run(reader);
        if (failed(p, "the program") || failed(n, "node"))
            return;
        time.add(n.wallSeconds * 1000, p.wallSeconds * 1000);
        peak.add(n.peakResidentMB, p.peakResidentMB);
        items = p.figure("items");
        npmItems = n.figure("items");
        npmParse = n.figure("load_ms");
        state.SetIterationTime(p.wallSeconds);
    }
    state.counters["program_ms"] = time.medianB();
    state.counters["npm_ms"] = time.medianA();
    state.counters["npm_to_program"] = time.ratio();
    state.counters["program_peak_rss_MB"] = peak.medianB();
    state.counters["npm_peak_rss_MB"] = peak.medianA();
    state.counters["items"] = items;
    state.counters["npm_items"] = npmItems;
    state.counters["npm_read_and_parse_ms"] = npmParse;
    state.SetLabel("m3u-parser-generator, cores " + child_process::describeCpus(cpus));
}

// Lists that would make more items than memory allows: the peak memory is the figure. The
// shortest entries (4.2 million in 100 MB) are refused by their count; 512 MiB of usual entries
// (1.8 million) load.
void BM_MemoryShortestEntriesM3u100MB(benchmark::State &state)
{
    playlistLoad(state, "m3u-shortest-100mb.m3u", false);
}
void BM_MemoryUsualEntriesM3u512MiB(benchmark::State &state)
{
    playlistLoad(state, "m3u-512mib.m3u", false);
}

// A panel whose list of live channels never ends, each entry a short one: the load stops at the
// entry limit, long before the list's byte limit (256 MiB, some 4.7 million such entries).
void BM_MemoryEndlessXtreamList(benchmark::State &state)
{
    static test_support::FakeXtreamPanel panel(QStringLiteral("bench"), QStringLiteral("bench"));
    static const bool served = [] {
        panel.answer(QString(), QByteArray(R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})"));
        for (const char *action : {"get_live_categories", "get_vod_categories", "get_series_categories",
                                   "get_vod_streams", "get_series"})
            panel.answer(QString::fromLatin1(action), QByteArray("[]"));
        panel.answer(QStringLiteral("get_live_streams"),
                     test_support::TestReply::endlessList(
                         R"({"num":1,"name":"Canal","stream_id":1,"category_id":"1"})"));
        return true;
    }();
    (void)served;
    measure(state, ChildOptions{.argv = {beside("palimor-cold-read"), "xtream",
                                         panel.serverUrl().toStdString(), "bench", "bench"}});
}

void BM_ColdJson100k(benchmark::State &state)
{
    playlistLoad(state, "json-100k.json", false);
}
void BM_ColdJson100kTwoCores(benchmark::State &state)
{
    playlistLoad(state, "json-100k.json", true);
}

void BM_ColdCatalogue100k(benchmark::State &state)
{
    Data &d = data();
    measure(state, ChildOptions{.argv = {beside("palimor-cold-read"), "catalogue", d.catalogue.toStdString(),
                                         "bench"}});
}

// The time is the wait for the first lists and home rows, from the start of the controller (the
// catalogue's read included) until they are there; the longest stalls of the loop meanwhile and
// after a change of the user's data are counters.
void BM_ColdFirstViews200k(benchmark::State &state)
{
    Data &d = data();
    measure(state, ChildOptions{.argv = {beside("palimor-cold"), "views", d.views.toStdString()}},
            [](const ChildRun &run) { return run.figures.at("start_ms") / 1000.0; });
}

// ---- pictures --------------------------------------------------------------------------------

// Two artwork caches of 1,000 logos each, made once by palimor-cold-pictures in a process of its own
// (making the hostile ones takes memory the measured processes must not count).
struct Logos
{
    QTemporaryDir dir;
    QString hostile = dir.filePath(QStringLiteral("hostile"));
    QString ordinary = dir.filePath(QStringLiteral("ordinary"));
    bool made = false;

    Logos()
    {
        made = true;
        for (const auto &[folder, set] : {std::pair{hostile, "hostile"}, std::pair{ordinary, "ordinary"}}) {
            QDir().mkpath(folder);
            const ChildRun run = child_process::run(ChildOptions{
                .argv = {beside("palimor-cold-pictures"), "prepare", folder.toStdString(), set, "1000"}});
            made = made && run.ok;
        }
    }
};

// A Live TV page's logos, all asked for at once at a channel card's size and held, as the page
// holds them: 1,000 hostile ones (hostile_*) beside 1,000 ordinary ones (ordinary_*), fresh
// processes in turn; the time is the hostile side's, from its start to the last logo.
void BM_MemoryHostileLogos1000AgainstOrdinary(benchmark::State &state)
{
    static Logos logos;
    if (!logos.made) {
        state.SkipWithError("the logos could not be made");
        return;
    }
    const auto load = [](const QString &folder) {
        return ChildOptions{.argv = {beside("palimor-cold-pictures"), "load", folder.toStdString(), "1000"},
                            .limit = std::chrono::seconds(600)};
    };
    const auto failed = [&](const ChildRun &run, const char *side) {
        if (run.ok)
            return false;
        state.SkipWithError((std::string(side) + " failed: " + run.tail()).c_str());
        return true;
    };
    child_process::Pairs peak, time;
    double decoded = 0, refused = 0;
    for (auto _ : state) {
        const ChildRun hostile = child_process::run(load(logos.hostile));
        const ChildRun ordinary = child_process::run(load(logos.ordinary));
        if (failed(hostile, "the hostile logos") || failed(ordinary, "the ordinary logos"))
            return;
        peak.add(hostile.peakResidentMB, ordinary.peakResidentMB);
        time.add(hostile.figure("load_ms"), ordinary.figure("load_ms"));
        decoded = hostile.figure("decoded");
        refused = hostile.figure("refused");
        state.SetIterationTime(hostile.wallSeconds);
    }
    state.counters["hostile_peak_rss_MB"] = peak.medianA();
    state.counters["ordinary_peak_rss_MB"] = peak.medianB();
    state.counters["hostile_to_ordinary_peak"] = peak.ratio();
    state.counters["hostile_load_ms"] = time.medianA();
    state.counters["ordinary_load_ms"] = time.medianB();
    state.counters["hostile_decoded"] = decoded;
    state.counters["hostile_refused"] = refused;
}

// ---- first playback ---------------------------------------------------------------------------

test_support::HttpTestServer &mediaServer()
{
    static test_support::HttpTestServer instance;
    static const bool served = [] {
        player_test::serveMedia(instance);
        return true;
    }();
    (void)served;
    return instance;
}

std::string hlsAddress()
{
    return mediaServer().url(QStringLiteral("/hls/master.m3u8")).toStdString();
}

// The first open of a stream in a fresh process (the engine made and the HLS stream opened at
// once, nothing loaded ahead and no pause before), against the mpv command line on the same
// address: fresh processes in turn on the same two cores, both timed from their start to their
// first frame, neither drawing it (the engine has no surface here; mpv runs with no video
// output), both logging warnings only.
void BM_FirstOpenHlsAgainstMpvCli(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        state.SkipWithError("the mpv program is not installed (scripts/install-deps.sh)");
        return;
    }
    const ChildOptions program{.argv = {beside("palimor-cold"), "player", hlsAddress()}, .cpus = twoCores()};
    const ChildOptions mpv{.argv = mpv_cli::toFirstFrame(hlsAddress(), mpv_cli::Output::none),
                           .cpus = twoCores(),
                           .untilLine = mpv_cli::kFirstFrameLine,
                           .limit = 30s};
    const auto failed = [&](const ChildRun &run, const char *side) {
        if (run.ok)
            return false;
        state.SkipWithError((std::string(side) + " failed: " + run.tail()).c_str());
        return true;
    };
    // A warm-up pair: the binaries and the media come into the page cache.
    if (failed(child_process::run(program), "the program") || failed(child_process::run(mpv), "mpv"))
        return;
    child_process::Pairs fromStart, open, later;
    for (auto _ : state) {
        const ChildRun p = child_process::run(program);
        const ChildRun m = child_process::run(mpv);
        if (failed(p, "the program") || failed(m, "mpv"))
            return;
        fromStart.add(double(qint64(p.figure("frame_ns")) - p.startedNs) / 1e6, m.wallSeconds * 1000);
        open.add(p.figure("open_to_frame_ms"), 0);
        later.add(p.figure("later_open_to_frame_ms"), 0);
        state.SetIterationTime(fromStart.a.back() / 1000);
    }
    state.counters["program_ms"] = fromStart.medianA();
    state.counters["mpv_ms"] = fromStart.medianB();
    state.counters["program_to_mpv"] = fromStart.ratio();
    // The program's open alone (from the call), and a second open in the same process.
    state.counters["open_to_frame_ms"] = open.medianA();
    state.counters["later_open_to_frame_ms"] = later.medianA();
}

// ---- the window ------------------------------------------------------------------------------

// The scene graph's log of a Qt Quick window: each frame it renders ends in a "frame rendered"
// line, and a frame before the window is ready to be drawn says it skipped its rendering.
ChildOptions windowRun(std::vector<std::string> argv, const QString &home)
{
    const std::string h = home.toStdString();
    return ChildOptions{.argv = std::move(argv),
                        .env = {"QT_LOGGING_RULES=qt.scenegraph.renderloop.debug=true;"
                                "qt.scenegraph.time.renderloop.debug=true;palimor.startup.debug=true",
                                "HOME=" + h, "XDG_DATA_HOME=" + h + "/data",
                                "XDG_CONFIG_HOME=" + h + "/config", "XDG_CACHE_HOME=" + h + "/cache",
                                "QT_QPA_PLATFORM=xcb"},
                        .limit = 60s};
}

// Whether the log holds a frame that was drawn: a "frame rendered" line whose frame did not skip.
bool drewAFrame(const std::string &log)
{
    size_t frameStart = 0;
    for (;;) {
        const size_t rendered = log.find("frame rendered", frameStart);
        if (rendered == std::string::npos)
            return false;
        if (log.substr(frameStart, rendered - frameStart).find("skipping render") == std::string::npos)
            return true;
        frameStart = rendered + 1;
    }
}

// The program, each time with a new empty home: its first start.
void measureFirstStart(benchmark::State &state, ChildOptions options, const std::string &failure)
{
    Data &d = data();
    for (auto _ : state) {
        QDir(d.emptyHome).removeRecursively();
        QDir().mkpath(d.emptyHome);
        const ChildRun run = child_process::run(options);
        if (!run.ok) {
            state.SkipWithError((failure + ": " + run.output.substr(0, 600)).c_str());
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        state.counters["peak_rss_MB"] = run.peakResidentMB;
    }
}

void BM_WindowShownEmptyDataFolder(benchmark::State &state)
{
    ChildOptions options = windowRun({PALIMOR_PROGRAM}, data().emptyHome);
    options.until = drewAFrame;
    measureFirstStart(state, options, "the window did not show");
}

// The same start to the first frame that shows the shell's pages.
void BM_ShellShownEmptyDataFolder(benchmark::State &state)
{
    ChildOptions options = windowRun({PALIMOR_PROGRAM}, data().emptyHome);
    options.untilLine = "The shell is on screen";
    measureFirstStart(state, options, "the shell did not show");
}

// Start-up's check of the QML modules, in a fresh process each, against the engine importing the
// same modules there (what the check spares: the file dialog's and the title page's modules are
// loaded only when first shown). Each side is timed from its call to its answer, in turn;
// import_to_lookup is how many times the check's time the import takes.
void BM_StartupModuleCheckAgainstImport(benchmark::State &state)
{
    const ChildOptions lookup{.argv = {beside("palimor-cold-modules"), "lookup"}};
    const ChildOptions import{.argv = {beside("palimor-cold-modules"), "import"}};
    const auto failed = [&](const ChildRun &run, const char *side) {
        if (run.ok && run.figure("missing") == 0)
            return false;
        state.SkipWithError((std::string(side) + " failed: " + run.tail()).c_str());
        return true;
    };
    // A warm-up pair: the binaries and the modules come into the page cache.
    if (failed(child_process::run(lookup), "the check") || failed(child_process::run(import), "the import"))
        return;
    child_process::Pairs time;
    double modules = 0;
    for (auto _ : state) {
        const ChildRun l = child_process::run(lookup);
        const ChildRun i = child_process::run(import);
        if (failed(l, "the check") || failed(i, "the import"))
            return;
        time.add(i.figure("check_ms"), l.figure("check_ms"));
        modules = l.figure("modules");
        state.SetIterationTime(l.figure("check_ms") / 1000);
    }
    state.counters["lookup_ms"] = time.medianB();
    state.counters["import_ms"] = time.medianA();
    state.counters["import_to_lookup"] = time.ratio();
    state.counters["modules"] = modules;
}

void BM_WindowShownSmallestQtQuickProgram(benchmark::State &state)
{
    Data &d = data();
    ChildOptions options = windowRun({beside("palimor-minimal-quick")}, d.emptyHome);
    options.until = drewAFrame;
    measure(state, options);
}

template <typename F>
void fresh(const char *name, F f)
{
    benchmark::RegisterBenchmark(name, f)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kProcesses)
        ->DisplayAggregatesOnly(true);
}

// The X server the window benchmarks draw on: $DISPLAY, or an Xvfb of our own on a display number
// of its own (the first one free from a number drawn from this process's id: other programs on
// the machine start and stop servers of their own at the low numbers).
struct XServer
{
    pid_t pid = -1;
    XServer()
    {
        if (qEnvironmentVariableIsSet("DISPLAY") ||
            QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        for (int display = 100 + int(::getpid() % 700), tries = 0; tries < 20; ++display, ++tries) {
            const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(display);
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
            if (QFile::exists(lock) || QFile::exists(socket))
                continue;
            const std::string name = ":" + std::to_string(display);
            pid = ::fork();
            if (pid == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                         static_cast<char *>(nullptr));
                ::_exit(127);
            }
            for (int wait = 0; wait < 100 && !QFile::exists(socket); ++wait)
                ::usleep(50'000);
            if (QFile::exists(socket)) {
                qputenv("DISPLAY", QByteArray::fromStdString(name));
                return;
            }
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~XServer()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStandardPaths::setTestModeEnabled(true);
    const QString media = QStringLiteral(PALIMOR_PLAYER_BENCH_MEDIA);
    if (std::system(
            ("bash '" PALIMOR_MAKE_PLAYER_MEDIA "' '" + media.toStdString() + "' >/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "could not make the test media with ffmpeg\n");
        return 1;
    }
    qputenv("PALIMOR_PLAYER_MEDIA", media.toLocal8Bit());
    XServer x;

    fresh("BM_ColdM3u200k", BM_ColdM3u200k);
    fresh("BM_ColdM3u200kTwoCores", BM_ColdM3u200kTwoCores);
    fresh("BM_ColdM3u1M", BM_ColdM3u1M);
    fresh("BM_ColdM3u200kFromAddress", BM_ColdM3u200kFromAddress);
    fresh("BM_ColdM3u1MFromAddress", BM_ColdM3u1MFromAddress);
    benchmark::RegisterBenchmark("BM_ColdM3u200kAgainstNpm", BM_ColdM3u200kAgainstNpm)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kProcesses);
    fresh("BM_MemoryShortestEntriesM3u100MB", BM_MemoryShortestEntriesM3u100MB);
    fresh("BM_MemoryUsualEntriesM3u512MiB", BM_MemoryUsualEntriesM3u512MiB);
    fresh("BM_MemoryEndlessXtreamList", BM_MemoryEndlessXtreamList);
    fresh("BM_ColdJson100k", BM_ColdJson100k);
    fresh("BM_ColdJson100kTwoCores", BM_ColdJson100kTwoCores);
    fresh("BM_ColdCatalogue100k", BM_ColdCatalogue100k);
    fresh("BM_ColdFirstViews200k", BM_ColdFirstViews200k);
    benchmark::RegisterBenchmark("BM_FirstOpenHlsAgainstMpvCli", BM_FirstOpenHlsAgainstMpvCli)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kProcesses);
    benchmark::RegisterBenchmark("BM_MemoryHostileLogos1000AgainstOrdinary",
                                 BM_MemoryHostileLogos1000AgainstOrdinary)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kProcesses);
    fresh("BM_WindowShownEmptyDataFolder", BM_WindowShownEmptyDataFolder);
    fresh("BM_ShellShownEmptyDataFolder", BM_ShellShownEmptyDataFolder);
    fresh("BM_WindowShownSmallestQtQuickProgram", BM_WindowShownSmallestQtQuickProgram);
    benchmark::RegisterBenchmark("BM_StartupModuleCheckAgainstImport", BM_StartupModuleCheckAgainstImport)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kProcesses);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
