// The frame rule of the window benchmarks under the threaded render loop (OpenGL, so on a virtual
// X server): a change made while a frame is still being drawn is timed to the frame after the
// sync that saw it, never to the frame in flight.
#include "frame_probe.h"

#include "support/wait_until.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A window whose frames note which version of the scene they show: the version the GUI thread
// had set when the frame's sync ran (the GUI thread waits during the sync).
struct VersionedWindow
{
    VersionedWindow()
    {
        component.setData("import QtQuick\n"
                          "Window {\n"
                          "    width: 320; height: 240; visible: true\n"
                          "    property int version: 0\n"
                          "    Rectangle { anchors.fill: parent; color: version === 0 ? 'red' : 'blue' }\n"
                          "}\n",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            return;
        QObject::connect(
            window.get(), &QQuickWindow::afterSynchronizing, window.get(),
            [this] { syncedVersion = guiVersion.load(); }, Qt::DirectConnection);
        // One frame made slow on request: it stays in flight while the GUI thread goes on.
        QObject::connect(
            window.get(), &QQuickWindow::beforeRendering, window.get(),
            [this] {
                if (!slowNext.exchange(false))
                    return;
                inFlight = true;
                QThread::msleep(200);
            },
            Qt::DirectConnection);
        QObject::connect(
            window.get(), &QQuickWindow::frameSwapped, window.get(),
            [this] {
                std::lock_guard lock(mutex);
                frames.push_back({frame_probe::nowNs(), syncedVersion});
            },
            Qt::DirectConnection);
    }

    void setVersion(int v)
    {
        guiVersion = v;
        window->setProperty("version", v);
    }

    // The version shown by the frame the probe timed at `at` (this window notes each frame just
    // before the probe does), or by the first one presented after `after`.
    int versionAt(qint64 at)
    {
        std::lock_guard lock(mutex);
        int shown = -1;
        for (const auto &[time, version] : frames) {
            if (time <= at)
                shown = version;
        }
        return shown;
    }
    int firstVersionAfter(qint64 after)
    {
        std::lock_guard lock(mutex);
        for (const auto &[time, version] : frames) {
            if (time > after)
                return version;
        }
        return -1;
    }
    size_t frameCount()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }

    QQmlEngine engine;
    QQmlComponent component{&engine};
    std::unique_ptr<QQuickWindow> window;
    std::atomic<int> guiVersion{0};
    int syncedVersion = 0; // render thread only
    std::atomic<bool> slowNext{false};
    std::atomic<bool> inFlight{false};
    std::mutex mutex;
    std::vector<std::pair<qint64, int>> frames;
};

TEST(FrameProbe, TimesAChangeToTheFrameAfterItsSyncNotToTheFrameInFlight)
{
    VersionedWindow w;
    ASSERT_TRUE(w.window) << qPrintable(w.component.errorString());
    frame_probe::Probe probe(w.window.get());
    ASSERT_TRUE(test_support::waitUntil([&] { return w.frameCount() >= 2; }));

    // A frame of version 0 is drawn slowly; the change comes while it is in flight.
    w.slowNext = true;
    w.window->update();
    ASSERT_TRUE(test_support::waitUntil([&] { return w.inFlight.load(); }));
    const qint64 changed = frame_probe::nowNs();
    w.setVersion(1);
    qint64 timed = 0;
    probe.expect([&] { return w.window->property("version").toInt() == 1; },
                 [&](qint64 frame) { timed = frame; });
    ASSERT_TRUE(test_support::waitUntil([&] { return timed != 0; }));

    // The first frame presented after the change still shows version 0: a rule that stops there
    // times a frame that does not show the change.
    EXPECT_EQ(w.firstVersionAfter(changed), 0);
    EXPECT_EQ(w.versionAt(timed), 1);
    EXPECT_GE(probe.syncedNs(), probe.seenNs());
    EXPECT_GT(timed, probe.syncedNs());
}

TEST(FrameProbe, AStateAlreadyShownIsTimedToTheNextFrame)
{
    VersionedWindow w;
    ASSERT_TRUE(w.window) << qPrintable(w.component.errorString());
    frame_probe::Probe probe(w.window.get());
    ASSERT_TRUE(test_support::waitUntil([&] { return w.frameCount() >= 2; }));
    // Nothing changes: the probe asks for a frame itself instead of waiting for ever.
    const qint64 asked = frame_probe::nowNs();
    qint64 timed = 0;
    probe.expect([] { return true; }, [&](qint64 frame) { timed = frame; });
    ASSERT_TRUE(test_support::waitUntil([&] { return timed != 0; }, 5s));
    EXPECT_GT(timed, asked);
    EXPECT_EQ(w.versionAt(timed), 0);
}

} // namespace
