#pragma once

#include <QObject>

#include <optional>

class QDBusVariant;

// Whether the desktop prefers a dark or a light look: the desktop portal's colour scheme, followed
// as it changes; without a portal answer, the lightness of the application palette.
class SystemColorScheme : public QObject
{
    Q_OBJECT

public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    bool prefersDark() const;
    // What the portal said (true dark, false light), or none while it has not said or has no preference.
    std::optional<bool> portalPreference() const { return m_portal; }

    // Reads the portal value from a Read or SettingChanged reply (1 dark, 2 light, 0 none), through
    // any number of variant wrappings.
    static std::optional<bool> fromPortalValue(const QVariant &value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void setPortal(std::optional<bool> preference);

    std::optional<bool> m_portal;
};
