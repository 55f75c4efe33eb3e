// The shell's notices: the system lock in front of playlists and settings, the dialog of a failed
// reload, the update dialog and the downloads badge.
#include "ui/shell/shell_model.h"

#include "core/models/json_write.h"
#include "ui_fixture.h"

#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ui_fixture;
using test_support::waitUntil;

// Stands in for the browser: the addresses the program asked to open.
class BrowserStub : public QObject
{
    Q_OBJECT

public:
    // Takes over both web schemes, so opening an address in this process records it instead of
    // starting a browser.
    BrowserStub()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    // Removes both handlers so that no later open reaches this object after it is destroyed.
    ~BrowserStub() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    QList<QUrl> opened;

public Q_SLOTS:
    // Must stay a slot with this name, since the handlers were registered by the string "open".
    void open(const QUrl &url) { opened.append(url); }
};

namespace {

// One ordinary live channel and one with an adult name, so a locked parental control hides exactly
// one of the two.
PlaylistContent withAdultChannel()
{
    return catalogueOf({{MediaKind::live, u"Canal uno"_s}, {MediaKind::live, u"XXX Noche"_s}});
}

struct Shell : ::testing::Test
{
    void SetUp() override
    {
        screens.open(withAdultChannel());
        screens.harness.waitIdle();
        shell.setServices(screens.services.get());
    }
    void TearDown() override { screens.harness.waitIdle(); }

    // Sets the PIN, writes the lockSystem choice into a copy of the settings and stores it, then
    // locks last so the lock is in force when the test starts.
    void protect(bool lockSystem)
    {
        runTask(screens.controller().setParentalPin(u"1234"_s));
        AppSettings s = screens.controller().settings();
        s.parental.lockSystem = lockSystem;
        screens.controller().updateSettings(s);
        screens.controller().lockParental();
    }

    // Declared first so that it outlives the screens and the shell.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    ShellModel shell;
};

TEST_F(Shell, TheSystemLockAsksOnceAndOpensTheLockForTheRun)
{
    EXPECT_FALSE(shell.systemLocked()) << "no parental control";
    protect(true);
    EXPECT_TRUE(shell.systemLocked());
    screens.controller().setSection(AppSection::live);
    ASSERT_EQ(screens.controller().visible().total, 1) << "the adult channel is hidden";

    // The PIN was right: the lock opens, the section opens, and the hidden items show at once.
    shell.openSystem(int(AppSection::playlists), true);
    EXPECT_EQ(screens.controller().section(), AppSection::playlists);
    EXPECT_TRUE(screens.controller().parentalUnlocked());
    EXPECT_FALSE(shell.systemLocked()) << "neither button asks again";
    screens.controller().setSection(AppSection::live);
    EXPECT_EQ(screens.controller().visible().total, 2);

    // Locking again brings the system lock back.
    screens.controller().lockParental();
    EXPECT_TRUE(shell.systemLocked()) << "until the lock is closed again";
}

TEST_F(Shell, WithoutTheSystemLockTheSectionsOpenFreely)
{
    // Parental control is active, but without lockSystem the system sections do not ask for the
    // PIN.
    protect(false);
    ASSERT_TRUE(screens.controller().parentalActive());
    EXPECT_FALSE(shell.systemLocked());
    // A false PIN result still opens settings when no system lock applies, and parental control
    // stays locked.
    shell.openSystem(int(AppSection::settings), false);
    EXPECT_EQ(screens.controller().section(), AppSection::settings);
    EXPECT_FALSE(screens.controller().parentalUnlocked());
}

TEST_F(Shell, TwoFailedReloadsMakeOneErrorDialog)
{
    QSignalSpy requested(&shell, &ShellModel::errorDialogRequested);
    // The stored playlist file is made to fail, so each refresh of the selected list ends in an
    // error.
    screens.harness.lists.failing.insert(*screens.playlist.localFileName);
    runTask(screens.controller().refreshSelected());
    runTask(screens.controller().refreshSelected());
    ASSERT_TRUE(screens.controller().error());
    // The second failure happens while the first error is still pending, so no second dialog is
    // requested.
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), *screens.controller().error());

    // Closing the dialog clears the controller's error, so the next failure can request a dialog
    // again.
    shell.errorDialogClosed();
    EXPECT_EQ(screens.controller().error(), std::nullopt);
    runTask(screens.controller().refreshSelected());
    EXPECT_EQ(requested.count(), 2) << "the next failure gets its own dialog";
}

