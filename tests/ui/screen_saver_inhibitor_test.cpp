// The screen saver inhibition over a session bus of its own (the test runs inside
// dbus-run-session) with a screen saver service made by the test.
#include "ui/player/display_awake.h"

#include "support/run_task.h"
#include "support/wait_until.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

using namespace Qt::StringLiterals;

namespace {

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QList<uint> active;
    QStringList applications;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        applications.append(application);
        // Cookies count up from m_next, so the first Inhibit returns 41 and the next 42; active
        // holds only the cookies not yet released.
        active.append(++m_next);
        return m_next;
    }
    // removeAll leaves the list unchanged for an unknown cookie or a repeated release.
    void UnInhibit(uint cookie) { active.removeAll(cookie); }

private:
    uint m_next = 40;
};

class ScreenSaverInhibitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping rather than failing lets the suite run outside dbus-run-session.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a session bus (run through ctest)";
    }

    // The service on a connection of its own, as the desktop's screen saver would be.
    bool serve()
    {
        // A separately named connection owns the service name, so it answers over the bus like
        // another process instead of through the default session connection.
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-screen-saver")));
        return m_bus->isConnected() &&
               m_bus->registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                     QDBusConnection::ExportAllSlots) &&
               m_bus->registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    }

    // m_bus is set only once serve() ran; disconnecting by name frees "fake-screen-saver" for the
    // next test's serve().
    void TearDown() override
    {
        if (m_bus) {
            m_bus->unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
            m_bus->unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-screen-saver"));
        }
    }

    FakeScreenSaver saver;

private:
    std::unique_ptr<QDBusConnection> m_bus;
};

TEST_F(ScreenSaverInhibitorTest, InhibitsWhileAwakeAndReleasesAfter)
{
    ASSERT_TRUE(serve());
    ScreenSaverInhibitor inhibitor;
    inhibitor.setAwake(true);
    // The repeated call must not inhibit twice: applications ends with exactly one entry.
    inhibitor.setAwake(true);
    // The cookie arrives only once the service's answer comes back, hence the wait.
    ASSERT_TRUE(test_support::waitUntil([&] { return inhibitor.cookie().has_value(); }, 5s));
    EXPECT_EQ(saver.active, QList<uint>{*inhibitor.cookie()});
    EXPECT_EQ(saver.applications, QStringList{u"Palimor DURU Player"_s});

    inhibitor.setAwake(false);
    // The cookie is gone at once, while the UnInhibit reaches the service only later.
    EXPECT_FALSE(inhibitor.cookie());
    EXPECT_TRUE(test_support::waitUntil([&] { return saver.active.isEmpty(); }, 5s));
}

TEST_F(ScreenSaverInhibitorTest, PlaybackThatStopsBeforeTheAnswerLeavesNothingInhibited)
{
    ASSERT_TRUE(serve());
    ScreenSaverInhibitor inhibitor;
    inhibitor.setAwake(true);
    inhibitor.setAwake(false);
    // Inhibit reaches the service after awake is already false; the spin below gives the late
    // answer time to be released.
    ASSERT_TRUE(test_support::waitUntil([&] { return saver.applications.size() == 1; }, 5s));
    test_support::spinFor(100ms);
    EXPECT_TRUE(saver.active.isEmpty());
    EXPECT_FALSE(inhibitor.cookie());

    // And the end of the inhibitor ends its inhibition.
    {
        ScreenSaverInhibitor another;
        another.setAwake(true);
        ASSERT_TRUE(test_support::waitUntil([&] { return another.cookie().has_value(); }, 5s));
    }
    EXPECT_TRUE(test_support::waitUntil([&] { return saver.active.isEmpty(); }, 5s));
}

TEST_F(ScreenSaverInhibitorTest, WithoutAScreenSaverNothingHappens)
{
    // serve() is not called, so nothing owns the screen saver name on the bus.
    ScreenSaverInhibitor inhibitor;
    inhibitor.setAwake(true);
    test_support::spinFor(200ms);
    EXPECT_FALSE(inhibitor.cookie());
    inhibitor.setAwake(false);
}

} // namespace

#include "screen_saver_inhibitor_test.moc"
