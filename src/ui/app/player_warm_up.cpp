#include "ui/app/player_warm_up.h"

#include "state/app_controller.h"

#include <QLoggingCategory>
#include <QQuickWindow>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "palimor.startup")

} // namespace

PlayerWarmUp::PlayerWarmUp(QQuickWindow *window, AppController *controller, std::function<void()> warm)
    : QObject(window)
    , m_window(window)
    , m_controller(controller)
    , m_warm(std::move(warm))
{
    connect(controller, &AppController::started, this, &PlayerWarmUp::check);
}

void PlayerWarmUp::shellDrawn()
{
    qCDebug(lcStartup, "The shell is on screen");
    m_shellDrawn = true;
    check();
}

void PlayerWarmUp::check()
{
    if (m_asked || !m_shellDrawn || !m_controller || !m_controller->isStarted())
        return;
    m_asked = true;
    // The next frame shows what the controller has just made current; it is asked for, in case
    // nothing changed on screen.
    connect(
        m_window, &QQuickWindow::frameSwapped, this, [this] { m_warm(); },
        Qt::ConnectionType(Qt::SingleShotConnection | Qt::QueuedConnection));
    m_window->update();
}
