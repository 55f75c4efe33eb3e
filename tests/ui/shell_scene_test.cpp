/*
 * Drives the application shell in a real window through key presses, clicks, resizes and
 * controller calls, and checks where focus lands, which section is shown, how the tab row fits its
 * tabs or folds them into the overflow menu, and which colours the window takes. The ShellScene
 * fixture stores a catalogue of movies, one live channel and one radio station, opens a Scene over
 * it and waits for the controller to have content before each test; teardown destroys the scene
 * before waiting for the harness to go idle. The other tests build their own Screens and Scene, or
 * load the app QML on a bare engine, to measure the home tab under different application fonts and
 * to check that the shell is made only after a first frame.
 */
#include "scene.h"

#include "ui/theme/theme.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>

// Registers the statically linked QML plugins so that the QML the scene loads can import their
// modules.
Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace ui_fixture;

namespace {

// Thirty movies give the grid several rows and columns, which the Up test needs when it moves
// three cards right and then down a row. The one live channel and one radio station make the live
// and radio tabs appear. The radio entry lives only in this content and not in the stored list, so
// a reload in TheRadioTabComesAndGoesWithRadioStations drops it.
PlaylistContent mixedCatalogue()
{
    QList<Entry> entries;
    for (int i = 0; i < 30; ++i)
        entries.append({MediaKind::movie, u"Película "_s + QString::number(i)});
    entries.append({MediaKind::live, u"Canal uno"_s});
    entries.append({MediaKind::radio, u"Radio uno"_s});
    return catalogueOf(entries);
}

// A window over a stored catalogue, started by the shell as the program does.
struct ShellScene : ::testing::Test
{
    // The scene is built only after the catalogue is stored. The wait for current content makes
    // sure the tabs and the grid exist, and the final settle lets layout finish before a test
    // reads focus or geometry.
    void SetUp() override
    {
        screens.playlist = screens.harness.store(u"Lista"_s, controller_harness::m3u({}), mixedCatalogue());
        scene = std::make_unique<Scene>(screens);
        // A fatal failure in SetUp skips the test body, so no test runs against a scene that
        // failed to load.
        ASSERT_TRUE(scene->loaded());
        ASSERT_TRUE(
            test_support::waitUntil([&] { return screens.controller().currentContent() != nullptr; }));
        Scene::settle(100ms);
    }
    void TearDown() override
    {
        // Without this explicit reset, the scene would be destroyed with the fixture's members,
        // after waitIdle had already returned.
        scene.reset();
        screens.harness.waitIdle();
    }

    // Tabs are found by object name, which is the section name followed by "Tab": "movies" gives
    // "moviesTab". An ASSERT inside a void helper returns only from the helper, so the caller
    // keeps running after a missing tab.
    void focusTab(const QString &name)
    {
        QQuickItem *tab = scene->find(name + u"Tab"_s);
        ASSERT_NE(tab, nullptr) << name.toStdString();
        tab->forceActiveFocus();
        Scene::settle();
    }

    // This member is declared before screens and scene, so the Spanish interface is set before
    // they are built and is restored only after they are destroyed. The tests compare Spanish
    // labels such as the menu entries.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    std::unique_ptr<Scene> scene;
};

// Right walks the bar in order from home to live to movies. Return opens the focused tab's
// section. Down from the bar enters the grid at its first card, where Right then moves inside the
// grid and not along the tabs.
TEST_F(ShellScene, ArrowsMoveAlongTheTabsAndIntoTheGrid)
{
    focusTab(u"home"_s);
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"liveTab"_s);
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"moviesTab"_s);
    scene->press(Qt::Key_Return);
    EXPECT_EQ(screens.controller().section(), AppSection::movies) << "Return activates the tab";
    scene->press(Qt::Key_Down);
    EXPECT_EQ(scene->focusedName(), u"firstCard"_s) << "down from the bar lands on the first card";
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"card1"_s) << "the grid moves with its own arrows";
}

// The tabs change in place when their labels change: the focused tab keeps the focus.
TEST_F(ShellScene, AFocusedTabKeepsTheFocusWhileTheLabelsChange)
{
    screens.controller().setSection(AppSection::movies);
    Scene::settle(100ms);
    focusTab(u"movies"_s);
    // A QPointer becomes null if its item is destroyed, so the later ASSERT_TRUE(movies) shows
    // that the same tab item survived the relabelling and was not rebuilt.
    const QPointer<QQuickItem> movies = scene->focused();
    ASSERT_EQ(scene->focusedName(), u"moviesTab"_s);
    {
        // English applies only inside this block. Leaving the block restores Spanish, which the
        // checks after it rely on.
        test_support::InterfaceLanguage english(AppLanguage::english);
        Scene::settle();
        ASSERT_TRUE(movies) << "the tab stays";
        EXPECT_EQ(movies->property("label").toString(), u"Movies"_s);
        EXPECT_EQ(scene->focused(), movies.data());
    }
    Scene::settle();
    ASSERT_TRUE(movies);
    EXPECT_EQ(movies->property("label").toString(), u"Películas"_s);
    EXPECT_EQ(scene->focused(), movies.data());
    // After both relabellings the tab still takes part in navigation: Right from movies reaches
    // series.
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"seriesTab"_s);
}

