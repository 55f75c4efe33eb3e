#pragma once

#include "ui/base/services_model.h"
#include "ui/theme/palimor_palette.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class SystemColorScheme;

// The window root's frame: its title, and the palette that the settings and the desktop's colour
// scheme choose, which it shows through the theme, faded.
class AppFrame : public ServicesModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title CONSTANT)

public:
    explicit AppFrame(QObject *parent = nullptr);
    // Tests hand in a colour scheme of their own.
    AppFrame(SystemColorScheme *scheme, QObject *parent);

    QString title() const { return QStringLiteral("Palimor DURU Player"); }

    // The palette that the appearance and dark variant settings choose, with the desktop's preference.
    static PalimorPalette paletteFor(AppearanceMode appearance, DarkPaletteKind variant, bool systemDark);

private:
    void useServices(UiServices *services) override;
    void apply();

    SystemColorScheme *m_scheme = nullptr;
};
