/*
 * Tests an image cache that downloads bytes by address, keeps a copy on disk and remembers
 * addresses that failed. Each test drives loads against a local HTTP test server and then checks
 * three things: the bytes returned, how many requests the server saw, and which files are left in
 * the cache folder. The fixture attaches the loader to a temporary folder and answers every path
 * with "bytes of " plus that path, so the expected bytes follow from the URL. File writes, touches
 * and trims finish off the event loop, so tests call settle() before looking at the disk. Sizes
 * and ages come from sparse files with set modification times, so only those times decide which
 * files a trim removes.
 */
#include "data/image_loader.h"

#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/util/file_system_error.h"
#include "support/file_modes.h"
#include "support/http_test_server.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

using namespace std::chrono_literals;
using test_support::HttpTestServer;
using test_support::runTask;
using test_support::TempDir;
using test_support::TestReply;
using test_support::TestRequest;
using test_support::waitUntil;

namespace {

// Lets the file work on workers and what it triggers on the loop (a write, then a trim) finish.
void settle()
{
    // A finished write can post a trim to the loop, and that trim starts more worker work. Each
    // round waits for the workers and then runs the posted events, so repeating the round lets
    // such a chain finish before the disk is inspected.
    for (int round = 0; round < 4; ++round) {
        ImageLoader::waitForFileWork();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The 300 ms head timeout and 300 ms body silence make the stalled replies fail quickly. The 150
// ms gaps of the "/pieces" reply stay under that silence.
ImageLoaderOptions quickOptions()
{
    ImageLoaderOptions options;
    options.connectTimeout = 2s;
    options.headTimeout = 300ms;
    options.bodySilence = 300ms;
    return options;
}

// A file of the given length that takes no room (sparse), last used at the given time.
void makeFile(const QString &path, qint64 size, const QDateTime &modified)
{
    // ASSERT_TRUE in a void helper returns only from the helper, so a failure here is recorded but
    // the calling test keeps running.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_TRUE(file.resize(size));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Hidden entries are included, so a leftover dotted temporary file would show up. Sorting by name
// gives the tests a fixed order to compare against.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

const QDateTime kLongAgo = QDateTime::fromSecsSinceEpoch(1577836800); // 2020-01-01

using Bytes = std::optional<QByteArray>;

// A load whose caller runs `then` the moment it has the bytes, in the turn the load completes.
QCoro::Task<Bytes> loadThen(ImageLoader *loader, QString address, std::function<void()> then)
{
    // `then` runs as soon as the awaited load resumes this coroutine, before the result reaches
    // whoever awaits this task.
    Bytes bytes = co_await loader->bytes(address);
    then();
    co_return bytes;
}

// Members are destroyed in reverse order: the loader goes first, then the temporary folder it
// writes into, then the server.
class ImageLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // attach makes an "ImageCache" folder inside the given path, and the loader's files live
        // there.
        loader.attach(data.path());
        server.setHandler(
            [](const TestRequest &r) { return TestReply::text("bytes of " + r.path, "image/png"); });
    }
    // Background writes end before the loader and the folder go.
    void TearDown() override { settle(); }

    // Runs the load to its end and returns its bytes, or nullopt when the load failed.
    std::optional<QByteArray> fetch(const QString &address) { return runTask(loader.bytes(address)); }
    QString cache() const { return loader.directory(); }

    HttpTestServer server;
    TempDir data;
    ImageLoader loader{quickOptions()};
};

} // namespace

// A name is 16 characters wide including any sign. "-18e05de6fabea8b5" already has 17 characters
// and gets no padding, while "0-f80a59a3f57755" has 15 characters after its sign and one zero in
// front.
TEST(ImageLoaderNames, HashTheUtf16UnitsAndWriteASignedPaddedHexNumber)
{
    const struct
    {
        QString text;
        QString name;
    } cases[] = {
        {QStringLiteral("ab"), QStringLiteral("089c4407b545986a")},
        {QStringLiteral("abc"), QStringLiteral("-18e05de6fabea8b5")},
        {QStringLiteral("abcd"), QStringLiteral("-3e8607c11f8db23")},
        // Whole 16-bit units: a unit above 0xFF is not split into bytes, a pair counts as two.
        {QStringLiteral("póster €"), QStringLiteral("3220c0dcfafd3184")},
        {QString::fromUtf8("😀"), QStringLiteral("-1a1ba5f5dbe47728")},
        // Padding zeros stand before the digits, and before the sign of a short negative value.
        {QStringLiteral("p6500"), QStringLiteral("00d4d0185f34cc9a")},
        {QStringLiteral("p41100"), QStringLiteral("0-f80a59a3f57755")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ImageLoader::fileName(c.text), c.name);
    }
}

// The query string is not part of r.path, so the reply text drops it. The file name still comes
// from the whole address, query included.
TEST_F(ImageLoaderTest, DownloadsOnceWritesTheFileAndThenServesItFromDisk)
{
    const QString address = server.url(QStringLiteral("/posters/1.jpg?w=300"));
    EXPECT_EQ(fetch(address), QByteArray("bytes of /posters/1.jpg"));
    settle();
    EXPECT_EQ(entriesOf(cache()), QStringList{ImageLoader::fileName(address)}); // no temporary left
    QFile file(loader.filePath(address));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "bytes of /posters/1.jpg");

