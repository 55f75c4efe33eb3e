/*
 * Tests the sync manager, which exchanges a playlist's favourites, watch-later marks, watched
 * marks and playback progress with a web service at /v1/sync, here a loopback HTTP server. The
 * Harness builds a real AppController over a temporary folder and starts a SyncManager on it; each
 * test stores playlists, changes marks through UserData, runs passes with syncNow and then
 * inspects the requests sent and the merged state. A pass posts key, code, device and entries; a
 * good reply is merged and kept as a photo under the playlist's key, so later passes send only
 * what differs from it, with removals sent as tombstones carrying "d":1. Replies that cannot be
 * merged leave the data and the photos unchanged.
 */
#include "state/sync_manager.h"

#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/secret_store.h"
#include "core/data/user_data.h"
#include "core/tmdb/file_tmdb_cache_store.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/json.h"
#include "core/util/json_writer.h"
#include "core/util/uuid.h"
#include "data/cache_prefs.h"
#include "data/download_facility.h"
#include "data/download_manager.h"
#include "data/image_loader.h"
#include "state/app_controller.h"
#include "state/epg_store.h"
#include "state/update_checker.h"

#include "support/http_test_server.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using test_support::HttpTestServer;
using test_support::ManualClock;
using test_support::runTask;
using test_support::spinFor;
using test_support::TempDir;
using test_support::TestReply;
using test_support::TestRequest;

namespace {

// The stream ID is the text after the last hyphen of the ID, e.g. "movie-m3u-1" gives "1"; every
// item is in category c1 and only films get the "mkv" extension.
MediaItem item(const QString &id, MediaKind kind, const QString &name, const QString &address)
{
    MediaItemFields f;
    f.id = id;
    f.streamID = id.section(u'-', -1);
    f.name = name;
    f.kind = kind;
    f.categoryID = QStringLiteral("c1");
    f.directURL = Uri::parse(address);
    if (kind == MediaKind::movie)
        f.containerExtension = QStringLiteral("mkv");
    return MediaItem(f);
}

// A catalogue with one channel and one film, loaded at `updatedAt` so that no reload starts.
PlaylistContent catalogue(Instant updatedAt)
{
    PlaylistContent content;
    content.setItems(MediaKind::live, {item(u"live-m3u-0"_s, MediaKind::live, u"Noticias 24"_s,
                                            u"http://127.0.0.1:9/live/0.m3u8"_s)});
    content.setItems(MediaKind::movie, {item(u"movie-m3u-1"_s, MediaKind::movie, u"La película"_s,
                                             u"http://127.0.0.1:9/movie/1.mkv"_s)});
    MediaCategory category;
    category.id = QStringLiteral("c1");
    category.name = QStringLiteral("Todo");
    content.setCategories(MediaKind::live, {category});
    content.setCategories(MediaKind::movie, {category});
    // Called after all items and categories are set, so the counts cover both kinds.
    content.rebuildCounts();
    content.setUpdatedAt(updatedAt);
    return content;
}

json::Object object(const QByteArray &text)
{
    // Reports a test failure and returns an empty object when the text is not a JSON object, so
    // the caller's checks fail instead of the parse stopping the test.
    const auto v = json::parse(text);
    if (!v || !v->is_object()) {
        ADD_FAILURE() << "not a JSON object: " << text.toStdString();
        return {};
    }
    return v->get_object();
}

// The "entries" of a request body.
json::Object entriesOf(const TestRequest &request)
{
    const json::Object body = object(request.body);
    const json::Value *entries = body.if_contains("entries");
    // An empty object when the body has no "entries" or they are not an object.
    return entries && entries->is_object() ? entries->get_object() : json::Object{};
}

// The controller on a temporary data folder, the web service on the loopback server and a
// manager started on both.
class Harness
{
public:
    // The images are attached to the folder before the controller that uses them is built.
    Harness()
    {
        images.attach(dir.path());
        controller = makeController();
        // Serves whatever reply holds at request time, read under replyMutex, the same lock
        // setReply takes, so a reply swapped mid-test is read whole.
        server.route("/v1/sync", [this](const TestRequest &) {
            std::lock_guard lock(replyMutex);
            return reply;
        });
    }

    ~Harness()
    {
        // The manager goes first so no pass runs while the data is flushed and the folder removed.
        sync.reset();
        runTask(controller->data().flush());
        // The manager's own writes are not awaited; writes of one name queue behind each other,
        // so one more of each waits for them before the folder goes.
        for (const QString &name : {SyncManager::kFile, SyncManager::kInstallationFile})
            runTask(files->writeWith(name, [](json::Writer &w) { w.null(); }));
    }

