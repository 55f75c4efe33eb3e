#pragma once

// Objects of the screens' QML module made without a window, in an engine prepared as the program
// prepares its own. The executable imports the module's static plugin once.

#include "ui/app/ui_engine.h"

#include <QByteArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace test_support {

class QmlComponents
{
public:
    explicit QmlComponents(UiServices &services) { ui_engine::prepare(engine, services); }

    // Makes the object of a QML text (which imports what it needs); null after reporting the
    // component's errors as a test failure. It lives as long as this helper.
    QObject *create(const QByteArray &qml, const QVariantMap &properties = {})
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("file:///palimor-test/Scene.qml")));
        QObject *object = component.createWithInitialProperties(properties);
        if (!object) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        m_objects.emplace_back(object);
        return object;
    }

    QQmlEngine engine;

private:
    std::vector<std::unique_ptr<QObject>> m_objects; // destroyed before the engine
};

} // namespace test_support
