// The desktop's colour scheme read from a desktop portal on the session bus. These cases need a
// bus of their own: CTest runs them inside dbus-run-session.
#include "ui/theme/system_color_scheme.h"

#include "support/wait_until.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The part of the portal that the program reads.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 1;

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group != u"org.freedesktop.appearance"_s || key != u"color-scheme"_s)
            return QDBusVariant(QVariant());
        // The portal wraps the value once more than the setting itself.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }

Q_SIGNALS:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

class PortalSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "run inside dbus-run-session";
        ASSERT_TRUE(bus.registerObject(u"/org/freedesktop/portal/desktop"_s, &portal,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(bus.registerService(u"org.freedesktop.portal.Desktop"_s));
    }
    void TearDown() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(u"org.freedesktop.portal.Desktop"_s);
        bus.unregisterObject(u"/org/freedesktop/portal/desktop"_s);
    }

    FakePortal portal;
};

TEST_F(PortalSession, FollowsThePortalAsItChanges)
{
    portal.scheme = 1;
    SystemColorScheme scheme;
    ASSERT_TRUE(test_support::waitUntil([&] { return scheme.portalPreference().has_value(); }));
    EXPECT_TRUE(scheme.prefersDark());

    QSignalSpy changed(&scheme, &SystemColorScheme::changed);
    Q_EMIT portal.SettingChanged(u"org.freedesktop.appearance"_s, u"color-scheme"_s,
                                 QDBusVariant(QVariant::fromValue(2u)));
    ASSERT_TRUE(test_support::waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_FALSE(scheme.prefersDark());

    // Another setting of the portal changes nothing.
    Q_EMIT portal.SettingChanged(u"org.freedesktop.appearance"_s, u"accent-color"_s,
                                 QDBusVariant(QVariant::fromValue(1u)));
    Q_EMIT portal.SettingChanged(u"org.freedesktop.appearance"_s, u"color-scheme"_s,
                                 QDBusVariant(QVariant::fromValue(2u)));
    test_support::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(changed.size(), 1);
}

TEST(PortalAbsent, FallsBackToThePaletteAtOnce)
{
    // No portal on this bus: the palette of the application decides.
    SystemColorScheme scheme;
    test_support::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(scheme.portalPreference().has_value());
    EXPECT_EQ(scheme.prefersDark(), QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5);
}

} // namespace

#include "portal_session_test.moc"
