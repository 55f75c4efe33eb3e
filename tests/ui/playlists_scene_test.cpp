// The playlists section and the playlist editor driven with keys, in the real window.
#include "scene.h"

#include "ui/navigation/navigator.h"

#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <QFile>
#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

using namespace ui_fixture;
using test_support::waitUntil;

namespace {

QByteArray fixtureBytes(const char *name)
{
    QFile f(QStringLiteral(PALIMOR_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct PlaylistsScene : ::testing::Test
{
    void SetUp() override
    {
        server.route("/lista.m3u", test_support::TestReply{.body = fixtureBytes("editor/mixed.m3u")});
        screens.playlist = screens.harness.store(u"Primera"_s, controller_harness::m3u({u"Uno"_s}),
                                                 catalogueOf({{MediaKind::live, u"Uno"_s}}));
        screens.storeLanguage(AppLanguage::spanish);
        scene = std::make_unique<Scene>(screens);
        ASSERT_TRUE(scene->loaded());
        ASSERT_TRUE(waitUntil([&] { return screens.controller().currentContent() != nullptr; }));
        Scene::settle(100ms);
    }
    void TearDown() override
    {
        scene.reset();
        screens.harness.waitIdle();
    }

    // Activates a control of the window by its name with the keyboard.
    void activate(const QString &name)
    {
        QQuickItem *item = scene->find(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        item->forceActiveFocus();
        Scene::settle();
        scene->press(Qt::Key_Return);
        Scene::settle(60ms);
    }

    // Presses the key until the named control has the focus, at most `limit` times. Callers wrap
    // it in ASSERT_NO_FATAL_FAILURE.
    void pressUntil(Qt::Key key, const QString &name, int limit = 6)
    {
        for (int i = 0; i < limit && scene->focusedName() != name; ++i)
            scene->press(key);
        ASSERT_EQ(scene->focusedName(), name);
    }

    // Types the text into the focused control, one key for each character.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, scene->window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        Scene::settle();
    }

    bool editorOpen() const
    {
        QQuickItem *field = scene->find(u"nameField"_s);
        return field && field->isVisible();
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    test_support::HttpTestServer server;
    Screens screens;
    std::unique_ptr<Scene> scene;
};

TEST_F(PlaylistsScene, AddEditAndDeleteByKeys)
{
    activate(u"playlistsButton"_s);
    ASSERT_EQ(screens.controller().section(), AppSection::playlists);
    ASSERT_NE(scene->find(u"playlist0"_s), nullptr);

    // Add: the editor opens on the name.
    activate(u"addPlaylist"_s);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(scene->focusedName(), u"nameField"_s);
    type(u"Por dirección"_s);
    scene->press(Qt::Key_Up);
    ASSERT_TRUE(scene->focusedName().startsWith(u"segment"_s)) << "up to the kinds";
    ASSERT_NO_FATAL_FAILURE(pressUntil(Qt::Key_Left, u"segment0"_s, 2));
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"segment1"_s);
    scene->press(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(pressUntil(Qt::Key_Down, u"nameField"_s, 1));
    scene->press(Qt::Key_Down);
    ASSERT_EQ(scene->focusedName(), u"addressField"_s);
    type(server.url(u"/lista.m3u"_s));
    ASSERT_NO_FATAL_FAILURE(pressUntil(Qt::Key_Down, u"savePlaylist"_s, 3));
    ASSERT_NO_FATAL_FAILURE(pressUntil(Qt::Key_Left, u"testConnection"_s, 2)) << "along the buttons' row";
    scene->press(Qt::Key_Return);
    QQuickItem *report = scene->find(u"testReport"_s);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !report->property("text").toString().isEmpty(); }));
    EXPECT_EQ(report->property("text").toString(),
              u"Formato detectado: M3U. 3 elementos. 2 canales, 1 película."_s);
    ASSERT_NO_FATAL_FAILURE(pressUntil(Qt::Key_Right, u"savePlaylist"_s, 3));
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screens.data().playlists().size() == 2; }));
    const Playlist added = screens.data().playlists().at(1);
    EXPECT_EQ(added.name, u"Por dirección"_s);
    EXPECT_EQ(added.kind, PlaylistKind::remoteUrl);
    EXPECT_EQ(added.sourceURLString, server.url(u"/lista.m3u"_s));
    screens.harness.waitIdle();
    Scene::settle(100ms);
    EXPECT_FALSE(editorOpen());
    ASSERT_NE(scene->find(u"playlist1"_s), nullptr);

    // Edit: the tile's pencil, a new name, save.
    scene->find(u"playlist1"_s)->forceActiveFocus();
    Scene::settle();
    scene->press(Qt::Key_Right);
    ASSERT_EQ(scene->focusedName(), u"editPlaylist"_s);
    scene->press(Qt::Key_Return);
    Scene::settle(60ms);
    ASSERT_TRUE(editorOpen());
    ASSERT_EQ(scene->focusedName(), u"nameField"_s);
    QTest::keyClick(scene->window(), Qt::Key_A, Qt::ControlModifier);
    type(u"Renombrada"_s);
    for (int i = 0; i < 4 && !scene->focusedName().endsWith(u"Playlist"_s); ++i)
        scene->press(Qt::Key_Down);
    ASSERT_NO_FATAL_FAILURE(pressUntil(Qt::Key_Right, u"savePlaylist"_s, 2));
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screens.data().playlistWithId(added.id)->name == u"Renombrada"_s; }))
        << screens.data().playlistWithId(added.id)->name.toStdString();
    screens.harness.waitIdle();
    Scene::settle(100ms);

    // Delete: the Delete key on the tile asks; "Cancelar" keeps it, "Eliminar" removes it.
    scene->find(u"playlist1"_s)->forceActiveFocus();
    Scene::settle();
    scene->press(Qt::Key_Delete);
    Scene::settle(60ms);
    EXPECT_EQ(scene->focusedName(), u"confirmNo"_s) << "the safe answer first";
    scene->press(Qt::Key_Return);
    Scene::settle(250ms);
    EXPECT_EQ(screens.data().playlists().size(), 2);
    scene->find(u"playlist1"_s)->forceActiveFocus();
    Scene::settle();
    scene->press(Qt::Key_Delete);
    Scene::settle(60ms);
    scene->press(Qt::Key_Right);
    ASSERT_EQ(scene->focusedName(), u"confirmYes"_s);
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screens.data().playlists().size() == 1; }));
    EXPECT_EQ(screens.data().playlists().constFirst().id, screens.playlistId());
}

