/*
 * Tests startup::wire, which builds an AppController from a startup::Environment. The fixture's
 * environment gives it a data-folder coroutine, a user-data opener over a temporary folder and an
 * in-memory secret backend, and services that the test owns. Each test lays files or settings in
 * the temporary folders and calls wire through runTask, which drives the coroutine to its end. It
 * then checks the services wire configured, the order of environment calls kept in `order`, and
 * the files on disk. Several tests wire twice, rebuilding the download facility and manager in
 * between, to see what the stored records give back after a restart.
 */
#include "app/startup.h"

#include "core/catalog/catalog_loader.h"
#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/tmdb/tmdb_service.h"
#include "data/deployment_config.h"
#include "data/download_facility.h"
#include "data/download_manager.h"
#include "data/image_loader.h"
#include "data/single_instance.h"
#include "player/cast_controller.h"
#include "state/app_controller.h"
#include "state/epg_store.h"
#include "state/sync_manager.h"
#include "state/update_checker.h"

#include "support/fake_xtream_panel.h"
#include "support/file_modes.h"
#include "support/http_test_server.h"
#include "support/interface_language.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoroTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using test_support::runTask;

namespace {

// Start-up over a temporary data folder, an in-memory secure store and services of the test's
// own, so nothing reaches the process's single instances or the user's folders.
class StartupTest : public ::testing::Test
{
protected:
    // The facility is built before the manager because DownloadManager is constructed over it.
    // Both sit in unique_ptrs so that a test can reset and rebuild them over the same base folder,
    // as a restart would.
    StartupTest()
    {
        DownloadFacilityOptions options;
        // Downloads and the task list live under `base`, apart from the data folder, so tests can
        // check the two trees separately.
        options.baseDirectory = base.path();
        facility = std::make_unique<DownloadFacility>(options);
        downloads = std::make_unique<DownloadManager>(*facility);
    }

    // Restores the language values captured when the fixture was made, so that a language set by
    // one test's wire does not carry over into the next test.
    ~StartupTest() override
    {
        Localized::setSystemLanguageCode(m_systemCode);
        Localized::setCurrent(m_language);
    }

    // Builds a fresh Environment on each call. Its lambdas capture `this`, so folderFails,
    // dataFolder and secretBackend are read when wire calls them, not when the environment is
    // built.
    startup::Environment environment()
    {
        startup::Environment env;
        env.dataFolder = [this]() -> QCoro::Task<QString> {
            // Records "folder" first, so a test can see whether start-up went past this step. With
            // folderFails set it throws instead of returning a path.
            order.append(u"folder"_s);
            if (folderFails)
                throw std::runtime_error("permission denied");
            co_return dataFolder.path();
        };
        env.openUserData = [this](QString folder) -> QCoro::Task<std::unique_ptr<UserData>> {
            // Records "data:" plus the folder it was given, which proves the user data store opens
            // on the path the previous step returned.
            order.append(u"data:"_s + folder);
            auto files = std::make_shared<DirectoryJsonFiles>(folder);
            // Every opened UserData shares the fixture's backend, so secrets stored by a first
            // wiring are found by a second, and setFailing reaches them all.
            auto secrets = std::make_shared<SecureSecretStore>(secretBackend);
            auto opening = UserData::open(files, secrets);
            co_return co_await opening;
        };
        // Copied by value here, so a test must set systemCode before it calls environment(), as
        // the language test does on each round.
        env.systemLanguageCode = systemCode;
        // wire configures these fixture-owned services in place. Tests then read their state
        // directly: image directory, user agents, platform, account code.
        env.images = &images;
        env.downloads = downloads.get();
        env.cast = &cast;
        env.updates = &updates;
        env.sync = &sync;
        env.guide = &guide;
        return env;
    }

    std::unique_ptr<AppController> wire(startup::Environment env)
    {
        DeploymentConfig config;
        config.syncAccountCode = u"account"_s;
        // The config's sync account code "account" is what the tests expect from
        // sync.accountCode(). StartupError and AlreadyRunning thrown by start-up come out of
        // runTask to the caller.
        return runTask(startup::wire(config, std::move(env)));
    }

    // Start-up reads settings.json from the data folder, so tests write it before wiring.
    void writeSettings(const QByteArray &json) { dataFolder.writeFile(u"settings.json"_s, json); }

