#pragma once

#include "core/models/app_settings.h"

#include <QObject>

// The settings as an observable value: the application root watches it for the theme, the
// palette and the language. Setting a value equal to the held one tells nobody.
class SettingsListenable : public QObject
{
    Q_OBJECT

public:
    explicit SettingsListenable(AppSettings value, QObject *parent = nullptr)
        : QObject(parent)
        , m_value(std::move(value))
    {}

    const AppSettings &value() const { return m_value; }
    void setValue(const AppSettings &value)
    {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    AppSettings m_value;
};