// On the desktop the swipe is a drag with the mouse: a short one slides back by itself, a long one
// asks, and "Cancelar" brings the tile back.
TEST_F(PlaylistsScene, DraggingATileToTheLeftAsksBeforeDeleting)
{
    activate(u"playlistsButton"_s);
    QQuickItem *tile = scene->find(u"playlist0"_s);
    ASSERT_NE(tile, nullptr);
    Scene::settle(100ms);
    const QPointF start = tile->mapToScene(QPointF(tile->width() * 0.6, tile->height() / 2));
    const auto drag = [&](double share) {
        QTest::mousePress(scene->window(), Qt::LeftButton, Qt::NoModifier, start.toPoint());
        for (int step = 1; step <= 10; ++step) {
            const QPointF at = start - QPointF(tile->width() * share * step / 10, 0);
            QTest::mouseMove(scene->window(), at.toPoint(), 10);
        }
        QTest::mouseRelease(scene->window(), Qt::LeftButton, Qt::NoModifier,
                            (start - QPointF(tile->width() * share, 0)).toPoint(), 10);
        Scene::settle(300ms);
    };
    QQuickItem *face = Scene::findIn(tile, u"playlistFace"_s);
    ASSERT_NE(face, nullptr);

    drag(0.2);
    EXPECT_EQ(face->x(), 0) << "a short drag slides back";
    EXPECT_NE(scene->focusedName(), u"confirmNo"_s) << "and asks nothing";

    drag(0.5);
    ASSERT_TRUE(waitUntil([&] { return scene->focusedName() == u"confirmNo"_s; }));
    EXPECT_LT(face->x(), 0) << "the red background shows while it asks";
    scene->press(Qt::Key_Return);
    Scene::settle(300ms);
    EXPECT_EQ(face->x(), 0);
    EXPECT_EQ(screens.data().playlists().size(), 1);
}

