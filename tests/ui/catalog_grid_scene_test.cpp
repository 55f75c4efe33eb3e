// The catalogue grid in the program's window: one focus ring and one set of taps for all its
// cards, the card's menu with its current entry marked, the seen mark, and the focus corrections
// between the section's tab and the grid once the grid has scrolled.
#include "scene.h"

#include "ui/theme/theme.h"

#include <QColor>
#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace ui_fixture;

namespace {

struct CatalogGridScene : ::testing::Test
{
    void SetUp() override
    {
        QList<Entry> entries;
        for (int i = 0; i < 120; ++i)
            entries.append({MediaKind::movie, u"Película "_s + QString::number(i)});
        screens.playlist =
            screens.harness.store(u"Lista"_s, controller_harness::m3u({}), catalogueOf(entries));
        scene = std::make_unique<Scene>(screens);
        ASSERT_TRUE(scene->loaded());
        ASSERT_TRUE(
            test_support::waitUntil([&] { return screens.controller().currentContent() != nullptr; }));
        screens.controller().setSection(AppSection::movies);
        Scene::settle(200ms);
        grid = scene->find(u"catalogGrid"_s);
        ASSERT_NE(grid, nullptr);
    }
    void TearDown() override
    {
        scene.reset();
        screens.harness.waitIdle();
    }

    QQuickItem *card(int index) const
    {
        QQuickItem *found = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, index));
        return found;
    }
    int focusedIndex() const
    {
        for (QQuickItem *item = scene->focused(); item; item = item->parentItem()) {
            if (item->parentItem() == grid->property("contentItem").value<QQuickItem *>())
                return item->property("index").toInt();
        }
        return -1;
    }
    int columns() const { return int(grid->width() / grid->property("cellWidth").toDouble()); }
    static QRectF sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    void focusTab()
    {
        QQuickItem *tab = scene->find(u"moviesTab"_s);
        ASSERT_NE(tab, nullptr);
        tab->forceActiveFocus();
        Scene::settle();
    }
    // Scrolls the grid down to a little past the top of a row, which is then cut.
    void scrollToRow(int row)
    {
        grid->setProperty("contentY", grid->property("originY").toDouble() +
                                          row * grid->property("cellHeight").toDouble() + 20);
        Scene::settle(100ms);
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    std::unique_ptr<Scene> scene;
    QQuickItem *grid = nullptr;
};

// The focused card's ring goes round its poster: the name under it is never covered, nor cut by
// the grid's edge when the card grows.
TEST_F(CatalogGridScene, TheFocusRingLeavesTheCaptionWhole)
{
    focusTab();
    scene->press(Qt::Key_Down);
    ASSERT_EQ(scene->focusedName(), u"firstCard"_s);
    Scene::settle(300ms);
    QQuickItem *ring = scene->find(u"focusRing"_s);
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(ring->isVisible());
    QQuickItem *first = card(0);
    ASSERT_NE(first, nullptr);
    QQuickItem *name = Scene::findIn(first, u"nameLine"_s);
    ASSERT_NE(name, nullptr);
    const QRectF caption = sceneRect(name);
    for (QQuickItem *line : ring->childItems())
        EXPECT_FALSE(sceneRect(line).intersects(caption)) << "the ring covers the caption";
    // The ring stands round the poster, wherever the grid's content lies.
    QQuickItem *poster = Scene::findIn(first, u"posterBox"_s);
    ASSERT_NE(poster, nullptr);
    const QRectF outer = sceneRect(ring->childItems().constFirst());
    EXPECT_NEAR(outer.top(), sceneRect(poster).top(), 1) << "the ring is off its card";
    EXPECT_NEAR(outer.left(), sceneRect(poster).left(), 1);
    EXPECT_TRUE(sceneRect(grid).contains(caption)) << "the grown card's caption is cut by the grid";
    EXPECT_GT(first->scale(), 1.0);
}

// Down from the tab lands on the first card in view, wherever the grid was scrolled to; Up from
// the grid's first row lands on the tab, from any column (under the logo too).
TEST_F(CatalogGridScene, FocusCorrectionsHoldAfterScrolling)
{
    scrollToRow(4);
    const int firstShown = 5 * columns();
    focusTab();
    scene->press(Qt::Key_Down);
    EXPECT_EQ(focusedIndex(), firstShown);
    EXPECT_EQ(grid->property("currentIndex").toInt(), firstShown);

    for (const int column : {0, columns() - 1}) {
        SCOPED_TRACE(column);
        grid->setProperty("currentIndex", column);
        QQuickItem *start = card(column);
        ASSERT_NE(start, nullptr);
        start->forceActiveFocus();
        Scene::settle(300ms);
        scene->press(Qt::Key_Up);
        Scene::settle(100ms);
        EXPECT_EQ(scene->focusedName(), u"moviesTab"_s);
    }
}