// The first Up returns to the first row of the grid. The second Up leaves the grid for the tab of
// the shown section, even though the card sits under a different tab.
TEST_F(ShellScene, UpFromTheGridLandsOnTheTabOfTheSection)
{
    screens.controller().setSection(AppSection::movies);
    Scene::settle(100ms);
    focusTab(u"movies"_s);
    scene->press(Qt::Key_Down);
    ASSERT_EQ(scene->focusedName(), u"firstCard"_s);
    // Far to the right on the second row, under other tabs.
    scene->press(Qt::Key_Right, 3);
    scene->press(Qt::Key_Down);
    // The focused name is streamed into the failure message, so a miss shows where the focus went.
    ASSERT_TRUE(scene->focusedName().startsWith(u"card"_s)) << scene->focusedName().toStdString();
    scene->press(Qt::Key_Up, 2);
    EXPECT_EQ(scene->focusedName(), u"moviesTab"_s);
}

// The search field keeps Left and Right for its cursor, at its ends too, so the next Backspace
// still edits it; Up and Down leave it. While it has the focus its pill wears the focus rings.
TEST_F(ShellScene, TheSearchFieldKeepsItsCursorKeys)
{
    screens.controller().setSection(AppSection::movies);
    Scene::settle(100ms);
    QQuickItem *search = scene->find(u"searchButton"_s);
    ASSERT_TRUE(search);
    // The search pill exposes its text field through a "field" property, and the focus is forced
    // onto that field rather than onto the button.
    auto *field = search->property("field").value<QQuickItem *>();
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    // Letters that every film's name holds, so the grid below stays.
    QTest::keyClick(scene->window(), Qt::Key_L);
    QTest::keyClick(scene->window(), Qt::Key_A);
    Scene::settle();
    // Typing leaves the cursor at 2, after "la", which is where the first step starts.
    ASSERT_EQ(field->property("text").toString(), u"la"_s);
    // The rings are looked up by name under the search item on each call, and a missing ring item
    // counts as not ringed.
    auto ringed = [&] {
        QQuickItem *rings = Scene::findIn(search, u"focusRings"_s);
        return rings && rings->property("active").toBool();
    };
    EXPECT_TRUE(ringed()) << "the focused field shows it has the focus";

    struct Step
    {
        Qt::Key key;
        int times;
        int cursor;
        QString text;
    };
    // Traced from cursor 2: four Lefts stop at 0 and four Rights stop at 2. Home goes to 0, and
    // one more Left stays at 0 without leaving the field. One Right moves to 1, and Backspace then
    // deletes the "l" before the cursor, leaving "a" with the cursor at 0.
    for (const Step &s : {Step{Qt::Key_Left, 4, 0, u"la"_s}, Step{Qt::Key_Right, 4, 2, u"la"_s},
                          Step{Qt::Key_Home, 1, 0, u"la"_s}, Step{Qt::Key_Left, 1, 0, u"la"_s},
                          Step{Qt::Key_Right, 1, 1, u"la"_s}, Step{Qt::Key_Backspace, 1, 0, u"a"_s}}) {
        // Some steps repeat a key, so the key code is the only tag that tells a failing step
        // apart.
        SCOPED_TRACE(int(s.key));
        scene->press(s.key, s.times);
        EXPECT_EQ(scene->focused(), field);
        EXPECT_EQ(field->property("cursorPosition").toInt(), s.cursor);
        EXPECT_EQ(field->property("text").toString(), s.text);
    }
    // Down leaves the field, unlike Left and Right, and once the field loses focus the rings must
    // turn off.
    scene->press(Qt::Key_Down);
    EXPECT_NE(scene->focused(), field) << "down leaves the field";
    EXPECT_FALSE(ringed());
}

