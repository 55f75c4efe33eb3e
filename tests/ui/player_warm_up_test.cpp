/*
 * Checks that the callback given to PlayerWarmUp runs only after both the shell's first frame and
 * the controller's start have happened and the window has then drawn one more frame, whichever of
 * the two comes first. Later shellDrawn calls and later frames do not run it again.
 */
#include "ui/app/player_warm_up.h"

#include "support/controller_harness.h"
#include "support/wait_until.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace controller_harness;

namespace {

// The player library is opened once, after the frame that follows both the shell's first frame
// and the controller's start, in either order.
TEST(PlayerWarmUp, WarmsOnceAfterTheShellAndTheStartAreBothOnScreen)
{
    // Each order gets its own harness, window and counter, so nothing from the first pass carries
    // into the second.
    for (const bool shellFirst : {true, false}) {
        SCOPED_TRACE(shellFirst ? "the shell drawn first" : "the controller started first");
        Harness h;
        h.store(u"Lista"_s, m3u({u"Uno"_s}), channels({u"Uno"_s}, h.clock.now()));
        QQuickWindow window;
        window.resize(200, 100);
        window.show();
        // The window must be exposed before the warm-up is built, because the warm-up waits on its
        // frames and a hidden window draws none.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        int warmed = 0;
        PlayerWarmUp warmUp(&window, h.controller.get(), [&] { ++warmed; });

        if (shellFirst)
            warmUp.shellDrawn();
        else
            runTask(h.controller->start());
        spinFor(100ms);
        EXPECT_EQ(warmed, 0) << "one of the two is not on screen yet";

        if (shellFirst)
            runTask(h.controller->start());
        else
            warmUp.shellDrawn();
        // Both conditions now hold, but the callback waits for the frame that follows, so the
        // count is still zero right after the second call.
        EXPECT_EQ(warmed, 0) << "not before the next frame";
        EXPECT_TRUE(test_support::waitUntil([&] { return warmed == 1; }));
        // A repeated shellDrawn and a forced redraw must leave the count at one.
        warmUp.shellDrawn();
        window.update();
        spinFor(100ms);
        EXPECT_EQ(warmed, 1);
        // Background work ends before the harness and window leave scope.
        h.waitIdle();
    }
}

} // namespace