// The pencil inside a tile takes its own click: it opens the editor without choosing the playlist.
TEST_F(PlaylistsScene, TheEditButtonTakesItsOwnClick)
{
    Playlist second;
    second.name = u"Segunda"_s;
    second.kind = PlaylistKind::remoteUrl;
    second.sourceURLString = server.url(u"/lista.m3u"_s);
    runTask(screens.data().addPlaylist(second, QString()));
    activate(u"playlistsButton"_s);
    QQuickItem *tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = scene->find(u"playlist1"_s)) != nullptr; }));
    Scene::settle(100ms);
    QQuickItem *pencil = Scene::findIn(tile, u"editPlaylist"_s);
    ASSERT_NE(pencil, nullptr);
    QTest::mouseClick(scene->window(), Qt::LeftButton, Qt::NoModifier,
                      pencil->mapToScene(QPointF(pencil->width() / 2, pencil->height() / 2)).toPoint());
    Scene::settle(100ms);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(scene->find(u"nameField"_s)->property("text").toString(), u"Segunda"_s);
    EXPECT_EQ(screens.controller().selectedPlaylistId(), screens.playlistId()) << "the tile was not chosen";
}

// The home page (or any other screen) opens the editor through the navigator; the shell shows it.
TEST_F(PlaylistsScene, AnyScreenOpensTheEditorThroughTheNavigator)
{
    screens.services->navigator().openPlaylistEditor();
    Scene::settle(100ms);
    ASSERT_TRUE(editorOpen());
    QObject *editor =
        scene->window()->property("shell").value<QObject *>()->property("editor").value<QObject *>();
    ASSERT_NE(editor, nullptr);
    QObject *model = editor->property("editor").value<QObject *>();
    EXPECT_FALSE(model->property("editing").toBool());
    scene->press(Qt::Key_Escape);
    Scene::settle(100ms);
    EXPECT_FALSE(editorOpen());

    screens.services->navigator().openPlaylistEditor(screens.playlistId());
    Scene::settle(100ms);
    ASSERT_TRUE(editorOpen());
    EXPECT_TRUE(model->property("editing").toBool());
    EXPECT_EQ(scene->find(u"nameField"_s)->property("text").toString(), u"Primera"_s);
}

// Return in a field goes on to the next one until the form can be saved, and then saves it; Down
// from the last field reaches the main button once it can be pressed, "Cancelar" before (which
// asks before it drops what was typed), and Up goes back to the field.
TEST_F(PlaylistsScene, ReturnAndDownLeadThroughTheFormToItsMainButton)
{
    screens.services->navigator().openPlaylistEditor();
    Scene::settle(100ms);
    ASSERT_TRUE(editorOpen());
    ASSERT_EQ(scene->focusedName(), u"nameField"_s);
    struct Step
    {
        const char *text;
        const char *next; // the field that Return leads to
    };
    for (const Step &s : {Step{"Cuenta", "serverField"}, Step{"http://127.0.0.1:9", "userField"},
                          Step{"ana", "passwordField"}}) {
        SCOPED_TRACE(s.text);
        type(QString::fromUtf8(s.text));
        scene->press(Qt::Key_Return);
        EXPECT_EQ(scene->focusedName(), QString::fromUtf8(s.next));
    }
    scene->press(Qt::Key_Down);
    EXPECT_EQ(scene->focusedName(), u"cancelPlaylist"_s) << "nothing else to press yet";
    scene->press(Qt::Key_Up);
    ASSERT_EQ(scene->focusedName(), u"passwordField"_s);
    type(u"clave"_s);
    scene->press(Qt::Key_Down);
    EXPECT_EQ(scene->focusedName(), u"savePlaylist"_s);
    scene->press(Qt::Key_Up);
    ASSERT_TRUE(scene->focusedName().endsWith(u"Field"_s)) << scene->focusedName().toStdString();
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screens.data().playlists().size() == 2; }))
        << "Return saves a full form";
    EXPECT_EQ(screens.data().playlists().at(1).name, u"Cuenta"_s);
    screens.harness.waitIdle();
    Scene::settle(100ms);
    EXPECT_FALSE(editorOpen());
}

