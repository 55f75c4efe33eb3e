// The synchronisation's large answers, each side in a fresh process of its own (this program
// started again with a task), run in turn with the small side beside it:
//
// - an answer of 120,000 history lines (15 MB) against one of 200: from the start of a pass to the
//   change of the user's data it brings (the request, the answer over loopback, its reading and
//   its merge), with the longest stall of the event loop meanwhile and the process's peak memory;
// - a start on a stored history of 120,000 lines (as an earlier version left it) against one of
//   200: the wait for the user data store, with the longest stall of the loop; and the start after
//   it, on the history that first start cut.
//
//   palimor-sync-bench                          the benchmarks
//   palimor-sync-bench merge <service address>  one pass against that service (a child)
//   palimor-sync-bench open <data folder>       one start of the user data store (a child)
#include "bench_support.h"
#include "child_process.h"
#include "cold_support.h"

#include "core/catalog/catalog_loader.h"
#include "core/data/directory_json_files.h"
#include "core/data/user_data.h"
#include "core/models/json_write.h"
#include "core/tmdb/file_tmdb_cache_store.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/json.h"
#include "core/util/json_writer.h"
#include "data/cache_prefs.h"
#include "data/download_facility.h"
#include "data/download_manager.h"
#include "data/image_loader.h"
#include "state/app_controller.h"
#include "state/epg_store.h"
#include "state/sync_manager.h"

#include "support/http_test_server.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>

using namespace std::chrono_literals;
using child_process::Pairs;
using ChildOptions = child_process::Options;
using ChildRun = child_process::Run;

