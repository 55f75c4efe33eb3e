/*
 * Holds one bool and emits changed only when setValue stores a different value. QML's value
 * property and C++ listeners hear each real change once.
 */
#pragma once

#include <QObject>

// A flag that tells its listeners when it changes.
class ObservableFlag : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool value READ value NOTIFY changed)

public:
    explicit ObservableFlag(bool value = false, QObject *parent = nullptr)
        : QObject(parent)
        , m_value(value)
    {}

    bool value() const { return m_value; }
    void setValue(bool value)
    {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool m_value;
};