    // Every service the controller is given is a harness member, so tests reach the guide,
    // downloads, images and clock directly; the catalogue loader always yields empty text.
    std::unique_ptr<AppController> makeController()
    {
        auto data = std::make_unique<UserData>(files, secrets, clock);
        auto prefs = std::make_unique<CachePrefs>(files, clock, images);
        auto tmdb = std::make_unique<TmdbService>(
            TmdbSettings{}, std::make_shared<FileTmdbCacheStore>(dir.path()), [] { return false; });
        return std::make_unique<AppController>(
            std::move(prefs), std::move(data),
            CatalogLoader([](QString) -> QCoro::Task<QString> { co_return QString(); }), std::move(tmdb),
            AppControllerServices{
                .images = &images, .guide = &guide, .downloads = &downloads, .clock = &clock});
    }

    UserData &data() { return controller->data(); }

    // Stores a playlist with a fresh catalogue cache.
    Playlist store(Playlist p, const QString &password = {})
    {
        runTask(data().addPlaylist(p, password));
        runTask(data().saveCatalog(p.id, catalogue(clock.now())));
        return p;
    }
    // A remote list playlist; a second one needs a different address, since the address is what
    // its key derives from.
    Playlist list(const QString &name, const QString &address = u"http://lista.example.com/tv.m3u"_s)
    {
        Playlist p;
        p.name = name;
        p.kind = PlaylistKind::remoteUrl;
        p.sourceURLString = address;
        return store(p);
    }

    void startAll(QString accountCode = u"CUENTA-7"_s)
    {
        // The controller starts before the manager, whose start takes the controller and the
        // files.
        runTask(controller->start());
        sync = std::make_unique<SyncManager>(server.baseUrl(), std::move(accountCode), nullptr, &clock);
        // Caps the wait for a reply at two seconds; some tests shorten it further.
        sync->setTimeout(2s);
        runTask(sync->start(*controller, files));
    }

    void setReply(TestReply r)
    {
        std::lock_guard lock(replyMutex);
        reply = std::move(r);
    }

    QList<TestRequest> requests() const { return server.requests(); }

    // Records progress through UserData directly, keyed "playlist|item", with a duration of 5400
    // seconds.
    void playProgress(const Playlist &p, const QString &itemId, double position)
    {
        PlaybackRequest r;
        r.url = *Uri::parse(u"http://127.0.0.1:9/movie/1.mkv"_s);
        r.title = u"La película"_s;
        r.kind = MediaKind::movie;
        r.playlistID = p.id;
        r.itemID = itemId;
        r.progressKey = p.id + u'|' + itemId;
        data().recordProgress(r, position, 5400);
    }

    // Members are built in this order and destroyed in reverse, so the folder outlives everything
    // written into it.
    TempDir dir;
    ManualClock clock;
    std::shared_ptr<DirectoryJsonFiles> files = std::make_shared<DirectoryJsonFiles>(dir.path());
    std::shared_ptr<MemorySecretBackend> secretBackend = std::make_shared<MemorySecretBackend>();
    std::shared_ptr<SecureSecretStore> secrets = std::make_shared<SecureSecretStore>(secretBackend);
    ImageLoader images;
    EpgStore guide{clock};
    DownloadFacility facility{DownloadFacilityOptions{.baseDirectory = dir.path()}};
    DownloadManager downloads{facility, clock};
    std::unique_ptr<AppController> controller;
    HttpTestServer server;
    std::mutex replyMutex;
    // By default the service answers with no entries.
    TestReply reply = TestReply::text(R"({"entries":{}})", "application/json");
    std::unique_ptr<SyncManager> sync;
};

} // namespace

TEST(SyncManager, NormalizedServerReducesAPanelAddressToSchemeHostAndPath)
{
    // normalizedServer trims, lowercases scheme and host, adds http when there is no scheme, drops
    // the query, the scheme's own default port, a trailing player_api.php in any case and then
    // trailing slashes; port 80 stays on https because it is not that scheme's default.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"  HTTP://Panel.Example.COM:80/player_api.php?username=a ", u"http://panel.example.com"},
        {u"panel.example.com", u"http://panel.example.com"},
        {u"https://panel.example.com:443/", u"https://panel.example.com"},
        {u"https://panel.example.com:80", u"https://panel.example.com:80"},
        {u"http://panel.example.com:8080/Sub/Dir///", u"http://panel.example.com:8080/Sub/Dir"},
        {u"http://panel.example.com/PLAYER_API.PHP", u"http://panel.example.com"},
        // The page goes before the slashes do, so a page followed by a slash stays.
        {u"http://panel.example.com/player_api.php/", u"http://panel.example.com/player_api.php"},
        {u"hTTpS://Panel.example.com/x", u"https://panel.example.com/x"},
    };
    // Each failing case prints its input.
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(SyncManager::normalizedServer(QString::fromUtf16(input)), QString::fromUtf16(expected))
            << QString::fromUtf16(input).toStdString();
}

