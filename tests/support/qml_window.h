#pragma once

// A window written in QML for a test, loaded with the program's QML modules importable and shown
// on the offscreen platform; and the items of a window found by their object names.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QUrl>

#include <memory>

namespace test_support {

// The first item with this object name in `item` or below it, or null.
inline QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

class QmlWindow
{
public:
    // `qml` is a Window; `name` names it in the engine's messages.
    QmlWindow(const char *qml, const QString &name)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/") + name + QStringLiteral(".qml")));
        m_root.reset(component.create());
        errors = component.errorString();
        m_window = qobject_cast<QQuickWindow *>(m_root.get());
        if (m_window)
            m_exposed = QTest::qWaitForWindowExposed(m_window);
    }

    // Whether the window was made and shown; `errors` says why not.
    bool shown() const { return m_window && m_exposed; }
    QObject *root() const { return m_root.get(); }
    QQuickWindow *window() const { return m_window; }
    QQuickItem *find(const QString &name) const
    {
        return m_window ? findItem(m_window->contentItem(), name) : nullptr;
    }

    QQmlEngine engine;
    QString errors;

private:
    std::unique_ptr<QObject> m_root; // destroyed before the engine
    QQuickWindow *m_window = nullptr;
    bool m_exposed = false;
};

} // namespace test_support
