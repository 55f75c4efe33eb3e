#pragma once

#include "pages.h"

#include "core/models/enums.h"
#include "data/deployment_config.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

class AppController;
class QQuickWindow;
class SecureSecretStore;
class UiServices;

namespace screenshots {

class DemoData;

// Visits the item and every item under it in the tree of items, the item first.
template <typename Visit>
void visitItems(QQuickItem *item, const Visit &visit)
{
    if (!item)
        return;
    visit(item);
    for (QQuickItem *child : item->childItems())
        visitItems(child, visit);
}

// How a page is shown: theme, language and window size.
struct Look
{
    bool dark = true;
    AppLanguage language = AppLanguage::spanish;
    int width = 1280;
    int height = 720;

    // "<page>-dark-es-1280.png"
    QString fileName(const Page &page) const;
};

// Every look: dark and light, Spanish and English, wide, narrow and narrowest. The quick run takes only the
// light Spanish ones: the program starts dark, so they show the change of theme as well.
QList<Look> looks(bool quick);

// The program as it runs for the screenshots: start-up's services wired over the demo data folder
// (secrets kept in memory, so the desktop's keyring is never reached) and the application root in
// its window, loaded as the program loads it.
class Scene
{
public:
    explicit Scene(DemoData &demo);
    ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    // Builds the data folder, wires the services over it, opens the root and waits for the
    // account's catalogue, then marks the favourites. Throws std::runtime_error on any failure.
    void open(DeploymentConfig config);

    // Closes every page above the shell, selects the page's playlist, shows its section and runs
    // its `prepare`.
    void show(const Page &page);
    // Sets the theme and language through the settings and sizes the window.
    void apply(const Look &look);
    // Waits until the page has settled (see pending()) and the window has drawn nothing for a
    // moment; empty when it did, else what it was still waiting for when `limit` ran out.
    QString settle(const Page &page, const Look &look, std::chrono::milliseconds limit);
    QImage grab() const;

    // What a page may reach in `prepare` and `pending`.
    AppController &controller() const { return *m_controller; }
    UiServices &services() const { return *m_services; }
    QQuickWindow &window() const { return *m_window; }
    DemoData &demo() const { return m_demo; }
    // The root's RootShell.
    QObject *shell() const;
    // The first visible item of the scene with this object name, or none.
    QQuickItem *findItem(const QString &objectName) const;
    // Pictures and loaders of the scene still loading.
    int loadingCount() const;

private:
    // Empty when the page shows what it has to, else what it still waits for.
    QString pending(const Page &page, const Look &look);

    DemoData &m_demo;
    std::shared_ptr<SecureSecretStore> m_secrets;
    // Declared before the engine, so the screens are gone before the controller they show.
    std::unique_ptr<AppController> m_controller;
    std::unique_ptr<UiServices> m_services;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    QElapsedTimer m_clock;
    // When the window last put a frame on screen (m_clock's milliseconds); written by the render
    // thread.
    std::atomic<qint64> m_lastFrame{0};
};

} // namespace screenshots