TEST_F(Shell, TheUpdateDialogFollowsTheNotice)
{
    test_support::HttpTestServer server;
    // Builds a version reply with the given build and minimum build, plus the download site's
    // address.
    const auto reply = [](int build, int minimum) {
        return test_support::TestReply::text(R"({"version":"2.4.0","build":)" + QByteArray::number(build) +
                                                 R"(,"minimo":)" + QByteArray::number(minimum) +
                                                 R"(,"url":"https://sitio.example.com"})",
                                             "application/json");
    };
    screens.updates.setWebServiceBase(server.url(u"/"_s));
    screens.updates.setPlatform(u"linux"_s);
    QTemporaryDir data;
    // The postponed-update file goes to a temporary directory, so the test can check that it is
    // written.
    screens.updates.setFiles(std::make_shared<DirectoryJsonFiles>(data.path()));
    BrowserStub browser;

    // Build 45 is newer than the running 41, and the minimum of 30 does not exceed 41, so the
    // update is offered but not required.
    server.route("/v1/version", reply(45, 30));
    ASSERT_EQ(runTask(screens.updates.checkNow(41)), UpdateResult::available);
    EXPECT_TRUE(shell.hasUpdate());
    EXPECT_FALSE(shell.updateMandatory());
    EXPECT_EQ(shell.updateText(),
              u"La versión 2.4.0 ya está disponible, con mejoras y correcciones. Descárgala e "
              u"instálala encima de la que tienes: tus listas y ajustes se conservan."_s);
    shell.postponeUpdate();
    ASSERT_TRUE(waitUntil([&] { return !shell.hasUpdate(); })) << "Más tarde drops the notice";
    EXPECT_TRUE(
        waitUntil([&] { return QFile::exists(QDir(data.path()).filePath(UpdateChecker::kPostponedFile)); }));

    // Minimum 42 is above 41, so the update becomes mandatory and the text changes.
    server.route("/v1/version", reply(45, 42));
    ASSERT_EQ(runTask(screens.updates.checkNow(41)), UpdateResult::available);
    EXPECT_TRUE(shell.updateMandatory());
    EXPECT_EQ(shell.updateText(),
              u"La versión 2.4.0 corrige un fallo importante. Descárgala e instálala para "
              u"seguir usando Palimor con normalidad."_s);
    // A mandatory notice stays after "Descargar".
    EXPECT_FALSE(shell.downloadUpdate());
    EXPECT_TRUE(shell.hasUpdate());
    // The address opened is the site's address followed by "/descargas/" and the platform.
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(u"https://sitio.example.com/descargas/linux"_s)});

    // Build 46 with minimum 30 is again optional, so downloading closes the notice and opens the
    // page a second time.
    server.route("/v1/version", reply(46, 30));
    ASSERT_EQ(runTask(screens.updates.checkNow(41)), UpdateResult::available);
    EXPECT_TRUE(shell.downloadUpdate()) << "one that is not mandatory closes";
    EXPECT_FALSE(shell.hasUpdate());
    EXPECT_EQ(browser.opened.size(), 2);
}

TEST_F(Shell, TheBadgeCountsUnfinishedDownloadsUpTo99)
{
    // Zero gives no badge, and any count above 99 shows as "99+".
    EXPECT_EQ(ShellModel::badgeText(0), QString());
    EXPECT_EQ(ShellModel::badgeText(7), u"7"_s);
    EXPECT_EQ(ShellModel::badgeText(99), u"99"_s);
    EXPECT_EQ(ShellModel::badgeText(100), u"99+"_s);

    // Writes 120 paused records straight into downloads.json before the manager starts, so all of
    // them load at once.
    QList<DownloadRecord> records;
    for (int i = 0; i < 120; ++i) {
        DownloadRecord r;
        r.playlistID = u"p1"_s;
        r.itemID = u"movie-"_s + QString::number(i);
        r.id = r.playlistID + u'|' + r.itemID;
        r.title = r.itemID;
        r.remoteURL = *Uri::parse(u"http://127.0.0.1:9/"_s + r.itemID + u".mp4"_s);
        r.fileName = DownloadManager::taskId(r.id) + u".mp4"_s;
        r.state = DownloadState::paused;
        records.append(r);
    }
    QFile file(QDir(screens.harness.dir.path()).filePath(u"downloads.json"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json_write::encode(records));
    file.close();
    // Created before the manager starts, so the single badgeChanged for the whole load is counted.
    QSignalSpy badge(&shell, &ShellModel::badgeChanged);
    runTask(screens.harness.downloads.start(screens.harness.files));
    ASSERT_EQ(screens.harness.downloads.activeCount(), 120);
    EXPECT_EQ(shell.downloadsBadge(), u"99+"_s);
    EXPECT_EQ(badge.count(), 1);

    // Removing 119 of the 120 leaves one unfinished download, so the badge shows "1".
    for (int i = 0; i < 119; ++i)
        runTask(screens.harness.downloads.remove(records[i].id));
    EXPECT_EQ(shell.downloadsBadge(), u"1"_s);
    runTask(screens.harness.downloads.remove(records.last().id));
    EXPECT_EQ(shell.downloadsBadge(), QString()) << "no unfinished download, no badge";
}

} // namespace

#include "shell_notices_test.moc"
