#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Keeps the display from blanking while video plays.
class DisplayAwake
{
public:
    virtual ~DisplayAwake() = default;
    virtual void setAwake(bool awake) = 0;
};

// The desktop's screen saver inhibition over D-Bus (org.freedesktop.ScreenSaver). Without a
// session bus or a screen saver service nothing happens.
class ScreenSaverInhibitor final : public QObject, public DisplayAwake
{
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    void setAwake(bool awake) override;

    // The cookie of the inhibition in force, for tests.
    std::optional<uint> cookie() const { return m_cookie; }

Q_SIGNALS:
    // An inhibition was granted or lifted.
    void changed();

private:
    void inhibit();
    void release();

    bool m_wanted = false;
    bool m_pending = false;
    std::optional<uint> m_cookie;
};