    // The second fetch is answered from the file written above, so the server still counts a
    // single request.
    EXPECT_EQ(fetch(address), QByteArray("bytes of /posters/1.jpg"));
    EXPECT_EQ(server.requestCount(), 1);

    // The first request carries the default user agent and accept header. setUserAgent only
    // changes requests made after it.
    const TestRequest request = server.requests().at(0);
    EXPECT_EQ(request.header("user-agent"), QByteArray("VLC/3.0.20 LibVLC/3.0.20"));
    EXPECT_EQ(request.header("accept"), QByteArray("image/*,*/*"));
    // Only the second request, made after this call, should carry the new user agent.
    loader.setUserAgent(QStringLiteral("Palimor/2"));
    fetch(server.url(QStringLiteral("/posters/2.jpg")));
    EXPECT_EQ(server.requests().at(1).header("user-agent"), QByteArray("Palimor/2"));
}

TEST_F(ImageLoaderTest, AnswersThatCountAsArtwork)
{
    // The redirect is followed, so the final bytes are those of the target path.
    server.route("/moved", TestReply::redirect(302, "/posters/target.jpg"));
    TestReply pieces;
    // The two 150 ms pauses add up past the 300 ms body silence, but neither pause alone reaches
    // it, so the body is accepted.
    pieces.pieces = {{50, "first "}, {150, "second "}, {150, "third"}};
    server.route("/pieces", pieces);
    TestReply chunked = TestReply::text("chunked body");
    chunked.chunked = true;
    server.route("/chunked", chunked);
    // Status 203 is not 200, yet its body still counts as an image.
    server.route("/created", TestReply::withStatus(203, "not quite 200"));

    const struct
    {
        const char *path;
        QByteArray bytes;
    } cases[] = {
        {"/moved", "bytes of /posters/target.jpg"},
        // Pauses shorter than the allowed silence, however long the whole body takes.
        {"/pieces", "first second third"},
        {"/chunked", "chunked body"},
        {"/created", "not quite 200"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QString address = server.url(QString::fromLatin1(c.path));
        EXPECT_EQ(fetch(address), c.bytes);
        EXPECT_FALSE(loader.hasFailed(address));
    }
    settle();
    QFile file(loader.filePath(server.url(QStringLiteral("/moved"))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "bytes of /posters/target.jpg"); // kept under the address asked for
}

TEST_F(ImageLoaderTest, FailedAddressesAreNotTriedAgainUntilClear)
{
    // Failure cases: a head that never comes runs into the head timeout, and a chunked body that
    // stops after its first piece runs into the body silence. A closed socket, a 404 or 500, an
    // empty body and a redirect to a 404 also fail. So does a body of 200,000 bytes, which is over
    // the 100,000-byte limit set below.
    TestReply stalledHead;
    stalledHead.stallForever = true;
    TestReply stalledBody;
    stalledBody.pieces = {{0, "half a poster"}};
    stalledBody.chunked = true; // the end of the body never comes
    stalledBody.stallAfterHead = true;
    TestReply closed;
    closed.closeWithoutReply = true;
    TestReply endless;
    endless.generatedSize = 200'000;
    const struct
    {
        const char *path;
        TestReply reply;
    } cases[] = {
        {"/missing", TestReply::withStatus(404, "not here")},
        {"/broken", TestReply::withStatus(500, "server error")},
        {"/empty", TestReply::text("")},
        {"/moved-to-missing", TestReply::redirect(301, "/missing")},
        {"/no-head", stalledHead},
        {"/no-body", stalledBody},
        {"/closed", closed},
        {"/too-long", endless},
    };
    ImageLoaderOptions options = quickOptions();
    options.maxBodyBytes = 100'000;
    // This loader shares the fixture's data folder but uses its own body limit. Its failed set
    // starts empty.
    ImageLoader small(options);
    small.attach(data.path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        server.route(c.path, c.reply);
        const QString address = server.url(QString::fromLatin1(c.path));
        EXPECT_EQ(runTask(small.bytes(address)), std::nullopt);
        EXPECT_TRUE(small.hasFailed(address));
        // A failed load leaves no file behind, so a later read cannot find half a body on disk.
        EXPECT_FALSE(QFileInfo::exists(small.filePath(address)));
        const int before = server.requestCount();

        // Answered at once, without the disk or the network.
        auto again = small.bytes(address);
        // Being ready before it is run shows the nullopt comes straight from the remembered
        // failure.
        EXPECT_TRUE(again.isReady());
        EXPECT_EQ(runTask(std::move(again)), std::nullopt);
        EXPECT_EQ(server.requestCount(), before);
    }

    // Addresses the engine refuses fail without a request.
    for (const QString &address :
         {QStringLiteral("ftp://127.0.0.1/logo.png"), QStringLiteral("not an address")}) {
        // An ftp address and text that is not an address fail at once, and they are still added to
        // the failed set.
        EXPECT_EQ(runTask(small.bytes(address)), std::nullopt);
        EXPECT_TRUE(small.hasFailed(address));
    }

    // Once cleared, each address is tried again.
    server.dropConnections();
    for (const auto &c : cases)
        server.route(c.path, TestReply::text("now it works"));
    // clear is what lets failed addresses be tried again. Without it each of these loads would
    // return nullopt with no request.
    runTask(small.clear());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QString address = server.url(QString::fromLatin1(c.path));
        EXPECT_FALSE(small.hasFailed(address));
        EXPECT_EQ(runTask(small.bytes(address)), QByteArray("now it works"));
    }
    settle();
}

TEST_F(ImageLoaderTest, AnAddressMarkedUndecodableIsAnsweredWithNothing)
{
    const QString address = server.url(QStringLiteral("/garbled.jpg"));
    // A marked address is answered with nullopt, and no request reaches the server.
    loader.markFailed(address);
    EXPECT_TRUE(loader.hasFailed(address));
    EXPECT_EQ(fetch(address), std::nullopt);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ImageLoaderTest, ConcurrentRequestsShareOneLoad)
{
    TestReply slow = TestReply::text("slow poster");
    // The 100 ms head delay keeps the load running while the second caller and the same-turn
    // caller join it.
    slow.headDelayMs = 100;
    server.route("/slow.jpg", slow);
    const QString address = server.url(QStringLiteral("/slow.jpg"));

    // A caller arriving in the turn the load completes still shares it.
    std::optional<QCoro::Task<Bytes>> sameTurn;
    // The caller added from inside `then` arrives in the very turn the shared load completes. Its
    // task is ready at once, still one request.
    auto first = loadThen(&loader, address, [&] { sameTurn.emplace(loader.bytes(address)); });
    auto second = loader.bytes(address);
    EXPECT_EQ(runTask(std::move(first)), QByteArray("slow poster"));
    EXPECT_EQ(runTask(std::move(second)), QByteArray("slow poster"));
    ASSERT_TRUE(sameTurn.has_value());
    EXPECT_TRUE(sameTurn->isReady());
    EXPECT_EQ(runTask(std::move(*sameTurn)), QByteArray("slow poster"));
    EXPECT_EQ(server.requestCount(), 1);

    // Later callers go to the disk.
    settle();
    // After settle the shared load is gone and a file exists. A new caller is not ready at once
    // because the file is read on a worker, but it still makes no request.
    auto later = loader.bytes(address);
    EXPECT_FALSE(later.isReady());
    EXPECT_EQ(runTask(std::move(later)), QByteArray("slow poster"));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ImageLoaderTest, AnEmptyOrUnreadableCacheFileIsFetchedAgain)
{
    const QString empty = server.url(QStringLiteral("/empty-file.jpg"));
    // A zero-length cache file counts as missing: the address is downloaded, and its file is
    // rewritten with the full bytes.
    makeFile(loader.filePath(empty), 0, kLongAgo);
    const QString folder = server.url(QStringLiteral("/folder-in-the-way.jpg"));
    // A folder with the file's name makes the write fail. The folder stays, and the test expects
    // no temporary file next to it.
    ASSERT_TRUE(QDir().mkdir(loader.filePath(folder)));

    EXPECT_EQ(fetch(empty), QByteArray("bytes of /empty-file.jpg"));
    // The write fails (a folder has the name) but the bytes still reach the caller.
    EXPECT_EQ(fetch(folder), QByteArray("bytes of /folder-in-the-way.jpg"));
    settle();
    // One request per address. The failed write does not make the loader skip the bytes or the
    // request.
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(QFileInfo(loader.filePath(empty)).size(), qint64(strlen("bytes of /empty-file.jpg")));
    EXPECT_TRUE(QFileInfo(loader.filePath(folder)).isDir());
    // The failed write left no temporary file behind.
    QStringList expected{ImageLoader::fileName(empty), ImageLoader::fileName(folder)};
    expected.sort();
    EXPECT_EQ(entriesOf(cache()), expected);
}

TEST_F(ImageLoaderTest, ReadingAFileMarksItAsRecentlyUsed)
{
    const QString address = server.url(QStringLiteral("/old.jpg"));
    {
        QFile file(loader.filePath(address));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("cached poster");
        ASSERT_TRUE(file.setFileTime(kLongAgo, QFileDevice::FileModificationTime));
    }
    // Allows 60 seconds of clock slack. The new modification time only has to be later than that.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    EXPECT_EQ(fetch(address), QByteArray("cached poster"));
    EXPECT_EQ(server.requestCount(), 0);
    // The file time is updated after the bytes are returned, so the test polls until the newer
    // time appears.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(loader.filePath(address)).lastModified() > before; }));
}

TEST_F(ImageLoaderTest, WithoutAFolderItOnlyDownloads)
{
    // Never attached, so there is no cache folder. Every address is downloaded, disk usage is 0,
    // and trim and clear have nothing to remove.
    ImageLoader bare(quickOptions());
    EXPECT_EQ(bare.directory(), QString());
    EXPECT_EQ(bare.filePath(QStringLiteral("x")), QString());
    EXPECT_EQ(runTask(bare.bytes(server.url(QStringLiteral("/a.png")))), QByteArray("bytes of /a.png"));
    EXPECT_EQ(runTask(bare.diskUsage()), 0);
    runTask(bare.trim());
    runTask(bare.clear());
    // clear still raises the generation from 0 to 1 even with no folder.
    EXPECT_EQ(bare.generation(), 1);
}

TEST_F(ImageLoaderTest, AttachReportsAFolderThatCannotBeMade)
{
    TempDir other;
    // A plain file named "ImageCache" stops the folder from being made. attach throws
    // FileSystemError and leaves directory() empty.
    other.writeFile(QStringLiteral("ImageCache"), "a file in the way");
    ImageLoader blocked(quickOptions());
    EXPECT_THROW(blocked.attach(other.path()), FileSystemError);
    EXPECT_EQ(blocked.directory(), QString());

    EXPECT_EQ(loader.directory(), QDir(data.path()).filePath(QStringLiteral("ImageCache")));
    EXPECT_TRUE(QFileInfo(loader.directory()).isDir());
    // Attaching again to a folder that already exists must not throw.
    loader.attach(data.path()); // an existing folder is kept
}

// The slot limit holds even when a newcomer asks in the very turn a download ends: the freed slot
// goes to the caller that waited longest, and the newcomer queues behind it.
TEST_F(ImageLoaderTest, AtMostSixDownloadsRunAndWaitersGoFirstComeFirstServed)
{
    // The handler runs on the server's thread, so the counters are atomic. `running` goes up when
    // a request arrives and down in each caller's `then`.
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    server.setHandler([&](const TestRequest &r) {
        const int now = ++running;
        int seen = mostAtOnce.load();
        // Raises mostAtOnce to `now` if `now` is larger, retrying when another thread changed it
        // in between.
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
        }
        TestReply reply = TestReply::text("poster " + r.path);
        // "/img/0" answers in 20 ms and the others in 300 ms. The first download ends while /img/1
        // to /img/5 still hold their slots, and /img/6 has been waiting.
        reply.headDelayMs = r.path == "/img/0" ? 20 : 300;
        return reply;
    });
    // Without a disk cache every request goes straight to its download slot.
    ImageLoaderOptions options = quickOptions();
    // A 5 s head timeout because waiting for a slot plus the 300 ms heads would go past the 300 ms
    // from quickOptions.
    options.headTimeout = 5s;
    ImageLoader bare(options);
    const auto address = [&](int i) { return server.url(QStringLiteral("/img/%1").arg(i)); };
    const auto counted = [&](const QString &url) { return loadThen(&bare, url, [&] { --running; }); };

    std::optional<QCoro::Task<Bytes>> newcomer;
    std::vector<QCoro::Task<Bytes>> tasks;
    // /img/0 to /img/5 take the six slots and /img/6 waits. When /img/0 ends, its `then` starts
    // /img/7 in that same turn, and the freed slot must still go to /img/6.
    tasks.push_back(loadThen(&bare, address(0), [&] {
        --running;
        newcomer.emplace(counted(address(7)));
    }));
    for (int i = 1; i <= 6; ++i)
        tasks.push_back(counted(address(i)));

    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(runTask(std::move(tasks[size_t(i)])), QByteArray("poster /img/") + QByteArray::number(i));
    ASSERT_TRUE(newcomer.has_value());
    EXPECT_EQ(runTask(std::move(*newcomer)), QByteArray("poster /img/7"));

    // Exactly six at once shows both that the limit was reached and that it was never passed.
    EXPECT_EQ(mostAtOnce.load(), 6);
    EXPECT_LE(server.connectionCount(), 6);
    QList<QByteArray> order;
    for (const TestRequest &r : server.requests())
        order.append(r.path);
    EXPECT_LT(order.indexOf("/img/6"), order.indexOf("/img/7"));
    // Index 6 means /img/6 was the seventh request. It was sent after /img/0 to /img/5 and before
    // the newcomer /img/7.
    EXPECT_EQ(order.indexOf("/img/6"), 6); // the seventh waited for the first to end
}

