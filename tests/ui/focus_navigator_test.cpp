/*
 * Drives the shared FocusNavigator against QML scenes shown in a real window, and checks five
 * things: arrow moves between controls, whether a step into a region lands on its entry, the
 * activation keys, where the focus starts on a page, and which card is the first one in view. Most
 * tests run a table of cases in order against one window. For that reason each case forces the
 * focus it needs and does not rely on what the previous case left behind. Results are checked both
 * by the navigator's return value and by the window's active focus item afterwards.
 */
#include "ui/widgets/focus_navigator.h"

#include "support/qml_window.h"
#include "support/run_task.h"

#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Named boxes that take focus, a horizontal list, boxes that must never be chosen (hidden,
// disabled, clipped away) and a pop-up with boxes of its own: a row with two buttons inside it
// and a text field among them.
const char kScene[] = R"(
import QtQuick
import QtQuick.Controls.Basic

Window {
    width: 800; height: 600; visible: true
    component Box: Rectangle { width: 100; height: 40; activeFocusOnTab: true; color: activeFocus ? "red" : "grey" }
    Box { objectName: "A"; x: 0; y: 0 }
    Box { objectName: "B"; x: 120; y: 0 }
    Box { objectName: "C"; x: 240; y: 0 }
    Box { objectName: "hidden"; x: 360; y: 0; visible: false }
    Box { objectName: "disabled"; x: 480; y: 0; enabled: false }
    Box { objectName: "D"; x: 0; y: 100; width: 340 }
    Box { objectName: "E"; x: 0; y: 200 }
    Box { objectName: "F"; x: 200; y: 200 }
    Item {
        x: 600; y: 0; width: 10; height: 10; clip: true
        Box { objectName: "clipped"; x: 50; y: 0 }
    }
    ListView {
        objectName: "list"
        x: 0; y: 300; width: 700; height: 60
        orientation: ListView.Horizontal
        spacing: 10
        model: 20
        delegate: Rectangle {
            required property int index
            objectName: "L" + index
            width: 100; height: 60
            focus: ListView.isCurrentItem
            activeFocusOnTab: true
        }
    }
    property Popup popup: Popup {
        x: 100; y: 420; width: 400; height: 120
        Box { objectName: "P1"; x: 0; y: 0 }
        Box { objectName: "P2"; x: 200; y: 0 }
        Box {
            objectName: "PR"; x: 0; y: 50; width: 300
            Box { objectName: "PR1"; x: 180; y: 5; width: 50; height: 30 }
            Box { objectName: "PR2"; x: 240; y: 5; width: 50; height: 30 }
        }
        TextInput { objectName: "PT"; x: 310; y: 50; width: 80; height: 40; activeFocusOnTab: true; text: "ab" }
    }
}
)";