// In every kind of form, Down from the name goes through each row's control in turn, the
// picker of the file and the format included, before the dialog's buttons.
TEST_F(PlaylistsScene, DownGoesThroughEveryRowOfTheFormInTurn)
{
    struct Case
    {
        int kind;
        QStringList rows;
    };
    for (const Case &c : {Case{1, {u"addressField"_s, u"playlistFormat"_s}},
                          Case{2, {u"pickFile"_s, u"playlistFormat"_s}}}) {
        SCOPED_TRACE(c.kind);
        screens.services->navigator().openPlaylistEditor();
        Scene::settle(100ms);
        ASSERT_TRUE(editorOpen());
        QQuickItem *segment = scene->find(u"segment"_s + QString::number(c.kind));
        ASSERT_NE(segment, nullptr);
        segment->forceActiveFocus();
        scene->press(Qt::Key_Return);
        scene->find(u"nameField"_s)->forceActiveFocus();
        Scene::settle();
        for (const QString &row : c.rows) {
            scene->press(Qt::Key_Down);
            EXPECT_EQ(scene->focusedName(), row);
        }
        // A changed kind asks before the form goes.
        scene->press(Qt::Key_Escape);
        Scene::settle(100ms);
        if (QQuickItem *discard = scene->find(u"confirmYes"_s); discard && discard->isVisible()) {
            discard->forceActiveFocus();
            scene->press(Qt::Key_Return);
            Scene::settle(100ms);
        }
        ASSERT_FALSE(editorOpen());
    }
}

// A form holding something typed is not lost to one key: Escape and "Cancelar" ask first, the safe
// answer keeps the form as it was, and only "Descartar" closes it. An untouched form closes at once.
TEST_F(PlaylistsScene, ClosingATypedFormAsksFirst)
{
    struct Case
    {
        const char *what;
        bool typed;
        bool byCancel; // else Escape
    };
    for (const Case &c :
         {Case{"Escape", true, false}, Case{"Cancelar", true, true}, Case{"untouched", false, false}}) {
        SCOPED_TRACE(c.what);
        screens.services->navigator().openPlaylistEditor();
        Scene::settle(100ms);
        ASSERT_TRUE(editorOpen());
        if (c.typed)
            type(u"Mía"_s);
        const auto close = [&] {
            if (c.byCancel) {
                scene->find(u"cancelPlaylist"_s)->forceActiveFocus();
                Scene::settle();
                scene->press(Qt::Key_Return);
            } else {
                scene->press(Qt::Key_Escape);
            }
            Scene::settle(100ms);
        };
        close();
        if (!c.typed) {
            EXPECT_FALSE(editorOpen());
            continue;
        }
        ASSERT_TRUE(editorOpen()) << "one key lost nothing";
        EXPECT_EQ(scene->focusedName(), u"confirmNo"_s) << "the safe answer first";
        scene->press(Qt::Key_Return);
        Scene::settle(100ms);
        ASSERT_TRUE(editorOpen());
        EXPECT_EQ(scene->find(u"nameField"_s)->property("text").toString(), u"Mía"_s);
        EXPECT_EQ(scene->focusedName(), c.byCancel ? u"cancelPlaylist"_s : u"nameField"_s)
            << "back where the focus was";

        close();
        scene->press(Qt::Key_Right);
        ASSERT_EQ(scene->focusedName(), u"confirmYes"_s);
        scene->press(Qt::Key_Return);
        Scene::settle(100ms);
        EXPECT_FALSE(editorOpen());
    }
    EXPECT_EQ(screens.data().playlists().size(), 1);
}

