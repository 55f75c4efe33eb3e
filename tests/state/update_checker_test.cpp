/*
 * Tests UpdateChecker against a local HTTP server that serves a version reply at /v1/version. Each
 * test sets a reply, builds a fresh checker through the fixture, runs checkNow (manual) or check
 * (automatic) to the end with runTask, and then reads notice(). The fixture gives each checker the
 * server's root, a download site for the fallback page, the data folder's file store, the platform
 * "linux" and a timeout. The cases fix which replies announce a build and which fail, how long
 * versions are shortened, which page addresses are kept, and how a postponed build is stored in
 * the folder and read back by a later checker.
 */
#include <gtest/gtest.h>

#include "core/data/directory_json_files.h"
#include "state/update_checker.h"
#include "state/update_reply.h"
#include "support/http_test_server.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <memory>

using namespace std::chrono_literals;
using test_support::HttpTestServer;
using test_support::runTask;
using test_support::TempDir;
using test_support::TestReply;

namespace {

// Builds an answer body with a fixed version text, the given build and the minimum under "minimo".
// For example, versionReply(41, 30) gives {"version":"2.4.0","build":41,"minimo":30}. Any extra
// text is spliced in before the closing brace, so it must begin with a comma.
QByteArray versionReply(int build, int minimum, QByteArray extra = {})
{
    return R"({"version":"2.4.0","build":)" + QByteArray::number(build) + R"(,"minimo":)" +
           QByteArray::number(minimum) + extra + "}";
}

class UpdateCheckerTest : public ::testing::Test
{
protected:
    HttpTestServer server;
    TempDir folder;
    // Declared after folder because members are built in declaration order, so folder.path()
    // already exists here.
    std::shared_ptr<DirectoryJsonFiles> files = std::make_shared<DirectoryJsonFiles>(folder.path());

    void answer(QByteArray body)
    {
        server.route("/v1/version", TestReply::text(std::move(body), "application/json"));
    }

    // A checker as start-up sets it up: the data folder and this platform's name.
    std::unique_ptr<UpdateChecker> checker(QString base = {})
    {
        auto c = std::make_unique<UpdateChecker>(base.isEmpty() ? server.url(QStringLiteral("/")) : base,
                                                 QStringLiteral("https://descargas.example.com/inicio?x=1"));
        // The file store is where postpone() writes kPostponedFile and where a later checker reads
        // it back.
        c->setFiles(files);
        c->setPlatform(QStringLiteral("linux"));
        c->setTimeout(2s);
        return c;
    }
};

} // namespace