// Each case puts the focus on one named item and calls move() once in a direction. It then expects
// either the named destination, or the focus still on the start with move() returning false.
TEST(FocusNavigator, MovesToTheNearestControlInTheArrowsDirection)
{
    // Loads the scene into a shown window. If that fails, the QML errors are printed with the
    // assertion.
    test_support::QmlWindow qml(kScene, u"FocusScene"_s);
    ASSERT_TRUE(qml.shown()) << qml.errors.toStdString();
    QObject *root = qml.root();
    QQuickWindow *window = qml.window();
    QQuickItem *scene = window->contentItem();
    // The pop-up's boxes are children of its content item, not of the window's content item, so
    // lookups for names starting with P begin here.
    QObject *popup = root->property("popup").value<QObject *>();
    QQuickItem *popupItem = popup->property("contentItem").value<QQuickItem *>();

    using D = FocusNavigator::Direction;
    struct Case
    {
        const char *from;
        D direction;
        const char *to; // "" when the focus stays
    };
    // The list cases rest on the ListView's layout, where cell n starts at x = n × 110 (width 100
    // plus spacing 10). E at x 0 lies over L0, while F at 200..300 overlaps L2 at 220..320 more
    // than L1 at 110..210, so each enters a different cell.
    const Case cases[] = {
        {"A", D::Right, "B"},
        {"C", D::Right, ""},  // hidden, disabled and clipped boxes are not there
        {"A", D::Left, ""},
        {"B", D::Down, "D"},
        {"D", D::Up, "B"},    // all three overlap it; the middle one is nearest
        {"D", D::Down, "F"},
        {"E", D::Right, "F"},
        {"E", D::Down, "L0"}, // a list is entered at the cell nearest to where the focus came from
        {"F", D::Down, "L2"},
        {"L2", D::Up, "F"},   // leaving the list from its current cell
        {"P1", D::Right, "P2"},
        {"PR", D::Right, "PR1"}, // into a row, at the control nearest its leading edge
        {"PR1", D::Right, "PR2"},
        {"PR2", D::Left, "PR1"},
        {"PR1", D::Left, "PR"},  // back to the row holding it, not past it to P1
        {"PR", D::Left, ""},
        {"PR2", D::Right, ""},   // the row's edge: nothing past its last control is reached
        {"PR1", D::Up, "P2"},    // up and down leave the row
        {"PT", D::Left, ""},     // a text field keeps Left and Right
        {"PT", D::Right, ""},
        {"P1", D::Up, ""},    // a pop-up keeps the focus inside
    };
    // The same navigator object serves every test in this file.
    FocusNavigator &navigator = FocusNavigator::shared();
    for (const Case &c : cases) {
        // The direction is printed as its integer value, so a failing case shows as, for example,
        // "C 1".
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(int(c.direction)));
        const QString from = QString::fromLatin1(c.from);
        // Every name starting with P is in the pop-up, which must be open before its items can
        // take focus. The 50 ms spin lets the opening finish.
        if (from.startsWith(u'P')) {
            QMetaObject::invokeMethod(popup, "open");
            test_support::spinFor(std::chrono::milliseconds(50));
        }
        // List cells are made by the ListView's delegate. They are reached through the list just
        // below rather than looked up by name.
        QQuickItem *start = from.startsWith(u'L')
                                ? nullptr
                                : test_support::findItem(from.startsWith(u'P') ? popupItem : scene, from);
        if (from.startsWith(u'L')) {
            QQuickItem *list = test_support::findItem(scene, u"list"_s);
            // The digits after L give the cell. "L2" sets currentIndex to 2 and focuses the list,
            // and the delegate with focus bound to isCurrentItem, the current item, becomes the
            // start.
            list->setProperty("currentIndex", from.mid(1).toInt());
            list->forceActiveFocus();
            start = list->property("currentItem").value<QQuickItem *>();
        }
        ASSERT_NE(start, nullptr);
        // Forcing and then checking the focus makes sure move() starts from exactly this item,
        // whatever the previous case left focused.
        start->forceActiveFocus();
        ASSERT_EQ(window->activeFocusItem(), start);
        const bool moved = navigator.move(start, c.direction);
        const QString expected = QString::fromLatin1(c.to);
        // move() must report true exactly when a destination is named. An empty destination means
        // the call reports that nothing moved.
        EXPECT_EQ(moved, !expected.isEmpty());
        // With no destination, the focus must still be on the start. For example, {"C", Right, ""}
        // leaves C focused, because the hidden, disabled and clipped boxes to its right are
        // skipped.
        EXPECT_EQ(window->activeFocusItem()->objectName(), expected.isEmpty() ? from : expected);
        // Closing the pop-up after each pop-up case means the cases outside it never run with a
        // pop-up holding the focus inside.
        if (from.startsWith(u'P')) {
            QMetaObject::invokeMethod(popup, "close");
            test_support::spinFor(std::chrono::milliseconds(50));
        }
    }
}

// A bar with a row of tabs and a button beside it, a grid below with a column beside it.
const char kEntryScene[] = R"(
import QtQuick