    test_support::TempDir dataFolder;
    test_support::TempDir base;
    std::shared_ptr<MemorySecretBackend> secretBackend = std::make_shared<MemorySecretBackend>();
    QString systemCode = u"en_US"_s;
    bool folderFails = false;
    // The environment steps in call order; after a full wire it holds {"folder", "data:" + the
    // folder path}.
    QStringList order;

    // Declared after the temporary folders, so these services are destroyed before the folders are
    // removed.
    ImageLoader images;
    std::unique_ptr<DownloadFacility> facility;
    // Declared after the facility, so the manager built over it is destroyed first.
    std::unique_ptr<DownloadManager> downloads;
    CastController cast;
    UpdateChecker updates;
    SyncManager sync;
    EpgStore guide;

private:
    // Captured at construction, before any test changes the language.
    QString m_systemCode = Localized::systemLanguageCode();
    AppLanguage m_language = Localized::current();
};

TEST_F(StartupTest, WiresEveryServiceToTheDataFolder)
{
    writeSettings(R"({"language":"english","userAgent":"Agent/1.0"})");
    const auto controller = wire(environment());
    ASSERT_TRUE(controller);

    // The folder is asked for once, and the user data opens on exactly that path.
    EXPECT_EQ(order, QStringList({u"folder"_s, u"data:"_s + dataFolder.path()}));
    EXPECT_EQ(Localized::current(), AppLanguage::english);
    // Compared as QDir rather than as strings, so the image cache only has to be the ImageCache
    // folder inside the data folder.
    EXPECT_EQ(QDir(images.directory()), QDir(dataFolder.filePath(u"ImageCache"_s)));
    EXPECT_EQ(images.userAgent(), u"Agent/1.0"_s);
    EXPECT_EQ(downloads->userAgent(), u"Agent/1.0"_s);
    // Set by wiring. The missing-folder test relies on it not being "linux" when nothing was
    // wired.
    EXPECT_EQ(updates.platform(), u"linux"_s);
    EXPECT_EQ(sync.accountCode(), u"account"_s);
}

// The system language counts only while the setting says "system".
TEST_F(StartupTest, InterfaceLanguageFromSettingAndSystemLocale)
{
    struct Case
    {
        const char *setting;
        QString system;
        bool english;
    };
    // With "system", Spanish codes in any shape give Spanish: underscore region, bare upper case,
    // or hyphen and numeric region. Every other code, "C" included, gives English. An explicit
    // setting overrides the system code either way.
    const Case cases[] = {
        {"system", u"es_MX"_s, false},  {"system", u"ES"_s, false},    {"system", u"es-419"_s, false},
        {"system", u"en_US"_s, true},   {"system", u"de_DE"_s, true},  {"system", u"C"_s, true},
        {"spanish", u"en_US"_s, false}, {"english", u"es_ES"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " / " + c.system.toStdString());
        // Each round overwrites settings.json and wires again over the same folder.
        writeSettings(QByteArray(R"({"language":")") + c.setting + "\"}");
        systemCode = c.system;
        const auto controller = wire(environment());
        EXPECT_EQ(Localized::usesEnglish(), c.english);
        // The film database gets "en-US" for English and "es-MX" otherwise. For example, "system"
        // with "de_DE" gives English and so "en-US".
        EXPECT_EQ(controller->tmdb().language(), c.english ? u"en-US"_s : u"es-MX"_s);
    }
}

TEST_F(StartupTest, FilmDatabaseFollowsLaterLanguageChanges)
{
    writeSettings(R"({"language":"spanish"})");
    const auto controller = wire(environment());
    EXPECT_EQ(controller->tmdb().language(), u"es-MX"_s);
    // No new wiring happens here, so the controller must follow later language changes rather than
    // copy the language once.
    Localized::setCurrent(AppLanguage::english);
    EXPECT_EQ(controller->tmdb().language(), u"en-US"_s);
}

// Stored playlist files are read from the data folder; a missing one fails that playlist's load.
TEST_F(StartupTest, CatalogueReadsStoredPlaylistsFromTheDataFolder)
{
    // The name is relative to the data folder. The non-ASCII channel name has to come back
    // unchanged in the text that is read.
    dataFolder.writeFile(u"list.m3u"_s, "#EXTM3U\n#EXTINF:-1,Canal ñ\nhttp://127.0.0.1/1.ts\n");
    const auto controller = wire(environment());
    // A callable that takes a name relative to the data folder and returns a task giving the
    // file's text.
    const auto &read = controller->loader().readLocalFile();
    EXPECT_EQ(runTask(read(u"list.m3u"_s)).toString(),
              u"#EXTM3U\n#EXTINF:-1,Canal ñ\nhttp://127.0.0.1/1.ts\n"_s);
    // A missing file throws rather than giving empty text.
    EXPECT_ANY_THROW(runTask(read(u"missing.m3u"_s)));
}

TEST_F(StartupTest, DownloadManagerThatCannotStartLeavesTheRestRunning)
{
    struct Failure
    {
        const char *name;
        bool atOnce;
    };
    // The first lambda has no co_await or co_return, so it is an ordinary function and throws as
    // soon as it is called. The second is a coroutine, so its exception is kept in the task and
    // comes out only after the 1 ms sleep. Wire must survive both.
    for (const Failure f : {Failure{"thrown at once", true}, Failure{"thrown by the start", false}}) {
        SCOPED_TRACE(f.name);
        startup::Environment env = environment();
        bool tried = false;
        if (f.atOnce) {
            env.startDownloads = [&tried](DownloadManager &,
                                          std::shared_ptr<JsonFileStore>) -> QCoro::Task<> {
                tried = true;
                throw std::runtime_error("downloads.json unreadable");
            };
        } else {
            env.startDownloads = [&tried](DownloadManager &,
                                          std::shared_ptr<JsonFileStore>) -> QCoro::Task<> {
                tried = true;
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                throw std::runtime_error("downloads.json unreadable");
            };
        }
        const auto controller = wire(std::move(env));
        // Shows that start-up really called startDownloads, so surviving the failure is not a
        // matter of skipping it.
        EXPECT_TRUE(tried);
        ASSERT_TRUE(controller);
        // The other services were still configured despite the failed download start.
        EXPECT_EQ(updates.platform(), u"linux"_s);
        EXPECT_EQ(sync.accountCode(), u"account"_s);
    }
}

// Without the data folder nothing else is wired and the user is told why.
// Folders and files that an earlier version left readable by everyone are the user's alone once
// the program has started; what a link points at is left as it is.
TEST_F(StartupTest, TightensWhatEarlierVersionsLeftOpen)
{
    using test_support::modeOf;
    using test_support::setMode;
    // Covers a JSON file, a cache entry, an executable script, a download and the task list under
    // `base`.
    dataFolder.writeFile(u"recents.json"_s, "[]");
    dataFolder.writeFile(u"ImageCache/0123456789abcdef"_s, "picture");
    dataFolder.writeFile(u"ImageCache/run.sh"_s, "#!/bin/sh");
    base.writeFile(u"Downloads/p1_movie-1.mp4"_s, "video");
    base.writeFile(QString::fromLatin1(DownloadFacility::kTaskListFile), "[]");
    test_support::TempDir outside;
    outside.writeFile(u"shared.txt"_s, "not ours");
    // A link in the data folder to a file outside it. The target's mode must stay 0644, so the
    // walk must not change what a link points at.
    ASSERT_TRUE(QFile::link(outside.filePath(u"shared.txt"_s), dataFolder.filePath(u"link"_s)));
    // Each path gets mode `before` and is expected to end at `after`. For example, 0644 becomes
    // "0600": the group and other bits are cleared and the owner's bits are kept, so run.sh keeps
    // its owner execute bit, 0755 becoming "0700".
    const struct
    {
        QString path;
        int before;
        const char *after;
    } cases[] = {
        {dataFolder.path(), 0755, "0700"},
        {dataFolder.filePath(u"recents.json"_s), 0644, "0600"},
        {dataFolder.filePath(u"ImageCache"_s), 0755, "0700"},
        {dataFolder.filePath(u"ImageCache/0123456789abcdef"_s), 0664, "0600"},
        {dataFolder.filePath(u"ImageCache/run.sh"_s), 0755, "0700"}, // the owner keeps what it had
        {base.filePath(u"Downloads"_s), 0755, "0700"},
        {base.filePath(u"Downloads/p1_movie-1.mp4"_s), 0644, "0600"},
        {base.filePath(QString::fromLatin1(DownloadFacility::kTaskListFile)), 0644, "0600"},
        {outside.filePath(u"shared.txt"_s), 0644, "0644"},
    };
    for (const auto &c : cases)
        setMode(c.path, c.before);

    const auto controller = wire(environment());
    ASSERT_TRUE(controller);
    // The walk runs on a worker while the window comes up.
    EXPECT_TRUE(test_support::waitUntil([&] {
        return std::all_of(std::begin(cases), std::end(cases),
                           [](const auto &c) { return modeOf(c.path) == c.after; });
    }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(modeOf(c.path), c.after);
    }
}

TEST_F(StartupTest, MissingDataFolderStopsWithAMessage)
{
    // English is pinned so the message prefix can be compared.
    test_support::InterfaceLanguage english(AppLanguage::english);
    folderFails = true;
    try {
        // Must throw StartupError; if it returns, the next line records a failure.
        wire(environment());
        ADD_FAILURE() << "start-up went on";
    } catch (const startup::StartupError &e) {
        EXPECT_TRUE(e.message.startsWith(u"The program's data folder could not be created."_s))
            << e.message.toStdString();
    }
    // Only "folder" was recorded, so the user data store was never opened.
    EXPECT_EQ(order, QStringList{u"folder"_s});
    // No image directory and no "linux" platform: nothing past the folder was wired.
    EXPECT_TRUE(images.directory().isEmpty());
    EXPECT_NE(updates.platform(), u"linux"_s);
}

// A second start on the data folder asks the copy that has it to come to the front and stops
// before it reads or writes anything there; one that gets no answer says so in the user's words.
TEST_F(StartupTest, ASecondCopyOnTheDataFolderStopsBeforeTouchingIt)
{
    test_support::InterfaceLanguage english(AppLanguage::english);
    // This instance plays the copy already running. It claims the data folder first, and the spy
    // counts the raise requests it receives.
    SingleInstance first;
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    ASSERT_EQ(runTask(first.claim(dataFolder.path())), SingleInstance::Claim::first);
    writeSettings(R"({"language":"english"})");

    // Handed to wire through env.instance, so start-up claims the same folder. The first copy
    // answers, so AlreadyRunning carries told = true.
    SingleInstance second;
    auto env = environment();
    env.instance = &second;
    try {
        wire(env);
        ADD_FAILURE() << "start-up went on";
    } catch (const startup::AlreadyRunning &e) {
        EXPECT_TRUE(e.told);
    }
    EXPECT_EQ(order, QStringList{u"folder"_s}) << "the user data store was not opened";
    EXPECT_TRUE(images.directory().isEmpty());
    // The running copy was asked exactly once to come to the front.
    EXPECT_EQ(raised.count(), 1);

    // A lock held by a copy that does not listen (hung, say): no one to tell.
    test_support::TempDir otherFolder;
    // The lock is taken directly under SingleInstance's lock file name, with no SingleInstance
    // behind it, so nothing can answer. tryLock(0) returns at once.
    QLockFile held(QDir(otherFolder.path()).filePath(QString::fromLatin1(SingleInstance::kLockFile)));
    ASSERT_TRUE(held.tryLock(0));
    SingleInstance third;
    // Bounds how long the third copy waits for an answer before giving up.
    third.setAnswerTimeout(std::chrono::milliseconds(300));
    env = environment();
    // Points this copy at the other folder. This lambda records nothing in `order`.
    env.dataFolder = [&]() -> QCoro::Task<QString> { co_return otherFolder.path(); };
    env.instance = &third;
    try {
        wire(env);
        ADD_FAILURE() << "start-up went on";
    } catch (const startup::AlreadyRunning &e) {
        // No answer came, so told is false and the message tells the user to close the window that
        // may be hidden.
        EXPECT_FALSE(e.told);
        EXPECT_EQ(
            e.message,
            u"Palimor DURU Player is already open. If you cannot see its window, close it and try again."_s);
    }
}

// Writes that a crash cut short leave temporary files in the data folder and beside the
// downloads; the copy that has the folder clears them at its start, and nothing else.
TEST_F(StartupTest, TheFirstCopyClearsWhatCutWritesLeft)
{
    // A whole favorites file beside the temporary files a cut write might leave.
    dataFolder.writeFile(u"favorites.json"_s, R"(["p|a"])");
    dataFolder.writeFile(u"favorites.json.tmp-Ab12Cd"_s, R"(["p|a)");
    dataFolder.writeFile(u"cache-p.json.tmp"_s, "{");
    // A plain ".tmp" name with no ".json" before it, unlike the two names above, must survive the
    // cleanup.
    dataFolder.writeFile(u"5f0c.tmp"_s, "#EXTM3U\n");
    base.writeFile(QString::fromLatin1(DownloadFacility::kTaskListFile) + u".tmp-Zz99Yy"_s, "[");
    SingleInstance instance;
    auto env = environment();
    env.instance = &instance;
    const auto controller = wire(env);
    ASSERT_TRUE(controller);
    // This copy holds the lock, and only the copy with the folder clears leftovers.
    EXPECT_TRUE(instance.holdsLock());
    EXPECT_FALSE(dataFolder.exists(u"favorites.json.tmp-Ab12Cd"_s));
    EXPECT_FALSE(dataFolder.exists(u"cache-p.json.tmp"_s));
    EXPECT_FALSE(base.exists(QString::fromLatin1(DownloadFacility::kTaskListFile) + u".tmp-Zz99Yy"_s));
    EXPECT_TRUE(dataFolder.exists(u"5f0c.tmp"_s)) << "a stored playlist with that extension stays";
    // The stored entry "p|a" is read as playlist "p", item "a" from the whole file, not from the
    // cut copy.
    EXPECT_TRUE(controller->data().isFavorite(u"p"_s, u"a"_s));
}

// A locked or missing secure store does not stop the program, nor does it open the parental lock:
// a PIN that cannot be read may well be there.
TEST_F(StartupTest, UnreachableSecureStoreStillStartsWithParentalControlClosed)
{
    writeSettings(R"({"parental":{"enabled":true}})");
    // Every read and write on the secure store now fails.
    secretBackend->setFailing(true);
    const auto controller = wire(environment());
    ASSERT_TRUE(controller);
    // No PIN can be read, that is flagged, and parental control stays on rather than opening.
    EXPECT_FALSE(controller->data().hasParentalPin());
    EXPECT_TRUE(controller->parentalPinUnreadable());
    EXPECT_TRUE(controller->parentalActive());
    EXPECT_EQ(updates.platform(), u"linux"_s);
}

// A session with a list whose address carries its account and an Xtream account on a server
// whose own path ends in "/live": catalogues, history and downloads are written, the program is
// started again, and no file anywhere in the program's folders holds either password, while
// playing and downloading still get the real addresses.
TEST_F(StartupTest, ASessionLeavesNoPasswordInTheProgramsFolders)
{
    const QString listPassword = u"s3cr3t.Zq7"_s;
    test_support::HttpTestServer server;
    // An empty path gives the server's base address, which the list's addresses are built on.
    const QString host = server.url(QString());
    // Four entries in different address forms: the account in path segments, a timeshift path, a
    // query parameter, and one in the "Cine" group. That last one is the list's movie, as the
    // check of three live items and movieOf show.
    const QByteArray list = "#EXTM3U\n"
                            "#EXTINF:-1,Uno\n" +
                            (host + u"/ana/s3cr3t.Zq7/101"_s).toUtf8() +
                            "\n"
                            "#EXTINF:-1,Diferido\n" +
                            (host + u"/timeshift/ana/s3cr3t.Zq7/60/2024-05-01:20-00/102.ts"_s).toUtf8() +
                            "\n"
                            "#EXTINF:-1,Otro\n" +
                            (host + u"/canal.m3u8?auth=s3cr3t.Zq7"_s).toUtf8() +
                            "\n"
                            "#EXTINF:-1 group-title=\"Cine\",Peli\n" +
                            (host + u"/movie/ana/s3cr3t.Zq7/201.mp4"_s).toUtf8() + "\n";
    server.route("/get.php", test_support::TestReply::text(list));
    test_support::TestReply video;
    // The server makes up a 600,000-byte body for these routes, enough for a real transfer.
    video.generatedSize = 600'000;
    server.route("/movie/ana/s3cr3t.Zq7/201.mp4", video);
    server.route("/timeshift/ana/s3cr3t.Zq7/60/2024-05-01:20-00/102.ts", video);

    // An Xtream panel whose server address carries its own "/live" path.
    test_support::FakeXtreamPanel panel(u"ana"_s, u"pan3l.Pw9"_s, "/live");
    // The empty action answers the login with an active account. The actions below answer with
    // empty lists, and only the VOD streams hold one film.
    panel.answer(QString(), R"({"user_info":{"auth":1,"status":"Active"}})");
    for (const char *action : {"get_live_categories", "get_live_streams", "get_vod_categories",
                               "get_series_categories", "get_series"})
        panel.answer(QString::fromLatin1(action), "[]");
    panel.answer(u"get_vod_streams"_s,
                 R"([{"stream_id":7,"name":"Cuenta peli","container_extension":"mp4"}])");
    // Routed under "/live", so the film's address must keep the server's own path in front, as
    // checked further down.
    panel.server().route("/live/movie/ana/pan3l.Pw9/7.mp4", video);

    const auto waitIdle = [](AppController &c) {
        // Polls for up to 2000 × 5 ms, about 10 s, until no playlist is loading, then asserts that
        // none is.
        for (int i = 0; i < 2000 && !c.loadingIds().isEmpty(); ++i)
            test_support::spinFor(std::chrono::milliseconds(5));
        ASSERT_TRUE(c.loadingIds().isEmpty());
    };
    const auto finished = [this](const QString &playlistId, const QString &itemId) {
        // Waits up to 20 s for the download record to reach done.
        return test_support::waitUntil(
            [&] {
                const auto r = downloads->record(playlistId, itemId);
                return r && r->state == DownloadState::done;
            },
            std::chrono::seconds(20));
    };
    const auto movieOf = [](const AppController &c, const QString &playlistId) {
        // The playlist's first film, or a default item when there is none, since value() does not
        // throw.
        return c.contents().value(playlistId).items(MediaKind::movie).value(0);
    };

    QString listId, accountId;
    {
        // The controller goes at the end of this block, as on quitting.
        const auto controller = wire(environment());
        Playlist remote;
        remote.name = u"Lista"_s;
        remote.kind = PlaylistKind::remoteUrl;
        // The list's password rides in the query of its source address.
        remote.sourceURLString = server.url(u"/get.php?username=ana&password=s3cr3t.Zq7&type=m3u_plus"_s);
        listId = remote.id;
        // A URL list is stored with no separate password; the account below passes the panel's.
        runTask(controller->storeNewPlaylist(remote, QString()));
        runTask(controller->refresh(remote.id, true));
        waitIdle(*controller);
        ASSERT_EQ(controller->contents().value(listId).items(MediaKind::live).size(), 3);

        // Playing gets the real addresses back; a recording of the programme guide is downloaded
        // too, its password where no address form gives it away.
        for (const MediaItem &item : controller->contents().value(listId).items(MediaKind::live)) {
            // jobFor must rebuild the real address, password included, for playing.
            const auto job = runTask(controller->jobFor(item));
            ASSERT_TRUE(job);
            EXPECT_TRUE(job->source.url.toString().contains(listPassword))
                << job->source.url.toString().toStdString();
            // Only the timeshift entry is downloaded, so its stored record is also checked for the
            // password.
            if (item.name() == u"Diferido"_s) {
                runTask(downloads->enqueue(job->request));
                ASSERT_TRUE(finished(listId, item.id()));
            }
        }
        const MediaItem listMovie = movieOf(*controller, listId);
        const auto listJob = runTask(controller->jobFor(listMovie));
        ASSERT_TRUE(listJob);
        EXPECT_EQ(listJob->source.url.toString(), host + u"/movie/ana/s3cr3t.Zq7/201.mp4"_s);
        // Puts the film in the history; with the account's film below, this makes the two recents
        // expected after the restart.
        controller->data().recordProgress(listJob->request, 600, 5400);
        runTask(downloads->enqueue(listJob->request));
        ASSERT_TRUE(finished(listId, listMovie.id()));

        Playlist account;
        account.name = u"Cuenta"_s;
        account.kind = PlaylistKind::xtream;
        account.serverURL = panel.serverUrl();
        account.username = panel.username();
        accountId = account.id;
        runTask(controller->storeNewPlaylist(account, panel.password()));
        runTask(controller->refresh(account.id, true));
        waitIdle(*controller);
        const MediaItem accountMovie = movieOf(*controller, accountId);
        const auto accountJob = runTask(controller->jobFor(accountMovie));
        ASSERT_TRUE(accountJob);
        EXPECT_EQ(accountJob->source.url.toString(), panel.serverUrl() + u"/movie/ana/pan3l.Pw9/7.mp4"_s);
        controller->data().recordProgress(accountJob->request, 700, 5400);
        runTask(downloads->enqueue(accountJob->request));
        ASSERT_TRUE(finished(accountId, accountMovie.id()));
        // Writes pending user data before the controller is destroyed.
        runTask(controller->data().flush());
    }

    // Started again: the stored catalogue and the stored downloads get their passwords back.
    downloads.reset();
    facility.reset();
    DownloadFacilityOptions options;
    options.baseDirectory = base.path();
    facility = std::make_unique<DownloadFacility>(options);
    downloads = std::make_unique<DownloadManager>(*facility);
    {
        const auto controller = wire(environment());
        // Loads the stored playlists, selection and downloads.
        runTask(controller->start());
        waitIdle(*controller);
        // The account, selected last, is selected again; the list's film plays from the list.
        EXPECT_EQ(controller->selectedPlaylistId(), std::optional<QString>(accountId));
        // Selecting the list loads its catalogue so its film can be looked up.
        controller->selectPlaylist(listId);
        waitIdle(*controller);
        const auto job = runTask(controller->jobFor(movieOf(*controller, listId)));
        ASSERT_TRUE(job);
        // The finished copy plays; the stream address it came from is the full one.
        EXPECT_EQ(job->request.remoteURL.value_or(Uri()).toString(),
                  host + u"/movie/ana/s3cr3t.Zq7/201.mp4"_s);
        EXPECT_EQ(controller->data().recents().size(), 2);
        runTask(controller->data().flush());
    }
    // Lets pending writes finish before the folders are scanned.
    test_support::spinFor(std::chrono::milliseconds(200));

    int files = 0;
    for (const QString &root : {dataFolder.path(), base.path()}) {
        // Every file, hidden ones included, in both trees and their subfolders, must open and hold
        // neither password.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = file.readAll();
            ++files;
            for (const QByteArray &secret : {QByteArray("s3cr3t.Zq7"), QByteArray("pan3l.Pw9")})
                EXPECT_FALSE(bytes.contains(secret)) << path.toStdString() << " holds " << secret.constData();
        }
    }
    // The session did write what it is about.
    for (const char *name : {"playlists.json", "recents.json", "downloads.json"})
        EXPECT_TRUE(dataFolder.exists(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(dataFolder.exists(u"cache-"_s + listId + u".json"_s));
    // The cached timeshift address keeps its shape but has "***" where the password segment was.
    EXPECT_TRUE(dataFolder.readFile(u"cache-"_s + listId + u".json"_s).contains("/timeshift/ana/***/60/"));
    // At least eight files were scanned, so the check above did not pass on empty folders.
    EXPECT_GE(files, 8);
}

// The stream addresses of a list may carry secrets of their own, which are not the playlist's
// password: the history, the downloads and the task list keep them masked, the catalogue cache
// keeps the list's addresses so that they play, and a download cut by a restart finds its full
// address again in the list.
TEST_F(StartupTest, AListsOwnSecretsStayOutOfTheStoredRecordsAndComeBackForTheDownload)
{
    test_support::HttpTestServer server;
    const QString host = server.url(QString());
    const QString moviePath = u"/movie/201.mp4"_s;
    // Secrets of the list's own in the query, none of which is the playlist's password.
    const QString secretQuery = u"?token=T0k3n.a&api_key=K3y.b&SIG=S1g.c"_s;
    const QByteArray list = "#EXTM3U\n"
                            "#EXTINF:-1 group-title=\"Cine\",Peli\n" +
                            (host + moviePath + secretQuery).toUtf8() + "\n";
    server.route("/lista.m3u", test_support::TestReply::text(list));
    // The first transfer stalls until the program quits.
    test_support::TestReply stalled;
    // Promises 600,000 bytes, sends 1000 and then stalls, so the download stays in progress until
    // the program quits.
    stalled.raw = "HTTP/1.1 200 OK\r\nContent-Length: 600000\r\n\r\n" + QByteArray(1000, 'x');
    stalled.stallAfterHead = true;
    server.route(moviePath.toUtf8(), stalled);

    const auto waitIdle = [](AppController &c) {
        for (int i = 0; i < 2000 && !c.loadingIds().isEmpty(); ++i)
            test_support::spinFor(std::chrono::milliseconds(5));
        ASSERT_TRUE(c.loadingIds().isEmpty());
    };
    const auto movieOf = [](const AppController &c, const QString &playlistId) {
        return c.contents().value(playlistId).items(MediaKind::movie).value(0);
    };
    // Gives nullopt when the manager has no record for the item.
    const auto stateOf = [this](const QString &playlistId, const QString &itemId) {
        const auto r = downloads->record(playlistId, itemId);
        return r ? std::optional(r->state) : std::nullopt;
    };

    QString listId, movieId;
    {
        const auto controller = wire(environment());
        Playlist remote;
        remote.name = u"Lista"_s;
        remote.kind = PlaylistKind::remoteUrl;
        remote.sourceURLString = server.url(u"/lista.m3u"_s);
        listId = remote.id;
        runTask(controller->storeNewPlaylist(remote, QString()));
        runTask(controller->refresh(remote.id, true));
        waitIdle(*controller);
        const MediaItem movie = movieOf(*controller, listId);
        movieId = movie.id();
        ASSERT_FALSE(movieId.isEmpty());
        const auto job = runTask(controller->jobFor(movie));
        ASSERT_TRUE(job);
        EXPECT_EQ(job->source.url.toString(), host + moviePath + secretQuery);
        controller->data().recordProgress(job->request, 600, 5400);
        runTask(downloads->enqueue(job->request));
        // Waits until the transfer has really started before the session ends.
        ASSERT_TRUE(
            test_support::waitUntil([&] { return stateOf(listId, movieId) == DownloadState::downloading; }));
        runTask(controller->data().flush());
    }
    // The interrupted download is left in the task list, as after a quit.
    downloads.reset();
    facility.reset();
    test_support::spinFor(std::chrono::milliseconds(200));

    const QByteArrayList secrets{"T0k3n.a", "K3y.b", "S1g.c"};
    for (const QString &name : {u"recents.json"_s, u"downloads.json"_s}) {
        const QByteArray bytes = dataFolder.readFile(name);
        // Each file must have been written at all, so the secret check below is not vacuous.
        EXPECT_FALSE(bytes.isEmpty()) << name.toStdString();
        for (const QByteArray &secret : secrets)
            EXPECT_FALSE(bytes.contains(secret)) << name.toStdString() << " holds " << secret.constData();
    }
    const QByteArray tasks = base.readFile(QString::fromLatin1(DownloadFacility::kTaskListFile));
    // The task list names the file but keeps the secret query out.
    EXPECT_TRUE(tasks.contains("201.mp4")) << tasks.toStdString();
    for (const QByteArray &secret : secrets)
        EXPECT_FALSE(tasks.contains(secret)) << "the task list holds " << secret.constData();
    // Unlike the records above, the catalogue cache keeps the full query, so the entry still
    // plays.
    EXPECT_TRUE(dataFolder.readFile(u"cache-"_s + listId + u".json"_s).contains("token=T0k3n.a"))
        << "the catalogue keeps the list's own addresses";

    // Started again: the download goes on with the list's full address.
    test_support::TestReply video;
    video.generatedSize = 600'000;
    // The route now sends a whole body, and the request log starts empty, so later checks see only
    // the resumed transfer.
    server.route(moviePath.toUtf8(), video);
    server.clearRequests();
    DownloadFacilityOptions options;
    options.baseDirectory = base.path();
    facility = std::make_unique<DownloadFacility>(options);
    downloads = std::make_unique<DownloadManager>(*facility);
    {
        const auto controller = wire(environment());
        runTask(controller->start());
        waitIdle(*controller);
        ASSERT_TRUE(
            test_support::waitUntil([&] { return stateOf(listId, movieId) == DownloadState::paused; }));
        // Downloads are keyed as playlist id, '|', item id.
        runTask(downloads->resume(listId + u'|' + movieId));
        ASSERT_TRUE(test_support::waitUntil([&] { return stateOf(listId, movieId) == DownloadState::done; },
                                            std::chrono::seconds(20)));
        ASSERT_GE(server.requestCount(moviePath.toUtf8()), 1);
        // The resumed request carries the full secret query again, taken from the list.
        EXPECT_EQ(server.requests().last().target, (moviePath + secretQuery).toUtf8());
        // The history's line plays from the list.
        ASSERT_EQ(controller->data().recents().size(), 1);
        const auto job = runTask(controller->jobFor(movieOf(*controller, listId)));
        ASSERT_TRUE(job);
        // The history's line resolves to the list's full address.
        EXPECT_EQ(job->request.remoteURL.value_or(Uri()).toString(), host + moviePath + secretQuery);
        runTask(controller->data().flush());
    }
    // Lets pending writes finish before the fixture removes the folders.
    test_support::spinFor(std::chrono::milliseconds(200));
}

} // namespace