// The Menu key and Shift+F10 open the focused card's menu (F10 alone does not); Escape closes it
// and the focus is back on that card.
TEST_F(CatalogGridScene, TheMenuKeysOpenTheFocusedCardsMenuAndEscapeComesBackToTheCard)
{
    const auto menuOpen = [&] {
        for (QQuickItem *item = scene->focused(); item; item = item->parentItem()) {
            if (item->inherits("QQuickPopupItem"))
                return true;
        }
        return false;
    };
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    for (const Case &c : {Case{"Menu", Qt::Key_Menu, Qt::NoModifier, true},
                          Case{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
                          Case{"F10", Qt::Key_F10, Qt::NoModifier, false}}) {
        SCOPED_TRACE(c.name);
        grid->setProperty("currentIndex", 2);
        QQuickItem *third = card(2);
        ASSERT_NE(third, nullptr);
        third->forceActiveFocus(Qt::TabFocusReason);
        Scene::settle();
        QTest::keyClick(scene->window(), c.key, c.modifiers);
        Scene::settle(200ms);
        EXPECT_EQ(menuOpen(), c.opens);
        if (!c.opens)
            continue;
        scene->press(Qt::Key_Escape);
        Scene::settle(200ms);
        EXPECT_FALSE(menuOpen());
        EXPECT_EQ(focusedIndex(), 2) << "the focus is back on the card";
    }
}

// A right click asks for the card's menu; its current entry stands out from the menu by keys,
// and marking the film seen shows the mark on its card.
TEST_F(CatalogGridScene, TheCardMenuMarksItsCurrentEntryAndMarksTheFilmSeen)
{
    QQuickItem *second = card(1);
    ASSERT_NE(second, nullptr);
    const QPoint inside = second->mapToScene(QPointF(second->width() / 2, 40)).toPoint();
    QTest::mouseClick(scene->window(), Qt::RightButton, {}, inside);
    Scene::settle(200ms);
    EXPECT_EQ(grid->property("currentIndex").toInt(), 1);

    QQuickItem *entry = nullptr;
    const auto current = [&]() -> QQuickItem * {
        QQuickItem *focused = scene->focused();
        for (QQuickItem *item = focused; item; item = item->parentItem()) {
            if (item->inherits("QQuickMenuItem"))
                return item;
        }
        return nullptr;
    };
    for (int i = 0; i < 4 && !entry; ++i) {
        scene->press(Qt::Key_Down);
        QQuickItem *item = current();
        ASSERT_NE(item, nullptr) << "the menu takes the keys";
        const QColor background =
            item->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        const QColor menu = Theme::shared().card();
        EXPECT_NE(background.name(QColor::HexArgb), menu.name(QColor::HexArgb))
            << "the current entry is not marked";
        EXPECT_GT(background.alpha(), 0);
        if (item->property("text").toString().contains(u"vist"_s, Qt::CaseInsensitive))
            entry = item;
    }
    ASSERT_NE(entry, nullptr) << "an entry marks the film seen";
    scene->press(Qt::Key_Return);
    Scene::settle(200ms);
    second = card(1);
    ASSERT_NE(second, nullptr);
    QQuickItem *mark = Scene::findIn(second, u"marks"_s);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->property("seenShown").toBool());
    QQuickItem *other = Scene::findIn(card(2), u"marks"_s);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->property("seenShown").toBool());
}

// A click on a card opens it; a click between two cards opens nothing.
TEST_F(CatalogGridScene, OneTapHandlerOpensTheCardUnderThePointer)
{
    QQuickItem *third = card(2);
    ASSERT_NE(third, nullptr);
    const double inset = third->property("inset").toDouble();
    ASSERT_GT(inset, 2);
    const auto titlePage = [&] {
        QQuickItem *page = scene->find(u"titlePage"_s);
        return page && page->isVisible();
    };
    QTest::mouseClick(scene->window(), Qt::LeftButton, {},
                      third->mapToScene(QPointF(inset / 2, 40)).toPoint());
    Scene::settle(300ms);
    EXPECT_FALSE(titlePage()) << "the gap between cards is no card";
    QTest::mouseClick(scene->window(), Qt::LeftButton, {},
                      third->mapToScene(QPointF(third->width() / 2, 40)).toPoint());
    EXPECT_TRUE(test_support::waitUntil(titlePage, 3s));
}

} // namespace

namespace {

// The activation keys on the focused card open it: the grid takes them for all its cards.
TEST_F(CatalogGridScene, ReturnOpensTheFocusedCard)
{
    focusTab();
    scene->press(Qt::Key_Down);
    scene->press(Qt::Key_Right);
    ASSERT_EQ(scene->focusedName(), u"card1"_s);
    scene->press(Qt::Key_Return);
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            QQuickItem *page = scene->find(u"titlePage"_s);
            return page && page->isVisible();
        },
        3s));
}

} // namespace