Window {
    width: 800; height: 600; visible: true
    component Box: Rectangle { width: 100; height: 40; activeFocusOnTab: true }
    Item {
        objectName: "bar"
        width: 800; height: 60
        Item {
            objectName: "row"
            x: 0; y: 10; width: 500; height: 44
            Box { objectName: "tab0"; x: 0; y: 2 }
            Box { objectName: "tab1"; x: 120; y: 2 }
            Box { objectName: "hiddenTab"; x: 240; y: 2; visible: false }
            Rectangle { objectName: "plainTab"; x: 360; y: 2; width: 100; height: 40 }
        }
        Box { objectName: "button"; x: 600; y: 10 }
    }
    Box { objectName: "side"; x: 0; y: 100; height: 400 }
    Item {
        objectName: "grid"
        x: 120; y: 80; width: 600; height: 500
        Item {
            objectName: "first"
            width: 120; height: 180
            Box { objectName: "firstCard"; width: 100; height: 160 }
        }
        Box { objectName: "card5"; x: 240; y: 200; height: 160 }
    }
}
)";

// Checks entersAt on its own, which only answers yes or no. Its inputs are a region's entry, the
// control the focus is on now, the item the focus came from and that item's rectangle, the region,
// the direction, and an optional area around the region.
TEST(FocusNavigator, AFocusThatEntersARegionGoesToItsEntry)
{
    test_support::QmlWindow qml(kEntryScene, u"EntryScene"_s);
    ASSERT_TRUE(qml.shown()) << qml.errors.toStdString();
    QQuickWindow *window = qml.window();
    // Maps a name to the item in the window, and a null name to nullptr. Cases can therefore pass
    // null for a missing entry, a previous item that is gone, or no area.
    const auto at = [&](const char *name) -> QQuickItem * {
        return name ? test_support::findItem(window->contentItem(), QString::fromLatin1(name)) : nullptr;
    };
    FocusNavigator &navigator = FocusNavigator::shared();
    // Its top at 200 lies below the bar, which ends at y 60.
    const QRectF belowTheRow(300, 200, 100, 160);
    // Its top at 40 is inside the bar's height of 0..60. With card5 given as the previous item the
    // step still enters. With no previous item only this rectangle is judged, and it is not below
    // the bar, so the case expects no entry.
    const QRectF underTheBar(300, 40, 100, 160); // a card still scrolling into view
    // Its bottom at 12 + 40 = 52 lies above the grid's top at 80.
    const QRectF aboveTheGrid(120, 12, 100, 40);
    // Its right edge at 100 lies left of the grid's left edge at 120.
    const QRectF besideTheGrid(0, 100, 100, 400);

    using D = FocusNavigator::Direction;
    struct Case
    {
        const char *what;
        const char *entry, *now, *previous;
        QRectF previousRect;
        const char *region;
        D direction;
        const char *area;
        bool enters;
    };
    // The rectangle's bottom may reach slightly into the grid. At y 42 the bottom is 82, 2 px past
    // the grid's top at 80, and the step still counts as from above. At y 43 it reaches 83 and
    // does not. On the left edge, a rectangle at x 720 starts exactly at the grid's right edge,
    // 120 + 600, and enters, while one at x 600 lies inside and does not.
    const Case cases[] = {
        // Up into the tab row: from anything outside the bar while it exists, else from below.
        {"up from a card", "tab0", "tab1", "card5", belowTheRow, "row", D::Up, "bar", true},
        {"up from a card under the bar", "tab0", "tab1", "card5", underTheBar, "row", D::Up, "bar", true},
        {"from the column", "tab0", "tab1", "side", besideTheGrid, "row", D::Up, "bar", true},
        {"along the bar", "tab0", "tab1", "button", QRectF(600, 10, 100, 40), "row", D::Up, "bar", false},
        {"from a card that is gone", "tab0", "tab1", nullptr, belowTheRow, "row", D::Up, "bar", true},
        {"from a card that is gone, under the bar", "tab0", "tab1", nullptr, underTheBar, "row", D::Up, "bar",
         false},
        {"already on the entry", "tab0", "tab0", "card5", belowTheRow, "row", D::Up, "bar", false},
        {"an entry that is hidden", "hiddenTab", "tab1", "card5", belowTheRow, "row", D::Up, "bar", false},
        {"an entry that takes no focus", "plainTab", "tab1", "card5", belowTheRow, "row", D::Up, "bar",
         false},
        {"no entry", nullptr, "tab1", "card5", belowTheRow, "row", D::Up, "bar", false},
        {"outside the region", "tab0", "button", "card5", belowTheRow, "row", D::Up, "bar", false},
        // Down into the grid: from above its top, by the rectangle alone.
        {"down from a tab", "first", "card5", "tab1", aboveTheGrid, "grid", D::Down, nullptr, true},
        {"down from a rectangle overlapping by 2 px", "first", "card5", "tab1", QRectF(120, 42, 100, 40),
         "grid", D::Down, nullptr, true},
        {"overlapping by 3 px", "first", "card5", "tab1", QRectF(120, 43, 100, 40), "grid", D::Down, nullptr,
         false},
        {"down from beside the grid", "first", "card5", "side", besideTheGrid, "grid", D::Down, nullptr,
         false},
        {"inside the grid", "first", "card5", "card5", QRectF(360, 80, 100, 160), "grid", D::Down, nullptr,
         false},
        {"onto the first card itself", "first", "firstCard", "tab1", aboveTheGrid, "grid", D::Down, nullptr,
         false},
        // The sideways edges.
        {"right from the column", "first", "card5", "side", besideTheGrid, "grid", D::Right, nullptr, true},
        {"left from beyond the grid", "first", "card5", nullptr, QRectF(720, 100, 40, 40), "grid", D::Left,
         nullptr, true},
        {"left from inside", "first", "card5", nullptr, QRectF(600, 100, 40, 40), "grid", D::Left, nullptr,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the boolean answer is checked. entersAt is never expected to move the focus here.
        EXPECT_EQ(navigator.entersAt(at(c.entry), at(c.now), at(c.previous), c.previousRect, at(c.region),
                                     c.direction, at(c.area)),
                  c.enters);
    }
}

// Controls with an activation, one with a control inside it, one whose keys are off and one
// without an activation, among items that count the keys passed on to them.
const char kActivationScene[] = R"(
import QtQuick
import Palimor.Ui

Window {
    id: scene
    width: 600; height: 300; visible: true
    property string activated: ""
    property int passedOn: 0
    component Control: Rectangle { width: 80; height: 40; activeFocusOnTab: true }
    Item {
        anchors.fill: parent
        Keys.onPressed: (event) => { scene.passedOn++; event.accepted = true }
        Control {
            objectName: "control"
            height: 100
            TvFocus.onActivated: scene.activated += "control "
            Control { objectName: "inner"; y: 50 }
        }
        Control {
            objectName: "keysOff"; x: 100
            TvFocus.activationKeys: false
            TvFocus.onActivated: scene.activated += "keysOff "
        }
        Control { objectName: "noActivation"; x: 200; TvFocus.start: null }
    }
}
)";