TEST_F(ImageLoaderTest, EveryFortiethSuccessfulWriteTrimsTheCache)
{
    // The 90 % target is 4,500 bytes. Each stale file has 6,000 bytes, so any trim has to delete
    // it, and deleting it alone is enough.
    loader.setMaxBytes(5000);
    // Writes that fail do not count: a folder holds the name of each of these addresses.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(QDir().mkdir(loader.filePath(server.url(QStringLiteral("/blocked/%1").arg(i)))));
    // If these five failed writes counted, the trim would come at the 35th successful write and
    // the check on the 39th would fail.
    for (int i = 0; i < 5; ++i)
        fetch(server.url(QStringLiteral("/blocked/%1").arg(i)));
    settle();

    int next = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QString stale = QDir(cache()).filePath(QStringLiteral("stale-%1").arg(round));
        // Older than every downloaded file, so it is the first file a trim removes.
        makeFile(stale, 6000, kLongAgo);
        for (int i = 0; i < 39; ++i)
            fetch(server.url(QStringLiteral("/p/%1").arg(next++)));
        settle();
        EXPECT_TRUE(QFileInfo::exists(stale)) << "trimmed before the 40th write";
        fetch(server.url(QStringLiteral("/p/%1").arg(next++)));
        EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(stale); }));
    }
    settle();
    // The new files were within 90 % of the limit once the old one had gone.
    for (int i = 0; i < next; ++i)
        EXPECT_TRUE(QFileInfo::exists(loader.filePath(server.url(QStringLiteral("/p/%1").arg(i))))) << i;
}