namespace {

constexpr int kLargeAnswer = 120'000;
constexpr int kRuns = 5;
constexpr qint64 kNewest = 1714594600000;

std::string self()
{
    return QCoreApplication::applicationFilePath().toStdString();
}

// ---- the children --------------------------------------------------------------------------

// One pass of the sync manager of an Xtream account against the service, timed from its start to
// the change of the user's data that the answer brings.
int merge(const QString &service)
{
    QTemporaryDir dir;
    auto files = std::make_shared<DirectoryJsonFiles>(dir.path());
    ImageLoader images;
    images.attach(dir.path());
    EpgStore guide;
    DownloadFacility facility{DownloadFacilityOptions{.baseDirectory = dir.path()}};
    DownloadManager downloads{facility};
    auto data = std::make_unique<UserData>(files, cold_support::secrets());
    UserData *store = data.get();
    auto prefs = std::make_unique<CachePrefs>(files, Clock::system(), images);
    auto tmdb = std::make_unique<TmdbService>(
        TmdbSettings{}, std::make_shared<FileTmdbCacheStore>(dir.path()), [] { return false; });
    AppController controller(
        std::move(prefs), std::move(data),
        CatalogLoader([](QString) -> QCoro::Task<QString> { co_return QString(); }), std::move(tmdb),
        AppControllerServices{.images = &images, .guide = &guide, .downloads = &downloads});
    Playlist account;
    account.name = QStringLiteral("Panel");
    account.kind = PlaylistKind::xtream;
    account.serverURL = QStringLiteral("http://127.0.0.1:9");
    account.username = QStringLiteral("ana");
    test_support::runTask(store->addPlaylist(account, QStringLiteral("secreto")));
    PlaylistContent content;
    content.setUpdatedAt(Clock::system().now()); // fresh: no reload from the panel
    test_support::runTask(store->saveCatalog(account.id, content));
    test_support::runTask(controller.start(), 1min);
    SyncManager sync(service, QStringLiteral("CUENTA"));
    sync.setTimeout(2min);
    test_support::runTask(sync.start(controller, files));
    test_support::runTask(store->flush());
    const double residentBefore = double(bench_support::statusField("VmRSS:")) / 1e6;

    QElapsedTimer t;
    double changedMs = -1;
    QObject::connect(store, &UserData::changes, [&] {
        if (changedMs < 0)
            changedMs = cold_support::msSince(t);
    });
    bench_support::LoopWatch watch;
    t.start();
    test_support::runTask(sync.syncNow(), 5min);
    const double passMs = cold_support::msSince(t);
    const qint64 stall = watch.longestGapMs;
    test_support::runTask(store->flush(), 1min);
    if (changedMs < 0) {
        std::fprintf(stderr, "the answer changed nothing\n");
        return 1;
    }
    cold_support::finish("history=" + std::to_string(store->recents().size()) +
                         " changed_ms=" + std::to_string(changedMs) + " pass_ms=" + std::to_string(passMs) +
                         " loop_stall_ms=" + std::to_string(stall) +
                         " rss_before_MB=" + std::to_string(residentBefore));
}

// A start of the user data store on a stored data folder, timed to its end.
int open(const QString &folder)
{
    QElapsedTimer t;
    bench_support::LoopWatch watch;
    t.start();
    auto store = test_support::runTask(
        UserData::open(std::make_shared<DirectoryJsonFiles>(folder), cold_support::secrets()), 2min);
    const double openMs = cold_support::msSince(t);
    const qint64 stall = watch.longestGapMs;
    test_support::runTask(store->flush(), 1min);
    cold_support::finish("history=" + std::to_string(store->recents().size()) +
                         " open_ms=" + std::to_string(openMs) + " loop_stall_ms=" + std::to_string(stall));
}

// ---- the data ------------------------------------------------------------------------------

// A sync answer of `lines` history lines of films, the last the newest.
QByteArray answer(int lines)
{
    std::string out;
    json::Writer w(out);
    w.beginObject();
    w.key("entries");
    w.beginObject();
    for (int i = 0; i < lines; ++i) {
        w.key("prog:movie-" + std::to_string(100000 + i));
        w.beginObject();
        w.key("t");
        w.value(qint64(kNewest - (lines - 1 - i) * 1000LL));
        w.key("d");
        w.value(qint64(0));
        w.key("title");
        w.value(QStringLiteral("Película %1").arg(i));
        w.key("kind");
        w.utf8("movie");
        w.key("pos");
        w.value(1834.0);
        w.key("dur");
        w.value(5400.0);
        w.key("ext");
        w.utf8("mkv");
        w.endObject();
    }
    w.endObject();
    w.endObject();
    return QByteArray::fromStdString(out);
}

// The history file of `lines` lines, newest first, as an earlier version wrote it.
QByteArray history(int lines)
{
    QList<RecentEntry> entries;
    entries.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        RecentEntry e;
        e.playlistID = QStringLiteral("3f2a9c1e-7b4d-4e8a-9c61-0d5e7f1a2b3c");
        e.itemID = QStringLiteral("movie-%1").arg(100000 + i);
        e.title = QStringLiteral("Película %1").arg(i);
        e.kind = MediaKind::movie;
        e.url =
            *Uri::parse(QStringLiteral("http://panel.example.com:8080/movie/ana/***/%1.mkv").arg(100000 + i));
        e.position = 1834;
        e.duration = 5400;
        e.watchedAt = Instant::fromMillis(kNewest - i * 1000LL);
        entries.append(e);
    }
    std::string out;
    json::Writer w(out);
    json_write::write(w, entries);
    return QByteArray::fromStdString(out);
}

test_support::HttpTestServer &service(int lines)
{
    static test_support::HttpTestServer large, small;
    test_support::HttpTestServer &server = lines == kLargeAnswer ? large : small;
    static bool served[2] = {false, false};
    if (!served[lines == kLargeAnswer]) {
        served[lines == kLargeAnswer] = true;
        server.route("/v1/sync", test_support::TestReply::text(answer(lines), "application/json"));
    }
    return server;
}

bool failed(benchmark::State &state, const ChildRun &run, const char *side)
{
    if (run.ok)
        return false;
    state.SkipWithError((std::string(side) + " failed: " + run.tail()).c_str());
    return true;
}

// ---- the benchmarks ------------------------------------------------------------------------

