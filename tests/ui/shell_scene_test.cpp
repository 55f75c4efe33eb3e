#include "scene.h"

#include "ui/theme/theme.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>

Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace ui_fixture;

namespace {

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
    void SetUp() override
    {
        screens.playlist = screens.harness.store(u"Lista"_s, controller_harness::m3u({}), mixedCatalogue());
        scene = std::make_unique<Scene>(screens);
        ASSERT_TRUE(scene->loaded());
        ASSERT_TRUE(
            test_support::waitUntil([&] { return screens.controller().currentContent() != nullptr; }));
        Scene::settle(100ms);
    }
    void TearDown() override
    {
        scene.reset();
        screens.harness.waitIdle();
    }

    void focusTab(const QString &name)
    {
        QQuickItem *tab = scene->find(name + u"Tab"_s);
        ASSERT_NE(tab, nullptr) << name.toStdString();
        tab->forceActiveFocus();
        Scene::settle();
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    std::unique_ptr<Scene> scene;
};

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
    const QPointer<QQuickItem> movies = scene->focused();
    ASSERT_EQ(scene->focusedName(), u"moviesTab"_s);
    {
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
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"seriesTab"_s);
}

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
    auto *field = search->property("field").value<QQuickItem *>();
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    // Letters that every film's name holds, so the grid below stays.
    QTest::keyClick(scene->window(), Qt::Key_L);
    QTest::keyClick(scene->window(), Qt::Key_A);
    Scene::settle();
    ASSERT_EQ(field->property("text").toString(), u"la"_s);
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
    for (const Step &s : {Step{Qt::Key_Left, 4, 0, u"la"_s}, Step{Qt::Key_Right, 4, 2, u"la"_s},
                          Step{Qt::Key_Home, 1, 0, u"la"_s}, Step{Qt::Key_Left, 1, 0, u"la"_s},
                          Step{Qt::Key_Right, 1, 1, u"la"_s}, Step{Qt::Key_Backspace, 1, 0, u"a"_s}}) {
        SCOPED_TRACE(int(s.key));
        scene->press(s.key, s.times);
        EXPECT_EQ(scene->focused(), field);
        EXPECT_EQ(field->property("cursorPosition").toInt(), s.cursor);
        EXPECT_EQ(field->property("text").toString(), s.text);
    }
    scene->press(Qt::Key_Down);
    EXPECT_NE(scene->focused(), field) << "down leaves the field";
    EXPECT_FALSE(ringed());
}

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

// When the tab of the section fits from the row's start, the row stays there: the first tabs are
// not cut to bring the selected one to the middle.
TEST_F(ShellScene, TheTabRowScrollsOnlyAsFarAsTheSelectedTabNeeds)
{
    QQuickItem *group = scene->find(u"tabs"_s);
    ASSERT_NE(group, nullptr);
    QQuickItem *row = nullptr; // the scrolling row inside the group
    for (QQuickItem *child : group->childItems()) {
        if (child->property("contentX").isValid())
            row = child;
    }
    ASSERT_NE(row, nullptr);
    screens.controller().setSection(AppSection::movies);
    Scene::settle(400ms);
    ASSERT_GT(row->property("contentWidth").toDouble(), row->width()) << "the row has to scroll here";
    QQuickItem *movies = scene->find(u"moviesTab"_s);
    ASSERT_NE(movies, nullptr);
    const QRectF inRow = movies->mapRectToItem(row, QRectF(0, 0, movies->width(), movies->height()));
    EXPECT_GE(inRow.left(), -0.5);
    EXPECT_LE(inRow.right(), row->width() + 0.5);
    auto *content = row->property("contentItem").value<QQuickItem *>();
    ASSERT_LE(movies->mapToItem(content, QPointF(movies->width(), 0)).x(), row->width())
        << "the tab fits without scrolling";
    EXPECT_EQ(row->property("contentX").toDouble(), 0.0);
}

// A tab row wider than its room scrolls with the mouse wheel and says at each end whether more
// tabs follow there; the tab of the section shown stays whole, clear of those marks.
TEST_F(ShellScene, TheTabRowScrollsWithTheWheelAndShowsThatMoreTabsFollow)
{
    scene->window()->resize(900, 720);
    screens.controller().setSection(AppSection::movies);
    Scene::settle(400ms);
    QQuickItem *group = scene->find(u"tabs"_s);
    ASSERT_NE(group, nullptr);
    QQuickItem *row = nullptr;
    for (QQuickItem *child : group->childItems()) {
        if (child->property("contentX").isValid())
            row = child;
    }
    ASSERT_NE(row, nullptr);
    const double end = row->property("contentWidth").toDouble() - row->width();
    ASSERT_GT(end, 10) << "the row has to scroll here";
    QQuickItem *before = scene->find(u"tabsBefore"_s);
    QQuickItem *after = scene->find(u"tabsAfter"_s);
    ASSERT_TRUE(before && after);
    const auto wholeAndClear = [&](const QString &name) {
        QQuickItem *tab = scene->find(name + u"Tab"_s);
        const QRectF r = tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height()));
        const QRectF inRow = tab->mapRectToItem(group, QRectF(0, 0, tab->width(), tab->height()));
        bool clear = inRow.left() >= -0.5 && inRow.right() <= group->width() + 0.5;
        for (QQuickItem *mark : {before, after}) {
            if (mark->isVisible() &&
                mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height())).intersects(r))
                clear = false;
        }
        return clear;
    };

    row->setProperty("contentX", 0);
    Scene::settle();
    EXPECT_FALSE(before->isVisible());
    EXPECT_TRUE(after->isVisible());
    const QPointF over = group->mapToScene(QPointF(group->width() / 2, group->height() / 2));
    for (int i = 0; i < 20; ++i) {
        QWheelEvent wheel(over, scene->window()->mapToGlobal(over), {}, QPoint(0, -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scene->window(), &wheel);
    }
    Scene::settle();
    EXPECT_DOUBLE_EQ(row->property("contentX").toDouble(), end) << "the wheel scrolls to the end";
    EXPECT_TRUE(before->isVisible());
    EXPECT_FALSE(after->isVisible());

    for (const auto &[section, name] :
         {std::pair{AppSection::home, u"home"_s}, std::pair{AppSection::downloads, u"downloads"_s},
          std::pair{AppSection::series, u"series"_s}}) {
        SCOPED_TRACE(name.toStdString());
        screens.controller().setSection(section);
        EXPECT_TRUE(test_support::waitUntil([&] { return wholeAndClear(name); }, 3s));
    }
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
    Theme::shared().setFadeMs(0);
    AppSettings settings = screens.controller().settings();
    settings.appearance = AppearanceMode::dark;
    settings.darkPalette = DarkPaletteKind::black;
    screens.controller().updateSettings(settings);
    Scene::settle();
    EXPECT_EQ(Theme::shared().background().rgba(), 0xFF000000u);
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
    EXPECT_EQ(homeTabWidth(15), normal) << "a desktop text size of 150 % changes nothing";
}

} // namespace

namespace {

// The window draws its first frame before the shell's pages are made, and says when a frame
// with the shell has been drawn.
TEST(ShellStart, TheWindowDrawsBeforeTheShellIsMade)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    QQmlApplicationEngine engine;
    ui_engine::prepare(engine, *screens.services);
    engine.load(QUrl(u"qrc:/qt/qml/Palimor/Ui/app/PalimorApp.qml"_s));
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    ASSERT_NE(window, nullptr);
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
    EXPECT_GE(frames.load(), 2) << "one frame without the shell, one with it";
    window->close();
}

} // namespace
