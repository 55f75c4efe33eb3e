// "Elegir…" in the playlist editor opens the toolkit's own file dialog, in the real window: the
// dialog lists a folder, and what is picked in it comes back to the editor.
#include "scene.h"

#include "ui/navigation/navigator.h"

#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace ui_fixture;
using test_support::waitUntil;

namespace {

struct FileDialogScene : ::testing::Test
{
    void SetUp() override
    {
        folder.writeFile(u"Canales.m3u"_s, "#EXTM3U\n#EXTINF:-1,Uno\nhttp://127.0.0.1:9/uno.ts\n");
        scene = std::make_unique<Scene>(screens);
        ASSERT_TRUE(scene->loaded());
        Scene::settle(100ms);
    }
    void TearDown() override
    {
        scene.reset();
        screens.harness.waitIdle();
    }

    // The editor for a new playlist, on the local file form, with "Elegir…" pressed by keys.
    void chooseFile()
    {
        screens.services->navigator().openPlaylistEditor();
        Scene::settle(100ms);
        QQuickItem *localFile = scene->find(u"segment2"_s);
        ASSERT_NE(localFile, nullptr);
        localFile->forceActiveFocus();
        scene->press(Qt::Key_Return);
        QQuickItem *choose = scene->find(u"pickFile"_s);
        ASSERT_TRUE(choose && choose->isVisible()) << "the local file form shows its file row";
        choose->forceActiveFocus();
        scene->press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->property("visible").toBool(); }))
            << "the file dialog opens";
    }

    QObject *dialog() const { return scene->window()->findChild<QObject *>(u"fileDialog"_s); }
    QString shownFileName() const
    {
        QObject *editor =
            scene->window()->property("shell").value<QObject *>()->property("editor").value<QObject *>();
        return editor->property("editor").value<QObject *>()->property("shownFileName").toString();
    }

    test_support::TempDir folder;
    FilePicker picker;
    Screens screens{180ms, &picker};
    std::unique_ptr<Scene> scene;
};

TEST_F(FileDialogScene, ChooseOpensTheDialogThatListsTheFolderAndHandsBackThePick)
{
    ASSERT_NO_FATAL_FAILURE(chooseFile());
    dialog()->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
    QQuickItem *entry = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (entry = scene->find(u"fileDialogDelegate0"_s)) != nullptr; }))
        << "the dialog lists the folder's files";
    EXPECT_TRUE(entry->isVisible());

    // Escape closes the dialog as cancelled: the editor stays open and has no file.
    scene->press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialog()->property("visible").toBool(); }));
    Scene::settle(60ms);
    EXPECT_TRUE(scene->find(u"nameField"_s)->isVisible()) << "the editor is still open";
    EXPECT_EQ(shownFileName(), QString());

    // Opened again, a file picked in it reaches the editor, which names the playlist after it.
    QQuickItem *choose = scene->find(u"pickFile"_s);
    choose->forceActiveFocus();
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog()->property("visible").toBool(); }));
    ASSERT_TRUE(waitUntil([&] { return (entry = scene->find(u"fileDialogDelegate0"_s)) != nullptr; }));
    Scene::settle(100ms);
    QTest::mouseDClick(scene->window(), Qt::LeftButton, Qt::NoModifier,
                       entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return shownFileName() == u"Canales.m3u"_s; }))
        << shownFileName().toStdString();
    EXPECT_EQ(scene->find(u"nameField"_s)->property("text").toString(), u"Canales"_s);
}

} // namespace