// Keys are sent with QTest::keyClick to the window, so they reach the focused item through normal
// key delivery. The outer Item counts and accepts any key that reaches it, so passedOn 1 means the
// activation did not take the key.
TEST(FocusNavigator, TheActivationKeysRunTheActivationOfTheFocusedControl)
{
    test_support::QmlWindow qml(kActivationScene, u"ActivationScene"_s);
    ASSERT_TRUE(qml.shown()) << qml.errors.toStdString();
    QObject *root = qml.root();
    QQuickWindow *window = qml.window();

    struct Case
    {
        const char *focused;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *activated; // what ran, "" for nothing
        int passedOn;
    };
    // Return, keypad Enter, Space and Select run the activation. Escape, Menu, a letter and a
    // media key pass on. Keypad Enter is sent with KeypadModifier, the modifier that key carries.
    const Case cases[] = {
        {"control", Qt::Key_Return, Qt::NoModifier, "control ", 0},
        {"control", Qt::Key_Enter, Qt::KeypadModifier, "control ", 0},
        {"control", Qt::Key_Space, Qt::NoModifier, "control ", 0},
        {"control", Qt::Key_Select, Qt::NoModifier, "control ", 0},
        {"control", Qt::Key_Escape, Qt::NoModifier, "", 1},
        {"control", Qt::Key_Menu, Qt::NoModifier, "", 1},
        {"control", Qt::Key_A, Qt::NoModifier, "", 1},
        {"control", Qt::Key_MediaPlay, Qt::NoModifier, "", 1},
        // A control inside that leaves the keys: the one around it takes them.
        {"inner", Qt::Key_Return, Qt::NoModifier, "control ", 0},
        {"keysOff", Qt::Key_Return, Qt::NoModifier, "", 1},
        {"noActivation", Qt::Key_Space, Qt::NoModifier, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.focused) + " " + QKeySequence(c.key).toString().toStdString());
        // Both counters are reset for each case, so each expectation counts only the effect of its
        // own key.
        root->setProperty("activated", QString());
        root->setProperty("passedOn", 0);
        QQuickItem *item = test_support::findItem(window->contentItem(), QString::fromLatin1(c.focused));
        ASSERT_NE(item, nullptr);
        item->forceActiveFocus();
        QTest::keyClick(window, c.key, c.modifiers);
        EXPECT_EQ(root->property("activated").toString(), QString::fromLatin1(c.activated));
        EXPECT_EQ(root->property("passedOn").toInt(), c.passedOn);
    }

    // The same activation run for a control by its page, whether its keys are on or not.
    FocusNavigator &navigator = FocusNavigator::shared();
    // activate() runs an item's activation directly. It is expected to run for keysOff even though
    // its keys are off, and to return false for noActivation and for inner, which has no
    // activation of its own. activated must then hold only "keysOff ".
    root->setProperty("activated", QString());
    EXPECT_TRUE(navigator.activate(test_support::findItem(window->contentItem(), u"keysOff"_s)));
    EXPECT_FALSE(navigator.activate(test_support::findItem(window->contentItem(), u"noActivation"_s)));
    EXPECT_FALSE(navigator.activate(test_support::findItem(window->contentItem(), u"inner"_s)))
        << "only the item's own";
    EXPECT_EQ(root->property("activated").toString(), u"keysOff "_s);
}