TEST_F(UpdateCheckerTest, NewerBuildsAreAnnouncedAndMandatoryBelowTheMinimum)
{
    answer(versionReply(41, 30, R"(,"url":"https://sitio.example.com:8443/algo?q=1")"));
    const struct
    {
        int running;
        UpdateResult result;
        bool mandatory;
    } cases[] = {
        {40, UpdateResult::available, false},
        {41, UpdateResult::upToDate, false},
        {42, UpdateResult::upToDate, false},
        {29, UpdateResult::available, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.running);
        // A new checker for each case, so a notice from an earlier case cannot carry over into the
        // next.
        auto updates = checker();
        EXPECT_EQ(runTask(updates->checkNow(c.running)), c.result);
        if (c.result == UpdateResult::available) {
            ASSERT_TRUE(updates->notice());
            EXPECT_EQ(
                *updates->notice(),
                (UpdateNotice{.version = QStringLiteral("2.4.0"),
                              .build = 41,
                              .mandatory = c.mandatory,
                              .page = QStringLiteral("https://sitio.example.com:8443/descargas/linux")}));
        } else {
            EXPECT_FALSE(updates->notice());
        }
    }
    // The platform travels as the "plataforma" query parameter on the request.
    const test_support::TestRequest request = server.requests().front();
    EXPECT_EQ(request.target, QByteArray("/v1/version?plataforma=linux"));
}

// Readable replies with a missing or wrongly typed version or build count as upToDate, not failed.
// A bad status, non-object JSON, invalid UTF-8, a timeout or an oversize body count as failed. No
// case leaves a notice.
TEST_F(UpdateCheckerTest, RepliesThatSayNothingNewOrFail)
{
    struct Case
    {
        const char *name;
        TestReply reply;
        UpdateResult result;
    };
    // A reply that never arrives can only end by timeout, which is why the loop lowers it to
    // 300ms.
    TestReply silent = TestReply::text({});
    silent.stallForever = true;
    // The last case is valid JSON padded with kMaxReplyBytes spaces, so it exceeds the limit by
    // the JSON's own length and fails on size alone.
    const Case cases[] = {
        {"no version text", TestReply::text(R"({"version":"","build":99,"minimo":98})"),
         UpdateResult::upToDate},
        {"version not a text", TestReply::text(R"({"version":7,"build":99})"), UpdateResult::upToDate},
        {"build as a text", TestReply::text(R"({"version":"3","build":"99"})"), UpdateResult::upToDate},
        {"status 503", TestReply::withStatus(503, versionReply(99, 0)), UpdateResult::failed},
        {"a list", TestReply::text("[1,2]"), UpdateResult::failed},
        {"not JSON", TestReply::text("<html>"), UpdateResult::failed},
        {"not UTF-8", TestReply::text("{\"version\":\"2.4\xff\",\"build\":99}"), UpdateResult::failed},
        {"no answer in time", silent, UpdateResult::failed},
        {"larger than an answer can be",
         TestReply::text(versionReply(99, 0) + QByteArray(UpdateChecker::kMaxReplyBytes, ' ')),
         UpdateResult::failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/v1/version", c.reply);
        auto updates = checker();
        updates->setTimeout(300ms);
        EXPECT_EQ(runTask(updates->checkNow(40)), c.result);
        EXPECT_FALSE(updates->notice());
    }
    // No service address or no platform: nothing is asked.
    const int asked = server.requestCount("/v1/version");
    UpdateChecker unconfigured({}, QStringLiteral("https://descargas.example.com"));
    unconfigured.setPlatform(QStringLiteral("linux"));
    EXPECT_EQ(runTask(unconfigured.checkNow(1)), UpdateResult::failed);
    auto noPlatform = checker();
    noPlatform->setPlatform({});
    EXPECT_EQ(runTask(noPlatform->checkNow(1)), UpdateResult::failed);
    // Even the automatic check with no platform does not count as having asked.
    runTask(noPlatform->check(1));
    EXPECT_FALSE(noPlatform->asked());
    EXPECT_EQ(server.requestCount("/v1/version"), asked);
}

// Whatever size and shape the answer takes within its limit, the notice holds a version short
// enough to quote in a sentence, and members the program does not read change nothing.
TEST_F(UpdateCheckerTest, AnswersOfAnySizeOrShapeGiveABoundedNotice)
{
    // A shortened version is kMaxVersionLength - 1 characters plus an ellipsis, exactly
    // kMaxVersionLength UTF-16 units in total.
    const QString cut = QString(update_reply::kMaxVersionLength - 1, u'v') + QChar(0x2026);
    // A character outside the basic plane straddles the cut: it goes whole, never half.
    const QString astral = QStringLiteral("\U0001F680");
    // Each rocket is a surrogate pair of two units, added only while a whole pair still fits below
    // the bound. With a bound of 64, the loop stops at 62 units, so the expected text is 31
    // rockets plus the ellipsis, 63 units.
    QString astralCut;
    while (astralCut.size() + astral.size() < update_reply::kMaxVersionLength)
        astralCut += astral;
    astralCut += QChar(0x2026);
    // Leaves 200 bytes for the JSON around the padding so the body stays within the limit, which
    // the assertion in the loop checks.
    const QByteArray padding(UpdateChecker::kMaxReplyBytes - 200, ' ');
    // The fractional case expects build 50 from 50.9, and it is mandatory because the running 41
    // is below the minimum of about 45. A build of 1e300 or -50 gives upToDate. A minimum given as
    // text is ignored, so that notice is not mandatory.
    const struct
    {
        const char *name;
        QByteArray body;
        UpdateResult result;
        QString version;
        bool mandatory;
    } cases[] = {
        {"a version of a megabyte",
         R"({"version":")" + QByteArray(UpdateChecker::kMaxReplyBytes - 100, 'v') + R"(","build":50})",
         UpdateResult::available, cut, false},
        {"a version of 20,000 characters", R"({"version":")" + QByteArray(20'000, 'v') + R"(","build":50})",
         UpdateResult::available, cut, false},
        {"a version at the bound", R"({"version":")" + QByteArray(64, 'v') + R"(","build":50})",
         UpdateResult::available, QString(64, u'v'), false},
        {"characters outside the basic plane",
         R"({"version":")" + QByteArray(R"(\ud83d\ude80)").repeated(5000) + R"(","build":50})",
         UpdateResult::available, astralCut, false},
        {"release notes the program does not read",
         R"({"version":"2.4.0","build":50,"notas":")" + QByteArray(900'000, 'n') + R"("})",
         UpdateResult::available, u"2.4.0"_qs, false},
        {"blanks up to the limit", R"({"version":"2.4.0",)" + padding + R"("build":50,"minimo":45})",
         UpdateResult::available, u"2.4.0"_qs, true},
        {"a build with a fraction", R"({"version":"2.4.0","build":50.9,"minimo":45.5})",
         UpdateResult::available, u"2.4.0"_qs, true},
        {"a build beyond any number",
         R"({"version":"2.4.0","build":1e300})",
         UpdateResult::upToDate,
         {},
         false},
        {"a negative build", R"({"version":"2.4.0","build":-50})", UpdateResult::upToDate, {}, false},
        {"a minimum as a text", R"({"version":"2.4.0","build":50,"minimo":"99"})", UpdateResult::available,
         u"2.4.0"_qs, false},
        {"a version as a list", R"({"version":["2.4.0"],"build":50})", UpdateResult::upToDate, {}, false},
        {"a version as an object",
         R"({"version":{"v":"2.4.0"},"build":50})",
         UpdateResult::upToDate,
         {},
         false},
        {"a version of null", R"({"version":null,"build":50})", UpdateResult::upToDate, {}, false},
        {"an address as an object", R"({"version":"2.4.0","build":50,"url":{"a":1}})",
         UpdateResult::available, u"2.4.0"_qs, false},
        {"a text", R"("2.4.0")", UpdateResult::failed, {}, false},
        {"two objects", R"({"version":"2.4.0","build":50}{})", UpdateResult::failed, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.body.size(), UpdateChecker::kMaxReplyBytes);
        answer(c.body);
        auto updates = checker();
        // Running build 41 is below the reply's build of 50, so every available case expects build
        // 50.
        EXPECT_EQ(runTask(updates->checkNow(41)), c.result);
        if (c.result != UpdateResult::available) {
            EXPECT_FALSE(updates->notice());
            continue;
        }
        ASSERT_TRUE(updates->notice());
        EXPECT_EQ(updates->notice()->version, c.version);
        EXPECT_EQ(updates->notice()->mandatory, c.mandatory);
        EXPECT_EQ(updates->notice()->build, 50);
        // None of these bodies holds a usable url, so the page always falls back to the download
        // site.
        EXPECT_EQ(updates->notice()->page, QStringLiteral("https://descargas.example.com/descargas/linux"));
    }
}

// Each address is refused for a reason. It may be empty or not text, have no scheme, use a scheme
// other than http or https, or have no host.
TEST_F(UpdateCheckerTest, PageFallsBackToTheDownloadSite)
{
    // Only an http or https site with a host is taken from the reply: the page opens in a browser.
    for (const QByteArray &url :
         {QByteArray(), QByteArray(R"(,"url":"")"), QByteArray(R"(,"url":"descargas")"),
          QByteArray(R"(,"url":42)"), QByteArray(R"(,"url":"smb://servidor/compartido")"),
          QByteArray(R"(,"url":"ftp://ftp.example.com/palimor")"), QByteArray(R"(,"url":"file:///etc")"),
          QByteArray(R"(,"url":"file://servidor/x")"), QByteArray(R"(,"url":"file:")"),
          QByteArray(R"x(,"url":"javascript:alert(1)")x"), QByteArray(R"(,"url":"http:///sin-servidor")"),
          QByteArray(R"(,"url":"//sitio.example.com")")}) {
        SCOPED_TRACE(url.constData());
        answer(versionReply(41, 0, url));
        auto updates = checker();
        ASSERT_EQ(runTask(updates->checkNow(40)), UpdateResult::available);
        EXPECT_EQ(updates->notice()->page, QStringLiteral("https://descargas.example.com/descargas/linux"));
    }
}

// postpone() writes the build as plain text to kPostponedFile and clears the notice. A later
// checker's automatic check still asks but stays silent on that build, while checkNow ignores the
// postponement.
TEST_F(UpdateCheckerTest, PostponedBuildSilencesOnlyTheAutomaticCheck)
{
    answer(versionReply(41, 30));
    auto first = checker();
    ASSERT_EQ(runTask(first->checkNow(40)), UpdateResult::available);
    runTask(first->postpone());
    EXPECT_FALSE(first->notice());
    EXPECT_EQ(folder.readFile(UpdateChecker::kPostponedFile).trimmed(), QByteArray("41"));

    // The next run: the automatic check finds the postponed build and says nothing of it...
    auto next = checker();
    runTask(next->check(40));
    EXPECT_TRUE(next->asked());
    EXPECT_FALSE(next->notice());
    // ...the manual one does.
    EXPECT_EQ(runTask(next->checkNow(40)), UpdateResult::available);
    EXPECT_TRUE(next->notice());

    // A newer build than the postponed one, and a mandatory one, are announced by both.
    for (const QByteArray &reply : {versionReply(42, 30), versionReply(41, 41)}) {
        SCOPED_TRACE(reply.constData());
        answer(reply);
        auto later = checker();
        runTask(later->check(40));
        ASSERT_TRUE(later->notice());
        if (later->notice()->mandatory) {
            runTask(later->postpone());
            EXPECT_TRUE(later->notice()); // a mandatory notice stays
            EXPECT_EQ(folder.readFile(UpdateChecker::kPostponedFile).trimmed(), QByteArray("41"));
        }
    }

    // A damaged postponement file counts as none.
    folder.writeFile(UpdateChecker::kPostponedFile, "\"41\"");
    answer(versionReply(41, 30));
    auto damaged = checker();
    runTask(damaged->check(40));
    EXPECT_TRUE(damaged->notice());
}

// Two automatic checks send one request. checkNow always asks again and emits noticeChanged again
// even when the notice is the same. clearNotice() empties it.
TEST_F(UpdateCheckerTest, AutomaticCheckAsksOnceAndEveryPublicationIsHeard)
{
    answer(versionReply(41, 0));
    auto updates = checker();
    int heard = 0;
    QObject::connect(updates.get(), &UpdateChecker::noticeChanged, [&] { ++heard; });
    runTask(updates->check(40));
    runTask(updates->check(40));
    EXPECT_EQ(server.requestCount("/v1/version"), 1);
    const int afterFirst = heard;
    EXPECT_GE(afterFirst, 1);
    // The same notice found again by the manual check is announced again.
    EXPECT_EQ(runTask(updates->checkNow(40)), UpdateResult::available);
    EXPECT_EQ(server.requestCount("/v1/version"), 2);
    EXPECT_GT(heard, afterFirst);
    updates->clearNotice();
    EXPECT_FALSE(updates->notice());
}

TEST_F(UpdateCheckerTest, ServiceAddressWithAPathKeepsItsFolder)
{
    answer(versionReply(41, 0));
    // Both routes answer, so the count proves the request went under /api/ and not to the server's
    // root.
    server.route("/api/v1/version", TestReply::text(versionReply(41, 0)));
    auto updates = checker(server.url(QStringLiteral("/api/")));
    EXPECT_EQ(runTask(updates->checkNow(40)), UpdateResult::available);
    EXPECT_EQ(server.requestCount("/api/v1/version"), 1);
}