TEST(SyncManager, KeyForIsADigestOfSourceAndLoginThatEquivalentAddressesShare)
{
    Playlist account;
    account.kind = PlaylistKind::xtream;
    account.serverURL = u"http://panel.example.com:8080"_s;
    account.username = u"ana"_s;
    // Pinned: every device and the service must derive the same key.
    EXPECT_EQ(SyncManager::keyFor(account, u"secreto"_s),
              u"182c3acb66b38a321e5535f8c1bf2f4e57970ab1cc710adf1d5a10b43e80f261"_s);

    // A new ID and a differently written address give the same key, so neither the playlist ID nor
    // the spelling of the address takes part once it is normalised.
    Playlist typed = account;
    typed.id = uuid::newUuid();
    typed.serverURL = u"PANEL.Example.com:8080/player_api.php"_s;
    EXPECT_EQ(SyncManager::keyFor(typed, u"secreto"_s), SyncManager::keyFor(account, u"secreto"_s));
    // Password and username both change the key.
    EXPECT_NE(SyncManager::keyFor(account, u"otro"_s), SyncManager::keyFor(account, u"secreto"_s));
    Playlist otherUser = account;
    otherUser.username = u"luis"_s;
    EXPECT_NE(SyncManager::keyFor(otherUser, u"secreto"_s), SyncManager::keyFor(account, u"secreto"_s));

    Playlist list;
    list.kind = PlaylistKind::remoteUrl;
    list.sourceURLString = u" http://lista.example.com/tv.m3u\n"_s;
    EXPECT_EQ(SyncManager::keyFor(list, {}),
              u"cf5fac9d38fe2962b849c5f5ee36a2961898c779b1bdc43903a3024fdb5b808b"_s);
    // An address of only a space, a no-break space and a byte-order mark is blank once trimmed, so
    // there is no key.
    list.sourceURLString = u" \u00a0\ufeff"_s;
    EXPECT_EQ(SyncManager::keyFor(list, {}), std::nullopt);

    Playlist file;
    file.kind = PlaylistKind::localFile;
    file.localFileName = u"mia.m3u"_s;
    // A stored-file playlist has no key at all.
    EXPECT_EQ(SyncManager::keyFor(file, {}), std::nullopt);
}

TEST(SyncManager, FirstExchangeSendsEverythingAndMergesTheServicesState)
{
    Harness h;
    const Playlist p = h.list(u"Casa"_s);
    h.startAll();
    h.data().toggleFavorite(p.id, u"live-m3u-0"_s);
    h.data().toggleWatchLater(p.id, u"movie-m3u-1"_s);
    // episode-77 is not in the catalogue, yet its watched mark is still sent.
    h.data().setWatched(true, p.id, u"episode-77"_s);
    h.playProgress(p, u"movie-m3u-1"_s, 600);
    // Another device added a favourite and watched a film.
    h.setReply(TestReply::text(
        R"({"entries":{"fav:live-m3u-0":{"t":5},"fav:movie-m3u-1":{"t":9},)"
        R"("later:movie-m3u-1":{"t":1},"seen:episode-77":{"t":1},"seen:movie-m3u-1":{"t":3}}})"));

    // syncNow completes only after the reply is merged, so the checks below see the result.
    runTask(h.sync->syncNow());
    const QList<TestRequest> requests = h.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    const json::Object body = object(requests[0].body);
    QStringList order;
    for (const auto &m : body)
        order << json::toQString(m.key());
    // The body's fields go out in exactly this order.
    EXPECT_EQ(order, (QStringList{u"key"_s, u"code"_s, u"device"_s, u"entries"_s}));
    EXPECT_EQ(body.at("key").as_string(), SyncManager::keyFor(p, {})->toStdString());
    EXPECT_EQ(body.at("code").as_string(), "CUENTA-7");
    EXPECT_FALSE(body.at("device").as_string().empty());
    // Nothing that names the playlist's address goes out.
    EXPECT_FALSE(requests[0].body.contains("lista.example.com"));

    const json::Object entries = entriesOf(requests[0]);
    // Favourites and watch-later marks carry the catalogue's title and kind, films also their
    // extension; watched marks carry only the time.
    EXPECT_EQ(json::encode(entries.at("fav:live-m3u-0")), R"({"t":1,"title":"Noticias 24","kind":"live"})");
    EXPECT_EQ(json::encode(entries.at("later:movie-m3u-1")),
              R"({"t":1,"title":"La película","kind":"movie","ext":"mkv"})");
    EXPECT_EQ(json::encode(entries.at("seen:episode-77")), R"({"t":1})");
    const json::Object &prog = entries.at("prog:movie-m3u-1").as_object();
    // A progress line is stamped with the clock's current time in milliseconds and carries its
    // position.
    EXPECT_EQ(prog.at("t").to_number<qint64>(), h.clock.now().millis());
    EXPECT_EQ(prog.at("pos").to_number<double>(), 600);
    // Four entries: one favourite, one watch-later mark, one watched mark and one progress line.
    EXPECT_EQ(entries.size(), 4u);

    // The service's favourite movie-m3u-1 joins the local one, after it, and its watched mark
    // makes the film watched here.
    EXPECT_EQ(h.data().favoriteIds(p.id), (QList<QString>{u"live-m3u-0"_s, u"movie-m3u-1"_s}));
    EXPECT_TRUE(h.data().isWatched(p.id, u"movie-m3u-1"_s));

    // The photo taken after the merge is kept: a manager started later on the same folder sends
    // nothing that has not changed, from the same installation.
    test_support::waitUntil([&] { return QFile::exists(QDir(h.dir.path()).filePath(u"sync.json"_s)); });
    runTask(h.data().flush());
    spinFor(50ms);
    const QString device = h.sync->installationId();
    h.sync = std::make_unique<SyncManager>(h.server.baseUrl(), u"CUENTA-7"_s, nullptr, &h.clock);
    runTask(h.sync->start(*h.controller, h.files));
    // The installation ID is read back from the folder, so the same device is named.
    EXPECT_EQ(h.sync->installationId(), device);
    h.server.clearRequests();
    runTask(h.sync->syncNow());
    ASSERT_EQ(h.requests().size(), 1);
    // Nothing differs from the kept photo, so the entries are empty.
    EXPECT_EQ(json::encode(entriesOf(h.requests()[0])), "{}");
}