// A page that names where its focus starts, one that names a start that is none, and one that
// names none; each with controls, and one control beyond the second page.
const char kStartScene[] = R"(
import QtQuick
import Palimor.Ui

Window {
    width: 900; height: 400; visible: true
    component Box: Rectangle { width: 100; height: 40; activeFocusOnTab: true }
    FocusScope {
        objectName: "page"
        width: 900; height: 120
        TvFocus.start: start
        Box { objectName: "left"; x: 0; y: 40 }
        Box { id: start; objectName: "start"; x: 300; y: 40 }
        Box { objectName: "gone"; x: 600; y: 40 }
    }
    FocusScope {
        objectName: "startNone"
        y: 150; width: 200; height: 100
        TvFocus.start: null
        Box { objectName: "inside"; x: 0; y: 20 }
    }
    Box { objectName: "beyond"; x: 400; y: 170 }
    FocusScope {
        objectName: "noStart"
        y: 280; width: 900; height: 100
        Box { objectName: "first"; x: 0; y: 20 }
        Box { objectName: "second"; x: 200; y: 20 }
    }
}
)";

// arrow() takes the item holding the focus and the page around it. When that item is the page
// itself, the window's item, or a control that is no longer visible, the arrow goes to the page's
// start instead of the nearest control that way.
TEST(FocusNavigator, AnArrowFromNowhereOnThePageGoesToWhereItsFocusStarts)
{
    test_support::QmlWindow qml(kStartScene, u"StartScene"_s);
    ASSERT_TRUE(qml.shown()) << qml.errors.toStdString();
    QQuickWindow *window = qml.window();
    const auto at = [&](const char *name) -> QQuickItem * {
        return name ? test_support::findItem(window->contentItem(), QString::fromLatin1(name)) : nullptr;
    };

    using D = FocusNavigator::Direction;
    struct Case
    {
        const char *what;
        const char *page;
        const char *focused; // where the focus rests; "window" for the window's own item
        D direction;
        bool hideFocused;
        bool moved;
        const char *after; // the focused item's name afterwards
    };
    // The cases share one window. The "gone" case hides its control, so the loop makes it visible
    // again before every case.
    const Case cases[] = {
        {"the page itself", "page", "page", D::Right, false, true, "start"},
        {"the window around the page", "page", "window", D::Down, false, true, "start"},
        {"a control that went away", "page", "gone", D::Left, true, true, "start"},
        {"a control moves on", "page", "start", D::Left, false, true, "left"},
        {"a control with nothing that way", "page", "left", D::Up, false, false, "left"},
        // The start named is none at the moment: the arrow does nothing, though a control lies to
        // the right.
        {"a start that is none", "startNone", "startNone", D::Right, false, false, "startNone"},
        {"no start named", "noStart", "first", D::Right, false, true, "second"},
    };
    FocusNavigator &navigator = FocusNavigator::shared();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        at("gone")->setVisible(true);
        // "window" stands for the window's content item, which puts the focus outside any page.
        QQuickItem *focused = std::string(c.focused) == "window" ? window->contentItem() : at(c.focused);
        ASSERT_NE(focused, nullptr);
        focused->forceActiveFocus();
        // The control is hidden only after it took the focus, so the focus rests on an item that
        // can no longer be seen.
        if (c.hideFocused)
            focused->setVisible(false);
        EXPECT_EQ(navigator.arrow(focused, at(c.page), c.direction), c.moved);
        QQuickItem *now = window->activeFocusItem();
        // An active focus item of null compares as an empty name.
        EXPECT_EQ(now ? now->objectName() : QString(), QString::fromLatin1(c.after));
    }
    // focusStart() focuses the named start and returns true. For a start named as null, or no
    // start at all, it returns false and leaves the focus on "start".
    EXPECT_TRUE(navigator.focusStart(at("page")));
    EXPECT_EQ(window->activeFocusItem(), at("start"));
    EXPECT_FALSE(navigator.focusStart(at("startNone")));
    EXPECT_FALSE(navigator.focusStart(at("noStart")));
    EXPECT_EQ(window->activeFocusItem(), at("start")) << "a page without a start leaves the focus";
}

