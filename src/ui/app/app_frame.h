#pragma once

#include "ui/base/services_model.h"
#include "ui/theme/palimor_palette.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class DetailModel;
class MediaItem;
class SystemColorScheme;

// The window root's frame: it watches the settings and the desktop's colour scheme and shows the
// palette they choose through the theme, faded; and it makes the model of every title page the
// navigator asks for, which the root then pushes.
class AppFrame : public ServicesModel
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/detail/detail_model.h")
    QML_ELEMENT

    Q_PROPERTY(QString title READ title CONSTANT)

public:
    explicit AppFrame(QObject *parent = nullptr);
    // Tests hand in a colour scheme of their own.
    AppFrame(SystemColorScheme *scheme, QObject *parent);

    QString title() const { return QStringLiteral("Palimor DURU Player"); }

    // The palette that the appearance and dark variant settings choose, with the desktop's preference.
    static PalimorPalette paletteFor(AppearanceMode appearance, DarkPaletteKind variant, bool systemDark);

Q_SIGNALS:
    // The root pushes the title page of this model; the model goes once the page has closed.
    void titlePageReady(DetailModel *page);
    // A short message at the bottom of the window, from a title page.
    void message(const QString &text);

private:
    void useServices(UiServices *services) override;
    void apply();
    void openTitle(const MediaItem &item);

    SystemColorScheme *m_scheme = nullptr;
};