TEST(SyncManager, LaterExchangesSendOnlyWhatChangedSinceTheAcceptedPhoto)
{
    Harness h;
    const Playlist p = h.list(u"Casa"_s);
    h.startAll();
    h.data().toggleFavorite(p.id, u"live-m3u-0"_s);
    h.playProgress(p, u"movie-m3u-1"_s, 600);
    // The service echoes what it was sent.
    h.server.route("/v1/sync", [](const TestRequest &r) {
        json::Object reply;
        reply.emplace("entries", entriesOf(r));
        return TestReply::text(json::encode(json::Value(std::move(reply))));
    });
    runTask(h.sync->syncNow());
    h.server.clearRequests();

    // After 90 seconds the changes carry a time distinct from the first pass, captured in now.
    h.clock.advance(90s);
    const qint64 now = h.clock.now().millis();
    h.data().toggleFavorite(p.id, u"live-m3u-0"_s);   // removed: a tombstone
    h.data().toggleFavorite(p.id, u"movie-m3u-1"_s);  // added
    // Toggled twice it matches the photo again, so no entry goes out for it.
    h.data().toggleWatchLater(p.id, u"live-m3u-0"_s); // added and removed again: nothing
    h.data().toggleWatchLater(p.id, u"live-m3u-0"_s);
    h.playProgress(p, u"movie-m3u-1"_s, 660);
    runTask(h.sync->syncNow());

    ASSERT_EQ(h.requests().size(), 1);
    const json::Object entries = entriesOf(h.requests()[0]);
    // The removed favourite goes out as a tombstone with the change's time and "d":1.
    EXPECT_EQ(json::encode(entries.at("fav:live-m3u-0")), "{\"t\":" + QByteArray::number(now) + ",\"d\":1}");
    EXPECT_EQ(entries.at("fav:movie-m3u-1").as_object().at("t").to_number<qint64>(), now);
    EXPECT_EQ(entries.at("prog:movie-m3u-1").as_object().at("pos").to_number<double>(), 660);
    // Three entries: the tombstone, the new favourite and the new progress line.
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(h.data().favoriteIds(p.id), QList<QString>{u"movie-m3u-1"_s});
}