// The iteration's time is the large side's wait for its change.
void BM_SyncAnswer120kLinesAgainst200(benchmark::State &state)
{
    const auto child = [](int lines) {
        return ChildOptions{.argv = {self(), "merge", service(lines).baseUrl().toStdString()},
                            .cpus = child_process::benchCpus(),
                            .limit = 600s};
    };
    const ChildOptions large = child(kLargeAnswer), small = child(200);
    state.counters["answer_MB"] = double(answer(kLargeAnswer).size()) / 1e6;
    if (failed(state, child_process::run(large), "the large side")) // warm-up: binaries, page cache
        return;
    Pairs changed, stall, peak;
    double history = 0, before = 0;
    for (auto _ : state) {
        const ChildRun l = child_process::run(large);
        const ChildRun s = child_process::run(small);
        if (failed(state, l, "the large side") || failed(state, s, "the small side"))
            return;
        changed.add(l.figure("changed_ms"), s.figure("changed_ms"));
        stall.add(l.figure("loop_stall_ms"), s.figure("loop_stall_ms"));
        peak.add(l.peakResidentMB, s.peakResidentMB);
        history = l.figure("history");
        before = l.figure("rss_before_MB");
        state.SetIterationTime(l.figure("changed_ms") / 1000);
    }
    state.counters["large_changed_ms"] = changed.medianA();
    state.counters["small_changed_ms"] = changed.medianB();
    state.counters["large_to_small"] = changed.ratio();
    state.counters["large_loop_stall_ms"] = stall.medianA();
    state.counters["small_loop_stall_ms"] = stall.medianB();
    state.counters["large_peak_rss_MB"] = peak.medianA();
    state.counters["small_peak_rss_MB"] = peak.medianB();
    state.counters["large_rss_before_MB"] = before;
    state.counters["history_after"] = history;
    state.SetLabel("cores " + child_process::describeCpus(child_process::benchCpus()));
}

// The iteration's time is the first start's wait on the large history.
void BM_StartOn120kStoredHistoryAgainst200(benchmark::State &state)
{
    static QTemporaryDir dir;
    static const QByteArray large = history(kLargeAnswer), small = history(200);
    const QString largeFolder = QDir(dir.path()).filePath(QStringLiteral("large"));
    const QString smallFolder = QDir(dir.path()).filePath(QStringLiteral("small"));
    const auto lay = [](const QString &folder, const QByteArray &recents) {
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(QStringLiteral("recents.json")));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(recents) == recents.size();
    };
    const auto child = [](const QString &folder) {
        return ChildOptions{.argv = {self(), "open", folder.toStdString()},
                            .cpus = child_process::benchCpus()};
    };
    if (!lay(largeFolder, large) || !lay(smallFolder, small) ||
        failed(state, child_process::run(child(largeFolder)), "the large side"))
        return;
    Pairs first, again, stall, peak;
    double history = 0;
    for (auto _ : state) {
        // Laid again each time: the first start cuts the file.
        if (!lay(largeFolder, large) || !lay(smallFolder, small)) {
            state.SkipWithError("cannot write the history files");
            return;
        }
        const ChildRun l = child_process::run(child(largeFolder));
        const ChildRun s = child_process::run(child(smallFolder));
        const ChildRun next = child_process::run(child(largeFolder));
        if (failed(state, l, "the large side") || failed(state, s, "the small side") ||
            failed(state, next, "the next start"))
            return;
        first.add(l.figure("open_ms"), s.figure("open_ms"));
        again.add(next.figure("open_ms"), s.figure("open_ms"));
        stall.add(l.figure("loop_stall_ms"), s.figure("loop_stall_ms"));
        peak.add(l.peakResidentMB, s.peakResidentMB);
        history = l.figure("history");
        state.SetIterationTime(l.figure("open_ms") / 1000);
    }
    state.counters["large_open_ms"] = first.medianA();
    state.counters["small_open_ms"] = first.medianB();
    state.counters["large_to_small"] = first.ratio();
    state.counters["next_open_ms"] = again.medianA();
    state.counters["next_to_small"] = again.ratio();
    state.counters["large_loop_stall_ms"] = stall.medianA();
    state.counters["small_loop_stall_ms"] = stall.medianB();
    state.counters["large_peak_rss_MB"] = peak.medianA();
    state.counters["small_peak_rss_MB"] = peak.medianB();
    state.counters["history_after"] = history;
    state.counters["stored_MB"] = double(large.size()) / 1e6;
    state.SetLabel("cores " + child_process::describeCpus(child_process::benchCpus()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc == 3 && std::string(argv[1]) == "merge")
        return merge(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "open")
        return open(QString::fromLocal8Bit(argv[2]));

    for (const auto &[name, function] :
         {std::pair{"BM_SyncAnswer120kLinesAgainst200", &BM_SyncAnswer120kLinesAgainst200},
          std::pair{"BM_StartOn120kStoredHistoryAgainst200", &BM_StartOn120kStoredHistoryAgainst200}}) {
        benchmark::RegisterBenchmark(name, function)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kRuns);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
