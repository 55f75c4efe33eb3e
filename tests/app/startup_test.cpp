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
#include "player/cast_controller.h"
#include "state/app_controller.h"
#include "state/epg_store.h"
#include "state/sync_manager.h"
#include "state/update_checker.h"

#include "support/interface_language.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoroTimer>
#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using test_support::runTask;

namespace {

// Start-up over a temporary data folder, an in-memory secure store and services of the test's
// own, so nothing reaches the process's single instances or the user's folders.
class StartupTest : public ::testing::Test
{
protected:
    StartupTest()
    {
        DownloadFacilityOptions options;
        options.baseDirectory = base.path();
        facility = std::make_unique<DownloadFacility>(options);
        downloads = std::make_unique<DownloadManager>(*facility);
    }

    ~StartupTest() override
    {
        Localized::setSystemLanguageCode(m_systemCode);
        Localized::setCurrent(m_language);
    }

    startup::Environment environment()
    {
        startup::Environment env;
        env.dataFolder = [this]() -> QCoro::Task<QString> {
            order.append(u"folder"_s);
            if (folderFails)
                throw std::runtime_error("permission denied");
            co_return dataFolder.path();
        };
        env.openUserData = [this](QString folder) -> QCoro::Task<std::unique_ptr<UserData>> {
            order.append(u"data:"_s + folder);
            auto files = std::make_shared<DirectoryJsonFiles>(folder);
            auto secrets = std::make_shared<SecureSecretStore>(secretBackend);
            auto opening = UserData::open(files, secrets);
            co_return co_await opening;
        };
        env.systemLanguageCode = systemCode;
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
        return runTask(startup::wire(config, std::move(env)));
    }

    void writeSettings(const QByteArray &json) { dataFolder.writeFile(u"settings.json"_s, json); }

    test_support::TempDir dataFolder;
    test_support::TempDir base;
    std::shared_ptr<MemorySecretBackend> secretBackend = std::make_shared<MemorySecretBackend>();
    QString systemCode = u"en_US"_s;
    bool folderFails = false;
    QStringList order;

    ImageLoader images;
    std::unique_ptr<DownloadFacility> facility;
    std::unique_ptr<DownloadManager> downloads;
    CastController cast;
    UpdateChecker updates;
    SyncManager sync;
    EpgStore guide;

private:
    QString m_systemCode = Localized::systemLanguageCode();
    AppLanguage m_language = Localized::current();
};

TEST_F(StartupTest, WiresEveryServiceToTheDataFolder)
{
    writeSettings(R"({"language":"english","userAgent":"Agent/1.0"})");
    const auto controller = wire(environment());
    ASSERT_TRUE(controller);

    EXPECT_EQ(order, QStringList({u"folder"_s, u"data:"_s + dataFolder.path()}));
    EXPECT_EQ(Localized::current(), AppLanguage::english);
    EXPECT_EQ(QDir(images.directory()), QDir(dataFolder.filePath(u"ImageCache"_s)));
    EXPECT_EQ(images.userAgent(), u"Agent/1.0"_s);
    EXPECT_EQ(downloads->userAgent(), u"Agent/1.0"_s);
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
    const Case cases[] = {
        {"system", u"es_MX"_s, false},  {"system", u"ES"_s, false},    {"system", u"es-419"_s, false},
        {"system", u"en_US"_s, true},   {"system", u"de_DE"_s, true},  {"system", u"C"_s, true},
        {"spanish", u"en_US"_s, false}, {"english", u"es_ES"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " / " + c.system.toStdString());
        writeSettings(QByteArray(R"({"language":")") + c.setting + "\"}");
        systemCode = c.system;
        const auto controller = wire(environment());
        EXPECT_EQ(Localized::usesEnglish(), c.english);
        EXPECT_EQ(controller->tmdb().language(), c.english ? u"en-US"_s : u"es-MX"_s);
    }
}

TEST_F(StartupTest, FilmDatabaseFollowsLaterLanguageChanges)
{
    writeSettings(R"({"language":"spanish"})");
    const auto controller = wire(environment());
    EXPECT_EQ(controller->tmdb().language(), u"es-MX"_s);
    Localized::setCurrent(AppLanguage::english);
    EXPECT_EQ(controller->tmdb().language(), u"en-US"_s);
}

// Stored playlist files are read from the data folder; a missing one fails that playlist's load.
TEST_F(StartupTest, CatalogueReadsStoredPlaylistsFromTheDataFolder)
{
    dataFolder.writeFile(u"list.m3u"_s, "#EXTM3U\n#EXTINF:-1,Canal ñ\nhttp://127.0.0.1/1.ts\n");
    const auto controller = wire(environment());
    const auto &read = controller->loader().readLocalFile();
    EXPECT_EQ(runTask(read(u"list.m3u"_s)), u"#EXTM3U\n#EXTINF:-1,Canal ñ\nhttp://127.0.0.1/1.ts\n"_s);
    EXPECT_ANY_THROW(runTask(read(u"missing.m3u"_s)));
}

TEST_F(StartupTest, DownloadManagerThatCannotStartLeavesTheRestRunning)
{
    struct Failure
    {
        const char *name;
        bool atOnce;
    };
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
        EXPECT_TRUE(tried);
        ASSERT_TRUE(controller);
        EXPECT_EQ(updates.platform(), u"linux"_s);
        EXPECT_EQ(sync.accountCode(), u"account"_s);
    }
}

// Without the data folder nothing else is wired and the user is told why.
TEST_F(StartupTest, MissingDataFolderStopsWithAMessage)
{
    test_support::InterfaceLanguage english(AppLanguage::english);
    folderFails = true;
    try {
        wire(environment());
        ADD_FAILURE() << "start-up went on";
    } catch (const startup::StartupError &e) {
        EXPECT_TRUE(e.message.startsWith(u"The program's data folder could not be created."_s))
            << e.message.toStdString();
    }
    EXPECT_EQ(order, QStringList{u"folder"_s});
    EXPECT_TRUE(images.directory().isEmpty());
    EXPECT_NE(updates.platform(), u"linux"_s);
}

// A locked or missing secure store does not stop the program, nor does it open the parental lock:
// a PIN that cannot be read may well be there.
TEST_F(StartupTest, UnreachableSecureStoreStillStartsWithParentalControlClosed)
{
    writeSettings(R"({"parental":{"enabled":true}})");
    secretBackend->setFailing(true);
    const auto controller = wire(environment());
    ASSERT_TRUE(controller);
    EXPECT_FALSE(controller->data().hasParentalPin());
    EXPECT_TRUE(controller->parentalPinUnreadable());
    EXPECT_TRUE(controller->parentalActive());
    EXPECT_EQ(updates.platform(), u"linux"_s);
}

} // namespace