// Before any key is pressed, the focus is empty or at least not on a card. The first Down lands on
// the shown section's tab instead of moving inside the grid.
TEST_F(ShellScene, TheFirstArrowLandsOnTheTabOfTheSection)
{
    screens.controller().setSection(AppSection::movies);
    Scene::settle(100ms);
    EXPECT_TRUE(scene->focusedName().isEmpty() || !scene->focusedName().startsWith(u"card"_s))
        << "nothing shows focus before a key is pressed";
    scene->press(Qt::Key_Down);
    EXPECT_EQ(scene->focusedName(), u"moviesTab"_s);
}

// In a window too narrow for every tab, the row scrolls so that the tab of the section shown is
// whole, whether the section changes or the window narrows under it.
TEST_F(ShellScene, TheTabOfTheSectionStaysWholeInANarrowWindow)
{
    // The tab's rectangle is mapped into the row's coordinates. A tab counts as whole when both of
    // its edges lie within the row's width, with half a pixel of slack for fractional positions. A
    // missing row or tab counts as not whole, so waitUntil keeps polling.
    const auto wholeInRow = [&](const QString &name) {
        QQuickItem *row = scene->find(u"tabs"_s);
        QQuickItem *tab = scene->find(name + u"Tab"_s);
        if (!row || !tab)
            return false;
        const QRectF r = tab->mapRectToItem(row, QRectF(0, 0, tab->width(), tab->height()));
        return r.left() >= -0.5 && r.right() <= row->width() + 0.5;
    };
    screens.controller().setSection(AppSection::series);
    Scene::settle(100ms);
    scene->window()->resize(700, 720);
    // The row settles once its tabs have taken their compact sizes.
    EXPECT_TRUE(test_support::waitUntil([&] { return wholeInRow(u"series"_s); }, 3s))
        << "after the window narrowed";
    screens.controller().setSection(AppSection::live);
    EXPECT_TRUE(test_support::waitUntil([&] { return wholeInRow(u"live"_s); }, 3s))
        << "after a change of section";
}