TEST(SyncManager, RepliesThatCannotBeMergedChangeNothingAndTheChangesGoAgain)
{
    struct Case
    {
        const char *name;
        TestReply reply;
        bool switchPlaylist = false;
    };
    const QByteArray good = R"({"entries":{"fav:movie-m3u-1":{"t":4}}})";
    // The head of this reply is delayed 300 ms, leaving time to switch playlists while it is
    // awaited.
    TestReply slow = TestReply::text(good);
    slow.headDelayMs = 300;
    TestReply silent;
    silent.stallForever = true;
    const Case cases[] = {
        {"status other than 200", TestReply::withStatus(500, good)},
        {"reply not an object", TestReply::text("[1,2]")},
        {"no entries", TestReply::text(R"({"ok":true})")},
        {"entries not an object", TestReply::text(R"({"entries":[]})")},
        {"reply not JSON", TestReply::text("<html>mantenimiento</html>")},
        {"no answer in time", silent},
        {"larger than a reply can be", TestReply::text(good + QByteArray(SyncManager::kMaxReplyBytes, ' '))},
        {"the selected playlist changed while waiting", slow, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const Playlist p = h.list(u"Casa"_s);
        const Playlist other = h.list(u"Otra"_s, u"http://otra.example.com/tv.m3u"_s);
        h.startAll();
        // A short timeout ends the stalled case's pass in 300 ms.
        h.sync->setTimeout(300ms);
        h.data().toggleFavorite(p.id, u"live-m3u-0"_s);
        h.setReply(c.reply);

        // The pass is started but not awaited, so the selection can change while its reply is
        // pending.
        auto pass = h.sync->syncNow();
        if (c.switchPlaylist) {
            spinFor(100ms);
            h.controller->selectPlaylist(other.id);
        }
        runTask(std::move(pass));
        // Whatever the failure, the local favourite is unchanged and no photo is kept.
        EXPECT_EQ(h.data().favoriteIds(p.id), QList<QString>{u"live-m3u-0"_s}) << "nothing merged";
        EXPECT_TRUE(h.sync->photos().empty());

        // Back on the playlist, the next pass is a first exchange again.
        h.controller->selectPlaylist(p.id);
        h.setReply(TestReply::text(good));
        h.server.clearRequests();
        runTask(h.sync->syncNow());
        ASSERT_EQ(h.requests().size(), 1);
        EXPECT_EQ(json::encode(entriesOf(h.requests()[0])),
                  R"({"fav:live-m3u-0":{"t":1,"title":"Noticias 24","kind":"live"}})");
        // The reply has no entry for live-m3u-0, so after this first exchange movie-m3u-1 is the
        // only favourite.
        EXPECT_EQ(h.data().favoriteIds(p.id), QList<QString>{u"movie-m3u-1"_s});
        EXPECT_EQ(h.sync->photos().size(), 1u);
    }
}

// A reply knows nothing of what changed while it was awaited: those marks are neither undone nor
// lost, since one more pass sends them before a reply is merged.
TEST(SyncManager, MarksChangedWhileAReplyIsAwaitedAreSentAndKept)
{
    // The service keeps what it is sent and answers with all it holds.
    struct Service
    {
        // The route runs apart from the test, so held and delayMs are touched only under this
        // lock.
        std::mutex mutex;
        json::Object held;
        int delayMs = 0;
    } service;
    Harness h;
    const Playlist p = h.list(u"Casa"_s);
    h.startAll();
    h.server.route("/v1/sync", [&service](const TestRequest &r) {
        std::lock_guard lock(service.mutex);
        for (const auto &m : entriesOf(r)) {
            const json::Value *d = m.value().as_object().if_contains("d");
            // A tombstone removes the mark from what the service holds; anything else replaces it.
            if (d && d->is_int64() && d->as_int64() == 1)
                service.held.erase(m.key());
            else
                service.held[m.key()] = m.value();
        }
        json::Object reply;
        reply.emplace("entries", service.held);
        TestReply answer = TestReply::text(json::encode(json::Value(std::move(reply))));
        answer.headDelayMs = service.delayMs;
        return answer;
    });
    h.data().toggleFavorite(p.id, u"live-m3u-0"_s);
    runTask(h.sync->syncNow());
    ASSERT_EQ(h.data().favoriteIds(p.id), QList<QString>{u"live-m3u-0"_s});

    {
        std::lock_guard lock(service.mutex);
        // Delays the next reply so the marks below change while it is awaited.
        service.delayMs = 300;
    }
    h.server.clearRequests();
    auto pass = h.sync->syncNow();
    spinFor(100ms);
    // At 100 ms, with the reply still pending, the favourite is removed and another added.
    h.data().toggleFavorite(p.id, u"live-m3u-0"_s);
    h.data().toggleFavorite(p.id, u"movie-m3u-1"_s);
    runTask(std::move(pass));

    EXPECT_EQ(h.data().favoriteIds(p.id), QList<QString>{u"movie-m3u-1"_s});
    // Two requests in the pass: the second carries the changes made while the first reply was
    // awaited.
    ASSERT_EQ(h.requests().size(), 2);
    const json::Object sent = entriesOf(h.requests()[1]);
    EXPECT_TRUE(sent.contains("fav:movie-m3u-1"));
    ASSERT_TRUE(sent.contains("fav:live-m3u-0"));
    EXPECT_TRUE(json::encode(sent.at("fav:live-m3u-0")).contains("\"d\":1")) << "a tombstone";
    std::lock_guard lock(service.mutex);
    // The tombstone reached the service, so it no longer holds the removed favourite.
    EXPECT_FALSE(service.held.contains("fav:live-m3u-0"));
    EXPECT_TRUE(service.held.contains("fav:movie-m3u-1"));
}

TEST(SyncManager, NoRequestWithoutAccountCodeServiceOrSynchronisablePlaylist)
{
    struct Case
    {
        const char *name;
        QString accountCode;
        bool noService;
        bool localFile;
    };
    const Case cases[] = {
        {"no account code", QString(), false, false},
        {"no service address", u"CUENTA-7"_s, true, false},
        {"a stored-file playlist", u"CUENTA-7"_s, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Playlist p;
        if (c.localFile) {
            p.kind = PlaylistKind::localFile;
            p.localFileName = u"mia.m3u"_s;
            p = h.store(p);
        } else {
            p = h.list(u"Casa"_s);
        }
        h.startAll(c.accountCode);
        // Clears the service address set when the manager started.
        if (c.noService)
            h.sync->setWebServiceBase(QString());
        // Only the account code decides whether passes are scheduled; a missing address or a
        // stored-file playlist still schedules but sends nothing.
        EXPECT_EQ(h.sync->isScheduled(), !c.accountCode.isEmpty());
        h.data().toggleFavorite(p.id, u"live-m3u-0"_s);
        EXPECT_EQ(h.sync->isScheduled(), !c.accountCode.isEmpty());
        runTask(h.sync->syncNow());
        // In every case no request reaches the server.
        EXPECT_EQ(h.server.requestCount(), 0);
    }
}

TEST(SyncManager, ServiceAddressDefaultsToTheUpdateCheckersOne)
{
    Harness h;
    const Playlist p = h.list(u"Casa"_s);
    h.startAll();
    h.sync->setWebServiceBase(QString());
    // The shared checker's address is saved and restored after the pass, so later tests keep it.
    const QString before = UpdateChecker::shared().webServiceBase();
    UpdateChecker::shared().setWebServiceBase(h.server.url(u"/servicio/"_s));
    runTask(h.sync->syncNow());
    UpdateChecker::shared().setWebServiceBase(before);
    ASSERT_EQ(h.requests().size(), 1);
    // Even with a base address ending in "/servicio/", the request arrives at /v1/sync.
    EXPECT_EQ(h.requests()[0].path, "/v1/sync");
}

TEST(SyncManager, PassesAreTimedAfterChangesAndSelectionAndNeverRunTwiceAtOnce)
{
    Harness h;
    const Playlist p = h.list(u"Casa"_s);
    const Playlist other = h.list(u"Otra"_s, u"http://otra.example.com/tv.m3u"_s);
    h.startAll();
    // Start asks for a pass in 2 seconds, a change in 8, another playlist in 1.
    ASSERT_TRUE(h.sync->isScheduled());
    EXPECT_GT(h.sync->timeUntilPass(), 1500ms);
    EXPECT_LE(h.sync->timeUntilPass(), 2100ms); // coarse timers may run 5% late
    h.data().toggleFavorite(p.id, u"live-m3u-0"_s);
    EXPECT_GT(h.sync->timeUntilPass(), 7500ms);
    h.controller->selectPlaylist(other.id);
    // Selecting another playlist brings the pass to about a second away, shorter than the change's
    // eight.
    EXPECT_LE(h.sync->timeUntilPass(), 1050ms);
    h.controller->selectPlaylist(p.id);

    // Every call restarts the wait: a burst gives one pass after the last call.
    h.sync->schedule(0.15);
    spinFor(100ms);
    h.sync->schedule(0.15);
    spinFor(100ms);
    EXPECT_EQ(h.server.requestCount(), 0);
    // Polls for the single pass and an empty schedule; the extra 100 ms confirms no second pass
    // follows.
    test_support::waitUntil([&] { return h.server.requestCount() == 1 && !h.sync->isScheduled(); });
    spinFor(100ms);
    EXPECT_EQ(h.server.requestCount(), 1);

    // A merge's own saves do not ask for another pass.
    h.setReply(TestReply::text(R"({"entries":{"fav:movie-m3u-1":{"t":4},"seen:movie-m3u-1":{"t":4}}})"));
    runTask(h.sync->syncNow());
    EXPECT_EQ(h.data().favoriteIds(p.id), QList<QString>{u"movie-m3u-1"_s});
    // Saving the merged favourite and watched mark leaves nothing scheduled.
    EXPECT_FALSE(h.sync->isScheduled());

    // Requests during a pass give exactly one more pass after it.
    h.server.clearRequests();
    TestReply slow = TestReply::text(R"({"entries":{}})");
    slow.headDelayMs = 200;
    h.setReply(slow);
    // The first pass's reply is delayed 200 ms; the two passes asked for meanwhile run as one
    // more, so two requests in all.
    auto first = h.sync->syncNow();
    spinFor(50ms);
    runTask(h.sync->syncNow());
    runTask(h.sync->syncNow());
    runTask(std::move(first));
    EXPECT_EQ(h.server.requestCount(), 2);
}

TEST(SyncManager, XtreamHistoryFromTheServiceGetsTheAccountsStreamAddresses)
{
    Harness h;
    Playlist account;
    account.name = u"Panel"_s;
    account.kind = PlaylistKind::xtream;
    account.serverURL = u"http://127.0.0.1:9"_s;
    account.username = u"ana"_s;
    account = h.store(account, u"secreto"_s);
    h.startAll();
    h.setReply(TestReply::text(
        R"({"entries":{"prog:movie-55":{"t":1714594600000,"title":"Otra","kind":"movie","pos":30,"dur":100,"ext":"avi"}}})"));
    runTask(h.sync->syncNow());

    ASSERT_EQ(h.requests().size(), 1);
    EXPECT_EQ(object(h.requests()[0].body).at("key").as_string(),
              SyncManager::keyFor(account, u"secreto"_s)->toStdString());
    // The key carries the password in digested form; the password itself never appears in the
    // body.
    EXPECT_FALSE(h.requests()[0].body.contains("secreto"));
    const auto entry = h.data().recentEntry(account.id, u"movie-55"_s);
    ASSERT_TRUE(entry);
    // Stored masked; the path is that of the account's film with the service's extension.
    EXPECT_TRUE(entry->url.toString().startsWith(u"http://127.0.0.1:9/movie/ana/"_s))
        << entry->url.toString().toStdString();
    // The path holds the account's username, the stream ID 55 taken from "movie-55" and the
    // reply's "avi" extension.
    EXPECT_TRUE(entry->url.toString().endsWith(u"/55.avi"_s)) << entry->url.toString().toStdString();
}

// The password is part of an account's key: while it cannot be read nothing goes out under a key
// made without it, and once it can, the key is the right one.
TEST(SyncManager, NoPassWhileAnAccountsPasswordCannotBeRead)
{
    Harness h;
    Playlist account;
    account.name = u"Panel"_s;
    account.kind = PlaylistKind::xtream;
    account.serverURL = u"http://127.0.0.1:9"_s;
    account.username = u"ana"_s;
    account = h.store(account); // its password was stored in an earlier run
    // Writes the password straight into the backend under the account's entry, then makes every
    // read fail.
    runTask(h.secretBackend->write(u"palimor."_s + account.id, u"secreto"_s));
    h.secretBackend->setReadsFailing(true);
    h.startAll();
    // With the password unreadable, the pass sends nothing rather than use a key made without it.
    runTask(h.sync->syncNow());
    EXPECT_EQ(h.server.requestCount(), 0);

    h.secretBackend->setReadsFailing(false);
    runTask(h.sync->syncNow());
    ASSERT_EQ(h.requests().size(), 1);
    EXPECT_EQ(object(h.requests()[0].body).at("key").as_string(),
              SyncManager::keyFor(account, u"secreto"_s)->toStdString());
}

TEST(SyncManager, ListHistoryFromTheServiceGetsTheCataloguesAddresses)
{
    Harness h;
    const Playlist p = h.list(u"Casa"_s);
    h.startAll();
    h.setReply(TestReply::text(
        R"({"entries":{"prog:movie-m3u-1":{"t":1714594600000,"title":"La película","kind":"movie","pos":30,"dur":100}}})"));
    runTask(h.sync->syncNow());
    const auto entry = h.data().recentEntry(p.id, u"movie-m3u-1"_s);
    ASSERT_TRUE(entry);
    // A list's history line takes the address the catalogue holds for that item ID, and its
    // position from the reply.
    EXPECT_EQ(entry->url.toString(), u"http://127.0.0.1:9/movie/1.mkv"_s);
    EXPECT_EQ(entry->position, 30);
}

TEST(SyncManager, XtreamAccountWhoseServerDoesNotReadMergesNothing)
{
    Harness h;
    Playlist account;
    account.name = u"Panel"_s;
    account.kind = PlaylistKind::xtream;
    account.serverURL = u"http://"_s;
    account.username = u"ana"_s;
    account = h.store(account, u"secreto"_s);
    h.startAll();
    h.setReply(TestReply::text(R"({"entries":{"fav:live-1":{"t":4}}})"));
    runTask(h.sync->syncNow());
    // The request still goes out, but the reply's favourite is not merged and no photo is kept.
    EXPECT_EQ(h.server.requestCount(), 1);
    EXPECT_TRUE(h.data().favoriteIds(account.id).isEmpty());
    EXPECT_TRUE(h.sync->photos().empty());
}

namespace {

// An answer of `lines` history lines, the last the newest.
QByteArray historyAnswer(int lines)
{
    json::Object entries;
    // Times rise with i, so movie-(lines − 1) is the newest line.
    for (int i = 0; i < lines; ++i)
        entries.emplace("prog:movie-" + std::to_string(i), json::Object{{"t", 1714594600000 + i},
                                                                        {"title", "Película"},
                                                                        {"kind", "movie"},
                                                                        {"pos", 30},
                                                                        {"dur", 5400},
                                                                        {"ext", "mkv"}});
    json::Object reply;
    reply.emplace("entries", std::move(entries));
    return json::encode(json::Value(std::move(reply)));
}

// Counts only progress lines, ignoring the other marks in a photo.
int historyLinesOf(const json::Object &photo)
{
    int lines = 0;
    for (const auto &m : photo)
        lines += std::string_view(m.key()).starts_with("prog:") ? 1 : 0;
    return lines;
}

} // namespace

// The service may hold every line every device ever played: an answer of 120,000 lines (15 MB)
// leaves the history at its limit, the newest, and so does the photo kept for the next exchange,
// which then sends nothing back.
TEST(SyncManager, AnAnswerOfAHundredThousandLinesLeavesTheHistoryAtItsLimit)
{
    Harness h;
    Playlist account;
    account.name = u"Panel"_s;
    account.kind = PlaylistKind::xtream;
    account.serverURL = u"http://127.0.0.1:9"_s;
    account.username = u"ana"_s;
    account = h.store(account, u"secreto"_s);
    h.startAll();
    // The passes the start and the merge schedule wait past the two exchanges counted here, which a
    // slow machine (or the sanitizers) can stretch past their delays.
    h.sync->schedule(3600);
    const QByteArray answer = historyAnswer(120'000);
    // The answer must stay under the reply limit or the pass would refuse it.
    ASSERT_LT(answer.size(), SyncManager::kMaxReplyBytes);
    h.setReply(TestReply::text(answer));
    // Allows up to a minute for parsing and merging 120,000 lines.
    runTask(h.sync->syncNow(), 60s);

    const QList<RecentEntry> history = h.data().recents();
    ASSERT_EQ(history.size(), UserData::kHistoryLimit);
    EXPECT_EQ(history.first().itemID, u"movie-119999"_s);
    // movie-119999 down to movie-119800 are 200 lines, newest first, so these ends hold while
    // kHistoryLimit is 200.
    EXPECT_EQ(history.last().itemID, u"movie-119800"_s);
    const std::string key = SyncManager::keyFor(account, u"secreto"_s)->toStdString();
    ASSERT_TRUE(h.sync->photos().contains(key));
    // The photo keeps the same number of progress lines as the history, so the next pass sees no
    // difference.
    EXPECT_EQ(historyLinesOf(h.sync->photos().at(key).as_object()), UserData::kHistoryLimit);

    h.sync->schedule(3600);
    h.server.clearRequests();
    runTask(h.sync->syncNow(), 60s);
    ASSERT_EQ(h.requests().size(), 1);
    // With the photo trimmed like the history, no tombstones go out for the lines dropped.
    EXPECT_EQ(json::encode(entriesOf(h.requests()[0])), "{}") << "nothing changed here since";
}

// A photo that an earlier version kept with every line of such an answer is held to the limit
// when it is read: the next exchange does not send a tombstone for each line the history never
// held.
TEST(SyncManager, AStoredPhotoOfAnEarlierVersionIsHeldToTheHistorysLimit)
{
    Harness h;
    const Playlist p = h.list(u"Casa"_s);
    json::Object photo;
    // 120,000 progress lines with rising times, plus one favourite, all under the playlist's key.
    for (int i = 0; i < 120'000; ++i)
        photo.emplace("prog:movie-" + std::to_string(i),
                      json::Object{{"t", 1714594600000 + i}, {"d", 0}, {"pos", 30.0}});
    photo.emplace("fav:live-m3u-0", json::Object{{"t", 0}});
    json::Object stored;
    stored.emplace(SyncManager::keyFor(p, {})->toStdString(), std::move(photo));
    // Written before the manager starts, so start reads this photo from kFile.
    h.dir.writeFile(SyncManager::kFile, json::encode(json::Value(std::move(stored))));

    h.startAll();
    const json::Object &kept = h.sync->photos().at(SyncManager::keyFor(p, {})->toStdString()).as_object();
    EXPECT_EQ(historyLinesOf(kept), UserData::kHistoryLimit);
    EXPECT_TRUE(kept.contains("prog:movie-119999")) << "the newest lines stay";
    EXPECT_TRUE(kept.contains("prog:movie-119800"));
    // movie-119799 is just past the newest kHistoryLimit lines, so it is dropped.
    EXPECT_FALSE(kept.contains("prog:movie-119799"));
    EXPECT_TRUE(kept.contains("fav:live-m3u-0")) << "marks stay as they are";
}
