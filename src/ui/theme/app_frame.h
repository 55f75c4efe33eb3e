#pragma once

#include "ui/theme/palimor_palette.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class SystemColorScheme;
#include "ui/widgets/ui_services.h"

// The application root's frame: it watches the settings and the desktop's colour scheme and
// shows the palette they choose through the theme, faded.
class AppFrame : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(UiServices *services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    explicit AppFrame(QObject *parent = nullptr);
    // Tests hand in a colour scheme of their own.
    AppFrame(SystemColorScheme *scheme, QObject *parent);

    UiServices *services() const { return m_services; }
    void setServices(UiServices *services);
    QString title() const { return QStringLiteral("Palimor DURU Player"); }

    // The palette that the appearance and dark variant settings choose, with the desktop's preference.
    static PalimorPalette paletteFor(AppearanceMode appearance, DarkPaletteKind variant, bool systemDark);

Q_SIGNALS:
    void servicesChanged();

private:
    void apply();

    QPointer<UiServices> m_services;
    QMetaObject::Connection m_settingsConnection;
    SystemColorScheme *m_scheme = nullptr;
};
