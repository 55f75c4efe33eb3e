/*
 * Asks the desktop's org.freedesktop.ScreenSaver service on the session bus to stop blanking while
 * the caller wants it, and lifts the request with the cookie the service returned. m_wanted holds
 * what the caller last asked for, m_pending marks an Inhibit call in flight, and m_cookie the
 * inhibition in force. changed() fires when a cookie is gained or dropped.
 */
#include "ui/player/display_awake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject *parent)
    : QObject(parent)
{}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    m_wanted = false;
    release();
}

void ScreenSaverInhibitor::setAwake(bool awake)
{
    if (awake == m_wanted)
        return;
    m_wanted = awake;
    if (awake)
        inhibit();
    else
        release();
}

void ScreenSaverInhibitor::inhibit()
{
    // At most one inhibition is held: a call in flight or a held cookie turns a repeated request
    // into nothing.
    if (m_pending || m_cookie)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("Palimor DURU Player") << QStringLiteral("Playing video");
    m_pending = true;
    // The call is asynchronous with a 2000 ms timeout, so playback does not wait on the screen
    // saver service.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_pending = false;
        const QDBusMessage reply = w->reply();
        // An error reply, a timeout or an empty answer leaves no cookie, and because m_wanted
        // stays true, no new Inhibit is sent until setAwake(false) and then setAwake(true) are
        // called.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        bool ok = false;
        const uint cookie = reply.arguments().constFirst().toUInt(&ok);
        if (!ok)
            return;
        m_cookie = cookie;
        if (m_wanted)
            Q_EMIT changed();
        else
            release(); // playback stopped while the answer was on its way
    });
}

void ScreenSaverInhibitor::release()
{
    if (!m_cookie)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << *m_cookie;
        // NoBlock sends without waiting for the answer; the cookie is dropped whatever the service
        // replies.
        bus.call(call, QDBus::NoBlock);
    }
    m_cookie.reset();
    Q_EMIT changed();
}
