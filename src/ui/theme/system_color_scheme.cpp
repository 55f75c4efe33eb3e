/*
 * Answers whether the desktop prefers a dark look by asking the desktop portal's Settings
 * interface over the session bus. The constructor subscribes to SettingChanged and sends an
 * asynchronous Read. Both answers pass through fromPortalValue into setPortal, which stores the
 * result and emits changed only when prefersDark flips. Until the portal answers, or when it
 * states no preference, the application palette decides.
 */
#include "ui/theme/system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

} // namespace

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QDBusVariant>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is subscribed or read, so the palette fallback stays the only
    // answer.
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    // The Read gets 2000 ms; the watcher is a child of this object and deletes itself once
    // finished.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error reply, or one without arguments, leaves the current answer as it was.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        setPortal(fromPortalValue(reply.arguments().constFirst()));
    });
}

bool SystemColorScheme::prefersDark() const
{
    if (m_portal)
        return *m_portal;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5;
}

std::optional<bool> SystemColorScheme::fromPortalValue(const QVariant &value)
{
    QVariant v = value;
    // At most four nested QDBusVariant layers are unwrapped: a reply carrying a QDBusVariant
    // around a QDBusVariant around 1 takes two passes and yields true.
    for (int depth = 0; depth < 4; ++depth) {
        if (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>()) {
            v = qvariant_cast<QDBusVariant>(v).variant();
            continue;
        }
        break;
    }
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}

void SystemColorScheme::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != kGroup || key != kKey)
        return;
    setPortal(fromPortalValue(QVariant::fromValue(value)));
}

void SystemColorScheme::setPortal(std::optional<bool> preference)
{
    // The effective answer is compared, not the stored one: a portal saying dark while the palette
    // already reads dark emits nothing.
    const bool before = prefersDark();
    m_portal = preference;
    if (prefersDark() != before)
        Q_EMIT changed();
}