TEST(FocusNavigator, TheFirstCardInViewIsTheFirstOfTheTopRowShownWhole)
{
    struct Case
    {
        const char *what;
        int count;
        double width, contentY, originY;
        int first;
    };
    // Cells of 139 by 200: seven columns in 1000.
    const Case cases[] = {
        {"no cells", 0, 1000, 0, 0, -1},
        {"at the top, over its margin", 50, 1000, -20, 0, 0},
        {"at the top", 50, 1000, 0, 0, 0},
        {"a pixel of the first row hidden", 50, 1000, 1, 0, 0},
        {"two pixels hidden: the next row", 50, 1000, 2, 0, 7},
        {"one row scrolled away", 50, 1000, 200, 0, 7},
        {"one row and two pixels", 50, 1000, 202, 0, 14},
        {"from a moved origin", 50, 1000, 300, 100, 7},
        {"past the last cell", 10, 1000, 400, 0, 9},
        {"narrower than a cell: one column", 50, 100, 400, 0, 2},
    };
    // With cells 139 wide, 1000 / 139 gives 7 columns, and rows step by 200 from originY. At
    // contentY 202 the first row is 202 px out of view and the second 2 px, so the expected first
    // index is row 2 × 7 = 14. One hidden pixel still counts as whole, two do not.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The other cases are edges of the same rule. A contentY above the origin gives 0, and no
        // cells gives -1. With 10 cells, row 2 would start at 14, so the last cell, 9, is
        // expected. A width of 100 still counts as one column, so contentY 400 gives index 2.
        EXPECT_EQ(FocusNavigator::firstShownIndex(c.count, c.width, 139, 200, c.contentY, c.originY),
                  c.first);
    }
}

} // namespace
