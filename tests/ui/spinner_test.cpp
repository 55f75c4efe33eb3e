// The loading spinner turns only while someone can see it: not while it or its page is hidden,
// not while the window is minimised, and not when told to stop; and it turns on the GUI thread's
// animation clock (its angle moves on the item itself), which ticks at the display's rate.
#include "ui/app/app_services.h"

#include "support/qml_components.h"
#include "support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST(Spinner, TurnsOnlyWhileItCanBeSeen)
{
    AppServices services{UiServices::Inputs{}};
    test_support::QmlComponents qml(services);
    QObject *scene = qml.create(R"(
        import QtQuick
        import Palimor.Ui
        Item {
            width: 200
            height: 100
            Item {
                objectName: "page"
                anchors.fill: parent
                Spinner { objectName: "spinner"; width: 28; height: 28 }
            }
        })");
    ASSERT_TRUE(scene);
    QQuickWindow window;
    window.resize(200, 100);
    qobject_cast<QQuickItem *>(scene)->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *page = scene->findChild<QQuickItem *>(u"page"_s);
    auto *spinner = scene->findChild<QQuickItem *>(u"spinner"_s);
    ASSERT_TRUE(page && spinner);
    auto *arc = spinner->childItems().value(0);
    ASSERT_TRUE(arc);

    // Whether the arc's angle moves over a few frames.
    const auto turns = [&] {
        const qreal before = arc->rotation();
        return test_support::waitUntil([&] { return arc->rotation() != before; }, 300ms);
    };

    struct Case
    {
        const char *what;
        bool running;
        bool pageShown;
        Qt::WindowState window;
        bool turning;
    };
    const Case cases[] = {
        {"shown", true, true, Qt::WindowNoState, true},
        {"its page hidden", true, false, Qt::WindowNoState, false},
        {"its page shown again", true, true, Qt::WindowNoState, true},
        {"the window minimised", true, true, Qt::WindowMinimized, false},
        {"the window back", true, true, Qt::WindowNoState, true},
        {"told to stop", false, true, Qt::WindowNoState, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        spinner->setProperty("running", c.running);
        page->setVisible(c.pageShown);
        window.setWindowStates(c.window);
        ASSERT_TRUE(test_support::waitUntil([&] { return window.windowStates() == c.window; }));
        EXPECT_EQ(spinner->property("turning").toBool(), c.turning);
        EXPECT_EQ(turns(), c.turning);
    }
}

} // namespace
