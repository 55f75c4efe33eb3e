#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class AppController;
class QQuickWindow;

// Opens the player library once the window has drawn the shell with the catalogue the controller
// started with. Earlier, loading it (a hundred libraries and the engine's own start) would compete
// with the first screens for the cores; later, the first stream would wait for it.
class PlayerWarmUp : public QObject
{
    Q_OBJECT
public:
    // `warm` is called once, on the event loop, after the first frame that follows both the
    // shell's first frame and the controller's start.
    PlayerWarmUp(QQuickWindow *window, AppController *controller, std::function<void()> warm);

public Q_SLOTS:
    // The window has drawn the shell.
    void shellDrawn();

private:
    void check();

    QQuickWindow *m_window;
    QPointer<AppController> m_controller;
    std::function<void()> m_warm;
    bool m_shellDrawn = false;
    bool m_asked = false;
};