// The loader deletes oldest first until the total is at most 90 % of the limit, and only when the
// total is over the limit. For 15 files of 10 MB each (150 MB over 100 MB), deleting 6 leaves 90
// MB. For 80, 40 and 890 bytes (1,010 in all), deleting 80 leaves 930, still over 900, so 40 goes
// as well, leaving 890. For 10 and 1,200 bytes, even the newest file alone is over 900, so both
// go.
TEST_F(ImageLoaderTest, TrimDeletesTheLeastRecentlyUsedFilesDownToNinetyPercent)
{
    const struct
    {
        const char *name;
        qint64 limit;
        QList<qint64> sizes; // oldest first
        int deleted;         // how many of the oldest go
    } cases[] = {
        {"150 MB over a 100 MB limit", 100'000'000, QList<qint64>(15, 10'000'000), 6},
        {"exactly at the limit", 100'000'000, QList<qint64>(10, 10'000'000), 0},
        {"one byte over", 1000, {400, 300, 301}, 1},
        {"down to 90 %, not just under the limit", 1000, {80, 40, 890}, 2},
        {"everything when the newest alone is too large", 1000, {10, 1200}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        runTask(loader.clear());
        loader.setMaxBytes(c.limit);
        QStringList names;
        // Listed out of age order, so that only the modification times can order them.
        for (int i = int(c.sizes.size()) - 1; i >= 0; --i) {
            // Zero-padded names make name order match age order, so `expected` can be compared to
            // the sorted listing.
            const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            makeFile(QDir(cache()).filePath(name), c.sizes[i], kLongAgo.addSecs(60 * i));
            names.prepend(name);
        }
        // A folder and what it holds are not the cache's files.
        ASSERT_TRUE(QDir(cache()).mkpath(QStringLiteral("sub")));
        // The file inside "sub" is older and larger than all the others. If trim counted or
        // deleted it, every case would end differently.
        makeFile(QDir(cache()).filePath(QStringLiteral("sub/inner")), 50'000'000, kLongAgo.addYears(-1));

        // The files are created newest first, so only their modification times, not the order they
        // were made in, can rank them.
        runTask(loader.trim());
        QStringList expected = names.mid(c.deleted);
        expected.append(QStringLiteral("sub"));
        EXPECT_EQ(entriesOf(cache()), expected);
        EXPECT_TRUE(QFileInfo::exists(QDir(cache()).filePath(QStringLiteral("sub/inner"))));
    }
}

TEST_F(ImageLoaderTest, DiskUsageCountsTheFilesDirectlyInTheFolder)
{
    EXPECT_EQ(runTask(loader.diskUsage()), 0);
    makeFile(QDir(cache()).filePath(QStringLiteral("a")), 1200, kLongAgo);
    makeFile(QDir(cache()).filePath(QStringLiteral("b")), 34, kLongAgo);
    ASSERT_TRUE(QDir(cache()).mkpath(QStringLiteral("sub")));
    makeFile(QDir(cache()).filePath(QStringLiteral("sub/c")), 5000, kLongAgo);
    ASSERT_TRUE(QFile::link(QDir(cache()).filePath(QStringLiteral("a")),
                            QDir(cache()).filePath(QStringLiteral("link"))));
    // 1,200 + 34 = 1,234: the file inside "sub" and the symbolic link to "a" are not counted.
    EXPECT_EQ(runTask(loader.diskUsage()), 1234);

    // With the folder itself gone, usage reads 0, and trim and clear must still complete.
    ASSERT_TRUE(QDir(cache()).removeRecursively());
    EXPECT_EQ(runTask(loader.diskUsage()), 0);
    runTask(loader.trim());
    runTask(loader.clear());
}

TEST_F(ImageLoaderTest, ClearEmptiesTheFolderForgetsFailuresAndRaisesTheGeneration)
{
    const QString good = server.url(QStringLiteral("/good.jpg"));
    const QString bad = server.url(QStringLiteral("/bad.jpg"));
    server.route("/bad.jpg", TestReply::withStatus(404));
    fetch(good);
    fetch(bad);
    settle();
    // clear removes the files and the empty folder. The folder that still holds a file stays.
    ASSERT_TRUE(QDir(cache()).mkpath(QStringLiteral("empty")));
    ASSERT_TRUE(QDir(cache()).mkpath(QStringLiteral("full")));
    makeFile(QDir(cache()).filePath(QStringLiteral("full/x")), 10, kLongAgo);

    QList<int> signalled;
    QStringList seenWhenSignalled;
    // The handler records the listing at the moment the signal fires, which shows whether the
    // files were already gone by then.
    QObject::connect(&loader, &ImageLoader::generationChanged, [&](int generation) {
        signalled.append(generation);
        seenWhenSignalled = entriesOf(cache());
    });
    runTask(loader.clear());

    EXPECT_EQ(signalled, QList<int>{1});
    EXPECT_EQ(loader.generation(), 1);
    // Raised once the files were gone, so pictures shown again are fetched anew.
    EXPECT_EQ(seenWhenSignalled, QStringList{QStringLiteral("full")});
    EXPECT_EQ(entriesOf(cache()), QStringList{QStringLiteral("full")});
    EXPECT_FALSE(loader.hasFailed(bad));

    fetch(good);
    // The earlier file was deleted by clear, so "good" is downloaded again.
    EXPECT_EQ(server.requestCount("/good.jpg"), 2);
    runTask(loader.clear());
    // Each clear raises the generation by one and emits it.
    EXPECT_EQ(signalled, (QList<int>{1, 2}));
}

namespace {

// Records every set of options the loader asks for and returns a client built from them.
class RecordingFactory : public HttpClientFactory
{
public:
    std::shared_ptr<HttpClient> createHttpClient(const HttpClientOptions &options) override
    {
        seen.push_back(options);
        return std::make_shared<HttpClient>(options);
    }
    std::vector<HttpClientOptions> seen;
};

} // namespace

TEST(ImageLoaderClient, IsMadeByTheInstalledFactoryWithTheLoadersLimits)
{
    auto factory = std::make_shared<RecordingFactory>();
    http_client_factory::install(factory);
    {
        // Only construction is needed: the loader builds its client in the constructor, while this
        // factory is installed.
        ImageLoader loader;
    }
    http_client_factory::install(nullptr);

    // A single client with these options: at most six connections per host, no total time limit,
    // and redirects followed.
    ASSERT_EQ(factory->seen.size(), 1u);
    const HttpClientOptions &o = factory->seen[0];
    EXPECT_EQ(o.maxConnectionsPerHost, 6);
    EXPECT_EQ(o.idleConnectionTimeout, 20s);
    EXPECT_EQ(o.timeouts.connect, 15s);
    EXPECT_EQ(o.timeouts.head, 15s);
    EXPECT_EQ(o.timeouts.idle, 25s);
    EXPECT_EQ(o.timeouts.total, 0s);
    EXPECT_TRUE(o.followRedirects);

    // Built after the factory was removed, so it adds nothing to `seen`.
    const ImageLoader defaults;
    EXPECT_EQ(defaults.maxBytes(), 500'000'000);
    EXPECT_EQ(defaults.userAgent(), QStringLiteral("VLC/3.0.20 LibVLC/3.0.20"));
    // shared() returns the same instance on every call.
    EXPECT_EQ(&ImageLoader::shared(), &ImageLoader::shared());
}

// The cache shows what the user browsed: its folder and its files are the user's alone.
TEST_F(ImageLoaderTest, TheCacheIsTheUsersAlone)
{
    test_support::UsualUmask umask;
    TempDir folder;
    ImageLoader own{quickOptions()};
    own.attach(folder.path());
    // Under the umask from UsualUmask the folder is still 0700 and a written file is 0600, so
    // other accounts can neither list nor read them.
    EXPECT_EQ(test_support::modeOf(own.directory()), "0700");
    const QString address = server.url(QStringLiteral("/poster.png"));
    ASSERT_TRUE(runTask(own.bytes(address)));
    settle();
    ASSERT_TRUE(QFileInfo::exists(own.filePath(address)));
    EXPECT_EQ(test_support::modeOf(own.filePath(address)), "0600");
}
