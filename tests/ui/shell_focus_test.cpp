// The shell's focus correction in a window of its own: a bar with a logo and a row of tabs, the
// current section's one in the middle, above a grid of cards that gives up Up at its first row,
// and arrows that no control takes moved by the focus helper, as in the program's window.
#include "ui/shell/shell_focus.h"

#include "support/qml_window.h"
#include "support/run_task.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const char kScene[] = R"(
import QtQuick
import Palimor.Ui

Window {
    id: window
    width: 800; height: 760; visible: true
    component Box: Rectangle { width: 100; height: 40; activeFocusOnTab: true }
    property alias grid: cards

    FocusScope {
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            const direction = FocusNavigator.directionOfKey(event.key)
            if (direction >= 0)
                event.accepted = FocusNavigator.move(window.activeFocusItem, direction)
        }
        FocusScope {
            id: topBar
            width: 800; height: 60
            Keys.onDownPressed: (event) => {
                correction.noteDownFromBar()
                event.accepted = false
            }
            Box { objectName: "logo"; x: 0; y: 10 }
            Item {
                id: tabs
                x: 150; y: 10; width: 500; height: 40
                Box { objectName: "tab0"; x: 0 }
                Box { id: current; objectName: "tab1"; x: 120 }
                Box { objectName: "tab2"; x: 240 }
            }
        }
        FocusScope {
            id: cardGroup
            y: 80; width: 800; height: 600
            Keys.onUpPressed: (event) => {
                correction.noteUpFromGrid()
                event.accepted = false
            }
            GridView {
                id: cards
                anchors.fill: parent
                cellWidth: 150; cellHeight: 150
                model: 60
                focus: true
                keyNavigationEnabled: true
                clip: true
                highlightFollowsCurrentItem: false
                delegate: Rectangle {
                    required property int index
                    objectName: "card" + index
                    width: 140; height: 140
                    focus: GridView.isCurrentItem
                    activeFocusOnTab: true
                }
            }
        }
    }
    // Where the focus waits between the cases, below everything.
    Box { objectName: "park"; x: 0; y: 710 }
    ShellFocus {
        id: correction
        tab: current
        tabRow: tabs
        bar: topBar
        grid: cards
        gridGroup: cardGroup
    }
    onActiveFocusItemChanged: correction.focusChanged(activeFocusItem)
}
)";

TEST(ShellFocus, UpFromTheContentLandsOnTheSectionsTabAndDownFromTheBarOnTheFirstCardInView)
{
    test_support::QmlWindow qml(kScene, u"ShellFocusScene"_s);
    ASSERT_TRUE(qml.shown()) << qml.errors.toStdString();
    QQuickWindow *window = qml.window();
    auto *grid = qml.root()->property("grid").value<QQuickItem *>();
    ASSERT_NE(grid, nullptr);

    struct Case
    {
        const char *what;
        const char *from;
        double scrolled; // rows of the grid scrolled away before the move
        Qt::Key key;     // none: the focus is put on `to` by other means than the keys
        const char *to;
    };
    // Five cards a row, 150 apart; the logo stands above the first card, the tabs above the second
    // to the fourth.
    const Case cases[] = {
        {"up from a card under another tab", "card3", 0, Qt::Key_Up, "tab1"},
        {"up from a card under the logo", "card0", 0, Qt::Key_Up, "tab1"},
        {"up inside the grid", "card7", 0, Qt::Key_Up, "card2"},
        {"along the grid", "card1", 0, Qt::Key_Left, "card0"},
        {"along the tabs", "tab1", 0, Qt::Key_Right, "tab2"},
        {"down from a tab", "tab2", 0, Qt::Key_Down, "card0"},
        {"down from the logo", "logo", 0, Qt::Key_Down, "card0"},
        {"down into a scrolled grid", "tab0", 2, Qt::Key_Down, "card10"},
        {"the logo focused by other means than an arrow", "card0", 0, Qt::Key_unknown, "logo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        grid->setProperty("currentIndex", 0);
        grid->setProperty("contentY", c.scrolled * 150);
        QQuickItem *from = qml.find(QString::fromLatin1(c.from));
        ASSERT_NE(from, nullptr);
        // To the starting control by a way the correction leaves alone: a tab from the logo,
        // anything else from below.
        qml.find(u"park"_s)->forceActiveFocus();
        if (QString::fromLatin1(c.from).startsWith(u"tab"))
            qml.find(u"logo"_s)->forceActiveFocus();
        if (QString::fromLatin1(c.from).startsWith(u"card")) {
            grid->setProperty("currentIndex", QString::fromLatin1(c.from).mid(4).toInt());
            grid->forceActiveFocus();
        } else {
            from->forceActiveFocus();
        }
        test_support::spinFor(std::chrono::milliseconds(20));
        ASSERT_EQ(window->activeFocusItem(), from);
        if (c.key == Qt::Key_unknown)
            qml.find(QString::fromLatin1(c.to))->forceActiveFocus();
        else
            QTest::keyClick(window, c.key);
        // The correction comes after the change it follows.
        test_support::spinFor(std::chrono::milliseconds(20));
        QQuickItem *now = window->activeFocusItem();
        EXPECT_EQ(now ? now->objectName() : QString(), QString::fromLatin1(c.to));
    }
}

} // namespace
