// The update dialog in the program's window: whatever version text the service sends, the dialog
// fits the window with both buttons in view, and Escape closes it unless the update is mandatory.
#include "scene.h"

#include "core/data/directory_json_files.h"

#include "support/http_test_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// Maps the item's own bounds into scene coordinates, so they can be compared with a window
// rectangle that starts at 0,0.
QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Each test gets a local HTTP server standing in for the update service, a temporary folder for
// the checker's files and the screens harness; the scene itself is built inside each test.
struct UpdateDialogScene : ::testing::Test
{
    void SetUp() override
    {
        // Points the checker at the test server, so the route that announce sets answers its
        // checks.
        screens.updates.setWebServiceBase(server.url(u"/"_s));
        screens.updates.setPlatform(u"linux"_s);
        // The checker's files live in this fixture's own temporary folder, apart from the harness
        // data folder.
        screens.updates.setFiles(std::make_shared<DirectoryJsonFiles>(data.path()));
    }

    // Publishes the notice of a reply with this version text.
    void announce(const QByteArray &version, bool mandatory)
    {
        // The reply names build 50 and a minimum of 45 or 30; the check below runs with build 41,
        // so 45 stands above the running build and 30 below it.
        server.route("/v1/version",
                     test_support::TestReply::text(R"({"version":")" + version + R"(","build":50,"minimo":)" +
                                                       (mandatory ? "45" : "30") + "}",
                                                   "application/json"));
        // The check runs to its end here, so the result is known before the test waits for the
        // dialog.
        ASSERT_EQ(test_support::runTask(screens.updates.checkNow(41)), UpdateResult::available);
    }

    // The popup itself is no item: its background is what shows of it.
    QObject *popup() const { return scene->window()->findChild<QObject *>(u"updateDialog"_s); }
    bool shown() const { return popup() && popup()->property("visible").toBool(); }
    QQuickItem *dialog() const { return popup()->property("background").value<QQuickItem *>(); }

    // Declared first, so the Spanish interface language is set before the server and screens are
    // built and is dropped only after them.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    test_support::HttpTestServer server;
    QTemporaryDir data;
    Screens screens;
    // Declared last, so the scene is destroyed before the screens it shows.
    std::unique_ptr<Scene> scene;
};

TEST_F(UpdateDialogScene, FitsTheWindowWithItsButtonsAndEscapeClosesIt)
{
    // Versions are put raw into the JSON text, so "\\n" reaches the parser as the escape for a
    // newline and the "many lines" cases give real line breaks.
    const struct
    {
        const char *name;
        QByteArray version;
        QSize window;
    } cases[] = {
        {"a usual version", "2.4.0", {1280, 720}},
        {"a version of many words", QByteArray("2.4.0 ").repeated(4000), {1280, 720}},
        {"one word of 20,000 characters", QByteArray(20'000, '7'), {1280, 720}},
        {"100,000 characters", QByteArray(100'000, 'x'), {1280, 720}},
        {"many lines", QByteArray("2.4.0\\n").repeated(2000), {1280, 720}},
        {"nearly the whole answer", QByteArray(1'000'000, 'v'), {1280, 720}},
        {"a low window", QByteArray("2.4.0 ").repeated(200), {640, 300}},
        {"many lines in a low window", QByteArray("2.4\\n").repeated(100), {640, 300}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene per case, built with that case's window size.
        scene = std::make_unique<Scene>(screens, c.window);
        ASSERT_TRUE(scene->loaded());
        announce(c.version, false);
        ASSERT_TRUE(test_support::waitUntil([&] { return shown(); }));
        // Lets layout and any opening animation finish before geometry is measured.
        Scene::settle(100ms);

        const QRectF window(QPointF(0, 0), QSizeF(scene->window()->size()));
        EXPECT_TRUE(window.contains(sceneRect(dialog())))
            << "dialog " << sceneRect(dialog()).height() << " high in a window " << window.height();
        for (const QString &button : {u"later"_s, u"downloadVersion"_s}) {
            QQuickItem *item = scene->find(button);
            ASSERT_NE(item, nullptr) << button.toStdString();
            EXPECT_TRUE(item->isVisible()) << button.toStdString();
            EXPECT_TRUE(window.contains(sceneRect(item))) << button.toStdString() << " is out of the window";
        }
        scene->press(Qt::Key_Escape);
        EXPECT_TRUE(test_support::waitUntil([&] { return !shown(); })) << "Escape closes it";
        // Drops the scene so the next case starts without this case's window or dialog.
        scene.reset();
    }
}

// A mandatory update cannot be put off: it has no "Más tarde", and Escape leaves it open.
TEST_F(UpdateDialogScene, AMandatoryUpdateFitsAndStaysOpen)
{
    scene = std::make_unique<Scene>(screens, QSize(640, 300));
    ASSERT_TRUE(scene->loaded());
    announce(QByteArray("2.4\\n").repeated(100), true);
    ASSERT_TRUE(test_support::waitUntil([&] { return shown(); }));
    Scene::settle(100ms);
    const QRectF window(QPointF(0, 0), QSizeF(scene->window()->size()));
    QQuickItem *download = scene->find(u"downloadVersion"_s);
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(window.contains(sceneRect(download)));
    EXPECT_FALSE(scene->find(u"later"_s)->isVisible());
    scene->press(Qt::Key_Escape);
    // Gives Escape time to act before the dialog is checked as still open.
    Scene::settle(100ms);
    EXPECT_TRUE(shown());
}

} // namespace
