#pragma once

// The program's window over a test controller, on the offscreen platform: the real root, shell
// and pages, driven with key events.

#include "ui_fixture.h"

#include "ui/app/ui_engine.h"

#include "support/qml_window.h"
#include "support/wait_until.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace ui_fixture {

class Scene
{
public:
    explicit Scene(Screens &screens, QSize size = {1280, 720})
        : m_screens(screens)
    {
        ui_engine::prepare(m_engine, *screens.services);
        m_engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Palimor/Ui/app/PalimorApp.qml")));
        if (!m_engine.rootObjects().isEmpty())
            m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        if (m_window) {
            m_window->resize(size);
            m_window->show();
            m_window->requestActivate();
            (void)QTest::qWaitForWindowExposed(m_window);
            // The shell comes in the frames after the window's first.
            (void)test_support::waitUntil([this] { return m_window->property("shellDrawn").toBool(); });
        }
    }

    ~Scene()
    {
        const QList<QObject *> roots = m_engine.rootObjects();
        qDeleteAll(roots);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQuickWindow *window() const { return m_window; }
    bool loaded() const { return m_window != nullptr; }

    // The first item with this object name, or null.
    QQuickItem *find(const QString &name) const
    {
        return m_window ? findIn(m_window->contentItem(), name) : nullptr;
    }
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        return test_support::findItem(item, name);
    }
    QQuickItem *focused() const { return m_window ? m_window->activeFocusItem() : nullptr; }
    // The object name of the focused item or of its nearest named ancestor.
    QString focusedName() const
    {
        for (QQuickItem *item = focused(); item; item = item->parentItem()) {
            if (!item->objectName().isEmpty())
                return item->objectName();
        }
        return {};
    }

    void press(Qt::Key key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(m_window, key);
            settle();
        }
    }
    // Lets bindings, layouts and animations run.
    static void settle(std::chrono::milliseconds ms = std::chrono::milliseconds(30))
    {
        test_support::spinFor(ms);
    }

private:
    Screens &m_screens;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
};

} // namespace ui_fixture
