/*
 * Tests DownloadFacility against a local HTTP server and a temporary base folder. Tasks are
 * fetched into files under their directory, retried with Range requests after a cut, paused,
 * resumed, canceled, and kept in a task list that survives a restart. make() connects the updated
 * signal to the fixture's updates list, then runs trackTasks() and resumeFromBackground() before
 * returning. Because reports arrive asynchronously, each test waits with waitUntil on updates or
 * file sizes before asserting.
 */
#include "data/download_facility.h"

#include "support/file_modes.h"
#include "support/http_test_server.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using test_support::HttpTestServer;
using test_support::runTask;
using test_support::TempDir;
using test_support::TestReply;
using test_support::TestRequest;
using test_support::waitUntil;
using Status = DownloadTaskStatus;

namespace {

QByteArray body(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char('A' + (i * 7) % 26);
    return out;
}

// A head that promises the whole body, then only the first `sent` bytes.
TestReply partial(const QByteArray &whole, qsizetype sent, bool stall)
{
    TestReply r;
    // The head promises the whole length but only `sent` bytes follow. Tests pass stall=true to
    // keep the transfer open until dropConnections(), and false for a server that cuts the body
    // every time.
    r.raw = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(whole.size()) + "\r\n\r\n" +
            whole.left(sent);
    r.stallAfterHead = stall;
    return r;
}

class DownloadFacilityTest : public ::testing::Test
{
protected:
    // The stores write without anyone waiting: let them land before the folder goes.
    void TearDown() override
    {
        // Twenty rounds of spinning the event loop and draining the global pool give queued writes
        // time to be scheduled and to finish before the TempDir is removed.
        for (int round = 0; round < 20; ++round) {
            test_support::spinFor(5ms);
            QThreadPool::globalInstance()->waitForDone();
        }
    }

    DownloadFacilityOptions options()
    {
        DownloadFacilityOptions o;
        o.baseDirectory = base.path();
        // A 10 ms retry delay keeps retries quick, and a zero progress interval lets every
        // progress update reach the list.
        o.retryDelay = 10ms;
        o.progressInterval = 0ms;
        // Stalled transfers would fail after 3 s idle. The tests that stall drop the connection
        // themselves well before that.
        o.timeouts = HttpTimeouts::idleEverywhere(3s);
        return o;
    }

    std::unique_ptr<DownloadFacility> make()
    {
        auto facility = std::make_unique<DownloadFacility>(options());
        QObject::connect(facility.get(), &DownloadFacility::updated,
                         [this](const DownloadTaskUpdate &u) { updates.append(u); });
        // trackTasks() runs to completion before resumeFromBackground(). The restart test depends
        // on make() bringing back saved tasks and continuing them.
        runTask(facility->trackTasks());
        facility->resumeFromBackground();
        return facility;
    }

    DownloadTask task(const char *path, const QString &id = QStringLiteral("p1_movie-1"))
    {
        DownloadTask t;
        t.taskId = id;
        t.url = server.url(QString::fromLatin1(path));
        t.headers = {{"User-Agent", "VLC/3.0.20 LibVLC/3.0.20"}};
        t.fileName = id + QStringLiteral(".mp4");
        t.directory = QStringLiteral("Downloads");
        t.group = QStringLiteral("palimor");
        t.displayName = QStringLiteral("Rio");
        // Three retries unless a test lowers it. The headers and group are read back from the
        // server's requests and from allTasks().
        t.retries = 3;
        return t;
    }

    QList<Status> statuses() const
    {
        QList<Status> out;
        for (const auto &u : updates) {
            if (u.kind == DownloadTaskUpdate::Kind::status)
                out.append(u.status);
        }
        return out;
    }

    bool reached(Status s) const { return statuses().contains(s); }

    QByteArray file(const QString &name = QStringLiteral("p1_movie-1.mp4")) const
    {
        return base.readFile(QStringLiteral("Downloads/") + name);
    }