// At every width, with the categories column or without, each tab is whole in the row and clear
// of the buttons at its end, or it is in the menu of the overflow button; the tab of the section
// shown is always in the row.
TEST_F(ShellScene, EveryTabIsWholeInTheRowOrInTheOverflowMenu)
{
    // The window's "shell" property gives the object whose columnToggle switches the categories
    // column.
    QObject *shell = scene->window()->property("shell").value<QObject *>();
    ASSERT_NE(shell, nullptr);
    const QStringList tabNames = {u"home"_s,  u"live"_s,    u"movies"_s,   u"series"_s,
                                  u"radio"_s, u"library"_s, u"downloads"_s};
    const auto sceneRect = [](const QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    struct Shown
    {
        AppSection section;
        QString tab;
    };
    // The favorites section is shown by the library tab. Playlists has no tab, so its empty name
    // can never equal a hidden tab's name.
    const Shown sections[] = {{AppSection::movies, u"movies"_s},
                              {AppSection::favorites, u"library"_s},
                              {AppSection::downloads, u"downloads"_s},
                              {AppSection::playlists, QString()}};
    // Four widths, two column states and four sections give 32 layouts. Each layout is reached by
    // resizing, toggling the column and then switching the section.
    for (const int width : {1280, 900, 700, 550}) {
        for (const bool column : {true, false}) {
            for (const Shown &shown : sections) {
                SCOPED_TRACE(std::to_string(width) + (column ? " with the column, " : " without it, ") +
                             enumName(shown.section).toStdString());
                scene->window()->resize(width, 720);
                shell->setProperty("columnToggle", column);
                screens.controller().setSection(shown.section);
                // The tabs take their new widths in an animation.
                Scene::settle(400ms);

                QQuickItem *row = scene->find(u"tabs"_s);
                QQuickItem *more = scene->find(u"moreTab"_s);
                ASSERT_TRUE(row && more);
                // The visible system buttons are collected first. Each visible tab is appended to
                // taken only after its own check, so a tab must stay clear of the buttons and of
                // every earlier tab.
                const QRectF room = sceneRect(row);
                QList<QRectF> taken;
                for (const QString &name :
                     {u"searchButton"_s, u"refreshButton"_s, u"playlistsButton"_s, u"settingsButton"_s}) {
                    if (QQuickItem *button = scene->find(name); button && button->isVisible())
                        taken.append(sceneRect(button));
                }
                // A hidden playlists button means the system buttons have folded into the menu,
                // and that counts as folded as much as a hidden tab does.
                bool folded = !scene->find(u"playlistsButton"_s)->isVisible();
                for (const QString &name : tabNames) {
                    QQuickItem *tab = scene->find(name + u"Tab"_s);
                    ASSERT_NE(tab, nullptr) << name.toStdString();
                    if (!tab->isVisible()) {
                        folded = true;
                        EXPECT_NE(name, shown.tab) << "the tab of the section shown is in the row";
                        continue;
                    }
                    const QRectF r = sceneRect(tab);
                    EXPECT_GE(r.left(), room.left() - 0.5) << name.toStdString();
                    EXPECT_LE(r.right(), room.right() + 0.5) << name.toStdString();
                    for (const QRectF &other : taken)
                        EXPECT_FALSE(r.intersects(other)) << name.toStdString() << " lies under a button";
                    taken.append(r);
                }
                // The overflow button must show exactly when something is folded. When it shows,
                // it must end inside the row and overlap no button and no tab.
                EXPECT_EQ(more->isVisible(), folded)
                    << "the overflow button shows when something is in its menu";
                if (more->isVisible()) {
                    const QRectF r = sceneRect(more);
                    EXPECT_LE(r.right(), room.right() + 0.5);
                    for (const QRectF &other : taken)
                        EXPECT_FALSE(r.intersects(other));
                }
            }
        }
    }
}

// The overflow button is a button: a click or the activation keys open its menu of what the row
// has no room for, and an entry opens its section (the playlists and settings through their lock).
TEST_F(ShellScene, TheOverflowButtonOpensWhatTheRowHasNoRoomFor)
{
    // At 550 wide with movies shown, the test requires the overflow button to be visible before it
    // goes on.
    scene->window()->resize(550, 720);
    screens.controller().setSection(AppSection::movies);
    Scene::settle(400ms);
    QQuickItem *more = scene->find(u"moreTab"_s);
    QQuickItem *bar = scene->find(u"bar"_s);
    ASSERT_TRUE(more && bar && more->isVisible());
    // The menu is reached through the bar's first child item, whose moreMenu property holds it.
    QObject *topBar = bar->childItems().value(0);
    auto *menu = topBar ? topBar->property("moreMenu").value<QObject *>() : nullptr;
    ASSERT_NE(menu, nullptr);
    // Each entry's text is read through the menu's itemAt by index. A null entry becomes an empty
    // label, so positions in the list still match the menu's count.
    const auto entries = [&] {
        QStringList labels;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem *entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
            labels.append(entry ? entry->property("text").toString() : QString());
        }
        return labels;
    };

    // QTest clicks at window coordinates, so the button's centre is mapped to the scene first.
    const QPoint centre = more->mapToScene(QPointF(more->width() / 2, more->height() / 2)).toPoint();
    QTest::mouseClick(scene->window(), Qt::LeftButton, {}, centre);
    Scene::settle(100ms);
    ASSERT_TRUE(menu->property("opened").toBool()) << "a click opens the menu";
    const QStringList shown = entries();
    EXPECT_EQ(shown.first(), u"Inicio"_s);
    EXPECT_FALSE(shown.contains(u"Películas"_s)) << "the tab in the row is not in the menu";
    EXPECT_TRUE(shown.contains(u"Favoritos"_s)) << "the library menu's lists stand in its place";
    EXPECT_TRUE(shown.contains(u"Mis listas"_s) && shown.contains(u"Ajustes"_s))
        << "the playlists and settings buttons have no room either: " << shown.join(u", "_s).toStdString();
    // After the click, Down makes the first entry, Inicio, current, and Return opens home and
    // closes the menu.
    scene->press(Qt::Key_Down);
    scene->press(Qt::Key_Return);
    EXPECT_EQ(screens.controller().section(), AppSection::home);
    EXPECT_FALSE(menu->property("visible").toBool());

    // From the keys: the menu opens on its first entry; the last one is the settings.
    screens.controller().setSection(AppSection::series);
    Scene::settle(400ms);
    ASSERT_TRUE(more->isVisible());
    // The focus is given with a keyboard reason, as tabbing through the bar would give it.
    more->forceActiveFocus(Qt::TabFocusReason);
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(menu->property("opened").toBool());
    EXPECT_EQ(menu->property("currentIndex").toInt(), 0);
    const int last = int(entries().size()) - 1;
    // Down is pressed until the last entry is current, up to 20 presses, so a menu that stops
    // moving fails the ASSERT below instead of looping forever.
    for (int i = 0; i < 20 && menu->property("currentIndex").toInt() < last; ++i)
        scene->press(Qt::Key_Down);
    ASSERT_EQ(menu->property("currentIndex").toInt(), last);
    EXPECT_EQ(entries().last(), u"Ajustes"_s);
    scene->press(Qt::Key_Return);
    EXPECT_EQ(screens.controller().section(), AppSection::settings);
}