TEST_F(PlaylistsScene, TheSystemLockAsksForThePinByKeys)
{
    runTask(screens.controller().setParentalPin(u"2468"_s));
    screens.controller().lockParental();
    Scene::settle();

    activate(u"settingsButton"_s);
    QQuickItem *field = scene->find(u"pinField"_s);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(scene->focusedName(), u"pinField"_s);
    EXPECT_EQ(screens.controller().section(), AppSection::home);

    // Letters do not go in, and nor does a ninth digit.
    type(u"12a34567890"_s);
    EXPECT_EQ(field->property("text").toString(), u"12345678"_s);
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return scene->find(u"pinError"_s)->isVisible(); }));
    EXPECT_EQ(scene->find(u"pinError"_s)->property("text").toString(), u"PIN incorrecto."_s);
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_EQ(screens.controller().section(), AppSection::home);

    type(u"2468"_s);
    scene->press(Qt::Key_Down);
    EXPECT_EQ(scene->focusedName(), u"acceptPin"_s) << "down from the field goes to the main button";
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screens.controller().section() == AppSection::settings; }));
    EXPECT_TRUE(screens.controller().parentalUnlocked());
    Scene::settle(100ms);
    EXPECT_NE(scene->find(u"settings"_s), nullptr) << "the settings page";

    // Open for the run: the playlists button asks no more.
    activate(u"playlistsButton"_s);
    EXPECT_EQ(screens.controller().section(), AppSection::playlists);
}

} // namespace

namespace {

// A first start: no playlist yet, the home page offers to add one.
struct FirstPlaylistScene : ::testing::Test
{
    void SetUp() override
    {
        server.route("/lista.m3u", test_support::TestReply{.body = fixtureBytes("editor/mixed.m3u")});
        screens.storeLanguage(AppLanguage::spanish);
        scene = std::make_unique<Scene>(screens);
        ASSERT_TRUE(scene->loaded());
        Scene::settle(100ms);
    }
    void TearDown() override
    {
        scene.reset();
        screens.harness.waitIdle();
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, scene->window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        Scene::settle();
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    test_support::HttpTestServer server;
    Screens screens;
    std::unique_ptr<Scene> scene;
};

// The button that opened the editor is gone once the first playlist is stored: the arrows then
// start again from the section's tab instead of moving from nothing.
TEST_F(FirstPlaylistScene, TheArrowsFindTheHomePageAfterTheFirstPlaylistIsAdded)
{
    for (int i = 0; i < 3 && scene->focusedName() != u"homeAddPlaylist"_s; ++i)
        scene->press(Qt::Key_Down);
    ASSERT_EQ(scene->focusedName(), u"homeAddPlaylist"_s);
    scene->press(Qt::Key_Return);
    Scene::settle(100ms);
    ASSERT_EQ(scene->focusedName(), u"nameField"_s);
    type(u"Primera"_s);
    scene->press(Qt::Key_Up);
    for (int i = 0; i < 3 && scene->focusedName() != u"segment1"_s; ++i)
        scene->press(Qt::Key_Left);
    ASSERT_EQ(scene->focusedName(), u"segment1"_s);
    scene->press(Qt::Key_Return);
    scene->press(Qt::Key_Down);
    scene->press(Qt::Key_Down);
    ASSERT_EQ(scene->focusedName(), u"addressField"_s);
    type(server.url(u"/lista.m3u"_s));
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screens.data().playlists().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return screens.controller().currentContent() != nullptr; }));
    screens.harness.waitIdle();
    Scene::settle(300ms);
    ASSERT_FALSE(scene->find(u"homeAddPlaylist"_s)->isVisible());

    scene->press(Qt::Key_Down);
    QQuickItem *focused = scene->focused();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->isVisible()) << scene->focusedName().toStdString();
    EXPECT_TRUE(focused->activeFocusOnTab())
        << "the focus rests on no control: " << scene->focusedName().toStdString();
}

} // namespace