    HttpTestServer server;
    TempDir base;
    QList<DownloadTaskUpdate> updates;
};

TEST_F(DownloadFacilityTest, WritesTheBodyIntoTheTaskFileAndReportsEachStep)
{
    const QByteArray whole = body(300'000);
    server.route("/a.mp4", TestReply::text(whole, "video/mp4"));
    auto facility = make();
    ASSERT_TRUE(runTask(facility->enqueue(task("/a.mp4"))));
    ASSERT_TRUE(waitUntil([&] { return reached(Status::complete); }));

    // A clean download reports exactly enqueued, running and complete. Its only request carries
    // the task's headers and no Range.
    EXPECT_EQ(statuses(), (QList<Status>{Status::enqueued, Status::running, Status::complete}));
    EXPECT_EQ(file(), whole);
    const TestRequest request = server.requests().at(0);
    EXPECT_EQ(request.header("User-Agent"), QByteArray("VLC/3.0.20 LibVLC/3.0.20"));
    EXPECT_FALSE(request.header("Range"));
    bool sawSize = false;
    // Only the last progress update that reports the full size decides, and its fraction must lie
    // in 0..1. Once finished, the task is gone from allTasks().
    for (const auto &u : updates) {
        if (u.kind == DownloadTaskUpdate::Kind::progress && u.expectedFileSize == whole.size())
            sawSize = u.progress >= 0 && u.progress <= 1;
    }
    EXPECT_TRUE(sawSize);
    EXPECT_TRUE(runTask(facility->allTasks(QStringLiteral("palimor"))).isEmpty());
}

TEST_F(DownloadFacilityTest, FinalFailures)
{
    server.route("/gone.mp4", TestReply::withStatus(404));
    server.route("/broken.mp4", TestReply::withStatus(503));
    auto facility = make();

    ASSERT_TRUE(runTask(facility->enqueue(task("/gone.mp4", QStringLiteral("gone")))));
    ASSERT_TRUE(waitUntil([&] { return reached(Status::notFound); }));
    // A 404 is final at once: one request, notFound, and no wait to retry.
    EXPECT_EQ(server.requestCount("/gone.mp4"), 1);

    updates.clear();
    DownloadTask retried = task("/broken.mp4", QStringLiteral("broken"));
    retried.retries = 2;
    ASSERT_TRUE(runTask(facility->enqueue(retried)));
    ASSERT_TRUE(waitUntil([&] { return reached(Status::failed); }));
    // A 503 is retried: with retries = 2 that makes 1 + 2 = 3 requests and two waitingToRetry
    // statuses. The last update names the code, and the failed task is forgotten.
    EXPECT_EQ(server.requestCount("/broken.mp4"), 3);
    EXPECT_EQ(statuses().count(Status::waitingToRetry), 2);
    EXPECT_EQ(updates.last().description, QStringLiteral("El servidor respondió con el código 503."));
    EXPECT_FALSE(runTask(facility->taskForId(QStringLiteral("broken"))));
}

TEST_F(DownloadFacilityTest, ABrokenTransferIsRetriedFromWhereItStopped)
{
    const QByteArray whole = body(200'000);
    // The first reply sends 120'000 of 200'000 bytes and stalls. Any request with a Range gets a
    // ranged reply.
    server.route("/a.mp4", [&](const TestRequest &r) {
        if (!r.header("Range"))
            return partial(whole, 120'000, true);
        TestReply reply = TestReply::text(whole, "video/mp4");
        reply.ranges = true;
        return reply;
    });
    auto facility = make();
    ASSERT_TRUE(runTask(facility->enqueue(task("/a.mp4"))));
    // Dropping only after the file holds 120'000 bytes fixes where the cut falls, so the retry
    // must ask for bytes=120000-.
    ASSERT_TRUE(waitUntil([&] {
        return QFileInfo(base.filePath(QStringLiteral("Downloads/p1_movie-1.mp4"))).size() == 120'000;
    }));
    server.dropConnections();
    ASSERT_TRUE(waitUntil([&] { return reached(Status::complete) || reached(Status::failed); }));

    EXPECT_TRUE(reached(Status::waitingToRetry));
    ASSERT_EQ(server.requestCount("/a.mp4"), 2);
    EXPECT_EQ(server.requests().at(1).header("Range"), QByteArray("bytes=120000-"));
    EXPECT_EQ(file(), whole);
}

// A server that answers and then cuts the body every time: each wait for another try says why, and
// the failure says the download was cut, not that the server could not be reached.
TEST_F(DownloadFacilityTest, ATransferTheServerCutsIsToldAsCutNotAsUnreachable)
{
    const QByteArray whole = body(200'000);
    server.route("/a.mp4", [&](const TestRequest &) { return partial(whole, 50'000, false); });
    auto facility = make();
    DownloadTask cut = task("/a.mp4");
    cut.retries = 2;
    ASSERT_TRUE(runTask(facility->enqueue(cut)));
    ASSERT_TRUE(waitUntil([&] { return reached(Status::failed) || reached(Status::complete); }));

    // retries = 2 gives three requests, each answered and then cut at 50'000 bytes.
    EXPECT_EQ(server.requestCount("/a.mp4"), 3) << "it connected every time";
    const QString said = QStringLiteral("La descarga se cortó antes de terminar.");
    int waits = 0;
    for (const DownloadTaskUpdate &u : updates) {
        if (u.kind == DownloadTaskUpdate::Kind::status && u.status == Status::waitingToRetry) {
            ++waits;
            EXPECT_EQ(u.description, said) << "the wait says why";
        }
    }
    EXPECT_EQ(waits, 2);
    ASSERT_EQ(updates.last().status, Status::failed);
    EXPECT_EQ(updates.last().description, said);
}

TEST_F(DownloadFacilityTest, AServerThatIgnoresTheRangeStartsTheFileAgain)
{
    const QByteArray whole = body(100'000);
    server.route("/a.mp4", [&](const TestRequest &r) {
        // The retry's Range is ignored and a full reply arrives. The facility must restart the
        // file from zero rather than append, or the file would be 60'000 bytes too long.
        return r.header("Range") ? TestReply::text(whole, "video/mp4") : partial(whole, 60'000, true);
    });
    auto facility = make();
    ASSERT_TRUE(runTask(facility->enqueue(task("/a.mp4"))));
    ASSERT_TRUE(waitUntil([&] {
        return QFileInfo(base.filePath(QStringLiteral("Downloads/p1_movie-1.mp4"))).size() == 60'000;
    }));
    server.dropConnections();
    ASSERT_TRUE(waitUntil([&] { return reached(Status::complete) || reached(Status::failed); }));
    EXPECT_EQ(file(), whole);
}

TEST_F(DownloadFacilityTest, PauseKeepsThePartialFileAndResumeContinuesIt)
{
    const QByteArray whole = body(150'000);
    server.route("/a.mp4", [&](const TestRequest &r) {
        if (!r.header("Range"))
            return partial(whole, 50'000, true);
        TestReply reply = TestReply::text(whole, "video/mp4");
        reply.ranges = true;
        return reply;
    });
    auto facility = make();
    const DownloadTask t = task("/a.mp4");
    ASSERT_TRUE(runTask(facility->enqueue(t)));
    ASSERT_TRUE(waitUntil([&] {
        return QFileInfo(base.filePath(QStringLiteral("Downloads/p1_movie-1.mp4"))).size() == 50'000;
    }));

    // Pausing keeps the 50'000 bytes on disk and the task in allTasks(). Resuming then sends
    // bytes=50000-.
    ASSERT_TRUE(runTask(facility->pause(t)));
    ASSERT_TRUE(waitUntil([&] { return reached(Status::paused); }));
    EXPECT_EQ(file().size(), 50'000);
    EXPECT_EQ(runTask(facility->allTasks(QStringLiteral("palimor"))).size(), 1);

    ASSERT_TRUE(runTask(facility->resume(t)));
    ASSERT_TRUE(waitUntil([&] { return reached(Status::complete); }));
    EXPECT_EQ(server.requests().last().header("Range"), QByteArray("bytes=50000-"));
    EXPECT_EQ(file(), whole);
}

TEST_F(DownloadFacilityTest, CancelForgetsTheTaskAndDeletesItsFile)
{
    const QByteArray whole = body(100'000);
    server.route("/a.mp4", partial(whole, 40'000, true));
    auto facility = make();
    ASSERT_TRUE(runTask(facility->enqueue(task("/a.mp4"))));
    ASSERT_TRUE(waitUntil(
        [&] { return base.exists(QStringLiteral("Downloads/p1_movie-1.mp4")) && file().size() == 40'000; }));

    // Canceling deletes the partial file and forgets the task, so a second cancel of the same id
    // returns false.
    EXPECT_TRUE(runTask(facility->cancelTaskWithId(QStringLiteral("p1_movie-1"))));
    ASSERT_TRUE(waitUntil([&] { return reached(Status::canceled); }));
    EXPECT_FALSE(base.exists(QStringLiteral("Downloads/p1_movie-1.mp4")));
    EXPECT_FALSE(runTask(facility->taskForId(QStringLiteral("p1_movie-1"))));
    EXPECT_FALSE(runTask(facility->cancelTaskWithId(QStringLiteral("p1_movie-1"))));
}

// Downloaded videos, the file of one under way and the task list are the user's alone.
TEST_F(DownloadFacilityTest, FilesAreTheUsersAlone)
{
    // Under UsualUmask the expected modes must come from the facility itself. The wait covers the
    // finished file, the one stalled at 50'000 bytes, and the task list being written.
    test_support::UsualUmask umask;
    const QByteArray whole = body(150'000);
    server.route("/stalls.mp4", partial(whole, 50'000, true));
    server.route("/whole.mp4", TestReply::text(whole, "video/mp4"));
    auto facility = make();
    ASSERT_TRUE(runTask(facility->enqueue(task("/stalls.mp4", QStringLiteral("p1_movie-1")))));
    ASSERT_TRUE(runTask(facility->enqueue(task("/whole.mp4", QStringLiteral("p1_movie-2")))));
    ASSERT_TRUE(waitUntil([&] {
        return reached(Status::complete) && file().size() == 50'000 &&
               base.exists(QString::fromLatin1(DownloadFacility::kTaskListFile));
    }));

    const struct
    {
        const char *path;
        const char *mode;
    } cases[] = {
        {"Downloads", "0700"},
        {"Downloads/p1_movie-1.mp4", "0600"}, // still arriving
        {"Downloads/p1_movie-2.mp4", "0600"},
        {DownloadFacility::kTaskListFile, "0600"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(test_support::modeOf(base.filePath(QString::fromLatin1(c.path))), c.mode);
    }
}

TEST_F(DownloadFacilityTest, RefusesNamesThatLeaveTheFolder)
{
    auto facility = make();
    // Names with .. or a slash, and an empty name, are refused. A directory that leads out of the
    // base is refused too, and enqueue returns false.
    for (const QString &name : {QStringLiteral("../x.mp4"), QStringLiteral("a/b.mp4"), QString()}) {
        DownloadTask t = task("/a.mp4");
        t.fileName = name;
        EXPECT_FALSE(runTask(facility->enqueue(t))) << name.toStdString();
    }
    DownloadTask t = task("/a.mp4");
    t.directory = QStringLiteral("../Elsewhere");
    EXPECT_FALSE(runTask(facility->enqueue(t)));
}

TEST_F(DownloadFacilityTest, UnfinishedTasksSurviveARestartWithoutTheirPasswords)
{
    const QByteArray whole = body(100'000);
    server.route("/plain.mp4", partial(whole, 30'000, true));
    server.route("/movie/ana/s3cret/7.mp4", partial(whole, 30'000, true));
    {
        // The block scope destroys the first facility before the second is made over the same
        // folder, which acts as a restart.
        auto first = make();
        ASSERT_TRUE(runTask(first->enqueue(task("/plain.mp4", QStringLiteral("plain")))));
        ASSERT_TRUE(runTask(first->enqueue(task("/movie/ana/s3cret/7.mp4", QStringLiteral("xtream")))));
        ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 2; }));
        // The list is written behind the enqueues: wait for the one that holds both.
        ASSERT_TRUE(waitUntil([&] {
            try {
                return base.readFile(QString::fromLatin1(DownloadFacility::kTaskListFile))
                    .contains("\"xtream\"");
            } catch (const std::exception &) {
                return false; // not written yet
            }
        }));
        // A short spin lets the last store finish before the facility is destroyed.
        test_support::spinFor(100ms);
    }
    const QByteArray list = base.readFile(QString::fromLatin1(DownloadFacility::kTaskListFile));
    EXPECT_FALSE(list.contains("s3cret")) << list.toStdString();
    // The stored URL keeps the path but puts *** in place of the password segment, which is why
    // that task can no longer be fetched.
    EXPECT_TRUE(list.contains("/movie/ana/***/7.mp4")) << list.toStdString();

    // After the restart, the plain task resumes with bytes=30000- against a ranged reply and
    // completes the whole body.
    server.route("/plain.mp4", [&](const TestRequest &) {
        TestReply reply = TestReply::text(whole, "video/mp4");
        reply.ranges = true;
        return reply;
    });
    updates.clear();
    auto second = make();
    ASSERT_TRUE(waitUntil([&] { return reached(Status::complete); }));
    EXPECT_EQ(file(QStringLiteral("plain.mp4")), whole);
    EXPECT_EQ(server.requests().last().header("Range"), QByteArray("bytes=30000-"));

    // The masked one cannot be fetched: it is held paused and cannot be resumed.
    ASSERT_TRUE(waitUntil([&] { return reached(Status::paused); }));
    // Only the masked task is still listed, because the plain one finished and was dropped.
    const auto held = runTask(second->allTasks(QStringLiteral("palimor")));
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0].taskId, QStringLiteral("xtream"));
    EXPECT_FALSE(runTask(second->resume(held[0])));
}

} // namespace