TEST_F(ShellScene, EscapeGoesHome)
{
    screens.controller().setSection(AppSection::series);
    Scene::settle();
    scene->press(Qt::Key_Escape);
    EXPECT_EQ(screens.controller().section(), AppSection::home);
}

TEST_F(ShellScene, TheRadioTabComesAndGoesWithRadioStations)
{
    EXPECT_NE(scene->find(u"radioTab"_s), nullptr);
    // The stored list itself has no radio stations: a reload drops them.
    runTask(screens.controller().refresh(screens.playlistId(), true));
    screens.harness.waitIdle();
    Scene::settle(100ms);
    EXPECT_EQ(scene->find(u"radioTab"_s), nullptr);
    EXPECT_NE(scene->find(u"liveTab"_s), nullptr);
}

TEST_F(ShellScene, TheWindowTakesTheColoursOfTheSettings)
{
    // A fade of zero makes colour changes apply at once. The fade is set back to 200 at the end;
    // EXPECTs do not return early, so that line always runs and the shared theme stays as the
    // other tests find it.
    Theme::shared().setFadeMs(0);
    AppSettings settings = screens.controller().settings();
    settings.appearance = AppearanceMode::dark;
    settings.darkPalette = DarkPaletteKind::black;
    screens.controller().updateSettings(settings);
    Scene::settle();
    EXPECT_EQ(Theme::shared().background().rgba(), 0xFF000000u);
    // The window's own colour must follow the theme's background as well.
    EXPECT_EQ(scene->window()->color().rgba(), 0xFF000000u);
    settings.appearance = AppearanceMode::light;
    screens.controller().updateSettings(settings);
    Scene::settle();
    EXPECT_EQ(scene->window()->color().rgba(), 0xFFF2F2F7u);
    EXPECT_EQ(Theme::shared().heroBase().rgba(), 0xFF000000u) << "title backdrops stay dark";
    Theme::shared().setFadeMs(200);
}

} // namespace

namespace {

// The width of the home tab with the application font at a size.
double homeTabWidth(double pointSize)
{
    // The application font is changed, a fresh Screens and Scene are built, the home tab's width
    // is read, and the font is restored before returning. The result is -1 when no home tab is
    // found, which makes the caller's ASSERT_GT fail.
    const QFont before = QGuiApplication::font();
    QFont font = before;
    font.setPointSizeF(pointSize);
    QGuiApplication::setFont(font);
    Screens screens;
    Scene scene(screens);
    Scene::settle(100ms);
    QQuickItem *tab = scene.find(u"homeTab"_s);
    const double width = tab ? tab->width() : -1;
    QGuiApplication::setFont(before);
    return width;
}

TEST(ShellText, KeepsItsSizesWhateverTheDesktopFontSize)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    const double normal = homeTabWidth(10);
    ASSERT_GT(normal, 0);
    // A size of 15 is 150 % of 10. The widths are compared exactly, so any scaling of the shell's
    // text with the application font fails the test.
    EXPECT_EQ(homeTabWidth(15), normal) << "a desktop text size of 150 % changes nothing";
}

} // namespace

namespace {

// The window draws its first frame before the shell's pages are made, and says when a frame
// with the shell has been drawn.
TEST(ShellStart, TheWindowDrawsBeforeTheShellIsMade)
{
    // The app QML is loaded on its own engine instead of through Scene, so the window can be
    // inspected before it is shown.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    QQmlApplicationEngine engine;
    ui_engine::prepare(engine, *screens.services);
    engine.load(QUrl(u"qrc:/qt/qml/Palimor/Ui/app/PalimorApp.qml"_s));
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    ASSERT_NE(window, nullptr);
    // frameSwapped may be emitted from the render thread, and the direct connection runs the
    // counter there, so the counter is atomic.
    std::atomic<int> frames{0};
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&] { ++frames; }, Qt::DirectConnection);

    EXPECT_EQ(window->property("shell").value<QObject *>(), nullptr) << "no page before the first frame";
    EXPECT_FALSE(window->property("shellDrawn").toBool());
    EXPECT_EQ(Scene::findIn(window->contentItem(), u"homeTab"_s), nullptr);

    window->show();
    ASSERT_TRUE(test_support::waitUntil([&] { return window->property("shellDrawn").toBool(); }));
    EXPECT_NE(window->property("shell").value<QObject *>(), nullptr);
    EXPECT_NE(Scene::findIn(window->contentItem(), u"homeTab"_s), nullptr);
    // One frame is expected to have been drawn without the shell and at least one with it.
    EXPECT_GE(frames.load(), 2) << "one frame without the shell, one with it";
    window->close();
}

} // namespace
